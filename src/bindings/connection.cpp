// Script face of a network connection (Connection): what a Server hands to onAccept and a Protocol
// holds.
#include "bindings/netbindings.h"

#include "net/connection.h"
#include "script/luainterface.h"

void netbindings::registerConnection()
{
    g_lua.registerScriptClass<Connection>();
    // Unsigned, first octet in the lowest byte: the number stringtoip gives for the same address.
    g_lua.bindScriptMethod<Connection>("getIp", &Connection::getIp);
}
