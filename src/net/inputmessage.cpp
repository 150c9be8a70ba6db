// The receive buffer's checked operations that are too large to inline.
#include "net/inputmessage.h"

#include <algorithm>
#include <cmath>

#include "net/clientversion.h"
#include "net/crypt.h"

namespace {
// getDouble's stored value is offset so that negative numbers travel as unsigned ones.
constexpr uint32_t kDoubleOffset = 2147483647u;
} // namespace

InputMessage::InputMessage() : m_buffer{}
{
    reset();
}

void InputMessage::reset()
{
    m_maxHeaderSize = ClientVersion::maxHeaderSize();
    m_headerPos = m_maxHeaderSize;
    m_readPos = m_maxHeaderSize;
    m_messageSize = 0;
}

void InputMessage::throwEof()
{
    throw stdext::exception("InputMessage eof reached");
}

void InputMessage::throwBufferFull()
{
    throw stdext::exception("InputMessage max buffer size reached");
}

void InputMessage::setBuffer(std::string_view buffer, uint32_t room)
{
    reset();
    room = std::min(room, kBufferSize);
    if (buffer.size() > room - m_headerPos)
        throwBufferFull();
    // An empty view may carry no pointer at all.
    if (!buffer.empty())
        std::memcpy(m_buffer + m_headerPos, buffer.data(), buffer.size());
    m_messageSize = static_cast<uint32_t>(buffer.size());
}

void InputMessage::fillBuffer(const uint8_t* data, uint32_t size)
{
    // Both limits: the copy must stay in the buffer, and so must the grown message.
    if (size > kBufferSize - m_readPos || size > kBufferSize - m_headerPos - m_messageSize)
        throwBufferFull();
    if (size > 0)
        std::memcpy(m_buffer + m_readPos, data, size);
    m_messageSize += size;
}

void InputMessage::appendBytes(const uint8_t* data, uint32_t size)
{
    const uint32_t end = m_headerPos + m_messageSize;
    if (size > kBufferSize - end)
        throwBufferFull();
    if (size > 0)
        std::memcpy(m_buffer + end, data, size);
    m_messageSize += size;
}

void InputMessage::replaceUnreadBytes(const uint8_t* data, uint32_t size)
{
    if (size > kBufferSize - m_readPos)
        throwBufferFull();
    if (size > 0)
        std::memmove(m_buffer + m_readPos, data, size);
    m_messageSize = m_readPos - m_headerPos + size;
}

void InputMessage::setHeaderSize(uint32_t headerLength)
{
    if (headerLength > m_maxHeaderSize || m_messageSize != 0)
        throw stdext::exception("InputMessage header size {} does not fit the reserve of {}", headerLength,
                                m_maxHeaderSize);
    m_headerPos = m_maxHeaderSize - headerLength;
    m_readPos = m_headerPos;
}

void InputMessage::setMessageSize(uint32_t size)
{
    if (size > kBufferSize - m_headerPos)
        throwBufferFull();
    // A size that ends before the read position would leave the reader past the message.
    if (m_headerPos + size < m_readPos)
        throwEof();
    m_messageSize = size;
}

uint64_t InputMessage::getU64Bytewise()
{
    checkRead(sizeof(uint64_t));
    uint64_t value = 0;
    for (uint32_t i = 0; i < sizeof(uint64_t); ++i)
        value |= static_cast<uint64_t>(m_buffer[m_readPos + i]) << (8 * i);
    m_readPos += sizeof(uint64_t);
    return value;
}

std::string InputMessage::getString()
{
    // The length and the bytes are checked together, so a short string leaves the length unread.
    const uint16_t length = peekU16();
    checkRead(sizeof(uint16_t) + length);
    m_readPos += sizeof(uint16_t);
    std::string text(reinterpret_cast<const char*>(m_buffer + m_readPos), length);
    m_readPos += length;
    return text;
}

double InputMessage::getDouble()
{
    checkRead(sizeof(uint8_t) + sizeof(uint32_t));
    const uint8_t precision = getU8();
    const auto value = static_cast<int32_t>(getU32() - kDoubleOffset);
    return static_cast<double>(value) / std::pow(10.0, precision);
}

std::string InputMessage::getBuffer() const
{
    return std::string(reinterpret_cast<const char*>(m_buffer + m_headerPos), m_messageSize);
}

std::vector<uint8_t> InputMessage::getNextUnreadBytes(int count) const
{
    if (count <= 0)
        return {};
    const uint32_t n = std::min(static_cast<uint32_t>(count), unreadSize());
    return std::vector<uint8_t>(m_buffer + m_readPos, m_buffer + m_readPos + n);
}

bool InputMessage::decryptRsa(int size)
{
    if (size < 0)
        throwEof();
    checkRead(static_cast<uint32_t>(size));
    if (!g_crypt.rsaHasPrivateKey())
        throw stdext::exception("InputMessage::decryptRsa: no rsa private key is set");
    // A block of another size than the key is left as it is, by the protocol's rule. A block the key
    // refuses is left as well and reported, but the read goes on one byte into it either way, so a
    // caller reads the same positions after a refused block as after a deciphered one.
    const bool deciphered = size != g_crypt.rsaGetSize() || g_crypt.rsaDecrypt(m_buffer + m_readPos, size);
    const bool leadingZero = getU8() == 0;
    return deciphered && leadingZero;
}
