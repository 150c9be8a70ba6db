// What the pool steps decide without drawing: edge cutting, clear colours, the light step's point
// hash, and tile texts and timers (also how tiles join the view's text list).
#include "graphics/drawpoolmanager.h"
#include "mapviewfixture.h"

namespace viewtest {
namespace {

using MapViewDrawTest = MapViewTest;

// Checks what the view decides for each tile or frame by reading its return values and caches, not
// pixels. The first tests call the view's queries directly after placing a camera and preparing
// one frame, or call static helpers that need only a tile or a point. The later tests do run the
// floor step, over ground things that append their own position to a shared list when drawn. That
// list gives the drawing order, so it has to start empty in each test.
TEST_F(MapViewDrawTest, TheSeaFloorClearsBlueAndBelowItBlack)
{
    prepare(Position(100, 100, g_gameConfig.getMapSeaFloor()));
    EXPECT_EQ(view->getClearColor().rgba(), 0xffa54c27u);
    prepare(Position(100, 100, static_cast<uint8_t>(g_gameConfig.getMapSeaFloor() + 1)));
    EXPECT_EQ(view->getClearColor().rgba(), Color(0, 0, 0, 255).rgba());
}

TEST_F(MapViewDrawTest, TilesAtTheEdgeKeepOnlyLightsAndCreatureInformation)
{
    const Position camera(100, 100, 7);
    // The square spans 90 to 110 on both axes, so each position in the table below has a tile. The
    // loop dereferences getTile without a null check and depends on this.
    groundSquare(camera, 10);
    g_map.addThing(item(kLamp), Position(110, 100, 7));
    g_map.addThing(creature(7), Position(100, 108, 7));
    prepare(camera);
    const int all = view->getDrawFlags();
    // Pins the starting flags, which do not include kDrawLights. The lamp row below can therefore
    // only pass if the cut adds that flag itself instead of just masking the given ones.
    ASSERT_EQ(all, mapdraw::kDrawThings | mapdraw::kDrawNames | mapdraw::kDrawBars | mapdraw::kDrawManaBar |
                       mapdraw::kDrawHarmony);
    struct Case
    {
        Position position;
        int flags;
    };
    const Case cases[] = {
        {{100, 100, 7}, all},
        {{108, 100, 7}, all & mapdraw::kDrawHarmony},     // dx = right edge, a plain ground
        {{110, 100, 7}, mapdraw::kDrawHarmony | mapdraw::kDrawLights},
        {{100, 108, 7}, mapdraw::kDrawHarmony | mapdraw::kDrawBars | mapdraw::kDrawNames | mapdraw::kDrawManaBar},
        {{92, 100, 7}, mapdraw::kDrawHarmony},            // -dx = left edge
        {{93, 100, 7}, all},
    };
    for (const Case& c : cases)
        EXPECT_EQ(view->cutFlags(*g_map.getTile(c.position), all), c.flags) << c.position.x << "," << c.position.y;

    // The tile at x = 108 was cut to one flag in the table above. With the limit off and a view 19
    // tiles wide, the same tile must keep its full set.
    view->setLimitVisibleDimension(false);
    view->setVisibleDimension(Size(19, 11));
    EXPECT_EQ(view->cutFlags(*g_map.getTile(Position(108, 100, 7)), all), all) << "no cutting past the awareness";
}

TEST_F(MapViewDrawTest, TimersAndTextsStackEightPixelsApart)
{
    const Position pos(100, 100, 7);
    const TilePtr tile = ground(pos);
    // With one line, the text sits 5 pixels below the given point: 60 + 5 = 65. With two lines,
    // each moves 8 pixels from there, to 65 - 8 = 57 and 65 + 8 = 73. The 2040 set here reads
    // "2.0", one decimal.
    tile->setTimer(2040, Color(0, 200, 0, 255));
    auto lines = MapView::tileTextLines(*tile, Point(50, 60));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "2.0");
    EXPECT_EQ(lines[0].color.rgba(), Color(0, 200, 0, 255).rgba()) << "the timer keeps the colour it was set with";
    EXPECT_EQ(lines[0].point, Point(50, 65));

    tile->setText("hello", Color(255, 0, 0, 255));
    lines = MapView::tileTextLines(*tile, Point(50, 60));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].point, Point(50, 57)) << "the timer 8 pixels up";
    EXPECT_EQ(lines[1].text, "hello");
    EXPECT_EQ(lines[1].point, Point(50, 73)) << "the text 8 pixels down";

    // Advances by exactly the timer's length, so this pins the boundary: at zero time left the
    // timer is already gone, and the text moves back to the single-line place at 65.
    m_clock.advance(2040);
    lines = MapView::tileTextLines(*tile, Point(50, 60));
    ASSERT_EQ(lines.size(), 1u) << "an ended timer shows nothing";
    EXPECT_EQ(lines[0].point, Point(50, 65));
}

TEST_F(MapViewDrawTest, TilesWithTextsJoinAndLeaveTheViewsList)
{
    // The view has to be registered before the text is set, since the map passes such changes on
    // to the views it knows.
    g_map.addMapView(view);
    const Position pos(100, 100, 7);
    const TilePtr tile = ground(pos);
    tile->setText("x", Color::white);
    // The map tells its views one server beat later.
    for (int i = 0; i < 3 && view->getTextTiles().empty(); ++i) {
        // Each turn moves the clock on and then polls both queues, the map draw queue last, so
        // work that the first poll posts there can run in the same turn. Three turns at most: if
        // the tile never arrives, the assertion below fails instead of the loop hanging.
        m_clock.advance(1000);
        g_dispatcher.poll();
        g_mapDrawDispatcher.poll();
    }
    ASSERT_EQ(view->getTextTiles().size(), 1u);
    EXPECT_EQ(view->getTextTiles()[0], tile);
    view->clearTextTiles();
    EXPECT_TRUE(view->getTextTiles().empty());
    g_map.removeMapView(view);
}

TEST_F(MapViewDrawTest, ThePointHashMixesBothCoordinates)
{
    // The exact product pins both constants. The second check swaps the coordinates, which a
    // symmetric mix such as x + y would miss, as 1 + 2 equals 2 + 1.
    EXPECT_EQ(MapView::hashPoint(Point(0, 0)), (0x1e8537ull * 54059ull));
    EXPECT_NE(MapView::hashPoint(Point(1, 2)), MapView::hashPoint(Point(2, 1)));
}

} // namespace
} // namespace viewtest

namespace viewtest {
namespace {

// A ground that notes where it was drawn, in drawing order.
std::vector<Position> g_drawn;

class RecordingGround : public TestThing
{
public:
    // 101 is the fixture's ground type.
    RecordingGround() : TestThing(ThingCategoryItem, 101) {}
    // Ignores the target point and the light view: only the order of the calls and the tile's
    // position matter to these tests.
    void draw(const Point&, bool, LightView*) override { g_drawn.push_back(getPosition()); }
};

// Adds real draw pools to the view fixture, because drawFloors runs inside a pool's preDraw here.
// The pools are created after the base set-up and ended before the base tear-down.
class MapStepTest : public MapViewTest
{
protected:
    void SetUp() override
    {
        MapViewTest::SetUp();
        // The list is a namespace-level variable and outlives a test, so positions from an earlier
        // test would spoil the counts.
        g_drawn.clear();
        g_drawPool.createPools();
    }
    void TearDown() override
    {
        g_drawPool.terminate();
        MapViewTest::TearDown();
    }

    void recordingSquare(const Position& centre, int radius)
    {
        for (int x = centre.x - radius; x <= centre.x + radius; ++x)
            for (int y = centre.y - radius; y <= centre.y + radius; ++y)
                g_map.addThing(std::make_shared<RecordingGround>(), Position(x, y, centre.z));
    }

    // Puts a creature that is halfway through a step from the western neighbour into the tile's
    // walking list, without adding it to the map as a thing. The tile must already exist, so
    // recordingSquare has to run first. The ids count up from 900, so two walkers never share one.
    void walkerOn(const Position& pos)
    {
        auto walker = creature(static_cast<uint32_t>(900 + m_walkers++));
        walker->startStep(Position(pos.x - 1, pos.y, pos.z), pos, 1000);
        g_map.getTile(pos)->addWalkingCreature(walker);
    }

    // Returns the index of the first draw at the position, or g_drawn.size() if it was never
    // drawn. A result below the size therefore proves that the tile was drawn.
    size_t drawnAt(const Position& pos) const
    {
        return static_cast<size_t>(std::find(g_drawn.begin(), g_drawn.end(), pos) - g_drawn.begin());
    }

    int m_walkers = 0;
};

TEST_F(MapStepTest, WalkersOnTheNextDiagonalTileAreDrawnUnderTheTileBeforeIt)
{
    const Position camera(100, 100, 7);
    recordingSquare(camera, 12);
    walkerOn(Position(101, 99, 7));
    view->setDrawViewportEdge(true);
    // 15 × 11 tiles at 32 pixels give 480 × 352, the rectangle that prepare uses by default.
    view->setVisibleDimension(Size(15, 11));
    prepare(camera);
    g_drawPool.preDraw(DrawPoolType::MAP, [&] { view->drawFloors(); });

    const auto& tiles = view->getFloorCache(7).tiles;
    ASSERT_EQ(g_drawn.size(), tiles.size()) << "every collected tile is drawn once";
    // (100, 100) comes first on its diagonal, yet its north-east neighbour with the walker is drawn first.
    EXPECT_LT(drawnAt(Position(101, 99, 7)), drawnAt(Position(100, 100, 7)));
}

TEST_F(MapStepTest, TheLastTileIsDrawnWhenItsNeighbourOutsideTheListHasWalkers)
{
    const Position camera(100, 100, 7);
    recordingSquare(camera, 12);
    view->setDrawViewportEdge(true);
    view->setVisibleDimension(Size(15, 11));
    prepare(camera);
    // The last tile is taken from the prepared cache, not computed, so the test follows whatever
    // order the view collects in. Holding the pointer also keeps the position reference below
    // valid while the cache is rebuilt.
    const TilePtr last = view->getFloorCache(7).tiles.back();
    const Position& at = last->getPosition();
    // Its diagonal neighbour lies past the draw area: a walker there must not hold the tile back.
    walkerOn(Position(at.x + 1, at.y - 1, at.z));
    // The walker was added after the frame was prepared, so the tile list is rebuilt before
    // drawing. The assertion that follows confirms that the rebuilt list still ends with the same
    // tile; otherwise the walker would not stand beside the last one.
    view->requestVisibleTilesCacheUpdate();
    view->preLoad(Rect(0, 0, 480, 352));
    ASSERT_EQ(view->getFloorCache(7).tiles.back(), last);
    g_drawPool.preDraw(DrawPoolType::MAP, [&] { view->drawFloors(); });
    EXPECT_EQ(g_drawn.size(), view->getFloorCache(7).tiles.size());
    EXPECT_LT(drawnAt(at), g_drawn.size());
}

} // namespace
} // namespace viewtest
