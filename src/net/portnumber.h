// A port number as a script or a caller gives it, read whole: a value outside 0-65535 names no port,
// where a cast to 16 bits would quietly name another one (86536 is not 21000).
#pragma once

#include <cstdint>
#include <optional>

inline std::optional<uint16_t> portNumber(int64_t value)
{
    if (value < 0 || value > UINT16_MAX)
        return std::nullopt;
    return static_cast<uint16_t>(value);
}
