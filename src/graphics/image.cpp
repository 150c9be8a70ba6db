// Image construction, PNG/APNG loading and saving, and the pixel operations.
#include "graphics/image.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "core/color.h"
#include "core/exception.h"
#include "core/logger.h"
#include "graphics/apngloader.h"
#include "resources/resourcemanager.h"

namespace {

// Turns PNG or APNG bytes into pixel blocks and back, and edits those blocks in place. load()
// resolves the name, reads the file and hands the bytes to loadPNG(), which builds the still image
// and, for an animation, one further Image per frame. Both constructors size m_pixels through
// byteCount(), so the block matches size and bpp from the start. The pixel operations change
// m_pixels only; m_frames and m_transparent keep what was set before.
constexpr int kRgbaBpp = 4;
// Any four zero bytes mark an image as having transparent pixels.
constexpr int kTransparentZeroBytes = 4;

// Jumps from zero to zero with memchr and stops at the fourth. The zeros may lie in any channel
// and need not be adjacent.
bool hasFourZeroBytes(const std::vector<uint8_t>& pixels)
{
    const uint8_t* p = pixels.data();
    const uint8_t* end = p + pixels.size();
    for (int found = 0; p < end; ++p) {
        p = static_cast<const uint8_t*>(std::memchr(p, 0, static_cast<std::size_t>(end - p)));
        if (!p)
            return false;
        if (++found == kTransparentZeroBytes)
            return true;
    }
    return false;
}

std::size_t byteCount(const Size& size, int bpp)
{
    // A zero or negative dimension gives an empty block; cast to size_t, a negative one would
    // become a huge count.
    if (size.width() <= 0 || size.height() <= 0 || bpp <= 0)
        return 0;
    // Each factor is widened before multiplying: 40000 x 40000 x 4 is 6.4 billion, more than an
    // int holds.
    return static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(size.height()) * static_cast<std::size_t>(bpp);
}

} // namespace

// m_pixels is declared first and so is initialised first, which is why it is sized from the
// parameters and not from m_size and m_bpp.
Image::Image(const Size& size, int bpp, const uint8_t* pixels) : m_pixels(byteCount(size, bpp)), m_size(size), m_bpp(bpp)
{
    if (pixels && !m_pixels.empty())
        std::memcpy(m_pixels.data(), pixels, m_pixels.size());
}

Image::Image(const Size& size, int bpp, std::vector<uint8_t>&& pixels) : m_pixels(std::move(pixels)), m_size(size), m_bpp(bpp)
{
    // Forces the size the other methods count on: a longer block is cut, a shorter one is filled
    // up with zeros.
    m_pixels.resize(byteCount(size, bpp));
}

ImagePtr Image::load(const std::string& file)
{
    const std::string path = ResourceManager::guessFilePath(file, "png");
    // Only an stdext::exception is logged here; bytes that loadPNG() cannot decode come back as
    // null without a message.
    try {
        const std::string bytes = g_resources.readFileContents(path);
        return loadPNG(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    } catch (const stdext::exception& e) {
        g_logger.error("Unable to load image '{}': {}", path, e.what());
        return nullptr;
    }
}

ImagePtr Image::loadPNG(const uint8_t* data, std::size_t length)
{
    ApngData apng;
    if (readApng(data, length, apng) != 0)
        return nullptr;

    const std::size_t frameSize = apng.frameSize();
    const Size size(static_cast<int>(apng.width), static_cast<int>(apng.height));
    // The subtraction is done in signed 64 bits so that it may go below zero before the clamp.
    // With frameCount 5, firstFrameHidden 1 and numFrames 4, shown is 4, count is 4 and first is
    // 1, so the hidden picture is left out.
    const int64_t shown = int64_t{apng.frameCount} - apng.firstFrameHidden;
    const uint32_t count = static_cast<uint32_t>(std::clamp<int64_t>(shown, 0, apng.numFrames));
    const uint32_t first = count == 0 ? 0 : apng.firstFrameHidden;

    ImagePtr image;
    if (apng.frameCount == 1) {
        // A single frame gives its pixel block away instead of being copied.
        image = std::make_shared<Image>(size, apng.channels, std::move(apng.pixels));
    } else {
        image = std::make_shared<Image>(size, apng.channels, apng.frame(first));
        if (count > 1 && !apng.delays.empty()) {
            image->m_frames.reserve(count);
            for (uint32_t i = 0; i < count; ++i) {
                // Skips the hidden frame in the pixel block, while delays is indexed from the
                // first shown frame.
                auto frame = std::make_shared<Image>(size, apng.channels, apng.pixels.data() + frameSize * (i + apng.firstFrameHidden));
                image->m_frames.push_back({std::move(frame), apng.delays[i]});
            }
        }
    }
    // Judged from the still image alone; the images in m_frames keep their flag at false.
    image->m_transparent = hasFourZeroBytes(image->m_pixels);
    return image;
}

void Image::savePNG(const std::string& file) const
{
    FileStreamPtr stream = g_resources.createFile(file);
    if (!stream)
        throw stdext::exception("failed to open file '{}' for write", file);
    if (m_bpp != kRgbaBpp)
        throw stdext::exception("failed to save PNG: {}", "image is not RGBA");
    stream->cache();
    std::stringstream encoded;
    // Negative dimensions are written as 0, and an empty block is passed as null.
    savePng(encoded, static_cast<uint32_t>(std::max(0, m_size.width())), static_cast<uint32_t>(std::max(0, m_size.height())),
            m_pixels.empty() ? nullptr : m_pixels.data());
    const std::string bytes = encoded.str();
    stream->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream->flush();
    stream->close();
}

void Image::overwriteMask(const Color& maskColor)
{
    static constexpr uint8_t kWhite[kRgbaBpp] = {0xFF, 0xFF, 0xFF, 0xFF};
    const uint32_t mask = maskColor.rgba();
    // The bound stops before a trailing group of fewer than four bytes.
    for (std::size_t i = 0; i + kRgbaBpp <= m_pixels.size(); i += kRgbaBpp) {
        uint8_t* p = m_pixels.data() + i;
        // Puts the first byte lowest whatever the byte order of the machine: bytes FF 00 FF FF
        // give 0xFFFF00FF.
        const uint32_t value = uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
        if (value == mask)
            std::memcpy(p, kWhite, kRgbaBpp);
        else
            std::memset(p, 0, kRgbaBpp);
    }
}

void Image::blit(const Point& dest, const ImagePtr& other)
{
    // Both images must have four bytes per pixel, because pixel() and the offset below step by
    // four.
    if (!other || other->m_pixels.empty() || m_bpp != kRgbaBpp || other->m_bpp != kRgbaBpp)
        return;
    const int width = other->getWidth();
    const int height = other->getHeight();
    for (int y = 0; y < height; ++y) {
        const int ty = dest.y + y;
        if (ty < 0 || ty >= m_size.height())
            continue;
        for (int x = 0; x < width; ++x) {
            // With dest.x = -2, source columns 0 and 1 are skipped and column 2 lands in column 0.
            const int tx = dest.x + x;
            const uint8_t* src = other->pixel(x, y);
            if (src[3] == 0 || tx < 0 || tx >= m_size.width())
                continue;
            // The source pixel replaces the target with its alpha included; nothing is blended.
            std::memcpy(m_pixels.data() + (static_cast<std::size_t>(ty) * m_size.width() + tx) * kRgbaBpp, src, kRgbaBpp);
        }
    }
}

void Image::flipVertically()
{
    const int height = m_size.height();
    if (height <= 1 || m_pixels.empty())
        return;
    // Taken from the block itself, so rows of any bpp are swapped correctly.
    const std::size_t rowBytes = m_pixels.size() / static_cast<std::size_t>(height);
    // Stops at the middle: with height 5, rows 0 and 4 and rows 1 and 3 change places, and row 2
    // stays.
    for (int r = 0; r < height / 2; ++r)
        std::swap_ranges(m_pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes * r),
                         m_pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes * (r + 1)),
                         m_pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes * (height - 1 - r)));
}
