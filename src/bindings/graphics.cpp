// Script interface of what the GPU reported (g_graphics).
#include <string>
#include <string_view>

#include "bindings/graphicsbindings.h"
#include "graphics/graphics.h"
#include "script/luainterface.h"

void graphicsbindings::registerGraphics()
{
    constexpr std::string_view t = "g_graphics";
    Graphics* const graphics = &g_graphics;
    g_lua.createGlobalTable(t);
    g_lua.bindScriptSingletonMethod(t, "getViewportSize", &Graphics::getViewportSize, graphics);
    g_lua.bindScriptSingletonMethod(t, "getVendor", &Graphics::getVendor, graphics);
    g_lua.bindScriptSingletonMethod(t, "getRenderer", &Graphics::getRenderer, graphics);
    g_lua.bindScriptSingletonMethod(t, "getVersion", &Graphics::getVersion, graphics);
}
