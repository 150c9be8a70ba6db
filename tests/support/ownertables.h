// Checks of one registered owner against its inventory entry, shared by the framework's and the
// client's interface tests: the class tables' names and links, rows that are native functions of
// the owner itself, and no name on the owner beyond its rows.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "script/luainterface.h"

namespace ownertables {

// Evaluates a Lua expression to its text.
using Eval = std::function<std::string(const std::string&)>;

// A class comes as three tables (the class, its field methods, its metatable), each naming the class
// and its base; the class reads through to the base and inherits the root's own functions.
inline void expectClassTables(const Eval& eval, const std::string& owner, const std::string& base)
{
    for (const std::string& global : {owner, owner + "_fieldmethods", owner + "_mt"}) {
        EXPECT_EQ(eval("rawget(" + global + ", '__name')"), owner) << global;
        EXPECT_EQ(eval("rawget(" + global + ", '__baseName')"), base) << global;
    }
    EXPECT_EQ(eval("tostring(getmetatable(" + owner + ").__index == " + base + ")"), "true");
    EXPECT_EQ(eval("tostring(" + owner + ".getClassName == LuaObject.getClassName)"), "true");
}

// The owner's own field (not one reached through a base) is a native function.
inline bool isOwnNativeFunction(const std::string& owner, const std::string& name)
{
    g_lua.getGlobal(owner);
    g_lua.pushString(name);
    g_lua.rawGet(-2);
    const bool native = lua_iscfunction(g_lua.getState(), -1) != 0;
    g_lua.pop(2);
    return native;
}

// Nothing on the owner beyond the listed names (a class table's own two names aside).
inline void expectNothingBeyond(const std::string& owner, bool isClass, const std::set<std::string>& listed)
{
    g_lua.getGlobal(owner);
    g_lua.pushNil();
    while (g_lua.next(-2)) {
        g_lua.pop();
        const std::string key(g_lua.toStringView(-1));
        if (!(isClass && (key == "__name" || key == "__baseName"))) {
            EXPECT_TRUE(listed.contains(key)) << owner << "." << key << " is not in the inventory";
        }
    }
    g_lua.pop();
}

} // namespace ownertables
