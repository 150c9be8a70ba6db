// The script error a native function's exception becomes.
#include "script/luainterface.h"

namespace {

constexpr std::string_view kCallFailed = "C++ call failed: ";
constexpr std::string_view kStdException = "C++ std::exception: ";
constexpr std::string_view kUnknownException = "Unknown C++ exception";

} // namespace

// Leaves the message as the only stack value; raising it is not done here. The stack is emptied
// before what is read, so what must not view a string that only the stack keeps alive.
void LuaInterface::pushCallError(CallError kind, std::string_view what)
{
    setTop(0);
    std::string message;
    switch (kind) {
    case CallError::Own:
        message = kCallFailed;
        message += traceback(what, 0);
        break;
    case CallError::Standard:
        message = kStdException;
        message += traceback(what, 0);
        break;
    case CallError::Unknown:
        // This kind ignores what: the fixed text takes its place and gets no prefix.
        message = traceback(kUnknownException, 0);
        break;
    }
    pushString(message);
}
