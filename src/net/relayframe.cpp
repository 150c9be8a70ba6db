// Building and reading relay frames.
#include "net/relayframe.h"

#include <cstring>

namespace relay {

namespace {

// Every outgoing frame is laid out here as a size field, three 32-bit header fields and an
// optional payload. The four public builders share that layout and differ only in what they put
// into the fields. readBody goes the other way on a body whose size field is already stripped, and
// classifies it by session id first, then by packet id.
void putU16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void putU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

Packet frame(uint32_t sessionId, uint32_t packetId, uint32_t acknowledgement, const uint8_t* payload, size_t size)
{
    auto packet = std::make_shared<std::vector<uint8_t>>(kSizeField + kHeaderBody + size);
    uint8_t* p = packet->data();
    // The size field doesn't count itself: a ping with its 4 payload bytes writes 16 into a packet
    // of 18 bytes.
    putU16(p, static_cast<uint16_t>(kHeaderBody + size));
    putU32(p + 2, sessionId);
    putU32(p + 6, packetId);
    putU32(p + 10, acknowledgement);
    if (size)
        std::memcpy(p + 14, payload, size);
    return packet;
}

} // namespace

Packet pingFrame(uint32_t instanceId, uint32_t roundTripMs)
{
    uint8_t payload[4];
    putU32(payload, roundTripMs);
    return frame(0, 0, instanceId, payload, sizeof(payload));
}

Packet openFrame(uint32_t sessionId, uint16_t port)
{
    return frame(sessionId, 0, port, nullptr, 0);
}

Packet dataFrame(uint32_t sessionId, uint32_t packetId, uint32_t acknowledgement, const uint8_t* data, size_t size)
{
    return frame(sessionId, packetId, acknowledgement, data, size);
}

Packet endFrame(uint32_t sessionId)
{
    return frame(sessionId, kEndPacketId, 0, nullptr, 0);
}

Body readBody(const uint8_t* body, size_t size)
{
    Body result;
    if (size < kHeaderBody)
        return result;
    result.sessionId = readU32(body);
    result.packetId = readU32(body + 4);
    result.acknowledgement = readU32(body + 8);
    // Must come before the end test, so session 0 is a Pong whatever its packet id.
    if (result.sessionId == 0) {
        result.kind = Body::Pong;
        return result;
    }
    if (result.packetId == kEndPacketId) {
        result.kind = Body::End;
        return result;
    }
    if (size < kHeaderBody + kSizeField)
        return result;
    const size_t length = readU16(body + kDataOffset);
    if (kHeaderBody + kSizeField + length > size)
        return result;
    result.kind = Body::Data;
    // Points into the caller's body and includes the length prefix: L = 5 gives dataSize 7 and
    // needs a body of at least 19 bytes.
    result.data = body + kDataOffset;
    result.dataSize = kSizeField + length;
    return result;
}

} // namespace relay
