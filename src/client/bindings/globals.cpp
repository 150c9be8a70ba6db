// The client's global script functions: outfit colours and the angle and direction between two
// positions.
#include "client/bindings/clientbindings.h"

#include "client/script/worldreaders.h"
#include "client/world/outfit.h"
#include "client/world/position.h"
#include "script/luainterface.h"

void clientbindings::registerGlobals()
{
    g_lua.bindScriptGlobalFunction("getOutfitColor", &getOutfitColor);
    g_lua.bindScriptGlobalFunction("getAngleFromPos", &getAngleFromPos);
    g_lua.bindScriptGlobalFunction("getDirectionFromPos", &getDirectionFromPos);
}
