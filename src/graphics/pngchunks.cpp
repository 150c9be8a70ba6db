// PNG chunk splitting and the animation chunks.
#include "graphics/pngchunks.h"

#include <cstring>

#include <zlib.h>

#include "graphics/apngloader.h"

namespace png {
namespace {

// Walks a PNG held in memory chunk by chunk, without copying chunk data, and decodes the
// big-endian fields of the acTL and fcTL chunks. hasAnimationControl is the cheap probe that
// answers false on malformed input, while splitChunks throws PngError and otherwise returns chunks
// whose data points into the caller's buffer. The two parse functions take such chunks and check
// the length but not the type, so the caller has to pick the right chunk first.
constexpr std::size_t kChunkOverhead = 12; // length, type, CRC

bool hasSignature(const uint8_t* bytes, std::size_t length)
{
    return length >= sizeof(kSignature) && std::memcmp(bytes, kSignature, sizeof(kSignature)) == 0;
}

} // namespace

std::vector<Chunk> splitChunks(const uint8_t* bytes, std::size_t length, bool verifyCrc)
{
    if (!hasSignature(bytes, length))
        throw PngError("not a PNG file");
    std::vector<Chunk> chunks;
    std::size_t pos = sizeof(kSignature);
    while (true) {
        // pos never passes length, so this unsigned subtraction cannot wrap; input that ends
        // before IEND fails here.
        if (length - pos < kChunkOverhead)
            throw PngError("png reader failure");
        const uint32_t chunkLength = readU32(bytes + pos);
        if (chunkLength > kMaxChunkLength)
            throw PngError("PNG unsigned integer out of range");
        // Written as a subtraction so that a large chunkLength cannot overflow pos. With 40 bytes
        // left, the 12 of overhead leave room for at most 28 bytes of data.
        if (length - pos - kChunkOverhead < chunkLength)
            throw PngError("png reader failure");
        Chunk chunk{readU32(bytes + pos + 4), bytes + pos + 8, chunkLength};
        if (verifyCrc) {
            // The CRC covers the type and the data but not the length field, hence the start at
            // pos + 4 and the 4 extra bytes.
            const uLong crc = crc32(crc32(0L, Z_NULL, 0), bytes + pos + 4, chunkLength + 4);
            chunk.crcValid = static_cast<uint32_t>(crc) == readU32(bytes + pos + 8 + chunkLength);
            if (!chunk.crcValid && chunk.isCritical())
                throw PngError("CRC error");
        }
        chunks.push_back(chunk);
        pos += kChunkOverhead + chunkLength;
        if (chunk.type == kIEND)
            return chunks;
    }
}

bool hasAnimationControl(const uint8_t* bytes, std::size_t length)
{
    if (!hasSignature(bytes, length))
        return false;
    std::size_t pos = sizeof(kSignature);
    while (length - pos >= kChunkOverhead) {
        const uint32_t chunkLength = readU32(bytes + pos);
        const uint32_t type = readU32(bytes + pos + 4);
        if (type == kacTL)
            return true;
        if (type == kIDAT || type == kIEND || chunkLength > length - pos - kChunkOverhead)
            return false;
        pos += kChunkOverhead + chunkLength;
    }
    return false;
}

AnimationControl parseAnimationControl(const Chunk& chunk)
{
    if (chunk.length != kacTLLength)
        throw PngError("invalid acTL length");
    return {readU32(chunk.data), readU32(chunk.data + 4)};
}

FrameControl parseFrameControl(const Chunk& chunk)
{
    if (chunk.length != kfcTLLength)
        throw PngError("invalid fcTL length");
    const uint8_t* p = chunk.data;
    FrameControl fc;
    fc.sequence = readU32(p);
    fc.width = readU32(p + 4);
    fc.height = readU32(p + 8);
    fc.xOffset = readU32(p + 12);
    fc.yOffset = readU32(p + 16);
    fc.delayNum = readU16(p + 20);
    fc.delayDen = readU16(p + 22);
    fc.disposeOp = p[24];
    fc.blendOp = p[25];
    return fc;
}

} // namespace png
