// The module data/gamesession as the tests that play through it meet it: loaded from the repository's
// data folder through g_modules, its record of the game events read back, and the world it played in
// emptied again. Header-only; called from a test fixture with a script state up.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/things/spritemanager.h"
#include "client/things/thingtypemanager.h"
#include "client/world/map.h"
#include "resources/modulemanager.h"
#include "script/luainterface.h"

namespace mainroad {

// Discovers and loads the module; the data folder (or a copy of it) must be a resource root.
inline void loadSessionModule()
{
    const std::string code = "assert(g_modules.discoverModule('/gamesession/gamesession.qxmod'))\n"
                             "g_modules.ensureModuleLoaded('gamesession')";
    ASSERT_EQ(luaL_loadstring(g_lua.getState(), code.c_str()), 0);
    g_lua.protectedCall(0, 0);
    ASSERT_TRUE(g_modules.getModule("gamesession") && g_modules.getModule("gamesession")->isLoaded());
}

// The module unloaded, the map, sprites and thing types the session filled dropped.
inline void unloadSessionWorld()
{
    g_modules.unloadModules();
    g_map.clean();
    g_sprites.unload();
    g_things.terminate();
}

// GameSession.events, oldest first.
inline std::vector<std::string> sessionEvents()
{
    std::vector<std::string> result;
    g_lua.getGlobal("GameSession");
    g_lua.getField(-1, "events");
    const int count = static_cast<int>(lua_objlen(g_lua.getState(), -1));
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(g_lua.getState(), -1, i);
        result.push_back(g_lua.popString());
    }
    g_lua.pop(2);
    return result;
}

inline bool sessionHeard(const std::string& event)
{
    const std::vector<std::string> events = sessionEvents();
    return std::find(events.begin(), events.end(), event) != events.end();
}

} // namespace mainroad
