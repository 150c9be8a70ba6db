// The two steps from a satellite chunk file to pixels: its LZMA-alone stream decoded to a BMP, and
// the BMP read into RGBA. Plain functions of their input; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "graphics/image.h"

namespace satellite {

// Decompression stops past this many bytes: a chunk is a 512 x 512 picture, never more than a few MiB.
inline constexpr uint64_t kDecoderMemoryLimit = 64ull << 20;
inline constexpr uint64_t kMaxDecodedSize = (64ull << 20) + 2048;
// The chunk file's uninterpreted prefix before the LZMA-alone header.
inline constexpr size_t kPrefixSize = 32;

// The BMP bytes of a chunk file, or "" on any failure (logged, except for a file too short to hold
// a header).
std::string decodeChunk(std::string_view file);

// What the BMP headers say, checked against the data: the pixels are all there.
struct BmpLayout
{
    int width = 0;
    int height = 0; // rows, always positive
    bool topDown = false;
    int bytesPerPixel = 0;
    bool bitfields = false;
    uint32_t masks[4]{}; // red, green, blue, alpha
    int shifts[4]{};
    uint32_t dataOffset = 0;
    uint32_t stride = 0;
};

// The layout of a BMP, or none when a requirement fails (with a warning where one applies).
std::optional<BmpLayout> readBmpLayout(std::string_view bmp);
// The picture of a BMP whose layout readBmpLayout gave, 4 bytes per pixel (red, green, blue, alpha).
ImagePtr convertBmp(std::string_view bmp, const BmpLayout& layout);

} // namespace satellite
