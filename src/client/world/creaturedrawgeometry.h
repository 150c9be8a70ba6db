// The arithmetic of drawing a creature's look: where its squares go, how far a bounce lifts it, the
// phase of a look that is an item or effect, the light the user's own character keeps, and the side
// of the frame buffer a framed outfit is drawn into. Pure functions, any thread.
#pragma once

#include <cstdint>

#include "client/light.h"
#include "core/point.h"
#include "core/rect.h"

namespace creaturedraw {

struct Square
{
    Rect rect;
    int thickness = 1;
};

// The timed square: side (int)(28 s), 2 pixels in from the cell, thickness max(1, (int)(2 s)).
Square timedSquare(const Point& dest, const Point& walkOffset, const Point& displacement, float scale);
// The static square: the whole cell of (int)(spriteSize × s).
Square staticSquare(const Point& dest, const Point& walkOffset, const Point& displacement, float scale, int spriteSize);

// Pixels a bounce lifts the look: a triangle wave between M and M + H; when (int)(2H) is 0 (a pool
// scale too small for the height) it is (int)M, with no remainder by 0.
int bounceOffset(uint8_t minHeight, uint8_t height, uint16_t speed, int64_t elapsed, float scale);

// The phase of a look of another category than creature (an item, an effect or the invisible look).
// `phases` is the type's count; ticks per frame below 1 count as 1.
int otherLookPhase(bool invisibleLook, int phases, int ticksPerFrame, int64_t now);

// The local player's light: in the dark (map light below 64, or below the sea floor) an intensity of
// 0 becomes 2; otherwise a colour of 0 or above 215 becomes 215.
Light localPlayerLight(Light light, bool dark);

// The side F of the square frame buffer a framed outfit is drawn into: max(w × h, 2) × S × s.
int frameBufferSide(int width, int height, int spriteSize, float scale);

} // namespace creaturedraw
