// Script interface of the application object (g_app), and the order in which the application
// registers the script interface of the framework.
#include "core/app/appbindings.h"

#include "core/app/application.h"
#include "resources/modulemanager.h"
#include "script/luainterface.h"

void Application::registerLuaFunctions()
{
    // Runs first, so the g_app table exists before the configuration, logger and module bindings
    // are registered.
    appbindings::registerApplication();
    appbindings::registerConfigs();
    appbindings::registerLogger();
    registerModuleBindings();
}

void appbindings::registerApplication()
{
    constexpr std::string_view t = "g_app";
    // The bindings act on the global application, whichever object registerLuaFunctions was called
    // on.
    Application* const app = &g_app;
    // Must come before the bindings, since each of them names this table as the place its method
    // goes.
    g_lua.createGlobalTable(t);
    // The string is the name scripts call and the member pointer is what runs, so renaming the C++
    // method alone leaves scripts working, while changing the string breaks them. A method added
    // here must not be overloaded, or it needs a cast to pick one overload.
    g_lua.bindScriptSingletonMethod(t, "setName", &Application::setName, app);
    g_lua.bindScriptSingletonMethod(t, "setCompactName", &Application::setCompactName, app);
    g_lua.bindScriptSingletonMethod(t, "setOrganizationName", &Application::setOrganizationName, app);
    g_lua.bindScriptSingletonMethod(t, "isRunning", &Application::isRunning, app);
    g_lua.bindScriptSingletonMethod(t, "isStopping", &Application::isStopping, app);
    g_lua.bindScriptSingletonMethod(t, "getName", &Application::getName, app);
    g_lua.bindScriptSingletonMethod(t, "getCompactName", &Application::getCompactName, app);
    g_lua.bindScriptSingletonMethod(t, "getVersion", &Application::getVersion, app);
    g_lua.bindScriptSingletonMethod(t, "getBuildCompiler", &Application::getBuildCompiler, app);
    g_lua.bindScriptSingletonMethod(t, "getBuildDate", &Application::getBuildDate, app);
    g_lua.bindScriptSingletonMethod(t, "getBuildRevision", &Application::getBuildRevision, app);
    g_lua.bindScriptSingletonMethod(t, "getBuildCommit", &Application::getBuildCommit, app);
    g_lua.bindScriptSingletonMethod(t, "getBuildType", &Application::getBuildType, app);
    g_lua.bindScriptSingletonMethod(t, "getBuildArch", &Application::getBuildArch, app);
    g_lua.bindScriptSingletonMethod(t, "getOs", &Application::getOs, app);
    g_lua.bindScriptSingletonMethod(t, "getStartupOptions", &Application::getStartupOptions, app);
    // From here on scripts can end or restart the client, not just query or name it.
    g_lua.bindScriptSingletonMethod(t, "exit", &Application::exit, app);
    g_lua.bindScriptSingletonMethod(t, "restart", &Application::restart, app);
    g_lua.bindScriptSingletonMethod(t, "isEncrypted", &Application::isEncrypted, app);
}
