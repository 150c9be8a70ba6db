// The receive buffer of the game protocol: one framed message at a time, read with typed little-endian
// readers that never go past the bytes the message holds.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/exception.h"
#include "core/luaobject.h"
#include "net/clientversion.h"

// Owned by one Protocol (or a script) and used on the logic thread only.
//
// Layout: the message occupies [header position, header position + message size) of a fixed buffer;
// the framing puts its header just below the maximum header size, so the body starts there. Invariant
// kept by every operation: header position <= read position <= header position + message size <=
// kBufferSize. A read that would break it throws "InputMessage eof reached" and changes nothing.
class InputMessage : public LuaObject
{
public:
    static constexpr uint8_t kMaxHeaderSizeOld = kMaxHeaderSizeOldFraming;
    static constexpr uint8_t kMaxHeaderSizeNew = kMaxHeaderSizeNewFraming;
    // The largest frame a 16-bit length announces, behind the largest header reserve: every frame the
    // framing can carry is read whole.
    static constexpr uint32_t kMaxFrameSize = 65535;
    static constexpr uint32_t kBufferSize = kMaxFrameSize + kMaxHeaderSizeOld;
    // The room a script's message has, header reserve included: the buffer's bytes beyond it are
    // there for the framing, and a script's message keeps the bound scripts were written against.
    static constexpr uint32_t kScriptRoom = 65536;

    InputMessage();

    // Header reserve from the current client version; header and read position at its end, size 0.
    // The padding count is kept (it belongs to the last deciphered frame).
    void reset();

    // Replaces the message by the bytes of a text; the first read returns its first byte. A text that
    // does not fit the first `room` bytes behind the header reserve fails.
    void setBuffer(std::string_view buffer, uint32_t room = kBufferSize);

    // Copies n bytes to the read position and grows the message by n (the framing appends what it
    // receives while everything before has been read). Throws "InputMessage max buffer size reached".
    void fillBuffer(const uint8_t* data, uint32_t size);
    // Copies n bytes behind the end of the message, wherever the read position is.
    void appendBytes(const uint8_t* data, uint32_t size);
    // Replaces the unread bytes by the given ones (a decompressed body, say).
    void replaceUnreadBytes(const uint8_t* data, uint32_t size);

    // Moves header and read position below the maximum header size by the framing header's length;
    // only on an empty message.
    void setHeaderSize(uint32_t headerLength);

    uint8_t getU8()
    {
        checkRead(1);
        return m_buffer[m_readPos++];
    }
    uint16_t getU16() { return get<uint16_t>(); }
    uint32_t getU32() { return get<uint32_t>(); }
    uint64_t getU64() { return get<uint64_t>(); }
    uint64_t getU64Bytewise();
    std::string getString();
    double getDouble();

    uint8_t peekU8()
    {
        checkRead(1);
        return m_buffer[m_readPos];
    }
    uint16_t peekU16() { return peek<uint16_t>(); }
    uint32_t peekU32() { return peek<uint32_t>(); }
    uint64_t peekU64() { return peek<uint64_t>(); }

    // Skips n bytes; skipping past the end of the message throws "InputMessage eof reached".
    void skipBytes(uint32_t count)
    {
        checkRead(count);
        m_readPos += count;
    }

    int getReadSize() const { return static_cast<int>(m_readPos - m_headerPos); }
    int getUnreadSize() const { return static_cast<int>(unreadSize()); }
    uint32_t getMessageSize() const { return m_messageSize; }
    bool eof() const { return m_readPos - m_headerPos >= m_messageSize; }

    // The message bytes from the header position (a received message includes its framing header).
    std::string getBuffer() const;
    // At most count unread bytes, read position unchanged; empty for count <= 0.
    std::vector<uint8_t> getNextUnreadBytes(int count) const;

    // Deciphers an RSA block of the given size in place when it matches the key size, then reads one
    // byte: true when it is 0. Throws when no RSA key is set; false, with nothing changed, when the
    // key cannot decipher the block.
    bool decryptRsa(int size);

    // Framing access.
    void setMessageSize(uint32_t size);
    uint32_t getHeaderPos() const { return m_headerPos; }
    uint32_t getReadPos() const { return m_readPos; }
    // Back to a position saved with getReadPos; one outside the message throws "InputMessage eof reached".
    void setReadPos(uint32_t position)
    {
        if (position < m_headerPos || position > m_headerPos + m_messageSize)
            throwEof();
        m_readPos = position;
    }
    uint8_t getMaxHeaderSize() const { return m_maxHeaderSize; }
    uint8_t getPaddingCount() const { return m_paddingCount; }
    void setPaddingCount(uint8_t count) { m_paddingCount = count; }
    // The first unread byte; unreadSize() bytes follow it.
    uint8_t* getReadBuffer() { return m_buffer + m_readPos; }
    const uint8_t* getReadBuffer() const { return m_buffer + m_readPos; }
    // The first message byte; getMessageSize() bytes follow it.
    const uint8_t* getHeaderBuffer() const { return m_buffer + m_headerPos; }
    // The buffer from index 0 (the body of a received message starts at getMaxHeaderSize()).
    const uint8_t* getBufferData() const { return m_buffer; }
    uint32_t unreadSize() const { return m_headerPos + m_messageSize - m_readPos; }

private:
    void checkRead(uint32_t count) const
    {
        if (count > unreadSize()) [[unlikely]]
            throwEof();
    }
    [[noreturn]] static void throwEof();
    [[noreturn]] static void throwBufferFull();

    template<typename T>
    T peek() const
    {
        checkRead(sizeof(T));
        T value;
        std::memcpy(&value, m_buffer + m_readPos, sizeof(T));
        if constexpr (std::endian::native == std::endian::big)
            value = byteswap(value);
        return value;
    }

    template<typename T>
    T get()
    {
        const T value = peek<T>();
        m_readPos += sizeof(T);
        return value;
    }

    template<typename T>
    static T byteswap(T value)
    {
        T swapped = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            swapped = static_cast<T>((swapped << 8) | ((value >> (8 * i)) & 0xFF));
        return swapped;
    }

    uint8_t m_maxHeaderSize = kMaxHeaderSizeOld;
    uint8_t m_paddingCount = 0;
    uint32_t m_headerPos = 0;
    uint32_t m_readPos = 0;
    uint32_t m_messageSize = 0;
    uint8_t m_buffer[kBufferSize];
};

using InputMessagePtr = std::shared_ptr<InputMessage>;
