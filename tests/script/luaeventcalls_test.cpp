// Script events raised from native code on global tables and on objects: the thread guard, the
// lookup, handler tables, the handler-presence cache through an object's life, results, stack room,
// and handlers that change their own table or object while they run. Every raise is checked to leave
// the script stack as it found it.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/stats.h"
#include "luatest.h"
#include "testobjects.h"

// Outside any namespace: its script class name is that of the type.
class Monster : public LuaObject
{
public:
    // A handler is called with the object first and then 50 and 100, so a script function(self,
    // health) reads 50 as health. The lifetime test below depends on this when it expects
    // "Monster50".
    void changeHealth() { callLuaField("onHealthChange", uint8_t(50), uint8_t(100)); }
};

namespace {

// The statistics kind that recordedCalls searches, and that must stay empty while statistics are
// paused.
constexpr int kStatsKind = Fw::StatsScriptCalls;

// Gives each test a widget reachable from both sides, the script globals calls and seen for
// handlers to write to, and paused, empty statistics. Tests that count lookups have to resume the
// statistics themselves.
class EventCallTest : public LuaTest
{
protected:
    // The base fixture goes first because class registration, the widget global and the script
    // line all work on g_lua.
    void SetUp() override
    {
        LuaTest::SetUp();
        registerTestClasses();
        g_lua.registerScriptClass<Monster>();
        widget = std::make_shared<TestWidget>();
        setGlobal("widget", widget);
        run("calls = 0 seen = {}");
        // Paused before clearing, so no zone is recorded between the two steps or by the setup of
        // a test that leaves statistics paused.
        g_stats.pause();
        g_stats.clearAll();
    }

    void TearDown() override
    {
        // g_stats is a global that outlives the fixture, so a test that resumed it must not leave
        // it running, or its rows in place, for the next test.
        g_stats.pause();
        g_stats.clearAll();
        widget.reset();
        LuaTest::TearDown();
    }

    // The push adds one value and the assignment takes it off again, so the stack ends level. The
    // script global then shares ownership of the object, which therefore lives on when the native
    // pointers to it are reset.
    void setGlobal(const char* name, const LuaObjectPtr& object)
    {
        g_lua.pushScriptObject(object);
        g_lua.setGlobal(name);
    }

    // Runs a raise and checks that the stack top is what it was before it.
    void raise(const std::function<void()>& raiser)
    {
        // The comparison is skipped if the raiser throws, so a test that expects an exception must
        // catch it inside the lambda it passes here. Raisers that leave results on the stack must
        // pop them themselves or avoid this helper.
        const int top = g_lua.getTop();
        raiser();
        EXPECT_EQ(g_lua.getTop(), top);
    }

    // How often a zone of the script-call kind was recorded under the name (0 when it never was). A
    // zone that took no measurable time would leave the report empty, so a slow one is added first.
    int recordedCalls(const std::string& name)
    {
        // Statistics must be running when this is called. The handler spins for about 2 ms of
        // processor time, and its zone has a name of its own, g_slow:onSpin, so it does not change
        // the count that is asked for.
        run("g_slow = { onSpin = function() local t = os.clock() while os.clock() - t < 0.002 do end end }");
        g_lua.callGlobalField("g_slow", "onSpin");
        const std::string report = g_stats.get(kStatsKind, 1000, false);
        // The newline and the bar fix both ends of the name, so a longer name that merely contains
        // it does not match. A row on the very first line of the report would not be found, as it
        // has no newline before it.
        const std::string row = "\n" + name + "|";
        const size_t at = report.find(row);
        if (at == std::string::npos)
            return 0;
        // Reads the number right after the bar and stops at the first character that is not a
        // digit: a row beginning "TestWidget:onMissing|1" gives 1.
        return std::stoi(report.substr(at + row.size()));
    }

    // The native reference to the object that the script global "widget" names after SetUp. A test
    // may point the global at another object, and this pointer then still refers to the first one.
    std::shared_ptr<TestWidget> widget;
};

// ---- Thread guard ----

TEST_F(EventCallTest, RaisesFromAWorkerAreRefusedBeforeAnythingIsTouched)
{
    run("g_game = { onTextMessage = function() calls = calls + 1 end } "
        "widget.onHealthChange = function() calls = calls + 1 end");
    // The test's own thread becomes the Lua thread, which makes the worker below the foreign one.
    designateLuaThread(stdext::getThreadId());
    // Starts at a value no outcome here produces, so the 0 expected later proves the refused call
    // returned and was assigned.
    int objectResult = 99;
    std::thread worker([&] {
        g_lua.callGlobalField("g_game", "onTextMessage", 4, std::string("text"));
        objectResult = widget->luaCallLuaField("onHealthChange", 1);
        widget->callLuaField("onHealthChange", 1);
        // This name has no handler and was not raised before, so any entry found for it afterwards
        // could come only from the refused raise.
        widget->callLuaField("onManaChange", 1);
    });
    // Joining first makes it valid to read objectResult and the presence entries here without a
    // lock.
    worker.join();
    EXPECT_EQ(objectResult, 0);
    // The worker's messages reach the log on the Lua thread.
    LogMark log;
    // The queued messages are delivered inside this call, after the mark was taken, so the counts
    // below see them.
    g_dispatcher.poll();
    EXPECT_EQ(log.count(Fw::LogWarning,
                        "CallGlobalField(g_game, onTextMessage) is being called outside the context of the lua call."),
              1);
    // Two, because the plain raise and the one that returns a result count are both refused with
    // the same text. The onManaChange raise warns under its own name and is not counted.
    EXPECT_EQ(log.count(Fw::LogWarning,
                        "LuaCallLuaField(onHealthChange) is being called outside the context of the lua call."),
              2);
    EXPECT_EQ(eval<int>("calls"), 0);
    EXPECT_FALSE(widget->fieldPresence().contains("onManaChange"));
    // This entry comes from the script assignment to widget.onHealthChange at the start, not from
    // the worker's raises.
    EXPECT_TRUE(widget->fieldPresence().at("onHealthChange"));
}

// No thread is designated in this test, so the guard falls back on the thread that opened the
// state.
TEST_F(EventCallTest, WithoutALuaThreadOnlyTheStateOwnerRaises)
{
    run("g_app = { onRun = function() calls = calls + 1 end }");
    // Start-up: the main thread opened the state and raises before the logic loop runs.
    raise([] { g_lua.callGlobalField("g_app", "onRun"); });
    EXPECT_EQ(eval<int>("calls"), 1);

    // A worker at the same time would run Lua beside the main thread.
    std::thread worker([&] {
        g_lua.callGlobalField("g_app", "onRun");
        widget->callLuaField("onClick");
    });
    worker.join();
    // Still 1 from the main thread's raise: the worker's call of the same working handler was
    // dropped.
    EXPECT_EQ(eval<int>("calls"), 1);
    EXPECT_FALSE(widget->fieldPresence().contains("onClick"));
}

// ---- Lookup ----

TEST_F(EventCallTest, AMissingHandlerIsSilentButTimed)
{
    // SetUp left the statistics paused, and the zone counts at the end need them running.
    g_stats.resume();
    LogCapture log;
    run("g_game = nil");
    raise([] { g_lua.callGlobalField("g_game", "onTextMessage", 4, std::string("text")); });
    run("g_game = {}");
    // A global event without a handler returns 0 results, while the object event below returns -1.
    // Callers that tell "no handler" from "no results" can do so only for objects.
    raise([] { EXPECT_EQ(g_lua.luaCallGlobalField("g_game", "onTextMessage", 4, std::string("text")), 0); });
    raise([&] { EXPECT_EQ(widget->luaCallLuaField("onMissing"), -1); });
    EXPECT_TRUE(log.messages().empty());
    // One zone for the raise where g_game was nil and one where it was an empty table: the lookup
    // is timed even when it stops at the first name.
    EXPECT_EQ(recordedCalls("g_game:onTextMessage"), 2);
    EXPECT_EQ(recordedCalls("TestWidget:onMissing"), 1);
}

TEST_F(EventCallTest, PausedStatisticsRecordNothingAndEventsStillRun)
{
    run("g_game = { onTextMessage = function(mode, text) calls = calls + mode end }");
    raise([] { g_lua.callGlobalField("g_game", "onTextMessage", 4, std::string("text")); });
    run("widget.onClick = function() calls = calls + 1 end");
    raise([&] { widget->callLuaField("onClick"); });
    // The global handler adds its mode, 4, and the object handler adds 1.
    EXPECT_EQ(eval<int>("calls"), 5);
    EXPECT_EQ(g_stats.get(kStatsKind, 1000, false), "");
}

TEST_F(EventCallTest, AFieldHoldingANonFunctionIsAnError)
{
    // false is a value, not an absence: only nil makes a handler missing, so both fields are found
    // and then fail at the call.
    run("g_game = { onTextMessage = false } widget.onClick = 5");
    LogCapture log;
    raise([] { g_lua.callGlobalField("g_game", "onTextMessage", 4, std::string("text")); });
    raise([&] { widget->callLuaField("onClick"); });
    EXPECT_EQ(log.count(Fw::LogError, "attempt to call a non function value"), 2);
}

TEST_F(EventCallTest, LookupsThatMetamethodsRaiseInAreProtected)
{
    // Each setup makes g_missing something different, and error decides whether the raise must log
    // a failure or stay silent.
    struct Case
    {
        const char* setup;
        const char* error; // "" when the raise is simply unhandled
    };
    const Case cases[] = {
        // A strict-globals module: unknown names raise.
        {"setmetatable(_G, { __index = function(_, k) error('undefined global ' .. k, 2) end })",
         "undefined global g_missing"},
        {"g_missing = setmetatable({}, { __index = function(_, k) error('no field ' .. k) end })", "no field onEvent"},
        // An inherited handler is found through __index.
        {"g_missing = setmetatable({}, { __index = { onEvent = function() calls = calls + 1 end } })", ""},
        {"g_missing = 5", ""},
        {"g_missing = true", ""},
        {"g_missing = 'text'", ""},
        {"g_missing = function() calls = calls + 100 end", ""},
        {"g_missing = widget", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        run(c.setup);
        LogCapture log;
        raise([] { g_lua.callGlobalField("g_missing", "onEvent", 1); });
        // Tests the first character, so an empty text selects the silent branch.
        if (*c.error) {
            // An error thrown by "__index" during the lookup is logged once and does not reach the
            // raiser, just like an error in a handler.
            EXPECT_EQ(log.count(Fw::LogError, "Protected lua call failed: "), 1);
            EXPECT_TRUE(log.contains(c.error));
        } else {
            EXPECT_TRUE(log.messages().empty());
        }
        // The metatable of _G goes first, or the "__index" of the first case would still answer
        // for unknown globals in the later ones.
        run("setmetatable(_G, nil) g_missing = nil");
    }
    // Only the handler inherited through "__index" has run. The case where g_missing is itself a
    // function would have added 100 had it been called.
    EXPECT_EQ(eval<int>("calls"), 1);
}

TEST_F(EventCallTest, AMetatableIsAskedOnlyForWhatItsTableLacks)
{
    // As a script read would: a value a table holds itself never reaches the table's "__index".
    run("reads = 0 "
        "setmetatable(_G, { __index = function(_, k) reads = reads + 1 end }) "
        "g_game = setmetatable({ onStart = function() calls = calls + 1 end }, "
        "                      { __index = function(_, k) reads = reads + 10 end })");
    // Both g_game and onStart are held by their own tables, so neither "__index" function may run,
    // and reads stays 0.
    raise([] { g_lua.callGlobalField("g_game", "onStart"); });
    EXPECT_EQ(eval<int>("calls"), 1);
    EXPECT_EQ(eval<int>("reads"), 0);
    raise([] { g_lua.callGlobalField("g_game", "onStop"); });
    raise([] { g_lua.callGlobalField("g_nowhere", "onStart"); });
    // onStop is absent from g_game and adds 10, and g_nowhere is absent from _G and adds 1. A
    // total of 11 also shows that each metatable was asked exactly once.
    EXPECT_EQ(eval<int>("reads"), 11);
    run("setmetatable(_G, nil) g_game = nil");
}

// The two functions are told apart by address and are not called by the test, so their bodies do
// not matter.
int nativeFirst(lua_State*) { return 0; }
int nativeSecond(lua_State*) { return 0; }

// The kept names read what the texts read, whatever the global holds now, and in a state made later.
TEST_F(EventCallTest, ANativeFunctionReadThroughKeptNamesIsWhatTheTextsRead)
{
    // Built before the global exists and kept across every change below, including the restart of
    // the state, so it must not hold on to a value it once found.
    LuaInterface::GlobalFieldName name("Maker", "create");
    // Builds a fresh Maker table each time. Setting the field takes the function off the stack,
    // which leaves the table on top for setGlobal to take.
    const auto pushMaker = [](lua_CFunction function) {
        g_lua.newTable();
        lua_pushcfunction(g_lua.getState(), function);
        lua_setfield(g_lua.getState(), -2, "create");
        g_lua.setGlobal("Maker");
    };
    // Reads through the kept names and through the texts and expects the same answer from both;
    // step names the stage in a failure message.
    const auto expectBoth = [&name](lua_CFunction expected, const char* step) {
        EXPECT_EQ(g_lua.getGlobalNativeFunction(name), expected) << step;
        EXPECT_EQ(g_lua.getGlobalNativeFunction("Maker", "create"), expected) << step;
    };
    const int top = g_lua.getTop();
    expectBoth(nullptr, "no global");
    pushMaker(&nativeFirst);
    expectBoth(&nativeFirst, "a table holding it");
    pushMaker(&nativeSecond);
    expectBoth(&nativeSecond, "replaced");
    // saved keeps the second native function for the inheritance step below. A function written in
    // script is no lua_CFunction, so both reads give null.
    run("saved = Maker.create Maker.create = function() end");
    expectBoth(nullptr, "a script function");
    run("Maker = setmetatable({}, { __index = { create = saved } })");
    expectBoth(&nativeSecond, "inherited through the metatable");
    EXPECT_EQ(g_lua.getTop(), top);

    // The new state knows nothing of Maker, so the kept names must answer null first and then find
    // the table created in this state.
    g_lua.terminate();
    g_lua.init();
    expectBoth(nullptr, "a new state");
    pushMaker(&nativeFirst);
    expectBoth(&nativeFirst, "a new state's table");
}

TEST_F(EventCallTest, AUserdataGlobalAnswersThroughItsObject)
{
    // A global event passes no object: the handler gets the arguments only.
    run("widget.onEvent = function(n) calls = calls + n end");
    // If the object were passed as well, n would be the userdata and the addition would fail
    // instead of giving 3.
    raise([] { g_lua.callGlobalField("widget", "onEvent", 3); });
    EXPECT_EQ(eval<int>("calls"), 3);
}

TEST_F(EventCallTest, AnObjectsOwnHandlerWinsOverItsClassMethod)
{
    // The method is put on the class, and plain gets no field of its own, so its raise shows the
    // class answer before widget shows that its own field comes first.
    run("function TestWidget:onEvent() seen[#seen + 1] = 'class' end");
    auto plain = std::make_shared<TestWidget>();
    raise([&] { plain->callLuaField("onEvent"); });
    run("widget.onEvent = function() seen[#seen + 1] = 'own' end");
    raise([&] { widget->callLuaField("onEvent"); });
    EXPECT_EQ(eval<std::string>("table.concat(seen, ',')"), "class,own");
    run("TestWidget.onEvent = nil");
}

TEST_F(EventCallTest, AnObjectWithoutOwnFieldsFindsEveryHandlerItsClassGives)
{
    // Covers no handler at all, a method of the base class, a field getter and a replaced
    // "__index". The amounts 1, 10 and 100 show which route answered.
    struct Case
    {
        const char* setup;
        const char* undo;
        int calls;
    };
    const Case cases[] = {
        {"", "", 0},
        {"function TestWidget:onEvent() calls = calls + 1 end", "TestWidget.onEvent = nil", 1},
        {"TestButton_fieldmethods.get_onEvent = function() return function() calls = calls + 10 end end",
         "TestButton_fieldmethods.get_onEvent = nil", 10},
        {"saved = TestButton_mt.__index "
         "TestButton_mt.__index = function(o, k) if k == 'onEvent' then return function() calls = calls + 100 end end "
         "return saved(o, k) end",
         "TestButton_mt.__index = saved", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        run("calls = 0");
        run(c.setup);
        // A new object for each case has no fields and no presence entry, so nothing learned in
        // the case before can decide this raise.
        const auto button = std::make_shared<TestButton>();
        raise([&] { button->callLuaField("onEvent"); });
        EXPECT_EQ(eval<int>("calls"), c.calls);
        // Classes are shared by their objects, so each change has to be taken back before the next
        // case runs.
        run(c.undo);
    }
}

TEST_F(EventCallTest, AHandlerAClassGainsAfterItWasFoundMissingIsCalled)
{
    // Two objects of the class find the handler missing first, so the second is answered by what the
    // first taught; a new object raised after the change calls what it gave, and after the undo the
    // handler is missing again.
    struct Case
    {
        // Script that gives the class or its base a handler after the miss was learned; undo takes
        // it away again.
        const char* change;
        const char* undo;
        int calls;
    };
    const Case cases[] = {
        {"function TestButton:onEvent() calls = calls + 1 end", "TestButton.onEvent = nil", 1},
        {"function TestWidget:onEvent() calls = calls + 2 end", "TestWidget.onEvent = nil", 2},
        {"TestButton_fieldmethods.get_onEvent = function() return function() calls = calls + 10 end end",
         "TestButton_fieldmethods.get_onEvent = nil", 10},
        {"TestWidget_fieldmethods.get_onEvent = function() return function() calls = calls + 20 end end",
         "TestWidget_fieldmethods.get_onEvent = nil", 20},
        {"saved = TestButton_mt.__index "
         "TestButton_mt.__index = function(o, k) if k == 'onEvent' then return function() calls = calls + 100 end end "
         "return saved(o, k) end",
         "TestButton_mt.__index = saved", 100},
    };
    // Each call uses a new button with an empty presence cache, so a wrong answer can only come
    // from something remembered for the class, not for the object.
    const auto raiseOnNewButton = [&] {
        const auto button = std::make_shared<TestButton>();
        raise([&] { button->callLuaField("onEvent"); });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        run("calls = 0");
        raiseOnNewButton();
        raiseOnNewButton();
        // An assertion rather than an expectation: if a handler were found this early, the rest of
        // the case would prove nothing.
        ASSERT_EQ(eval<int>("calls"), 0);
        run(c.change);
        raiseOnNewButton();
        EXPECT_EQ(eval<int>("calls"), c.calls);
        run(c.undo);
        raiseOnNewButton();
        // The count has not moved since the raise after the change, so the class's handler is
        // really gone and no earlier find is reused.
        EXPECT_EQ(eval<int>("calls"), c.calls);
    }
}

TEST_F(EventCallTest, AHandlerMissingFromOneClassIsNotTakenAsMissingFromAnother)
{
    // The method is on the button class only. The plain widget misses the same name first, so a
    // miss remembered by name alone would hide the button's handler and leave calls at 0.
    run("function TestButton:onEvent() calls = calls + 1 end");
    const auto plain = std::make_shared<TestWidget>();
    raise([&] { plain->callLuaField("onEvent"); });
    const auto button = std::make_shared<TestButton>();
    raise([&] { button->callLuaField("onEvent"); });
    EXPECT_EQ(eval<int>("calls"), 1);
    run("TestButton.onEvent = nil");
}

TEST_F(EventCallTest, AMissingHandlerOnAnObjectWithoutOwnFieldsLeavesNoUserdataToCollect)
{
    const auto plain = std::make_shared<TestWidget>();
    // Taken after plain exists but before any raise. The object has not been handed to the script,
    // so a rise in the count would come from the raises themselves.
    const int live = g_lua.getLiveObjectCount();
    raise([&] { plain->callLuaField("onEvent"); });
    // The raise that returns a result count takes the uncached route, so both routes are shown to
    // create no userdata for a miss.
    raise([&] { EXPECT_EQ(plain->luaCallLuaField("onOther", 1), -1); });
    EXPECT_EQ(g_lua.getLiveObjectCount(), live);
}

// ---- Handlers ----

TEST_F(EventCallTest, AllResultsOfAFunctionStayForTheCaller)
{
    run("g_game = { onThree = function() return 1, nil, 'c' end } "
        "function widget:onThree() return 1, 2, 3 end");
    const int top = g_lua.getTop();
    // The nil in the middle counts as a result, so the answer is 3 and not 1. The results stay on
    // the stack, and the caller has to pop exactly that many.
    EXPECT_EQ(g_lua.luaCallGlobalField("g_game", "onThree"), 3);
    EXPECT_EQ(g_lua.getTop(), top + 3);
    EXPECT_EQ(g_lua.toStringView(-1), "c");
    g_lua.pop(3);
    EXPECT_EQ(widget->luaCallLuaField("onThree"), 3);
    // Index -3 is the first of the three results, while -1 above was the last.
    EXPECT_EQ(g_lua.toInteger(-3), 1);
    g_lua.pop(3);
    EXPECT_EQ(g_lua.getTop(), top);
}

TEST_F(EventCallTest, HandlerTablesRunUntilOneReturnsTrue)
{
    run("g_game = { onTalk = { function(a, b) seen[#seen + 1] = 'first' .. a .. b end, "
        "                      function(a, b) seen[#seen + 1] = 'second' .. a .. b return true end, "
        "                      function() seen[#seen + 1] = 'third' end } }");
    const int top = g_lua.getTop();
    // A handler table gives one result, the boolean that ended the walk, whatever number of
    // handlers ran. The second handler returned true, so the third is not reached.
    EXPECT_EQ(g_lua.luaCallGlobalField("g_game", "onTalk", std::string("x"), 7), 1);
    EXPECT_TRUE(g_lua.toBoolean(-1));
    g_lua.pop();
    EXPECT_EQ(g_lua.getTop(), top);
    EXPECT_EQ(eval<std::string>("table.concat(seen, ',')"), "firstx7,secondx7");

    // The raiser of an object event sees no result either way.
    run("seen = {} widget.onTalk = { function(self, a, b) seen[#seen + 1] = 'first' .. a .. b end, "
        "                           function(self, a, b) seen[#seen + 1] = 'second' .. a .. b return true end, "
        "                           function() seen[#seen + 1] = 'third' end }");
    // Object handlers receive the object first, which is why these functions name self before a
    // and b.
    raise([&] { widget->callLuaField("onTalk", std::string("y"), 1); });
    EXPECT_EQ(eval<std::string>("table.concat(seen, ',')"), "firsty1,secondy1");
}

TEST_F(EventCallTest, AFailingHandlerIsLoggedAndTheNextRaiseIsDelivered)
{
    run("g_game = { onTextMessage = function(mode) calls = calls + 1 if mode == 1 then error('broken handler') end end }");
    LogCapture log;
    raise([] { g_lua.callGlobalField("g_game", "onTextMessage", 1); });
    const std::vector<std::string> messages = log.messages();
    // One message comes from the exception, with its traceback, and a second reports the failed
    // protected call.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].starts_with("Lua exception: ")) << messages[0];
    EXPECT_NE(messages[0].find("broken handler"), std::string::npos);
    EXPECT_NE(messages[0].find("stack traceback:"), std::string::npos);
    EXPECT_TRUE(messages[1].starts_with("Protected lua call failed: ")) << messages[1];
    // Mode 2 skips the error branch, so calls reaches 2 with no new message shows that the failure
    // left nothing behind that would block a later raise.
    raise([] { g_lua.callGlobalField("g_game", "onTextMessage", 2); });
    EXPECT_EQ(eval<int>("calls"), 2);
    EXPECT_EQ(log.messages().size(), 2u);
}

TEST_F(EventCallTest, HandlerTableErrorsEndTheWalk)
{
    // Three ways to end a walk: an entry that is no function, a handler that returns two values,
    // and one that throws. In a table a handler may not return several values, although a lone
    // function handler may.
    struct Case
    {
        const char* handlers;
        const char* error;
        const char* ran;
    };
    const Case cases[] = {
        {"{ function() seen[#seen + 1] = 'a' end, 5, function() seen[#seen + 1] = 'c' end }",
         "attempt to call a non function", "a"},
        {"{ function() seen[#seen + 1] = 'a' return 1, 2 end, function() seen[#seen + 1] = 'b' end }",
         "function call didn't return the expected number of results", "a"},
        {"{ function() seen[#seen + 1] = 'a' error('inner') end, function() seen[#seen + 1] = 'b' end }", "inner", "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handlers);
        run(std::string("seen = {} widget.onEvent = ") + c.handlers);
        LogCapture log;
        // The handler table was found, so a failure inside it gives 0 results and not the -1 of a
        // missing handler.
        raise([&] { EXPECT_EQ(widget->luaCallLuaField("onEvent", 1), 0); });
        EXPECT_TRUE(log.has(Fw::LogError, c.error));
        // In each case only the first handler has left its mark, so the walk did not go on after
        // the error.
        EXPECT_EQ(eval<std::string>("table.concat(seen, ',')"), c.ran);
    }
}

TEST_F(EventCallTest, AHandlerTableIsWalkedAsItWasAtTheRaise)
{
    // Each handler connects another, and the second removes itself with table.remove: with a live
    // walk the third would be skipped and the added ones run (or `next` fail).
    run("handlers = {} "
        "local function add(name, body) handlers[#handlers + 1] = function(self, n) seen[#seen + 1] = name .. n "
        "  handlers[#handlers + 1] = function() seen[#seen + 1] = 'added' end "
        "  if body then body() end end end "
        "add('a') add('b', function() table.remove(handlers, 2) end) add('c') "
        "widget.onEvent = handlers");
    raise([&] { widget->callLuaField("onEvent", 1); });
    EXPECT_EQ(eval<std::string>("table.concat(seen, ',')"), "a1,b1,c1");
    // The handlers present now, added ones included, run from the next raise on.
    run("seen = {}");
    // Read before the raise because the handlers append more while running. The list began with
    // three, each handler added one and the second removed itself, so this is 5.
    const int present = eval<int>("#handlers");
    raise([&] { widget->callLuaField("onEvent", 2); });
    // Five handlers run: a, c and the three added ones. The ones that a and c append during this
    // raise have to wait.
    EXPECT_EQ(eval<int>("#seen"), present);

    // Handlers keyed by name: replacing and clearing entries mid-walk is safe too.
    run("seen = {} keyed = {} "
        "for i = 1, 20 do keyed['h' .. i] = function() seen[#seen + 1] = i keyed['h' .. i] = nil "
        "  keyed['n' .. i] = function() end end end "
        "widget.onKeyed = keyed");
    raise([&] { widget->callLuaField("onKeyed"); });
    // Each of the 20 handlers clears its own key and adds a new one. The added functions write
    // nothing to seen, so this count proves that every original ran once.
    EXPECT_EQ(eval<int>("#seen"), 20);
}

TEST_F(EventCallTest, TheObjectOutlivesAHandlerThatDropsIt)
{
    auto monster = std::make_shared<Monster>();
    setGlobal("monster", monster);
    run("monster.onHealthChange = function(self, health) seen[1] = self:getClassName() .. health "
        "monster = nil collectgarbage() collectgarbage() end");
    // A raw pointer, because a shared one would keep the object alive and hide the point of the
    // test. It is valid at the raise only because the script global still owns the monster.
    Monster* raw = monster.get();
    std::weak_ptr<Monster> alive = monster;
    monster.reset();
    // The handler drops that global and collects twice while the raise is running, so the call
    // itself has to keep the object alive until it returns.
    raise([&] { raw->changeHealth(); });
    EXPECT_EQ(eval<std::string>("seen[1]"), "Monster50");
    // Only the userdata of the call itself is left, until the next collection.
    g_lua.collectGarbage();
    EXPECT_TRUE(alive.expired());
}

// ---- The handler-presence cache ----

TEST_F(EventCallTest, HandlerCacheFollowsTheObjectsLife)
{
    // The expectedLookups column counts statistics zones, so recording has to be on.
    g_stats.resume();
    using Step = std::function<void(TestWidget&)>;
    struct Case
    {
        const char* name;
        const char* setup;       // script run before the raises (the object is `widget`)
        // Empty where a case needs no native step, and then skipped by the loop.
        Step before;             // native step before the raises
        int raises;              // cached raises of onEvent
        int expectedCalls;       // handler runs
        // Equal to the raises when the entry is true, since true still needs a lookup each time; a
        // false entry answers without one.
        int expectedLookups;     // lookups in the script (statistics zones)
        // "true" means a handler may exist and not that one does: the entry stays true when the
        // field is set to nil.
        const char* entry;       // "absent", "false" or "true" afterwards
    };
    const Case cases[] = {
        {"absent, then false after one lookup", "", {}, 3, 0, 1, "false"},
        {"false, then true when assigned through the object", "", [this](TestWidget& w) {
             // This miss costs one lookup and stores false. The assignment through the object then
             // turns the entry to true, and the two raises after it make 3 lookups in all.
             w.callLuaField("onEvent");
             run("widget.onEvent = function() calls = calls + 1 end");
         }, 2, 2, 3, "true"},
        {"nil assigned through the object counts as a handler", "widget.onEvent = nil", {}, 2, 0, 2, "true"},
        {"true stays when the field becomes nil", "widget.onEvent = function() calls = calls + 1 end",
         [this](TestWidget& w) {
             // This raise runs the handler once. Clearing the field does not reset the entry, so
             // both later raises still search and find nothing: 3 lookups, 1 call.
             w.callLuaField("onEvent");
             run("widget.onEvent = nil");
         }, 2, 1, 3, "true"},
        {"fields-table writes after a miss reach no cached raise", "", [this](TestWidget& w) {
             // The miss stores false, and writing straight into the fields table bypasses the
             // assignment that would update the entry. The two later raises are answered from the
             // cache, so there is 1 lookup and no call.
             w.callLuaField("onEvent");
             run("widget.level = 0 widget:getFieldsTable().onEvent = function() calls = calls + 1 end");
         }, 2, 0, 1, "false"},
        {"a class method answers like a handler", "function TestWidget:onEvent() calls = calls + 1 end", {}, 2, 2, 2,
         "true"},
        {"an error counts as a handler found", "widget.onEvent = function() error('x') end", {}, 1, 0, 1, "true"},
        {"refused raises learn nothing", "", [](TestWidget& w) {
             // Makes the test's thread the Lua thread for the moment, so that the worker is
             // refused.
             designateLuaThread(stdext::getThreadId());
             std::thread worker([&w] { w.callLuaField("onEvent"); });
             worker.join();
             // Takes the designation back, so it does not reach beyond this case.
             designateLuaThread(-1);
         }, 0, 0, 0, "absent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows add up under one name, so without this the lookups of earlier cases would be
        // counted again.
        g_stats.clearAll();
        // One case gives the class a method. Left in place, it would answer for the objects of the
        // cases after it.
        run("calls = 0 TestWidget.onEvent = nil");
        auto object = std::make_shared<TestWidget>();
        setGlobal("widget", object);
        run(c.setup);
        if (c.before)
            c.before(*object);
        // Zero raises is valid: the case of refused raises checks what its native step left
        // behind.
        for (int i = 0; i < c.raises; ++i)
            raise([&] { object->callLuaField("onEvent"); });
        EXPECT_EQ(eval<int>("calls"), c.expectedCalls);
        EXPECT_EQ(recordedCalls("TestWidget:onEvent"), c.expectedLookups);
        const auto& presence = object->fieldPresence();
        // at() throws for a missing key, so contains() has to be asked first.
        const std::string entry =
            !presence.contains("onEvent") ? "absent" : (presence.at("onEvent") ? "true" : "false");
        EXPECT_EQ(entry, c.entry);
    }
    run("TestWidget.onEvent = nil");
}

TEST_F(EventCallTest, UncachedRaisesSeeWhatTheCacheHides)
{
    // The miss stores false, which the write into the fields table below does not change.
    widget->callLuaField("onEvent");
    run("widget.level = 0 widget:getFieldsTable().onEvent = function(self, n) calls = calls + n end");
    raise([&] { widget->callLuaField("onEvent", 1); });
    EXPECT_EQ(eval<int>("calls"), 0);
    // This route does not consult the entry. It finds the handler and returns 0 because the
    // handler has no results; a missing handler would give -1.
    raise([&] { EXPECT_EQ(widget->luaCallLuaField("onEvent", 2), 0); });
    // The raise that reads a boolean searches too. With the 2 from the raise above, calls becomes
    // 5, while the cached raise with 1 added nothing.
    raise([&] { EXPECT_FALSE(widget->callLuaField<bool>("onEvent", 3)); });
    EXPECT_EQ(eval<int>("calls"), 5);
    // Finding the handler on the uncached routes does not correct the entry, so cached raises
    // would still skip it.
    EXPECT_FALSE(widget->fieldPresence().at("onEvent"));
}

TEST_F(EventCallTest, TwoObjectsKeepTheirOwnEntries)
{
    auto other = std::make_shared<TestWidget>();
    setGlobal("other", other);
    widget->callLuaField("onEvent");
    other->callLuaField("onEvent");
    // Assigning nil to onOther marks that name as present too, but only in the entries of this one
    // object.
    run("other.onEvent = function() calls = calls + 1 end other.onOther = nil");
    raise([&] { widget->callLuaField("onEvent"); });
    raise([&] { other->callLuaField("onEvent"); });
    EXPECT_EQ(eval<int>("calls"), 1);
    EXPECT_FALSE(widget->fieldPresence().at("onEvent"));
    EXPECT_TRUE(other->fieldPresence().at("onEvent"));
    EXPECT_FALSE(widget->fieldPresence().contains("onOther"));
}

TEST_F(EventCallTest, ARaiseWithoutOwnerWarnsAndLeavesNoEntry)
{
    // A local variable with no shared pointer owning it, so there is nothing the raise could hand
    // to the script.
    Monster unowned;
    LogCapture log;
    raise([&] { unowned.changeHealth(); });
    raise([&] { unowned.changeHealth(); });
    raise([&] { EXPECT_EQ(unowned.luaCallLuaField("onHealthChange"), -1); });
    // The second raise warns like the first, which shows that the refusal was not stored as a
    // missing handler; a false entry would have silenced it.
    EXPECT_EQ(log.count(Fw::LogWarning, "(Monster):luaCallLuaField: Calling lua during object construction is not allowed."),
              3);
    EXPECT_TRUE(unowned.fieldPresence().empty());
}

TEST_F(EventCallTest, ARaiseWithoutStateLeavesNoEntry)
{
    g_lua.terminate();
    widget->callLuaField("onEvent", 1);
    // Without a state the result is -1, the same answer as for a missing handler.
    EXPECT_EQ(widget->luaCallLuaField("onEvent", 1), -1);
    g_lua.callGlobalField("g_game", "onEvent", 1);
    EXPECT_TRUE(widget->fieldPresence().empty());
    // Opens a state again so that TearDown finds one, as it does after the other tests.
    g_lua.init();
}

TEST_F(EventCallTest, NativeHandlerWritesMarkTheHandlerPresent)
{
    // A style raises onIdChange before its "@" handlers are written: the miss must not hide them.
    widget->callLuaField("onIdChange", std::string("first"));
    ASSERT_FALSE(widget->fieldPresence().at("onIdChange"));
    run("styleHandler = function(self, id) seen[#seen + 1] = id end");
    // Puts the function on the stack for setFieldByName, which stores the top value under the
    // given name.
    g_lua.getGlobal("styleHandler");
    widget->setFieldByName("onIdChange");
    EXPECT_TRUE(widget->fieldPresence().at("onIdChange"));
    raise([&] { widget->callLuaField("onIdChange", std::string("second")); });
    // "first" was raised before the handler existed and is not delivered later.
    EXPECT_EQ(eval<std::string>("table.concat(seen, ',')"), "second");

    // Other names written natively get no entry.
    g_lua.pushInteger(1);
    widget->setFieldByName("value");
    EXPECT_FALSE(widget->fieldPresence().contains("value"));
}

// ---- Results ----

TEST_F(EventCallTest, BooleanEventsReadTheirAnswerAndLeaveNothing)
{
    // An object's input event answers with its first result, a global event with its last.
    struct Case
    {
        const char* handler;
        bool objectExpected;
        bool globalExpected;
    };
    // "return false, true" separates the two rules: the object reads false and the global reads
    // true. Zero and the empty string count as true in Lua, and an error or no result reads as
    // false.
    const Case cases[] = {
        {"function() return false, true end", false, true},
        {"function() return true, false end", true, false},
        {"function() return nil, 1 end", false, true},
        {"function() return 1 end", true, true},
        {"function() return '' end", true, true},
        {"function() return 0 end", true, true},
        {"function() end", false, false},
        {"function() return nil end", false, false},
        {"{ function() return false end, function() return true end }", true, true},
        {"{ function() end }", false, false},
        {"function() error('no') end", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        // The same source is compiled twice, once as the object's field and once as the global's,
        // so any difference in the answer comes from the raise and not from the handler.
        run(std::string("widget.onKeyDown = ") + c.handler + " g_app = { onClose = " + c.handler + " }");
        raise([&] { EXPECT_EQ(widget->callLuaField<bool>("onKeyDown", uint8_t(1), 0), c.objectExpected); });
        raise([&] { EXPECT_EQ(g_lua.callGlobalField<bool>("g_app", "onClose"), c.globalExpected); });
    }
    // The entry stays true after this, so the raise below searches, finds nothing and must still
    // answer false.
    run("widget.onKeyDown = nil");
    raise([&] { EXPECT_FALSE(widget->callLuaField<bool>("onKeyDown", uint8_t(1), 0)); });
}

TEST_F(EventCallTest, TextResultsTakeStringsAndNumbersOnly)
{
    struct Case
    {
        const char* handler;
        const char* expected;
    };
    // The last result is taken: 'a', 'b' gives "b". The number 12 becomes "12", while tables,
    // booleans and a missing handler give an empty text and no error.
    const Case cases[] = {
        {"function() return 12 end", "12"},
        {"function() return 'data' end", "data"},
        {"function() return {} end", ""},
        {"function() return true end", ""},
        {"function() return 'a', 'b' end", "b"},
        {"nil", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        run(std::string("widget.getLoginExtendedData = ") + c.handler);
        raise([&] { EXPECT_EQ(widget->callLuaField<std::string>("getLoginExtendedData"), c.expected); });
    }
}

TEST_F(EventCallTest, ObjectResultsOfGlobalCalls)
{
    // The object comes second on purpose: a conversion that read the first result would meet the
    // number 1.
    run("UIRadioGroup = { create = function() return 1, TestWidget.create() end }");
    std::shared_ptr<TestWidget> created;
    raise([&] { created = g_lua.callGlobalField<std::shared_ptr<TestWidget>>("UIRadioGroup", "create"); });
    EXPECT_NE(created, nullptr);

    // nil is accepted as an empty pointer, unlike the string further down, which throws.
    run("UIRadioGroup.create = function() return nil end");
    raise([&] { EXPECT_EQ(g_lua.callGlobalField<std::shared_ptr<TestWidget>>("UIRadioGroup", "create"), nullptr); });
    // An object of another class is no widget of this one.
    run("UIRadioGroup.create = function() return TestOther.create() end");
    raise([&] { EXPECT_EQ(g_lua.callGlobalField<std::shared_ptr<TestWidget>>("UIRadioGroup", "create"), nullptr); });

    // Any other value is a cast error for the raiser, with every result gone first.
    run("UIRadioGroup.create = function() return 1, 2, 'widget' end");
    raise([&] {
        // Caught inside the lambda so that raise still compares the stack afterwards. All three
        // results must be gone by the time the exception arrives here.
        try {
            g_lua.callGlobalField<std::shared_ptr<TestWidget>>("UIRadioGroup", "create");
            // Reached only when nothing was thrown, which would otherwise let the test pass
            // unnoticed.
            ADD_FAILURE() << "no cast error";
        } catch (const LuaBadValueCastException& e) {
            EXPECT_NE(std::string(e.what()).find("attempt to cast a 'string' lua value to"), std::string::npos);
        }
    });
}

// ---- Stack room ----

TEST_F(EventCallTest, AnEventWithoutStackRoomIsDropped)
{
    run("g_game = { onTextMessage = function() calls = calls + 1 end } "
        "widget.onEvent = function() calls = calls + 1 end");
    // Fill the stack until it cannot grow by the room an event needs.
    int filled = 0;
    // A successful check grants 40 free slots and each turn uses 20 of them, so the pushes stay
    // within the room that was granted. The loop ends at the first refusal.
    while (lua_checkstack(g_lua.getState(), 40)) {
        for (int i = 0; i < 20; ++i)
            g_lua.pushNil();
        filled += 20;
    }
    LogCapture log;
    // Has no entry yet, so the dropped raise can be shown not to store a miss for a handler that
    // was never looked for.
    auto fresh = std::make_shared<TestWidget>();
    raise([] { g_lua.callGlobalField("g_game", "onTextMessage", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10); });
    raise([&] { fresh->callLuaField("onEvent", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10); });
    raise([&] { EXPECT_EQ(widget->luaCallLuaField("onEvent", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10), -1); });
    // The filler goes before the checks because eval runs script and needs stack room itself.
    g_lua.pop(filled);
    EXPECT_EQ(log.count(Fw::LogError, "g_game:onTextMessage: no room on the lua stack for the event, it is dropped"), 1);
    // One from the fresh object's cached raise and one from the widget's uncached raise; the
    // message carries the class name and so does not tell the two apart.
    EXPECT_EQ(log.count(Fw::LogError, "TestWidget:onEvent: no room on the lua stack for the event, it is dropped"), 2);
    EXPECT_TRUE(fresh->fieldPresence().empty());
    EXPECT_EQ(eval<int>("calls"), 0);
}

TEST_F(EventCallTest, RecursionThroughANativeCallStopsAtTheEventDepthWithANamedOverflow)
{
    // A native function that raises a global event whose handler calls the function again.
    g_lua.bindScriptGlobalFunction("raiseAgain", [] { g_lua.callGlobalField("g_game", "onAgain"); });
    run("g_game = { onAgain = function() calls = calls + 1; raiseAgain() end }");
    LogCapture log;
    raise([] { g_lua.callGlobalField("g_game", "onAgain"); });
    // Each handler counts before it raises again, so the total equals the number of nested events
    // that ran. The raise beyond the limit is refused before its handler starts.
    EXPECT_EQ(eval<int>("calls"), LuaInterface::kMaxEventDepth);
    EXPECT_EQ(log.count(Fw::LogError, "Lua exception: stack overflow: event g_game:onAgain raised inside 200 events"), 1);
    // The refusal is reported once and does not turn into an error in each of the handlers that
    // are still open around it.
    EXPECT_EQ(log.entries().size(), 1u) << "nothing else failed on the way back";
    // Given back on the way out: a new raise runs again.
    run("g_game.onAgain = function() calls = -1 end");
    // Had the depth not been counted down again, this raise would be refused too and calls would
    // keep its old value.
    raise([] { g_lua.callGlobalField("g_game", "onAgain"); });
    EXPECT_EQ(eval<int>("calls"), -1);
}

// ---- Handlers that change what is being raised ----

TEST_F(EventCallTest, RandomisedHandlersThatRewireThemselves)
{
    // Handlers get ids. Before each raise the script notes the ids present in the handler table;
    // while raised, each handler picks one of: add a handler, remove one, replace one, fail, return
    // several values, return true, or replace the object's (or the global's) field altogether. Only
    // handlers present at the raise may run, each at most once.
    run(R"(
        nextId = 0
        idOf = setmetatable({}, { __mode = 'k' })
        present, runs, violations = {}, {}, {}
        function makeHandler(target)
          nextId = nextId + 1
          local id = nextId
          local handler = function(...)
            runs[id] = (runs[id] or 0) + 1
            local t = target.onChaos
            local action = math.random(1, 9)
            if type(t) ~= 'table' then return end
            if action == 1 then t[#t + 1] = makeHandler(target)
            elseif action == 2 and #t > 0 then table.remove(t, math.random(1, #t))
            elseif action == 3 and #t > 0 then t[math.random(1, #t)] = makeHandler(target)
            elseif action == 4 then error('chaos ' .. id)
            elseif action == 5 then return 1, 2, 3
            elseif action == 6 then return math.random(1, 4) == 1
            elseif action == 7 then
              local fresh = {}
              for i = 1, math.random(0, 4) do fresh[i] = makeHandler(target) end
              target.onChaos = fresh
            elseif action == 8 then target.onChaos = nil
            end
          end
          idOf[handler] = id
          return handler
        end
        function snapshot(target)
          if type(target.onChaos) ~= 'table' or #target.onChaos == 0 then
            local t = {}
            for i = 1, math.random(1, 6) do t[i] = makeHandler(target) end
            target.onChaos = t
          end
          present, runs = {}, {}
          for _, h in pairs(target.onChaos) do present[idOf[h]] = true end
        end
        function check(round)
          for id, count in pairs(runs) do
            if count > 1 then violations[#violations + 1] = round .. ': ran twice: ' .. id end
            if not present[id] then violations[#violations + 1] = round .. ': not present: ' .. id end
          end
        end
        g_chaos = {}
        math.randomseed(1234)
    )");
    LogCapture log;
    // Even rounds raise on the object and odd ones on the global table. Among the even ones,
    // multiples of 4 take the cached raise with two arguments and the others the raise that reads
    // a boolean.
    for (int round = 0; round < 400; ++round) {
        const bool onObject = round % 2 == 0;
        // Has to run right before the raise: it refills an empty or replaced field with one to six
        // handlers, notes the ids present and clears the run counts. A handler made during the
        // raise gets a new id and is therefore missing from that list.
        run(onObject ? "snapshot(widget)" : "snapshot(g_chaos)");
        raise([&] {
            if (!onObject)
                g_lua.callGlobalField("g_chaos", "onChaos", round);
            else if (round % 4 == 0)
                widget->callLuaField("onChaos", round, std::string("text"));
            else
                widget->callLuaField<bool>("onChaos", round);
        });
        // The round is passed only to name it in a violation. Violations collect over all rounds
        // and are judged once at the end.
        run("check(" + std::to_string(round) + ")");
    }
    // Comparing the joined text with an empty one makes a failure print each round and handler id.
    EXPECT_EQ(eval<std::string>("table.concat(violations, '; ')"), "");
    // The mix did exercise failures.
    EXPECT_TRUE(log.has(Fw::LogError, "chaos "));
}

} // namespace
