// Native functions and the generic binder: the trampoline's error texts and bookkeeping, argument
// count normalising, member calls on missing objects, and the kinds of bindings.
#include <gtest/gtest.h>

#include <stdexcept>

#include "luatest.h"
#include "testobjects.h"

namespace {

// Adds the script classes TestWidget, TestButton and TestOther to the base fixture, once the base
// set-up has run; the scripts in these tests create their objects from them.
class LuaBinderTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        registerTestClasses();
    }
};

// Counts its destructions, to show which native objects a failing call released.
struct Tracked
{
    ~Tracked() { ++destroyed; }
    // Shared by all tests in the process, so a test that reads it sets it to 0 first.
    static inline int destroyed = 0;
};

TEST_F(LuaBinderTest, NativeExceptionsBecomeScriptErrorsWithTraceback)
{
    // One function for each kind of exception the trampoline tells apart: the program's own type,
    // any other std::exception, and a thrown value that is neither, here an int.
    g_lua.bindScriptGlobalFunction("throwOwn", [] { throw stdext::exception("own failure"); });
    g_lua.bindScriptGlobalFunction("throwStd", [] { throw std::runtime_error("std failure"); });
    g_lua.bindScriptGlobalFunction("throwOther", [] { throw 42; });

    struct Case
    {
        const char* call;
        const char* prefix;
    };
    const Case cases[] = {
        {"throwOwn()", "C++ call failed: own failure\nstack traceback:"},
        {"throwStd()", "C++ std::exception: std failure\nstack traceback:"},
        {"throwOther()", "Unknown C++ exception\nstack traceback:"},
    };
    for (const Case& c : cases) {
        const std::string error = errorOf(c.call);
        EXPECT_TRUE(error.starts_with(c.prefix)) << error;
        // The call depth must come back to 0 on the failing path too, or later code would believe
        // it still runs inside a native call.
        EXPECT_EQ(g_lua.getNativeCallDepth(), 0);
    }
}

TEST_F(LuaBinderTest, CastFailureNamesBothTypesAndCarriesTwoTracebacks)
{
    // The body is empty because it is never reached: the string fails to convert to a Point before
    // the function is called.
    g_lua.bindScriptGlobalFunction("takePoint", [](const Point&) {});
    const std::string error = errorOf("takePoint('abc')");
    EXPECT_TRUE(error.starts_with("C++ call failed: LUA ERROR: attempt to cast a 'string' lua value to 'class TPoint<int>'"))
        << error;
    EXPECT_EQ(countOf(error, "stack traceback:"), 2) << error;
}

TEST_F(LuaBinderTest, FailingCallReleasesItsNativeObjectsFirst)
{
    Tracked::destroyed = 0;
    lua_State* main = g_lua.getState();
    g_lua.bindScriptGlobalFunction("failsHoldingObjects", [](const std::string& text) {
        Tracked local;
        // Long enough to need heap memory, so an object that really owns something is alive at the
        // moment of the throw.
        const std::string copy = text + " and a longer text that does not fit into the small buffer";
        throw stdext::exception(copy);
    });
    EXPECT_TRUE(errorOf("failsHoldingObjects('some')").starts_with("C++ call failed: some and a longer"));
    // Exactly one destruction: the local object was released, and released once, on the way to the
    // script error.
    EXPECT_EQ(Tracked::destroyed, 1);
    EXPECT_EQ(g_lua.getNativeCallDepth(), 0);
    EXPECT_EQ(g_lua.getState(), main);
}

TEST_F(LuaBinderTest, ScriptEnginesOwnErrorsPassThroughUnchanged)
{
    Tracked::destroyed = 0;
    g_lua.bindScriptGlobalFunction("raisesScriptError", [] {
        Tracked local;
        // Raises the engine's own error from within native code. The trampoline must let it pass
        // instead of reporting it as an unknown C++ exception, hence the check below that the text
        // holds no "C++".
        luaL_error(g_lua.getState(), "raised by the engine");
    });
    g_lua.bindScriptGlobalFunction("callsFailingScript", [] {
        Tracked local;
        g_lua.getGlobal("error");
        g_lua.pushCString("from a nested call");
        // An unprotected call, so the error raised by the script function error travels on through
        // this native frame.
        lua_call(g_lua.getState(), 1, 0);
    });
    const std::string raised = errorOf("raisesScriptError()");
    // Only the end is compared, because luaL_error puts the position of the calling script line in
    // front of its message.
    EXPECT_TRUE(raised.ends_with("raised by the engine")) << raised;
    EXPECT_EQ(raised.find("C++"), std::string::npos) << raised;
    // Compared in full: here error was called from a native function, which has no script line, so
    // no position is added.
    EXPECT_EQ(errorOf("callsFailingScript()"), "from a nested call");
    // Unwinding ran the destructors of the native frames it crossed.
    EXPECT_EQ(Tracked::destroyed, 2);
    EXPECT_EQ(g_lua.getNativeCallDepth(), 0);
}

TEST_F(LuaBinderTest, TrampolineTracksDepthAndTheCallingCoroutine)
{
    // Values that a real call cannot produce, so the checks fail if probe never runs.
    int depth = -1;
    lua_State* inside = nullptr;
    g_lua.bindScriptGlobalFunction("probe", [&] {
        depth = g_lua.getNativeCallDepth();
        inside = g_lua.getState();
    });
    lua_State* main = g_lua.getState();
    run("probe()");
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(inside, main);

    // The global co keeps the coroutine referenced, so it cannot be collected before its address
    // is compared below. Inside the coroutine, getState must give the coroutine's state and not
    // the main one.
    run("co = coroutine.create(function() probe() end) coroutine.resume(co)");
    g_lua.getGlobal("co");
    lua_State* coroutine = lua_tothread(main, -1);
    g_lua.pop();
    EXPECT_EQ(inside, coroutine);
    EXPECT_EQ(g_lua.getState(), main);
    EXPECT_EQ(g_lua.getNativeCallDepth(), 0);
}

TEST_F(LuaBinderTest, NativeFunctionsAreFreedWithTheirClosure)
{
    // A baseline is taken because functions bound during set-up may already be counted; the test
    // looks at the difference.
    const int live = g_lua.getLiveFunctionCount();
    g_lua.pushNativeFunction([](LuaInterface*) { return 0; });
    g_lua.setGlobal("temporary");
    EXPECT_EQ(g_lua.getLiveFunctionCount(), live + 1);
    // Clearing the global drops the last reference to the closure, but the native function is
    // freed just when the collector runs, hence the explicit collection.
    run("temporary = nil");
    g_lua.collectGarbage();
    EXPECT_EQ(g_lua.getLiveFunctionCount(), live);

    // Calling an empty std::function throws std::bad_function_call, which derives from
    // std::exception and so gets that prefix.
    g_lua.bindScriptGlobalFunction("empty", std::function<void()>());
    EXPECT_TRUE(errorOf("empty()").starts_with("C++ std::exception: bad_function_call")) << errorOf("empty()");
}

TEST_F(LuaBinderTest, ArgumentCountIsBroughtToTheDeclaredCount)
{
    run("w = TestWidget.create()");
    run("w:setId(7, 'extra', {})");
    EXPECT_EQ(eval<int>("w:getId()"), 7);
    // The missing argument is filled in as nil and converts to 0. As the id was 7 before, reading
    // 0 proves that the call took place.
    run("w:setId()");
    EXPECT_EQ(eval<int>("w:getId()"), 0);
    // Results go above the arguments; only the result comes back.
    EXPECT_EQ(eval<int>("select('#', w:getId(1, 2, 3))"), 1);
}

TEST_F(LuaBinderTest, MissingOrForeignObjectGivesTheDefaultResult)
{
    run("w = TestWidget.create() other = TestOther.create()");
    struct Case
    {
        const char* expression;
        const char* result;
    };
    // The dot syntax passes the object explicitly, so nil or an unrelated TestOther can stand in
    // its place. Each result is a default-built value of the return type: 0, an empty string, a
    // Size of -1 by -1 and a Rect of zeros. A method without a result returns no values at all.
    const Case cases[] = {
        {"tostring(w.getId(nil))", "0"},
        {"tostring(w.getId(other))", "0"},
        {"'[' .. w.getText(other) .. ']'", "[]"},
        {"w.getSize(other).width .. ',' .. w.getSize(other).height", "-1,-1"},
        {"(function(r) return r.x .. ',' .. r.y .. ',' .. r.width .. ',' .. r.height end)(w.getRect(other))",
         "0,0,0,0"},
        {"select('#', w.setId(other, 3))", "0"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so every skipped call has to log its own warning.
        LogCapture log;
        EXPECT_EQ(eval<std::string>(c.expression), c.result) << c.expression;
        EXPECT_TRUE(log.contains("Lua warning: member function call skipped because the passed object is nil"));
    }
    EXPECT_EQ(eval<int>("w:getId()"), 0);
}

TEST_F(LuaBinderTest, ObjectPositionRefusesValuesThatAreNoObjects)
{
    run("w = TestWidget.create()");
    // A number is neither nil nor an object, so it raises a cast error, unlike the skipped call
    // that a missing or foreign object leads to.
    const std::string error = errorOf("w.getId(5)");
    EXPECT_NE(error.find("attempt to cast a 'number' lua value to 'class std::shared_ptr<class TestWidget>'"),
              std::string::npos)
        << error;
    EXPECT_NE(errorOf("w.getId({})").find("attempt to cast a 'table' lua value"), std::string::npos);

    // A refused later argument is reported before the missing object could be.
    LogCapture log;
    EXPECT_NE(errorOf("w.move(nil, 1, 'not an object')").find("attempt to cast a 'string' lua value"),
              std::string::npos);
    EXPECT_FALSE(log.contains("member function call skipped"));
}

TEST_F(LuaBinderTest, MethodsAcceptObjectsOfDerivedClasses)
{
    // The ids trace the object arguments: w has id 2, so moving b by 5 with w gives 5 + 2 = 7, and
    // moving w by 1 with b then gives 1 + 7 = 8.
    run("b = TestButton.create() w = TestWidget.create() w:setId(2) b:move(5, w)");
    EXPECT_EQ(eval<int>("b:getId()"), 7);
    run("w:move(1, b)");
    EXPECT_EQ(eval<int>("w:getId()"), 8);
    // A base object where a derived one is wanted is no object.
    LogCapture log;
    EXPECT_EQ(eval<std::string>("tostring(TestButton.isPressed(w))"), "false");
    EXPECT_TRUE(log.contains("member function call skipped"));
}

class Counter
{
public:
    int add(int amount) { return m_total += amount; }
    std::tuple<int, std::string> both() const { return {m_total, "total"}; }

private:
    int m_total = 0;
};

TEST_F(LuaBinderTest, SingletonStaticAndRawBindings)
{
    // Static because the bindings keep its address, which must stay valid for as long as the
    // script side can call them.
    static Counter counter;
    g_lua.createGlobalTable("g_counter");
    g_lua.bindScriptSingletonMethod("g_counter", "add", &Counter::add, &counter);
    g_lua.bindScriptSingletonMethod("g_counter", "both", &Counter::both, &counter);
    // The left call returns 2 and the right one the new total 5, giving 7. The tuple from both
    // then arrives as two separate script results.
    EXPECT_EQ(eval<int>("g_counter.add(2) + g_counter.add(3)"), 7);
    EXPECT_EQ(eval<std::string>("table.concat({g_counter.both()}, ' ')"), "5 total");

    // A raw method reads its arguments from the stack itself, so their count is not adjusted: 1,
    // 2, 3 counts as 3, with the object left out. Called on nil, it yields no results.
    g_lua.bindScriptRawMethod<TestWidget>("rawCount", &TestWidget::countArguments);
    run("w = TestWidget.create()");
    EXPECT_EQ(eval<int>("w:rawCount(1, 2, 3)"), 3);
    EXPECT_EQ(eval<int>("select('#', TestWidget.rawCount(nil))"), 0);

    g_lua.bindScriptGlobalFunction("none", [] { return std::shared_ptr<TestWidget>(); });
    EXPECT_EQ(eval<std::string>("tostring(none())"), "nil");
}

int twice(int value)
{
    return value * 2;
}

TEST_F(LuaBinderTest, TableFunctionsTakeNativeFunctionsOrPlainCallables)
{
    g_lua.createGlobalTable("g_shaders");
    bool cleared = false;
    g_lua.bindGlobalTableFunction("g_shaders", "clear", [&cleared] { cleared = true; });
    // A callable that takes the interface sees the arguments as passed, so getTop gives 3 for
    // three of them. Its return value is the number of results it pushed. The callable for clear
    // takes no parameters, and its two surplus arguments are dropped.
    g_lua.bindGlobalTableFunction("g_shaders", "count", [](LuaInterface* lua) {
        lua->pushInteger(lua->getTop());
        return 1;
    });
    g_lua.bindScriptGlobalFunction("twice", &twice);
    run("g_shaders.clear(1, 2)");
    EXPECT_TRUE(cleared);
    EXPECT_EQ(eval<int>("g_shaders.count(1, 2, 3)"), 3);
    EXPECT_EQ(eval<int>("twice('21')"), 42);

    // Creating a table again replaces it, dropping what was bound to the old one.
    g_lua.createGlobalTable("g_shaders");
    EXPECT_EQ(eval<std::string>("tostring(g_shaders.clear)"), "nil");
    EXPECT_EQ(g_lua.getTop(), 0);
}

TEST_F(LuaBinderTest, TraceLogsInsideNativeFunctionsCarryTheScriptTraceback)
{
    g_lua.bindScriptGlobalFunction("logsTrace", [] { g_logger.traceError("traced failure"); });
    LogCapture log;
    run("local function caller() logsTrace() end caller()");
    // Stops the test here if nothing was logged, since calling back on an empty list is undefined.
    ASSERT_FALSE(log.messages().empty());
    const std::string message = log.messages().back();
    EXPECT_TRUE(message.starts_with("traced failure")) << message;
    EXPECT_NE(message.find("stack traceback:"), std::string::npos) << message;
    EXPECT_NE(message.find("\nat:\n\t[C++]: "), std::string::npos) << message;

    // Outside a script call there is no traceback to add.
    LogCapture outside;
    g_logger.traceError("plain failure");
    ASSERT_FALSE(outside.messages().empty());
    EXPECT_EQ(outside.messages().back().find("stack traceback:"), std::string::npos);
}

} // namespace
