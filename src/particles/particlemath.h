// Float-to-integer truncation for particle geometry that may run off far (endless particles keep
// accelerating, files may name huge sizes): toward zero, saturating well inside the int range so
// that sums of a few such values never overflow, 0 for a value that is not a number.
#pragma once

#include <cmath>

namespace stdext {

// Far beyond any screen, yet a handful of these add up without leaving int.
inline constexpr int kMaxParticleCoordinate = 1 << 24;

inline int truncToInt(float value)
{
    constexpr float kLimit = static_cast<float>(kMaxParticleCoordinate);
    if (std::isnan(value))
        return 0;
    if (value >= kLimit)
        return kMaxParticleCoordinate;
    if (value <= -kLimit)
        return -kMaxParticleCoordinate;
    return static_cast<int>(value);
}

} // namespace stdext
