// The shared phase of animated frame groups on a controlled clock (the time is passed in), and the
// phase of a caller's own timer at a speed.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <set>
#include <thread>
#include <vector>

#include "client/things/thingtypeanimator.h"
#include "core/clock.h"
#include "core/timer.h"

namespace {

// A duration is a shortest and a longest time. Making them equal leaves nothing to chance, so the
// tests can name exact times.
std::vector<ThingTypeAnimator::Duration> fixed(int phases, uint16_t ms)
{
    return std::vector<ThingTypeAnimator::Duration>(static_cast<size_t>(phases), {ms, ms});
}

// The phases shown when asked every `step` ms from 0.
std::vector<int> run(ThingTypeAnimator& animator, int calls, int64_t step)
{
    // The animator keeps its state between calls, so the phases depend on every earlier call and
    // must be asked for in rising time.
    std::vector<int> phases;
    for (int i = 0; i < calls; ++i)
        phases.push_back(animator.getPhase(i * step));
    return phases;
}

TEST(ThingTypeAnimatorTest, SequencesOfLoopCounts)
{
    struct Case
    {
        const char* name;
        // A positive number counts the loops, 0 repeats forever and -1 runs back and forth.
        int8_t loopCount;
        std::vector<int> expected;
    };
    // Calls come 100 ms apart and a phase lasts 100 ms, so each call moves one phase at most. With
    // two loops the sixth call shows the last phase of the second loop, and the calls after it
    // stay there.
    const Case cases[] = {
        {"two loops stop on the last phase", 2, {0, 1, 2, 0, 1, 2, 2, 2}},
        {"forever", 0, {0, 1, 2, 0, 1, 2, 0, 1}},
        {"ping-pong", -1, {0, 1, 2, 1, 0, 1, 2, 1}},
        {"one loop", 1, {0, 1, 2, 2, 2, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        ThingTypeAnimator animator(fixed(3, 100), c.loopCount, 0, false);
        EXPECT_EQ(run(animator, 8, 100), c.expected) << c.name;
        EXPECT_EQ(animator.isComplete(), c.loopCount > 0) << c.name;
    }
}

// Ping-pong turns round at an end by going to the neighbouring phase. A single phase has no
// neighbour, so the animator must stay on 0 and not step to -1 or 1.
TEST(ThingTypeAnimatorTest, ASinglePhasePingPongCompletesInsteadOfLeavingTheRange)
{
    ThingTypeAnimator animator(fixed(1, 100), -1, 0, false);
    EXPECT_EQ(run(animator, 4, 100), (std::vector<int>{0, 0, 0, 0}));
}

TEST(ThingTypeAnimatorTest, ALongPauseResynchronisesOrMovesOnByMode)
{
    // Phases of 100 ms: total 300; 10150 mod 300 = 250 lies in phase 2.
    ThingTypeAnimator synchronous(fixed(3, 100), 0, 0, false);
    EXPECT_EQ(synchronous.getPhase(0), 0);
    EXPECT_EQ(synchronous.getPhase(10150), 2) << "the clock's phase";
    EXPECT_EQ(synchronous.getPhase(10199), 2) << "50 ms were left of phase 2";
    // 10200 is 34 · 300, so the sequence starts over exactly here.
    EXPECT_EQ(synchronous.getPhase(10200), 0);

    // The last argument selects the asynchronous mode, where a long gap counts as the end of one
    // phase, however many durations went by.
    ThingTypeAnimator asynchronous(fixed(3, 100), 0, 0, true);
    EXPECT_EQ(asynchronous.getPhase(0), 0);
    EXPECT_EQ(asynchronous.getPhase(10150), 1) << "one phase on";
}

TEST(ThingTypeAnimatorTest, WithinAPhaseTheTimeLeftShrinks)
{
    // Time past a phase's end counts against the next one: phase 1 entered 50 ms late has 50 ms left.
    ThingTypeAnimator animator(fixed(2, 100), 0, 0, true);
    EXPECT_EQ(animator.getPhase(0), 0);
    // The first call shows phase 0 without holding it for 100 ms. Phase 1 is therefore counted
    // from time 0 and ends at 100, after which phase 0 lasts until 199.
    EXPECT_EQ(animator.getPhase(50), 1);
    EXPECT_EQ(animator.getPhase(80), 1);
    EXPECT_EQ(animator.getPhase(99), 1);
    EXPECT_EQ(animator.getPhase(100), 0);
    EXPECT_EQ(animator.getPhase(199), 0);
    EXPECT_EQ(animator.getPhase(200), 1);
}

TEST(ThingTypeAnimatorTest, StartPhases)
{
    std::set<int> seen;
    // A start phase of -1 asks for a random one, drawn anew for every animator. With four equally
    // likely phases, the chance that 400 draws miss one is negligible.
    for (int i = 0; i < 400; ++i) {
        ThingTypeAnimator animator(fixed(4, 100), 0, -1, false);
        const int phase = animator.getPhase(0);
        EXPECT_GE(phase, 0);
        EXPECT_LT(phase, 4);
        seen.insert(phase);
    }
    EXPECT_EQ(seen.size(), 4u) << "a random start reaches every phase";

    // A start of 9 falls back to 0; it does not wrap to 9 mod 4 = 1.
    ThingTypeAnimator pastTheEnd(fixed(4, 100), 0, 9, false);
    EXPECT_EQ(pastTheEnd.getPhase(0), 0) << "a start past the last phase starts at 0";
    ThingTypeAnimator second(fixed(4, 100), 0, 2, false);
    EXPECT_EQ(second.getPhase(0), 2);
}

TEST(ThingTypeAnimatorTest, PhaseAtATimerAndASpeed)
{
    g_clock.update();
    const int64_t now = g_clock.millis();
    ThingTypeAnimator animator(fixed(3, 100), 0, 0, false);
    Timer timer;

    struct Case
    {
        float speed;
        int64_t elapsed;
        int expected;
    };
    // The speed divides the durations: at 2.0 a phase lasts 50 ms, so 120 ms lies in phase 2, and
    // at 0.5 it lasts 200 ms, so 250 ms lies in phase 1. Zero, negative and NaN speeds answer
    // phase 0. At 1e-30 a phase would last about 1e32 ms, more than an int64_t can hold, and the
    // answer must still be 0.
    const Case cases[] = {
        {1.0f, 0, 0}, {1.0f, 99, 0}, {1.0f, 100, 1}, {1.0f, 299, 2},
        {2.0f, 120, 2}, {2.0f, 49, 0}, {0.5f, 250, 1},
        {0.0f, 1000, 0}, {-1.0f, 1000, 0}, {std::numeric_limits<float>::quiet_NaN(), 1000, 0},
        {1e-30f, 1'000'000'000, 0},
    };
    for (const Case& c : cases) {
        timer.restart();
        EXPECT_EQ(animator.getPhaseAt(timer, c.speed, timer.startTicks() + c.elapsed), c.expected)
            << "speed " << c.speed << " elapsed " << c.elapsed;
    }

    // Past the end: the last phase, and the timer starts again.
    Timer old;
    const int64_t started = old.startTicks();
    // At speed 2 the three phases are over after 150 ms, so 10 seconds is far past the end.
    EXPECT_EQ(animator.getPhaseAt(old, 2.0f, started + 10'000), 2);
    EXPECT_EQ(old.startTicks(), g_clock.millis());
    EXPECT_FALSE(old.isStopped());
    (void)now;
}

// Four threads share one animator, and each passes times at its own pace, in steps of 7, 14, 21
// and 28 ms. The shared state therefore sees time jump forwards and backwards, and no step fits
// into a phase of at most 3 ms.
TEST(ThingTypeAnimatorTest, ConcurrentCallersAlwaysGetAPhaseBelowTheCount)
{
    // Random durations and late calls make every caller walk and resynchronise.
    std::vector<ThingTypeAnimator::Duration> durations(5, {1, 3});
    ThingTypeAnimator animator(durations, 0, -1, false);
    std::atomic<bool> bad{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&animator, &bad, t] {
            for (int64_t i = 0; i < 20000; ++i)
                if (animator.getPhase(i * (t + 1) * 7) >= 5)
                    bad = true;
        });
    }
    // The threads hold references to the animator and the flag, so they must all end before the
    // flag is read and the locals go away.
    for (auto& thread : threads)
        thread.join();
    EXPECT_FALSE(bad.load());
}

} // namespace
