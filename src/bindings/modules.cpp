// The script face of the modules: the table g_modules and the class Module, one line per binding.
#include "resources/modulemanager.h"
#include "bindings/frameworkbindings.h"
#include "script/luainterface.h"

// Gives scripts two ways into the module system: registerModules fills a global table whose
// functions run on the one shared g_modules object, and registerModule sets up the class whose
// methods run on whichever Module object a script holds. Both keep the same order, first the table
// or class, then the names put into it. No adapter functions stand in between, so the parameters a
// script passes are those the native member declares.
void frameworkbindings::registerModules()
{
    g_lua.createGlobalTable("g_modules");
    g_lua.bindScriptSingletonMethod("g_modules", "discoverModules", &ModuleManager::discoverModules, &g_modules);
    g_lua.bindScriptSingletonMethod("g_modules", "autoLoadModules", &ModuleManager::autoLoadModules, &g_modules);
    g_lua.bindScriptSingletonMethod("g_modules", "discoverModule", &ModuleManager::discoverModule, &g_modules);
    g_lua.bindScriptSingletonMethod("g_modules", "ensureModuleLoaded", &ModuleManager::ensureModuleLoaded, &g_modules);
    g_lua.bindScriptSingletonMethod("g_modules", "unloadModules", &ModuleManager::unloadModules, &g_modules);
    g_lua.bindScriptSingletonMethod("g_modules", "reloadModules", &ModuleManager::reloadModules, &g_modules);
    g_lua.bindScriptSingletonMethod("g_modules", "getModule", &ModuleManager::getModule, &g_modules);
    g_lua.bindScriptSingletonMethod("g_modules", "getModules", &ModuleManager::getModules, &g_modules);
    g_lua.bindScriptSingletonMethod("g_modules", "getCurrentModule", &ModuleManager::getCurrentModule, &g_modules);
    g_lua.bindScriptSingletonMethod("g_modules", "enableAutoReload", &ModuleManager::enableAutoReload, &g_modules);
}

// The string in each row is the name scripts look up, and the compiler checks only the member
// pointer beside it: renaming a member breaks the build here, while changing a string shows up
// only when a script calls the old name.
void frameworkbindings::registerModule()
{
    g_lua.registerScriptClass<Module>();
    g_lua.bindScriptMethod<Module>("load", &Module::load);
    g_lua.bindScriptMethod<Module>("reload", &Module::reload);
    g_lua.bindScriptMethod<Module>("canReload", &Module::canReload);
    g_lua.bindScriptMethod<Module>("canUnload", &Module::canUnload);
    g_lua.bindScriptMethod<Module>("isLoaded", &Module::isLoaded);
    g_lua.bindScriptMethod<Module>("isReloadble", &Module::isReloadble);
    g_lua.bindScriptMethod<Module>("isSandboxed", &Module::isSandboxed);
    g_lua.bindScriptMethod<Module>("isAutoLoad", &Module::isAutoLoad);
    g_lua.bindScriptMethod<Module>("unload", &Module::unload);
    g_lua.bindScriptMethod<Module>("getDescription", &Module::getDescription);
    g_lua.bindScriptMethod<Module>("getName", &Module::getName);
    g_lua.bindScriptMethod<Module>("getAuthor", &Module::getAuthor);
    g_lua.bindScriptMethod<Module>("getWebsite", &Module::getWebsite);
    g_lua.bindScriptMethod<Module>("getVersion", &Module::getVersion);
    // The one row bound through the raw form instead of bindScriptMethod, so keep that call when
    // copying or moving rows.
    g_lua.bindScriptRawMethod<Module>("getSandbox", &Module::getSandbox);
    g_lua.bindScriptMethod<Module>("getAutoLoadPriority", &Module::getAutoLoadPriority);
}
