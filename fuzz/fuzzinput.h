// The fuzz input read front to back as little-endian values; past its end every read gives 0, so a
// target decodes any input, however short, into a whole run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class FuzzInput
{
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool empty() const { return m_pos >= m_size; }
    uint8_t u8() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint16_t u16()
    {
        const uint16_t low = u8();
        return static_cast<uint16_t>(low | u8() << 8);
    }
    int32_t i32()
    {
        const uint32_t low = u16();
        return static_cast<int32_t>(low | static_cast<uint32_t>(u16()) << 16);
    }
    double f64()
    {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= static_cast<uint64_t>(u8()) << (8 * i);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // A length byte (below maxLength), then that many bytes as far as the input reaches.
    std::string text(size_t maxLength)
    {
        const size_t length = u8() % maxLength;
        std::string out;
        for (size_t i = 0; i < length && !empty(); ++i)
            out += static_cast<char>(u8());
        return out;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};
