// Script interface of the game setup (g_gameConfig): the values the setup file gave and its fonts.
#include "client/bindings/clientbindings.h"

#include "app/gameconfig.h"
#include "script/luainterface.h"

// Creates one script table and fills it with rows, each pairing a script name with a GameConfig
// member function and the single object it runs on. Because the object is fixed here, a script
// passes none of its own. Apart from loadFonts and setLastSupportedVersion the rows are queries.
void clientbindings::registerGameConfig()
{
    // Views a string literal, whose characters last for the whole run, so the name stays valid
    // after this function returns.
    constexpr std::string_view t = "g_gameConfig";
    GameConfig* const config = &g_gameConfig;
    g_lua.createGlobalTable(t);
    g_lua.bindScriptSingletonMethod(t, "loadFonts", &GameConfig::loadFonts, config);
    g_lua.bindScriptSingletonMethod(t, "getSpriteSize", &GameConfig::getSpriteSize, config);
    g_lua.bindScriptSingletonMethod(t, "isDrawingInformationByWidget", &GameConfig::isDrawingInformationByWidget, config);
    g_lua.bindScriptSingletonMethod(t, "isAdjustCreatureInformationBasedCropSize",
                                    &GameConfig::isAdjustCreatureInformationBasedCropSize, config);
    g_lua.bindScriptSingletonMethod(t, "isUseCropSizeForUIDraw", &GameConfig::isUseCropSizeForUIDraw, config);
    g_lua.bindScriptSingletonMethod(t, "isExtendedViewUI", &GameConfig::isExtendedViewUI, config);
    g_lua.bindScriptSingletonMethod(t, "getShieldBlinkTicks", &GameConfig::getShieldBlinkTicks, config);
    g_lua.bindScriptSingletonMethod(t, "getCreatureNameFontName", &GameConfig::getCreatureNameFontName, config);
    g_lua.bindScriptSingletonMethod(t, "getAnimatedTextFontName", &GameConfig::getAnimatedTextFontName, config);
    g_lua.bindScriptSingletonMethod(t, "getStaticTextFontName", &GameConfig::getStaticTextFontName, config);
    g_lua.bindScriptSingletonMethod(t, "getWidgetTextFontName", &GameConfig::getWidgetTextFontName, config);
    // The one setter in the table; the other setup values can be read here but not replaced.
    g_lua.bindScriptSingletonMethod(t, "setLastSupportedVersion", &GameConfig::setLastSupportedVersion, config);
}
