// Writes QXMM minimap files for tests, fuzz seeds and benchmarks, independently of the client's
// own saver: a header with any magic, offset, version and description, block records with their
// tile bytes compressed (or raw bytes given as they are), and the end record. Header-only.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testqxmm {

constexpr size_t kBlockBytes = 64 * 64 * 3;

class QxmmWriter
{
public:
    // dataOffset −1: right after the description.
    QxmmWriter& header(std::string_view magic = "QXMM", uint16_t version = 1, std::string_view description = "QXMM 1.0",
                       int dataOffset = -1)
    {
        m_bytes.append(magic);
        const uint16_t offset = dataOffset < 0 ? static_cast<uint16_t>(14 + description.size()) : static_cast<uint16_t>(dataOffset);
        u16(offset).u16(version).u16(0).u16(0).u16(static_cast<uint16_t>(description.size()));
        m_bytes.append(description);
        return *this;
    }
    // One block of tiles (flags, colour, speed per tile), compressed.
    QxmmWriter& block(uint16_t x, uint16_t y, uint8_t z, const std::vector<uint8_t>& tiles)
    {
        std::vector<uint8_t> packed(compressBound(tiles.size()));
        uLongf size = static_cast<uLongf>(packed.size());
        compress2(packed.data(), &size, tiles.data(), tiles.size(), 6);
        return raw(x, y, z, std::string(reinterpret_cast<const char*>(packed.data()), size));
    }
    // A record with the given bytes as its data and, unless given, their size.
    QxmmWriter& raw(uint16_t x, uint16_t y, uint8_t z, const std::string& data, int sizeOverride = -1)
    {
        u16(x).u16(y).u8(z);
        u16(static_cast<uint16_t>(sizeOverride < 0 ? data.size() : sizeOverride));
        m_bytes.append(data);
        return *this;
    }
    QxmmWriter& end() { return u16(0xFFFF).u16(0xFFFF).u8(0xFF); }
    QxmmWriter& u8(uint8_t v)
    {
        m_bytes.push_back(static_cast<char>(v));
        return *this;
    }
    QxmmWriter& u16(uint16_t v) { return u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8)); }
    const std::string& bytes() const { return m_bytes; }

    // Every tile {flags, colour, speed}.
    static std::vector<uint8_t> filled(uint8_t flags, uint8_t color, uint8_t speed, size_t bytes = kBlockBytes)
    {
        std::vector<uint8_t> tiles(bytes);
        for (size_t i = 0; i + 2 < bytes; i += 3) {
            tiles[i] = flags;
            tiles[i + 1] = color;
            tiles[i + 2] = speed;
        }
        return tiles;
    }

private:
    std::string m_bytes;
};

} // namespace testqxmm
