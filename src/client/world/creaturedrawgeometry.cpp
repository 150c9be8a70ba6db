// Creature drawing arithmetic.
#include "client/world/creaturedrawgeometry.h"

#include <algorithm>
#include <cmath>

namespace creaturedraw {

namespace {

constexpr int kTimedSquareSide = 28;
constexpr int kTimedSquareInset = 2;
constexpr uint8_t kDarkIntensity = 2;
constexpr uint8_t kMaxLightColor = 215;

// Truncation would give 0 below a scale of 0.5, so at least 1 is kept.
int thicknessFor(float scale) { return std::max(1, static_cast<int>(2.0f * scale)); }

} // namespace

Square timedSquare(const Point& dest, const Point& walkOffset, const Point& displacement, float scale)
{
    const int side = static_cast<int>(kTimedSquareSide * scale);
    // Walk offset, displacement and inset are unscaled pixels; dest is added after scaling, so it
    // must already be in target pixels.
    const int left = static_cast<int>((walkOffset.x - displacement.x + kTimedSquareInset) * scale) + dest.x;
    const int top = static_cast<int>((walkOffset.y - displacement.y + kTimedSquareInset) * scale) + dest.y;
    return {Rect::fromCoords(left, top, left + side - 1, top + side - 1), thicknessFor(scale)};
}

Square staticSquare(const Point& dest, const Point& walkOffset, const Point& displacement, float scale, int spriteSize)
{
    const int side = static_cast<int>(spriteSize * scale);
    const int left = static_cast<int>((walkOffset.x - displacement.x) * scale) + dest.x;
    const int top = static_cast<int>((walkOffset.y - displacement.y) * scale) + dest.y;
    return {Rect::fromCoords(left, top, left + side - 1, top + side - 1), thicknessFor(scale)};
}

int bounceOffset(uint8_t minHeight, uint8_t height, uint16_t speed, int64_t elapsed, float scale)
{
    const float h = height * scale;
    const float m = minHeight * scale;
    const int64_t span = static_cast<int64_t>(2.0f * h);
    if (span <= 0 || speed == 0)
        return static_cast<int>(m);
    // Speed stretches time: 100 advances one pixel per unit of elapsed, 200 half a pixel.
    const int64_t e = static_cast<int64_t>(static_cast<double>(elapsed) * (100.0 / speed));
    int64_t r = e % span;
    if (r < 0)
        r += span;
    // Rises until r reaches h, then falls. With minHeight 4, height 10, speed 100, scale 1 and
    // elapsed 15, span is 20, r is 15 and the lift is 10 - 5 + 4 = 9.
    return static_cast<int>(h - std::abs(h - static_cast<float>(r)) + m);
}

int otherLookPhase(bool invisibleLook, int phases, int ticksPerFrame, int64_t now)
{
    int n = std::max(phases, 0);
    // Two phases are left out here and the result is shifted by one below, so 8 phases cycle
    // through 1 to 6, skipping the first and last.
    if (invisibleLook)
        n = std::max(n - 2, 1);
    const int64_t ticks = std::max(ticksPerFrame, 1);
    int phase = 0;
    if (n > 1) {
        int64_t at = now % (n * ticks);
        // The remainder takes the sign of now, so a negative time is wrapped back into the cycle.
        if (at < 0)
            at += n * ticks;
        phase = static_cast<int>(at / ticks);
    }
    if (invisibleLook)
        phase = std::min(phase + 1, n);
    return phase;
}

Light localPlayerLight(Light light, bool dark)
{
    if (dark) {
        if (light.intensity == 0)
            light.intensity = kDarkIntensity;
    } else if (light.color == 0 || light.color > kMaxLightColor) {
        // Intensity stays as it is here, even at 0.
        light.color = kMaxLightColor;
    }
    return light;
}

int frameBufferSide(int width, int height, int spriteSize, float scale)
{
    // Widened before multiplying so that large sizes can't overflow int.
    const int64_t cells = std::max<int64_t>(static_cast<int64_t>(width) * height, 2);
    const double side = static_cast<double>(cells) * spriteSize * scale;
    // Converting a double beyond the int range is undefined, hence the clamp.
    return side >= 2147483647.0 ? 2147483647 : static_cast<int>(side);
}

} // namespace creaturedraw
