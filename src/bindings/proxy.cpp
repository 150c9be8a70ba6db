// Script interface of the relay proxies (g_proxy).
#include "net/proxymanager.h"
#include "bindings/frameworkbindings.h"
#include "script/luainterface.h"

// Fills the script table g_proxy with calls that run on the single native g_proxy object, so
// scripts work on the same proxy manager as native code. The table is created before the rows that
// add to it, and each row pairs a script name with one member.
void frameworkbindings::registerProxy()
{
    constexpr std::string_view t = "g_proxy";
    ProxyManager* const proxy = &g_proxy;
    g_lua.createGlobalTable(t);
    g_lua.bindScriptSingletonMethod(t, "addProxy", &ProxyManager::addProxy, proxy);
    g_lua.bindScriptSingletonMethod(t, "removeProxy", &ProxyManager::removeProxy, proxy);
    g_lua.bindScriptSingletonMethod(t, "clear", &ProxyManager::clear, proxy);
    g_lua.bindScriptSingletonMethod(t, "setMaxActiveProxies", &ProxyManager::setMaxActiveProxies, proxy);
    g_lua.bindScriptSingletonMethod(t, "getProxies", &ProxyManager::getProxies, proxy);
    g_lua.bindScriptSingletonMethod(t, "getProxiesDebugInfo", &ProxyManager::getProxiesDebugInfo, proxy);
    g_lua.bindScriptSingletonMethod(t, "getPing", &ProxyManager::getPing, proxy);
}
