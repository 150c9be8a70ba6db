// Script interface of the minimap (g_minimap): its colours per floor, the QXMM file and image import.
#include "client/bindings/clientbindings.h"

#include "client/script/worldreaders.h"
#include "client/world/minimap.h"
#include "script/luainterface.h"

void clientbindings::registerMinimap()
{
    constexpr std::string_view t = "g_minimap";
    Minimap* const minimap = &g_minimap;
    g_lua.createGlobalTable(t);
    g_lua.bindScriptSingletonMethod(t, "clean", &Minimap::clean, minimap);
    g_lua.bindScriptSingletonMethod(t, "loadImage", &Minimap::loadImage, minimap);
    g_lua.bindScriptSingletonMethod(t, "saveImage", &Minimap::saveImage, minimap);
    g_lua.bindScriptSingletonMethod(t, "loadQxmm", &Minimap::loadQxmm, minimap);
    g_lua.bindScriptSingletonMethod(t, "saveQxmm", &Minimap::saveQxmm, minimap);
}
