// The framework owners' script interfaces outside the application: one function per owner, each
// holding that owner's whole list of bindings, run by registerAll in the order of the interface
// (tests/script/bindings/framework_bindings.txt).
#pragma once

namespace frameworkbindings {

// Every framework owner's list in that order, the application's and the widget system's included:
// what Application::registerLuaFunctions runs (framework.cpp).
void registerAll();
// The global helper functions (torect, iptostring, regexMatch, ...), before every owner.
void registerGlobals();
// g_platform.
void registerPlatform();
// g_crypt.
void registerCrypt();
// g_clock.
void registerClock();
// g_logger.
void registerLogger();
// The class LoginHttp.
void registerLoginHttp();
// g_http.
void registerHttp();
// g_modules.
void registerModules();
// g_dispatcher.
void registerDispatcher();
// g_resources.
void registerResources();
// g_stats.
void registerStats();
// g_proxy.
void registerProxy();
// The class Module.
void registerModule();
// The classes Event and ScheduledEvent (after Event, its base).
void registerEvent();
void registerScheduledEvent();

} // namespace frameworkbindings
