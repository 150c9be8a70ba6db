// Thing effects drawn through their type into a real pool and read back: the direction picks the x
// pattern, the direction's offset moves the sprite, the light lands at the unmoved point.
#include <gtest/gtest.h>

#include "../../graphics/gltest.h"
#include "app/graphicalapplication.h"
#include "client/client.h"
#include "client/clientdoubles.h"
#include "client/things/spritemanager.h"
#include "client/things/thingtypemanager.h"
#include "client/view/lightview.h"
#include "client/world/attachedeffect.h"
#include "graphics/drawpoolmanager.h"
#include "platform/tempdir.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"
#include "support/glstage.h"
#include "support/manualclock.h"
#include "support/sprwriter.h"

namespace {

// Draws attached effects through a real pool and checks both the pixels on screen and the light
// sources collected on the way. SetUp registers effect type 1 with four sprites of different
// colours, so the colour of a pixel tells which direction was drawn. Each test hands its draw call
// to drawFrame, which clears the screen, fills the LIGHT pool and draws it, and only then reads
// pixels.
class ThingEffectGlTest : public GlTest
{
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        LuaInterface::designateLuaThread(-1);
        g_lua.init();
        g_resources.init("world_gl_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_tmp.path().generic_string()));
        g_client.setGame(m_game);
        g_things.init();
        glstage::openDrawPools(kSize);
        // One 32 x 32 sprite per direction 0..3: red, green, blue, white.
        testspr::SprWriter writer;
        writer.addSolid(0, 1024, 255, 0, 0).addSolid(0, 1024, 0, 255, 0).addSolid(0, 1024, 0, 0, 255).addSolid(0, 1024, 255, 255, 255);
        m_tmp.write("things.spr", writer.bytes());
        ASSERT_TRUE(g_sprites.loadSpr("/things"));
        auto type = std::make_shared<ThingType>();
        type->setIdentity(1, ThingCategoryEffect);
        type->setSize(Size(1, 1));
        type->setGrid(1, 4, 1, 1, 1);
        // Direction n shows the sprite at index n of this list: direction 0 is id 1 (red) and
        // direction 2 is id 3 (blue).
        type->setSprites({1, 2, 3, 4});
        auto& effects = g_things.editThingTypes(ThingCategoryEffect);
        effects.resize(2);
        effects[1] = type;
    }
    void TearDown() override
    {
        g_drawPool.terminate();
        g_sprites.unload();
        g_app.setLoadingAsyncTexture(false);
        g_things.terminate();
        g_client.resetServices();
        g_resources.terminate();
        g_lua.terminate();
        GlTest::TearDown();
    }

    // The light pool is drawn straight to the screen and writes no alpha: colours only.
    void drawFrame(const std::function<void()>& draw)
    {
        // Clearing first keeps the sprite of an earlier drawFrame in the same test from being read
        // as part of this one.
        glClear(GL_COLOR_BUFFER_BIT);
        g_drawPool.preDraw(DrawPoolType::LIGHT, draw);
        g_drawPool.draw();
    }
    // Sets alpha to 0 on both sides, so near() can differ on the colours alone.
    static ::testing::AssertionResult rgbNear(const Rgba& actual, const Rgba& expected)
    {
        return near({actual[0], actual[1], actual[2], 0}, {expected[0], expected[1], expected[2], 0});
    }

    ManualClock m_clock;
    CallLog m_log;
    std::shared_ptr<FakeGame> m_game = std::make_shared<FakeGame>(m_log);
    TempDir m_tmp;
};

TEST_F(ThingEffectGlTest, DirectionPicksThePatternAndItsOffset)
{
    const AttachedEffectPtr effect = AttachedEffect::create(1, ThingCategoryEffect);
    ASSERT_TRUE(effect);
    effect->setDirection(2);
    // The offset is subtracted from the draw point: x = 50 - (-40) = 90 and y = 50 - 10 = 40. It
    // belongs to direction 2 alone.
    effect->setDirOffset(2, -40, 10);
    effect->setLight(Light{4, 180});
    LightView lights(g_drawPool.get(DrawPoolType::LIGHT));
    drawFrame([&] { EXPECT_TRUE(effect->draw(Point(50, 50), false, &lights)); });
    // dest − offset: (90, 40), blue (direction 2), 32 × 32.
    EXPECT_TRUE(rgbNear(readPixel(90, 40), {0, 0, 255, 255}));
    // The last pixel of the sprite, 90 + 31 and 40 + 31; together with the empty pixel at x = 89
    // it pins down the position and the size.
    EXPECT_TRUE(rgbNear(readPixel(121, 71), {0, 0, 255, 255}));
    EXPECT_TRUE(rgbNear(readPixel(89, 40), {0, 0, 0, 0}));
    EXPECT_TRUE(rgbNear(readPixel(60, 60), {0, 0, 0, 0})) << "nothing at the unmoved point";
    ASSERT_EQ(lights.getSources().size(), 1u);
    // The light stays at the draw point (50, 50), although the sprite went to (90, 40).
    EXPECT_EQ(lights.getSources()[0].x, 50);
    EXPECT_EQ(lights.getSources()[0].y, 50);
    EXPECT_EQ(lights.getSources()[0].intensity, 4);

    effect->setDirection(0);
    // Passing no light view is allowed: the sprite is still drawn. At (50, 50) it covers 50 to 81
    // on both axes, so (60, 60) now lies inside it.
    drawFrame([&] { effect->draw(Point(50, 50), false, nullptr); });
    EXPECT_TRUE(rgbNear(readPixel(60, 60), {255, 0, 0, 255})) << "direction 0 has no offset";
}

TEST_F(ThingEffectGlTest, LightPassAddsLightsAndDrawsNoSprite)
{
    const AttachedEffectPtr effect = AttachedEffect::create(1, ThingCategoryEffect);
    effect->setLight(Light{2, 30});
    LightView lights(g_drawPool.get(DrawPoolType::LIGHT));
    drawFrame([&] { effect->drawLight(Point(20, 30), &lights); });
    // This point lies 5 pixels inside the square a sprite at (20, 30) would cover. None of the
    // four sprites is black, so a black pixel means no sprite was drawn.
    EXPECT_TRUE(rgbNear(readPixel(25, 35), {0, 0, 0, 0}));
    ASSERT_EQ(lights.getSources().size(), 1u);
    EXPECT_EQ(lights.getSources()[0].x, 20);
    EXPECT_EQ(lights.getSources()[0].color, 30);
}

} // namespace
