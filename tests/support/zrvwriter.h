// Writes ZRV sprite files for tests, fuzz seeds and benchmarks: version, sprite count, the directory
// of (offset, size, name) entries and the PNG pictures after it. Header-only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testzrv {

struct Entry
{
    std::string name; // the sprite id in decimal, or anything for lying files
    std::string png;
    // Stored in place of the real offset or size (-1: the real ones).
    int64_t offsetOverride = -1;
    int64_t sizeOverride = -1;
};

class ZrvWriter
{
public:
    ZrvWriter& version(uint8_t v)
    {
        m_version = v;
        return *this;
    }
    // The stored sprite count (default: the number of entries).
    ZrvWriter& spritesCount(uint16_t count)
    {
        m_count = count;
        return *this;
    }
    // The stored entry count (default: the number of entries).
    ZrvWriter& entryCount(uint32_t count)
    {
        m_entryCount = count;
        m_entryCountSet = true;
        return *this;
    }
    ZrvWriter& add(Entry entry)
    {
        m_entries.push_back(std::move(entry));
        return *this;
    }
    ZrvWriter& add(int id, std::string png) { return add(Entry{std::to_string(id), std::move(png)}); }

    std::string bytes() const
    {
        std::string out;
        out.push_back(static_cast<char>(m_version));
        u16(out, m_count >= 0 ? static_cast<uint16_t>(m_count) : static_cast<uint16_t>(m_entries.size()));
        u32(out, m_entryCountSet ? m_entryCount : static_cast<uint32_t>(m_entries.size()));
        uint32_t offset = 0;
        for (const Entry& entry : m_entries) {
            u32(out, entry.offsetOverride >= 0 ? static_cast<uint32_t>(entry.offsetOverride) : offset);
            u32(out, entry.sizeOverride >= 0 ? static_cast<uint32_t>(entry.sizeOverride) : static_cast<uint32_t>(entry.png.size()));
            u16(out, static_cast<uint16_t>(entry.name.size()));
            out += entry.name;
            offset += static_cast<uint32_t>(entry.png.size());
        }
        for (const Entry& entry : m_entries)
            out += entry.png;
        return out;
    }

private:
    static void u16(std::string& out, uint16_t v)
    {
        out.push_back(static_cast<char>(v));
        out.push_back(static_cast<char>(v >> 8));
    }
    static void u32(std::string& out, uint32_t v)
    {
        u16(out, static_cast<uint16_t>(v));
        u16(out, static_cast<uint16_t>(v >> 16));
    }

    uint8_t m_version = 1;
    int32_t m_count = -1;
    uint32_t m_entryCount = 0;
    bool m_entryCountSet = false;
    std::vector<Entry> m_entries;
};

} // namespace testzrv
