// The send buffer's checked operations that are too large to inline.
#include "net/outputmessage.h"

#include "net/clientversion.h"
#include "net/crypt.h"

// The buffer is left uninitialised: only written bytes are ever sent.
OutputMessage::OutputMessage()
{
    reset();
}

void OutputMessage::reset()
{
    m_maxHeaderSize = ClientVersion::maxHeaderSize();
    m_headerPos = m_maxHeaderSize;
    m_writePos = m_maxHeaderSize;
    m_messageSize = 0;
}

void OutputMessage::throwBufferFull()
{
    throw stdext::exception("OutputMessage max buffer size reached");
}

void OutputMessage::throwHeaderFull()
{
    throw stdext::exception("OutputMessage header space exhausted");
}

void OutputMessage::setBuffer(std::string_view buffer)
{
    reset();
    addBytes(buffer);
}

void OutputMessage::addString(std::string_view value)
{
    // The length field holds at most 65,535: a longer text would go out with a wrapped count.
    if (value.size() >= kMaxStringLength)
        throw stdext::exception("string length > {}", kMaxStringLength);
    checkWrite(static_cast<uint32_t>(sizeof(uint16_t) + value.size()));
    store(m_buffer + m_writePos, static_cast<uint16_t>(value.size()));
    // An empty view may hold no pointer, which memcpy must never be given.
    if (!value.empty())
        std::memcpy(m_buffer + m_writePos + sizeof(uint16_t), value.data(), value.size());
    advance(static_cast<uint32_t>(sizeof(uint16_t) + value.size()));
}

void OutputMessage::addBytes(std::string_view bytes)
{
    if (bytes.size() > kBufferSize)
        throwBufferFull();
    addBytes(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
}

void OutputMessage::addBytes(const uint8_t* bytes, uint32_t count)
{
    checkWrite(count);
    if (count > 0)
        std::memcpy(m_buffer + m_writePos, bytes, count);
    advance(count);
}

void OutputMessage::addPaddingBytes(int count, uint8_t byte)
{
    if (count <= 0)
        return;
    if (static_cast<uint32_t>(count) > kBufferSize)
        throwBufferFull();
    checkWrite(static_cast<uint32_t>(count));
    std::memset(m_buffer + m_writePos, byte, static_cast<size_t>(count));
    advance(static_cast<uint32_t>(count));
}

void OutputMessage::encryptRsa()
{
    if (!g_crypt.rsaHasPublicKey())
        throw stdext::exception("OutputMessage::encryptRsa: no rsa public key is set");
    const auto size = static_cast<uint32_t>(g_crypt.rsaGetSize());
    // The block must lie inside the message, not only inside the buffer.
    if (m_messageSize < size || m_writePos < size || m_writePos - size < m_headerPos)
        throw stdext::exception("insufficient bytes in buffer to encrypt");
    if (!g_crypt.rsaEncrypt(m_buffer + m_writePos - size, static_cast<int>(size)))
        throw stdext::exception("rsa encryption failed");
}

std::string OutputMessage::getBuffer() const
{
    return std::string(reinterpret_cast<const char*>(m_buffer + m_headerPos), m_messageSize);
}

void OutputMessage::setMessageSize(uint32_t size)
{
    if (size > kBufferSize - m_headerPos)
        throwBufferFull();
    m_messageSize = size;
}

void OutputMessage::setWritePos(uint32_t pos)
{
    if (pos < m_headerPos || pos > kBufferSize)
        throw stdext::exception("OutputMessage write position {} out of range", pos);
    m_writePos = pos;
}
