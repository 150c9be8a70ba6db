// Sizes and counts as a script gives them, for native calls narrower than a script number: a value
// that does not fit becomes one that no buffer holds, so the call refuses it as it refuses any size too
// large, where a plain cast would wrap it into range (65541 is not 5).
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace scriptsize {

// Negative values too: a size below 0 is no size.
inline uint32_t unsigned32(int64_t value)
{
    return value < 0 || value > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                                      : static_cast<uint32_t>(value);
}

// Keeps the sign, for the calls that give a size below 0 a meaning of their own.
inline int signed32(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace scriptsize
