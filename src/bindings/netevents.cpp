// The network layer's script events: each raises the object's own handler field, through the cached
// object event call, with the arguments the network layer hands over. Raised on the logic thread.
#include "bindings/neteventhooks.h"

#include "net/connection.h"
#include "net/inputmessage.h"
#include "net/protocol.h"
#include "net/scriptevents.h"
#include "net/server.h"
#include "script/luainterface.h"

void frameworkbindings::registerNetEvents()
{
    g_netScriptEvents.protocolConnect = [](const ProtocolPtr& protocol) { protocol->callLuaField("onConnect"); };
    g_netScriptEvents.protocolRecv = [](const ProtocolPtr& protocol, const InputMessagePtr& message) {
        protocol->callLuaField("onRecv", message);
    };
    g_netScriptEvents.protocolError = [](const ProtocolPtr& protocol, const std::string& text, int code) {
        protocol->callLuaField("onError", text, code);
    };
    g_netScriptEvents.serverAccept = [](const ServerPtr& server, const ConnectionPtr& connection,
                                        const std::string& text, int code) {
        server->callLuaField("onAccept", connection, text, code);
    };
}
