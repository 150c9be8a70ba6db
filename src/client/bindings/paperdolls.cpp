// Script interface of the paper-doll registry (g_paperdolls): the registered objects themselves.
#include "client/bindings/clientbindings.h"

#include "client/world/paperdoll.h"
#include "client/world/paperdollmanager.h"
#include "script/luainterface.h"

// Publishes the one global registry, through which scripts add, look up and remove paper dolls.
void clientbindings::registerPaperdolls()
{
    constexpr std::string_view t = "g_paperdolls";
    PaperdollManager* const paperdolls = &g_paperdolls;
    g_lua.createGlobalTable(t);
    g_lua.bindScriptSingletonMethod(t, "getById", &PaperdollManager::getById, paperdolls);
    // The script name differs from the member's because register is a reserved word in C++ and
    // cannot name a function.
    g_lua.bindScriptSingletonMethod(t, "register", &PaperdollManager::registerPaperdoll, paperdolls);
    g_lua.bindScriptSingletonMethod(t, "remove", &PaperdollManager::remove, paperdolls);
    g_lua.bindScriptSingletonMethod(t, "clear", &PaperdollManager::clear, paperdolls);
}
