// Running script text on the shared script state and reading its globals back, for tests that drive
// the script interface of a native object.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "script/luainterface.h"

namespace testlua {

// Loads and runs `code`; a load error fails the test with the code shown, a run error is handled as
// the script state handles any other.
inline void run(const std::string& code)
{
    ASSERT_EQ(luaL_loadstring(g_lua.getState(), code.c_str()), 0) << code;
    g_lua.protectedCall(0, 0);
}

// A global as text ("" for what is neither a string nor a number).
inline std::string global(const char* name)
{
    g_lua.getGlobal(name);
    return g_lua.popString();
}

} // namespace testlua
