// Our own splitter of PNG files into chunks, and the animation chunks (acTL, fcTL, fdAT) it reads,
// since the system's libpng knows nothing of animated PNGs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace png {

inline constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Chunk lengths above this are invalid by the PNG format.
inline constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;

constexpr uint32_t chunkType(const char (&name)[5])
{
    return (uint32_t{static_cast<uint8_t>(name[0])} << 24) | (uint32_t{static_cast<uint8_t>(name[1])} << 16) |
           (uint32_t{static_cast<uint8_t>(name[2])} << 8) | uint32_t{static_cast<uint8_t>(name[3])};
}

inline constexpr uint32_t kIHDR = chunkType("IHDR");
inline constexpr uint32_t kPLTE = chunkType("PLTE");
inline constexpr uint32_t kIDAT = chunkType("IDAT");
inline constexpr uint32_t kIEND = chunkType("IEND");
inline constexpr uint32_t kacTL = chunkType("acTL");
inline constexpr uint32_t kfcTL = chunkType("fcTL");
inline constexpr uint32_t kfdAT = chunkType("fdAT");

inline constexpr std::size_t kIHDRLength = 13;
inline constexpr std::size_t kacTLLength = 8;
inline constexpr std::size_t kfcTLLength = 26;

constexpr uint32_t readU32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
constexpr uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline void writeU32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// One chunk inside the file's bytes (the bytes must outlive it).
struct Chunk
{
    uint32_t type = 0;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    bool crcValid = true;

    // Critical chunks have an upper-case first letter.
    bool isCritical() const { return (type & 0x20000000u) == 0; }
};

// Splits the whole file: signature, then chunks up to and including IEND (what follows is ignored).
// Every length is checked against the bytes that remain; with verifyCrc every chunk's CRC is checked
// and a critical chunk with a wrong one is an error (an ancillary one is only marked). Throws PngError.
std::vector<Chunk> splitChunks(const uint8_t* bytes, std::size_t length, bool verifyCrc);

// True when an acTL chunk comes before the first IDAT; reads chunk headers only, no CRCs.
bool hasAnimationControl(const uint8_t* bytes, std::size_t length);

struct AnimationControl
{
    uint32_t numFrames = 0;
    uint32_t numPlays = 0;
};

struct FrameControl
{
    uint32_t sequence = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t xOffset = 0;
    uint32_t yOffset = 0;
    uint16_t delayNum = 0;
    uint16_t delayDen = 100;
    uint8_t disposeOp = 0;
    uint8_t blendOp = 0;
};

// Throw PngError when the chunk has the wrong length.
AnimationControl parseAnimationControl(const Chunk& chunk);
FrameControl parseFrameControl(const Chunk& chunk);

} // namespace png
