// The map widget: zoom steps and their event, the map rectangle in the padding, and bad script values.
#include <climits>

#include "app/gameconfig.h"
#include "client/view/uimap.h"
#include "client/world/worldservice.h"
#include "mapviewfixture.h"
#include "markup/qxmlnode.h"
#include "platform/keys.h"
#include "bindings/uibindings.h"

namespace viewtest {
namespace {

// Drives a map widget through C++ calls and Lua scripts and reads the results back from the widget
// and the view it owns. Each test starts from a fresh widget exposed to scripts as a global where
// a script needs it, changes zoom, camera, style or keys, then compares the view's state. The
// fixture must register the widget classes before it creates one, and must give the widget up
// before the base fixture takes the world down. Script errors are not what is tested: bad values
// have to leave a view that still works.
class UIMapTest : public MapViewTest
{
protected:
    void SetUp() override
    {
        MapViewTest::SetUp();
        uibindings::registerWidgets();
        registerMapWidget();
        map = UIMap::create();
    }
    void TearDown() override
    {
        // A test may have destroyed its widget already, so destroy runs only once. The pointer
        // itself must not be null here, because it is used without a check.
        if (!map->isDestroyed())
            map->destroy();
        map.reset();
        // The queue is run while the base fixture's world still stands, so events the destroyed
        // widget left behind do not run after it.
        g_dispatcher.poll();
        MapViewTest::TearDown();
    }

    UIMapPtr map;
};

TEST_F(UIMapTest, ANewWidget)
{
    // The zoom is the number of tiles in the visible height: 11 goes with the 15 x 11 dimension,
    // and the aspect is 15 divided by 11.
    EXPECT_EQ(map->getZoom(), 11);
    EXPECT_FLOAT_EQ(map->getAspectRatio(), 15.0f / 11.0f);
    EXPECT_EQ(map->getMapView()->getVisibleDimension(), Size(15, 11));
    EXPECT_EQ(map->getMaxZoomIn(), 3);
    EXPECT_EQ(map->getMaxZoomOut(), 513);
    EXPECT_TRUE(map->isDraggable());
}

TEST_F(UIMapTest, ZoomStepsAndTheirEventInAScript)
{
    setGlobal("map", map);
    runLua(R"(
        changes = ''
        map.onZoomChange = function(self, zoom, old) changes = changes .. zoom .. ',' .. old .. ';' end
        zoomedIn = map:zoomIn()
    )");
    // One step is two tiles, 11 to 9, which keeps the height odd. The event carries the new zoom
    // first and the old one second.
    EXPECT_EQ(luaGlobal("changes"), "9,11;");
    EXPECT_EQ(map->getZoom(), 9);
    EXPECT_EQ(map->getMapView()->getVisibleDimension().height(), 9);

    // The zoom stays 4 as asked while the view shows 5 tiles. The list of changes below has no
    // entry for 9 to 4, so setZoom by itself raises no event.
    map->setZoom(4);
    EXPECT_EQ(map->getMapView()->getVisibleDimension().height(), 5) << "even zooms are raised by one";
    // A full step from 4 would give 2, which is below the limit of 3, so the step is cut short and
    // the event reads 3,4. From 3 there is nowhere left to go: zoomIn returns false and adds no
    // event.
    EXPECT_TRUE(map->zoomIn());
    EXPECT_EQ(map->getZoom(), 3) << "one step down to the limit";
    EXPECT_FALSE(map->zoomIn());
    EXPECT_EQ(luaGlobal("changes"), "9,11;3,4;");
}

TEST_F(UIMapTest, TheViewsLimitRefusesZoomingOutAndNothingChanges)
{
    setGlobal("map", map);
    runLua("changes = '' map.onZoomChange = function(self, zoom, old) changes = changes .. zoom end");
    EXPECT_FALSE(map->zoomOut()) << "13 tiles high is past the awareness";
    EXPECT_EQ(map->getZoom(), 11);
    EXPECT_EQ(luaGlobal("changes"), "");

    // With the view's own limit lifted, only the widget's maximum of 513 is left to stop the zoom.
    map->setLimitVisibleDimension(false);
    map->setZoom(512);
    EXPECT_EQ(map->getZoom(), 512);
    // 512 plus a step of two would be 514, which is held to 513. The script sees this one change
    // and nothing for the setZoom before it.
    EXPECT_TRUE(map->zoomOut());
    EXPECT_EQ(map->getZoom(), 513) << "one step up to the limit";
    EXPECT_FALSE(map->zoomOut());
    EXPECT_EQ(luaGlobal("changes"), "513");

    // Going back to 11 first makes the next result visible: 1000 is cut to 513 and applied,
    // although the call returns false.
    map->setZoom(11);
    EXPECT_FALSE(map->setZoom(1000));
    EXPECT_EQ(map->getZoom(), 513);
}

TEST_F(UIMapTest, TheMapRectangleKeepsTheAspectInThePadding)
{
    map->setRect(Rect(0, 0, 302, 202));
    g_dispatcher.poll();
    const Rect& rect = map->getMapRect();
    // The padding takes one pixel a side, leaving 300 x 200. At full height the width is 200 * 15
    // / 11 = 272 after rounding down, and the 28 pixels left over are split evenly, so the left
    // edge is 1 + 14 = 15.
    EXPECT_EQ(rect.width(), 272);
    EXPECT_EQ(rect.height(), 200);
    EXPECT_EQ(rect.left(), 15);
    EXPECT_EQ(rect.top(), 1);
    EXPECT_EQ(map->getMapRectInPixels(), rect);
}

TEST_F(UIMapTest, BadScriptValuesAreRefusedAndTheViewStillWorks)
{
    setGlobal("map", map);
    runLua(R"(
        map:setVisibleDimension({width = 0, height = 0})
        map:setVisibleDimension({width = -1, height = -1})
        map:setVisibleDimension({width = 2147483647, height = 3})
        map:setMaxZoomIn(0)
        map:setZoom(0)
        map:movePixels(2147483647, -2147483648)
        map:setShader('', 0/0, -1)
        map:setMinimumAmbientLight(0/0)
        map:setMinimumAmbientLight(-1)
        map:setMinimumAmbientLight(2)
        map:setFloorViewMode(7)
        map:lockVisibleFloor(200)
    )");
    EXPECT_EQ(map->getMapView()->getVisibleDimension(), Size(15, 11));
    EXPECT_FLOAT_EQ(map->getAspectRatio(), 15.0f / 11.0f) << "only an accepted dimension sets the aspect";
    EXPECT_EQ(map->getZoom(), 11) << "zoom 0 gives a refused 1 x 1";
    // The script tried NaN, then -1, then 2; the last of them is held to the upper end, 1.
    EXPECT_FLOAT_EQ(map->getMapView()->getMinimumAmbientLight(), 1.0f);
    EXPECT_EQ(map->getMapView()->getFloorViewMode(), Vsk::FloorViewNormal);
    // The script's huge move may have taken the camera anywhere on the map, so only the 16 bit
    // range of its x is checked.
    const Position camera = map->getMapView()->getCameraPosition();
    EXPECT_GE(camera.x, 0);
    EXPECT_LE(camera.x, 0xFFFF);

    // The limit on the visible dimension is still on here, so even the zoom cut to 513 is refused
    // and 11 stays.
    runLua("map:setZoom(65535)");
    EXPECT_EQ(map->getZoom(), 11) << "513 is past the awareness";

    // The view still prepares and collects a frame once the script lifts its lock.
    EXPECT_EQ(map->getMapView()->getLockedFirstVisibleFloor(), 200);
    map->unlockVisibleFloor();
    groundSquare(Position(100, 100, 7), 3);
    map->setCameraPosition(Position(100, 100, 7));
    // 480 x 352 pixels are 15 x 11 tiles of 32 pixels, the dimension the view has kept.
    map->getMapView()->preLoad(Rect(0, 0, 480, 352));
    EXPECT_FALSE(map->getMapView()->getFloorCache(7).tiles.empty());
}

// Numbers beyond any coordinate move the camera to the map's edge and no further; a plain move still
// moves by whole tiles and keeps the rest as the pixel offset.
TEST_F(UIMapTest, HugePixelMovesStopAtTheMapsEdge)
{
    setGlobal("map", map);
    // The offset checks below need a tile size of at least one, since no absolute offset is less
    // than zero.
    const int sprite = std::max(1, static_cast<int>(g_gameConfig.getSpriteSize()));
    const struct
    {
        const char* call;
        int x, y;
    } cases[] = {
        {"map:movePixels(1e308, -1e308)", 0xFFFF, 0},
        {"map:movePixels(-1e308, 1e308)", 0, 0xFFFF},
        {"map:movePixels(2^63, 2^63)", 0xFFFF, 0xFFFF},
        {"map:movePixels(-2^64, -1/0)", 0, 0},
        {"map:movePixels(0/0, 0/0)", 0, 0},
    };
    map->setCameraPosition(Position(100, 100, 7));
    // The camera is not put back between cases, so each one starts at the corner the case before
    // it reached. That is why the NaN row expects 0, 0: it follows a row that ends there and must
    // not move the camera.
    for (const auto& c : cases) {
        runLua(c.call);
        const Position camera = map->getMapView()->getCameraPosition();
        EXPECT_EQ(camera.x, c.x) << c.call;
        EXPECT_EQ(camera.y, c.y) << c.call;
        const Point offset = map->getMapView()->getMoveOffset();
        EXPECT_LT(std::abs(offset.x), sprite) << c.call;
        EXPECT_LT(std::abs(offset.y), sprite) << c.call;
    }
    const Point rest = map->getMapView()->getMoveOffset();
    // Whatever part of a tile the loop left over is moved back out first; otherwise it would add
    // to the offset expected below.
    map->movePixels(-rest.x, -rest.y);
    map->setCameraPosition(Position(100, 100, 7));
    // Three tiles and one pixel east and two whole tiles north: the camera goes from 100, 100 to
    // 103, 98 and the single pixel stays as the offset.
    runLua("map:movePixels(" + std::to_string(3 * sprite + 1) + ", " + std::to_string(-2 * sprite) + ")");
    EXPECT_EQ(map->getMapView()->getCameraPosition(), Position(103, 98, 7));
    EXPECT_EQ(map->getMapView()->getMoveOffset(), Point(1, 0));
}

TEST_F(UIMapTest, TheWidgetRegistersItsViewWithTheMap)
{
    // The map's notices reach the widget's view: a tile cleaned under it asks for a refresh.
    const Position pos(100, 100, 7);
    ground(pos);
    map->setCameraPosition(pos);
    // Preparing the view settles its refresh flag. Without this the flag could be set already and
    // the last check would show nothing about cleanTile.
    map->getMapView()->preLoad(Rect(0, 0, 480, 352));
    EXPECT_FALSE(map->getMapView()->mustUpdateVisibleTiles());
    g_map.cleanTile(pos);
    EXPECT_TRUE(map->getMapView()->mustUpdateVisibleTiles());
}

TEST_F(UIMapTest, ShiftFromTheWidgetsKeysFlipsTheCursorChoice)
{
    const Position pos(100, 100, 7);
    ground(pos);
    map->setCameraPosition(pos);
    const MapViewPtr& view = map->getMapView();
    view->preLoad(Rect(0, 0, 480, 352));
    view->setDrawHighlightTarget(true);
    view->setMousePosition(pos);
    // The highlight is emptied so that a tile found later can only come from a new choice of
    // cursor.
    view->clearHighlightedTile();

    // The flag changes only with shift (bit 4); a change chooses the cursor again, which highlights.
    map->propagateOnKeyDown(Fw::KeyA, Fw::KeyboardCtrlModifier);
    EXPECT_FALSE(view->isModifierHeld());
    EXPECT_EQ(view->getHighlightedTile(), nullptr);
    map->propagateOnKeyDown(Fw::KeyA, Fw::KeyboardShiftModifier);
    EXPECT_TRUE(view->isModifierHeld());
    EXPECT_EQ(view->getHighlightedTile(), g_map.getTile(pos));
    map->propagateOnKeyUp(Fw::KeyA, Fw::KeyboardNoModifier);
    EXPECT_FALSE(view->isModifierHeld());
}

TEST_F(UIMapTest, ADestroyedMapWidgetNoLongerMarksTheCreatureItFollowed)
{
    auto followed = creature(1);
    g_map.addThing(followed, Position(100, 100, 7));
    map->followCreature(followed);
    ASSERT_TRUE(followed->isCameraFollowing());
    // A weak pointer watches the view without keeping it alive.
    const std::weak_ptr<MapView> view = map->getMapView();
    map->destroy();
    map.reset();
    g_dispatcher.poll();
    // The test drops its own pointer, runs the queue and collects Lua garbage before it looks, so
    // a reference waiting in one of these places is not taken for a lasting one.
    g_lua.collectGarbage();
    ASSERT_TRUE(view.expired()) << "nothing holds the widget's view once the widget goes";
    EXPECT_FALSE(followed->isCameraFollowing());
    // TearDown calls through the pointer, so it needs a widget again.
    map = UIMap::create();
}

// Shift alone sends no key to the widgets: the window's key listener hands its modifiers to the map,
// which passes them to every view.
TEST_F(UIMapTest, ShiftAloneFromTheWindowFlipsTheHighlightChoice)
{
    const Position camera(100, 100, 7);
    groundSquare(camera, 1);
    // Under the pointer: the camera floor's tile, and a clickable one a floor up that only the
    // look through upper floors finds.
    const Position pointer(103, 100, 7);
    const TilePtr top = ground(pointer);
    // One floor up, the tile drawn over the pointer's square lies one further in x and y, hence
    // 104, 101 on floor 6 for 103, 100 on floor 7. The two tiles differ, so the highlight tells
    // which lookup was used.
    const TilePtr upper = ground(Position(104, 101, 6));
    map->setCameraPosition(camera);
    const MapViewPtr& view = map->getMapView();
    view->preLoad(Rect(0, 0, 480, 352));
    ASSERT_EQ(view->getClickableTile(pointer), upper);
    view->setDrawHighlightTarget(true);
    view->setMousePosition(pointer);
    view->clearHighlightedTile();

    MapWorldService world;
    InputEvent event;
    event.keyCode = Fw::KeyShift;
    event.keyboardModifiers = Fw::KeyboardShiftModifier;
    world.onKeyEvent(event);
    EXPECT_TRUE(view->isModifierHeld());
    EXPECT_EQ(view->getHighlightedTile(), upper) << "with shift the clickable tile is highlighted";
    // The same modifiers a second time are no change, and the highlight has to stay where it is.
    world.onKeyEvent(event);
    EXPECT_EQ(view->getHighlightedTile(), upper);

    event.keyboardModifiers = Fw::KeyboardNoModifier;
    world.onKeyEvent(event);
    EXPECT_FALSE(view->isModifierHeld());
    EXPECT_EQ(view->getHighlightedTile(), top) << "without it the top tile";
    EXPECT_NE(view->getLastCursor(), "");
}

TEST_F(UIMapTest, TheDrawLightsStyleKeyReachesTheView)
{
    // Lights must be on at the start, or the false at the end would not prove that the style was
    // read.
    ASSERT_TRUE(map->getMapView()->isDrawingLights());
    const QXMLNodePtr style = QXMLNode::createWithTag("UIMap");
    const QXMLNodePtr lights = QXMLNode::createWithTag("draw-lights");
    lights->write("false");
    style->addChild(lights);
    map->applyStyle(style);
    EXPECT_FALSE(map->getMapView()->isDrawingLights());
}

} // namespace
} // namespace viewtest
