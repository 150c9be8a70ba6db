// Shared fixture of the HTTP client tests: a fresh script state whose g_http and EnterGame tables
// record every event as a list of texts, and polling of the logic thread's dispatcher.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/eventdispatcher.h"
#include "net/netpoll.h"
#include "script/luainterface.h"

using Raised = std::vector<std::string>;

// Turns script events into data that C++ tests can compare. SetUp fills the script's handler
// tables with recorders that append each call to the global events list; waitFor polls until a
// wanted entry appears there, and the other readers copy entries out without polling. An event is
// thus seen only after a poll has let it run. Derived fixtures call this SetUp before starting
// their client and this TearDown after stopping it.
class ScriptEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LuaInterface::designateLuaThread(-1);
        g_dispatcher.init();
        g_lua.init();
        // Counting with select('#') keeps nil arguments, which are stored as the text "nil", so
        // later fields do not shift position.
        run(R"(
            events = {}
            local function recorder(name)
                return function(...)
                    local entry = { name }
                    for i = 1, select('#', ...) do entry[#entry + 1] = tostring((select(i, ...))) end
                    events[#events + 1] = entry
                end
            end
            g_http = {}
            for _, name in ipairs({ 'onGet', 'onGetProgress', 'onPost', 'onPostProgress', 'onDownload',
                                    'onDownloadProgress', 'onWsOpen', 'onWsMessage', 'onWsClose', 'onWsError' }) do
                g_http[name] = recorder(name)
            end
            EnterGame = { loginSuccess = recorder('loginSuccess'), loginFailed = recorder('loginFailed') }
        )");
    }

    void TearDown() override
    {
        // Runs what is still queued while the script state exists, before both are shut down.
        pollFor(std::chrono::milliseconds(5));
        g_dispatcher.shutdown();
        g_lua.terminate();
    }

    // A syntax error fails the test with the parser's message and leaves this function; otherwise
    // the loaded chunk is on the stack for the call.
    void run(const std::string& code)
    {
        ASSERT_EQ(luaL_loadbuffer(g_lua.getState(), code.data(), code.size(), "test"), 0) << g_lua.popString();
        g_lua.protectedCall(0, 0);
    }

    // Every event recorded so far, oldest first.
    std::vector<Raised> events()
    {
        std::vector<Raised> result;
        g_lua.getGlobal("events");
        const int count = static_cast<int>(lua_objlen(g_lua.getState(), -1));
        for (int i = 1; i <= count; ++i) {
            // Each row and field is popped after use, so the events table is back on top for the
            // next index, and the stack ends as it began.
            lua_rawgeti(g_lua.getState(), -1, i);
            Raised entry;
            const int fields = static_cast<int>(lua_objlen(g_lua.getState(), -1));
            for (int f = 1; f <= fields; ++f) {
                lua_rawgeti(g_lua.getState(), -1, f);
                entry.push_back(lua_tostring(g_lua.getState(), -1));
                lua_pop(g_lua.getState(), 1);
            }
            lua_pop(g_lua.getState(), 1);
            result.push_back(entry);
        }
        lua_pop(g_lua.getState(), 1);
        return result;
    }

    // The events of one name.
    std::vector<Raised> eventsNamed(const std::string& name)
    {
        std::vector<Raised> result;
        for (auto& e : events())
            if (e.front() == name)
                result.push_back(e);
        return result;
    }

    // Polls until an event of that name has arrived for the id (any id for -1).
    bool waitFor(const std::string& name, int id = -1, std::chrono::milliseconds timeout = std::chrono::seconds(8))
    {
        // The whole list is searched on every round, so an event recorded earlier satisfies the
        // wait at once. Tests that repeat a request therefore pass its id.
        return pollUntil(
            [&] {
                for (auto& e : events())
                    if (e.front() == name && (id < 0 || (e.size() > 1 && e[1] == std::to_string(id))))
                        return true;
                return false;
            },
            timeout);
    }

    // Empty if there is no such event, so wait for it before indexing a field.
    Raised firstNamed(const std::string& name)
    {
        auto list = eventsNamed(name);
        return list.empty() ? Raised{} : list.front();
    }
};
