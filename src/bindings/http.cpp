// Script interface of the HTTP service (g_http) and of the login over HTTP (the class LoginHttp).
#include "http/http.h"
#include "http/loginhttp.h"
#include "bindings/frameworkbindings.h"
#include "script/luainterface.h"

void frameworkbindings::registerLoginHttp()
{
    g_lua.registerScriptClass<LoginHttp>();
    g_lua.bindScriptStaticFunction<LoginHttp>("create", &LoginHttp::create);
    g_lua.bindScriptMethod<LoginHttp>("httpLogin", &LoginHttp::httpLogin);
}

void frameworkbindings::registerHttp()
{
    constexpr std::string_view t = "g_http";
    Http* const http = &g_http;
    g_lua.createGlobalTable(t);
    g_lua.bindScriptSingletonMethod(t, "setUserAgent", &Http::setUserAgent, http);
    g_lua.bindScriptSingletonMethod(t, "setEnableTimeOutOnReadWrite", &Http::setEnableTimeOutOnReadWrite, http);
    g_lua.bindScriptSingletonMethod(t, "addCustomHeader", &Http::addCustomHeader, http);
    g_lua.bindScriptSingletonMethod(t, "get", &Http::get, http);
    g_lua.bindScriptSingletonMethod(t, "ws", &Http::ws, http);
    g_lua.bindScriptSingletonMethod(t, "post", &Http::post, http);
    g_lua.bindScriptSingletonMethod(t, "download", &Http::download, http);
    g_lua.bindScriptSingletonMethod(t, "wsSend", &Http::wsSend, http);
    g_lua.bindScriptSingletonMethod(t, "wsClose", &Http::wsClose, http);
    g_lua.bindScriptSingletonMethod(t, "cancel", &Http::cancel, http);
}
