// The script's os.exit, replaced: the library's own calls exit() on the calling thread, which is the
// logic thread while the loops run, and the exit handlers started there wait for that very thread.
#include "bindings/appbindings.h"

#include <cstdlib>

#include "core/exception.h"
#include "core/processexit.h"
#include "script/luainterface.h"

namespace {

// os.exit([code]): no code or true ends with success, false with failure, a number with itself.
int scriptExit(LuaInterface* lua)
{
    int code = EXIT_SUCCESS;
    if (lua->isBoolean(1))
        code = lua->toBoolean(1) ? EXIT_SUCCESS : EXIT_FAILURE;
    else if (lua->isNumber(1))
        code = static_cast<int>(lua->toInteger(1));
    else if (!lua->isNone(1) && !lua->isNil(1))
        throw stdext::exception("bad argument #1 to 'exit' (number expected, got {})", lua->getValueTypeName(1));
    stdext::exitProcess(code);
}

} // namespace

void appbindings::registerOs()
{
    g_lua.bindGlobalTableFunction("os", "exit", &scriptExit);
}
