// Posting to and polling of event dispatchers: ordering, cycles, cancelling, failures, shut-down.
#include <gtest/gtest.h>

#include <unwind.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "core/stats.h"
#include "core/thread.h"
#include "support/logmark.h"

namespace {

// Smaller than kPosterThreads, so that in the threaded tests at least two posting threads have to
// share a queue.
constexpr std::size_t kQueues = 4;

// Moves the cached clock on by at least ms milliseconds; polls see only the cached value.
void advanceClock(int64_t ms)
{
    // The target counts from the cached time, not from the real one, so only the remainder is
    // waited for. With 100 cached, 103 real and ms = 5, the loop spins for about 2 ms more. The
    // cached value may end up past the target, so callers may rely on "at least ms" but not on an
    // exact time.
    const int64_t target = g_clock.millis() + ms;
    while (Clock::realMillis() < target)
        std::this_thread::yield();
    g_clock.update();
}

// The order in which callbacks ran, as labels.
struct Trace
{
    // The callbacks made by add() write here through a captured this. The Trace must therefore
    // stay in place until they have run or been dropped, and they must run on one thread at a
    // time, since nothing locks the vector.
    std::vector<std::string> entries;
    EventCallback add(std::string label)
    {
        return [this, label = std::move(label)] { entries.push_back(label); };
    }
};

using Labels = std::vector<std::string>;

// How many messages in the log history contain every given piece.
int loggedWith(std::initializer_list<std::string_view> pieces)
{
    // A message counts once if all pieces occur in it, in any order and at any position. The whole
    // history is searched, including lines of earlier tests, so an exact count needs at least one
    // piece that is unique to the caller.
    int count = 0;
    for (const auto& entry : g_logger.getHistory()) {
        if (std::all_of(pieces.begin(), pieces.end(),
                        [&](std::string_view p) { return entry.message.find(p) != std::string::npos; }))
            ++count;
    }
    return count;
}

// A text no earlier run of the same test has logged, so repeated runs do not see each other's lines.
std::string unique(std::string_view text)
{
    // One counter serves all texts, so two calls give for example "immediate broke #1" and
    // "scheduled broke #2". The numbers only grow, so a line logged earlier under #1 cannot match
    // a later search for #10. The counter has no lock; call this from the test thread.
    static int serial = 0;
    return std::string(text) + " #" + std::to_string(++serial);
}

class Dispatcher : public ::testing::Test
{
protected:
    // googletest builds a new fixture for each test, so each starts with an empty trace and a
    // newly set up dispatcher. The clock is refreshed first, so that delays count from a current
    // cached time.
    void SetUp() override
    {
        g_clock.update();
        dispatcher.init(kQueues);
    }

    // The name is what failure messages in the log are searched for. The number is the statistics
    // kind under which this dispatcher's polls are recorded, which the timing test reads back as
    // kPollingKind.
    EventDispatcher dispatcher{"testDispatcher", 1};
    Trace trace;
};

} // namespace

TEST_F(Dispatcher, OnePollRunsImmediateThenDueScheduledThenDeferredEvents)
{
    // Posted in the reverse of the expected order, so the result can only come from the phases of
    // a poll and not from the order of posting. Within the immediate phase, named and unnamed
    // events keep their posting order.
    dispatcher.deferEvent(trace.add("deferred"));
    dispatcher.scheduleEvent(trace.add("scheduled"), 0);
    dispatcher.addEvent(trace.add("immediate 1"));
    dispatcher.addEventEx("Named", trace.add("immediate 2"));
    dispatcher.addEvent(trace.add("immediate 3"));
    dispatcher.poll();
    EXPECT_EQ(trace.entries, (Labels{"immediate 1", "immediate 2", "immediate 3", "scheduled", "deferred"}));
}

TEST_F(Dispatcher, ImmediateEventPostedByAnEventWaitsForTheNextPoll)
{
    // The immediate events of a poll are fixed before the first one runs. Without that, an event
    // that posts itself again would keep the poll from ever returning. Deferred events and
    // shutdown work in rounds instead, and need a bound for the same reason.
    dispatcher.addEvent([&] {
        trace.entries.push_back("outer");
        dispatcher.addEvent(trace.add("inner"));
    });
    dispatcher.poll();
    EXPECT_EQ(trace.entries, (Labels{"outer"}));
    dispatcher.poll();
    EXPECT_EQ(trace.entries, (Labels{"outer", "inner"}));
}

TEST_F(Dispatcher, DeferredEventsPostedByDeferredEventsRunInTheSamePoll)
{
    // Each nesting level is a further round of the deferred phase: "second" does not exist until
    // "first" has run, yet it does not have to wait for another poll.
    dispatcher.deferEvent([&] {
        trace.entries.push_back("first");
        dispatcher.deferEvent([&] {
            trace.entries.push_back("second");
            dispatcher.deferEvent(trace.add("third"));
        });
    });
    dispatcher.poll();
    EXPECT_EQ(trace.entries, (Labels{"first", "second", "third"}));
}

TEST_F(Dispatcher, DeferredWorkThatAlwaysPostsMoreLetsThePollReturnAndGoesOnAtTheNext)
{
    // Two pieces of work that keep undoing each other, as a fit-children box and its parent can.
    int runs = 0;
    // The lambda names the std::function that holds it, by reference, so pingPong and runs must
    // outlive any copy still waiting in the dispatcher.
    std::function<void()> pingPong = [&] {
        ++runs;
        dispatcher.deferEvent(pingPong);
    };
    dispatcher.deferEvent(pingPong);
    dispatcher.deferEvent(trace.add("sibling"));
    const LogMark mark;
    dispatcher.poll();
    // One ping-pong event runs per round, so the number of runs equals the number of rounds. The
    // sibling shares the first round with it and therefore runs once, not held up by the endless
    // work.
    EXPECT_EQ(runs, EventDispatcher::kMaxDeferredRounds);
    EXPECT_EQ(trace.entries, (Labels{"sibling"}));
    EXPECT_EQ(mark.count(Fw::LogWarning, "deferred events still posting more after 1000 rounds"), 1);

    dispatcher.poll();
    EXPECT_EQ(runs, 2 * EventDispatcher::kMaxDeferredRounds);
    // Said once, not at every poll that meets the bound.
    EXPECT_EQ(mark.count(Fw::LogWarning, "deferred events still posting more"), 1);
    // One pingPong event is still queued here and refers to locals of this test. Shutdown drops
    // deferred events without running them, and does so while those locals are still alive.
    dispatcher.shutdown();
}

TEST_F(Dispatcher, DeferredRoundsBelowTheBoundAllRunInOnePoll)
{
    // Each run takes one off and posts again while something is left, so the chain needs exactly
    // kMaxDeferredRounds - 1 rounds. With a bound of 1000 that is 999 runs, the last of which
    // brings left from 1 to 0 and posts nothing.
    int left = EventDispatcher::kMaxDeferredRounds - 1;
    std::function<void()> chain = [&] {
        if (--left > 0)
            dispatcher.deferEvent(chain);
    };
    dispatcher.deferEvent(chain);
    dispatcher.poll();
    EXPECT_EQ(left, 0);
}

TEST_F(Dispatcher, ScheduledEventsRunByDueTimeThenPostingOrder)
{
    // The clock is not updated between the posts, so all delays count from one instant.
    dispatcher.scheduleEvent(trace.add("10 ms"), 10);
    dispatcher.scheduleEvent(trace.add("5 ms a"), 5);
    dispatcher.cycleEvent(trace.add("5 ms b"), 5);
    dispatcher.scheduleEvent(trace.add("5 ms c"), 5);
    dispatcher.scheduleEvent(trace.add("now"), 0);
    // A negative delay is accepted and gives a due time 3 ms before the cached clock, so this
    // event sorts ahead of "now" although it was posted last.
    dispatcher.scheduleEvent(trace.add("overdue"), -3);

    dispatcher.poll();
    EXPECT_EQ(trace.entries, (Labels{"overdue", "now"}));

    // Ten milliseconds on, the cycle event "5 ms b" is due at +5 and, once retimed, again at +10,
    // which has also been reached. It still appears once below, because a poll runs a cycle event
    // no more than once.
    advanceClock(10);
    trace.entries.clear();
    dispatcher.poll();
    EXPECT_EQ(trace.entries, (Labels{"5 ms a", "5 ms b", "5 ms c", "10 ms"}));
}

TEST_F(Dispatcher, DueTimePastThe32BitLimitDoesNotHoldUpEarlierEvents)
{
    // A due time whose low 32 bits wrap (here: the longest delay) would sort before every other event
    // if the order used only those bits, and the walk would stop at it for the whole delay.
    advanceClock(1);
    auto far = dispatcher.scheduleEvent(trace.add("far"), std::numeric_limits<int32_t>::max());
    // Checks that the case is really set up. With the cached clock at 1, the due time is 1 +
    // 2147483647 = 2147483648, whose low 32 bits read as a signed number are -2147483648. At clock
    // 0 the sum would still fit and nothing would wrap, which is why the clock is moved on first.
    ASSERT_LT(far->ticks(), 0);
    dispatcher.scheduleEvent(trace.add("soon"), 1);
    advanceClock(1);
    dispatcher.poll();
    EXPECT_EQ(trace.entries, (Labels{"soon"}));
    EXPECT_FALSE(far->isExecuted());
    far->cancel();
}

TEST_F(Dispatcher, NotYetDueEventWaitsAndKeepsItsState)
{
    auto event = dispatcher.scheduleEvent(trace.add("later"), 5);
    dispatcher.poll();
    EXPECT_TRUE(trace.entries.empty());
    EXPECT_FALSE(event->isExecuted());
    // Exactly 5, because the remaining time is measured against the cached clock, and neither the
    // post nor the poll has moved that. Real time spent in between does not show.
    EXPECT_EQ(event->remainingTicks(), 5);
    advanceClock(5);
    dispatcher.poll();
    EXPECT_EQ(trace.entries, (Labels{"later"}));
    EXPECT_TRUE(event->isExecuted());
    EXPECT_FALSE(event->hasCallback()) << "a finished one-shot event lets go of its callback";
}

TEST_F(Dispatcher, LateCycleEventRunsOncePerPollAndRetimesFromItsDueTime)
{
    constexpr int32_t kDelay = 4;
    int runs = 0;
    auto cycle = dispatcher.cycleEvent([&] { ++runs; }, kDelay);
    // Take the clock at T when the event is posted: it is due at T + 4. The clock then moves to T
    // + 12 or later, the first poll retimes the event to T + 8 and the second to T + 12. Counting
    // from the time of the poll instead would shift the period by the lateness of each poll.
    const int64_t firstDue = cycle->dueTicks();

    advanceClock(3 * kDelay); // the poll comes late: three periods have passed
    dispatcher.poll();
    EXPECT_EQ(runs, 1) << "a late cycle event runs once per poll, not once per missed period";
    EXPECT_EQ(cycle->dueTicks(), firstDue + kDelay) << "the next due time counts from the last due time";

    dispatcher.poll(); // same cached clock: it is still overdue, so it runs again
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(cycle->dueTicks(), firstDue + 2 * kDelay);
    EXPECT_EQ(cycle->cyclesExecuted(), 2);
    cycle->cancel();
}

TEST_F(Dispatcher, CycleEventCanceledInsideItsCallbackNeverRunsAgain)
{
    int runs = 0;
    // Declared before the post because the callback refers to the variable itself. The assignment
    // is finished before the first poll, so the callback never meets an empty pointer.
    ScheduledEventPtr cycle;
    cycle = dispatcher.cycleEvent([&] {
        ++runs;
        if (runs == 2)
            cycle->cancel();
    }, 1);
    // Five polls with the event due each time unless canceled: the first two run it, and the
    // remaining three show that a cancel made while the callback is running also stops the
    // retiming.
    for (int i = 0; i < 5; ++i) {
        advanceClock(1);
        dispatcher.poll();
    }
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(cycle->isCanceled());
    EXPECT_FALSE(cycle->hasCallback());
}

TEST_F(Dispatcher, CallbackCancelsOtherWaitingEvents)
{
    EventPtr immediate;
    ScheduledEventPtr scheduled;
    // The two pointers are still empty when this callback is posted. That works because nothing
    // runs before poll(), by which time both are set. The canceller is first in line, so one
    // victim waits in the list being walked and the other in a later phase.
    dispatcher.addEvent([&] {
        trace.entries.push_back("canceller");
        immediate->cancel();
        scheduled->cancel();
    });
    immediate = dispatcher.addEvent(trace.add("canceled immediate"));
    scheduled = dispatcher.scheduleEvent(trace.add("canceled scheduled"), 0);
    dispatcher.addEvent(trace.add("after"));
    dispatcher.poll();
    EXPECT_EQ(trace.entries, (Labels{"canceller", "after"}));
    EXPECT_FALSE(immediate->isExecuted());
    EXPECT_FALSE(scheduled->isExecuted());
}

TEST_F(Dispatcher, CanceledScheduledEventIsSkippedWhenItFallsDue)
{
    auto held = std::make_shared<int>(1);
    std::weak_ptr<int> watch = held;
    // The callback becomes the sole owner of the integer. That watch has expired right after
    // cancel() shows that the callback is destroyed at once and does not keep its captures until
    // the due time.
    auto event = dispatcher.scheduleEvent([held = std::move(held)] {}, 2);
    event->cancel();
    EXPECT_TRUE(watch.expired());
    advanceClock(2);
    dispatcher.poll();
    EXPECT_FALSE(event->isExecuted());
    EXPECT_EQ(event.use_count(), 1) << "the dispatcher must drop a canceled event once it is due";
}

TEST_F(Dispatcher, ShutdownRunsOnlyPendingImmediateEvents)
{
    auto due = dispatcher.scheduleEvent(trace.add("due scheduled"), 0);
    auto cycle = dispatcher.cycleEvent(trace.add("cycle"), 0);
    dispatcher.deferEvent(trace.add("deferred"));
    // Unlike a poll, a shutdown also runs immediate events that its own events post, so clean-up
    // work that posts a follow-up is not cut off.
    auto immediate = dispatcher.addEvent([&] {
        trace.entries.push_back("immediate");
        dispatcher.addEvent(trace.add("posted during shutdown"));
    });

    dispatcher.shutdown();
    EXPECT_EQ(trace.entries, (Labels{"immediate", "posted during shutdown"}));
    EXPECT_TRUE(dispatcher.isDisabled());
    EXPECT_TRUE(immediate->isExecuted());
    // The braced list copies both pointers, so each event has two owners during the loop: the
    // local variable and the list element. A reference still held by the dispatcher would make the
    // count 3. The events are dropped as they stand and not marked as canceled, so a holder cannot
    // tell from isCanceled().
    for (const auto& dropped : {due, cycle}) {
        EXPECT_FALSE(dropped->isExecuted());
        EXPECT_FALSE(dropped->isCanceled());
        EXPECT_EQ(dropped.use_count(), 2) << "dropped events are released by the dispatcher";
    }
}

TEST_F(Dispatcher, ShutdownEndsAnImmediateEventThatKeepsPostingItselfAfterTheBound)
{
    int runs = 0;
    // Gives up far past the bound, so that a shutdown without one fails here instead of hanging.
    constexpr int kGivesUpAfter = 10 * EventDispatcher::kMaxShutdownRounds;
    // One event waits per round, so runs counts the rounds of the shutdown. The warning appears
    // when something is still queued after the last permitted round, and that remainder is thrown
    // away.
    std::function<void()> again = [&] {
        if (++runs < kGivesUpAfter)
            dispatcher.addEvent(again);
    };
    auto first = dispatcher.addEvent(again);
    auto due = dispatcher.scheduleEvent(trace.add("due scheduled"), 0);
    const LogMark mark;
    dispatcher.shutdown();
    EXPECT_EQ(runs, EventDispatcher::kMaxShutdownRounds);
    EXPECT_TRUE(first->isExecuted());
    EXPECT_FALSE(due->isExecuted());
    EXPECT_TRUE(dispatcher.isDisabled());
    EXPECT_EQ(mark.count(Fw::LogWarning, "immediate events still posting more after 1000 rounds at shutdown"), 1);

    // What was left is dropped, not run by a later shutdown or poll.
    dispatcher.poll();
    dispatcher.shutdown();
    EXPECT_EQ(runs, EventDispatcher::kMaxShutdownRounds);
    EXPECT_TRUE(trace.entries.empty());
}

TEST_F(Dispatcher, ShutdownRunsChainsOfImmediateEventsBelowTheBound)
{
    // Starts at the bound itself, not one below. The chain runs exactly kMaxShutdownRounds times
    // and its last run posts nothing, so no work is left and the warning must not appear.
    int left = EventDispatcher::kMaxShutdownRounds;
    std::function<void()> chain = [&] {
        if (--left > 0)
            dispatcher.addEvent(chain);
    };
    dispatcher.addEvent(chain);
    const LogMark mark;
    dispatcher.shutdown();
    EXPECT_EQ(left, 0);
    EXPECT_FALSE(mark.has("at shutdown"));
}

TEST_F(Dispatcher, AfterShutdownPostsAreAcceptedAndNeverRun)
{
    dispatcher.shutdown();
    // A disabled dispatcher still returns an event, so callers need no null check, but an
    // immediate one comes back as a blank: the name given is replaced by "Event" and the callback
    // is not kept.
    auto event = dispatcher.addEventEx("Named", trace.add("immediate"));
    EXPECT_EQ(event->getName(), "Event");
    EXPECT_FALSE(event->hasCallback());
    // Scheduled and cycle events, in contrast, keep their delay and cycle limit, and here the
    // given name too. The limit is 1 for a one-shot event and 0 for a cycle event.
    auto scheduled = dispatcher.scheduleEvent(trace.add("scheduled"), 500);
    EXPECT_EQ(scheduled->getName(), "ScheduledEvent");
    EXPECT_EQ(scheduled->delay(), 500);
    EXPECT_EQ(scheduled->maxCycles(), 1);
    auto cycle = dispatcher.cycleEventEx("Tick", trace.add("cycle"), 20);
    EXPECT_EQ(cycle->getName(), "Tick");
    EXPECT_EQ(cycle->maxCycles(), 0);
    dispatcher.deferEvent(trace.add("deferred"));

    advanceClock(1);
    dispatcher.poll();
    dispatcher.shutdown();
    EXPECT_TRUE(trace.entries.empty());
    EXPECT_FALSE(event->isExecuted());
    EXPECT_FALSE(scheduled->isExecuted());
}

TEST_F(Dispatcher, InitAfterShutdownTakesPostsAgain)
{
    dispatcher.shutdown();
    // A second init() lifts the disabled state that shutdown() left, so one dispatcher object can
    // go through several lifetimes.
    dispatcher.init(kQueues);
    dispatcher.addEvent(trace.add("immediate"));
    dispatcher.poll();
    EXPECT_EQ(trace.entries, std::vector<std::string>{"immediate"}) << "a dispatcher set up again must run posts";
}

TEST(DispatcherLifecycle, PostsBeforeInitAreNotQueued)
{
    // Constructed but never set up, so there are no queues to post to. The returned event has no
    // callback, and a later poll has nothing to run.
    EventDispatcher dispatcher{"uninitialised", 2};
    bool ran = false;
    auto event = dispatcher.addEvent([&] { ran = true; });
    dispatcher.deferEvent([&] { ran = true; });
    dispatcher.scheduleEvent([&] { ran = true; }, 0);
    dispatcher.poll();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(event->hasCallback());
}

TEST_F(Dispatcher, PollAndEachEventAreTimedUnderTheirNames)
{
    constexpr int kPollingKind = 1;
    constexpr int kDrawingKind = 2;
    constexpr int kEventKind = 3;
    constexpr int kLimit = 100;
    // A few microseconds of work, so the recorded times are not 0.
    auto busy = [] {
        const int64_t until = Clock::realMicros() + 20;
        while (Clock::realMicros() < until) {
        }
    };
    // A second dispatcher with another kind shows that polls are recorded per dispatcher kind,
    // while the events of both dispatchers end up together under kEventKind.
    EventDispatcher drawing{"drawingDispatcher", kDrawingKind};
    drawing.init(kQueues);
    // The statistics are global and outlive the test, so these kinds are emptied before and after
    // it. Leftovers would change the expected count of 1.
    for (int kind : {kPollingKind, kDrawingKind, kEventKind})
        g_stats.clear(kind);
    g_stats.resume();
    dispatcher.addEventEx("TimedImmediate", busy);
    dispatcher.scheduleEventEx("TimedScheduled", busy, 0);
    dispatcher.deferEventEx("TimedDeferred", busy);
    drawing.addEventEx("TimedDrawing", busy);
    dispatcher.poll();
    drawing.poll();
    g_stats.pause();

    const std::string events = g_stats.get(kEventKind, kLimit, false);
    for (const char* name : {"TimedImmediate|1|", "TimedScheduled|1|", "TimedDeferred|1|", "TimedDrawing|1|"})
        EXPECT_NE(events.find(name), std::string::npos) << name << " missing from\n" << events;
    // Both dispatchers record their polls under the same label, so the kind is what tells them
    // apart.
    EXPECT_NE(g_stats.get(kPollingKind, kLimit, false).find("PollDispatcher|1|"), std::string::npos);
    EXPECT_NE(g_stats.get(kDrawingKind, kLimit, false).find("PollDispatcher|1|"), std::string::npos);
    for (int kind : {kPollingKind, kDrawingKind, kEventKind})
        g_stats.clear(kind);
}

// ---- Failures inside callbacks ----

TEST_F(Dispatcher, ThrowingCallbacksAreLoggedAndThePollGoesOn)
{
    const std::string immediateText = unique("immediate broke");
    const std::string scheduledText = unique("scheduled broke");
    // The deferred callback throws an int, which carries no text to search for. Its event name is
    // made unique instead, and the log gives "unknown exception" as the cause.
    const std::string deferredName = unique("BadDeferred");
    dispatcher.addEventEx("BadImmediate", [&] { throw std::runtime_error(immediateText); });
    dispatcher.addEvent(trace.add("immediate after"));
    dispatcher.scheduleEventEx("BadScheduled", [&] { throw std::logic_error(scheduledText); }, 0);
    dispatcher.scheduleEvent(trace.add("scheduled after"), 0);
    dispatcher.deferEventEx(deferredName, [] { throw 42; });
    dispatcher.deferEvent(trace.add("deferred after"));

    ASSERT_NO_THROW(dispatcher.poll());
    EXPECT_EQ(trace.entries, (Labels{"immediate after", "scheduled after", "deferred after"}));
    EXPECT_EQ(loggedWith({"BadImmediate", "testDispatcher", immediateText}), 1);
    EXPECT_EQ(loggedWith({"BadScheduled", "testDispatcher", scheduledText}), 1);
    EXPECT_EQ(loggedWith({deferredName, "testDispatcher", "unknown exception"}), 1);
    // The deferred phase is the last of the poll and the trace callbacks log nothing, so the
    // newest entry is the failure of the deferred event.
    EXPECT_EQ(g_logger.getHistory().back().level, Fw::LogError);
}

TEST_F(Dispatcher, ThrowingScheduledEventIsNotRetriedButAThrowingCycleKeepsItsPeriod)
{
    int onceRuns = 0;
    int cycleRuns = 0;
    auto once = dispatcher.scheduleEventEx("FailsOnce", [&] {
        ++onceRuns;
        throw std::runtime_error("once");
    }, 1);
    auto cycle = dispatcher.cycleEventEx("FailsEveryTime", [&] {
        ++cycleRuns;
        throw std::runtime_error("again");
    }, 1);
    // Each pass moves the clock by at least one period, so the cycle event is due in all three
    // polls. A poll runs it once even if the clock jumped further, which makes the count of 3
    // exact. The one-shot event is used up by its first, failed run.
    for (int i = 0; i < 3; ++i) {
        advanceClock(1);
        dispatcher.poll();
    }
    EXPECT_EQ(onceRuns, 1);
    EXPECT_FALSE(once->hasCallback());
    EXPECT_EQ(cycleRuns, 3);
    EXPECT_TRUE(cycle->hasCallback());
    cycle->cancel();
}

namespace {

// An exception from another language runtime, as the script engine raises its errors.
constexpr uint64_t kForeignClass = 0x464f524549474e00; // "FOREIGN\0"

// Raises through the unwinder directly, so the exception is not a C++ one: catch (...) sees it,
// but a handler for std::exception does not.
[[noreturn]] void raiseForeignException()
{
    // On the heap, because the object must survive the unwinding of this frame. The cleanup
    // function below frees it once the handler that caught it is done.
    auto* exception = new _Unwind_Exception{};
    // Copied as bytes because the type of exception_class differs between platforms: an integer in
    // the common C++ ABI, a character array on 32-bit ARM.
    std::memcpy(&exception->exception_class, &kForeignClass, sizeof(kForeignClass));
    exception->exception_cleanup = [](_Unwind_Reason_Code, _Unwind_Exception* raised) { delete raised; };
    // Returns only if the exception could not be raised, for instance because no handler was
    // found. The abort after it keeps the promise of [[noreturn]].
    _Unwind_RaiseException(exception);
    std::abort(); // nobody caught it
}

} // namespace

TEST_F(Dispatcher, ForeignExceptionsPassThroughUntouched)
{
    int runs = 0;
    dispatcher.addEvent([&] {
        ++runs;
        raiseForeignException();
    });
    // Stands behind the failing event in the same list. The exception leaves poll() in the middle
    // of that list, and this event must be neither lost nor run twice by the time the second poll
    // is done.
    dispatcher.addEvent(trace.add("next"));
    bool caught = false;
    try {
        dispatcher.poll();
    } catch (...) {
        caught = true;
    }
    EXPECT_TRUE(caught);
    // The dispatcher stays usable and does not run the failed event again.
    dispatcher.poll();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(trace.entries, (Labels{"next"}));
}

// ---- The program's three dispatchers, posted to from many threads ----

namespace {

constexpr int kPosterThreads = 6;
constexpr int kEventsPerThread = 500;

struct Delivery
{
    int thread;
    int sequence;
    int poll = 0; // which poll of its dispatcher ran it
};

// Each poster's deliveries must arrive complete and in its posting order.
void expectPostingOrder(const std::vector<Delivery>& deliveries, int perThread)
{
    // Holds the sequence number expected next from each thread, starting at 0. A gap shows at
    // once: after 0 and 1, a 3 fails against the expected 2. Events missing at the end leave no
    // gap, so the totals are compared afterwards.
    std::array<int, kPosterThreads> next{};
    for (const auto& d : deliveries) {
        ASSERT_EQ(d.sequence, next[d.thread]) << "thread " << d.thread << " delivered out of order";
        ++next[d.thread];
    }
    for (int t = 0; t < kPosterThreads; ++t)
        EXPECT_EQ(next[t], perThread) << "thread " << t << " lost events";
}

// These dispatchers are globals shared by the tests in this process, so their state carries over
// from one test to the next.
class GlobalDispatchers : public ::testing::Test
{
protected:
    static constexpr std::array<EventDispatcher*, 3> kAll{&g_dispatcher, &g_renderDispatcher, &g_mapDrawDispatcher};

    void SetUp() override
    {
        g_clock.update();
        // A dispatcher that already has queues was set up earlier and is left alone, so init() is
        // not repeated for each test.
        for (auto* d : kAll)
            if (d->getQueueCount() == 0)
                d->init(kQueues);
    }
    // Runs what a test left queued, so that it does not surface in the next one. The test's locals
    // are gone by now, so callbacks that refer to them must be polled before the test body
    // returns.
    void TearDown() override
    {
        for (auto* d : kAll)
            d->poll();
    }
};

} // namespace

TEST_F(GlobalDispatchers, PostsFromManyThreadsKeepEachThreadsOrderOnAllThree)
{
    // More posters than queues, so some threads share a queue.
    std::array<std::vector<Delivery>, 3> delivered;
    // A plain int is enough: it is written by the polling thread and read by the callbacks, which
    // run inside poll() on that same thread. The same holds for the lists in delivered, which
    // therefore need no lock.
    std::array<int, 3> pollCount{};
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> posters;
    for (int t = 0; t < kPosterThreads; ++t) {
        posters.emplace_back([&, t] {
            // The posters report in and then wait for go, so they begin together and their posts
            // really overlap. Otherwise the first thread could be finished before the last one
            // exists.
            ++started;
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kEventsPerThread; ++i) {
                for (std::size_t d = 0; d < kAll.size(); ++d) {
                    auto* list = &delivered[d];
                    const int* poll = &pollCount[d];
                    // Alternate the kinds: immediate, scheduled with delay 0 and deferred events each
                    // keep their own per-thread order.
                    auto record = [list, poll, t, i] { list->push_back({t, i, *poll}); };
                    switch (i % 3) {
                    case 0: kAll[d]->addEvent(record); break;
                    case 1: kAll[d]->scheduleEvent(record, 0); break;
                    default: kAll[d]->deferEvent(record); break;
                    }
                }
            }
            ++finished;
        });
    }
    while (started.load() < kPosterThreads)
        std::this_thread::yield();
    go = true;

    // Poll while the posters are still posting; this thread owns all three here.
    auto pollAll = [&] {
        // The counter goes up before the poll, so deliveries carry poll numbers from 1. The cached
        // clock is not moved, but events with delay 0 are due at the cached time they were posted
        // at, so no update is needed.
        for (std::size_t d = 0; d < kAll.size(); ++d) {
            ++pollCount[d];
            kAll[d]->poll();
        }
    };
    while (finished.load() < kPosterThreads)
        pollAll();
    for (auto& p : posters)
        p.join();
    // A poster can post its last events after the final poll of the loop above has passed their
    // queue. With the threads joined nothing new can arrive, so one more round picks up the rest.
    pollAll();

    for (std::size_t d = 0; d < kAll.size(); ++d) {
        SCOPED_TRACE(kAll[d]->getName());
        // Within one poll: immediate (kind 0), then scheduled (1), then deferred (2).
        for (std::size_t k = 1; k < delivered[d].size(); ++k) {
            const auto& before = delivered[d][k - 1];
            const auto& after = delivered[d][k];
            if (before.poll == after.poll) {
                ASSERT_LE(before.sequence % 3, after.sequence % 3) << "phases mixed within poll " << after.poll;
            }
        }
    }

    // Kinds run in different phases of a poll, so check each kind's own stream.
    for (std::size_t d = 0; d < kAll.size(); ++d) {
        // Splits the deliveries by kind and renumbers them without gaps, as expectPostingOrder
        // needs. Kind 1, for example, has the sequences 1, 4, 7, which become 0, 1, 2.
        std::array<std::vector<Delivery>, 3> byKind;
        for (const auto& entry : delivered[d])
            byKind[entry.sequence % 3].push_back({entry.thread, entry.sequence / 3, entry.poll});
        for (int kind = 0; kind < 3; ++kind) {
            SCOPED_TRACE(kAll[d]->getName() + " kind " + std::to_string(kind));
            // The number of i below kEventsPerThread with i % 3 == kind, rounded correctly for
            // each kind. With 500 events it gives 502 / 3 = 167, 501 / 3 = 167 and 500 / 3 = 166,
            // together 500.
            const int perThread = (kEventsPerThread + 2 - kind) / 3;
            expectPostingOrder(byKind[kind], perThread);
        }
    }
}

TEST_F(GlobalDispatchers, RenderDispatcherRunsMainThreadPostsAtOnceAndQueuesOthers)
{
    // The shortcut depends on which thread posts, so the checks below mean nothing unless this
    // holds.
    ASSERT_EQ(stdext::getThreadId(), EventDispatcher::mainThreadId()) << "tests run on the main thread";
    bool ranAtOnce = false;
    auto inline_ = g_renderDispatcher.addEventEx("Inline", [&] { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce);
    EXPECT_EQ(inline_->getName(), "Event");
    EXPECT_FALSE(inline_->isExecuted()) << "the shortcut returns an unqueued event";

    // The main-thread shortcut is for the render dispatcher alone.
    bool logicRan = false;
    g_dispatcher.addEvent([&] { logicRan = true; });
    EXPECT_FALSE(logicRan);

    std::atomic<bool> fromWorker{false};
    EventPtr queued;
    // The worker writes queued without a lock. The join orders that write before the reads on this
    // thread, and also makes sure that the post is complete before the poll.
    std::thread worker([&] { queued = g_renderDispatcher.addEvent([&] { fromWorker = true; }); });
    worker.join();
    EXPECT_FALSE(fromWorker.load());
    g_renderDispatcher.poll();
    EXPECT_TRUE(fromWorker.load());
    EXPECT_TRUE(queued->isExecuted());
    g_dispatcher.poll();
    EXPECT_TRUE(logicRan);
}

TEST_F(GlobalDispatchers, MainThreadShortcutLogsAThrowingCallback)
{
    // The shortcut runs the callback inside the caller's own call, so an exception not caught
    // there would reach whoever posted. It is logged with the same name and dispatcher details as
    // a failure inside a poll.
    const std::string text = unique("inline broke");
    EXPECT_NO_THROW(g_renderDispatcher.addEventEx("InlineFails", [&] { throw std::runtime_error(text); }));
    EXPECT_EQ(loggedWith({"InlineFails", "g_renderDispatcher", text}), 1);
}

TEST_F(Dispatcher, PollFromInsideItsOwnEventDoesNothing)
{
    // The inner poll returns without effect, so it neither runs "second" early nor picks up the
    // newly posted event. That one waits for the next outer poll, as any immediate post made by an
    // event does.
    dispatcher.addEvent([&] {
        trace.entries.push_back("outer");
        dispatcher.addEvent(trace.add("posted inside"));
        dispatcher.poll(); // must not run the lists the outer poll is walking
    });
    dispatcher.addEvent(trace.add("second"));
    dispatcher.poll();
    EXPECT_EQ(trace.entries, (Labels{"outer", "second"}));
    dispatcher.poll();
    EXPECT_EQ(trace.entries, (Labels{"outer", "second", "posted inside"}));
}

TEST_F(GlobalDispatchers, ScheduledEventsFromManyThreadsRunByDueTimeThenPostingOrder)
{
    constexpr int kPerThread = 300;
    constexpr int kLongestDelay = 4;
    struct Run
    {
        int64_t due;
        int thread;
        int sequence;
    };
    std::vector<Run> runs;
    // The cached clock stays put while the threads post, so the due times are exact.
    std::vector<std::thread> posters;
    for (int t = 0; t < kPosterThreads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // As 7 and 5 share no factor, the delays go through all values from 0 to 4: thread
                // 0 posts 0, 2, 4, 1, 3 and starts over, thread 1 begins at 1. Due times are thus
                // posted out of order, with many equal ones.
                const int32_t delay = (i * 7 + t) % (kLongestDelay + 1);
                // Repeats the dispatcher's own sum of cached clock and delay, so the callback can
                // report the due time without access to its event.
                const int64_t due = g_clock.millis() + delay;
                g_dispatcher.scheduleEvent([&runs, due, t, i] { runs.push_back({due, t, i}); }, delay);
            }
        });
    }
    for (auto& p : posters)
        p.join();
    // Moves past the longest delay, so a single poll runs all the events and its order covers
    // every due time.
    advanceClock(kLongestDelay);
    g_dispatcher.poll();

    ASSERT_EQ(runs.size(), static_cast<std::size_t>(kPosterThreads * kPerThread));
    std::array<std::array<int, kLongestDelay + 1>, kPosterThreads> lastSequence;
    // Starts at -1 because the check below is strict and the first sequence number of a thread may
    // be 0.
    for (auto& perThread : lastSequence)
        perThread.fill(-1);
    // The first run has the earliest due time if the order is right, and the comparison with the
    // previous run is made before each use as an index. The difference therefore stays within 0 to
    // kLongestDelay.
    const int64_t base = runs.front().due;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        if (k > 0) {
            ASSERT_LE(runs[k - 1].due, runs[k].due) << "run " << k << " came before an earlier due time";
        }
        int& last = lastSequence[runs[k].thread][runs[k].due - base];
        ASSERT_LT(last, runs[k].sequence) << "equal due times of one thread left posting order";
        last = runs[k].sequence;
    }
}

// ---- Plain posts: the immediate stream without a shared event ----

TEST_F(Dispatcher, PlainPostsRunInOneStreamWithKeptEvents)
{
    auto held = std::make_shared<int>(1);
    std::weak_ptr<int> watch = held;
    dispatcher.post(trace.add("plain 1"));
    auto kept = dispatcher.addEvent(trace.add("kept"));
    // The callback is the sole owner of the integer, so watch tells when the dispatcher destroys
    // it. No event is returned for a plain post, so there is no other handle to check.
    dispatcher.postEx("Named", [&, held = std::move(held)] { trace.entries.push_back("plain 2"); });
    dispatcher.post(nullptr); // an empty callback runs nothing and logs nothing
    dispatcher.deferEvent(trace.add("deferred"));
    dispatcher.post([&] {
        trace.entries.push_back("plain 3");
        dispatcher.post(trace.add("posted inside"));
    });
    // Taken after the posts and compared after the poll, so a failure message caused by the empty
    // callback would show up as growth of the history.
    const std::size_t logged = g_logger.getHistory().size();
    dispatcher.poll();
    EXPECT_EQ(trace.entries, (Labels{"plain 1", "kept", "plain 2", "plain 3", "deferred"}));
    EXPECT_TRUE(kept->isExecuted());
    EXPECT_TRUE(watch.expired()) << "a plain post lets go of its callback once it ran";
    EXPECT_EQ(g_logger.getHistory().size(), logged);
    dispatcher.poll();
    EXPECT_EQ(trace.entries.back(), "posted inside") << "a post made by a running event waits for the next poll";
}

TEST_F(Dispatcher, PlainPostsAreTimedAndLoggedUnderTheirNames)
{
    constexpr int kEventKind = 3;
    const std::string text = unique("plain broke");
    // Longer than a string's inline buffer, so the record is built outside the queue lock.
    const std::string longName = unique("PlainPostWithAQuiteLongStatisticsName");
    g_stats.clear(kEventKind);
    g_stats.resume();
    dispatcher.postEx("TimedPlain", [] {});
    dispatcher.postEx(longName, [] {});
    dispatcher.postEx("FailingPlain", [&] { throw std::runtime_error(text); });
    // The one post here without a name of its own; it is recorded as "Event", which is where the
    // third expected entry comes from. It also shows that the failure just before it does not end
    // the poll.
    dispatcher.post(trace.add("after"));
    ASSERT_NO_THROW(dispatcher.poll());
    g_stats.pause();
    const std::string events = g_stats.get(kEventKind, 100, false);
    for (const std::string& name : {std::string("TimedPlain|1|"), longName + "|1|", std::string("Event|1|")})
        EXPECT_NE(events.find(name), std::string::npos) << name << " missing from\n" << events;
    EXPECT_EQ(loggedWith({"FailingPlain", "testDispatcher", text}), 1);
    EXPECT_EQ(trace.entries, (Labels{"after"}));
    g_stats.clear(kEventKind);
}

TEST_F(Dispatcher, PlainPostsBeforeInitOrAfterShutdownAreDropped)
{
    EventDispatcher uninitialised{"uninitialised", 2};
    // Plain posts return nothing, so the trace is the only evidence here. Only the post made
    // between init() and shutdown() may appear in it, and it is run by the shutdown itself.
    uninitialised.post(trace.add("before init"));
    uninitialised.poll();
    dispatcher.post(trace.add("run by shutdown"));
    dispatcher.shutdown();
    dispatcher.post(trace.add("after shutdown"));
    dispatcher.poll();
    EXPECT_EQ(trace.entries, (Labels{"run by shutdown"}));
}

TEST_F(GlobalDispatchers, RenderDispatcherRunsMainThreadPlainPostsAtOnce)
{
    bool ranAtOnce = false;
    g_renderDispatcher.post([&] { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce);
    std::atomic<bool> fromWorker{false};
    // The same call as above from another thread is queued, not run in place, so the flag stays
    // false after the join until this thread polls.
    std::thread worker([&] { g_renderDispatcher.post([&] { fromWorker = true; }); });
    worker.join();
    EXPECT_FALSE(fromWorker.load());
    g_renderDispatcher.poll();
    EXPECT_TRUE(fromWorker.load());
}

TEST_F(GlobalDispatchers, PlainPostsFromManyThreadsKeepEachThreadsOrder)
{
    std::vector<Delivery> delivered;
    std::vector<std::thread> posters;
    std::atomic<int> finished{0};
    for (int t = 0; t < kPosterThreads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < kEventsPerThread; ++i) {
                // Runs on the polling thread, so the shared vector needs no lock although six
                // threads post. The poll number keeps its default of 0, as the order check does
                // not look at it.
                auto record = [&delivered, t, i] { delivered.push_back({t, i}); };
                // Plain and kept posts of one thread are one stream.
                if (i % 2 == 0)
                    g_dispatcher.post(record);
                else
                    g_dispatcher.addEvent(record);
            }
            ++finished;
        });
    }
    while (finished.load() < kPosterThreads)
        g_dispatcher.poll();
    for (auto& p : posters)
        p.join();
    g_dispatcher.poll();
    expectPostingOrder(delivered, kEventsPerThread);
}

// ---- Shut-down asked for by one of the dispatcher's own events ----

TEST_F(Dispatcher, ShutdownFromInsideItsOwnEventIsRefused)
{
    // From an event of a poll: the poll goes on as if nothing was asked.
    dispatcher.addEvent([&] {
        // A shutdown at this point would empty the lists that the poll is still walking. The
        // request is turned down with a log line and the dispatcher stays enabled, in the
        // immediate phase as well as in the deferred one.
        trace.entries.push_back("asks in poll");
        dispatcher.shutdown();
    });
    dispatcher.post(trace.add("immediate after"));
    dispatcher.scheduleEvent(trace.add("scheduled"), 0);
    dispatcher.deferEvent([&] {
        trace.entries.push_back("deferred asks");
        dispatcher.shutdown();
    });
    dispatcher.poll();
    EXPECT_FALSE(dispatcher.isDisabled());
    EXPECT_EQ(trace.entries, (Labels{"asks in poll", "immediate after", "scheduled", "deferred asks"}));
    // Two requests were refused above. The message has no unique part, so earlier runs in the same
    // process may have left more such lines, and the count is a lower bound.
    EXPECT_GE(loggedWith({"Shutdown of testDispatcher refused"}), 2);

    // From an event that the shutdown itself runs: that shutdown finishes, once.
    trace.entries.clear();
    dispatcher.post([&] {
        trace.entries.push_back("asks in shutdown");
        dispatcher.shutdown();
        dispatcher.poll(); // nor may a poll run the lists the shutdown walks
        // Posts are still accepted after the refused calls, since the shutdown is not finished.
        // This one runs in a later round of the same shutdown, and the trace shows that neither
        // callback runs twice.
        dispatcher.post(trace.add("posted after the refusal"));
    });
    dispatcher.shutdown();
    EXPECT_TRUE(dispatcher.isDisabled());
    EXPECT_EQ(trace.entries, (Labels{"asks in shutdown", "posted after the refusal"}));
}
