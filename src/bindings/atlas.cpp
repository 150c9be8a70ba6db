// Script interface of the texture atlases of the draw pools (g_atlas).
#include <string_view>

#include "bindings/graphicsbindings.h"
#include "graphics/drawpoolmanager.h"
#include "script/luainterface.h"

void graphicsbindings::registerAtlas()
{
    constexpr std::string_view t = "g_atlas";
    DrawPoolManager* const pools = &g_drawPool;
    g_lua.createGlobalTable(t);
    g_lua.bindScriptSingletonMethod(t, "getStats", &DrawPoolManager::getStats, pools);
}
