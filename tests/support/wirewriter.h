// The test side's own writer of game wire fields (little-endian integers, u16-counted strings), for
// server messages and for the login packets tests build by hand.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

class WireWriter
{
public:
    WireWriter& u8(uint8_t v)
    {
        m_bytes.push_back(v);
        return *this;
    }
    WireWriter& u16(uint16_t v) { return le(v, 2); }
    WireWriter& u32(uint32_t v) { return le(v, 4); }
    WireWriter& u64(uint64_t v) { return le(v, 8); }
    WireWriter& string(std::string_view text)
    {
        u16(static_cast<uint16_t>(text.size()));
        return raw(text);
    }
    WireWriter& raw(std::string_view text)
    {
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return *this;
    }
    WireWriter& bytes(const std::vector<uint8_t>& more)
    {
        m_bytes.insert(m_bytes.end(), more.begin(), more.end());
        return *this;
    }
    WireWriter& zeros(size_t count)
    {
        m_bytes.insert(m_bytes.end(), count, 0);
        return *this;
    }
    // The double form: precision, then the value scaled and offset by 0x7FFFFFFF.
    WireWriter& doubleValue(uint8_t precision, int32_t scaled)
    {
        u8(precision);
        return u32(static_cast<uint32_t>(scaled) + 0x7FFFFFFFu);
    }

    const std::vector<uint8_t>& data() const { return m_bytes; }
    size_t size() const { return m_bytes.size(); }
    operator const std::vector<uint8_t>&() const { return m_bytes; }

private:
    WireWriter& le(uint64_t v, int count)
    {
        for (int i = 0; i < count; ++i)
            m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }

    std::vector<uint8_t> m_bytes;
};
