// PNG and animated PNG (APNG) decoding into one flat record of composed frames, and PNG encoding.
// libpng decodes the pixels; the animation chunks (acTL, fcTL, fdAT) are split out by our own chunk
// reader, since the system's libpng has no APNG support.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

// Decoded images are capped at this many pixels per side before anything is allocated, and all
// composed frames together at kMaxDecodedBytes.
inline constexpr uint32_t kMaxImageDimension = 16384;
inline constexpr uint64_t kMaxDecodedBytes = uint64_t{1} << 30;

// The decoder's result. The buffers are owned by the record (so every path releases them).
struct ApngData
{
    // frameCount composed frames, each width x height x 4 bytes, one after the other.
    std::vector<uint8_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    // 1 when the PNG's default image is not part of the animation.
    uint8_t firstFrameHidden = 0;
    // numFrames + firstFrameHidden for an APNG, 1 otherwise.
    uint32_t frameCount = 0;
    uint8_t channels = 0;  // 4
    uint8_t colorType = 0; // 6 (RGBA)
    // The animation-control frame count, 1 for a still PNG.
    uint32_t numFrames = 0;
    // The animation-control play count (0 = forever), 0 for a still PNG.
    uint32_t numPlays = 0;
    // numFrames delays in milliseconds; empty for a still PNG.
    std::vector<uint16_t> delays;

    std::size_t frameSize() const { return std::size_t{width} * height * 4; }
    const uint8_t* frame(uint32_t index) const { return pixels.data() + frameSize() * index; }
    void clear() { *this = ApngData(); }
};

// The failing step of a PNG read or write; turned into stdext::exception or -1 by the callers.
class PngError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Decodes a PNG or APNG from the stream; 0 on success, -1 on failure (data is then cleared).
int readApng(std::istream& in, ApngData& data);
// The same over bytes in memory.
int readApng(const uint8_t* bytes, std::size_t length, ApngData& data);

// Encodes width x height 8-bit RGBA pixels as a PNG; throws PngError.
void writePng(std::ostream& out, uint32_t width, uint32_t height, const uint8_t* pixels);
// writePng with every failure turned into stdext::exception "failed to save PNG: {}".
void savePng(std::ostream& out, uint32_t width, uint32_t height, const uint8_t* pixels);

// Composes one frame into the canvas: blend 0 copies the rows, blend 1 draws them over.
void blendApngFrame(uint8_t* canvas, const uint8_t* frameRows, uint32_t canvasWidth, uint32_t frameWidth,
                    uint32_t frameHeight, uint32_t x, uint32_t y, uint8_t blend);
