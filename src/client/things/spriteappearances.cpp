// Sprite sheets: the list, the LZMA decoding of a sheet file and the cutting of sprites.
#include "client/things/spriteappearances.h"

#include <algorithm>
#include <cstring>

#include <lzma.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "client/things/spritesource.h"
#include "core/exception.h"
#include "core/logger.h"
#include "resources/resourcemanager.h"

SpriteAppearances g_spriteAppearances;

namespace {

// Pixels with fewer fully transparent ones than this count as opaque.
constexpr std::size_t kTransparentPixelThreshold = 5;
constexpr std::size_t kLzmaHeaderBytes = 13;
// Bytes 10..13 of the decoded BMP hold the offset of its pixel data.
constexpr std::size_t kBmpOffsetField = 10;

// One per thread, reused for every sheet that thread decodes.
uint8_t* decodeBuffer()
{
    thread_local std::unique_ptr<uint8_t[]> buffer;
    if (!buffer)
        buffer = std::make_unique<uint8_t[]>(SpriteAppearances::kDecodeBufferBytes);
    return buffer.get();
}

// Reads the hand-parsed front of a sheet file; running off its end is a truncated file.
class SheetReader
{
public:
    explicit SheetReader(std::string_view bytes) : m_bytes(bytes) {}
    uint8_t u8()
    {
        need(1);
        return static_cast<uint8_t>(m_bytes[m_pos++]);
    }
    uint32_t u32()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= uint32_t{u8()} << (8 * i);
        return value;
    }
    void skip(std::size_t count)
    {
        need(count);
        m_pos += count;
    }
    std::string_view rest() const { return m_bytes.substr(m_pos); }

private:
    void need(std::size_t count) const
    {
        if (m_bytes.size() - m_pos < count)
            throw stdext::exception("sprite sheet file is truncated");
    }
    std::string_view m_bytes;
    std::size_t m_pos = 0;
};

// Pixels whose alpha byte is 0, four at a time where SSE2 is there: a sprite cut is a copy of a few
// kilobytes, and a byte-by-byte count would cost more than the copy.
std::size_t countClearPixels(const uint8_t* pixels, std::size_t count)
{
    std::size_t clear = 0;
    std::size_t i = 0;
#ifdef __SSE2__
    // Set bits of a 4-bit mask (the baseline x86-64 target has no popcount instruction).
    static constexpr uint8_t kBitCount[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i * 4));
        const int mask = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(v, alphaMask), zero)));
        clear += kBitCount[mask];
    }
#endif
    for (; i < count; ++i)
        clear += pixels[i * 4 + 3] == 0;
    return clear;
}

} // namespace

SpriteAppearances::SpriteAppearances() : m_sheets(std::make_shared<const SheetSet>()) {}

void SpriteAppearances::addSpriteSheet(const SpriteSheetPtr& sheet)
{
    const SheetSetPtr current = sheets();
    auto next = std::make_shared<SheetSet>();
    next->path = current->path;
    next->sheets.reserve(std::max(m_reserve, current->sheets.size() + 1));
    next->sheets = current->sheets;
    next->sheets.push_back(sheet);
    m_sheets.store(std::move(next), std::memory_order_release);
    spritesource::changed();
}

void SpriteAppearances::setPath(const std::string& path)
{
    const SheetSetPtr current = sheets();
    auto next = std::make_shared<SheetSet>(*current);
    next->path = path;
    m_sheets.store(std::move(next), std::memory_order_release);
    spritesource::changed();
}

void SpriteAppearances::unload()
{
    auto next = std::make_shared<SheetSet>();
    next->path = sheets()->path;
    m_sheets.store(std::move(next), std::memory_order_release);
    spritesource::changed();
}

SpriteSheetPtr SpriteAppearances::findSheet(const SheetSet& set, int id)
{
    if (id == 0)
        return nullptr;
    for (const SpriteSheetPtr& sheet : set.sheets)
        if (sheet->contains(id))
            return sheet;
    return nullptr;
}

SpriteSheetPtr SpriteAppearances::getSheetBySpriteId(int id) const
{
    return findSheet(*sheets(), id);
}

bool SpriteAppearances::loadSpriteSheet(const SpriteSheetPtr& sheet) const
{
    return sheet && loadSpriteSheet(*sheets(), sheet);
}

std::unique_ptr<uint8_t[]> SpriteAppearances::decodeSheet(std::string_view bytes)
{
    SheetReader reader(bytes);
    // Leading zeros, the five marker bytes and the 7-bit length field carry nothing we use.
    while (reader.u8() == 0) {
    }
    reader.skip(4);
    while (reader.u8() & 0x80) {
    }
    const uint8_t properties = reader.u8();
    uint32_t dictionarySize = reader.u32();
    reader.skip(8);

    // liblzma allocates the header's dictionary up front (0xFFFFFFFF would ask for 4 GiB); no stream
    // whose output fits the buffer looks further back than the buffer, so the clamp decodes the same.
    dictionarySize = std::clamp<uint32_t>(dictionarySize, LZMA_DICT_SIZE_MIN, kDecodeBufferBytes);

    lzma_options_lzma options{};
    options.dict_size = dictionarySize;
    options.lc = properties % 9;
    options.lp = (properties / 9) % 5;
    options.pb = properties / 45;
    const lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};

    lzma_stream stream = LZMA_STREAM_INIT;
    const lzma_ret init = lzma_raw_decoder(&stream, filters);
    if (init != LZMA_OK) {
        lzma_end(&stream);
        throw stdext::exception("failed to initialize lzma raw decoder result: {}", static_cast<int>(init));
    }
    const std::string_view data = reader.rest();
    uint8_t* const buffer = decodeBuffer();
    stream.next_in = reinterpret_cast<const uint8_t*>(data.data());
    stream.avail_in = data.size();
    stream.next_out = buffer;
    stream.avail_out = kDecodeBufferBytes;
    const lzma_ret result = lzma_code(&stream, LZMA_RUN);
    const std::size_t decoded = kDecodeBufferBytes - stream.avail_out;
    lzma_end(&stream);
    if (result != LZMA_STREAM_END)
        throw stdext::exception("LZMA decompression failed");

    // Only what this decode wrote counts: the buffer still holds an earlier sheet past it.
    if (decoded < kBmpOffsetField + 4)
        throw stdext::exception("sprite sheet image is truncated");
    uint32_t offset = 0;
    std::memcpy(&offset, buffer + kBmpOffsetField, 4); // little-endian host
    if (offset > kMaxPixelOffset)
        throw stdext::exception("sprite sheet image offset out of bounds");
    if (offset + SpriteSheet::kPixelBytes > decoded)
        throw stdext::exception("sprite sheet image is truncated");

    // BGRA bottom row first becomes RGBA top row first; magenta is the sheets' transparent colour.
    auto pixels = std::make_unique<uint8_t[]>(SpriteSheet::kPixelBytes);
    const uint8_t* const source = buffer + offset;
    for (int row = 0; row < SpriteSheet::kSide; ++row) {
        const uint8_t* in = source + static_cast<std::size_t>(SpriteSheet::kSide - 1 - row) * SpriteSheet::kRowBytes;
        uint8_t* out = pixels.get() + static_cast<std::size_t>(row) * SpriteSheet::kRowBytes;
        for (int x = 0; x < SpriteSheet::kSide; ++x, in += 4, out += 4) {
            const uint8_t b = in[0], g = in[1], r = in[2], a = in[3];
            if (r == 255 && g == 0 && b == 255) {
                std::memset(out, 0, 4);
            } else {
                out[0] = r;
                out[1] = g;
                out[2] = b;
                out[3] = a;
            }
        }
    }
    return pixels;
}

bool SpriteAppearances::loadSpriteSheet(const SheetSet& set, const SpriteSheetPtr& sheet) const
{
    switch (sheet->getLoadState()) {
        case SpriteSheet::Loaded: return true;
        case SpriteSheet::Loading:
        case SpriteSheet::Failed: return false;
        case SpriteSheet::NotLoaded: break;
    }
    if (!sheet->claim())
        return sheet->isLoaded();

    try {
        const std::string path = set.path + sheet->getFile();
        if (!g_resources.fileExists(path))
            throw stdext::exception("file not found");
        sheet->publishPixels(decodeSheet(g_resources.readFileContents(path)));
        return true;
    } catch (const std::exception& e) {
        sheet->markFailed();
        g_logger.error("Failed to load single sprite sheet '{}': {}", sheet->getFile(), e.what());
        return false;
    }
}

ImagePtr SpriteAppearances::getSpriteImage(int id, bool& isLoading) const
{
    const SheetSetPtr set = sheets();
    const SpriteSheetPtr sheet = findSheet(*set, id);
    if (!sheet)
        return nullptr;
    try {
        if (!loadSpriteSheet(*set, sheet)) {
            // Read once: another thread may finish the sheet between the attempt and this look, and
            // then its pixels are there to cut rather than "not loading, no image".
            const SpriteSheet::LoadState state = sheet->getLoadState();
            if (state != SpriteSheet::Loaded) {
                isLoading = state == SpriteSheet::Loading;
                return nullptr;
            }
        }
        const Size size = sheet->getSpriteSize();
        const int64_t k = int64_t{id} - sheet->getFirstId();
        const int capacity = sheet->getSpritesPerSheet();
        if (k < 0 || k >= capacity) {
            g_logger.error("Sprite id {} is out of bounds for sheet {} (offset {}, max {})", id, sheet->getFile(), k,
                           capacity);
            return nullptr;
        }
        const int columns = sheet->getColumns();
        const int column = static_cast<int>(k % columns);
        const int row = static_cast<int>(k / columns);
        auto image = std::make_shared<Image>(size, 4);
        const std::size_t rowBytes = static_cast<std::size_t>(size.width()) * 4;
        const uint8_t* source = sheet->getPixels() + static_cast<std::size_t>(row) * size.height() * SpriteSheet::kRowBytes +
                                static_cast<std::size_t>(column) * rowBytes;
        uint8_t* dest = image->getPixelData();
        for (int y = 0; y < size.height(); ++y, source += SpriteSheet::kRowBytes, dest += rowBytes)
            std::memcpy(dest, source, rowBytes);

        const std::size_t clear = countClearPixels(image->getPixelData(), image->getPixelCount());
        if (clear >= kTransparentPixelThreshold)
            image->setTransparentPixel(true);
        return image;
    } catch (const std::exception& e) {
        g_logger.error("Failed to get sprite id {}: {}", id, e.what());
        return nullptr;
    }
}

void SpriteAppearances::saveSpriteToFile(int id, const std::string& file) const
{
    bool isLoading = false;
    if (const ImagePtr image = getSpriteImage(id, isLoading))
        image->savePNG(file);
}

void SpriteAppearances::saveSheetToFileBySprite(int id, const std::string& file) const
{
    const SheetSetPtr set = sheets();
    const SpriteSheetPtr sheet = findSheet(*set, id);
    if (!sheet || !loadSpriteSheet(*set, sheet))
        return;
    const Image image(Size(SpriteSheet::kSide, SpriteSheet::kSide), 4, sheet->getPixels());
    image.savePNG(file);
}
