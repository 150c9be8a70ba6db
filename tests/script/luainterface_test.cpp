// The script state: protected calls, handler calls, weak ids, environments and global events.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "script/luaexception.h"
#include "script/luainterface.h"
#include "luatest.h"

namespace {

class LuaStateTest : public LuaTest
{
protected:
    // Pushes the global function `name` and the given number arguments.
    void pushCall(const char* name, std::initializer_list<int> args)
    {
        g_lua.getGlobal(name);
        for (const int arg : args)
            g_lua.pushInteger(arg);
    }
};

// Integers from script values: in range truncated toward zero as the engine does; out of range they
// saturate instead of going through the engine's undefined cast.
TEST_F(LuaStateTest, IntegersTruncateAndSaturateBeyondSixtyFourBits)
{
    constexpr lua_Integer kMax = std::numeric_limits<lua_Integer>::max();
    constexpr lua_Integer kMin = std::numeric_limits<lua_Integer>::min();
    const struct
    {
        const char* expression;
        lua_Integer value;
    } cases[] = {
        {"3.9", 3}, {"-3.9", -3}, {"0", 0}, {"-0.5", 0}, {"'12'", 12}, {"' 0x10 '", 16}, {"'2.5e3'", 2500},
        {"nil", 0}, {"{}", 0}, {"'ten'", 0}, {"true", 0}, {"2^31", 2147483648LL}, {"-2^53", -9007199254740992LL},
        {"-2^63", kMin}, {"2^63", kMax}, {"1e308", kMax}, {"-1e308", kMin}, {"'1e308'", kMax}, {"1/0", kMax},
        {"-1/0", kMin}, {"0/0", 0},
    };
    for (const auto& c : cases) {
        run(std::string("probe = ") + c.expression);
        g_lua.getGlobal("probe");
        EXPECT_EQ(g_lua.toInteger(-1), c.value) << c.expression;
        g_lua.pop();
    }
}

TEST_F(LuaStateTest, ProtectedCallFitsTheResultsToTheWantedCount)
{
    run("function three(a) return a, a + 1, a + 2 end function none(a) end");

    pushCall("three", {10});
    ASSERT_EQ(g_lua.protectedCall(1, 2), 2);
    ASSERT_EQ(g_lua.getTop(), 2);
    EXPECT_EQ(g_lua.toInteger(1), 10);
    EXPECT_EQ(g_lua.toInteger(2), 11);
    g_lua.setTop(0);

    pushCall("none", {10});
    ASSERT_EQ(g_lua.protectedCall(1, 2), 2);
    ASSERT_EQ(g_lua.getTop(), 2);
    EXPECT_TRUE(g_lua.isNil(1));
    EXPECT_TRUE(g_lua.isNil(2));
    g_lua.setTop(0);

    pushCall("three", {1});
    EXPECT_EQ(g_lua.protectedCall(1, -1), 3);
    g_lua.setTop(0);
}

TEST_F(LuaStateTest, ProtectedCallLogsAndThrowsScriptErrorsWithTraceback)
{
    run("function fails() error('broken thing') end");
    g_lua.pushInteger(7); // belongs to the caller
    g_lua.getGlobal("fails");
    LogCapture log;
    try {
        g_lua.protectedCall(0, 0);
        FAIL() << "no exception";
    } catch (const LuaException& e) {
        const std::string what = e.what();
        EXPECT_TRUE(what.starts_with("LUA ERROR:\n")) << what;
        EXPECT_NE(what.find("broken thing"), std::string::npos);
        EXPECT_EQ(countOf(what, "stack traceback:"), 1) << what;
    }
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].starts_with("Lua exception: ")) << messages[0];
    EXPECT_NE(messages[0].find("stack traceback:"), std::string::npos);
    // The function is gone, the caller's value below it is not.
    ASSERT_EQ(g_lua.getTop(), 1);
    EXPECT_EQ(g_lua.toInteger(1), 7);
}

TEST_F(LuaStateTest, HandlerTableRunsUntilOneReturnsTrue)
{
    run("calls = {} "
        "stopping = { function(a) calls[#calls + 1] = 'first' .. a end, "
        "             function(a) calls[#calls + 1] = 'second' .. a return true end, "
        "             function(a) calls[#calls + 1] = 'third' .. a end } "
        "silent = { function() end, function() end }");

    g_lua.getGlobal("stopping");
    g_lua.pushInteger(1);
    ASSERT_EQ(g_lua.invokeHandlers(1, 1), 1);
    ASSERT_EQ(g_lua.getTop(), 1);
    EXPECT_TRUE(g_lua.isBoolean(1));
    EXPECT_TRUE(g_lua.toBoolean(1));
    g_lua.setTop(0);
    EXPECT_EQ(eval<std::string>("table.concat(calls, ',')"), "first1,second1");

    g_lua.getGlobal("silent");
    g_lua.pushInteger(1);
    ASSERT_EQ(g_lua.invokeHandlers(1, 1), 1);
    EXPECT_TRUE(g_lua.isBoolean(1));
    EXPECT_FALSE(g_lua.toBoolean(1));
    g_lua.setTop(0);

    g_lua.pushNil();
    g_lua.pushInteger(1);
    ASSERT_EQ(g_lua.invokeHandlers(1, 1), 1);
    ASSERT_EQ(g_lua.getTop(), 1);
    EXPECT_TRUE(g_lua.isNil(1));
}

TEST_F(LuaStateTest, HandlerFailuresAreLoggedAndLeaveOnlyNils)
{
    struct Case
    {
        const char* handler;
        const char* logged;
    };
    const Case cases[] = {
        {"function() return 1, 2 end", "function call didn't return the expected number of results"},
        {"{ function() end, 5 }", "attempt to call a non function"},
        {"{ function() return 1, 2 end }", "function call didn't return the expected number of results"},
        {"42", "attempt to call a non function value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        run(std::string("handler = ") + c.handler);
        g_lua.pushInteger(99); // the caller's
        g_lua.getGlobal("handler");
        g_lua.pushInteger(1);
        LogCapture log;
        EXPECT_EQ(g_lua.invokeHandlers(1, 1), 1);
        ASSERT_EQ(g_lua.getTop(), 2);
        EXPECT_EQ(g_lua.toInteger(1), 99);
        EXPECT_TRUE(g_lua.isNil(2));
        g_lua.setTop(0);
        ASSERT_FALSE(log.messages().empty());
        const std::string last = log.messages().back();
        EXPECT_TRUE(last.starts_with("Protected lua call failed: LUA ERROR: ")) << last;
        EXPECT_NE(last.find(c.logged), std::string::npos) << last;
    }
}

std::vector<std::string> linesOf(const std::string& message)
{
    std::vector<std::string> lines;
    std::stringstream text(message);
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

// The lines of a logged error text after its first: each is a traceback header, a frame or a reason
// (indented), or the text that follows the head "LUA ERROR:" on the line before.
void expectOnlyLaidOutLines(const std::vector<std::string>& lines)
{
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i] == "stack traceback:" || lines[i].starts_with("\t") || lines[i - 1].ends_with("LUA ERROR:"))
            << i << ": " << lines[i];
}

// A script's error text (it may quote a server or a file) cannot start a line of its own in the log:
// it stays in its line, and only the lines the engine lays out are lines: its head "LUA ERROR:" with
// the text after it, each traceback's header and frames, require's reasons.
TEST_F(LuaStateTest, ScriptErrorTextStaysOnTheFirstLineAndTheTracebackKeepsItsFrames)
{
    run("function fails() error('bad\\nERROR: forged') end");
    g_lua.getGlobal("fails");
    LogCapture log;
    EXPECT_THROW(g_lua.protectedCall(0, 0), LuaException);
    g_lua.setTop(0);
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    const std::vector<std::string> lines = linesOf(messages[0]);
    ASSERT_GE(lines.size(), 3u) << messages[0];
    EXPECT_TRUE(lines[0].starts_with("Lua exception: ")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("bad\\nERROR: forged")) << lines[0];
    EXPECT_EQ(lines[1], "stack traceback:");
    for (size_t i = 2; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].starts_with("\t")) << lines[i];

    // In a handler: the exception's head is a line, the script's text the next, escaped as ever.
    g_lua.getGlobal("fails");
    LogCapture handled;
    g_lua.invokeHandlers(0, 0);
    ASSERT_EQ(handled.messages().size(), 2u);
    const std::vector<std::string> handlerLines = linesOf(handled.messages()[1]);
    ASSERT_GE(handlerLines.size(), 4u) << handled.messages()[1];
    EXPECT_EQ(handlerLines[0], "Protected lua call failed: LUA ERROR:");
    EXPECT_EQ(handlerLines[1], "[string \"test\"]:1: bad\\nERROR: forged");
    EXPECT_EQ(handlerLines[2], "stack traceback:");
    expectOnlyLaidOutLines(handlerLines);

    // A native function that fails on a value: the traceback of its error, then that of its call,
    // each a header and its frames.
    g_lua.bindScriptGlobalFunction("castFails", [] { throw LuaBadValueCastException("string", "int"); });
    run("function callsNative() castFails() end");
    g_lua.getGlobal("callsNative");
    LogCapture native;
    g_lua.invokeHandlers(0, 0);
    ASSERT_EQ(native.messages().size(), 2u);
    for (const std::string& message : native.messages()) {
        SCOPED_TRACE(message);
        const std::vector<std::string> nativeLines = linesOf(message);
        EXPECT_EQ(std::count(nativeLines.begin(), nativeLines.end(), "stack traceback:"), 2);
        EXPECT_EQ(std::count_if(nativeLines.begin(), nativeLines.end(),
                                [](const std::string& line) { return line.ends_with(
                                    "C++ call failed: LUA ERROR: attempt to cast a 'string' lua value to 'int'"); }),
                  1);
        EXPECT_EQ(message.find("\\n"), std::string::npos) << "a break of the engine's own was escaped";
        expectOnlyLaidOutLines(nativeLines);
    }
    EXPECT_EQ(linesOf(native.messages()[1]).front(), "Protected lua call failed: LUA ERROR:");

    // The reasons of require, one per indented line after its first.
    run("function needs() require('no_such_module_anywhere') end");
    g_lua.getGlobal("needs");
    LogCapture required;
    g_lua.invokeHandlers(0, 0);
    ASSERT_EQ(required.messages().size(), 2u);
    const std::vector<std::string> requireLines = linesOf(required.messages()[1]);
    ASSERT_GE(requireLines.size(), 4u) << required.messages()[1];
    EXPECT_TRUE(requireLines[1].ends_with("module 'no_such_module_anywhere' not found:")) << requireLines[1];
    EXPECT_EQ(requireLines[2], "\tno field package.preload['no_such_module_anywhere']");
    EXPECT_EQ(required.messages()[1].find("\\n"), std::string::npos) << required.messages()[1];
    expectOnlyLaidOutLines(requireLines);
}

TEST_F(LuaStateTest, ScriptErrorInHandlerIsLoggedTwice)
{
    run("function handler() error('bad handler') end "
        "function traced() error('own text\\nstack traceback:\\n\\tsomewhere', 0) end");
    g_lua.getGlobal("handler");
    LogCapture log;
    EXPECT_EQ(g_lua.invokeHandlers(0, 0), 0);
    auto messages = log.messages();
    ASSERT_EQ(messages.size(), 2u);
    const std::string prefix = "Lua exception: ";
    ASSERT_TRUE(messages[0].starts_with(prefix));
    const std::string error = messages[0].substr(prefix.size());
    EXPECT_NE(error.find("bad handler"), std::string::npos);
    EXPECT_NE(error.find("stack traceback:"), std::string::npos);
    // The exception's line break comes before the script's text, and the traceback keeps its lines.
    EXPECT_EQ(messages[1], "Protected lua call failed: LUA ERROR:\n" + error);

    // An error that already carries a traceback gets no second one.
    g_lua.getGlobal("traced");
    LogCapture again;
    g_lua.invokeHandlers(0, 0);
    messages = again.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Lua exception: own text\nstack traceback:\n\tsomewhere");
}

TEST_F(LuaStateTest, WeakIdsCountUpAndWrapToZero)
{
    EXPECT_EQ(LuaInterface::nextWeakId(0), 1);
    EXPECT_EQ(LuaInterface::nextWeakId(41), 42);
    EXPECT_EQ(LuaInterface::nextWeakId(2147483645), 2147483646);
    EXPECT_EQ(LuaInterface::nextWeakId(2147483646), 0);

    g_lua.pushInteger(1);
    const int first = g_lua.storeWeak();
    g_lua.pushInteger(2);
    const int second = g_lua.storeWeak();
    EXPECT_EQ(second, LuaInterface::nextWeakId(first));
    EXPECT_EQ(g_lua.getTop(), 0);
    g_lua.getWeak(second);
    EXPECT_EQ(g_lua.toInteger(), 2);
    g_lua.pop();
}

TEST_F(LuaStateTest, WeakTableDoesNotKeepValuesAlive)
{
    run("held = {}");
    g_lua.getGlobal("held");
    const int id = g_lua.storeWeak();
    run("held = nil");
    g_lua.collectGarbage();
    g_lua.getWeak(id);
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop();
}

TEST_F(LuaStateTest, CollectGarbageIsNotReentered)
{
    int calls = 0;
    g_lua.bindScriptGlobalFunction("collectNested", [&calls] {
        ++calls;
        g_lua.collectGarbage();
    });
    // A finaliser that asks for a collection while one is running.
    run("local p = newproxy(true) getmetatable(p).__gc = function() collectNested() end p = nil");
    g_lua.collectGarbage();
    EXPECT_EQ(calls, 1);
    g_lua.collectGarbage();
    EXPECT_EQ(calls, 1);
}

TEST_F(LuaStateTest, CollectionStillWorksAfterAFinaliserRaisedAnError)
{
    g_lua.bindScriptGlobalFunction("collectNow", [] { g_lua.collectGarbage(); });
    // The finaliser's error leaves the collection through the native function that asked for it.
    run("collectgarbage('stop') "
        "do local p = newproxy(true) getmetatable(p).__gc = function() error('finaliser fails') end end "
        "assert(not pcall(collectNow))");
    run("held = {}");
    g_lua.getGlobal("held");
    const int id = g_lua.storeWeak();
    run("held = nil");
    g_lua.collectGarbage();
    g_lua.getWeak(id);
    EXPECT_TRUE(g_lua.isNil()) << "a failed collection must not keep later ones from running";
    g_lua.pop();
}

TEST_F(LuaStateTest, EnvironmentsSwitchTheGlobalsOfTheRunningThread)
{
    g_lua.newTable();
    g_lua.pushCString("sandboxed");
    g_lua.setField(-2, "marker");
    const int sandbox = g_lua.ref();

    g_lua.useEnvironment(sandbox);
    run("written = marker");
    g_lua.useGlobalEnvironment();

    EXPECT_TRUE(eval<std::string>("tostring(written)") == "nil");
    EXPECT_TRUE(eval<std::string>("tostring(marker)") == "nil");
    g_lua.getRef(sandbox);
    g_lua.getField(-1, "written");
    EXPECT_EQ(g_lua.popString(), "sandboxed");
    g_lua.pop();
    g_lua.unref(sandbox);
}

TEST_F(LuaStateTest, PopStringTakesStringsAndNumbersOnly)
{
    g_lua.pushString(std::string_view("a\0b", 3));
    EXPECT_EQ(g_lua.popString(), std::string("a\0b", 3));
    g_lua.pushInteger(12);
    EXPECT_EQ(g_lua.popString(), "12");
    g_lua.newTable();
    EXPECT_EQ(g_lua.popString(), "");
    g_lua.pushBoolean(true);
    EXPECT_EQ(g_lua.popString(), "");
    EXPECT_EQ(g_lua.getTop(), 0);
}

TEST_F(LuaStateTest, GlobalEventsReadTheLastResultAndRemoveThemAll)
{
    run("g_app = {} "
        "function g_app.onClose() return 'a', 'b', false end "
        "function g_app.onExit() return 1, 2, true end "
        "function g_app.onFps(n) lastFps = n end");
    EXPECT_FALSE(g_lua.callGlobalField<bool>("g_app", "onClose"));
    EXPECT_TRUE(g_lua.callGlobalField<bool>("g_app", "onExit"));
    EXPECT_FALSE(g_lua.callGlobalField<bool>("g_app", "onRestart"));
    EXPECT_EQ(g_lua.getTop(), 0);

    g_lua.callGlobalField("g_app", "onFps", uint16_t(60));
    EXPECT_EQ(eval<int>("lastFps"), 60);
    EXPECT_EQ(g_lua.getTop(), 0);
}

TEST_F(LuaStateTest, GlobalEventWithoutHandlerCallsNothing)
{
    for (const char* global : {"missing = nil", "missing = 5", "missing = {}", "missing = { onRun = false }"}) {
        SCOPED_TRACE(global);
        run(global);
        EXPECT_FALSE(g_lua.callGlobalField<bool>("missing", "onRun"));
        EXPECT_EQ(g_lua.getTop(), 0);
    }
    run("g_game = nil");
    EXPECT_EQ(g_lua.luaCallGlobalField("g_game", "onTextMessage", 1, std::string("text")), 0);
    EXPECT_EQ(g_lua.getTop(), 0);
}

TEST_F(LuaStateTest, GlobalEventOffTheLuaThreadIsRefused)
{
    run("g_app = { onExit = function() ran = true return true end }");
    designateLuaThread(stdext::getThreadId());
    bool result = true;
    std::thread other([&result] { result = g_lua.callGlobalField<bool>("g_app", "onExit"); });
    other.join();
    EXPECT_FALSE(result);
    // The warning was logged on the other thread, so it is handled at the next dispatcher poll.
    LogCapture log;
    g_dispatcher.poll();
    EXPECT_TRUE(log.contains("CallGlobalField(g_app, onExit) is being called outside the context of the lua call."));
    EXPECT_EQ(eval<std::string>("tostring(ran)"), "nil");
}

TEST_F(LuaStateTest, ExceptionsNameTheirTexts)
{
    const LuaException plain("text");
    EXPECT_STREQ(plain.what(), "LUA ERROR:\ntext");
    const LuaException traced("text", 0);
    EXPECT_TRUE(std::string(traced.what()).starts_with("LUA ERROR: text\nstack traceback:")) << traced.what();
    const LuaBadValueCastException cast("string", "int");
    EXPECT_TRUE(std::string(cast.what()).starts_with("LUA ERROR: attempt to cast a 'string' lua value to 'int'"));
    const LuaBadValueCastException copy = cast;
    EXPECT_STREQ(copy.what(), cast.what());
    EXPECT_EQ(g_lua.getTop(), 0);
}

TEST_F(LuaStateTest, ExceptionsMadeOnAWorkerDuringStartUpCarryNoTraceback)
{
    // No Lua thread is designated yet; a markup cast failing on a pool thread must not run the
    // traceback beside the thread that opened the state.
    std::string what;
    std::thread([&what] { what = LuaBadValueCastException("string", "int").what(); }).join();
    EXPECT_EQ(what, "LUA ERROR: attempt to cast a 'string' lua value to 'int'");
}

} // namespace
