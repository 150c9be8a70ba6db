// Fixture for the framework's script calls: a fresh script state holding the application's whole
// registration, and g_dispatcher set up so posted callbacks run at the test's poll.
#pragma once

#include "app/graphicalapplication.h"
#include "core/eventdispatcher.h"
#include "script/luatest.h"

class BindingsTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        g_dispatcher.init(1);
        g_app.registerLuaFunctions();
    }

    void TearDown() override
    {
        g_dispatcher.poll();
        g_dispatcher.shutdown();
        LuaTest::TearDown();
    }

    static void poll() { g_dispatcher.poll(); }

    // A statement that must fail converting an argument: the cast error, not some other failure.
    void expectCastError(const std::string& statement)
    {
        EXPECT_NE(errorOf(statement).find("attempt to cast"), std::string::npos) << statement;
    }
};
