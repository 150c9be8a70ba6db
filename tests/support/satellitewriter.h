// Satellite chunk files for tests: a BMP writer (24 or 32 bits per pixel, BI_RGB or BI_BITFIELDS,
// bottom-up or top-down rows) and the chunk wrapper (a 32-byte prefix, then liblzma's LZMA-alone
// encoding of the picture).
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <lzma.h>

namespace testsatellite {

struct Rgba
{
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct Bmp
{
    int width = 512;
    int height = 512;
    int bpp = 32;
    bool bitfields = false;
    bool topDown = false;
    // Masks written after the header with BI_BITFIELDS (alpha is whatever they leave).
    uint32_t redMask = 0x00FF0000, greenMask = 0x0000FF00, blueMask = 0x000000FF;
    // The colour of image pixel (x, y), y counted from the top.
    std::function<Rgba(int x, int y)> pixel = [](int x, int y) {
        return Rgba{uint8_t(x), uint8_t(y), uint8_t(x ^ y), uint8_t(128)};
    };
};

inline void putU32(std::string& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>(value >> (8 * i));
}

inline void putU16(std::string& out, size_t at, uint16_t value)
{
    out[at] = static_cast<char>(value);
    out[at + 1] = static_cast<char>(value >> 8);
}

inline std::string writeBmp(const Bmp& bmp)
{
    const size_t headers = bmp.bitfields ? 66 : 54;
    const size_t stride = (size_t(bmp.width) * bmp.bpp / 8 + 3) & ~size_t{3};
    std::string out(headers + stride * size_t(bmp.height), '\0');
    out[0] = 'B';
    out[1] = 'M';
    putU32(out, 2, static_cast<uint32_t>(out.size()));
    putU32(out, 10, static_cast<uint32_t>(headers));
    putU32(out, 14, 40);
    putU32(out, 18, static_cast<uint32_t>(bmp.width));
    putU32(out, 22, static_cast<uint32_t>(bmp.topDown ? -bmp.height : bmp.height));
    putU16(out, 26, 1);
    putU16(out, 28, static_cast<uint16_t>(bmp.bpp));
    putU32(out, 30, bmp.bitfields ? 3 : 0);
    if (bmp.bitfields) {
        putU32(out, 54, bmp.redMask);
        putU32(out, 58, bmp.greenMask);
        putU32(out, 62, bmp.blueMask);
    }
    const uint32_t alphaMask = ~(bmp.redMask | bmp.greenMask | bmp.blueMask);
    auto place = [](uint8_t value, uint32_t mask) -> uint32_t {
        if (mask == 0)
            return 0;
        int shift = 0;
        while (!(mask >> shift & 1))
            ++shift;
        return (uint32_t(value) << shift) & mask;
    };
    for (int y = 0; y < bmp.height; ++y) {
        const int fileRow = bmp.topDown ? y : bmp.height - 1 - y;
        const size_t row = headers + size_t(fileRow) * stride;
        for (int x = 0; x < bmp.width; ++x) {
            const Rgba c = bmp.pixel(x, y);
            const size_t at = row + size_t(x) * (bmp.bpp / 8);
            if (bmp.bitfields) {
                putU32(out, at, place(c.r, bmp.redMask) | place(c.g, bmp.greenMask) | place(c.b, bmp.blueMask) |
                                    place(c.a, alphaMask));
            } else {
                out[at] = static_cast<char>(c.b);
                out[at + 1] = static_cast<char>(c.g);
                out[at + 2] = static_cast<char>(c.r);
                if (bmp.bpp == 32)
                    out[at + 3] = static_cast<char>(c.a);
            }
        }
    }
    return out;
}

// The LZMA-alone encoding of the payload (liblzma's own encoder, preset 0 for speed).
inline std::string lzmaAlone(std::string_view payload, uint32_t dictionarySize = 1u << 16)
{
    lzma_options_lzma options;
    if (lzma_lzma_preset(&options, 0))
        throw std::runtime_error("lzma preset");
    options.dict_size = dictionarySize;
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&stream, &options) != LZMA_OK)
        throw std::runtime_error("lzma_alone_encoder");
    std::string out(payload.size() + payload.size() / 2 + 1024, '\0');
    stream.next_in = reinterpret_cast<const uint8_t*>(payload.data());
    stream.avail_in = payload.size();
    stream.next_out = reinterpret_cast<uint8_t*>(out.data());
    stream.avail_out = out.size();
    const lzma_ret ret = lzma_code(&stream, LZMA_FINISH);
    const size_t written = out.size() - stream.avail_out;
    lzma_end(&stream);
    if (ret != LZMA_STREAM_END)
        throw std::runtime_error("lzma_code");
    out.resize(written);
    return out;
}

// A chunk file: 32 bytes of prefix (never read), then the LZMA-alone stream of the payload.
inline std::string writeChunk(std::string_view payload)
{
    return std::string(32, 'P') + lzmaAlone(payload);
}

} // namespace testsatellite
