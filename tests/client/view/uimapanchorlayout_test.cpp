// Children of the minimap anchored to map positions: filled, centred and single anchors following
// zoom, camera and floor, the replacement of anchors on an edge in both directions, and a seeded
// random run checked against the tile rectangles after every step.
#include <limits>
#include <random>

#include "minimapfixture.h"
#include "ui/uiboxlayout.h"

namespace viewtest {
namespace {

// Pins child widgets to map positions on a minimap and compares their rectangles with those of the
// tiles. An anchor call stores the position in the minimap's own layout, and later changes of
// zoom, camera, floor or size have to move the child without another call. The fixture puts the
// camera on 1000, 1000, 7 and adds one child of 10 x 10 pixels. Expected numbers are worked out
// for a 100 x 100 widget, where the camera's tile has its point at 49, 49.
class PositionAnchorTest : public MinimapTest
{
protected:
    void SetUp() override
    {
        MinimapTest::SetUp();
        minimap->setCameraPosition(Position(1000, 1000, 7));
        child = UIWidget::create();
        child->setId("child");
        child->resize(10, 10);
        minimap->addChild(child);
    }
    // The cast gives null when the minimap has a layout of another kind, so a test that relies on
    // it should assert the result first.
    UIMapAnchorLayoutPtr layout() const { return std::dynamic_pointer_cast<UIMapAnchorLayout>(minimap->getLayout()); }

    UIWidgetPtr child;
};

TEST_F(PositionAnchorTest, FillPositionTakesTheTileRectangle)
{
    ASSERT_TRUE(minimap->setZoom(1));
    minimap->fillPosition(child, Position(1000, 1000, 7));
    // The tile's square is 32 pixels times the scale, 64 here. It spans 18 to 81 around the tile's
    // point at 49.
    EXPECT_EQ(child->getRect(), Rect::fromCoords(18, 18, 81, 81)) << "the 64 x 64 square at scale 2";
    minimap->setCameraPosition(Position(1001, 1000, 7));
    // One tile east for the camera is two pixels west for the child at scale 2, so 18 becomes 16;
    // y is untouched.
    EXPECT_EQ(child->getRect(), Rect::fromCoords(16, 18, 79, 81)) << "it follows the camera";
}

TEST_F(PositionAnchorTest, CenterInPositionFollowsTheZoomWithNoOtherCall)
{
    minimap->centerInPosition(child, Position(1001, 1000, 7));
    EXPECT_EQ(child->getRect(), Rect::fromCoords(46, 45, 55, 54));
    ASSERT_TRUE(minimap->setZoom(1));
    // The square of x 1001 spans 35 to 66 at scale 1 and 20 to 83 at scale 2. Its centre goes only
    // from 50 to 51, so the child moves a single pixel although the square doubled.
    EXPECT_EQ(child->getRect(), Rect::fromCoords(47, 45, 56, 54)) << "centred on the new 64 x 64 square";
}

TEST_F(PositionAnchorTest, AnotherFloorPlacesAtZero)
{
    // Only two edges are anchored, so the child keeps its own size of 10 x 10 and just its corner
    // follows the tile.
    minimap->anchorPosition(child, Fw::AnchorLeft, Position(1000, 1000, 7), Fw::AnchorLeft);
    minimap->anchorPosition(child, Fw::AnchorTop, Position(1000, 1000, 7), Fw::AnchorTop);
    EXPECT_EQ(child->getRect().topLeft(), Point(34, 34));
    ASSERT_TRUE(minimap->floorUp());
    // The anchors stay in place while their tile is off the shown floor; going back down restores
    // 34, 34 with no new call.
    EXPECT_EQ(child->getRect(), Rect(0, 0, 10, 10)) << "every edge reads 0 on another floor";
    ASSERT_TRUE(minimap->floorDown());
    EXPECT_EQ(child->getRect().topLeft(), Point(34, 34));
}

TEST_F(PositionAnchorTest, APositionAnchorAndAnOrdinaryOneReplaceEachOther)
{
    const UIMapAnchorLayoutPtr map = layout();
    ASSERT_TRUE(map);
    // The padding puts the parent's left edge at 3. Without it the edge would be 0, the same value
    // a position anchor reads for a tile on another floor.
    minimap->setPadding(3);
    map->addAnchor(child, Fw::AnchorLeft, "parent", Fw::AnchorLeft);
    EXPECT_EQ(child->getX(), 3);
    minimap->anchorPosition(child, Fw::AnchorLeft, Position(1000, 1000, 7), Fw::AnchorLeft);
    // One anchor per edge of the child: the new one takes the old one's place, where two would
    // compete for the same x.
    ASSERT_EQ(map->getAnchorGroup(child.get())->getAnchors().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<UIPositionAnchor>(map->getAnchorGroup(child.get())->getAnchor(Fw::AnchorLeft)));
    const int onTheMap = child->getX();
    EXPECT_NE(onTheMap, 3);

    map->addAnchor(child, Fw::AnchorLeft, "parent", Fw::AnchorLeft);
    ASSERT_EQ(map->getAnchorGroup(child.get())->getAnchors().size(), 1u);
    EXPECT_FALSE(std::dynamic_pointer_cast<UIPositionAnchor>(map->getAnchorGroup(child.get())->getAnchor(Fw::AnchorLeft)))
        << "the ordinary anchor replaces the position anchor instead of renaming its hook";
    EXPECT_EQ(child->getX(), 3);
    // Ten tiles of camera movement would shift a child still pinned to the map by ten pixels, so
    // an unchanged x shows that the position anchor is gone.
    minimap->setCameraPosition(Position(990, 1000, 7));
    EXPECT_EQ(child->getX(), 3) << "the child no longer follows the map";
}

TEST_F(PositionAnchorTest, TheSameAnchorTwiceKeepsOne)
{
    minimap->anchorPosition(child, Fw::AnchorTop, Position(1000, 1000, 7), Fw::AnchorBottom);
    minimap->anchorPosition(child, Fw::AnchorTop, Position(1000, 1000, 7), Fw::AnchorBottom);
    ASSERT_EQ(layout()->getAnchorGroup(child.get())->getAnchors().size(), 1u);
    // The child's top is laid on the bottom edge of the tile's square, 34 to 65, and takes that
    // very row.
    EXPECT_EQ(child->getY(), 65);
    minimap->anchorPosition(nullptr, Fw::AnchorTop, Position(1000, 1000, 7), Fw::AnchorBottom);
    EXPECT_EQ(layout()->getGroupCount(), 1u) << "a nil widget is ignored";
}

TEST_F(PositionAnchorTest, AChildGivenBeforeTheFirstDrawIsAnchored)
{
    // Nothing has been drawn on this widget, so the anchor call depends on a layout that exists
    // from creation.
    auto fresh = UIMinimap::create();
    fresh->setRect(Rect(0, 0, 100, 100));
    fresh->setCameraPosition(Position(1000, 1000, 7));
    auto early = UIWidget::create();
    fresh->addChild(early);
    fresh->fillPosition(early, Position(1000, 1000, 7));
    EXPECT_EQ(early->getRect(), Rect::fromCoords(34, 34, 65, 65));
    // The fixture knows only its own minimap, so this one has to be destroyed here.
    fresh->destroy();
}

TEST_F(PositionAnchorTest, ALayoutOfAnotherKindWarnsAndAnchorsNothing)
{
    minimap->setLayout(UIVerticalLayout::create(minimap));
    // The rectangle is read after the layout is swapped, since the new layout may place the child
    // itself.
    const Rect before = child->getRect();
    const LogMark mark;
    minimap->fillPosition(child, Position(1000, 1000, 7));
    minimap->centerInPosition(child, Position(1000, 1000, 7));
    minimap->anchorPosition(child, Fw::AnchorLeft, Position(1000, 1000, 7), Fw::AnchorLeft);
    // Each of the three calls warns once and returns without touching the child.
    EXPECT_EQ(mark.count(Fw::LogWarning, "has no map anchor layout"), 3);
    EXPECT_EQ(child->getRect(), before);
}

TEST_F(PositionAnchorTest, ASeededRandomRunKeepsEveryChildOnItsTile)
{
    // With a fixed seed the same build repeats the same run, so a step number printed by a failure
    // can be reached again.
    std::mt19937 random(4711);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // The bounds are wider than the scales the widget accepts, so the run meets both kinds of
    // refusal: outside the bounds and beyond any scale.
    minimap->setMixZoom(-20);
    minimap->setMaxZoom(20);
    struct Pinned
    {
        UIWidgetPtr widget;
        Position position;
    };
    std::vector<Pinned> pinned;
    for (int i = 0; i < 6; ++i) {
        auto widget = UIWidget::create();
        // Sizes from 0 up do not matter to the result, because filling a position sets all four
        // edges.
        widget->resize(pick(0, 40), pick(0, 40));
        minimap->addChild(widget);
        pinned.push_back({widget, Position(1000, 1000, 7)});
        minimap->fillPosition(widget, pinned.back().position);
    }
    auto randomPosition = [&] {
        // One position in ten lies far off the map or on a floor that may not exist. The others
        // stay within ten tiles of 1000 and on floors 6 to 8, where they often meet the view.
        const int far = pick(0, 9);
        if (far == 0)
            return Position(pick(-70000, 140000), pick(-70000, 140000), static_cast<uint8_t>(pick(0, 255)));
        return Position(pick(990, 1010), pick(990, 1010), static_cast<uint8_t>(pick(6, 8)));
    };
    for (int step = 0; step < 2000; ++step) {
        switch (pick(0, 6)) {
        case 0:
            // The result is ignored on purpose: a refused zoom must leave the children where they
            // are just as an accepted one must move them.
            minimap->setZoom(static_cast<int8_t>(pick(-128, 127)));
            break;
        case 1:
            minimap->setZoom(static_cast<int8_t>(pick(-3, 3)));
            break;
        case 2:
            minimap->setCameraPosition(randomPosition());
            break;
        case 3:
            minimap->floorUp();
            break;
        case 4:
            minimap->floorDown();
            break;
        case 5: {
            Pinned& p = pinned[static_cast<size_t>(pick(0, 5))];
            // The stored position has to change together with the anchor, since the check below
            // computes its expectation from it.
            p.position = randomPosition();
            minimap->fillPosition(p.widget, p.position);
            break;
        }
        case 6:
            // Width and height may be 0, which covers a minimap without any area.
            minimap->setRect(Rect(pick(-5, 5), pick(-5, 5), pick(0, 300), pick(0, 300)));
            break;
        }
        // All six children are checked after each step, as a change of zoom or camera concerns the
        // ones that were not touched as well.
        for (const Pinned& p : pinned) {
            const Rect tile = minimap->getTileRect(p.position);
            // A tile without a rectangle makes its four edges read 0. From 0 to 0 inclusive is one
            // pixel, so the child is 1 x 1 at the origin and not empty.
            const Rect expected = tile.isValid() ? tile : Rect::fromCoords(0, 0, 0, 0);
            ASSERT_EQ(p.widget->getRect(), expected)
                << "step " << step << " zoom " << int(minimap->getZoom()) << " camera "
                << minimap->getCameraPosition().toString() << " pinned at " << p.position.toString();
        }
    }
}

} // namespace
} // namespace viewtest

namespace viewtest {
namespace {

TEST_F(PositionAnchorTest, MisuseAtTheTypeLimitsDoesNothingHarmful)
{
    minimap->anchorPosition(nullptr, Fw::AnchorLeft, Position(), Fw::AnchorLeft);
    minimap->fillPosition(nullptr, Position());
    minimap->centerInPosition(nullptr, Position());
    // Neither number is a known edge, so the cast brings values into the layout that no case of
    // the enum covers.
    minimap->anchorPosition(child, static_cast<Fw::AnchorEdge>(200), Position(1000, 1000, 7), static_cast<Fw::AnchorEdge>(99));
    // These are the ends of the 8 bit range, so the bounds refuse nothing and only the scale limit
    // of 16 either way is left.
    minimap->setMixZoom(-128);
    minimap->setMaxZoom(127);
    const int big = std::numeric_limits<int>::max();
    // No values are compared inside these loops; the test passes by getting through the
    // conversions, the layout and the drawing at the ends of their ranges.
    for (int8_t zoom : {int8_t(-16), int8_t(-5), int8_t(0), int8_t(16)}) {
        ASSERT_TRUE(minimap->setZoom(zoom));
        for (const Position& camera : {Position(), Position(0, 0, 0), Position(65535, 65535, 15), Position(-big, big, 7),
                                       Position(big, -big, 255)}) {
            minimap->setCameraPosition(camera);
            // The camera's own floor is used so that the position is not dismissed as another
            // floor and its coordinates are really converted.
            minimap->fillPosition(child, Position(big, -big, camera.z));
            (void)minimap->getTilePosition(Point(big, -big));
            (void)minimap->getTilePosition(Point(-big, big));
            // The second rectangle is 1048576 pixels a side, wider than the whole map of 65536
            // tiles at scale 1.
            for (const Rect& rect : {Rect(0, 0, 100, 100), Rect(-5000, -5000, 1 << 20, 1 << 20)}) {
                minimap->setRect(rect);
                colouredBlock(0, 0, 7);
                drawFrame();
            }
        }
    }
    minimap->setFloorSeparatorOpacity(-std::numeric_limits<float>::infinity());
    // Minus infinity is held to the lower end like any other value below 0.
    EXPECT_FLOAT_EQ(minimap->getFloorSeparatorOpacity(), 0.0f);
}

} // namespace
} // namespace viewtest
