// The translation between the client's message modes and the bytes of the current protocol version.
#pragma once

#include <cstdint>

namespace Vsk {
// The client's speech and text modes are 0 to 56; this value stands for none.
inline constexpr uint8_t MessageNone = 255;
inline constexpr uint8_t MessageModeCount = 57;
} // namespace Vsk

// Logic thread only: rebuilt when the protocol version changes, read by the chat messages.
class MessageModeTable
{
public:
    // Holds only the pairs of the version's band (none below 740).
    static void build(uint16_t protocolVersion);
    // The byte of a mode; 255 for a mode without one.
    static uint8_t translateToServer(uint8_t mode);
    // The mode of a byte (the first pair that has it); 255 for a byte without one.
    static uint8_t translateFromServer(uint8_t byte);
    // Number of pairs held.
    static int size();
};
