// g_dispatcher, Event and ScheduledEvent from a script: what each posting call makes, when it runs
// at the poll, and what the event objects report afterwards.
#include <gtest/gtest.h>

#include <string>

#include "script/bindings/bindingstest.h"

namespace {

using DispatcherBindingsTest = BindingsTest;

TEST_F(DispatcherBindingsTest, PostedCallbacksRunAtThePollWithTheirEvents)
{
    struct Case
    {
        const char* post;   // the posting statement; sets `ev` and the callback bumps `runs`
        const char* kind;   // the class of the returned event ("" for none)
        int runsAfterPoll;
    };
    const Case cases[] = {
        {"ev = g_dispatcher.addEvent(bump)", "Event", 1},
        {"ev = g_dispatcher.addEventEx('named', bump)", "Event", 1},
        {"ev = g_dispatcher.scheduleEvent(bump)", "ScheduledEvent", 1},
        {"ev = g_dispatcher.scheduleEvent(bump, 0)", "ScheduledEvent", 1},
        {"ev = g_dispatcher.scheduleEventEx('named', bump, 0)", "ScheduledEvent", 1},
        {"ev = g_dispatcher.scheduleEvent(bump, 100000)", "ScheduledEvent", 0},
        {"ev = g_dispatcher.cycleEvent(bump, 0)", "ScheduledEvent", 1},
        {"ev = g_dispatcher.cycleEventEx('named', bump, 0)", "ScheduledEvent", 1},
        {"ev = g_dispatcher.deferEvent(bump)", "", 1},
        {"ev = g_dispatcher.deferEventEx('named', bump)", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.post);
        run(std::string("runs = 0 bump = function() runs = runs + 1 end ") + c.post);
        EXPECT_EQ(eval<int>("runs"), 0) << "ran before the poll";
        if (*c.kind) {
            EXPECT_EQ(eval<std::string>("ev:getClassName()"), c.kind);
            EXPECT_FALSE(eval<bool>("ev:isExecuted()"));
        } else {
            EXPECT_EQ(eval<std::string>("type(ev)"), "nil");
        }
        poll();
        EXPECT_EQ(eval<int>("runs"), c.runsAfterPoll);
        if (*c.kind) {
            EXPECT_EQ(eval<bool>("ev:isExecuted()"), c.runsAfterPoll == 1);
        }
        run("if ev then ev:cancel() end ev = nil");
    }
}

TEST_F(DispatcherBindingsTest, ScheduledEventReportsItsTimes)
{
    run("ev = g_dispatcher.scheduleEvent(function() end, 250)");
    EXPECT_EQ(eval<int>("ev:delay()"), 250);
    EXPECT_EQ(eval<int>("ev:maxCycles()"), 1);
    EXPECT_EQ(eval<int>("ev:cyclesExecuted()"), 0);
    EXPECT_EQ(eval<int64_t>("ev:ticks()"), static_cast<int32_t>(g_clock.millis() + 250));
    EXPECT_EQ(eval<int>("ev:remainingTicks()"), 250);
    run("cyc = g_dispatcher.cycleEvent(function() end, 0)");
    EXPECT_EQ(eval<int>("cyc:maxCycles()"), 0);
    poll();
    EXPECT_GE(eval<int>("cyc:cyclesExecuted()"), 1);
    EXPECT_TRUE(eval<bool>("cyc:nextCycle()"));
    run("cyc:cancel() ev:cancel()");
    EXPECT_FALSE(eval<bool>("cyc:nextCycle()"));
}

TEST_F(DispatcherBindingsTest, WrongArgumentsRaiseBeforeAnythingIsPosted)
{
    const char* statements[] = {
        "g_dispatcher.scheduleEvent(bump, 'abc')",
        "g_dispatcher.cycleEvent(bump, {})",
        "g_dispatcher.scheduleEventEx('n', bump, 'abc')",
        "g_dispatcher.addEvent(5)",
        "g_dispatcher.addEvent('text')",
        "g_dispatcher.addEventEx('n', {})",
        "g_dispatcher.deferEvent(true)",
        "g_dispatcher.cycleEventEx('n', {}, 1)",
    };
    run("runs = 0 bump = function() runs = runs + 1 end");
    for (const char* statement : statements)
        expectCastError(statement);
    poll();
    EXPECT_EQ(eval<int>("runs"), 0);
}

TEST_F(DispatcherBindingsTest, EventStatesThroughTheScript)
{
    // An empty callback runs nothing and the event never counts as executed.
    run("empty = g_dispatcher.addEvent(nil)");
    poll();
    EXPECT_FALSE(eval<bool>("empty:isExecuted()"));

    // A cancelled scheduled event never runs.
    run("runs = 0 sched = g_dispatcher.scheduleEvent(function() runs = runs + 1 end, 0) sched:cancel()");
    EXPECT_TRUE(eval<bool>("sched:isCanceled()"));
    poll();
    EXPECT_EQ(eval<int>("runs"), 0);
    EXPECT_FALSE(eval<bool>("sched:isExecuted()"));

    // Running a scheduled event by hand through the base class counts a cycle.
    run("hand = g_dispatcher.scheduleEvent(function() runs = runs + 1 end, 100000) Event.execute(hand)");
    EXPECT_EQ(eval<int>("runs"), 1);
    EXPECT_EQ(eval<int>("hand:cyclesExecuted()"), 1);
    EXPECT_TRUE(eval<bool>("hand:isExecuted()"));

    // A plain event is no scheduled one: the method warns and gives the default.
    LogCapture log;
    run("plain = g_dispatcher.addEvent(nil)");
    EXPECT_EQ(eval<int>("ScheduledEvent.ticks(plain)"), 0);
    EXPECT_TRUE(log.has(Fw::LogWarning, luabinder::kNilObjectWarning));
}

TEST_F(DispatcherBindingsTest, ExecuteFromItsOwnCallbackDoesNotRunItAgain)
{
    for (const char* post : {"g_dispatcher.addEvent(cb)", "g_dispatcher.scheduleEvent(cb, 100000)",
                             "g_dispatcher.cycleEvent(cb, 100000)"}) {
        SCOPED_TRACE(post);
        run(std::string("runs = 0 cb = function() runs = runs + 1 ev:execute() end ev = ") + post +
            " ev:execute()");
        EXPECT_EQ(eval<int>("runs"), 1);
        EXPECT_TRUE(eval<bool>("ev:isExecuted()"));
        run("ev:cancel()");
    }
    poll();
}

TEST_F(DispatcherBindingsTest, CollectedTemporaryFunctionFailsButCountsAsExecuted)
{
    run("ev = g_dispatcher.addEvent(function() end) collectgarbage() collectgarbage()");
    LogCapture log;
    poll();
    EXPECT_TRUE(log.has(Fw::LogError, "Lua function callback failed: "));
    EXPECT_TRUE(log.has(Fw::LogError, "attempt to call an expired lua function"));
    EXPECT_TRUE(eval<bool>("ev:isExecuted()"));
}

TEST_F(DispatcherBindingsTest, ClockReadsTheTimeBase)
{
    g_clock.setMicros(5'000'000'123);
    EXPECT_EQ(eval<int64_t>("g_clock.micros()"), 5'000'000'123);
    EXPECT_EQ(eval<int64_t>("g_clock.millis()"), 5'000'000);
    EXPECT_FLOAT_EQ(eval<float>("g_clock.seconds()"), 5000.000123f);
    const int64_t before = Clock::realMillis();
    const int64_t real = eval<int64_t>("g_clock.realMillis()");
    EXPECT_GE(real, before);
    EXPECT_LE(real, Clock::realMillis());
    EXPECT_GE(eval<int64_t>("g_clock.realMicros()"), before * 1000);
    // Arguments are not asked for; extra ones are dropped.
    EXPECT_EQ(eval<int64_t>("g_clock.micros({}, 'x')"), 5'000'000'123);
    g_clock.update();
}

} // namespace
