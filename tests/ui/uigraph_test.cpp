// The graph widget natively: value texts, capacity and thinning, the index warnings, the points and
// labels of the update, the hover index and boxes, and what a frame records.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "graphics/drawpoolmanager.h"
#include "platform/platformwindow.h"
#include "support/logmark.h"
#include "text/fontmanager.h"
#include "text/textfixture.h"
#include "ui/poolrows.h"
#include "ui/uigraph.h"
#include "ui/uimanager.h"
#include "ui/uitest.h"

namespace {

// Feeds values to a graph widget and checks what it works out from them: short value texts,
// polyline points, labels, hover boxes and recorded draw rows. Points, labels and hover data are
// computed while the widget draws, so a test changes the graph, calls record() and only then reads
// the results. Graph indexes passed to the widget start at 1, while getGraphs() is read from 0.
// The widget system starts only when hoverAt() first needs it, and uiStarted tells TearDown
// whether to end it. Fonts and draw pools are globals, set up before the graph is made and
// released after the fixture lets go of it.
class GraphTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        g_drawPool.createPools();
        font = texttest::uniformFont(5, 10);
        g_fonts.setDefaultWidgetFont(font);
        graph = UIGraph::create();
        m_made.push_back(graph);
        graph->setId("stats");
    }

    void TearDown() override
    {
        graph.reset();
        if (uiStarted)
            g_ui.terminate();
        UiTest::TearDown();
        // The default font is global state: left in place, it would carry over into whatever test
        // runs next.
        g_fonts.setDefaultWidgetFont(nullptr);
        g_drawPool.select(DrawPoolType::LAST);
        g_drawPool.terminate();
    }

    // Copies the queue into a vector so that it compares with a literal list. The index counts
    // from 1, as in addValue(); 0 wraps to a huge number, which at() rejects with an exception.
    std::vector<int32_t> values(size_t index) const
    {
        const auto& queue = graph->getGraphs().at(index - 1).values;
        return {queue.begin(), queue.end()};
    }

    // Draws one frame into a fresh recording. Drawing is also what brings points, labels and hover
    // data up to date, so some tests call this and ignore the rows.
    std::vector<poolrows::Row> record()
    {
        poolrows::beginRecording();
        graph->drawSelf(DrawPoolType::FOREGROUND);
        return poolrows::rows();
    }

    // The graph on the root of a running widget system, with the pointer over it at x.
    void hoverAt(const Rect& rect, int x, int y = 5)
    {
        // Runs once per test: a second call must not start the system again or add the graph to
        // the root twice.
        if (!uiStarted) {
            g_ui.init();
            g_ui.resizeRoot({400, 400});
            g_ui.getRootWidget()->addChild(graph);
            uiStarted = true;
        }
        graph->setRect(rect);
        // The window's pointer has to move first, since the hover is then recomputed for the new
        // position.
        g_window.handleMouseMove({x, y});
        g_ui.updateHoveredWidget(true);
        poll();
        // A failed ASSERT leaves only this helper, not the test that called it, so later failures
        // in the same test may stem from here.
        ASSERT_TRUE(graph->hasState(Fw::HoverState));
        ASSERT_EQ(g_window.getMousePosition().x, x);
    }

    // Measures with the same font the graph uses by default, so the expected boxes follow the
    // text's size instead of fixed pixel widths.
    Size textSize(const std::string& text) const
    {
        std::vector<Point> positions;
        Size size;
        font->calculateGlyphsPositions(text, Fw::AlignTopLeft, positions, &size);
        return size;
    }

    BitmapFontPtr font;
    UIGraphPtr graph;
    bool uiStarted = false;
};

} // namespace

TEST_F(GraphTest, ValueTextsShortenThousandsAndMillions)
{
    // The unit follows the integer, not the rounded text: 999999 is still below a million, so
    // 999.999 rounds to "1000.0K". The smallest int32_t is included because its positive
    // counterpart does not fit the type.
    const struct
    {
        int32_t value;
        const char* text;
    } cases[] = {{0, "0"},           {999, "999"},         {-999, "-999"},         {1000, "1K"},
                 {1500, "1.5K"},     {1234, "1.2K"},       {999999, "1000.0K"},    {1000000, "1KK"},
                 {2500000, "2.5KK"}, {3000000, "3KK"},     {150000000, "150KK"},   {-2048, "-2.0K"},
                 {std::numeric_limits<int32_t>::max(), "2147KK"},
                 {std::numeric_limits<int32_t>::min(), "-2147KK"}};
    for (const auto& c : cases)
        EXPECT_EQ(UIGraph::formatValue(c.value), c.text) << c.value;
}

// In the millions a value prints whole when its single-precision quotient is whole, also where the
// integer is not a whole number of millions; the thousands keep the integer's test.
TEST_F(GraphTest, MillionsAreWholeWhenTheirQuotientIs)
{
    // A float holds 24 significant bits, so large integers are rounded before they are divided.
    // 50000002 becomes 50000000 and gives exactly 50, hence "50KK"; 50000003 becomes 50000004,
    // keeps a fraction and prints "50.0KK". 1000001 is still exact and prints "1.0KK".
    const struct
    {
        int32_t value;
        const char* text;
    } cases[] = {{999999, "1000.0K"},    {1000000, "1KK"},        {1000001, "1.0KK"},     {1000500, "1.0KK"},
                 {16999999, "17KK"},     {17000001, "17KK"},      {20000001, "20KK"},     {49999999, "50KK"},
                 {50000001, "50KK"},     {50000002, "50KK"},      {50000003, "50.0KK"},   {50500000, "50.5KK"},
                 {-50000001, "-50KK"},   {-17000001, "-17KK"},    {99000001, "99KK"},     {99999994, "100.0KK"},
                 {99999999, "100KK"},    {100000000, "100KK"},    {100000001, "100KK"},   {3000, "3K"},
                 {3001, "3.0K"},         {-999000, "-999K"},      {1077000000, "1077KK"}, {1081000000, "1081KK"},
                 {-1081000000, "-1081KK"}};
    for (const auto& c : cases)
        EXPECT_EQ(UIGraph::formatValue(c.value), c.text) << c.value;
}

// Every whole number of thousands and of millions prints without a decimal and as itself, of either
// sign, the millions up to the largest an int holds (1,077,000,000 is no "1076KK").
TEST_F(GraphTest, WholeThousandsAndMillionsHaveNoDecimal)
{
    int wrong = 0;
    // 2147 is the last factor whose product with 1000000 fits an int32_t; 2148 would overflow.
    for (int32_t k = 1; k <= 2147; ++k)
        for (const int32_t sign : {1, -1}) {
            const std::string want = (sign < 0 ? "-" : "") + std::to_string(k);
            // From 1000 thousands on the value is a million or more and prints with KK, so the K
            // check stops at 999.
            if (k <= 999) {
                const std::string thousands = UIGraph::formatValue(sign * k * 1000);
                // The counter rises only on a mismatch, and goes on rising after the fifth, so the
                // log stays short while the final check still reports the full number.
                if (thousands != want + "K" && ++wrong <= 5)
                    ADD_FAILURE() << sign * k * 1000 << " gives " << thousands;
            }
            const std::string millions = UIGraph::formatValue(sign * k * 1000000);
            if (millions != want + "KK" && ++wrong <= 5)
                ADD_FAILURE() << sign * k * 1000000 << " gives " << millions;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(GraphTest, SmallValueRunsAreThinned)
{
    graph->createGraph();
    // The first small value is stored and opens the run; the twelve that follow are the ones being
    // thinned.
    graph->addValue(1, 1, true);
    for (int i = 0; i < 12; ++i)
        graph->addValue(1, 1, true);
    EXPECT_EQ(values(1), (std::vector<int32_t>{1, 1})) << "ten dropped, the eleventh kept, the twelfth dropped";
    graph->addValue(1, 5, true);
    // 2 is itself a small value, but the 5 before it ended the run, so it opens a new one and is
    // stored.
    graph->addValue(1, 2, true);
    EXPECT_EQ(values(1), (std::vector<int32_t>{1, 1, 5, 2})) << "a value above 2 ends the run";
    graph->addValue(1, 1, false);
    EXPECT_EQ(values(1).size(), 5u) << "without the flag nothing is thinned";
}

TEST_F(GraphTest, CapacityTrimsTheFrontAtTheNextValue)
{
    graph->createGraph();
    graph->setCapacity(3);
    // The fourth value goes over the capacity of 3 and pushes out the oldest, the 1.
    for (int v = 1; v <= 4; ++v)
        graph->addValue(1, v);
    EXPECT_EQ(values(1), (std::vector<int32_t>{2, 3, 4}));

    graph->setCapacity(1);
    EXPECT_EQ(values(1).size(), 3u) << "trimmed only by the next addValue";
    graph->setCapacity(0);
    // Even the value just added must go, along with the three still held from before.
    graph->addValue(1, 9);
    EXPECT_TRUE(values(1).empty()) << "a capacity of 0 keeps nothing";

    graph->setCapacity(-1);
    for (int v = 0; v < 300; ++v)
        graph->addValue(1, v);
    EXPECT_EQ(values(1).size(), 300u) << "a negative capacity never trims";
}

TEST_F(GraphTest, OutOfRangeIndexesWarnAndChangeNothing)
{
    // Spelled out in full because the hint is part of the message; the loop further down compares
    // only its beginning.
    const std::string addValueText =
        "[UIGraph::addValue (stats)] Graph of index 2 out of bounds. Use:\n"
        "    if graph:getGraphsCount() == 0 then\n"
        "        graph:createGraph()\n"
        "        graph:setLineWidth(1, 1)\n"
        "        graph:setLineColor(1, \"#FF0000\")\n"
        "    end\n"
        "    graph:addValue(1,value)";
    graph->createGraph();
    {
        LogMark log;
        graph->addValue(2, 7);
        const auto entries = log.entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].level, Fw::LogWarning);
        EXPECT_EQ(entries[0].message, addValueText);
    }
    // createGraph() returns the new graph's index, counted from 1. With two graphs, 3 is the first
    // index past the end.
    EXPECT_EQ(graph->createGraph(), 2u);

    // The edges of an unsigned index: 0 wraps when 1 is subtracted, the second is what -1 turns
    // into, and 2^31 would turn negative if narrowed to a 32-bit int.
    const size_t bad[] = {0, static_cast<size_t>(-1), size_t(1) << 31, 3};
    const struct
    {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers and fit in one
        // table.
        void (*call)(UIGraph&, size_t);
    } setters[] = {
        {"setLineWidth", [](UIGraph& g, size_t i) { g.setLineWidth(i, 3); }},
        {"setLineColor", [](UIGraph& g, size_t i) { g.setLineColor(i, Color::red); }},
        {"setInfoText", [](UIGraph& g, size_t i) { g.setInfoText(i, "x"); }},
        {"setGraphVisible", [](UIGraph& g, size_t i) { g.setGraphVisible(i, false); }},
        {"setInfoLineColor", [](UIGraph& g, size_t i) { g.setInfoLineColor(i, Color::red); }},
        {"setTextBackground", [](UIGraph& g, size_t i) { g.setTextBackground(i, Color::red); }},
        {"addValue", [](UIGraph& g, size_t i) { g.addValue(i, 1); }},
    };
    for (const auto& setter : setters)
        for (const size_t index : bad) {
            LogMark log;
            setter.call(*graph, index);
            const auto entries = log.entries();
            ASSERT_EQ(entries.size(), 1u) << setter.name << " " << index;
            const std::string first = "[UIGraph::" + std::string(setter.name) + " (stats)] Graph of index " +
                                      std::to_string(index) + " out of bounds.";
            // addValue adds its usage hint after the first sentence. rfind with position 0 can
            // match only at the start, which makes it a prefix test.
            if (std::string(setter.name) == "addValue")
                EXPECT_EQ(entries[0].message.rfind(first + " Use:\n", 0), 0u) << entries[0].message;
            else
                EXPECT_EQ(entries[0].message, first);
        }
    // The setters were called with values unlike these defaults (3, red, "x", false), so a write
    // that slipped through to a graph would show here.
    for (const auto& g : graph->getGraphs()) {
        EXPECT_EQ(g.lineWidth, 1);
        EXPECT_EQ(g.lineColor, Color::white);
        EXPECT_EQ(g.infoLabel, "Value: ");
        EXPECT_TRUE(g.visible);
        EXPECT_TRUE(g.values.empty());
    }
}

TEST_F(GraphTest, UpdateBuildsPointsAndLabels)
{
    // P = (0, 0)-(100, 50): W = 101, H = 51.
    graph->setRect(Rect(0, 0, 101, 51));
    // Sample i of n lies at x = i * W / (n - 1), and y falls from H at the graph's minimum to 0 at
    // its maximum, both cut to whole pixels. For 10, 20, 30 the middle point is (50.5, 25.5),
    // stored as (50, 25). Each graph is scaled to its own range: 1500 and -4000 both sit at y =
    // 51.
    const struct
    {
        const char* name;
        std::vector<std::vector<int32_t>> series;
        std::vector<std::vector<Point>> points;
        const char* min;
        const char* max;
        const char* average;
    } cases[] = {
        {"no graphs", {}, {}, "0", "1", "0.5"},
        {"one empty graph", {{}}, {{}}, "0", "1", "0.5"},
        {"three values", {{10, 20, 30}}, {{{0, 51}, {50, 25}, {101, 0}}}, "10", "30", "20"},
        {"one value sits at L", {{5}}, {{{0, 51}}}, "5", "5", "5"},
        {"equal values lie one row below P", {{7, 7}}, {{{0, 51}, {101, 51}}}, "7", "7", "7"},
        // The min and max labels come from the last graph with values, the average from the first.
        {"labels of several graphs", {{1500, 2500}, {-4000, 0}, {}}, {{{0, 51}, {101, 0}}, {{0, 51}, {101, 0}}, {}},
         "-4K", "0", "2K"},
        {"first graph empty", {{}, {3, 9}}, {{}, {{0, 51}, {101, 0}}}, "3", "9", "0.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one widget, so nothing may carry over: the last case expects the average
        // "0.5" right after one that ended with "2K".
        graph->clear();
        for (const auto& series : c.series) {
            const size_t index = graph->createGraph();
            for (const int32_t v : series)
                graph->addValue(index, v);
        }
        const auto rows = record();
        EXPECT_FALSE(graph->needsUpdate());
        // Has to stop the test on a mismatch, because the loop below indexes both lists by the
        // same number.
        ASSERT_EQ(graph->getGraphs().size(), c.points.size());
        for (size_t i = 0; i < c.points.size(); ++i)
            EXPECT_EQ(graph->getGraphs()[i].points, c.points[i]) << "graph " << i + 1;
        EXPECT_EQ(graph->getMinLabel(), c.min);
        EXPECT_EQ(graph->getMaxLabel(), c.max);
        EXPECT_EQ(graph->getAverageLabel(), c.average);
        if (c.series.empty()) {
            EXPECT_TRUE(rows.empty()) << "no graphs: no line, title or label";
        }
    }
}

TEST_F(GraphTest, NoAreaNoUpdate)
{
    graph->setRect(Rect(0, 0, 20, 20));
    // 15 on both sides takes 30 pixels from a widget of 20, which leaves no area to place points
    // in.
    graph->setPadding(15);
    graph->createGraph();
    graph->addValue(1, 4);
    record();
    EXPECT_TRUE(graph->needsUpdate()) << "paddings wider than the widget postpone the update";
    EXPECT_TRUE(graph->getGraphs()[0].points.empty());
    // No value is added here: the update still pending from before must run as soon as there is an
    // area.
    graph->setPadding(0);
    record();
    EXPECT_FALSE(graph->needsUpdate());
    EXPECT_EQ(graph->getGraphs()[0].points.size(), 1u);

    // An empty widget rectangle postpones it as well.
    graph->addValue(1, 5);
    graph->setRect(Rect(0, 0, 0, 0));
    record();
    EXPECT_TRUE(graph->needsUpdate());
}

TEST_F(GraphTest, FrameRecordsOneLineActionPerVisibleGraphAndTheLabels)
{
    // A font with a glyph sheet, so that texts become textured rectangles.
    g_fonts.setDefaultWidgetFont(
        texttest::patternFont(std::make_shared<Texture>(texttest::sheetImage(testfont::buildSheet(8, 8)))));
    // A new graph, made after the font change; the one from SetUp was created while the uniform
    // font was the default.
    graph = UIGraph::create();
    m_made.push_back(graph);
    graph->setRect(Rect(20, 0, 101, 51));
    graph->createGraph();
    graph->createGraph();
    graph->addValue(1, 10);
    graph->addValue(1, 20);
    // The hidden graph must add no row, so the single row expected below belongs to the first
    // graph.
    graph->setGraphVisible(2, false);
    graph->setShowLabels(false);
    auto rows = record();
    ASSERT_EQ(rows.size(), 1u) << "the visible graph's line, nothing else";
    EXPECT_TRUE(rows[0].action);

    graph->setShowLabels(true);
    graph->setTitle("SPEED");
    rows = record();
    size_t texts = 0;
    for (const auto& row : rows)
        if (!row.action)
            ++texts;
    EXPECT_GT(texts, 0u) << "title and labels are drawn as text";

    // The line action owns its points: clearing the graphs leaves it whole.
    poolrows::beginRecording();
    // Drawn without record() because the pool's own objects are examined, and only after the
    // graphs are gone.
    graph->drawSelf(DrawPoolType::FOREGROUND);
    graph->clear();
    EXPECT_TRUE(graph->getGraphs().empty());
    const auto& objects = g_drawPool.get(DrawPoolType::FOREGROUND)->getObjects(DrawOrder::FIRST);
    ASSERT_FALSE(objects.empty());
    EXPECT_TRUE(objects.front().action);
}

TEST_F(GraphTest, HoverPicksTheNearestSampleAndPlacesTheBox)
{
    graph->createGraph();
    for (const int32_t v : {10, 20, 30})
        graph->addValue(1, v);
    // P = (0, 0)-(100, 100): W = H = 101, step 50.5.
    hoverAt(Rect(0, 0, 101, 101), 30);
    record();
    const UIGraph::Graph& g = graph->getGraphs()[0];
    // The samples are W / 2 = 50.5 apart, so 30 / 50.5 + 0.5 = 1.09, cut to 1: the pointer is
    // nearer to the sample at 50.5 than to the one at 0.
    EXPECT_EQ(g.hoveredIndex, 1) << "trunc(30 / 50.5 + 0.5)";
    EXPECT_EQ(g.infoText, "Value: 20");
    const Size size = textSize("Value: 20");
    // x = 50.5 is not left of L + (W - 1) / 2 = 50: the box lies left of the marker. y = 50.5.
    EXPECT_EQ(g.infoLine, Rect::fromCoords(50, 0, 50, 100));
    // The box ends 10 pixels left of the marker line, at 40, and starts 9 pixels above the sample:
    // 50.5 - 9 = 41.5, cut to 41. The text begins 20 pixels inside the left edge and stops 4
    // before the right one.
    EXPECT_EQ(g.infoBox, Rect::fromCoords(40 - size.width() - 23, 41, 40, 41 + size.height() + 7));
    EXPECT_EQ(g.infoTextArea.left(), 40 - size.width() - 3);
    EXPECT_EQ(g.infoTextArea.right(), 36);
    EXPECT_EQ(g.pointDot, Rect(47, 47, 5, 5));
    // The outline reaches one pixel beyond the dot on each side.
    EXPECT_EQ(g.dotOutline, Rect(46, 46, 7, 7));
    EXPECT_EQ(g.colorSwatch.width(), 10);

    // Left of the middle the box lies to the right of the marker.
    hoverAt(Rect(0, 0, 101, 101), 10);
    record();
    EXPECT_EQ(graph->getGraphs()[0].hoveredIndex, 0);
    // Sample 0 is at x = 0, so the box starts 10 pixels to its right.
    EXPECT_EQ(graph->getGraphs()[0].infoBox.left(), 10);
    EXPECT_EQ(graph->getGraphs()[0].infoBox.right(), 10 + textSize("Value: 10").width() + 23);
    // The lowest value sits at y = 101, and 101 - 9 = 92. With a text height of 10 the box ends at
    // 92 + 10 + 7 = 109, below P's last row at 100.
    EXPECT_EQ(graph->getGraphs()[0].infoBox.top(), 92);
    EXPECT_EQ(graph->getGraphs()[0].infoBox.bottom(), 109) << "a lone box is tested against no other, so it stays";

    // A pointer beyond P (in the right padding) clamps to the last sample.
    graph->setPaddingRight(50);
    hoverAt(Rect(0, 0, 101, 101), 90);
    record();
    // The padding leaves W = 51, so three samples lie 51 / 2 = 25.5 apart.
    EXPECT_EQ(graph->getGraphs()[0].hoveredIndex, 2) << "trunc(90 / 25.5 + 0.5) = 4, clamped";
    EXPECT_EQ(graph->getGraphs()[0].infoText, "Value: 30");

    // New values under the same index leave the shown information as it was.
    graph->setCapacity(3);
    // The queue becomes 20, 30, 99, so index 2 now holds 99. The text is rebuilt only when the
    // hovered index changes, and here it stays 2.
    graph->addValue(1, 99);
    record();
    EXPECT_EQ(graph->getGraphs()[0].hoveredIndex, 2);
    EXPECT_EQ(graph->getGraphs()[0].infoText, "Value: 30");
}

TEST_F(GraphTest, TwoBoxesArePushedApart)
{
    // Both graphs get the same values, so their boxes would cover each other exactly if nothing
    // moved the second.
    for (int i = 0; i < 2; ++i) {
        graph->createGraph();
        for (const int32_t v : {10, 20, 30})
            graph->addValue(i + 1, v);
    }
    hoverAt(Rect(0, 0, 101, 101), 30);
    record();
    const Rect first = graph->getGraphs()[0].infoBox;
    const Rect second = graph->getGraphs()[1].infoBox;
    // With a text height of 10 the first box spans rows 41 to 58, so the second ends at 39 and
    // starts at 22.
    EXPECT_EQ(second.bottom(), first.top() - 2) << "the second ends 2 pixels above the first";
    EXPECT_EQ(second.height(), first.height());

    // At the top row moving up would leave P: the second starts 2 pixels below the first instead.
    hoverAt(Rect(0, 0, 101, 101), 100);
    record();
    const Rect top = graph->getGraphs()[0].infoBox;
    const Rect below = graph->getGraphs()[1].infoBox;
    // The pointer at 100 picks the last sample, the maximum at y = 0. Its box would start at -9
    // and is held at 0.
    EXPECT_EQ(top.top(), 0);
    // The first box ends at row 17. A second one above it would have to end at -2, so it starts at
    // 19.
    EXPECT_EQ(below.top(), top.bottom() + 2);
}

TEST_F(GraphTest, NoHoverWithoutValuesOrArea)
{
    graph->createGraph();
    hoverAt(Rect(0, 0, 101, 101), 30);
    auto rows = record();
    ASSERT_FALSE(rows.empty());
    EXPECT_TRUE(rows[0].action) << "the empty polyline";
    EXPECT_EQ(graph->getGraphs()[0].hoveredIndex, -1) << "no values, no marker";

    graph->addValue(1, 3);
    // 60 on both sides is more than the 101 pixels there are, so the value just added gets no
    // marker although the pointer is still over the widget.
    graph->setPadding(60);
    record();
    EXPECT_EQ(graph->getGraphs()[0].hoveredIndex, -1) << "no area, no hover";
}

TEST_F(GraphTest, RandomRunsKeepEveryQueueWithinItsCapacity)
{
    // The fixed seed makes a failing step number repeatable with the same build.
    std::mt19937 random(20261227);
    // Follows the widget's capacity; until the first setCapacity() the queues are held to 100.
    // clear() leaves this number alone, so the widget must keep its capacity through a clear as
    // well.
    int32_t capacity = 100;
    for (int step = 0; step < 20000; ++step) {
        const int what = static_cast<int>(random() % 100);
        if (what < 3) {
            // Gives -5 to 34. The cast comes before the subtraction, so the result can go
            // negative, which means no limit.
            capacity = static_cast<int32_t>(random() % 40) - 5;
            graph->setCapacity(capacity);
        } else if (what < 4) {
            graph->clear();
        } else if (what < 8 || graph->getGraphsCount() == 0) {
            graph->createGraph();
        } else {
            // The branch above creates a graph when there is none, so the remainder is never taken
            // by zero.
            const size_t index = 1 + random() % graph->getGraphsCount();
            graph->addValue(index, static_cast<int32_t>(random() % 7) - 1, random() % 2 == 0);
            // Only the queue just added to is checked: a lowered capacity trims a graph at its
            // next value, so the others may still be longer.
            const size_t size = graph->getGraphs()[index - 1].values.size();
            if (capacity >= 0) {
                ASSERT_LE(size, static_cast<size_t>(capacity)) << "step " << step;
            }
        }
    }
}
