// A protobuf wire writer for tests: the raw encodings (varints, tags, length-delimited fields, packed
// runs) that the generated serialisers never emit in the order or form a test needs.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace protowire {

enum WireType : uint32_t
{
    kVarint = 0,
    kFixed64 = 1,
    kLengthDelimited = 2,
    kStartGroup = 3,
    kEndGroup = 4,
    kFixed32 = 5,
};

class Writer
{
public:
    Writer& varint(uint64_t value)
    {
        while (value >= 0x80) {
            m_bytes.push_back(static_cast<char>(value | 0x80));
            value >>= 7;
        }
        m_bytes.push_back(static_cast<char>(value));
        return *this;
    }
    Writer& tag(uint32_t field, WireType type) { return varint((uint64_t{field} << 3) | type); }
    // A varint field; negative int32 values take ten bytes, as the two's complement widened to 64 bits.
    Writer& field(uint32_t number, int64_t value) { return tag(number, kVarint).varint(static_cast<uint64_t>(value)); }
    Writer& bytes(uint32_t number, std::string_view payload)
    {
        tag(number, kLengthDelimited).varint(payload.size());
        m_bytes.append(payload);
        return *this;
    }
    Writer& message(uint32_t number, const Writer& inner) { return bytes(number, inner.str()); }
    // A packed run of varints under one tag.
    Writer& packed(uint32_t number, std::initializer_list<uint64_t> values)
    {
        Writer run;
        for (uint64_t value : values)
            run.varint(value);
        return bytes(number, run.str());
    }
    Writer& fixed32(uint32_t number, uint32_t value)
    {
        tag(number, kFixed32);
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<char>(value >> (8 * i)));
        return *this;
    }
    Writer& raw(std::string_view data)
    {
        m_bytes.append(data);
        return *this;
    }

    const std::string& str() const { return m_bytes; }

private:
    std::string m_bytes;
};

} // namespace protowire
