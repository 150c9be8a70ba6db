// The minimap widget: zoom and its bounds, the style keys in their order, the camera and floors with
// their events, the conversions between points and positions, and the floor separator opacity.
#include <cmath>
#include <limits>

#include "markup/qxmldocument.h"
#include "minimapfixture.h"

namespace viewtest {
namespace {

// Checks the minimap's own numbers without looking at what is drawn, apart from whether a change
// asks for a repaint. Most tests walk a table whose rows run on one widget, so a row often starts
// from the state the row before it left, and reordering rows changes what is expected. Changes are
// seen twice: through the getters, and through Lua handlers that append to a global string the
// test clears between steps. Style texts are parsed into nodes, and the first node under the
// document is what gets applied.
QXMLNodePtr styleOf(const std::string& text)
{
    return QXMLDocument::parseText(text, "minimap.qxui")->children().front();
}

TEST_F(MinimapTest, ANewWidget)
{
    EXPECT_EQ(minimap->getZoom(), 0);
    EXPECT_FLOAT_EQ(minimap->getScale(), 1.0f);
    EXPECT_EQ(minimap->getMinZoom(), -5);
    EXPECT_EQ(minimap->getMaxZoom(), 5);
    EXPECT_TRUE(minimap->getCameraPosition().isInvalidMarker());
    // Conversion needs a camera. Until one is set, any point gives a position on floor 255, which
    // no map uses.
    EXPECT_EQ(minimap->getTilePosition(Point(10, 10)).z, 255) << "an invalid camera gives the invalid floor";
    EXPECT_EQ(minimap->getTilePosition(Point(90, 3)).z, 255);
    EXPECT_FALSE(minimap->isSatelliteMode());
    EXPECT_FALSE(minimap->isUseStaticMinimap());
    EXPECT_FLOAT_EQ(minimap->getFloorSeparatorOpacity(), 1.0f);
    ASSERT_TRUE(std::dynamic_pointer_cast<UIMapAnchorLayout>(minimap->getLayout()))
        << "the map anchor layout comes with the widget, before any draw";
}

TEST_F(MinimapTest, ZoomStepsBoundsAndTheirEvents)
{
    setGlobal("mm", minimap);
    // The handler writes the new zoom, then the old one. A call that changes nothing leaves the
    // string empty, so missing and extra events both show up.
    runLua("changes = '' mm.onZoomChange = function(self, z, old) changes = changes .. z .. ',' .. old .. ';' end");
    struct Case
    {
        const char* what;
        int8_t minZoom, maxZoom, zoom;
        bool accepted;
        int8_t zoomAfter;
        float scale;
        const char* events;
    };
    // The scale is 2 to the power of the zoom: 3 gives 8 and -2 gives 0.25. Asking for the current
    // zoom again is accepted without an event, and past 16 either way a zoom is refused whatever
    // the bounds allow.
    const Case cases[] = {
        {"up three", -5, 5, 3, true, 3, 8.0f, "3,0;"},
        {"past the max", -5, 5, 6, false, 3, 8.0f, ""},
        {"down to -2", -5, 5, -2, true, -2, 0.25f, "-2,3;"},
        {"the same again raises nothing", -5, 5, -2, true, -2, 0.25f, ""},
        {"below the min", -5, 5, -6, false, -2, 0.25f, ""},
        {"16 allowed by the bounds", -20, 20, 16, true, 16, 65536.0f, "16,-2;"},
        {"17 is beyond any scale", -20, 20, 17, false, 16, 65536.0f, ""},
        {"-17 likewise", -20, 20, -17, false, 16, 65536.0f, ""},
        {"127 likewise", -128, 127, 127, false, 16, 65536.0f, ""},
        {"-16", -20, 20, -16, true, -16, 1.0f / 65536.0f, "-16,16;"},
    };
    for (const Case& c : cases) {
        runLua("changes = ''");
        // Bounds go first because setZoom tests against those in force at the call.
        minimap->setMixZoom(c.minZoom);
        minimap->setMaxZoom(c.maxZoom);
        EXPECT_EQ(minimap->setZoom(c.zoom), c.accepted) << c.what;
        EXPECT_EQ(minimap->getZoom(), c.zoomAfter) << c.what;
        EXPECT_FLOAT_EQ(minimap->getScale(), c.scale) << c.what;
        EXPECT_EQ(luaGlobal("changes"), c.events) << c.what;
    }

    // The last row left the bounds at -20 and 20, so they are narrowed again to make 5 the top
    // step.
    minimap->setMixZoom(-5);
    minimap->setMaxZoom(5);
    minimap->setZoom(4);
    runLua("changes = ''");
    EXPECT_TRUE(minimap->zoomIn());
    EXPECT_FALSE(minimap->zoomIn()) << "5 is the max";
    EXPECT_TRUE(minimap->zoomOut());
    // The refused second zoomIn leaves no trace between the two accepted steps.
    EXPECT_EQ(luaGlobal("changes"), "5,4;4,5;");
}

TEST_F(MinimapTest, StyleKeysApplyInTheirOrder)
{
    struct Case
    {
        const char* style;
        int8_t zoom, minZoom, maxZoom;
    };
    // Keys act one by one in the order written. In the first row 7 meets the old maximum of 5 and
    // is refused for good, though the maximum becomes 8 right after. For 300 only the low byte is
    // kept: 300 - 256 = 44.
    const Case cases[] = {
        {"S\n  zoom: 7\n  max-zoom: 8\n", 0, -5, 8}, // tested against the bound of that moment
        {"S\n  max-zoom: 8\n  zoom: 7\n", 7, -5, 8},
        {"S\n  min-zoom: -9\n  zoom: -9\n", -9, -9, 5},
        {"S\n  max-zoom: 300\n", 0, -5, 44}, // kept in 8 bits
        {"S\n  zoom: -3\n", -3, -5, 5},
    };
    for (const Case& c : cases) {
        // A new widget for each row, since bounds and zoom from an earlier style would change the
        // outcome of the next.
        auto widget = UIMinimap::create();
        widget->applyStyle(styleOf(c.style));
        EXPECT_EQ(widget->getZoom(), c.zoom) << c.style;
        EXPECT_EQ(widget->getMinZoom(), c.minZoom) << c.style;
        EXPECT_EQ(widget->getMaxZoom(), c.maxZoom) << c.style;
        // Its layout holds it until it is destroyed.
        widget->destroy();
    }

    const LogMark mark;
    auto widget = UIMinimap::create();
    // The id is set before the style because the logged error names the widget by it.
    widget->setId("bad");
    widget->applyStyle(styleOf("S\n  zoom: near\n  max-zoom: 9\n"));
    EXPECT_EQ(mark.count(Fw::LogError, "failed to apply style to widget 'bad'"), 1);
    EXPECT_EQ(mark.count(Fw::LogError, "failed to cast node value 'near'"), 1);
    // The key that cannot be read ends the whole style, so the max-zoom after it is not applied
    // and the default 5 remains.
    EXPECT_EQ(widget->getMaxZoom(), 5) << "the rest of the style is abandoned";
    widget->destroy();
}

TEST_F(MinimapTest, CameraAndFloorsRaiseOneEventPerChange)
{
    setGlobal("mm", minimap);
    // An invalid position reaches Lua as nil, and the helper turns it into text so that joining
    // the string does not fail.
    runLua(R"(
        moves = ''
        local function text(p) return p and (p.x .. ',' .. p.y .. ',' .. p.z) or 'nil' end
        mm.onCameraPositionChange = function(self, pos, old) moves = moves .. text(pos) .. '<' .. text(old) .. ';' end
    )");
    minimap->setCameraPosition(Position(1000, 1000, 7));
    minimap->setCameraPosition(Position(1000, 1000, 7));
    EXPECT_EQ(luaGlobal("moves"), "1000,1000,7<nil;") << "one event, none for the same position; the invalid camera reads nil";

    runLua("moves = ''");
    EXPECT_TRUE(minimap->floorUp());
    EXPECT_TRUE(minimap->floorDown());
    EXPECT_EQ(luaGlobal("moves"), "1000,1000,6<1000,1000,7;1000,1000,7<1000,1000,6;");

    // The lowest floor comes from the game configuration, so the test holds for other floor counts
    // too.
    const uint8_t maxZ = g_gameConfig.getMapMaxZ();
    minimap->setCameraPosition(Position(5, 5, 0));
    runLua("moves = ''");
    EXPECT_FALSE(minimap->floorUp()) << "no floor above 0";
    minimap->setCameraPosition(Position(5, 5, maxZ));
    // Setting the camera has just raised an event of its own; clearing the string leaves only what
    // the refused step might add.
    runLua("moves = ''");
    EXPECT_FALSE(minimap->floorDown()) << "no floor below the maximum";
    EXPECT_EQ(minimap->getCameraPosition(), Position(5, 5, maxZ));
    EXPECT_EQ(luaGlobal("moves"), "");
}

TEST_F(MinimapTest, ConversionsOnAHundredSquare)
{
    struct Case
    {
        const char* what;
        int8_t zoom;
        Position camera;
        Point point;
        Position positionAtPoint;
        Position position;
        Point tilePoint;
        Rect tileRect;
    };
    // Right and bottom one below left and top make a rectangle with no size, the answer for a tile
    // that has no place in the view.
    const Rect none = Rect::fromCoords(0, 0, -1, -1);
    // At scale 1 the point 0 is map column 951, so the point 50 is 1001 and the camera's 1000 sits
    // at 49. The tile's square is 32 pixels times the scale and starts (side - 1) / 2 before the
    // point: 49 - 15 = 34 at scale 1, 49 - 31 = 18 at scale 2, 49 - 7 = 42 at one half.
    const Case cases[] = {
        {"scale 1", 0, {1000, 1000, 7}, {50, 50}, {1001, 1001, 7}, {1000, 1000, 7}, {49, 49},
         Rect::fromCoords(34, 34, 65, 65)},
        {"scale 1, the corner", 0, {1000, 1000, 7}, {0, 0}, {951, 951, 7}, {951, 951, 7}, {0, 0},
         Rect::fromCoords(-15, -15, 16, 16)},
        {"scale 2: the cell's centre", 1, {1000, 1000, 7}, {50, 50}, {1001, 1001, 7}, {1000, 1000, 7}, {49, 49},
         Rect::fromCoords(18, 18, 81, 81)},
        {"scale 2, one tile on", 1, {1000, 1000, 7}, {51, 50}, {1001, 1001, 7}, {1001, 1000, 7}, {51, 49},
         Rect::fromCoords(20, 18, 83, 81)},
        {"scale 1/2", -1, {1000, 1000, 7}, {50, 50}, {1001, 1001, 7}, {1000, 1000, 7}, {49, 49},
         Rect::fromCoords(42, 42, 57, 57)},
        {"another floor", 0, {1000, 1000, 7}, {50, 50}, {1001, 1001, 7}, {1000, 1000, 6}, {-1, -1}, none},
        {"scale 2^16 at the map's end", 16, {0, 0, 7}, {50, 50}, {0, 0, 7}, {65535, 65535, 7},
         {std::numeric_limits<int>::max(), std::numeric_limits<int>::max()},
         Rect::fromCoords(2146435072, 2146435072, std::numeric_limits<int>::max(), std::numeric_limits<int>::max())},
    };
    // The table's last row needs zoom 16, which the default bounds of -5 and 5 would refuse.
    minimap->setMixZoom(-16);
    minimap->setMaxZoom(16);
    for (const Case& c : cases) {
        ASSERT_TRUE(minimap->setZoom(c.zoom)) << c.what;
        minimap->setCameraPosition(c.camera);
        EXPECT_EQ(minimap->getTilePosition(c.point), c.positionAtPoint) << c.what;
        // In the last row 65535 tiles of 65536 pixels come to about 4.29 thousand million, more
        // than an int holds, so the point stops at the largest int instead of wrapping round to a
        // negative one.
        EXPECT_EQ(minimap->getTilePoint(c.position), c.tilePoint) << c.what;
        // For that row the square is 2097152 pixels wide. Its left edge is the held point less
        // 1048575, which is 2146435072, and its right edge is held at the largest int too.
        EXPECT_EQ(minimap->getTileRect(c.position), c.tileRect) << c.what;
    }

    minimap->setZoom(0);
    minimap->setRect(Rect(0, 0, 0, 0));
    // With no area there is no middle to count from, so all three conversions give their invalid
    // answer even on the camera's own floor.
    EXPECT_TRUE(minimap->getTilePosition(Point(0, 0)).isInvalidMarker()) << "an empty padding rectangle";
    EXPECT_EQ(minimap->getTilePoint(Position(1000, 1000, 7)), Point(-1, -1));
    EXPECT_EQ(minimap->getTileRect(Position(1000, 1000, 7)), none);
}

TEST_F(MinimapTest, FloorSeparatorOpacityIsClampedAndRepaintsOnlyOnChange)
{
    const DrawPool* pool = g_drawPool.get(DrawPoolType::FOREGROUND);
    struct Case
    {
        float value;
        float stored;
        bool repaints;
    };
    // Each row is compared with the value stored before it. 1.5 repaints because 0.5 becomes 1,
    // while the 1.0 after it changes nothing. The NaN row follows a stored 0 and ends at 0 without
    // a repaint.
    const Case cases[] = {
        {0.5f, 0.5f, true}, {0.5f, 0.5f, false}, {1.5f, 1.0f, true}, {1.0f, 1.0f, false},
        {-3.0f, 0.0f, true}, {std::numeric_limits<float>::quiet_NaN(), 0.0f, false},
        {std::numeric_limits<float>::infinity(), 1.0f, true},
    };
    for (const Case& c : cases) {
        // Time has to move on before each call; at a standing clock a new repaint would carry the
        // same time as the last one and go unseen.
        m_clock.advance(1000);
        const int64_t before = pool->getLastRepaintTime();
        minimap->setFloorSeparatorOpacity(c.value);
        EXPECT_FLOAT_EQ(minimap->getFloorSeparatorOpacity(), c.stored) << c.value;
        EXPECT_EQ(pool->getLastRepaintTime() != before, c.repaints) << c.value;
    }
}

} // namespace
} // namespace viewtest
