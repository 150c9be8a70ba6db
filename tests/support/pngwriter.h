// A small PNG and APNG writer for test files, built on zlib and a chunk writer of its own, so that
// the files the decoder is tested with never come from the decoder's own library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testpng {

// Builds a file chunk by chunk; every chunk gets its correct length and CRC unless changed afterwards.
class PngBuilder
{
public:
    PngBuilder();

    PngBuilder& chunk(std::string_view type, const std::string& data);
    // colorType: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA.
    PngBuilder& ihdr(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colorType, uint8_t interlace = 0);
    // RGB triples.
    PngBuilder& plte(const std::vector<uint8_t>& rgb);
    PngBuilder& trns(const std::vector<uint8_t>& data);
    // Packed scanlines without filter bytes: each row gets filter 0 and all rows one zlib stream.
    PngBuilder& idat(const std::vector<uint8_t>& rows, std::size_t rowBytes);
    PngBuilder& actl(uint32_t numFrames, uint32_t numPlays);
    PngBuilder& fctl(uint32_t width, uint32_t height, uint32_t x, uint32_t y, uint16_t delayNum, uint16_t delayDen,
                     uint8_t dispose, uint8_t blend);
    // The frame's RGBA pixels as fdAT.
    PngBuilder& fdat(const std::vector<uint8_t>& rows, std::size_t rowBytes);
    PngBuilder& iend();

    // Next sequence number of fcTL/fdAT (settable to build out-of-order files).
    uint32_t& sequence() { return m_sequence; }
    const std::string& bytes() const { return m_bytes; }
    std::string& bytes() { return m_bytes; }

    static std::string compressRows(const std::vector<uint8_t>& rows, std::size_t rowBytes);

private:
    std::string m_bytes;
    uint32_t m_sequence = 0;
};

// One animation frame: RGBA pixels of width x height placed at (x, y).
struct ApngFrame
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t x = 0;
    uint32_t y = 0;
    uint16_t delayNum = 1;
    uint16_t delayDen = 10;
    uint8_t dispose = 0;
    uint8_t blend = 0;
    std::vector<uint8_t> rgba;
};

// An 8-bit RGBA PNG.
std::string encodeRgba(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);
// The same, Adam7 interlaced.
std::string encodeRgbaInterlaced(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);

// An 8-bit RGBA APNG. With hiddenDefault the default image is `defaultImage` and not part of the
// animation; otherwise the first frame (which must cover the whole image) is the default image.
std::string encodeApng(uint32_t width, uint32_t height, const std::vector<ApngFrame>& frames, uint32_t numPlays = 0,
                       bool hiddenDefault = false, const std::vector<uint8_t>& defaultImage = {});

// width x height pixels of one RGBA colour.
std::vector<uint8_t> solid(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b, uint8_t a);

} // namespace testpng
