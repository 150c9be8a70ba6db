// Placement of creature information: the anchor, the name and bar rectangles, the edges of the view,
// and the fills of the bars, with the scales and percents that would overflow or divide.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "client/world/creatureinformation.h"

namespace {

using namespace creatureinfo;

MapPosInfo view(float scale = 1.0f)
{
    MapPosInfo info;
    info.rect = Rect(0, 0, 800, 600);
    info.scaleFactor = scale;
    return info;
}

LayoutInput at(int x, int y, Size name = Size(40, 12))
{
    LayoutInput in;
    in.anchor = Point(x, y);
    in.nameSize = name;
    return in;
}

TEST(CreatureInformation, NameAndBarOverTheAnchor)
{
    const Layout l = layout(view(), at(100, 200));
    EXPECT_EQ(l.name.left(), 80);
    EXPECT_EQ(l.name.top(), 188);
    EXPECT_EQ(l.name.width(), 40);
    EXPECT_EQ(l.bar.left(), 84);
    EXPECT_EQ(l.bar.width(), kBarWidth);
    EXPECT_EQ(l.bar.height(), kBarHeight);
    // The bar would start at 200, overlapping the name that ends at 199: it moves 2 below the name.
    EXPECT_EQ(l.bar.top(), l.name.bottom() + 2);
}

TEST(CreatureInformation, TheViewEdgesMoveNameAndBar)
{
    // At the top: the name is moved into the view and the bar lies g below its top.
    Layout top = layout(view(), at(100, 4));
    EXPECT_EQ(top.name.top(), 0);
    EXPECT_EQ(top.bar.top(), 12);
    LayoutInput local = at(100, 4);
    local.localPlayer = true;
    EXPECT_EQ(layout(view(), local).bar.top(), 24) << "the local player's gap is doubled";
    // At view scale 3.5, 2 × 3.5 × 42 = 294 saturates at 255 instead of wrapping to 38.
    EXPECT_EQ(layout(view(3.5f), local).edgeGap, 255);

    // At the bottom: the bar is kept in and the name rises g above the bar's top.
    Layout bottom = layout(view(), at(100, 640));
    EXPECT_EQ(bottom.bar.bottom(), 599);
    EXPECT_EQ(bottom.name.top(), bottom.bar.top() - 12);

    // Scaled information is left where it is.
    LayoutInput scaled = at(100, 4);
    scaled.scaled = true;
    EXPECT_EQ(layout(view(), scaled).name.top(), -8);
}

TEST(CreatureInformation, Fills)
{
    const Rect bar(84, 202, kBarWidth, kBarHeight);
    struct Case
    {
        int percent;
        int right;
        bool drawn;
    };
    const Case cases[] = {
        {100, 84 + 29, true}, // single precision: 100 × 0.29f is 29, in double it would be 28
        {50, 84 + 14, true},
        {1, 84, false}, // right = left: narrower than left + 1, nothing recorded
        {0, 84, false},
        {255, 84 + 29, true}, // clamped to the bar, not 73 pixels
        {-5, 84, false},
    };
    for (const Case& c : cases) {
        const Rect f = healthFill(bar, c.percent);
        EXPECT_EQ(f.right(), c.right) << c.percent;
        EXPECT_EQ(f.isValid(), c.drawn) << c.percent;
        EXPECT_EQ(f.left(), 85);
        EXPECT_EQ(f.top(), 203);
        EXPECT_EQ(f.bottom(), 204);
    }
    EXPECT_EQ(fill(bar, 1.0f).right(), 84 + 29);
    EXPECT_EQ(fill(bar, 7.0f).right(), 84 + 29) << "a ratio above 1 fills the bar, no more";
    EXPECT_FALSE(fill(bar, std::numeric_limits<float>::quiet_NaN()).isValid());
    EXPECT_FALSE(fill(bar, -1.0f).isValid());
    const Rect below = barBelow(bar);
    EXPECT_EQ(below.top(), bar.bottom());
    EXPECT_EQ(below.height(), bar.height());
}

TEST(CreatureInformation, AnchorAndInformationScale)
{
    MapPosInfo info = view(2.0f);
    info.rect = Rect(10, 20, 800, 600);
    info.srcOffset = Point(4, 6);
    AnchorInput in;
    in.walkOffset = Point(8, -8);
    in.elevation = 2;
    in.displacement = Point(8, 8);
    in.dest = Point(100, 100);
    // x: ((8 − 2 − 8 + 16) × 2 − 4 + 100) + 10 = 134; y: ((−8 − 2 − 8 − 2) × 2 − 6 + 100) + 20 = 74.
    EXPECT_EQ(anchor(info, in, 1.0f), Point(134, 74));
    EXPECT_EQ(anchor(info, in, 2.0f), Point(67, 37));
    for (float bad : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(anchor(info, in, bad), Point(134, 74)) << bad;
        EXPECT_EQ(sanitizeScale(bad), 1.0f);
    }
}

} // namespace
