// The framework owners' script interfaces outside the application: one function per owner, each
// holding that owner's whole list of bindings, run by Application::registerLuaFunctions in the order
// of the interface (tests/script/bindings/framework_bindings.txt).
#pragma once

namespace frameworkbindings {

// g_logger.
void registerLogger();
// g_modules.
void registerModules();
// The class Module.
void registerModule();

} // namespace frameworkbindings
