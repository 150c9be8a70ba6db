// PNG and APNG decoding with plain libpng: a still file goes to libpng as it is; each frame of an
// animated file is served to libpng as a small PNG of its own (the file's header chunks, the frame's
// size and its image data), then composed onto the canvas with the frame's blend and dispose ops.
#include "graphics/apngloader.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <iterator>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

#include "core/exception.h"
#include "graphics/pngchunks.h"

namespace {

constexpr int kChannels = 4;
constexpr uint8_t kColorTypeRgba = 6;
constexpr uint64_t kMaxImagePixels = 0x3FFFFFFFFFFFFFFFULL;
constexpr uint16_t kDefaultDelayDen = 100;
constexpr uint32_t kMaxDelay = 65535;
constexpr uint32_t kMillisPerSecond = 1000;
constexpr uint8_t kDisposeBackground = 1;
constexpr uint8_t kDisposePrevious = 2;
constexpr uint8_t kBlendSource = 0;
constexpr uint8_t kBlendOver = 1;
constexpr uint8_t kOpaque = 255;
constexpr uint32_t kMaxValidFrameCount = 0x7FFFFFFF;

[[noreturn]] void throwPngError(png_structp, png_const_charp message)
{
    throw PngError(message && *message ? message : "libpng error");
}

void ignorePngWarning(png_structp, png_const_charp) {}

// The bytes libpng reads, as a list of pieces, so that a frame is served without copying its data.
struct SegmentSource
{
    struct Segment
    {
        const uint8_t* data;
        std::size_t length;
    };
    std::vector<Segment> segments;
    std::size_t index = 0;
    std::size_t offset = 0;
};

void readSegments(png_structp png, png_bytep out, png_size_t length)
{
    if (length > static_cast<png_size_t>(std::numeric_limits<std::ptrdiff_t>::max()))
        throw PngError("png reader overflow");
    auto* source = static_cast<SegmentSource*>(png_get_io_ptr(png));
    while (length > 0) {
        if (source->index >= source->segments.size())
            throw PngError("png reader failure");
        const auto& segment = source->segments[source->index];
        const std::size_t n = std::min(length, segment.length - source->offset);
        std::memcpy(out, segment.data + source->offset, n);
        out += n;
        length -= n;
        source->offset += n;
        if (source->offset == segment.length) {
            ++source->index;
            source->offset = 0;
        }
    }
}

// Owns the libpng read structures on every path.
class PngReader
{
public:
    explicit PngReader(SegmentSource& source)
    {
        m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, throwPngError, ignorePngWarning);
        if (!m_png)
            throw PngError("failed to create png reader");
        m_info = png_create_info_struct(m_png);
        if (!m_info)
            throw PngError("failed to create png info");
        png_set_read_fn(m_png, &source, readSegments);
        png_set_user_limits(m_png, kMaxImageDimension, kMaxImageDimension);
    }
    ~PngReader() { png_destroy_read_struct(&m_png, m_info ? &m_info : nullptr, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    png_structp png() const { return m_png; }
    png_infop info() const { return m_info; }

    // Reads the header and sets the transformations that turn every format into 8-bit RGBA.
    void readHeader(uint32_t& width, uint32_t& height)
    {
        png_read_info(m_png, m_info);
        const int colorType = png_get_color_type(m_png, m_info);
        const int bitDepth = png_get_bit_depth(m_png, m_info);
        const bool hasTrns = png_get_valid(m_png, m_info, PNG_INFO_tRNS) != 0;
        if (bitDepth == 16)
            png_set_strip_16(m_png);
        if (colorType == PNG_COLOR_TYPE_PALETTE)
            png_set_palette_to_rgb(m_png);
        if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(m_png);
        if (hasTrns)
            png_set_tRNS_to_alpha(m_png);
        if ((colorType & PNG_COLOR_MASK_ALPHA) == 0 && !hasTrns)
            png_set_filler(m_png, 0xFF, PNG_FILLER_AFTER);
        if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(m_png);
        png_set_interlace_handling(m_png);
        png_read_update_info(m_png, m_info);

        if (png_get_channels(m_png, m_info) != kChannels)
            throw PngError("unexpected channel count");
        width = png_get_image_width(m_png, m_info);
        height = png_get_image_height(m_png, m_info);
        if (width == 0 || height == 0)
            throw PngError("invalid image dimensions");
        if (uint64_t{width} * height > kMaxImagePixels)
            throw PngError("image too large");
    }

    // All rows of every interlace pass into out (width x height x 4 bytes).
    void readImage(uint8_t* out, uint32_t width, uint32_t height)
    {
        std::vector<png_bytep> rows(height);
        const std::size_t stride = std::size_t{width} * kChannels;
        for (uint32_t i = 0; i < height; ++i)
            rows[i] = out + stride * i;
        png_read_image(m_png, rows.data());
    }

private:
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
};

uint64_t checkedFrameBytes(uint64_t width, uint64_t height)
{
    if (width == 0 || height == 0)
        throw PngError("invalid image dimensions");
    if (width > kMaxImageDimension || height > kMaxImageDimension)
        throw PngError("image too large");
    return width * height * kChannels;
}

void readStill(const uint8_t* bytes, std::size_t length, ApngData& data)
{
    SegmentSource source;
    source.segments.push_back({bytes, length});
    PngReader reader(source);
    uint32_t width = 0;
    uint32_t height = 0;
    reader.readHeader(width, height);
    const uint64_t frameBytes = checkedFrameBytes(width, height);
    if (frameBytes > kMaxDecodedBytes)
        throw PngError("image too large");

    // A still image is its one composed frame: a source blend of the whole image onto an empty canvas.
    data.pixels.resize(frameBytes);
    reader.readImage(data.pixels.data(), width, height);
    png_read_end(reader.png(), nullptr);

    data.width = width;
    data.height = height;
    data.firstFrameHidden = 0;
    data.frameCount = 1;
    data.channels = kChannels;
    data.colorType = kColorTypeRgba;
    data.numFrames = 1;
    data.numPlays = 0;
}

// One frame of an animated file: its control (none for a hidden default image) and its data chunks.
struct FrameSource
{
    png::FrameControl control;
    bool hasControl = false;
    bool fromFdat = false;
    std::vector<png::Chunk> chunks;
};

struct AnimatedFile
{
    png::Chunk header;
    std::vector<png::Chunk> headerChunks; // PLTE, tRNS, gAMA, ... replayed in front of every frame
    png::AnimationControl animation;
    std::vector<FrameSource> frames;      // frames[0] is the default image
};

void expectSequence(uint32_t& next, uint32_t sequence)
{
    if (sequence != next)
        throw PngError("bad sequence number");
    ++next;
}

// Splits the file into its default image and animation frames; false when its acTL is one that
// libpng's APNG reading ignores (then the file is a still image).
bool splitAnimatedFile(const uint8_t* bytes, std::size_t length, AnimatedFile& file)
{
    const auto chunks = png::splitChunks(bytes, length, true);
    if (chunks.empty() || chunks.front().type != png::kIHDR || chunks.front().length != png::kIHDRLength)
        throw PngError("missing IHDR");
    file.header = chunks.front();

    bool seenIdat = false;
    bool seenAnimation = false;
    uint32_t nextSequence = 0;
    FrameSource defaultImage;
    for (std::size_t i = 1; i < chunks.size(); ++i) {
        const png::Chunk& chunk = chunks[i];
        const bool animationChunk = chunk.type == png::kacTL || chunk.type == png::kfcTL || chunk.type == png::kfdAT;
        // Like libpng, an ancillary chunk with a bad CRC is dropped; the animation cannot do without its own.
        if (!chunk.crcValid) {
            if (animationChunk)
                throw PngError("CRC error");
            continue;
        }
        if (chunk.type == png::kacTL) {
            if (seenIdat || seenAnimation)
                continue;
            file.animation = png::parseAnimationControl(chunk);
            seenAnimation = true;
        } else if (chunk.type == png::kfcTL) {
            const png::FrameControl control = png::parseFrameControl(chunk);
            expectSequence(nextSequence, control.sequence);
            if (!seenIdat) {
                defaultImage.control = control;
                defaultImage.hasControl = true;
            } else {
                FrameSource frame;
                frame.control = control;
                frame.hasControl = true;
                frame.fromFdat = true;
                file.frames.push_back(std::move(frame));
            }
        } else if (chunk.type == png::kIDAT) {
            seenIdat = true;
            defaultImage.chunks.push_back(chunk);
        } else if (chunk.type == png::kfdAT) {
            if (chunk.length < 4)
                throw PngError("invalid fdAT length");
            expectSequence(nextSequence, png::readU32(chunk.data));
            if (file.frames.empty())
                throw PngError("missing fcTL");
            file.frames.back().chunks.push_back(chunk);
        } else if (chunk.type != png::kIEND && !seenIdat) {
            file.headerChunks.push_back(chunk);
        }
    }
    if (!seenAnimation || file.animation.numFrames == 0 || file.animation.numFrames > kMaxValidFrameCount)
        return false;
    file.frames.insert(file.frames.begin(), std::move(defaultImage));
    return true;
}

constexpr std::array<uint8_t, 12> kIendChunk = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

// Decodes one frame, served to libpng as a PNG of the frame's size, into out.
void decodeFrame(const AnimatedFile& file, const FrameSource& frame, uint32_t width, uint32_t height, uint8_t* out)
{
    // Synthesised pieces live here; sized up front so the pointers stay valid.
    std::array<uint8_t, 8 + png::kIHDRLength + 4> ihdr{};
    png::writeU32(ihdr.data(), png::kIHDRLength);
    std::memcpy(ihdr.data() + 4, file.header.data - 4, 4);
    std::memcpy(ihdr.data() + 8, file.header.data, png::kIHDRLength);
    png::writeU32(ihdr.data() + 8, width);
    png::writeU32(ihdr.data() + 12, height);
    png::writeU32(ihdr.data() + 8 + png::kIHDRLength,
                  static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), ihdr.data() + 4, png::kIHDRLength + 4)));
    std::vector<std::array<uint8_t, 8>> idatHeaders(frame.fromFdat ? frame.chunks.size() : 0);
    static constexpr std::array<uint8_t, 4> kNoCrc{};

    SegmentSource source;
    source.segments.reserve(3 + file.headerChunks.size() + frame.chunks.size() * 3);
    source.segments.push_back({png::kSignature, sizeof(png::kSignature)});
    source.segments.push_back({ihdr.data(), ihdr.size()});
    for (const png::Chunk& chunk : file.headerChunks)
        source.segments.push_back({chunk.data - 8, std::size_t{chunk.length} + 12});
    for (std::size_t i = 0; i < frame.chunks.size(); ++i) {
        const png::Chunk& chunk = frame.chunks[i];
        if (!frame.fromFdat) {
            source.segments.push_back({chunk.data - 8, std::size_t{chunk.length} + 12});
            continue;
        }
        auto& header = idatHeaders[i];
        png::writeU32(header.data(), chunk.length - 4);
        png::writeU32(header.data() + 4, png::kIDAT);
        source.segments.push_back({header.data(), header.size()});
        source.segments.push_back({chunk.data + 4, std::size_t{chunk.length} - 4});
        source.segments.push_back({kNoCrc.data(), kNoCrc.size()});
    }
    source.segments.push_back({kIendChunk.data(), kIendChunk.size()});

    PngReader reader(source);
    // Every chunk's CRC was checked when the file was split; the rebuilt IDAT chunks carry none.
    png_set_crc_action(reader.png(), PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    uint32_t decodedWidth = 0;
    uint32_t decodedHeight = 0;
    reader.readHeader(decodedWidth, decodedHeight);
    if (decodedWidth != width || decodedHeight != height)
        throw PngError("invalid frame dimensions");
    reader.readImage(out, width, height);
    png_read_end(reader.png(), nullptr);
}

uint16_t frameDelay(const png::FrameControl& control)
{
    if (control.delayNum == 0)
        return 0;
    const uint32_t den = control.delayDen == 0 ? kDefaultDelayDen : control.delayDen;
    const uint32_t delay = uint32_t{control.delayNum} * kMillisPerSecond / den;
    return static_cast<uint16_t>(std::min(delay, kMaxDelay));
}

void clearRect(uint8_t* canvas, uint32_t canvasWidth, const png::FrameControl& control)
{
    const std::size_t rowBytes = std::size_t{control.width} * kChannels;
    for (uint32_t row = 0; row < control.height; ++row) {
        const std::size_t offset = (std::size_t{control.yOffset + row} * canvasWidth + control.xOffset) * kChannels;
        std::memset(canvas + offset, 0, rowBytes);
    }
}

bool readAnimated(const uint8_t* bytes, std::size_t length, ApngData& data)
{
    AnimatedFile file;
    if (!splitAnimatedFile(bytes, length, file))
        return false;

    const uint32_t width = png::readU32(file.header.data);
    const uint32_t height = png::readU32(file.header.data + 4);
    const uint64_t frameBytes = checkedFrameBytes(width, height);
    const uint8_t firstFrameHidden = file.frames.front().hasControl ? 0 : 1;
    const uint32_t numFrames = file.animation.numFrames;
    const uint64_t frameCount = uint64_t{numFrames} + firstFrameHidden;
    // The counts come from the file: nothing is allocated for frames the file does not hold.
    if (file.frames.size() < frameCount)
        throw PngError("missing frame data");
    if (frameBytes * frameCount > kMaxDecodedBytes)
        throw PngError("image too large");

    // The canvas the next frame is composed onto: the previous composed frame itself while frames keep
    // it (dispose none, no copy), or the separate buffer after a clear. Stored frames never change.
    std::vector<uint8_t> clearedCanvas(frameBytes);
    std::vector<uint8_t> store(frameBytes * frameCount);
    std::vector<uint16_t> delays(numFrames);
    std::vector<uint8_t> frameRows;
    const uint8_t* canvas = clearedCanvas.data();
    uint32_t delaysRecorded = 0;

    for (uint32_t f = 0; f < frameCount; ++f) {
        const FrameSource& frame = file.frames[f];
        png::FrameControl control;
        control.width = width;
        control.height = height;
        if (frame.hasControl)
            control = frame.control;
        if (control.width == 0 || control.height == 0 || uint64_t{control.xOffset} + control.width > width ||
            uint64_t{control.yOffset} + control.height > height)
            throw PngError("invalid frame dimensions");
        // The default image's data is coded at the full image size.
        if (f == 0 && (control.width != width || control.height != height))
            throw PngError("invalid frame dimensions");

        const bool displayed = !firstFrameHidden || f > 0;
        if (displayed && delaysRecorded == 0) {
            control.blendOp = kBlendSource;
            if (control.disposeOp == kDisposePrevious)
                control.disposeOp = kDisposeBackground;
        }

        uint8_t* composed = store.data() + frameBytes * f;
        const bool coversCanvas = control.width == width && control.height == height;
        if (coversCanvas && control.blendOp != kBlendOver) {
            // A source blend of the whole canvas is the frame itself.
            decodeFrame(file, frame, width, height, composed);
        } else {
            frameRows.resize(std::size_t{control.width} * control.height * kChannels);
            decodeFrame(file, frame, control.width, control.height, frameRows.data());
            std::memcpy(composed, canvas, frameBytes);
            blendApngFrame(composed, frameRows.data(), width, control.width, control.height, control.xOffset,
                           control.yOffset, control.blendOp);
        }

        if (displayed && delaysRecorded < numFrames)
            delays[delaysRecorded++] = frameDelay(control);

        // A hidden default image is not part of the animation: the canvas stays transparent for the
        // first animation frame.
        if (!displayed || control.disposeOp == kDisposePrevious)
            continue;
        if (control.disposeOp == kDisposeBackground) {
            std::memcpy(clearedCanvas.data(), composed, frameBytes);
            clearRect(clearedCanvas.data(), width, control);
            canvas = clearedCanvas.data();
        } else {
            canvas = composed;
        }
    }

    data.pixels = std::move(store);
    data.delays = std::move(delays);
    data.width = width;
    data.height = height;
    data.firstFrameHidden = firstFrameHidden;
    data.frameCount = static_cast<uint32_t>(frameCount);
    data.channels = kChannels;
    data.colorType = kColorTypeRgba;
    data.numFrames = numFrames;
    data.numPlays = file.animation.numPlays;
    return true;
}

// Owns the libpng write structures on every path.
class PngWriter
{
public:
    explicit PngWriter(std::ostream& out)
    {
        m_png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, throwPngError, ignorePngWarning);
        if (!m_png)
            throw PngError("failed to create png writer");
        m_info = png_create_info_struct(m_png);
        if (!m_info)
            throw PngError("failed to create png info");
        png_set_write_fn(m_png, &out, write, flush);
    }
    ~PngWriter() { png_destroy_write_struct(&m_png, m_info ? &m_info : nullptr); }
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    png_structp png() const { return m_png; }
    png_infop info() const { return m_info; }

private:
    static void write(png_structp png, png_bytep data, png_size_t length)
    {
        auto* out = static_cast<std::ostream*>(png_get_io_ptr(png));
        out->write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
        if (!*out)
            throw PngError("png writer failure");
    }
    static void flush(png_structp png) { static_cast<std::ostream*>(png_get_io_ptr(png))->flush(); }

    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
};

} // namespace

void blendApngFrame(uint8_t* canvas, const uint8_t* frameRows, uint32_t canvasWidth, uint32_t frameWidth,
                    uint32_t frameHeight, uint32_t x, uint32_t y, uint8_t blend)
{
    const std::size_t rowBytes = std::size_t{frameWidth} * kChannels;
    for (uint32_t i = 0; i < frameHeight; ++i) {
        uint8_t* dst = canvas + (std::size_t{y + i} * canvasWidth + x) * kChannels;
        const uint8_t* src = frameRows + rowBytes * i;
        if (blend != kBlendOver) {
            std::memcpy(dst, src, rowBytes);
            continue;
        }
        for (uint32_t px = 0; px < frameWidth; ++px, dst += kChannels, src += kChannels) {
            const uint32_t a = src[3];
            if (a == 0)
                continue;
            if (a == kOpaque) {
                std::memcpy(dst, src, kChannels);
                continue;
            }
            // Straight-alpha "over": each colour is weighted by the alpha it shows with and divided by
            // the alpha of the result, so a transparent or semi-transparent canvas does not darken what
            // is drawn over it. Over an opaque canvas this is (d * (255 - a) + s * a) / 255.
            const uint32_t sourceWeight = a * kOpaque;
            const uint32_t canvasWeight = (kOpaque - a) * dst[3];
            const uint32_t total = sourceWeight + canvasWeight;
            for (int c = 0; c < 3; ++c)
                dst[c] = static_cast<uint8_t>((src[c] * sourceWeight + dst[c] * canvasWeight) / total);
            dst[3] = static_cast<uint8_t>(total / kOpaque);
        }
    }
}

int readApng(const uint8_t* bytes, std::size_t length, ApngData& data)
{
    data.clear();
    if (!bytes || length == 0)
        return -1;
    try {
        if (!png::hasAnimationControl(bytes, length) || !readAnimated(bytes, length, data))
            readStill(bytes, length, data);
        return 0;
    } catch (const std::exception&) {
        data.clear();
        return -1;
    }
}

int readApng(std::istream& in, ApngData& data)
{
    data.clear();
    try {
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        if (!in || size <= 0)
            return -1;
        in.seekg(0, std::ios::beg);
        std::string bytes(static_cast<std::size_t>(size), '\0');
        in.read(bytes.data(), size);
        // Short data ends in libpng's "png reader failure" like any truncated file.
        bytes.resize(static_cast<std::size_t>(in.gcount()));
        return readApng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), data);
    } catch (const std::exception&) {
        data.clear();
        return -1;
    }
}

void writePng(std::ostream& out, uint32_t width, uint32_t height, const uint8_t* pixels)
{
    if (width == 0 || height == 0 || !pixels)
        throw PngError("invalid image");
    PngWriter writer(out);
    png_set_IHDR(writer.png(), writer.info(), width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_bytep> rows(height);
    const std::size_t stride = std::size_t{width} * kChannels;
    for (uint32_t i = 0; i < height; ++i)
        rows[i] = const_cast<png_bytep>(pixels + stride * i);
    png_write_info(writer.png(), writer.info());
    png_write_image(writer.png(), rows.data());
    png_write_end(writer.png(), nullptr);
}

void savePng(std::ostream& out, uint32_t width, uint32_t height, const uint8_t* pixels)
{
    try {
        writePng(out, width, height, pixels);
    } catch (const std::exception& e) {
        throw stdext::exception("failed to save PNG: {}", e.what());
    }
}
