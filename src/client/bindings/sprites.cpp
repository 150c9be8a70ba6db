// Script interface of the sprite files (g_sprites) and the sprite sheets (g_spriteAppearances).
#include "client/bindings/clientbindings.h"

#include "client/things/spriteappearances.h"
#include "client/things/spritemanager.h"
#include "script/luainterface.h"

// Builds two independent script tables, one for the sprite files and one for the sprite sheets,
// each tied to its own global object. Loading, unloading and the loaded check are bound only for
// the first.
void clientbindings::registerSprites()
{
    constexpr std::string_view t = "g_sprites";
    SpriteManager* const sprites = &g_sprites;
    g_lua.createGlobalTable(t);
    g_lua.bindScriptSingletonMethod(t, "loadSpr", &SpriteManager::loadSpr, sprites);
    g_lua.bindScriptSingletonMethod(t, "unload", &SpriteManager::unload, sprites);
    g_lua.bindScriptSingletonMethod(t, "isLoaded", &SpriteManager::isLoaded, sprites);
    g_lua.bindScriptSingletonMethod(t, "getSprSignature", &SpriteManager::getSprSignature, sprites);
    g_lua.bindScriptSingletonMethod(t, "getSpritesCount", &SpriteManager::getSpritesCount, sprites);
}

// Binds just two exports, so through this table a script can save sprites and sheets but not load
// them.
void clientbindings::registerSpriteAppearances()
{
    constexpr std::string_view t = "g_spriteAppearances";
    SpriteAppearances* const sheets = &g_spriteAppearances;
    g_lua.createGlobalTable(t);
    // Saves one sprite; the row below saves the sheet, found by way of a sprite.
    g_lua.bindScriptSingletonMethod(t, "saveSpriteToFile", &SpriteAppearances::saveSpriteToFile, sheets);
    g_lua.bindScriptSingletonMethod(t, "saveSheetToFileBySprite", &SpriteAppearances::saveSheetToFileBySprite, sheets);
}
