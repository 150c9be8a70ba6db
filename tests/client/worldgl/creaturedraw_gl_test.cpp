// Creatures drawn through real pools and read back: a solid red look is red at its centre, a marked
// one is painted in its mark colour by the tinted pass, and the health fill sits inside its frame.
#include <gtest/gtest.h>

#include "../../graphics/gltest.h"
#include "app/graphicalapplication.h"
#include "client/client.h"
#include "client/clientdoubles.h"
#include "client/things/spritemanager.h"
#include "client/things/thingtypemanager.h"
#include "client/world/creature.h"
#include "graphics/drawpoolmanager.h"
#include "platform/tempdir.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"
#include "support/glstage.h"
#include "support/manualclock.h"
#include "support/sprwriter.h"

namespace {

// Builds a creature whose look is a single red sprite, draws it through the draw pools into the GL
// test surface and compares pixels read back. SetUp writes a sprite file to a temporary folder,
// loads it, and enters a type using that sprite at creature id 2, which the creature's outfit then
// names. Tests draw through drawFrame, which clears, records and flushes one pool, so the pixels
// read afterwards come from that frame alone.
class CreatureDrawGlTest : public GlTest
{
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        LuaInterface::designateLuaThread(-1);
        g_lua.init();
        g_lua.registerScriptClass<AttachableObject, LuaObject>();
        g_lua.registerScriptClass<Thing, AttachableObject>();
        g_lua.registerScriptClass<Creature, Thing>();
        g_resources.init("creature_gl_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_tmp.path().generic_string()));
        g_client.setGame(m_game);
        g_things.init();
        glstage::openDrawPools(kSize);
        testspr::SprWriter writer;
        // 1024 pixels fill one 32 × 32 sprite. Drawn at 100, 100, its middle falls on 116, 116,
        // the point the look test reads.
        writer.addSolid(0, 1024, 255, 0, 0);
        m_tmp.write("things.spr", writer.bytes());
        // The file must be written before this call, and the search path added above is what lets
        // "/things" resolve to the temporary folder.
        ASSERT_TRUE(g_sprites.loadSpr("/things"));
        auto type = std::make_shared<ThingType>();
        type->setIdentity(2, ThingCategoryCreature);
        type->setSize(Size(1, 1));
        type->setGrid(1, 4, 1, 1, 1);
        // The 1 × 4 × 1 × 1 × 1 grid needs four sprite ids. They are the same sprite, so the
        // creature looks alike whichever way it faces.
        type->setSprites({1, 1, 1, 1});
        auto& list = g_things.editThingTypes(ThingCategoryCreature);
        // Index and id must match, so the list is set to three entries and the new type goes in
        // slot 2. New slots share the type in slot 0, which must therefore already exist.
        list.resize(3, list[0]);
        list[2] = type;
        m_creature = std::make_shared<Creature>();
        Outfit outfit;
        outfit.setCategory(ThingCategoryCreature);
        outfit.setId(2);
        m_creature->setOutfit(outfit);
        m_creature->setPosition(Position(100, 100, 7));
        m_creature->setHealthPercent(100);
    }
    void TearDown() override
    {
        // The creature goes first, while the script state and the type it uses are still there;
        // the services then close, with the script state last among them.
        m_creature.reset();
        g_drawPool.terminate();
        g_sprites.unload();
        g_things.terminate();
        g_client.resetServices();
        g_resources.terminate();
        g_lua.terminate();
        GlTest::TearDown();
    }

    void drawFrame(DrawPoolType type, const std::function<void()>& draw)
    {
        // Without the clear, pixels of an earlier frame would remain, and the second draw in the
        // tint test would be judged over the first.
        glClear(GL_COLOR_BUFFER_BIT);
        g_drawPool.preDraw(type, draw);
        g_drawPool.draw();
    }
    static ::testing::AssertionResult rgbNear(const Rgba& actual, const Rgba& expected)
    {
        // Alpha is set to 0 on both sides, so only the colour channels are compared.
        return near({actual[0], actual[1], actual[2], 0}, {expected[0], expected[1], expected[2], 0});
    }

    ManualClock m_clock;
    CallLog m_log;
    std::shared_ptr<FakeGame> m_game = std::make_shared<FakeGame>(m_log);
    TempDir m_tmp;
    CreaturePtr m_creature;
};

TEST_F(CreatureDrawGlTest, SolidLookAndItsTint)
{
    drawFrame(DrawPoolType::MAP, [&] { m_creature->draw(Point(100, 100), true, nullptr); });
    EXPECT_TRUE(rgbNear(readPixel(116, 116), {255, 0, 0, 255})) << "red at the look's centre";
    EXPECT_TRUE(near(readPixel(90, 90), {0, 0, 0, 0})) << "nothing outside the look";

    m_creature->setMarked("#00ff00");
    drawFrame(DrawPoolType::MAP, [&] { m_creature->draw(Point(100, 100), true, nullptr); });
    const Rgba marked = readPixel(116, 116);
    // The unmarked look has no green at all, so green above 60 can only come from the mark. The
    // check is a lower bound, not an exact blend.
    EXPECT_GT(marked[1], 60) << "the tinted pass paints the mark colour over the look";
}

TEST_F(CreatureDrawGlTest, HealthFillInsideItsFrame)
{
    MapPosInfo info;
    info.rect = Rect(0, 0, kSize, kSize);
    info.camera = Position(100, 100, 7);
    info.awareRange = {8, 6, 9, 7};
    // A white ground under the bar, so its black frame shows against it.
    drawFrame(DrawPoolType::CREATURE_INFORMATION, [&] {
        g_drawPool.addFilledRect(Rect(80, 80, 80, 40), Color::white);
        // The creature's name was left unset, and the pixel positions below depend on that empty
        // name and on full health, which stretches the fill to the frame's inner edge.
        m_creature->drawInformation(info, Point(100, 100), 0x04);
    });
    // Anchor (116, 98) with an empty name: the bar is 100..130 x 98..101, its fill 101..129 x 99..100.
    EXPECT_TRUE(rgbNear(readPixel(115, 99), {0, 188, 0, 255})) << "the fill";
    // This is the fill's lower left pixel. The bar measures 31 × 4 pixels with a border one pixel
    // wide, which leaves 29 × 2 for the fill.
    EXPECT_TRUE(rgbNear(readPixel(101, 100), {0, 188, 0, 255}));
    EXPECT_TRUE(rgbNear(readPixel(100, 98), {0, 0, 0, 255})) << "the frame's corner";
    EXPECT_TRUE(rgbNear(readPixel(130, 101), {0, 0, 0, 255}));
    EXPECT_TRUE(rgbNear(readPixel(115, 101), {0, 0, 0, 255})) << "the frame below the fill";
    // One pixel left of the bar; together with the black corner at 100, 98 it fixes the left edge
    // exactly, as 130 and 131 do on the right.
    EXPECT_TRUE(rgbNear(readPixel(99, 98), {255, 255, 255, 255})) << "the ground outside the bar";
    EXPECT_TRUE(rgbNear(readPixel(131, 98), {255, 255, 255, 255}));
}

} // namespace
