// Script interface of the attached-effect registry (g_attachedEffects): templates by id, handed out
// as copies.
#include "client/bindings/clientbindings.h"

#include "client/world/attachedeffect.h"
#include "client/world/attachedeffectmanager.h"
#include "script/luainterface.h"

// Publishes the one global effect manager as a script table, so scripts call its functions without
// holding an object.
void clientbindings::registerAttachedEffects()
{
    constexpr std::string_view t = "g_attachedEffects";
    // The rows keep this address rather than a copy, so whatever scripts register or remove is
    // seen by native code using the same manager.
    AttachedEffectManager* const effects = &g_attachedEffects;
    g_lua.createGlobalTable(t);
    g_lua.bindScriptSingletonMethod(t, "getById", &AttachedEffectManager::getById, effects);
    g_lua.bindScriptSingletonMethod(t, "registerByThing", &AttachedEffectManager::registerByThing, effects);
    g_lua.bindScriptSingletonMethod(t, "registerByImage", &AttachedEffectManager::registerByImage, effects);
    g_lua.bindScriptSingletonMethod(t, "remove", &AttachedEffectManager::remove, effects);
    g_lua.bindScriptSingletonMethod(t, "clear", &AttachedEffectManager::clear, effects);
}
