// The cached clock and the interval timer that reads it.
#include <gtest/gtest.h>

#include <thread>

#include "core/clock.h"
#include "core/timer.h"

namespace {

// Waits, without sleeping long, until the real clock has moved on by at least ms milliseconds.
void waitRealMillis(int64_t ms)
{
    const int64_t target = Clock::realMillis() + ms;
    while (Clock::realMillis() < target)
        std::this_thread::yield();
}

} // namespace

TEST(Clock, CachedValuesStayZeroUntilTheFirstUpdateWhileRealTimeCounts)
{
    Clock clock;
    waitRealMillis(1);
    EXPECT_EQ(clock.micros(), 0);
    EXPECT_EQ(clock.millis(), 0);
    EXPECT_EQ(clock.seconds(), 0.0f);
    EXPECT_GT(Clock::realMillis(), 0);
    EXPECT_GT(Clock::realMicros(), 0);
}

TEST(Clock, ReadsBetweenUpdatesReturnTheSameValueHoweverMuchTimePassed)
{
    Clock clock;
    clock.update();
    const int64_t millis = clock.millis();
    const int64_t micros = clock.micros();
    waitRealMillis(2);
    EXPECT_EQ(clock.millis(), millis);
    EXPECT_EQ(clock.micros(), micros);
    EXPECT_GE(Clock::realMillis(), millis + 2);

    clock.update();
    EXPECT_GE(clock.millis(), millis + 2);
}

TEST(Clock, UpdateDerivesMillisAndSecondsFromMicros)
{
    Clock clock;
    waitRealMillis(3);
    clock.update();
    const int64_t micros = clock.micros();
    EXPECT_GT(micros, 0);
    EXPECT_EQ(clock.millis(), micros / 1000);
    EXPECT_EQ(clock.seconds(), static_cast<float>(static_cast<double>(micros) * 0.000001));
    // The real readings count from the same process start as the cached ones.
    EXPECT_GE(Clock::realMicros(), micros);
    EXPECT_GE(Clock::realMillis(), clock.millis());
}

TEST(Clock, ConcurrentUpdatesAndReadsKeepEachFieldWhole)
{
    Clock clock;
    std::atomic<bool> stop{false};
    std::thread updater([&] {
        while (!stop.load())
            clock.update();
    });
    // Each field is atomic on its own: a reader never sees a torn value, and the millis it reads
    // never run ahead of the real clock.
    for (int i = 0; i < 10000; ++i) {
        const int64_t millis = clock.millis();
        EXPECT_GE(millis, 0);
        EXPECT_LE(millis, Clock::realMillis());
    }
    stop = true;
    updater.join();
}

TEST(Timer, MeasuresOnTheCachedClock)
{
    g_clock.update();
    Timer timer;
    EXPECT_EQ(timer.startTicks(), g_clock.millis());
    EXPECT_FALSE(timer.isStopped());
    EXPECT_EQ(timer.ticksElapsed(), 0);

    waitRealMillis(3);
    EXPECT_EQ(timer.ticksElapsed(), 0) << "the timer must not read the real clock";
    g_clock.update();
    EXPECT_GE(timer.ticksElapsed(), 3);

    timer.stop();
    EXPECT_TRUE(timer.isStopped());
    timer.restart();
    EXPECT_FALSE(timer.isStopped());
    EXPECT_EQ(timer.ticksElapsed(), 0);
}
