// The map drawn through the real pools and read back from the screen: the clear colour by floor and
// a tile's fill colour, the light map over it, and the widget's transparent hole in the interface.
#include <GLES2/gl2.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

#include "../view/mapviewfixture.h"
#include "app/gameconfig.h"
#include "client/view/uimap.h"
#include "client/world/fontedtexts.h"
#include "core/eventdispatcher.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/framebuffer.h"
#include "graphics/graphics.h"
#include "graphics/painter.h"
#include "graphics/shadermanager.h"
#include "support/mapwidgetstage.h"
#include "bindings/uibindings.h"

namespace viewtest {
namespace {

using glstage::readPixel;
using glstage::Rgba;
constexpr int kSize = glstage::kSurfaceSize;

// Joins two fixtures: the map view one, which prepares the world, and the stage, which draws the
// widget on a real surface. The class itself keeps no state and only fixes the order in which the
// two are opened and closed.
class MapDrawGlTest : public MapViewTest, protected MapWidgetStage
{
protected:
    // Runs once for the suite, before the first SetUp, so the tests share one graphics set-up and
    // must undo what they change in the global objects.
    static void SetUpTestSuite() { glstage::initSharedGraphics(); }

    void SetUp() override
    {
        // A fatal failure here leaves SetUp at once, and the test body is then not run without a
        // context.
        ASSERT_TRUE(GlContext::shared().isValid()) << GlContext::shared().error();
        MapViewTest::SetUp();
        openStage();
    }

    void TearDown() override
    {
        // The reverse of the opening order, so the stage is closed while the world it draws still
        // exists.
        closeStage();
        MapViewTest::TearDown();
    }

    // The camera at the position, then one frame.
    void drawFrame(const Position& camera, bool lights = false, const Rect& rect = Rect(0, 0, 240, 176))
    {
        // The default rectangle of 240 x 176 pixels holds 15 x 11 tiles of 16 pixels. The camera
        // tile is the middle one, from (112, 80) to (127, 95), so (120, 88), which many tests
        // read, lies well inside it, away from blended edges.
        map->setCameraPosition(camera);
        drawMapFrame(rect, lights);
    }

    static ::testing::AssertionResult rgbNear(const Rgba& actual, const Rgba& expected, int tolerance = 3)
    {
        return glstage::near(actual, expected, tolerance, 3);
    }
};

TEST_F(MapDrawGlTest, TheSeaFloorIsClearedBlueAndTheFloorBelowBlack)
{
    // No tile is placed, so the pixel shows the clear colour alone. That colour depends on the
    // camera's floor: blue on the sea floor and black one floor deeper.
    const uint8_t sea = g_gameConfig.getMapSeaFloor();
    drawFrame(Position(100, 100, sea));
    EXPECT_TRUE(rgbNear(readPixel(120, 88), {39, 76, 165, 255}));
    drawFrame(Position(100, 100, static_cast<uint8_t>(sea + 1)));
    EXPECT_TRUE(rgbNear(readPixel(120, 88), {0, 0, 0, 255}));
}

TEST_F(MapDrawGlTest, AFilledTileShowsOnlyItsColour)
{
    const Position camera(100, 100, 7);
    const TilePtr tile = ground(camera);
    tile->setFill(Color(255, 0, 0, 255));
    drawFrame(camera);
    // The camera tile is frame-buffer (256, 192)..(287, 223), shown at half size from source (32, 32).
    EXPECT_TRUE(rgbNear(readPixel(120, 88), {255, 0, 0, 255}));
    // x = 100 falls in the tile that covers 96 to 111, directly left of the camera tile. It shows
    // that the fill stops at the edge of its own tile.
    EXPECT_TRUE(rgbNear(readPixel(100, 88), {39, 76, 165, 255})) << "its neighbour is empty sea";
}

TEST_F(MapDrawGlTest, TheLightMapDarkensWhatNoLightReaches)
{
    const Position camera(100, 100, 7);
    // The ground reaches 10 tiles each way, from 90 to 110, which is more than the 7 by 5 tiles
    // seen on either side of the camera. White fills make the pixel equal to the light that falls
    // on it.
    groundSquare(camera, 10);
    for (int x = 90; x <= 110; ++x)
        for (int y = 90; y <= 110; ++y)
            g_map.getTile(Position(x, y, 7))->setFill(Color(255, 255, 255, 255));
    g_map.setLight(Light{0, 215});
    map->getMapView()->updateLight();
    drawFrame(camera, true);
    EXPECT_TRUE(rgbNear(readPixel(120, 88), {0, 0, 0, 255})) << "no light at all: black";

    // The light's intensity is out of 255: 102 / 255 is 0.4, and white times 0.4 is 102 again. The
    // wider tolerance of 6 leaves room for rounding on the way through the light map.
    g_map.setLight(Light{102, 215});
    drawFrame(camera, true);
    EXPECT_TRUE(rgbNear(readPixel(120, 88), {102, 102, 102, 255}, 6)) << "ambient 40 %";
}

TEST_F(MapDrawGlTest, TheMapShowsThroughTheInterfaceInABlackFrame)
{
    // The frame takes one pixel on each side, so 242 x 178 leaves exactly the 240 x 176 the other
    // tests use, moved to (1, 1).
    map->setRect(Rect(0, 0, 242, 178));
    // Queued events run first, because the map rectangle asserted next, and the drawing based on
    // it, must be the settled one.
    g_dispatcher.poll();
    ASSERT_EQ(map->getMapRect(), Rect(1, 1, 240, 176));
    const Position camera(100, 100, 7);
    ground(camera)->setFill(Color(255, 0, 0, 255));
    // The green fill stands for the interface and must come before drawSelf. The widget opens its
    // hole in what is already there, and a fill added afterwards would cover the map again.
    g_drawPool.preDraw(DrawPoolType::FOREGROUND, [&] {
        g_drawPool.addFilledRect(Rect(0, 0, kSize, kSize), Color(0, 255, 0, 255));
        map->drawSelf(DrawPoolType::FOREGROUND);
    });
    drawFrame(camera, false, map->getMapRectInPixels());
    // The same spot as (120, 88) elsewhere, moved by the one-pixel frame.
    EXPECT_TRUE(rgbNear(readPixel(121, 89), {255, 0, 0, 255})) << "the map through the hole";
    EXPECT_TRUE(rgbNear(readPixel(60, 60), {39, 76, 165, 255}));
    EXPECT_TRUE(rgbNear(readPixel(0, 60), {0, 0, 0, 255})) << "the frame";
    // The map covers x from 1 to 240, so 241 is the right-hand frame column and the last one of
    // the widget. x = 250 is outside the widget and keeps the green.
    EXPECT_TRUE(rgbNear(readPixel(241, 60), {0, 0, 0, 255}));
    EXPECT_TRUE(rgbNear(readPixel(250, 60), {0, 255, 0, 255})) << "the interface around it";
}

TEST_F(MapDrawGlTest, ARisingNumberIsPaintedInItsColourAboveItsTile)
{
    g_mapDrawDispatcher.init(2);
    const Position camera(100, 100, 7);
    groundSquare(camera, 10);
    auto number = std::make_shared<worldtest::FontedAnimatedText>("8", 180, worldtest::blockFont(true));
    g_map.addAnimatedText(number, camera);
    // The poll comes between adding the number and counting it, so that work handed to the
    // dispatcher has been done before the list is read.
    g_mapDrawDispatcher.poll();
    ASSERT_EQ(g_map.getAnimatedTexts().size(), 1u);
    drawFrame(camera);
    // Texts go through a pool of their own. It is filled here, the render dispatcher then gets its
    // turn, and the last call brings the pools to the screen, where the pixels are read.
    map->draw(DrawPoolType::FOREGROUND_MAP);
    g_renderDispatcher.poll();
    g_drawPool.draw();

    // The place is asked of MapView instead of being written down as numbers. The test therefore
    // checks that the painting agrees with the placement, not that the placement itself is right.
    MapView::AnimatedTextPlacement placement;
    ASSERT_TRUE(MapView::placeAnimatedText(*number, map->getMapView()->mapPositionToWidgetPoint(camera),
                                           map->getMapView()->getRect(), 0, 1000, 1.0f, false, placement));
    const Color& c = number->getColor();
    const Point inside = placement.rect.topLeft() + Point(2, 5);
    EXPECT_TRUE(rgbNear(readPixel(inside.x, inside.y), {c.r(), c.g(), c.b(), 255})) << "the glyph";
    // A second point, 3 pixels above the rectangle, must not have the colour. Without it, a screen
    // painted entirely in that colour would pass.
    const Point above = placement.rect.topLeft() - Point(0, 3);
    EXPECT_FALSE(rgbNear(readPixel(above.x, above.y), {c.r(), c.g(), c.b(), 255})) << "nothing above it";
    // The map and the dispatcher are global, so the number is removed and the dispatcher stopped
    // before the next test uses them.
    g_map.cleanTexts();
    g_mapDrawDispatcher.shutdown();
}

// The upper floors of the always-transparent mode over the camera floor: the roof, white, shows at
// 0.16 near the player and 0.7 further out over the black camera floor; the other modes hide it or
// draw it whole.
TEST_F(MapDrawGlTest, UpperFloorsAreDrawnTranslucentOnlyInTheTransparentMode)
{
    const Position camera(100, 100, 7);
    groundSquare(camera, 6);
    for (int x = 94; x <= 106; ++x)
        for (int y = 94; y <= 106; ++y)
            g_map.getTile(Position(x, y, 7))->setFill(Color(0, 0, 0, 255));
    // A full-ground roof over the camera (floor 6 lies one tile up-left on screen): the first
    // visible floor is the camera's own.
    const Position roofCentre(101, 101, 6);
    // Roof tiles run from 97 to 105. Each appears over the tile one less in x and y on floor 7, so
    // (101, 101) covers the camera tile (100, 100), and all the points read below lie under the
    // roof.
    groundSquare(roofCentre, 4, kFullGround);
    for (int x = 97; x <= 105; ++x)
        for (int y = 97; y <= 105; ++y)
            g_map.getTile(Position(x, y, 6))->setFill(Color(255, 255, 255, 255));
    // The points below are chosen for a range of 2: an offset of 2 must still count as near and 3
    // as far. With another configured range the expected greys would be wrong, so the test stops
    // here.
    ASSERT_EQ(g_gameConfig.getTileTransparentFloorViewRange(), 2);

    // Screen points: the camera tile is at (120, 88), one tile is 16 pixels on screen.
    const Point nearRoof(120, 88);           // roof (101, 101): within the range
    const Point edgeRoof(120 + 2 * 16, 88);  // roof (103, 101): dx 2, still within
    const Point farRoof(120 + 3 * 16, 88);   // roof (104, 101): dx 3, outside
    const Point farDiagonal(120 - 3 * 16, 88 - 3 * 16); // roof (98, 98)
    // White drawn over black with opacity a gives the grey 255 * a. That is 40.8, rounded to 41,
    // near the player and about 179 further out.
    const int near = static_cast<int>(255 * 0.16f + 0.5f);
    const int far = static_cast<int>(255 * 0.7f + 0.5f);
    struct Case
    {
        Vsk::FloorViewMode mode;
        int nearGrey;
        int farGrey;
    };
    const Case cases[] = {
        {Vsk::FloorViewNormal, 0, 0},              // cut at the roof: the camera floor alone
        {Vsk::FloorViewAlways, 255, 255},          // every floor, the roof opaque
        {Vsk::FloorViewAlwaysTransparent, near, far},
    };
    for (const Case& c : cases) {
        // The mode is changed on the same view between frames, so nothing from the previous mode
        // may remain in the picture.
        map->getMapView()->setFloorViewMode(c.mode);
        drawFrame(camera);
        const int mode = static_cast<int>(c.mode);
        EXPECT_TRUE(rgbNear(readPixel(nearRoof.x, nearRoof.y), {c.nearGrey, c.nearGrey, c.nearGrey, 255}, 4)) << mode;
        EXPECT_TRUE(rgbNear(readPixel(edgeRoof.x, edgeRoof.y), {c.nearGrey, c.nearGrey, c.nearGrey, 255}, 4)) << mode;
        EXPECT_TRUE(rgbNear(readPixel(farRoof.x, farRoof.y), {c.farGrey, c.farGrey, c.farGrey, 255}, 4)) << mode;
        EXPECT_TRUE(rgbNear(readPixel(farDiagonal.x, farDiagonal.y), {c.farGrey, c.farGrey, c.farGrey, 255}, 4))
            << mode;
    }
    // This relies on the transparent mode being the last of the cases, since the view keeps the
    // mode set last. Drawing the roof does not change the first visible floor: it stays 7, the
    // camera's own.
    EXPECT_EQ(map->getMapView()->getFirstVisibleFloor(), 7) << "the roof still cuts in the transparent mode";
}

// A font whose glyphs are solid blocks except the full stop, which is empty: "2.0" shows as two
// blocks with a gap, so the painted number can be told from "20" or "2.04".
BitmapFontPtr blockFontWithHollowStop()
{
    // The sheet is a grid of 16 columns with cells of 5 x 10 pixels, indexed by character code.
    // The full stop, code 46, is in column 14 and row 2, so its cell starts at (70, 20).
    constexpr int kAdvance = 5;
    constexpr int kHeight = 10;
    auto font = std::make_shared<BitmapFont>("hollow-stop");
    font->setGlyphHeight(kHeight);
    font->setFirstGlyph(32);
    font->setGlyphSpacing(Size(1, 2));
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never reach 256. It is
    // narrowed only for the call.
    for (int c = 32; c < 256; ++c)
        font->setGlyph(static_cast<uint8_t>(c), Rect((c % 16) * kAdvance, (c / 16) * kHeight, kAdvance, kHeight),
                       Size(kAdvance, kHeight), Point(), kAdvance);
    font->applyFixedGlyphs();
    const Size sheet(16 * kAdvance, 16 * kHeight);
    // Every byte is 255, which makes the sheet opaque white, so that glyphs take on exactly the
    // colour the text is drawn with.
    std::vector<uint8_t> pixels(static_cast<size_t>(sheet.area()) * 4, 255);
    const int stop = '.';
    // Only the alpha of the stop's cell, columns 70 to 74 and rows 20 to 29, is set to 0. The
    // glyph keeps its advance, so it leaves a gap of its full width in the text.
    for (int y = (stop / 16) * kHeight; y < (stop / 16 + 1) * kHeight; ++y)
        for (int x = (stop % 16) * kAdvance; x < (stop % 16 + 1) * kAdvance; ++x)
            pixels[static_cast<size_t>(y * sheet.width() + x) * 4 + 3] = 0;
    font->setTexture(std::make_shared<Texture>(std::make_shared<Image>(sheet, 4, pixels.data())));
    return font;
}

// Where a colour was painted: its bounding box and, along the box's middle row, the runs of
// painted pixels (start, length).
struct Painted
{
    Rect box;
    std::vector<std::pair<int, int>> runs;
};

// Reads the whole surface and compares every pixel with the colour, so it finds the text wherever
// it was drawn. The colour must not occur elsewhere in the picture, or the box would grow to
// include it.
Painted findPainted(const Rgba& colour)
{
    std::vector<uint8_t> frame(static_cast<size_t>(kSize * kSize) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    auto painted = [&](int x, int y) {
        // OpenGL delivers the bottom row first, while the tests count y from the top, so screen
        // row 0 is the last row of the buffer.
        const uint8_t* p = &frame[static_cast<size_t>((kSize - 1 - y) * kSize + x) * 4];
        // Alpha is left out, and each colour channel may differ by up to 8.
        for (int i = 0; i < 3; ++i)
            if (std::abs(p[i] - colour[i]) > 8)
                return false;
        return true;
    };
    // The bounds start outside the surface on the wrong sides, so the first match sets all four.
    // If right is still -1 after the scan, nothing matched and the result keeps its invalid box.
    int left = kSize, top = kSize, right = -1, bottom = -1;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (painted(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    Painted result;
    if (right < 0)
        return result;
    result.box = Rect(Point(left, top), Point(right, bottom));
    // One row is enough because the glyphs are solid blocks of equal height: a gap in this row is
    // a gap between glyphs.
    const int row = (top + bottom) / 2;
    for (int x = left; x <= right; ++x) {
        if (!painted(x, row))
            continue;
        // A run ends at start plus length. After (10, 5) the pixel 15 continues the run, while 22
        // does not match and opens a new one. A new run starts with length 0, as the line below
        // counts the current pixel.
        if (result.runs.empty() || result.runs.back().first + result.runs.back().second != x)
            result.runs.emplace_back(x, 0);
        ++result.runs.back().second;
    }
    return result;
}

TEST_F(MapDrawGlTest, ATileTimerIsPaintedInItsColourAndMakesRoomForTheText)
{
    // The font belongs to the global configuration, so the old one is kept and put back at the end
    // of the test.
    const auto previousFont = g_gameConfig.getFont(GameConfig::StaticTextFont);
    g_gameConfig.setFont(GameConfig::StaticTextFont, blockFontWithHollowStop());
    const Position camera(100, 100, 7);
    groundSquare(camera, 10);
    const TilePtr tile = g_map.getTile(camera);
    // The tile is registered with the view by hand, and the view's list is emptied again at the
    // end.
    map->getMapView()->addTextTile(tile);
    const Rgba red{255, 0, 0, 255};
    const Rgba green{0, 255, 0, 255};
    // 2040 milliseconds are shown as "2.0", with a single decimal. A second decimal would add a
    // third block to the runs.
    tile->setTimer(2040, Color(255, 0, 0, 255));

    auto drawWithTexts = [&] {
        drawFrame(camera);
        map->draw(DrawPoolType::FOREGROUND_MAP);
        g_renderDispatcher.poll();
        g_drawPool.draw();
    };
    drawWithTexts();
    const Point at = map->getMapView()->mapPositionToWidgetPoint(camera);
    const Painted alone = findPainted(red);
    ASSERT_TRUE(alone.box.isValid()) << "the timer is painted in its own colour";
    // "2.0": two glyph blocks 5 wide with the empty stop and the spacing (7 pixels) between them.
    ASSERT_EQ(alone.runs.size(), 2u);
    EXPECT_EQ(alone.runs[0].second, 5);
    EXPECT_EQ(alone.runs[1].second, 5);
    // From the first block to the second it is 5 for the "2", 1 of spacing, 5 for the empty stop
    // and 1 of spacing: 12.
    EXPECT_EQ(alone.runs[1].first - alone.runs[0].first, 12);
    EXPECT_EQ(alone.box.height(), 10);
    // Centred on the tile's widget point, 5 pixels down.
    EXPECT_LE(std::abs((alone.box.left() + alone.box.right()) / 2 - at.x), 1);
    // The middle of an even height such as 10 lies between two pixels, and the integer division
    // rounds it, so a difference of 1 is accepted.
    EXPECT_LE(std::abs((alone.box.top() + alone.box.bottom()) / 2 - (at.y + 5)), 1);

    tile->setText("ab", Color(0, 255, 0, 255));
    drawWithTexts();
    const Painted timer = findPainted(red);
    const Painted text = findPainted(green);
    ASSERT_TRUE(timer.box.isValid());
    ASSERT_TRUE(text.box.isValid());
    // With both present, the timer moves up 8 and the text down 8. That puts them 16 pixels apart,
    // so glyphs 10 high keep 6 clear pixels between them.
    EXPECT_EQ(timer.box, alone.box.translated(0, -8)) << "the timer 8 pixels up";
    EXPECT_EQ(text.box.top(), alone.box.top() + 8) << "the text 8 pixels down";
    // "ab": two solid glyphs, one pixel of spacing between them.
    ASSERT_EQ(text.runs.size(), 2u);
    EXPECT_EQ(text.runs[1].first - text.runs[0].first, 6);
    EXPECT_LE(std::abs((text.box.left() + text.box.right()) / 2 - at.x), 1) << "centred like the timer";

    // The clock moves by exactly the timer's length, so the test covers the limit itself: with 0
    // milliseconds left the timer must already be gone, not shown as "0.0".
    m_clock.advance(2040);
    drawWithTexts();
    EXPECT_FALSE(findPainted(red).box.isValid()) << "an ended timer is gone";
    EXPECT_EQ(findPainted(green).box.top(), alone.box.top()) << "the text alone takes the timer's place";

    map->getMapView()->clearTextTiles();
    g_gameConfig.setFont(GameConfig::StaticTextFont, previousFont);
}

// The texture and the map centre are multiplied by 0.0, so they stay in use as inputs without
// affecting the colour. Green therefore proves that this program drew the pixel, whatever the map
// contains. The opacity goes into alpha only.
constexpr const char* kGreenMapShader = R"glsl(
varying mediump vec2 v_TexCoord;
uniform sampler2D u_Tex0;
uniform vec2 u_MapCenterCoord;
uniform float u_Opacity;
void main()
{
    // Green wherever the map is, whatever its colour.
    gl_FragColor = vec4(texture2D(u_Tex0, v_TexCoord).rgb * 0.0 + vec3(0.0, 1.0, 0.0), u_Opacity) + vec4(u_MapCenterCoord * 0.0, 0.0, 0.0);
}
)glsl";

TEST_F(MapDrawGlTest, TheMapShaderDrawsTheFrameBufferUntilItsFadeOutEnds)
{
    g_shaders.createFragmentShaderFromCode("green", kGreenMapShader);
    ASSERT_TRUE(g_shaders.getShader("green"));
    const Position camera(100, 100, g_gameConfig.getMapSeaFloor());
    // Both fade times are 0, so the shader is in place at once and the first frame is already
    // drawn with it.
    map->setShader("green", 0.0f, 0.0f);
    EXPECT_EQ(map->getMapView()->getShader(), g_shaders.getShader("green"));
    drawFrame(camera);
    EXPECT_TRUE(rgbNear(readPixel(120, 88), {0, 255, 0, 255})) << "the shader draws the map";

    // The empty name asks for no shader, with one second of fading out. Until that second is over,
    // the view keeps the old shader and reports that it is switching.
    map->setShader("", 0.0f, 1.0f);
    EXPECT_TRUE(map->getMapView()->isSwitchingShader());
    m_clock.advance(500);
    drawFrame(camera);
    EXPECT_TRUE(rgbNear(readPixel(120, 88), {0, 255, 0, 255})) << "the old shader is drawn while it fades out";
    EXPECT_TRUE(map->getMapView()->isSwitchingShader());
    // Together with the 500 before, this makes 1001 milliseconds, just past the one-second fade.
    // The frame drawn next must end the switch and leave no shader behind.
    m_clock.advance(501);
    drawFrame(camera);
    EXPECT_FALSE(map->getMapView()->isSwitchingShader());
    EXPECT_EQ(map->getMapView()->getShader(), nullptr);
    m_clock.advance(1);
    drawFrame(camera);
    EXPECT_TRUE(rgbNear(readPixel(120, 88), {39, 76, 165, 255})) << "no shader, full opacity";
    // The shader manager is global, so the test program is removed for the tests that follow.
    g_shaders.clear();
}

} // namespace
} // namespace viewtest
