// The test PNG/APNG writer: zlib for the image data, our own chunk framing and CRCs.
#include "support/pngwriter.h"

#include <stdexcept>

#include <zlib.h>

namespace testpng {
namespace {

// Appends the most significant byte first, as PNG stores its integers: 0x01020304 goes out as 01
// 02 03 04. The cast to char drops the higher bits left after each shift.
void putU32(std::string& out, uint32_t v)
{
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

void putU16(std::string& out, uint16_t v)
{
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

constexpr std::size_t kRgbaBytes = 4;

} // namespace

// Puts the eight-byte PNG signature down first, so the chunk calls only ever append and the file's
// chunk order is the order of the calls.
PngBuilder::PngBuilder() : m_bytes("\x89PNG\r\n\x1a\n", 8) {}

// Every other chunk method ends here. The length field counts the data alone, while the CRC covers
// the type and the data, which is why the two are joined in one buffer first. An empty data string
// gives length 0 and still a CRC over the type.
PngBuilder& PngBuilder::chunk(std::string_view type, const std::string& data)
{
    putU32(m_bytes, static_cast<uint32_t>(data.size()));
    std::string body(type);
    body += data;
    m_bytes += body;
    // With Z_NULL, crc32 returns its starting value, which the outer call then continues over the
    // body.
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    putU32(m_bytes, static_cast<uint32_t>(crc));
    return *this;
}

// The data comes to 13 bytes: two 4-byte sizes and five single bytes. No value is checked against
// another, so a test can write combinations a decoder should refuse.
PngBuilder& PngBuilder::ihdr(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colorType, uint8_t interlace)
{
    std::string data;
    putU32(data, width);
    putU32(data, height);
    data.push_back(static_cast<char>(bitDepth));
    data.push_back(static_cast<char>(colorType));
    data.push_back(0); // deflate
    data.push_back(0); // adaptive filtering
    data.push_back(static_cast<char>(interlace));
    return chunk("IHDR", data);
}

PngBuilder& PngBuilder::plte(const std::vector<uint8_t>& rgb)
{
    return chunk("PLTE", std::string(rgb.begin(), rgb.end()));
}

PngBuilder& PngBuilder::trns(const std::vector<uint8_t>& data)
{
    return chunk("tRNS", std::string(data.begin(), data.end()));
}

// Rows must hold a whole number of rows of rowBytes each, and rowBytes must not be 0, since the
// loop steps by it and copies that many bytes every time. Two rows of 8 bytes become 18 bytes
// before compression, one filter byte ahead of each row.
std::string PngBuilder::compressRows(const std::vector<uint8_t>& rows, std::size_t rowBytes)
{
    std::string filtered;
    for (std::size_t off = 0; off < rows.size(); off += rowBytes) {
        filtered.push_back(0);
        filtered.append(reinterpret_cast<const char*>(rows.data() + off), rowBytes);
    }
    // The buffer starts at zlib's worst-case size; compress2 then overwrites size with the length
    // really used, and the resize cuts the rest off.
    uLongf size = compressBound(static_cast<uLong>(filtered.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(filtered.data()),
                  static_cast<uLong>(filtered.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib compress failed");
    out.resize(size);
    return out;
}

PngBuilder& PngBuilder::idat(const std::vector<uint8_t>& rows, std::size_t rowBytes)
{
    return chunk("IDAT", compressRows(rows, rowBytes));
}

PngBuilder& PngBuilder::actl(uint32_t numFrames, uint32_t numPlays)
{
    std::string data;
    putU32(data, numFrames);
    putU32(data, numPlays);
    return chunk("acTL", data);
}

PngBuilder& PngBuilder::fctl(uint32_t width, uint32_t height, uint32_t x, uint32_t y, uint16_t delayNum,
                             uint16_t delayDen, uint8_t dispose, uint8_t blend)
{
    std::string data;
    // Shares one counter with fdat, because APNG numbers both chunk kinds in a single sequence.
    putU32(data, m_sequence++);
    putU32(data, width);
    putU32(data, height);
    putU32(data, x);
    putU32(data, y);
    putU16(data, delayNum);
    putU16(data, delayDen);
    data.push_back(static_cast<char>(dispose));
    data.push_back(static_cast<char>(blend));
    return chunk("fcTL", data);
}

PngBuilder& PngBuilder::fdat(const std::vector<uint8_t>& rows, std::size_t rowBytes)
{
    std::string data;
    // The sequence number stands before the zlib stream inside the chunk data, so the length and
    // CRC include it.
    putU32(data, m_sequence++);
    data += compressRows(rows, rowBytes);
    return chunk("fdAT", data);
}

PngBuilder& PngBuilder::iend()
{
    return chunk("IEND", {});
}

std::string encodeRgba(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba)
{
    PngBuilder png;
    png.ihdr(width, height, 8, 6).idat(rgba, std::size_t{width} * kRgbaBytes).iend();
    return png.bytes();
}

// Two frames without a hidden default give fcTL 0, IDAT, fcTL 1, fdAT 2; with one they give IDAT,
// fcTL 0, fdAT 1, fcTL 2, fdAT 3. Without a hidden default, frames must not be empty, as the first
// is read unconditionally.
std::string encodeApng(uint32_t width, uint32_t height, const std::vector<ApngFrame>& frames, uint32_t numPlays,
                       bool hiddenDefault, const std::vector<uint8_t>& defaultImage)
{
    PngBuilder png;
    png.ihdr(width, height, 8, 6).actl(static_cast<uint32_t>(frames.size()), numPlays);
    const std::size_t stride = std::size_t{width} * kRgbaBytes;
    std::size_t first = 0;
    if (hiddenDefault) {
        png.idat(defaultImage, stride);
    } else {
        const ApngFrame& f = frames.front();
        png.fctl(f.width, f.height, f.x, f.y, f.delayNum, f.delayDen, f.dispose, f.blend);
        png.idat(f.rgba, std::size_t{f.width} * kRgbaBytes);
        first = 1;
    }
    for (std::size_t i = first; i < frames.size(); ++i) {
        const ApngFrame& f = frames[i];
        png.fctl(f.width, f.height, f.x, f.y, f.delayNum, f.delayDen, f.dispose, f.blend);
        png.fdat(f.rgba, std::size_t{f.width} * kRgbaBytes);
    }
    png.iend();
    return png.bytes();
}

std::string encodeRgbaInterlaced(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba)
{
    struct Pass
    {
        uint32_t x0, y0, dx, dy;
    };
    static constexpr Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                      {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    // Each pass is a small image of its own; empty passes have no rows at all.
    std::string filtered;
    for (const Pass& pass : kAdam7) {
        for (uint32_t y = pass.y0; y < height; y += pass.dy) {
            // Without this, a pass starting right of the image would still add filter bytes: at
            // width 4 the second pass, starting at column 4, has no pixels.
            if (pass.x0 >= width)
                break;
            filtered.push_back(0);
            for (uint32_t x = pass.x0; x < width; x += pass.dx)
                filtered.append(reinterpret_cast<const char*>(rgba.data() + (std::size_t{y} * width + x) * kRgbaBytes),
                                kRgbaBytes);
        }
    }
    uLongf size = compressBound(static_cast<uLong>(filtered.size()));
    std::string compressed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(compressed.data()), &size, reinterpret_cast<const Bytef*>(filtered.data()),
                  static_cast<uLong>(filtered.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib compress failed");
    compressed.resize(size);
    PngBuilder png;
    // The stream goes in through chunk, since idat would filter and compress it a second time.
    png.ihdr(width, height, 8, 6, 1).chunk("IDAT", compressed).iend();
    return png.bytes();
}

std::vector<uint8_t> solid(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    std::vector<uint8_t> pixels;
    pixels.reserve(std::size_t{width} * height * kRgbaBytes);
    for (uint32_t i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), {r, g, b, a});
    return pixels;
}

} // namespace testpng
