// Messages of the script engine's exceptions.
#include "script/luaexception.h"

#include <fmt/format.h>

#include "script/luainterface.h"

LuaException::LuaException(std::string_view error, int traceLevel)
{
    generateLuaErrorMessage(error, traceLevel);
}

void LuaException::generateLuaErrorMessage(std::string_view error, int traceLevel)
{
    if (traceLevel < 0) {
        m_what = fmt::format("LUA ERROR:\n{}", error);
        return;
    }
    // The traceback belongs to the thread that may run scripts; elsewhere (a markup cast failing on a
    // pool thread) the error stands alone.
    const bool canTrace = g_lua.isInitialized() && g_lua.isOwnerThread();
    m_what = fmt::format("LUA ERROR: {}", canTrace ? g_lua.traceback(error, traceLevel) : std::string(error));
}

LuaBadValueCastException::LuaBadValueCastException(std::string_view luaTypeName, std::string_view cppTypeName)
{
    generateLuaErrorMessage(fmt::format("attempt to cast a '{}' lua value to '{}'", luaTypeName, cppTypeName), 0);
}
