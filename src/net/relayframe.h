// The relay protocol's frames: what the client writes to a relay (ping, session open, data, end) and
// how a body read from a relay is told apart. All numbers little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace relay {

using Packet = std::shared_ptr<std::vector<uint8_t>>;

constexpr size_t kSizeField = 2;
constexpr size_t kHeaderBody = 12;         // session id, packet id, acknowledgement
constexpr size_t kDataOffset = kHeaderBody; // where the payload starts in a body
constexpr uint32_t kEndPacketId = 0xFFFFFFFF;
// The largest game frame a data frame carries: 14 + size must fit the 16-bit body size field.
constexpr size_t kMaxGameFrame = 0xFFFF - kHeaderBody - kSizeField;

Packet pingFrame(uint32_t instanceId, uint32_t roundTripMs);
Packet openFrame(uint32_t sessionId, uint16_t port);
Packet dataFrame(uint32_t sessionId, uint32_t packetId, uint32_t acknowledgement, const uint8_t* data, size_t size);
Packet endFrame(uint32_t sessionId);

// One body as a relay sent it (without its size field).
struct Body
{
    enum Kind { Pong, End, Data, Malformed };
    Kind kind = Malformed;
    uint32_t sessionId = 0;
    uint32_t packetId = 0;
    uint32_t acknowledgement = 0;
    // Data: the game frame (its uint16 length and that many bytes) inside the body.
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
};

// Reads a body; Malformed when it is shorter than 12 bytes, or a data body whose embedded game frame
// does not fit it (a data body needs 14 bytes or more and 14 + L within it).
Body readBody(const uint8_t* body, size_t size);

inline uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t readU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace relay
