// Events and scheduled events on their own, without a dispatcher.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/blockpool.h"
#include "core/clock.h"
#include "core/event.h"
#include "core/scheduledevent.h"

namespace {

// Something a callback can hold, to see when the event lets go of the callback.
struct Token
{
    // Tests move this pointer into a callback's capture, which leaves the callback as the owner of
    // the int. It must be declared before watch, whose initialiser reads it.
    std::shared_ptr<int> held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    // Turns true once no copy of the callback that took over the pointer is left.
    bool released() const { return watch.expired(); }
};

// Moves the cached clock on by at least ms. The wait is on the real clock, since the cached one
// stands still until update(), and the update comes last so that events read the new time.
void advanceClock(int64_t ms)
{
    const int64_t target = g_clock.millis() + ms;
    while (Clock::realMillis() < target)
        std::this_thread::yield();
    g_clock.update();
}

} // namespace

// A plain Event drops its callback as soon as it has run, so captured objects do not live on for
// as long as someone holds the event.
TEST(Event, RunsItsCallbackOnceAndThenReleasesIt)
{
    Token token;
    int runs = 0;
    auto event = std::make_shared<Event>("Test", [&runs, held = std::move(token.held)] { ++runs; });
    EXPECT_EQ(event->getName(), "Test");
    EXPECT_FALSE(event->isExecuted());
    EXPECT_FALSE(event->isCanceled());

    event->execute();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(event->isExecuted());
    EXPECT_TRUE(token.released());

    event->execute();
    EXPECT_EQ(runs, 1) << "an executed event must not run again";
}

// Cancelling and executing are separate flags: after cancel(), execute() leaves isExecuted()
// false, so the two outcomes can be told apart.
TEST(Event, CanceledEventNeverRunsAndLetsGoAtOnce)
{
    Token token;
    int runs = 0;
    Event event("Test", [&runs, held = std::move(token.held)] { ++runs; });
    event.cancel();
    EXPECT_TRUE(event.isCanceled());
    EXPECT_TRUE(token.released());
    event.execute();
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(event.isExecuted());
    event.cancel(); // twice is harmless
    EXPECT_TRUE(event.isCanceled());
}

// With no callback nothing has run, so the event does not count as executed.
TEST(Event, EmptyCallbackDoesNothing)
{
    Event event("Test", nullptr);
    event.execute();
    EXPECT_FALSE(event.isExecuted());
}

TEST(Event, CancelInsideItsOwnCallbackKeepsTheCallbackAliveUntilItReturns)
{
    Token token;
    std::shared_ptr<Event> event;
    bool aliveAfterCancel = false;
    // The pointer is still null when the lambda is built, so it is captured by reference and read
    // when the callback runs. This also keeps the event from owning itself through its callback.
    event = std::make_shared<Event>("Self", [&, held = std::move(token.held)] {
        event->cancel();
        // Reading the capture after cancel() would be a use after free if cancel destroyed us.
        aliveAfterCancel = held != nullptr && !token.released();
    });
    event->execute();
    EXPECT_TRUE(aliveAfterCancel);
    EXPECT_TRUE(event->isCanceled());
    EXPECT_TRUE(token.released());
}

// The executed flag is set and the callback dropped after a normal return, so an exception leaves
// the event ready for another try: the first run throws and the second completes.
TEST(Event, ThrowingCallbackLeavesTheEventUnexecutedWithItsCallback)
{
    int runs = 0;
    Event event("Throws", [&runs] {
        if (++runs == 1)
            throw std::runtime_error("first run fails");
    });
    EXPECT_THROW(event.execute(), std::runtime_error);
    EXPECT_FALSE(event.isExecuted());
    EXPECT_TRUE(event.hasCallback());
    event.execute();
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(event.isExecuted());
}

// The copy starts with no fields table (-1) and a use count of 0, so it does not share the
// original's script object. It has its own callback, which still counts into the same runs.
TEST(Event, CopyCarriesNameCallbackAndFlagsButNotTheScriptIdentity)
{
    int runs = 0;
    auto original = std::make_shared<Event>("Copied", [&runs] { ++runs; });
    original->setFieldsTableRef(7, 0);
    Event copy(*original);
    EXPECT_EQ(copy.getName(), "Copied");
    EXPECT_TRUE(copy.hasCallback());
    EXPECT_EQ(copy.getFieldsTableRef(), -1);
    EXPECT_EQ(copy.getUseCount(), 0);
    copy.execute();
    EXPECT_EQ(runs, 1);

    Event moved(std::move(copy));
    EXPECT_TRUE(moved.isExecuted());
    EXPECT_EQ(moved.getName(), "Copied");
    // The test made up the reference 7, so it is taken back before the original is destroyed.
    original->setFieldsTableRef(-1, 0);
}

// The due time is taken from the cached clock at construction. No update lies between reading now
// and building the event, which is why exact equality can be expected.
TEST(ScheduledEvent, IsDueDelayAfterTheCachedClock)
{
    g_clock.update();
    const int64_t now = g_clock.millis();
    ScheduledEvent event("Due", [] {}, 250, 1);
    EXPECT_EQ(event.dueTicks(), now + 250);
    EXPECT_EQ(event.ticks(), static_cast<int32_t>(now + 250));
    EXPECT_EQ(event.remainingTicks(), 250);
    EXPECT_EQ(event.delay(), 250);
    EXPECT_EQ(event.maxCycles(), 1);
    EXPECT_EQ(event.cyclesExecuted(), 0);
}

// The delay is not raised to 0: the due time lies 5 ms before the cached clock and the remaining
// time is negative.
TEST(ScheduledEvent, NegativeDelayIsOverdueAtOnce)
{
    advanceClock(1);
    ScheduledEvent event("Past", [] {}, -5, 1);
    EXPECT_EQ(event.remainingTicks(), -5);
    EXPECT_LT(event.dueTicks(), g_clock.millis());
}

// With the clock at 1, the due time is 1 + 2147483647 = 2147483648, which as a 32-bit value is
// -2147483648. Code that compares ticks() directly would take the event for long overdue;
// remainingTicks() and the 64-bit dueTicks() still give the right order.
TEST(ScheduledEvent, RemainingTicksSurvivesTheWrapOfThe32BitValues)
{
    advanceClock(1); // the clock must be above 0 for the due time to pass the 32-bit limit
    constexpr int32_t kLongest = std::numeric_limits<int32_t>::max();
    ScheduledEvent event("Far", [] {}, kLongest, 1);
    EXPECT_LT(event.ticks(), 0) << "the low 32 bits of the due time wrapped";
    EXPECT_EQ(event.remainingTicks(), kLongest);
    EXPECT_GT(event.dueTicks(), g_clock.millis());
}

// execute() does not check the due time, so the test need not wait the 10 ms; choosing when to run
// is up to the caller. Once the one allowed cycle is used, further calls raise the count without
// running the callback.
TEST(ScheduledEvent, OneShotRunsOnceThenCountsWithoutRunning)
{
    Token token;
    int runs = 0;
    ScheduledEvent event("Once", [&runs, held = std::move(token.held)] { ++runs; }, 10, 1);
    event.execute();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(event.isExecuted());
    EXPECT_EQ(event.cyclesExecuted(), 1);
    EXPECT_FALSE(token.released()) << "execute keeps the callback for later cycles";

    // For a one-shot event this call reports that no cycle is left and releases the callback.
    EXPECT_FALSE(event.nextCycle());
    EXPECT_TRUE(token.released());

    event.execute();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(event.cyclesExecuted(), 2);
}

// A maximum of 0 cycles means no limit. Each nextCycle() adds the delay to the previous due time
// and not to the current clock, so late runs do not shift the rhythm: five cycles of 40 end at
// first + 200.
TEST(ScheduledEvent, CycleEventAdvancesByItsDelayUntilCanceled)
{
    int runs = 0;
    ScheduledEvent event("Cycle", [&runs] { ++runs; }, 40, 0);
    const int64_t first = event.dueTicks();
    for (int i = 1; i <= 5; ++i) {
        event.execute();
        ASSERT_TRUE(event.nextCycle());
        EXPECT_EQ(event.dueTicks(), first + 40 * i);
    }
    EXPECT_EQ(runs, 5);
    EXPECT_EQ(event.cyclesExecuted(), 5);

    event.cancel();
    // After cancel() the due time is left where it was, as the last check shows.
    EXPECT_FALSE(event.nextCycle());
    event.execute();
    EXPECT_EQ(runs, 5);
    EXPECT_EQ(event.dueTicks(), first + 200);
}

// A callback that asks for the count sees the cycles finished before it: 0 in the first run and 1
// in the second.
TEST(ScheduledEvent, CycleCountIsRaisedAfterTheCallbackReturns)
{
    std::shared_ptr<ScheduledEvent> event;
    int seen = -1;
    event = std::make_shared<ScheduledEvent>("Count", [&] { seen = event->cyclesExecuted(); }, 1, 0);
    event->execute();
    EXPECT_EQ(seen, 0);
    event->execute();
    EXPECT_EQ(seen, 1);
    event.reset();
}

// Unlike a plain Event, a failed run here still counts as a cycle. With a maximum of 1,
// nextCycle() then returns false and drops the callback, so the failing event is not tried again.
TEST(ScheduledEvent, ThrowingCallbackUsesUpItsCycleAndKeepsItsCallback)
{
    ScheduledEvent event("Throws", [] { throw std::runtime_error("fails"); }, 1, 1);
    EXPECT_THROW(event.execute(), std::runtime_error);
    EXPECT_FALSE(event.isExecuted());
    EXPECT_EQ(event.cyclesExecuted(), 1);
    EXPECT_TRUE(event.hasCallback());
    EXPECT_FALSE(event.nextCycle()) << "a failed one-shot event must not be due again";
    EXPECT_FALSE(event.hasCallback());
}

// The capture must outlive cancel() until the callback returns. It is then released by the end of
// execute(), without waiting for nextCycle().
TEST(ScheduledEvent, CancelInsideItsOwnCycleStopsIt)
{
    Token token;
    std::shared_ptr<ScheduledEvent> event;
    bool aliveAfterCancel = false;
    event = std::make_shared<ScheduledEvent>("Self", [&, held = std::move(token.held)] {
        event->cancel();
        aliveAfterCancel = held != nullptr;
    }, 5, 0);
    event->execute();
    EXPECT_TRUE(aliveAfterCancel);
    EXPECT_TRUE(token.released());
    EXPECT_FALSE(event->nextCycle());
    event.reset();
}

// ---- Memory of the shared events: blocks recycled between threads ----

namespace {
using TestPool = BlockPool<48>;

// Written into a block to mark which thread holds it; its two 64-bit fields take 16 of the 48
// bytes.
struct Stamp
{
    uint64_t owner;
    uint64_t serial;
};
} // namespace

// Blocks are taken on one thread, freed on the main thread and taken again on a third. The
// consumer has freed nothing itself, so a block it gets from the first set must have crossed
// threads.
TEST(BlockPool, BlocksFreedOnOneThreadAreReusedByAnother)
{
    constexpr int kBlocks = 3000; // more than one batch, so whole batches travel through the depot
    std::vector<void*> first(kBlocks);
    std::thread producer([&] {
        for (auto& block : first)
            block = TestPool::allocate();
    });
    producer.join();
    const std::set<void*> handedOut(first.begin(), first.end());
    EXPECT_EQ(handedOut.size(), first.size()) << "a live block was handed out twice";
    for (void* block : first)
        TestPool::deallocate(block); // freed here, on another thread than the one that took them

    std::vector<void*> second;
    std::thread consumer([&] {
        for (int i = 0; i < kBlocks; ++i)
            second.push_back(TestPool::allocate());
    });
    consumer.join();
    // Only some reuse is required, because the pool may also serve the consumer with blocks that
    // were not in the first set.
    const auto reused = std::count_if(second.begin(), second.end(), [&](void* b) { return handedOut.count(b) > 0; });
    EXPECT_GT(reused, 0) << "freed blocks never came back";
    EXPECT_EQ(std::set<void*>(second.begin(), second.end()).size(), second.size());
    for (void* block : second)
        TestPool::deallocate(block);
}

// Each thread stamps its blocks with its own number and checks the stamp before freeing. If two
// threads held the same block, the later stamp would overwrite the earlier one and the check would
// count it.
TEST(BlockPool, ConcurrentUseNeverSharesALiveBlock)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::atomic<int> corrupted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, because the loop variable changes while the
        // threads run.
        threads.emplace_back([&, t] {
            std::vector<Stamp*> held;
            for (int i = 0; i < kRounds; ++i) {
                // Hold a varying number of blocks so caches fill, spill and refill.
                if (held.size() < 700 && (i % 3 != 0 || held.empty())) {
                    auto* stamp = static_cast<Stamp*>(TestPool::allocate());
                    *stamp = {static_cast<uint64_t>(t), static_cast<uint64_t>(i)};
                    held.push_back(stamp);
                } else {
                    // The newest block goes back first, so older ones stay stamped for a long
                    // time. With two blocks taken for each one freed, the number held climbs to
                    // 700 and then stays close to it.
                    Stamp* stamp = held.back();
                    held.pop_back();
                    if (stamp->owner != static_cast<uint64_t>(t))
                        ++corrupted;
                    TestPool::deallocate(stamp);
                }
            }
            // Checks the blocks still held after the last round too, and returns them to the pool.
            for (Stamp* stamp : held) {
                if (stamp->owner != static_cast<uint64_t>(t))
                    ++corrupted;
                TestPool::deallocate(stamp);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(corrupted.load(), 0);
}

// allocate_shared places the event and its reference counts in one allocation from the pool. After
// reset() the weak pointer must be expired, which shows that running the event left no other owner
// behind.
TEST(BlockPool, SharedEventsLiveInPoolMemory)
{
    int runs = 0;
    auto event = std::allocate_shared<Event>(PoolAllocator<Event>(), "Pooled", [&runs] { ++runs; });
    std::weak_ptr<Event> watch = event;
    event->execute();
    EXPECT_EQ(runs, 1);
    EXPECT_GE(event->getUseCount(), 1) << "the script-side self reference works with the pool";
    event.reset();
    EXPECT_TRUE(watch.expired());
}
