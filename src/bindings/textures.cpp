// Script interface of the texture cache (g_textures).
#include <string_view>

#include "bindings/graphicsbindings.h"
#include "graphics/texturemanager.h"
#include "script/luainterface.h"

// Builds the script table g_textures over the one TextureManager object, creating the table before
// filling it, so scripts work on the same cache as the C++ code that uses g_textures.
void graphicsbindings::registerTextures()
{
    constexpr std::string_view t = "g_textures";
    TextureManager* const textures = &g_textures;
    g_lua.createGlobalTable(t);
    g_lua.bindScriptSingletonMethod(t, "preload", &TextureManager::preload, textures);
    g_lua.bindScriptSingletonMethod(t, "clearCache", &TextureManager::clearCache, textures);
    g_lua.bindScriptSingletonMethod(t, "liveReload", &TextureManager::liveReload, textures);
}
