// Fixture for the script engine tests: a fresh script state per test on the test's thread, script
// snippets run through protected calls, and a view of what the logger handled meanwhile.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "script/luainterface.h"
#include "support/logmark.h"

// The messages the logger handled since the capture was made, oldest first, as plain texts.
class LogCapture : public LogMark
{
public:
    std::vector<std::string> messages() const
    {
        std::vector<std::string> result;
        for (const LogMessage& entry : entries())
            result.push_back(entry.message);
        return result;
    }

    bool contains(std::string_view text) const { return has(text); }
};

inline int countOf(std::string_view text, std::string_view part)
{
    int count = 0;
    for (size_t pos = text.find(part); pos != std::string_view::npos; pos = text.find(part, pos + part.size()))
        ++count;
    return count;
}

inline void designateLuaThread(int16_t id)
{
    LuaInterface::designateLuaThread(id);
}

class LuaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        designateLuaThread(-1);
        g_lua.init();
    }

    void TearDown() override
    {
        designateLuaThread(-1);
        EXPECT_EQ(g_lua.getNativeCallDepth(), 0);
        g_lua.terminate();
    }

    // Runs a chunk on the main script thread; a script error fails the test.
    void run(const std::string& code)
    {
        ASSERT_EQ(luaL_loadbuffer(g_lua.getState(), code.data(), code.size(), "test"), 0) << g_lua.popString();
        const int top = g_lua.getTop();
        try {
            g_lua.protectedCall(0, 0);
        } catch (const LuaException& e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_EQ(g_lua.getTop(), top - 1);
    }

    // The value of a script expression read as T.
    template<class T>
    T eval(const std::string& expression)
    {
        const std::string code = "return " + expression;
        if (luaL_loadbuffer(g_lua.getState(), code.data(), code.size(), "test") != 0) {
            ADD_FAILURE() << g_lua.popString();
            return T{};
        }
        g_lua.protectedCall(0, 1);
        return g_lua.popValue<T>();
    }

    // The error message of a script statement run under pcall ("" when it succeeded).
    std::string errorOf(const std::string& statement)
    {
        return eval<std::string>("select(2, pcall(function() " + statement + " end)) or ''");
    }
};
