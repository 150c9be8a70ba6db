// Script interface of the font registry (g_fonts).
#include <string_view>

#include "bindings/graphicsbindings.h"
#include "script/luainterface.h"
#include "text/fontmanager.h"

void graphicsbindings::registerFonts()
{
    constexpr std::string_view t = "g_fonts";
    FontManager* const fonts = &g_fonts;
    g_lua.createGlobalTable(t);
    g_lua.bindScriptSingletonMethod(t, "clearFonts", &FontManager::clearFonts, fonts);
    g_lua.bindScriptSingletonMethod(t, "importFont", &FontManager::importFont, fonts);
    g_lua.bindScriptSingletonMethod(t, "importFontWithSize", &FontManager::importFontWithSize, fonts);
    g_lua.bindScriptSingletonMethod(t, "fontExists", &FontManager::fontExists, fonts);
}
