// The kinds of creature the server names, as script classes: their objects reach scripts under
// their own class names, with every method from Creature and above.
#include "client/bindings/clientbindings.h"

#include "client/world/creaturekinds.h"
#include "script/luainterface.h"

void clientbindings::registerCreatureKinds()
{
    g_lua.registerScriptClass<Player, Creature>();
    g_lua.registerScriptClass<Npc, Creature>();
    g_lua.registerScriptClass<Monster, Creature>();
}
