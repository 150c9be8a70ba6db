// Script interface of the game protocol object; everything else scripts do with it comes from its
// framework base, Protocol.
#include "client/bindings/clientbindings.h"

#include "client/protocol/protocolgame.h"
#include "script/luainterface.h"

void clientbindings::registerProtocolGame()
{
    using T = ProtocolGame;
    g_lua.registerScriptClass<T, Protocol>();
    g_lua.bindScriptStaticFunction<T>("create", [] { return std::make_shared<ProtocolGame>(); });
    g_lua.bindScriptMethod<T>("sendExtendedOpcode", &T::sendExtendedOpcode);
}
