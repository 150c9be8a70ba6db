// Where a creature's information goes in the creature-information pool: the anchor point over the
// creature, the name and health-bar rectangles kept inside the view, the bars below them, and their
// fills. Pure arithmetic on what the creature and the map view tell, so any thread may use it.
#pragma once

#include <cstdint>

#include "client/world/mapdrawinfo.h"
#include "core/point.h"
#include "core/rect.h"
#include "core/size.h"

namespace creatureinfo {

// Bars are 31 x 4 pixels with a one-pixel frame; a full fill is 29 pixels wide.
constexpr int kBarWidth = 31;
constexpr int kBarHeight = 4;
constexpr int kFillWidth = 29;
// Percent to pixels: 0.29 in single precision, so 100 % ends at bar left + 29.
constexpr float kPercentToPixels = 0.29f;

// What the anchor depends on: the creature's offsets in map pixels and the point the view drew it at.
struct AnchorInput
{
    Point walkOffset;
    int elevation = 0;
    Point displacement;
    Point jump;
    Point dest;
};

// The point the name and bar centre on: the creature's offsets and the view's source offset and
// stretch give view pixels, which the information scale (when not 1) then divides.
Point anchor(const MapPosInfo& info, const AnchorInput& in, float informationScale);

// A usable information scale: at most finite and above 0, else 1.0.
float sanitizeScale(float scale);

struct LayoutInput
{
    Point anchor;
    Size nameSize;
    // How far above the anchor the name stands (12, or the creature's drawn height when the setup
    // adjusts to the crop size) and how far the bar is lifted (0, or that height less the name's).
    int nameLift = 12;
    int barLift = 0;
    // Scaled information is not kept inside the view.
    bool scaled = false;
    bool localPlayer = false;
};

struct Layout
{
    Rect name;
    Rect bar;
    // The gap kept between name and bar at the view's edges (8 bits, saturated).
    uint8_t edgeGap = 0;
};

Layout layout(const MapPosInfo& info, const LayoutInput& in);

// The fill of a bar for a ratio of 0..1 (values outside count as the nearest end, NaN as empty);
// empty (not valid) when nothing is to be drawn.
Rect fill(const Rect& bar, float ratio);
// The health fill: percent × 0.29 pixels, at most the bar's width.
Rect healthFill(const Rect& bar, int healthPercent);
// The bar directly below another one, as high as it.
Rect barBelow(const Rect& bar);

} // namespace creatureinfo
