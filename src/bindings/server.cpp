// Script face of the listening socket (Server), one line per binding.
#include "bindings/netbindings.h"

#include "net/server.h"
#include "script/luainterface.h"

void netbindings::registerServer()
{
    g_lua.registerScriptClass<Server>();
    // A port that cannot be opened gives nil, with the failure logged once by Server::create.
    g_lua.bindScriptStaticFunction<Server>("create", &Server::create);
    g_lua.bindScriptMethod<Server>("close", &Server::close);
    g_lua.bindScriptMethod<Server>("isOpen", &Server::isOpen);
    g_lua.bindScriptMethod<Server>("acceptNext", &Server::acceptNext);
}
