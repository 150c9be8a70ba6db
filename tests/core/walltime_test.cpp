/*
 * Checks the time readings against the system clocks, then with FixedTime in their place. That
 * object supplies both readings for as long as it lives, which lets the start of the UTC day be
 * checked for chosen seconds.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "core/time.h"
#include "core/walltime.h"
#include "support/fixedtime.h"

TEST(WallTime, SystemSourceFollowsTheClocks)
{
    const int64_t before = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    const int64_t unix = stdext::unixSeconds();
    EXPECT_GE(unix, before);
    EXPECT_LE(unix, before + 2);

    const int64_t start = stdext::millis();
    const int64_t process = stdext::processMillis();
    EXPECT_GE(process, start);
    EXPECT_LE(process, stdext::millis());
}

TEST(WallTime, FixedSourceHoldsBothReadingsAndRestoresTheSystem)
{
    {
        FixedTime fixed(1'700'000'123, 42);
        EXPECT_EQ(stdext::unixSeconds(), 1'700'000'123);
        EXPECT_EQ(stdext::processMillis(), 42);
        fixed.advanceMillis(8);
        EXPECT_EQ(stdext::processMillis(), 50);
    }
    EXPECT_GT(stdext::unixSeconds(), 1'700'000'123);
}

TEST(WallTime, DayStartIsTheLastUtcMidnight)
{
    struct Case
    {
        int64_t now;
        int64_t dayStart;
    };
    // The division rounds down, also before 1970: -1 belongs to the day that began at -86400.
    // 1'700'000'123 holds 19675 whole days, and 19675 times 86400 is 1'699'920'000.
    for (const Case c : {Case{0, 0}, Case{86399, 0}, Case{86400, 86400}, Case{1'700'000'123, 1'699'920'000},
                         Case{-1, -86400}, Case{-86400, -86400}}) {
        FixedTime fixed(c.now);
        EXPECT_EQ(stdext::utcDayStart(), c.dayStart) << c.now;
    }
}
