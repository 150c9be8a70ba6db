// Creature drawing arithmetic: squares, bounce, the phase of a non-creature look, the local player's
// light and the frame-buffer side, with the scales and counts that would divide by zero.
#include <gtest/gtest.h>

#include "client/world/creaturedrawgeometry.h"

namespace {

using namespace creaturedraw;

TEST(CreatureDrawGeometry, Squares)
{
    const Square timed = timedSquare(Point(100, 200), Point(0, -8), Point(8, 8), 1.0f);
    EXPECT_EQ(timed.rect.width(), 28);
    EXPECT_EQ(timed.thickness, 2);
    EXPECT_EQ(timed.rect.topLeft(), Point(100 - 6, 200 - 14));
    const Square half = timedSquare(Point(0, 0), Point(0, 0), Point(0, 0), 0.25f);
    EXPECT_EQ(half.thickness, 1) << "never thinner than a pixel";
    EXPECT_EQ(half.rect.width(), 7);
    const Square still = staticSquare(Point(10, 10), Point(0, 0), Point(0, 0), 2.0f, 32);
    EXPECT_EQ(still.rect, Rect(10, 10, 64, 64));
    EXPECT_EQ(still.thickness, 4);
}

TEST(CreatureDrawGeometry, Bounce)
{
    // Minimum 0, height 10, speed 100 at scale 1: 0 at the start, 10 after 10 ms, 0 after 20.
    EXPECT_EQ(bounceOffset(0, 10, 100, 0, 1.0f), 0);
    EXPECT_EQ(bounceOffset(0, 10, 100, 10, 1.0f), 10);
    EXPECT_EQ(bounceOffset(0, 10, 100, 20, 1.0f), 0);
    EXPECT_EQ(bounceOffset(4, 10, 100, 5, 1.0f), 9);
    // A scale below 0.5 / h makes (int)(2H) 0: the minimum alone, no remainder by 0.
    EXPECT_EQ(bounceOffset(6, 1, 100, 123, 0.4f), 2);
    EXPECT_EQ(bounceOffset(6, 10, 0, 123, 1.0f), 6);
}

TEST(CreatureDrawGeometry, OtherLookPhase)
{
    EXPECT_EQ(otherLookPhase(false, 4, 500, 1250), 2);
    EXPECT_EQ(otherLookPhase(false, 1, 500, 1250), 0);
    EXPECT_EQ(otherLookPhase(false, 4, 0, 7), 3) << "ticks per frame 0 counts as 1";
    // The invisible look: n = max(n − 2, 1), and the phase one later, at most n.
    EXPECT_EQ(otherLookPhase(true, 6, 500, 600), 2);
    EXPECT_EQ(otherLookPhase(true, 2, 500, 600), 1);
    EXPECT_EQ(otherLookPhase(true, 0, 500, 600), 1);
}

TEST(CreatureDrawGeometry, LocalPlayerLight)
{
    EXPECT_EQ(localPlayerLight({0, 100}, true), (Light{2, 100})) << "below the sea floor 0 becomes 2";
    EXPECT_EQ(localPlayerLight({5, 100}, true), (Light{5, 100}));
    EXPECT_EQ(localPlayerLight({0, 0}, false), (Light{0, 215}));
    EXPECT_EQ(localPlayerLight({3, 230}, false), (Light{3, 215}));
    EXPECT_EQ(localPlayerLight({3, 100}, false), (Light{3, 100}));
}

TEST(CreatureDrawGeometry, FrameBufferSide)
{
    EXPECT_EQ(frameBufferSide(1, 1, 32, 1.0f), 64) << "at least two cells";
    EXPECT_EQ(frameBufferSide(2, 2, 32, 1.5f), 192);
    EXPECT_EQ(frameBufferSide(255, 255, 4096, 100.0f), 2147483647);
}

} // namespace
