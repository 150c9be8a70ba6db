// The send buffer of the game protocol: a message body written with typed little-endian writers behind
// a reserve, into which the framing later prepends its header without moving the body.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "core/exception.h"
#include "core/luaobject.h"
#include "net/clientversion.h"

// Built on the logic thread (by the game, the login packet or a script), handed to Protocol::send,
// which frames it in place, sends it and resets it.
//
// Invariant kept by every operation: header position <= write position <= kBufferSize and header
// position + message size <= kBufferSize, so the bytes a send hands over never lie past the buffer.
class OutputMessage : public LuaObject
{
public:
    static constexpr uint32_t kBufferSize = 65536;
    static constexpr uint8_t kMaxHeaderSizeOld = kMaxHeaderSizeOldFraming;
    static constexpr uint8_t kMaxHeaderSizeNew = kMaxHeaderSizeNewFraming;
    static constexpr size_t kMaxStringLength = 65536;

    OutputMessage();

    // Header reserve from the current client version; header and write position at its end, size 0.
    void reset();
    // Resets and writes the bytes of a text as the body.
    void setBuffer(std::string_view buffer);

    void addU8(uint8_t value)
    {
        checkWrite(1);
        m_buffer[m_writePos] = value;
        advance(1);
    }
    void addU16(uint16_t value) { add(value); }
    void addU32(uint32_t value) { add(value); }
    void addU64(uint64_t value) { add(value); }
    // A 16-bit length, then the bytes; kMaxStringLength bytes or more throws "string length > 65536".
    void addString(std::string_view value);
    // The bytes of a text, no length.
    void addBytes(std::string_view bytes);
    void addBytes(const uint8_t* bytes, uint32_t count);
    // count copies of the byte; nothing for count <= 0.
    void addPaddingBytes(int count, uint8_t byte = 0);

    // Replaces the RSA key size's worth of bytes that end at the write position by their raw
    // public-key encryption. Throws "insufficient bytes in buffer to encrypt", "rsa encryption failed",
    // or the key's own error when no public key is set.
    void encryptRsa();

    // The message bytes from the header position.
    std::string getBuffer() const;

    uint32_t getMessageSize() const { return m_messageSize; }
    // Throws "OutputMessage max buffer size reached" when the message would end past the buffer.
    void setMessageSize(uint32_t size);
    uint32_t getWritePos() const { return m_writePos; }
    // Throws when the position lies before the header position or past the buffer.
    void setWritePos(uint32_t pos);

    // Framing access: the header grows towards index 0; each prepend lowers the header position and
    // grows the size. Throws "OutputMessage header space exhausted" when no room is left in front.
    void prependU8(uint8_t value) { prepend(value); }
    void prependU16(uint16_t value) { prepend(value); }
    void prependU32(uint32_t value) { prepend(value); }
    uint32_t getHeaderPos() const { return m_headerPos; }
    uint8_t getMaxHeaderSize() const { return m_maxHeaderSize; }
    // The first message byte; getMessageSize() bytes follow it.
    uint8_t* getHeaderBuffer() { return m_buffer + m_headerPos; }
    const uint8_t* getHeaderBuffer() const { return m_buffer + m_headerPos; }

private:
    void checkWrite(uint32_t count) const
    {
        if (count > kBufferSize - m_writePos || count > kBufferSize - m_headerPos - m_messageSize) [[unlikely]]
            throwBufferFull();
    }
    [[noreturn]] static void throwBufferFull();
    [[noreturn]] static void throwHeaderFull();

    void advance(uint32_t count)
    {
        m_writePos += count;
        m_messageSize += count;
    }

    template<typename T>
    static void store(uint8_t* to, T value)
    {
        if constexpr (std::endian::native == std::endian::big) {
            for (size_t i = 0; i < sizeof(T); ++i)
                to[i] = static_cast<uint8_t>(value >> (8 * i));
        } else {
            std::memcpy(to, &value, sizeof(T));
        }
    }

    template<typename T>
    void add(T value)
    {
        checkWrite(sizeof(T));
        store(m_buffer + m_writePos, value);
        advance(sizeof(T));
    }

    template<typename T>
    void prepend(T value)
    {
        if (m_headerPos < sizeof(T)) [[unlikely]]
            throwHeaderFull();
        m_headerPos -= sizeof(T);
        m_messageSize += sizeof(T);
        store(m_buffer + m_headerPos, value);
    }

    uint8_t m_maxHeaderSize = kMaxHeaderSizeOld;
    uint32_t m_headerPos = 0;
    uint32_t m_writePos = 0;
    uint32_t m_messageSize = 0;
    uint8_t m_buffer[kBufferSize];
};

using OutputMessagePtr = std::shared_ptr<OutputMessage>;
