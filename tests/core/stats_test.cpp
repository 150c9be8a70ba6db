// The profiler: zones and the pause switch, the table and slow-call reports, the life counters under
// concurrent use, and the widget report through the inspector seam.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/luaobject.h"
#include "core/stats.h"
#include "core/statstimer.h"

namespace {

// The tests feed g_stats with chosen durations through addCall and with real zones through
// StatsTimer, then read its text reports back line by line. A real zone's time can't be predicted,
// so checks on zones look at names and counts, while exact times come from addCall. Counters are
// compared with a value read at the start of the test. The widget tests add a small tree of
// objects that register themselves with g_stats and are read through callbacks set by the fixture.
constexpr int kKind = Fw::StatsPolling;

// A trailing newline adds no entry, and empty text gives an empty vector, so size() is the header
// plus the rows. A blank line inside the text does count as an entry.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Hands g_stats a finished record, so a test picks the exact duration in microseconds instead of
// depending on the clock. Ownership of the record moves to g_stats.
void addCall(int kind, std::string name, uint64_t micros, std::string description = {})
{
    auto call = std::make_unique<StatsCall>();
    call->duration = micros;
    call->name = std::move(name);
    call->description = std::move(description);
    g_stats.addCall(kind, std::move(call));
}

// g_stats is process-wide: every test starts collecting from empty tables and leaves it paused.
class StatsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // clearAll keeps the time bases, so a report right after it never sees zero elapsed time.
        g_stats.clearAll();
        g_stats.resume();
    }
    void TearDown() override
    {
        g_stats.pause();
        g_stats.clearAll();
    }
};

TEST_F(StatsTest, PausedZonesRecordNothing)
{
    g_stats.pause();
    {
        StatsTimer zone(kKind, "Paused");
    }
    // 5000 microseconds would be slow enough for the slow list, so its absence there comes from
    // the pause and not from the threshold.
    addCall(kKind, "AlsoPaused", 5000);
    EXPECT_EQ(g_stats.get(kKind, 10, false), "");
    // Searched by name because getSlow still writes its header when it has no records, while get
    // gives an empty string.
    EXPECT_EQ(g_stats.getSlow(kKind, 10, 0, false).find("AlsoPaused"), std::string::npos);
}

TEST_F(StatsTest, ZoneCountsOnlyWhenOnAtBothEnds)
{
    {
        StatsTimer zone(kKind, "Recorded");
    }
    g_stats.pause();
    {
        // The constructor meets the pause and the destructor, at the end of the block, the resumed
        // state. The next block does the reverse.
        StatsTimer zone(kKind, "StartedPaused");
        g_stats.resume();
    }
    {
        StatsTimer zone(kKind, "EndedPaused");
        g_stats.pause();
    }
    // Needed before the anchor is added, since addCall drops records while paused.
    g_stats.resume();
    // A zone may well last 0 microseconds; an anchor entry keeps the total above 0 so the report lists rows.
    addCall(kKind, "Anchor", 100);
    const std::string report = g_stats.get(kKind, 10, false);
    // The leading newline ties the name to the start of a row; the time after the count is left
    // open.
    EXPECT_NE(report.find("\nRecorded|1|"), std::string::npos) << report;
    EXPECT_EQ(report.find("StartedPaused"), std::string::npos) << report;
    EXPECT_EQ(report.find("EndedPaused"), std::string::npos) << report;
}

TEST_F(StatsTest, SlowCallsStartAboveOneMillisecond)
{
    // The threshold is exclusive: 1000 microseconds stays out of the slow list and 1001 goes in,
    // though both are counted in the table.
    addCall(kKind, "Exactly", 1000);
    addCall(kKind, "Above", 1001);
    const auto slow = lines(g_stats.getSlow(kKind, 10, 0, false));
    ASSERT_EQ(slow.size(), 2u) << "header and the one slow call";
    EXPECT_EQ(slow[1], "Above|1001|");
    EXPECT_NE(g_stats.get(kKind, 10, false).find("\nExactly|1|1000\n"), std::string::npos)
        << "a call of exactly 1000 microseconds is counted";
}

TEST_F(StatsTest, SlowListKeepsTheNewestRecords)
{
    // The list holds one record more than kMaxSlowCalls. Adding kMaxSlowCalls + 2 therefore pushes
    // out just call0, and call1 becomes the first row.
    const int total = static_cast<int>(Stats::kMaxSlowCalls) + 2;
    for (int i = 0; i < total; ++i)
        addCall(kKind, "call" + std::to_string(i), 2000);
    const auto slow = lines(g_stats.getSlow(kKind, total, 0, false));
    ASSERT_EQ(slow.size(), Stats::kMaxSlowCalls + 2) << "header and 10,001 records";
    EXPECT_EQ(slow[1], "call1|2000|") << "the oldest record is dropped first";
    EXPECT_EQ(slow.back(), "call" + std::to_string(total - 1) + "|2000|");
}

TEST_F(StatsTest, TableReportOrdersByTimeAndHonoursTheLimit)
{
    // The calls are added out of time order, so the sorting shows. The two Large calls merge into
    // one row, 500 + 700 = 1200, and the total is 10 + 1200 + 300 = 1510.
    addCall(kKind, "Small", 10);
    addCall(kKind, "Large", 500);
    addCall(kKind, "Large", 700);
    addCall(kKind, "Middle", 300);

    const auto rows = lines(g_stats.get(kKind, 0, false));
    ASSERT_EQ(rows.size(), 2u) << "limit 0 is the header and one row";
    // rfind from position 0 is a prefix test.
    EXPECT_EQ(rows[0].rfind("Stats|1|0|", 0), 0u) << rows[0];
    EXPECT_NE(rows[0].find("|1510|"), std::string::npos) << "the header carries the total time: " << rows[0];
    EXPECT_EQ(rows[1], "Large|2|1200");

    // The limit is an upper bound: three names under a limit of 5 give three rows and the header.
    const auto all = lines(g_stats.get(kKind, 5, false));
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[2], "Middle|1|300");
    EXPECT_EQ(all[3], "Small|1|10");
}

TEST_F(StatsTest, PrettyReportAlignsColumns)
{
    // DrawMap takes 2 x 3000 of 8000 microseconds in all, which gives the 6 ms and 75 percent
    // expected below.
    addCall(Fw::StatsDrawing, "DrawMap", 3000);
    addCall(Fw::StatsDrawing, "DrawMap", 3000);
    addCall(Fw::StatsDrawing, std::string(60, 'n'), 2000);
    const auto rows = lines(g_stats.get(Fw::StatsDrawing, 5, true));
    ASSERT_EQ(rows.size(), 3u);
    // 8 + 37 + 5 characters make the first 50 columns, the width that the rows below fill with
    // name and call count.
    EXPECT_EQ(rows[0], "Function" + std::string(37, ' ') + "Calls" + " Time (ms)" + "  Time (%)" + "   Cpu (%)");
    // Name, calls filling the first 50 columns, then milliseconds and the share of the total.
    EXPECT_EQ(rows[1].substr(0, 70), "DrawMap" + std::string(42, ' ') + "2" + std::string(9, ' ') + "6" +
                                         std::string(8, ' ') + "75");
    EXPECT_EQ(rows[2].substr(0, 50), std::string(45, 'n') + "    1") << "names are cut to 45 characters";

    const auto slow = lines(g_stats.getSlow(Fw::StatsDrawing, 5, 0, true));
    // Slow calls are not merged by name as in the table: both DrawMap calls get their own row, so
    // there are three rows and the header.
    ASSERT_EQ(slow.size(), 4u);
    EXPECT_EQ(slow[0], "Function" + std::string(33, ' ') + "Time (ms)" + "   Extra description");
    EXPECT_EQ(slow[1], "DrawMap" + std::string(42, ' ') + "3" + std::string(20, ' '));
}

TEST_F(StatsTest, GetSlowFiltersByMinimumMilliseconds)
{
    // All three calls are over the slow threshold, so only the minimum passed to getSlow can drop
    // one. It is given in milliseconds and is inclusive: 5 means 5000 microseconds, which keeps
    // Long and leaves out Short at 4999.
    addCall(kKind, "Short", 4999);
    addCall(kKind, "Long", 5000, "why");
    addCall(kKind, "Longer", 9000);
    const auto slow = lines(g_stats.getSlow(kKind, 10, 5, false));
    ASSERT_EQ(slow.size(), 3u);
    // After the 1, the header repeats the limit, 10, and the minimum, 5.
    EXPECT_EQ(slow[0].rfind("Slow|1|10|5|", 0), 0u) << slow[0];
    EXPECT_EQ(slow[1], "Long|5000|why");
    EXPECT_EQ(slow[2], "Longer|9000|");
    EXPECT_EQ(lines(g_stats.getSlow(kKind, 0, 0, false)).size(), 2u) << "limit 0 still lists one record";
}

TEST_F(StatsTest, ClearingAKindEmptiesItsTable)
{
    // At 2000 microseconds the call lands in both the table and the slow list, so the effects of
    // clear and clearSlow can be told apart.
    addCall(kKind, "Gone", 2000);
    g_stats.clear(kKind);
    EXPECT_EQ(g_stats.get(kKind, 10, false), "");
    EXPECT_EQ(lines(g_stats.getSlow(kKind, 10, 0, false)).size(), 2u) << "clear keeps the slow calls";
    g_stats.clearSlow(kKind);
    EXPECT_EQ(lines(g_stats.getSlow(kKind, 10, 0, false)).size(), 1u);

    g_stats.addSleepTime(42);
    // A second kind shows that clearAll reaches beyond the kind cleared above.
    addCall(Fw::StatsOpcodes, "Opcode", 2000);
    g_stats.clearAll();
    EXPECT_EQ(g_stats.get(Fw::StatsOpcodes, 10, false), "");
    EXPECT_EQ(g_stats.getSleepTime(), 0u);
}

TEST_F(StatsTest, KindsOutsideTheTableAreIgnored)
{
    EXPECT_EQ(g_stats.types(), 7);
    // Valid kinds are 0 to 6, so -1 and 7 are the nearest values outside on either side.
    for (int kind : {-1, 7, 100}) {
        addCall(kind, "Nowhere", 5000);
        {
            StatsTimer zone(kind, "NowhereZone");
        }
        EXPECT_EQ(g_stats.get(kind, 10, false), "");
        // Unlike a valid kind without records, an unknown kind gets no header either.
        EXPECT_EQ(g_stats.getSlow(kind, 10, 0, false), "");
        g_stats.clear(kind);
        g_stats.clearSlow(kind);
    }
    // A record written to a neighbouring table by mistake would show up in one of the valid kinds
    // here.
    for (int kind = 0; kind < g_stats.types(); ++kind)
        EXPECT_EQ(g_stats.get(kind, 10, false), "") << "kind " << kind;
}

TEST_F(StatsTest, ConcurrentZonesAndCountersLoseNothing)
{
    constexpr int kThreads = 8;
    constexpr int kPerThread = 2000;
    // Subtracted at the end, so the check holds whatever value the counter starts from.
    const uint32_t texturesBefore = g_stats.counter(StatsCounter::TexturesCreated);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < kPerThread; ++i) {
                // All threads add to the same name, so a lost update would leave the count below 8
                // x 2000 = 16000.
                addCall(Fw::StatsEvents, "Shared", 1);
                g_stats.addTexture();
                StatsTimer zone(Fw::StatsEvents, "Zone");
            }
        });
    // The totals are complete only once every thread has ended, and destroying a joinable
    // std::thread would terminate the process.
    for (auto& thread : threads)
        thread.join();
    EXPECT_NE(g_stats.get(Fw::StatsEvents, 10, false).find("Shared|" + std::to_string(kThreads * kPerThread) + "|"),
              std::string::npos);
    EXPECT_EQ(g_stats.counter(StatsCounter::TexturesCreated) - texturesBefore, uint32_t{kThreads * kPerThread});
}

// A stand-in for the widget UI behind the inspector seam: a tree of script objects with ids and
// creation sources.
struct FakeWidget : LuaObject
{
    FakeWidget(std::string id_, std::string source_) : id(std::move(id_)), source(std::move(source_))
    {
        // Registers the object once id and source are set; the destructor undoes it, so g_stats is
        // not left with a pointer to a dead widget.
        g_stats.addWidget(this);
    }
    ~FakeWidget() override { g_stats.removeWidget(this); }

    std::string id;
    std::string source;
    // Ownership is shared: a child outlives its parent if a test also holds it, as with panel
    // below.
    std::vector<std::shared_ptr<FakeWidget>> children;
};

class StatsWidgetsTest : public StatsTest
{
protected:
    void SetUp() override
    {
        StatsTest::SetUp();
        StatsWidgetInspector inspector;
        // Reads the fixture's root at the time of the call, so a test may build its tree after
        // SetUp; it is null until then.
        inspector.root = [this]() -> const LuaObject* { return root.get(); };
        // The cast relies on every object registered during these tests being a FakeWidget.
        inspector.source = [](const LuaObject& w) { return static_cast<const FakeWidget&>(w).source; };
        inspector.id = [](const LuaObject& w) { return static_cast<const FakeWidget&>(w).id; };
        // Hands out borrowed pointers, valid while the tree keeps the children alive.
        inspector.children = [](const LuaObject& w, std::vector<const LuaObject*>& out) {
            for (const auto& child : static_cast<const FakeWidget&>(w).children)
                out.push_back(child.get());
        };
        g_stats.setWidgetInspector(std::move(inspector));
    }
    void TearDown() override
    {
        // The root callback captures this fixture, so the inspector must be replaced before the
        // fixture is destroyed.
        g_stats.setWidgetInspector({});
        StatsTest::TearDown();
    }

    std::shared_ptr<FakeWidget> root;
};

TEST_F(StatsWidgetsTest, ReportsTreeSourcesAndCounters)
{
    const uint32_t createdBefore = g_stats.counter(StatsCounter::WidgetsCreated);
    const uint32_t destroyedBefore = g_stats.counter(StatsCounter::WidgetsDestroyed);
    root = std::make_shared<FakeWidget>("root", "init.lua:1");
    auto panel = std::make_shared<FakeWidget>("panel", "panel.lua:3");
    root->children.push_back(panel);
    for (int i = 0; i < 55; ++i)
        panel->children.push_back(std::make_shared<FakeWidget>("item", "list.lua:7"));
    std::vector<std::shared_ptr<FakeWidget>> detached;
    for (int i = 0; i < 3; ++i)
        detached.push_back(std::make_shared<FakeWidget>("orphan", "popup.lua:9"));
    { auto gone = std::make_shared<FakeWidget>("gone", "x.lua:1"); }

    // Created are root, panel, 55 items, 3 orphans and the one that has already gone: 61 in all,
    // of which 60 are alive.
    const uint32_t created = g_stats.counter(StatsCounter::WidgetsCreated) - createdBefore;
    const uint32_t destroyed = g_stats.counter(StatsCounter::WidgetsDestroyed) - destroyedBefore;
    ASSERT_EQ(created, 61u);
    ASSERT_EQ(destroyed, 1u);

    // Limit 2 writes depths 0 and 1, root and panel, but not the items at depth 2.
    const auto report = lines(g_stats.getWidgetsInfo(2, false));
    ASSERT_GE(report.size(), 9u);
    EXPECT_EQ(report[0].substr(report[0].rfind('|') + 1), "3") << "three widgets are off the tree: " << report[0];
    EXPECT_EQ(report[4], "Active widgets (Widget|Childerns)");
    // The number counts all descendants, not direct children: panel and its 55 items make 56.
    EXPECT_EQ(report[5], "root|56");
    EXPECT_EQ(report[6], "-panel|55");
    EXPECT_EQ(report[7], "AllWidgets|Source|Widgets|UseCount");
    EXPECT_EQ(report[8], "list.lua:7|55|55") << "only sources with more than 20 widgets are listed";
    EXPECT_EQ(report[9], "UnusedWidgets|Source|Widgets|UseCount");
    // The minimum of 20 widgets does not apply to unused ones, so a source with 3 is listed.
    EXPECT_EQ(report[10], "popup.lua:9|3|3");
    EXPECT_EQ(report.size(), 11u);

    const auto shallow = lines(g_stats.getWidgetsInfo(0, false));
    // Without the two tree lines this heading moves up from index 7 to 5.
    EXPECT_EQ(shallow[5], "AllWidgets|Source|Widgets|UseCount") << "limit 0 writes no tree lines";
    EXPECT_EQ(shallow[6], "list.lua:7|55|55") << "but still one row per non-empty source list";
    EXPECT_EQ(shallow[8], "popup.lua:9|3|3");

    const std::string pretty = g_stats.getWidgetsInfo(1, true);
    EXPECT_NE(pretty.find("Textures: "), std::string::npos);
    EXPECT_NE(pretty.find("\nroot|56\n"), std::string::npos);
    EXPECT_EQ(pretty.find("-panel"), std::string::npos) << "depth 1 is not below limit 1";
    EXPECT_NE(pretty.find("\n\nUnused Widgets (Source|Widgets|UseCount)\n\npopup.lua:9|3|3\n"), std::string::npos);

    // This frees only root, as the local panel still holds its widget. panel.reset() then frees
    // the panel and its 55 items, and clear() the three orphans; with the one gone earlier that
    // makes 61.
    root.reset();
    panel.reset();
    detached.clear();
    EXPECT_EQ(g_stats.counter(StatsCounter::WidgetsDestroyed) - destroyedBefore, 61u);
}

} // namespace
