// The client version as the game state holds it, for the network layer below the game (message buffers,
// framing), which may not include the game. The game installs its getter once at start-up.
#pragma once

#include <cstdint>

// From this client version on the frame carries a padding-count byte and the header reserve is 7 bytes.
inline constexpr uint16_t kClientVersionNewFraming = 1405;
// The bytes message buffers keep free below the body for the framing header.
inline constexpr uint8_t kMaxHeaderSizeOldFraming = 8;
inline constexpr uint8_t kMaxHeaderSizeNewFraming = 7;

// Read from the logic thread (message construction and reset); the source is installed before it runs.
class ClientVersion
{
public:
    using Source = uint16_t (*)();

    // Passing nullptr removes the source; get() then reports 0.
    static void setSource(Source source);
    static uint16_t get();

    // The header reserve of a message buffer made or reset now.
    static uint8_t maxHeaderSize()
    {
        return get() >= kClientVersionNewFraming ? kMaxHeaderSizeNewFraming : kMaxHeaderSizeOldFraming;
    }
};
