// The progress widget on a real script state and a manual clock: its countdown and events, stop and
// restart, the time texts, the percentage clamp, its style keys and the wipe it records.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "graphics/drawpoolmanager.h"
#include "markup/qxmldocument.h"
#include "support/logmark.h"
#include "support/manualclock.h"
#include "ui/poolrows.h"
#include "ui/uiprogressrect.h"
#include "ui/uitest.h"

namespace {

// Gives each test one progress widget, a clock that moves only when told to, and a script table,
// events, that both handlers append to. The base's m_made list, the progress member and the script
// global p each hold the widget, so a test that wants it freed must drop all of them.
class ProgressTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The wipe tests record into these pools and the repaint test reads a time from one, so
        // they have to exist before a test body runs.
        g_drawPool.createPools();
        progress = UIProgressRect::create();
        m_made.push_back(progress);
        // The class is the client's to register: until then the widget reaches scripts as a UIWidget,
        // and its events land in the handlers of its field table all the same.
        const LogMark log;
        progress->setId("p");
        setGlobal("p", progress);
        // The widget is pushed a second time under another name so that the count of one below
        // proves the error is not repeated for each push.
        setGlobal("again", progress);
        EXPECT_EQ(log.count(Fw::LogError, "Metatable for class 'UIProgressRect' not found"), 1)
            << "one line, then the widget's own face";
        // Leaves p as the only global for the widget; the release test clears only p and would
        // otherwise find it still held.
        run("again = nil");
        // Both handlers write to one list, so a test can check the order of updates and finish as
        // well as their values. The %g prints a whole percentage without decimals, which is why
        // the expected strings read "update 100 0 0".
        run(R"(
            events = {}
            p.onProgressUpdate = function(self, percent, remaining, elapsed)
                table.insert(events, string.format('update %g %d %d', percent, remaining, elapsed))
            end
            p.onProgressFinish = function(self) table.insert(events, 'finish') end
        )");
    }

    // The fixture's own reference goes first, then the base fixture, and the pools are terminated
    // after both.
    void TearDown() override
    {
        progress.reset();
        UiTest::TearDown();
        g_drawPool.select(DrawPoolType::LAST);
        g_drawPool.terminate();
    }

    // The events recorded since the last call.
    std::vector<std::string> takeEvents()
    {
        std::vector<std::string> out;
        // Lua sequences start at 1, so the loop runs from 1 up to and including the count.
        const int count = eval<int>("#events");
        for (int i = 1; i <= count; ++i)
            out.push_back(eval<std::string>("events[" + std::to_string(i) + "]"));
        // Replacing the table is enough: the handlers look up the global events on each call, so
        // later events land in the new one.
        run("events = {}");
        return out;
    }

    // One call is one advance and one poll, however long the step. Tests that need time to pass
    // without a refresh call clock.advance alone.
    void step(int millis)
    {
        clock.advance(millis);
        poll();
    }

    // Returns the first top-level node of the text, so the text must hold at least one.
    static QXMLNodePtr styleOf(const std::string& text)
    {
        return QXMLDocument::parseText(text, "progress.qxui")->children().front();
    }

    // Built with the fixture, before SetUp creates the widget, and destroyed after the progress
    // member because it is declared ahead of it.
    ManualClock clock;
    UIProgressRectPtr progress;
};

using Events = std::vector<std::string>;

} // namespace

// No duration is set, so this also pins the default of 0. Both events come out of start itself,
// with no step, and a zero duration counts as 100 percent with nothing remaining.
TEST_F(ProgressTest, ZeroDurationFinishesAtOnce)
{
    progress->setText("old");
    progress->start();
    EXPECT_EQ(takeEvents(), (Events{"update 100 0 0", "finish"}));
    EXPECT_FLOAT_EQ(progress->getPercent(), 100.0f);
    EXPECT_FALSE(progress->isRunning());
    EXPECT_FALSE(progress->hasPendingUpdate());
    EXPECT_EQ(progress->getText(), "") << "the time is shown, so the text empties";
}

TEST_F(ProgressTest, RunsInTenthsAndFinishesInTheLastRefresh)
{
    progress->setDuration(1000);
    progress->start();
    EXPECT_EQ(takeEvents(), (Events{"update 0 1000 0"}));
    EXPECT_EQ(progress->getText(), "1.0s");
    // Each step brings one refresh. At elapsed 300 the line is "update 30 700 300": 300 of 1000 ms
    // is 30 percent and 700 ms remain.
    for (int elapsed = 100; elapsed < 1000; elapsed += 100) {
        step(100);
        const std::string expected = "update " + std::to_string(elapsed / 10) + " " +
                                     std::to_string(1000 - elapsed) + " " + std::to_string(elapsed);
        EXPECT_EQ(takeEvents(), (Events{expected})) << "at " << elapsed;
        EXPECT_TRUE(progress->isRunning());
    }
    EXPECT_EQ(progress->getText(), "0.10s");
    step(100);
    EXPECT_EQ(takeEvents(), (Events{"update 100 0 1000", "finish"})) << "the finish comes in the same call";
    EXPECT_FALSE(progress->isRunning());
    EXPECT_FALSE(progress->hasPendingUpdate());
    EXPECT_EQ(progress->getTimeElapsed(), 1000u);
    EXPECT_EQ(progress->getText(), "");
    // Time that passes after the finish must bring neither another update nor a second finish.
    step(500);
    EXPECT_TRUE(takeEvents().empty());
}

TEST_F(ProgressTest, StopFreezesTheElapsedTimeOfTheLastRefresh)
{
    progress->setDuration(1000);
    progress->start();
    for (int i = 0; i < 4; ++i)
        step(100);
    // The clock moves without a poll, so the live reading (450) and the last refresh (400) differ,
    // and stop can be seen to fall back to the latter.
    clock.advance(50);
    EXPECT_EQ(progress->getTimeElapsed(), 450u) << "while running it reads the clock";
    progress->stop();
    EXPECT_EQ(progress->getTimeElapsed(), 400u);
    // Discards the update from start and the four from the steps, so that the next check sees only
    // what happens after stop.
    takeEvents();
    step(1000);
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_EQ(progress->getTimeElapsed(), 400u);
    EXPECT_FLOAT_EQ(progress->getPercent(), 40.0f) << "the percentage stays";

    // Starting again restarts from 0.
    progress->start();
    EXPECT_EQ(takeEvents(), (Events{"update 0 1000 0"}));
}

TEST_F(ProgressTest, ALoweredDurationFinishesAtTheNextRefresh)
{
    progress->setDuration(1000);
    progress->start();
    for (int i = 0; i < 5; ++i)
        step(100);
    takeEvents();
    progress->setDuration(300);
    // The refresh comes 600 ms after the start, but elapsed is capped at the new duration: it
    // reports 300 with 0 remaining, not 600. Lowering the duration emits no event by itself.
    step(100);
    EXPECT_EQ(takeEvents(), (Events{"update 100 0 300", "finish"}));
    EXPECT_FALSE(progress->isRunning());
    EXPECT_EQ(progress->getTimeElapsed(), 300u);
}

TEST_F(ProgressTest, ShowTimeEmptiesOrShowsTheRemainingTime)
{
    progress->setDuration(20000);
    progress->start();
    step(100);
    EXPECT_EQ(progress->getText(), "20s");
    progress->showTime(false);
    EXPECT_EQ(progress->getText(), "");
    step(100);
    EXPECT_EQ(progress->getText(), "") << "no time while it is off";
    // Makes the two possible sources tell apart: the live clock would leave 12.8 s, while the last
    // refresh, at 200 ms, leaves 19.8 s, shown as "20s".
    clock.advance(7000);
    progress->showTime(true);
    EXPECT_EQ(progress->getText(), "20s") << "from the last refresh's elapsed time (200 ms)";

    progress->stop();
    progress->showTime(false);
    progress->setText("kept");
    EXPECT_EQ(progress->getText(), "kept");
    progress->showTime(true);
    EXPECT_EQ(progress->getText(), "kept") << "turning it on while stopped shows nothing new";
}

TEST_F(ProgressTest, TimeTextsFollowTheSecondsLeft)
{
    // The format is chosen from the milliseconds before rounding: whole seconds from 10000, one
    // decimal from 1000, two below that, and nothing at 0. That is why 9999 gives "10.0s" but
    // 10000 gives "10s", and 999 gives "1.00s" but 1000 gives "1.0s".
    const struct
    {
        uint32_t millis;
        const char* text;
    } cases[] = {{12345, "12s"}, {4560, "4.6s"}, {80, "0.08s"}, {9999, "10.0s"}, {10000, "10s"}, {1000, "1.0s"},
                 {999, "1.00s"}, {0, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(UIProgressRect::formatRemaining(c.millis), c.text) << c.millis;
}

TEST_F(ProgressTest, PercentIsClampedAndRepaintsOnlyOnAChange)
{
    // NaN needs its own row because every ordering comparison with it is false, so a plain minimum
    // and maximum can let it through; here it must be stored as 0.
    const struct
    {
        float in;
        float stored;
    } cases[] = {{150.0f, 100.0f}, {-5.0f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                 {42.5f, 42.5f}, {std::numeric_limits<float>::infinity(), 100.0f},
                 {-std::numeric_limits<float>::infinity(), 0.0f}};
    for (const auto& c : cases) {
        progress->setPercent(c.in);
        EXPECT_FLOAT_EQ(progress->getPercent(), c.stored) << c.in;
    }

    DrawPool* pool = g_drawPool.get(DrawPoolType::FOREGROUND);
    progress->setPercent(30.0f);
    // A marker value: a repaint request overwrites it, so finding it unchanged proves that none
    // was made.
    pool->setLastRepaintTime(123456);
    progress->setPercent(30.0f);
    EXPECT_EQ(pool->getLastRepaintTime(), 123456) << "the same value again requests no repaint";
    progress->showProgress(true);
    EXPECT_EQ(pool->getLastRepaintTime(), 123456) << "nor does an unchanged flag";
    progress->setPercent(31.0f);
    EXPECT_NE(pool->getLastRepaintTime(), 123456);
    // The change to 31 has overwritten the marker, so it is set again before the flag is tested.
    pool->setLastRepaintTime(123456);
    progress->showProgress(false);
    EXPECT_NE(pool->getLastRepaintTime(), 123456);
}

TEST_F(ProgressTest, StyleKeysSetPercentDurationAndFlags)
{
    progress->applyStyle(styleOf("Style\n  percent: 150\n  duration: 2500\n  show-time: false\n"
                                 "  show-progress: false\n"));
    EXPECT_FLOAT_EQ(progress->getPercent(), 100.0f);
    EXPECT_EQ(progress->getDuration(), 2500u);
    EXPECT_FALSE(progress->isShowingTime());
    EXPECT_FALSE(progress->isShowingProgress());

    // A value that does not cast ends the style there, with the style failure logged.
    LogMark log;
    // The bad key stands between two good ones: show-time has already taken effect, duration keeps
    // 2500, and percent is not reached, so it stays at 100 instead of 5.
    progress->applyStyle(styleOf("Style\n  show-time: true\n  duration: soon\n  percent: 5\n"));
    EXPECT_TRUE(progress->isShowingTime());
    EXPECT_EQ(progress->getDuration(), 2500u);
    EXPECT_FLOAT_EQ(progress->getPercent(), 100.0f);
    EXPECT_TRUE(log.has(Fw::LogError, "failed to apply style"));
}

TEST_F(ProgressTest, ADestroyedProgressStopsAndIsReleased)
{
    // An hour is far longer than the test's steps, so the countdown can end only through destroy,
    // not by finishing.
    progress->setDuration(3600 * 1000);
    progress->start();
    takeEvents();
    const std::weak_ptr<UIProgressRect> weak = progress;
    progress->destroy();
    EXPECT_FALSE(progress->isRunning());
    EXPECT_FALSE(progress->hasPendingUpdate());
    m_made.clear();
    progress.reset();
    // The script side is the last holder. Lua frees an object with a finalizer only in a cycle
    // after the one that ran it, hence the second collection.
    run("p = nil collectgarbage() collectgarbage()");
    EXPECT_TRUE(weak.expired()) << "no pending refresh holds the widget";
    step(200);
    EXPECT_TRUE(takeEvents().empty());
}

// The wipe as exact vertex rows: the widget spans (10, 20)-(110, 70), so w = 100, h = 50 and the
// centre is (60, 45); each row is one triangle (centre, fixed corner, moving corner).
TEST_F(ProgressTest, WipeTrianglesCoverTheUnsweptPart)
{
    progress->setRect(Rect(10, 20, 101, 51));
    progress->setBackgroundColor(Color(255, 0, 0, 255));
    // The five triangles in sweep order, clockwise from the top centre: right half of the top edge
    // (to 12.5 percent), right edge (to 37.5), bottom (to 62.5), left (to 87.5) and left half of
    // the top. The right and bottom corners lie one past the last pixel, at 111 and 71.
    const std::vector<std::string> all = {"60,45 111,20 60,20", "60,45 111,71 111,20", "60,45 10,71 111,71",
                                          "60,45 10,20 10,71", "60,45 60,20 10,20"};
    const struct
    {
        float percent;
        std::vector<std::string> triangles;
    } cases[] = {
        {0.0f, all},
        {12.5f, {all[1], all[2], all[3], all[4]}},
        // The bottom edge's corner has moved 12 whole percent, 48 % of the width, from the right.
        {50.0f, {"60,45 10,71 63,71", all[3], all[4]}},
        // 11 whole percent into the last eighth: 88 % of the half edge.
        {99.0f, {"60,45 60,20 54,20"}},
        {100.0f, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        progress->setPercent(c.percent);
        // Started anew for each case, so the rows hold only what this one draw adds.
        poolrows::beginRecording();
        progress->drawSelf(DrawPoolType::FOREGROUND);
        const auto rows = poolrows::rows();
        std::vector<std::string> triangles;
        for (const auto& row : rows) {
            EXPECT_EQ(row.rgba, Color(255, 0, 0, 255).rgba()) << "painted in the background colour";
            for (const std::string& t : poolrows::groups(row, 3))
                triangles.push_back(t);
        }
        EXPECT_EQ(triangles, c.triangles);
    }
}

TEST_F(ProgressTest, WipeKeepsToThePaddingAndLaterPartsDrawOverIt)
{
    progress->setRect(Rect(0, 0, 41, 41));
    progress->setPadding(10);
    progress->setBackgroundColor(Color(0, 255, 0, 255));
    progress->setBorderWidth(1);
    progress->setBorderColor(Color(0, 0, 255, 255));
    progress->setPercent(75.0f);
    poolrows::beginRecording();
    progress->drawSelf(DrawPoolType::FOREGROUND);
    const auto rows = poolrows::rows();
    // Stops the test here if the wipe or the border is missing, since the next lines read the
    // first row and then the rest.
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows.front().rgba, Color(0, 255, 0, 255).rgba());
    // x0 = y0 = 10, x1 = y1 = 30, centre (20, 20); 75 %: the left edge's corner 12 % of 20 up from
    // the bottom (31 - 9.6), and the last eighth whole.
    EXPECT_EQ(poolrows::groups(rows.front(), 3), (std::vector<std::string>{"20,20 10,10 10,21", "20,20 20,10 10,10"}));
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].rgba, Color(0, 0, 255, 255).rgba()) << "the border comes after the wipe";

    // Other pools and a hidden progress record no wipe.
    poolrows::beginRecording();
    progress->drawSelf(DrawPoolType::MAP);
    EXPECT_TRUE(poolrows::rows().empty());
    // Hiding the progress removes the wipe but not the border, so the rows are checked for colour
    // and not for being empty.
    progress->showProgress(false);
    progress->drawSelf(DrawPoolType::FOREGROUND);
    for (const auto& row : poolrows::rows())
        EXPECT_EQ(row.rgba, Color(0, 0, 255, 255).rgba());
}
