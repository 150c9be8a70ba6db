// The rate bound of repeated log lines: how many of one kind and of all kinds a second writes, and
// the line that tells how many were left out, on a clock moved by hand.
#include <gtest/gtest.h>

#include <string>

#include "core/logger.h"
#include "core/logthrottle.h"
#include "support/logmark.h"
#include "support/manualclock.h"

namespace {

int admitted(LogThrottle& throttle, const std::string& kind, int times)
{
    int n = 0;
    for (int i = 0; i < times; ++i)
        n += throttle.admit(kind) ? 1 : 0;
    return n;
}

} // namespace

TEST(LogThrottle, OneKindIsWrittenAFewTimesASecondAndTheRestIsCountedInOneLine)
{
    ManualClock clock;
    LogThrottle throttle(5, 20);
    LogMark mark;
    EXPECT_EQ(admitted(throttle, "bad message", 100000), 5);
    EXPECT_EQ(throttle.leftOut(), 99995);
    EXPECT_FALSE(mark.has("left out")) << "reported before the second ended";

    // Still the same second.
    clock.advance(999);
    EXPECT_FALSE(throttle.admit("bad message"));
    EXPECT_FALSE(mark.has("left out"));

    clock.advance(1);
    EXPECT_TRUE(throttle.admit("bad message"));
    EXPECT_EQ(mark.count(Fw::LogWarning, "99996 more messages like this were left out within one second: bad message"),
              1);
    EXPECT_EQ(mark.count(Fw::LogWarning, "left out"), 1);
    EXPECT_EQ(throttle.leftOut(), 0);

    // A quiet second reports nothing.
    clock.advance(5000);
    LogMark quiet;
    EXPECT_TRUE(throttle.admit("bad message"));
    EXPECT_FALSE(quiet.has("left out"));
}

TEST(LogThrottle, ManyKindsShareTheTotalAndTheReportStaysShort)
{
    ManualClock clock;
    LogThrottle throttle(5, 20);
    int written = 0;
    for (int kind = 0; kind < 1000; ++kind)
        written += admitted(throttle, "kind " + std::to_string(kind), 3);
    EXPECT_EQ(written, 20);

    LogMark mark;
    clock.advance(LogThrottle::kWindowMillis);
    EXPECT_TRUE(throttle.admit("next"));
    // One line for each of the first kinds that lost lines, one for all the others.
    EXPECT_EQ(mark.count(Fw::LogWarning, "more messages like this were left out"),
              static_cast<int>(LogThrottle::kReportedKinds));
    EXPECT_EQ(mark.count(Fw::LogWarning, "other kinds were left out within one second"), 1);
    EXPECT_EQ(mark.entries().size(), LogThrottle::kReportedKinds + 1);
}

TEST(LogThrottle, ResetStartsAFreshSecondWithoutAReport)
{
    ManualClock clock;
    LogThrottle throttle(2, 20);
    EXPECT_EQ(admitted(throttle, "x", 10), 2);
    LogMark mark;
    throttle.reset();
    EXPECT_EQ(admitted(throttle, "x", 10), 2);
    EXPECT_FALSE(mark.has("left out"));
}

// The last burst before its owner ends is reported then, not lost with the throttle, and it is
// reported once: a flush starts afresh, and an end after a flush has nothing left to say.
TEST(LogThrottle, TheLastBurstIsReportedWhenTheThrottleEnds)
{
    ManualClock clock;
    LogMark mark;
    {
        LogThrottle throttle(2, 20);
        EXPECT_EQ(admitted(throttle, "lost frame", 30), 2);
        EXPECT_FALSE(mark.has("left out"));
    }
    EXPECT_EQ(mark.count(Fw::LogWarning, "28 more messages like this were left out within one second: lost frame"), 1);

    LogMark flushed;
    {
        LogThrottle throttle(2, 20);
        EXPECT_EQ(admitted(throttle, "a", 5), 2);
        throttle.flush();
        EXPECT_EQ(flushed.count(Fw::LogWarning, "3 more messages like this were left out within one second: a"), 1);
        EXPECT_EQ(throttle.leftOut(), 0);
        // Within the same millisecond: the second that was reported is over.
        EXPECT_TRUE(throttle.admit("a"));
    }
    EXPECT_EQ(flushed.count(Fw::LogWarning, "left out"), 1) << "nothing was left out after the flush";
}
