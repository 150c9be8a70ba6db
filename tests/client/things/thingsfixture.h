// A catalogue under test: a fresh script state with the client's script interface, a real PhysicsFS
// tree over a temporary folder for the dat files, a game double for the client version and features,
// and g_things brought to its initial state.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/graphicalapplication.h"
#include "client/client.h"
#include "client/clientdoubles.h"
#include "client/things/datformat.h"
#include "client/things/thingtypemanager.h"
#include "core/logger.h"
#include "platform/tempdir.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"
#include "support/datwriter.h"
#include "support/logmark.h"

class ThingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LuaInterface::designateLuaThread(-1);
        g_lua.init();
        g_app.registerLuaFunctions();
        g_client.registerLuaFunctions();
        g_resources.init("things_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_tmp.path().generic_string()));
        g_client.setGame(m_game);
        g_things.init();
    }

    void TearDown() override
    {
        g_things.terminate();
        g_client.resetServices();
        g_resources.terminate();
        g_lua.terminate();
    }

    // The session the writer's layout describes (signed displacement apart, which only the reader sees).
    void useLayout(const testdat::Layout& layout, bool signedDisplacement = false)
    {
        m_game->clientVersion = layout.clientVersion;
        m_game->features.clear();
        if (layout.spriteIds32)
            m_game->features[kFeatureSpriteIds32] = true;
        if (layout.frameAnimators)
            m_game->features[kFeatureFrameAnimators] = true;
        if (layout.frameGroups)
            m_game->features[kFeatureFrameGroups] = true;
        if (signedDisplacement)
            m_game->features[kFeatureSignedDisplacement] = true;
    }

    // Writes the bytes as <name>.dat in the searched folder and loads "/<name>".
    bool load(const std::string& name, const std::string& bytes)
    {
        m_tmp.write(name + ".dat", bytes);
        return g_things.loadDat("/" + name);
    }

    const ThingType& item(uint16_t id) { return *g_things.getThingType(id, ThingCategoryItem); }

    void runLua(const std::string& code)
    {
        ASSERT_EQ(luaL_loadbuffer(g_lua.getState(), code.data(), code.size(), "test"), 0) << g_lua.popString();
        try {
            g_lua.protectedCall(0, 0);
        } catch (const LuaException& e) {
            ADD_FAILURE() << e.what();
        }
    }
    std::string luaGlobal(const char* name)
    {
        g_lua.getGlobal(name);
        return g_lua.popString();
    }

    CallLog m_log;
    std::shared_ptr<FakeGame> m_game = std::make_shared<FakeGame>(m_log);
    TempDir m_tmp;
};
