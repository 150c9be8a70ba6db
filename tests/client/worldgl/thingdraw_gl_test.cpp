// Items, effects and missiles drawn through their types into the map pool, read from what the pool
// recorded: a marked item's second, one-colour draw, and the opacity each source kind records.
#include <gtest/gtest.h>

#include "../../graphics/gltest.h"
#include "app/graphicalapplication.h"
#include "client/client.h"
#include "client/clientdoubles.h"
#include "client/things/spritemanager.h"
#include "client/things/thingtypemanager.h"
#include "client/world/effect.h"
#include "client/world/item.h"
#include "client/world/map.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/painter.h"
#include "platform/tempdir.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"
#include "support/glstage.h"
#include "support/manualclock.h"
#include "support/sprwriter.h"

namespace {

// Draws items, effects and missiles and then checks the draw objects recorded in the map pool,
// without reading pixels back. SetUp registers one red 32 x 32 sprite as type 1 of the item,
// effect and missile categories and leaves the MAP pool selected, so what the tests draw is
// recorded there. The tests then compare the result of recorded() by index. TearDown ends the
// global services and restores the opacities, because those globals outlive a single test.
class ThingDrawGlTest : public GlTest
{
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        LuaInterface::designateLuaThread(-1);
        g_lua.init();
        g_resources.init("world_gl_tests");
        // The folder must be on the search path before loadSpr runs, as things.spr is written
        // there and then asked for as "/things".
        ASSERT_TRUE(g_resources.addSearchPath(m_tmp.path().generic_string()));
        g_client.setGame(m_game);
        g_things.init();
        g_dispatcher.init(2);
        glstage::openDrawPools(kSize);
        testspr::SprWriter writer;
        writer.addSolid(0, 1024, 255, 0, 0);
        m_tmp.write("things.spr", writer.bytes());
        ASSERT_TRUE(g_sprites.loadSpr("/things"));
        for (ThingCategory category : {ThingCategoryItem, ThingCategoryEffect, ThingCategoryMissile}) {
            auto type = std::make_shared<ThingType>();
            type->setIdentity(1, category);
            type->setSize(Size(1, 1));
            type->setGrid(1, 1, 1, 1, 1);
            type->setSprites({1});
            auto& list = g_things.editThingTypes(category);
            // The list holds two slots so that index 1 exists; it matches the id in setIdentity
            // and the id 1 the tests use.
            list.resize(2);
            list[1] = type;
        }
        g_map.init();
        g_drawPool.select(DrawPoolType::MAP);
    }
    void TearDown() override
    {
        // Drops the MAP selection made at the end of SetUp before the map is cleaned and the pools
        // are terminated.
        g_drawPool.select(DrawPoolType::LAST);
        g_map.clean();
        g_drawPool.terminate();
        g_dispatcher.shutdown();
        g_sprites.unload();
        g_app.setLoadingAsyncTexture(false);
        g_things.terminate();
        g_client.setCreatureSpellEffectAlpha(1.0f);
        g_client.setMissileAlpha(1.0f);
        g_client.resetServices();
        g_resources.terminate();
        g_lua.terminate();
        GlTest::TearDown();
    }

    // Copies the objects out in ascending draw order, and in recorded order within one draw order.
    // The indices in the tests therefore follow draw order first and call order second. Objects
    // without coords are skipped, so they do not shift the counts.
    static std::vector<DrawPool::DrawObject> recorded()
    {
        std::vector<DrawPool::DrawObject> out;
        const DrawPool* pool = g_drawPool.get(DrawPoolType::MAP);
        for (int order = 0; order < static_cast<int>(kDrawOrderCount); ++order)
            for (const auto& object : pool->getObjects(static_cast<DrawOrder>(order)))
                if (object.coords)
                    out.push_back(object);
        return out;
    }

    ManualClock m_clock;
    CallLog m_log;
    // The initialiser uses m_log, so m_log has to stay declared above this member.
    std::shared_ptr<FakeGame> m_game = std::make_shared<FakeGame>(m_log);
    TempDir m_tmp;
};

TEST_F(ThingDrawGlTest, MarkedItemRecordsASecondOneColourDraw)
{
    auto item = Item::create(1);
    item->draw(Point(64, 64), true, nullptr);
    item->draw(Point(64, 64), true, nullptr);
    ASSERT_EQ(recorded().size(), 1u) << "plain draws of one state share a recorded object";
    item->setMarked("#00ff00");
    // The plain part of this draw still joins the object from the first two draws, so the total
    // becomes 2 and not 3, with the mark at index 1.
    item->draw(Point(64, 64), true, nullptr);
    const auto objects = recorded();
    ASSERT_EQ(objects.size(), 2u) << "the mark adds one draw of its own";
    EXPECT_EQ(objects[1].state.shaderProgram, g_painter->getReplaceColorShader()) << "the one-colour program";
    EXPECT_EQ(objects[1].state.color.g(), 255);
    EXPECT_EQ(objects[1].state.color.r(), 0);
}

TEST_F(ThingDrawGlTest, EachSourceKindRecordsItsOpacity)
{
    // The two alphas differ from each other and from the default 1.0, so a kind that took the
    // wrong one, or none, would show.
    g_client.setCreatureSpellEffectAlpha(0.5f);
    g_client.setMissileAlpha(0.25f);
    auto effect = std::make_shared<Effect>();
    effect->setId(1);
    effect->setSource(3);
    effect->setPosition(Position(100, 100, 7));
    effect->draw(Point(64, 64), true, nullptr);
    auto missile = std::make_shared<Missile>();
    missile->setId(1);
    missile->setSource(0);
    missile->draw(Point(64, 64), true, nullptr);
    auto ownSpell = std::make_shared<Missile>();
    ownSpell->setId(1);
    ownSpell->setSource(3);
    ownSpell->draw(Point(64, 64), true, nullptr);
    const auto objects = recorded();
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_FLOAT_EQ(objects[0].state.opacity, 0.5f) << "creature spell effect";
    EXPECT_FLOAT_EQ(objects[1].state.opacity, 0.25f) << "missile kind 0: the missile alpha";
    EXPECT_FLOAT_EQ(objects[2].state.opacity, 0.5f) << "missile kind 3: the creature spell alpha";
    EXPECT_EQ(g_drawPool.get(DrawPoolType::MAP)->getDrawOrder(), DrawOrder::FIRST) << "the order is reset";
}

} // namespace
