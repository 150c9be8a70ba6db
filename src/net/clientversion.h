// The client version as the game state holds it, for the network layer below the game (message buffers,
// framing), which may not include the game. The game installs its getter once at start-up.
#pragma once

#include <cstdint>

// From this client version on the frame carries a padding-count byte and the header reserve is 7 bytes.
inline constexpr uint16_t kClientVersionNewFraming = 1405;

// Read from the logic thread (message construction and reset); the source is installed before it runs.
class ClientVersion
{
public:
    using Source = uint16_t (*)();

    // Passing nullptr removes the source; get() then reports 0.
    static void setSource(Source source);
    static uint16_t get();
};
