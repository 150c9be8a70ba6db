// Errors of the script engine: a script error with its traceback, and a script value that cannot be
// read as the native type a function wants.
#pragma once

#include <string>
#include <string_view>

#include "core/exception.h"

// Thrown on the Lua thread by the engine itself and by conversions; safe to copy and to rethrow
// anywhere. Building one never changes the script stack.
class LuaException : public stdext::exception
{
public:
    // traceLevel >= 0: "LUA ERROR: " and the script traceback of the error taken at that level (the
    // bare error when no script runs on this thread); below 0: "LUA ERROR:\n" and the error as given,
    // which already carries its traceback.
    explicit LuaException(std::string_view error, int traceLevel = -1);

    const char* what() const noexcept override { return m_what.c_str(); }

protected:
    LuaException() = default;
    void generateLuaErrorMessage(std::string_view error, int traceLevel);
};

// "attempt to cast a '{}' lua value to '{}'" with the script type name of the value and the display
// name of the native type.
class LuaBadValueCastException : public LuaException
{
public:
    LuaBadValueCastException(std::string_view luaTypeName, std::string_view cppTypeName);
};
