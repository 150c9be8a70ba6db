// Script face of the framed message endpoint (Protocol), one line per binding.
#include "bindings/netbindings.h"

#include <string>
#include <string_view>

#include "core/exception.h"
#include "net/protocol.h"
#include "script/luainterface.h"

void netbindings::registerProtocol()
{
    g_lua.registerScriptClass<Protocol>();
    g_lua.bindScriptStaticFunction<Protocol>("create", [] { return std::make_shared<Protocol>(); });
    // The host as a view: a resolver stops at a zero byte, so the name checked is the name used.
    // The port read whole, so that one outside 0-65535 is refused rather than wrapped.
    g_lua.bindScriptMethod<Protocol>("connect", [](Protocol* protocol, std::string_view host, int64_t port) {
        protocol->connect(std::string(host), port);
    });
    g_lua.bindScriptMethod<Protocol>("disconnect", &Protocol::disconnect);
    g_lua.bindScriptMethod<Protocol>("isConnected", &Protocol::isConnected);
    g_lua.bindScriptMethod<Protocol>("isConnecting", &Protocol::isConnecting);
    g_lua.bindScriptMethod<Protocol>("getConnection", &Protocol::getConnection);
    g_lua.bindScriptMethod<Protocol>("setConnection", &Protocol::setConnection);
    // Protocol::send frames the message in place: a script's nil is refused before it gets there.
    g_lua.bindScriptMethod<Protocol>("send", [](Protocol* protocol, const OutputMessagePtr& message, bool raw) {
        if (!message)
            throw stdext::exception("Protocol.send needs an OutputMessage");
        protocol->send(message, raw);
    });
    g_lua.bindScriptMethod<Protocol>("recv", &Protocol::recv);
    g_lua.bindScriptMethod<Protocol>("setXteaKey", &Protocol::setXteaKey);
    g_lua.bindScriptMethod<Protocol>("getXteaKey", &Protocol::getXteaKey);
    g_lua.bindScriptMethod<Protocol>("generateXteaKey", &Protocol::generateXteaKey);
    g_lua.bindScriptMethod<Protocol>("enableXteaEncryption", &Protocol::enableXteaEncryption);
    g_lua.bindScriptMethod<Protocol>("enabledSequencedPackets", &Protocol::enabledSequencedPackets);
    g_lua.bindScriptMethod<Protocol>("enableChecksum", &Protocol::enableChecksum);
}
