// Writes sprite-sheet files for tests, fuzz seeds and benchmarks: a 384 x 384 picture (given RGBA,
// top row first) stored as a BGRA bottom-up BMP body behind a header of a chosen length, compressed
// with liblzma's LZMA-alone encoder, and framed by leading zeros, a 5-byte marker and a 7-bit length
// field. Options build broken files: no end marker, a truncated stream, a short picture, other LZMA
// properties. Header-only; needs liblzma.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <lzma.h>

namespace testsheet {

constexpr int kSide = 384;
constexpr std::size_t kPixelBytes = std::size_t{kSide} * kSide * 4;

struct Options
{
    std::size_t leadingZeros = 3;
    // The BMP's pixel-data offset (bytes 10..13); the header is padded to it.
    uint32_t pixelOffset = 54;
    // Written into bytes 10..13 in place of pixelOffset (-1: pixelOffset).
    int64_t storedOffset = -1;
    bool endMarker = true;
    // Bytes cut off the end of the file.
    std::size_t truncate = 0;
    // The decoded picture holds only this many bytes in all (0: header and every pixel).
    std::size_t pictureBytes = 0;
    // Replace the properties byte or the dictionary size of the LZMA header (-1: as encoded).
    int properties = -1;
    int64_t dictionarySize = -1;
};

// RGBA pixels, top row first, of one colour.
inline std::vector<uint8_t> solidSheet(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    std::vector<uint8_t> pixels(kPixelBytes);
    for (std::size_t i = 0; i < kPixelBytes; i += 4) {
        pixels[i] = r;
        pixels[i + 1] = g;
        pixels[i + 2] = b;
        pixels[i + 3] = a;
    }
    return pixels;
}

// The decoded picture: header, then BGRA rows bottom row first.
inline std::string bmpPicture(const std::vector<uint8_t>& rgba, const Options& options = {})
{
    std::string picture(options.pixelOffset, '\0');
    picture[0] = 'B';
    if (picture.size() > 1)
        picture[1] = 'M';
    const uint32_t stored = options.storedOffset >= 0 ? static_cast<uint32_t>(options.storedOffset) : options.pixelOffset;
    if (picture.size() < 14)
        picture.resize(14, '\0');
    for (int b = 0; b < 4; ++b)
        picture[10 + b] = static_cast<char>(stored >> (8 * b));
    picture.resize(options.pixelOffset < 14 ? 14 : options.pixelOffset);
    for (int row = kSide - 1; row >= 0; --row) {
        const uint8_t* in = rgba.data() + static_cast<std::size_t>(row) * kSide * 4;
        for (int x = 0; x < kSide; ++x, in += 4) {
            const char bgra[4] = {static_cast<char>(in[2]), static_cast<char>(in[1]), static_cast<char>(in[0]),
                                  static_cast<char>(in[3])};
            picture.append(bgra, 4);
        }
    }
    if (options.pictureBytes)
        picture.resize(options.pictureBytes);
    return picture;
}

// LZMA-alone bytes (13-byte header, then the stream) of the data.
inline std::string lzmaAlone(const std::string& data, bool endMarker)
{
    lzma_options_lzma lzmaOptions;
    if (lzma_lzma_preset(&lzmaOptions, 1))
        throw std::runtime_error("lzma preset");
    lzma_stream stream = LZMA_STREAM_INIT;
    std::string header;
    if (endMarker) {
        if (lzma_alone_encoder(&stream, &lzmaOptions) != LZMA_OK)
            throw std::runtime_error("lzma alone encoder");
    } else {
        // The alone encoder always ends with the marker; the raw LZMA1 one can leave it out.
        lzmaOptions.ext_flags = 0;
        const lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &lzmaOptions}, {LZMA_VLI_UNKNOWN, nullptr}};
        if (lzma_raw_encoder(&stream, filters) != LZMA_OK)
            throw std::runtime_error("lzma raw encoder");
        header.push_back(static_cast<char>((lzmaOptions.pb * 5 + lzmaOptions.lp) * 9 + lzmaOptions.lc));
        for (int b = 0; b < 4; ++b)
            header.push_back(static_cast<char>(lzmaOptions.dict_size >> (8 * b)));
        const uint64_t size = data.size();
        for (int b = 0; b < 8; ++b)
            header.push_back(static_cast<char>(size >> (8 * b)));
    }
    std::string out(data.size() + data.size() / 2 + 1024, '\0');
    stream.next_in = reinterpret_cast<const uint8_t*>(data.data());
    stream.avail_in = data.size();
    stream.next_out = reinterpret_cast<uint8_t*>(out.data());
    stream.avail_out = out.size();
    const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
    const std::size_t written = out.size() - stream.avail_out;
    lzma_end(&stream);
    if (result != LZMA_STREAM_END)
        throw std::runtime_error("lzma encode");
    out.resize(written);
    return header + out;
}

// A whole sheet file around an already built picture.
inline std::string sheetFileFromPicture(const std::string& picture, const Options& options = {})
{
    std::string alone = lzmaAlone(picture, options.endMarker);
    if (options.properties >= 0)
        alone[0] = static_cast<char>(options.properties);
    if (options.dictionarySize >= 0)
        for (int b = 0; b < 4; ++b)
            alone[1 + b] = static_cast<char>(static_cast<uint64_t>(options.dictionarySize) >> (8 * b));
    std::string file(options.leadingZeros, '\0');
    file += std::string("\x70\x0a\xfa\x00\x00", 5);
    // The 7-bit length field: the stream's size in groups, the last without bit 7.
    uint64_t length = alone.size();
    do {
        uint8_t group = length & 0x7f;
        length >>= 7;
        if (length)
            group |= 0x80;
        file.push_back(static_cast<char>(group));
    } while (length);
    file += alone;
    file.resize(file.size() - std::min(options.truncate, file.size()));
    return file;
}

inline std::string sheetFile(const std::vector<uint8_t>& rgba, const Options& options = {})
{
    return sheetFileFromPicture(bmpPicture(rgba, options), options);
}

} // namespace testsheet
