// Placement of a creature's name, bars and marks.
#include "client/world/creatureinformation.h"

#include <algorithm>
#include <cmath>

namespace creatureinfo {

namespace {

// Turns a creature's offsets into an anchor in view pixels, then places name and bar around that
// anchor and computes the bar fills. anchor() comes first and its result goes into layout(), whose
// bar rectangle the fill functions and barBelow() take. Nothing is kept between calls.
constexpr int kAnchorShiftX = 16;
constexpr int kAnchorShiftY = 2;
constexpr float kBarHalf = 15.5f;
constexpr int kNameBarGap = 2;
constexpr int kEdgeGap = 12;
constexpr int kMaxByte = 255;

int saturatedByte(double value)
{
    // Written as a negated test so that NaN also gives 0.
    if (!(value > 0.0))
        return 0;
    return value >= kMaxByte ? kMaxByte : static_cast<int>(value);
}

} // namespace

float sanitizeScale(float scale)
{
    return (std::isfinite(scale) && scale > 0.0f) ? scale : 1.0f;
}

Point anchor(const MapPosInfo& info, const AnchorInput& in, float informationScale)
{
    const float viewScale = info.scaleFactor;
    // Elevation comes off both axes, so a raised creature's anchor moves up and left. These are
    // map pixels until the view scale is applied; source offset and stretch follow.
    const int inX = static_cast<int>((in.walkOffset.x - in.elevation - in.displacement.x - in.jump.x + kAnchorShiftX) * viewScale);
    const int inY = static_cast<int>((in.walkOffset.y - in.elevation - in.displacement.y - in.jump.y - kAnchorShiftY) * viewScale);
    int x = static_cast<int>((inX - info.srcOffset.x + in.dest.x) * info.horizontalStretchFactor) + info.rect.left();
    int y = static_cast<int>((inY - info.srcOffset.y + in.dest.y) * info.verticalStretchFactor) + info.rect.top();
    const float m = sanitizeScale(informationScale);
    if (m != 1.0f) {
        x = static_cast<int>(x - (1.0f - 1.0f / m) * x);
        y = static_cast<int>(y - (1.0f - 1.0f / m) * y);
    }
    return {x, y};
}

Layout layout(const MapPosInfo& info, const LayoutInput& in)
{
    Layout out;
    const int x = in.anchor.x;
    const int y = in.anchor.y;
    // Cut to a whole pixel: an anchor at 100 gives 84, and the bar covers 84 to 114.
    const int barLeft = static_cast<int>(x - kBarHalf);
    out.bar = Rect(barLeft, y - in.barLift, kBarWidth, kBarHeight);
    out.name = Rect(static_cast<int>(x - in.nameSize.width() * 0.5), y - in.nameLift, in.nameSize.width(), in.nameSize.height());
    // With the default lifts, y 100 and a name 14 high, the name covers 88 to 101 and the bar
    // moves from 100 to 103.
    if (out.bar.top() - out.name.bottom() < kNameBarGap)
        out.bar.moveTop(out.name.bottom() + kNameBarGap);

    const Rect& view = info.rect;
    if (!in.scaled) {
        out.name.bind(view);
        out.bar.bind(view);
    }
    // 8 bits as the layout keeps it, but saturated: the local player's 2 × scale × g wraps to 38 at
    // view scale 3.5 otherwise.
    int gap = saturatedByte(static_cast<double>(info.scaleFactor) * kEdgeGap);
    if (in.localPlayer)
        gap = saturatedByte(2.0 * info.scaleFactor * gap);
    out.edgeGap = static_cast<uint8_t>(gap);
    // A name at the view's top edge has probably been pushed there, so the bar is placed from it
    // again; at the bottom edge the name follows the bar instead.
    if (out.name.top() == view.top())
        out.bar.moveTop(out.name.top() + gap);
    if (out.bar.bottom() == view.bottom())
        out.name.moveTop(out.bar.top() - gap);
    return out;
}

Rect fill(const Rect& bar, float ratio)
{
    if (!(ratio > 0.0f))
        return {};
    const float clamped = std::min(ratio, 1.0f);
    // A ratio of 0.5 gives 14 pixels. Below one pixel the right edge falls left of the left edge
    // and the rectangle is not valid.
    const int width = static_cast<int>(clamped * kFillWidth);
    return Rect::fromCoords(bar.left() + 1, bar.top() + 1, bar.left() + width, bar.bottom() - 1);
}

Rect healthFill(const Rect& bar, int healthPercent)
{
    // 1 % gives 0 pixels and so no valid rectangle, while 4 % gives one pixel.
    const int width = std::clamp(static_cast<int>(static_cast<float>(healthPercent) * kPercentToPixels), 0, kFillWidth);
    return Rect::fromCoords(bar.left() + 1, bar.top() + 1, bar.left() + width, bar.bottom() - 1);
}

Rect barBelow(const Rect& bar)
{
    // The two bars share one row of frame: a bar on rows 10 to 13 is followed by one on 13 to 16.
    return Rect::fromCoords(bar.left(), bar.bottom(), bar.right(), 2 * bar.bottom() - bar.top());
}

} // namespace creatureinfo
