// Hands the framework's script interface to the application, which sits below the bindings and so
// cannot name them. Compiled into every program that links the bindings library: in the archive, a
// file that nothing calls would be left out of the program.
#include "app/application.h"
#include "bindings/frameworkbindings.h"

namespace {

// Before main, and before any static object could start the application: the hook is constant
// initialised, so the order of static initialisers does not matter.
[[gnu::constructor]] void installScriptInterface()
{
    Application::setScriptInterface(&frameworkbindings::registerAll);
}

} // namespace
