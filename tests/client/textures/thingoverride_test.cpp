// A markup override during play: the changed type drops its built textures, so the next draw shows
// the override instead of the picture built before it.
#include <gtest/gtest.h>

#include "client/client.h"
#include "client/clientdoubles.h"
#include "client/things/spritemanager.h"
#include "client/things/thingtypemanager.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/gltest.h"
#include "platform/tempdir.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"
#include "support/sprwriter.h"

namespace {

// Checks that loading a markup override discards the textures a thing type has already built. The
// test writes a sprite file and a markup file to a temporary directory, builds the type's texture,
// loads the override and then requests the texture again. The type is shared between the test and
// the global item list, so changes made through g_things show on the test's own pointer.
class ThingOverrideTest : public GlTest
{
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        LuaInterface::designateLuaThread(-1);
        g_lua.init();
        g_resources.init("thingoverride_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_tmp.path().generic_string()));
        g_client.setGame(m_game);
        g_things.init();
        g_drawPool.createPools();
    }
    // Pools, sprites and things are released before GlTest::TearDown, while the set-up they were
    // created under still stands.
    void TearDown() override
    {
        g_drawPool.terminate();
        g_sprites.unload();
        g_things.terminate();
        g_client.resetServices();
        g_resources.terminate();
        g_lua.terminate();
        GlTest::TearDown();
    }

    // Declared before m_game, whose initializer uses it; members are built in declaration order.
    CallLog m_log;
    std::shared_ptr<FakeGame> m_game = std::make_shared<FakeGame>(m_log);
    TempDir m_tmp;
};

TEST_F(ThingOverrideTest, OverrideDropsBuiltTextures)
{
    m_tmp.write("things.spr", testspr::SprWriter().addSolid(0, 1024, 200, 0, 0).bytes());
    ASSERT_TRUE(g_sprites.loadSpr("/things"));
    auto type = std::make_shared<ThingType>();
    type->setIdentity(1, ThingCategoryItem);
    type->setSize({1, 1});
    // One layer, one pattern on each axis and one phase, so a single sprite id fills the whole
    // layout.
    type->setGrid(1, 1, 1, 1, 1);
    type->setSprites({1});
    g_things.editThingTypes(ThingCategoryItem).push_back(type);
    // This request builds the texture within the call, which gives the override something to drop.
    ASSERT_TRUE(type->getTexture(0)->texture);
    ASSERT_TRUE(type->hasTexture());

    m_tmp.write("over.qxml", "items\n  1\n    opacity: 0.5\n");
    ASSERT_TRUE(g_things.loadQxml("/over"));
    EXPECT_FLOAT_EQ(type->getOpacity(), 0.5f);
    // Without the drop, the picture built before the override would still be there.
    EXPECT_FALSE(type->hasTexture());
    EXPECT_FALSE(type->isLoading());
    EXPECT_TRUE(type->getTexture(0)->texture) << "rebuilt on the next request";
}

} // namespace
