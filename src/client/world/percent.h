// Script factors stored as 8-bit percents (speeds, opacities of attached decorations).
#pragma once

#include <cmath>
#include <cstdint>

namespace worldpercent {

constexpr int kMaxPercent = 255;

// factor × 100 truncated and clamped to 0..255; NaN keeps what is stored (a negative or huge float
// converted straight to an unsigned byte is undefined).
inline uint8_t fromFactor(float factor, uint8_t stored)
{
    if (std::isnan(factor))
        return stored;
    const float percent = factor * 100.0f;
    if (!(percent > 0.0f))
        return 0;
    if (percent >= static_cast<float>(kMaxPercent))
        return kMaxPercent;
    return static_cast<uint8_t>(percent);
}

} // namespace worldpercent
