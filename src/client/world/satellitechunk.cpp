// Satellite chunk decoding: liblzma's LZMA-alone decoder over the file's stream and a BMP reader for
// the 24- and 32-bit pictures the chunks hold.
#include "client/world/satellitechunk.h"

#include <bit>
#include <cstring>
#include <vector>

#include <lzma.h>

#include "core/logger.h"

namespace satellite {

namespace {

// The LZMA-alone header: properties (1), dictionary size (4), uncompressed size (8).
constexpr size_t kSizeFieldOffset = 5;
constexpr size_t kSizeFieldLength = 8;
// The prefix plus the 13 header bytes. decodeChunk wants more than this, so at least one byte of
// compressed data.
constexpr size_t kMinFileSize = kPrefixSize + 13;
// Only a starting capacity, to spare regrowth; the limit on the output is kMaxDecodedSize.
constexpr size_t kOutputReserve = (1u << 20) + 2048;
constexpr size_t kOutputWindow = 65536;

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
// Bounds the converted picture to 4096 × 4096 × 4 bytes, 64 MiB, and keeps a row's stride well
// inside 32 bits.
constexpr int kMaxSide = 4096;

// Little-endian, byte by byte, so the offset needs no alignment. The caller must have checked that
// four bytes are there.
uint32_t readU32(std::string_view data, size_t offset)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(data[offset + i]);
    return value;
}

uint16_t readU16(std::string_view data, size_t offset)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(data[offset]) | static_cast<uint8_t>(data[offset + 1]) << 8);
}

int shiftOf(uint32_t mask)
{
    // countr_zero(0) is 32, and shifting by 32 is undefined.
    return mask == 0 ? 0 : std::countr_zero(mask);
}

} // namespace

// Every failure returns an empty string, and what was decoded before an error is dropped.
std::string decodeChunk(std::string_view file)
{
    if (file.size() <= kMinFileSize)
        return {};

    // Told the size is unknown whatever the file says: the stream's end marker decides.
    std::string input(file.substr(kPrefixSize));
    // The decoder reads from a copy because this overwrites header bytes, and the file is only a
    // view.
    std::memset(input.data() + kSizeFieldOffset, 0xFF, kSizeFieldLength);

    lzma_stream stream = LZMA_STREAM_INIT;
    const lzma_ret init = lzma_alone_decoder(&stream, kDecoderMemoryLimit);
    if (init != LZMA_OK) {
        if (init == LZMA_MEMLIMIT_ERROR)
            g_logger.warning("SatelliteMap: LZMA decoder init failed: memory limit exceeded");
        else
            g_logger.warning("SatelliteMap: failed to init LZMA decoder");
        lzma_end(&stream);
        return {};
    }

    std::string output;
    output.reserve(kOutputReserve);
    std::vector<uint8_t> buffer(kOutputWindow);
    uint8_t* const window = buffer.data();
    stream.next_in = reinterpret_cast<const uint8_t*>(input.data());
    stream.avail_in = input.size();
    lzma_ret ret = LZMA_OK;
    while (ret == LZMA_OK) {
        stream.next_out = window;
        stream.avail_out = kOutputWindow;
        // The whole input is handed over at once, so an avail_in of 0 means nothing will follow,
        // and it stays 0, keeping later calls on LZMA_FINISH as liblzma requires. A stream cut
        // short then ends in an error instead of looping.
        ret = lzma_code(&stream, stream.avail_in == 0 ? LZMA_FINISH : LZMA_RUN);
        const size_t produced = kOutputWindow - stream.avail_out;
        // Tested before the append, so a small file that expands enormously never grows the output
        // past the limit.
        if (output.size() + produced > kMaxDecodedSize) {
            g_logger.warning("SatelliteMap: decompressed size exceeds limit, aborting '{}'", "chunk");
            lzma_end(&stream);
            return {};
        }
        // The call that reports the stream's end may also have produced bytes, so they are
        // appended before the loop looks at ret.
        output.append(reinterpret_cast<const char*>(window), produced);
    }
    lzma_end(&stream);
    if (ret != LZMA_STREAM_END) {
        // A dictionary past the memory limit shows up here (LZMA_MEMLIMIT_ERROR, 6), not at start.
        g_logger.warning("SatelliteMap: LZMA decompression error ({})", static_cast<int>(ret));
        return {};
    }
    return output;
}

// Checks everything convertBmp relies on, since that function indexes the bytes without tests of
// its own.
std::optional<BmpLayout> readBmpLayout(std::string_view bmp)
{
    // 54 bytes are the 14-byte file header and the 40-byte info header, which covers every fixed
    // field read below.
    if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M')
        return std::nullopt;

    BmpLayout layout;
    const auto width = static_cast<int32_t>(readU32(bmp, 18));
    const auto height = static_cast<int32_t>(readU32(bmp, 22));
    // Widened first: std::abs(INT32_MIN) is undefined.
    const int64_t rows = height < 0 ? -int64_t{height} : int64_t{height};
    if (width < 1 || width > kMaxSide || height == 0 || rows > kMaxSide)
        return std::nullopt;
    layout.width = width;
    layout.height = static_cast<int>(rows);
    // A negative height marks rows stored from the top down.
    layout.topDown = height < 0;

    const uint32_t compression = readU32(bmp, 30);
    if (compression != kBiRgb && compression != kBiBitfields) {
        g_logger.warning("SatelliteMap: unsupported BMP compression {}", compression);
        return std::nullopt;
    }
    layout.bitfields = compression == kBiBitfields;

    const uint16_t bpp = readU16(bmp, 28);
    if (bpp != 24 && bpp != 32)
        return std::nullopt;
    if (layout.bitfields && bpp != 32) {
        g_logger.warning("SatelliteMap: BI_BITFIELDS only supported for 32-bpp");
        return std::nullopt;
    }
    layout.bytesPerPixel = bpp / 8;

    if (layout.bitfields) {
        // The three colour masks follow the headers, at bytes 54 to 65.
        if (bmp.size() < 66)
            return std::nullopt;
        layout.masks[0] = readU32(bmp, 54);
        layout.masks[1] = readU32(bmp, 58);
        layout.masks[2] = readU32(bmp, 62);
        // Alpha gets whatever bits the colours leave. If they leave none the mask is 0, and
        // convertBmp makes the pixels opaque.
        layout.masks[3] = ~(layout.masks[0] | layout.masks[1] | layout.masks[2]);
    } else {
        layout.masks[0] = 0x00FF0000;
        layout.masks[1] = 0x0000FF00;
        layout.masks[2] = 0x000000FF;
        layout.masks[3] = 0xFF000000;
    }
    for (int c = 0; c < 4; ++c)
        layout.shifts[c] = shiftOf(layout.masks[c]);

    layout.dataOffset = readU32(bmp, 10);
    if (layout.dataOffset >= bmp.size())
        return std::nullopt;
    // Rows are padded to a multiple of four bytes: 5 pixels at 24 bits take 15 bytes, and (15 + 3)
    // & ~3 gives 16.
    const uint64_t stride = (uint64_t(width) * bpp / 8 + 3) & ~uint64_t{3};
    layout.stride = static_cast<uint32_t>(stride);
    // Summed in 64 bits, so a huge offset cannot wrap round and pass.
    if (uint64_t{layout.dataOffset} + uint64_t(rows) * stride > bmp.size())
        return std::nullopt;
    return layout;
}

// Needs a layout that readBmpLayout returned for these same bytes. The result is RGBA, top row
// first.
ImagePtr convertBmp(std::string_view bmp, const BmpLayout& layout)
{
    std::vector<uint8_t> pixels(size_t(layout.width) * size_t(layout.height) * 4);
    uint8_t* out = pixels.data();
    const auto* data = reinterpret_cast<const uint8_t*>(bmp.data());
    for (int r = 0; r < layout.height; ++r) {
        // Bottom-up files hold the last row first: with 4 rows, output row 0 comes from file row
        // 3.
        const int fileRow = layout.topDown ? r : layout.height - 1 - r;
        const uint8_t* row = data + layout.dataOffset + size_t(fileRow) * layout.stride;
        for (int c = 0; c < layout.width; ++c, out += 4) {
            const uint8_t* px = row + size_t(c) * layout.bytesPerPixel;
            if (layout.bitfields) {
                const uint32_t value = uint32_t(px[0]) | uint32_t(px[1]) << 8 | uint32_t(px[2]) << 16 |
                    uint32_t(px[3]) << 24;
                // Each mask isolates its channel and the shift brings it down to bit 0: 0x00FF0000
                // is shifted by 16.
                for (int ch = 0; ch < 3; ++ch)
                    out[ch] = static_cast<uint8_t>((value & layout.masks[ch]) >> layout.shifts[ch]);
                out[3] = layout.masks[3] == 0 ? 255
                                              : static_cast<uint8_t>((value & layout.masks[3]) >> layout.shifts[3]);
            } else {
                // Plain pixels are stored blue, green, red, so the order is reversed here. Only
                // 32-bit ones have a fourth byte for alpha.
                out[0] = px[2];
                out[1] = px[1];
                out[2] = px[0];
                out[3] = layout.bytesPerPixel == 4 ? px[3] : 255;
            }
        }
    }
    return std::make_shared<Image>(Size(layout.width, layout.height), 4, std::move(pixels));
}

} // namespace satellite
