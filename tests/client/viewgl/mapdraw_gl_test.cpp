// The map drawn through the real pools and read back from the screen: the clear colour by floor and
// a tile's fill colour, the light map over it, and the widget's transparent hole in the interface.
#include <GLES2/gl2.h>

#include <array>

#include "../view/mapviewfixture.h"
#include "client/view/uimap.h"
#include "client/world/fontedtexts.h"
#include "core/eventdispatcher.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/framebuffer.h"
#include "graphics/graphics.h"
#include "graphics/painter.h"
#include "graphics/shadermanager.h"
#include "support/glcontext.h"
#include "script/bindings/uibindings.h"

namespace viewtest {
namespace {

using Rgba = std::array<int, 4>;
constexpr int kSize = 256;

class MapDrawGlTest : public MapViewTest
{
protected:
    static void SetUpTestSuite()
    {
        static bool initialized = false;
        if (initialized || !GlContext::shared().isValid())
            return;
        initialized = true;
        g_graphics.init();
        g_renderDispatcher.init();
    }

    void SetUp() override
    {
        ASSERT_TRUE(GlContext::shared().isValid()) << GlContext::shared().error();
        MapViewTest::SetUp();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        g_graphics.setBoundFrameBuffer(0);
        g_painter = std::make_unique<Painter>(Size(kSize, kSize));
        g_painter->setAlphaWriting(true);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        g_drawPool.createPools();
        g_drawPool.createFrameBuffers();
        MapView::forgetPoolSettings();
        g_drawPool.resize(Size(kSize, kSize));
        uibindings::registerWidgets();
        registerMapWidget();
        map = UIMap::create();
    }

    void TearDown() override
    {
        if (map && !map->isDestroyed())
            map->destroy();
        map.reset();
        g_dispatcher.poll();
        g_renderDispatcher.poll();
        g_drawPool.terminate();
        g_painter.reset();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        MapViewTest::TearDown();
    }

    // One frame of the map pool (and the light pool when asked), replayed on this (the main) thread.
    void drawFrame(const Position& camera, bool lights = false, const Rect& rect = Rect(0, 0, 240, 176))
    {
        map->setCameraPosition(camera);
        map->getMapView()->preLoad(rect);
        map->draw(DrawPoolType::MAP);
        if (lights)
            map->draw(DrawPoolType::LIGHT);
        g_renderDispatcher.poll();
        glClear(GL_COLOR_BUFFER_BIT);
        g_drawPool.draw();
    }

    static Rgba readPixel(int x, int y)
    {
        std::array<uint8_t, 4> p{};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, kSize - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return {p[0], p[1], p[2], p[3]};
    }

    static ::testing::AssertionResult rgbNear(const Rgba& actual, const Rgba& expected, int tolerance = 3)
    {
        for (int i = 0; i < 3; ++i)
            if (std::abs(actual[i] - expected[i]) > tolerance)
                return ::testing::AssertionFailure() << "got (" << actual[0] << ", " << actual[1] << ", " << actual[2]
                                                     << ") expected (" << expected[0] << ", " << expected[1] << ", "
                                                     << expected[2] << ")";
        return ::testing::AssertionSuccess();
    }

    UIMapPtr map;
};

TEST_F(MapDrawGlTest, TheSeaFloorIsClearedBlueAndTheFloorBelowBlack)
{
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
    EXPECT_TRUE(rgbNear(readPixel(100, 88), {39, 76, 165, 255})) << "its neighbour is empty sea";
}

TEST_F(MapDrawGlTest, TheLightMapDarkensWhatNoLightReaches)
{
    const Position camera(100, 100, 7);
    groundSquare(camera, 10);
    for (int x = 90; x <= 110; ++x)
        for (int y = 90; y <= 110; ++y)
            g_map.getTile(Position(x, y, 7))->setFill(Color(255, 255, 255, 255));
    g_map.setLight(Light{0, 215});
    map->getMapView()->updateLight();
    drawFrame(camera, true);
    EXPECT_TRUE(rgbNear(readPixel(120, 88), {0, 0, 0, 255})) << "no light at all: black";

    g_map.setLight(Light{102, 215});
    drawFrame(camera, true);
    EXPECT_TRUE(rgbNear(readPixel(120, 88), {102, 102, 102, 255}, 6)) << "ambient 40 %";
}

TEST_F(MapDrawGlTest, TheMapShowsThroughTheInterfaceInABlackFrame)
{
    map->setRect(Rect(0, 0, 242, 178));
    g_dispatcher.poll();
    ASSERT_EQ(map->getMapRect(), Rect(1, 1, 240, 176));
    const Position camera(100, 100, 7);
    ground(camera)->setFill(Color(255, 0, 0, 255));
    g_drawPool.preDraw(DrawPoolType::FOREGROUND, [&] {
        g_drawPool.addFilledRect(Rect(0, 0, kSize, kSize), Color(0, 255, 0, 255));
        map->drawSelf(DrawPoolType::FOREGROUND);
    });
    drawFrame(camera, false, map->getMapRectInPixels());
    EXPECT_TRUE(rgbNear(readPixel(121, 89), {255, 0, 0, 255})) << "the map through the hole";
    EXPECT_TRUE(rgbNear(readPixel(60, 60), {39, 76, 165, 255}));
    EXPECT_TRUE(rgbNear(readPixel(0, 60), {0, 0, 0, 255})) << "the frame";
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
    g_mapDrawDispatcher.poll();
    ASSERT_EQ(g_map.getAnimatedTexts().size(), 1u);
    drawFrame(camera);
    map->draw(DrawPoolType::FOREGROUND_MAP);
    g_renderDispatcher.poll();
    g_drawPool.draw();

    MapView::AnimatedTextPlacement placement;
    ASSERT_TRUE(MapView::placeAnimatedText(*number, map->getMapView()->mapPositionToWidgetPoint(camera),
                                           map->getMapView()->getRect(), 0, 1000, 1.0f, false, placement));
    const Color& c = number->getColor();
    const Point inside = placement.rect.topLeft() + Point(2, 5);
    EXPECT_TRUE(rgbNear(readPixel(inside.x, inside.y), {c.r(), c.g(), c.b(), 255})) << "the glyph";
    const Point above = placement.rect.topLeft() - Point(0, 3);
    EXPECT_FALSE(rgbNear(readPixel(above.x, above.y), {c.r(), c.g(), c.b(), 255})) << "nothing above it";
    g_map.cleanTexts();
    g_mapDrawDispatcher.shutdown();
}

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
    map->setShader("green", 0.0f, 0.0f);
    EXPECT_EQ(map->getMapView()->getShader(), g_shaders.getShader("green"));
    drawFrame(camera);
    EXPECT_TRUE(rgbNear(readPixel(120, 88), {0, 255, 0, 255})) << "the shader draws the map";

    map->setShader("", 0.0f, 1.0f);
    EXPECT_TRUE(map->getMapView()->isSwitchingShader());
    m_clock.advance(500);
    drawFrame(camera);
    EXPECT_TRUE(rgbNear(readPixel(120, 88), {0, 255, 0, 255})) << "the old shader is drawn while it fades out";
    EXPECT_TRUE(map->getMapView()->isSwitchingShader());
    m_clock.advance(501);
    drawFrame(camera);
    EXPECT_FALSE(map->getMapView()->isSwitchingShader());
    EXPECT_EQ(map->getMapView()->getShader(), nullptr);
    m_clock.advance(1);
    drawFrame(camera);
    EXPECT_TRUE(rgbNear(readPixel(120, 88), {39, 76, 165, 255})) << "no shader, full opacity";
    g_shaders.clear();
}

} // namespace
} // namespace viewtest
