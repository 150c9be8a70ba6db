// The table layout of a 100 x 10 table against setting the same rectangles in a plain loop, side by
// side in one run: the layout's own cost over what writing its sizes costs anyway.
// Then the layout pass over square tables at three sizes, every part marked as a page build marks
// it (aim: four times the cells cost about four times the time, never the square of it).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "html/htmlnode.h"
#include "ratioreporter.h"
#include "ui/uihtmltable.h"
#include "uistage.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace {

constexpr int kRows = 100;
constexpr int kColumns = 10;

struct HtmlTable
{
    UIWidgetPtr table;
    // Every widget the layout writes, the table last, with its rectangle before the layout.
    std::vector<UIWidgetPtr> parts;
    std::vector<Rect> before;
    std::vector<HtmlNodePtr> nodes;

    UIWidgetPtr link(const std::string& tag, DisplayType display, const char* span = nullptr)
    {
        const HtmlNodePtr node = HtmlNode::create(HtmlNodeType::Element, tag);
        if (span)
            node->attributes.emplace(span, std::string(1, '2'));
        const UIWidgetPtr widget = UIWidget::create();
        widget->setHtmlNode(node);
        node->widget = widget;
        nodes.push_back(node);
        widget->setDisplay(display);
        return widget;
    }

    // Content-sized rows and cells of differing widths and heights; every third row has a cell over
    // two columns and every seventh a cell over two rows.
    explicit HtmlTable(int rows = kRows, int columns = kColumns)
    {
        table = link("table", DisplayType::Table);
        table->setRect(Rect(0, 0, 2000, 0));
        for (int r = 0; r < rows; ++r) {
            const UIWidgetPtr row = link("tr", DisplayType::TableRow);
            table->addChild(row);
            row->setWidth("auto");
            row->setHeight("auto");
            parts.push_back(row);
            for (int c = 0; c < columns; ++c) {
                const char* span = r % 3 == 0 && c == 4 ? "colspan" : r % 7 == 0 && c == 0 ? "rowspan" : nullptr;
                const UIWidgetPtr cell = link("td", DisplayType::TableCell, span);
                row->addChild(cell);
                cell->setRect(Rect(0, 0, 10 + (r * 7 + c * 13) % 40, 8 + (r + c) % 9));
                cell->setWidth("auto");
                cell->setHeight("auto");
                parts.push_back(cell);
            }
        }
        table->setWidth("auto");
        table->setHeight("auto");
        parts.push_back(table);
        for (const UIWidgetPtr& part : parts)
            before.push_back(part->getRect());
        UIWidget::discardHtmlUpdates();
        g_dispatcher.poll();
    }

    // Untimed: the rectangles the layout started from, so that each run writes every size again.
    void reset() const
    {
        for (size_t i = 0; i < parts.size(); ++i)
            parts[i]->setRect(before[i]);
        UIWidget::discardHtmlUpdates();
        g_dispatcher.poll();
    }

    ~HtmlTable()
    {
        table->destroy();
        UIWidget::discardHtmlUpdates();
        g_dispatcher.poll();
    }
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LayoutTableHundredByTen(benchmark::State& state)
{
    const UiStage stage;
    const HtmlTable table;
    for (auto _ : state) {
        table.reset();
        const auto start = std::chrono::steady_clock::now();
        table.table->layoutTable();
        state.SetIterationTime(secondsSince(start));
    }
    if (table.table->getHeight() <= 0)
        state.SkipWithError("the layout left the table without a height");
}
BENCHMARK(BM_LayoutTableHundredByTen)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SetRectOfTheTablesRectangles(benchmark::State& state)
{
    const UiStage stage;
    const HtmlTable table;
    table.table->layoutTable();
    std::vector<Rect> after;
    for (const UIWidgetPtr& part : table.parts)
        after.push_back(part->getRect());
    for (auto _ : state) {
        table.reset();
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < after.size(); ++i)
            table.parts[i]->setRect(after[i]);
        state.SetIterationTime(secondsSince(start));
    }
}
BENCHMARK(BM_SetRectOfTheTablesRectangles)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Every row and cell of a side x side table on the root marked for its size, and the deferred pass
// run to the end, as after a page build.
void BM_LayoutPassOfSquareTable(benchmark::State& state)
{
    const UiStage stage;
    const int side = static_cast<int>(state.range(0));
    const HtmlTable table(side, side);
    g_ui.getRootWidget()->addChild(table.table);
    uint64_t layouts = 0;
    for (auto _ : state) {
        table.reset();
        const uint64_t layoutsBefore = tableLayoutsRun();
        const auto start = std::chrono::steady_clock::now();
        for (const UIWidgetPtr& part : table.parts)
            part->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
        while (UIWidget::isHtmlUpdateScheduled())
            g_dispatcher.poll();
        state.SetIterationTime(secondsSince(start));
        layouts += tableLayoutsRun() - layoutsBefore;
    }
    if (table.table->getHeight() <= 0)
        state.SkipWithError("the pass left the table without a height");
    state.counters["cells"] = double(side) * side;
    state.counters["layouts"] = benchmark::Counter(double(layouts), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LayoutPassOfSquareTable)->Arg(100)->Arg(200)->Arg(400)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    g_logger.setLevel(Fw::LogError);
    return runWithRatios(argc, argv,
                         {{"BM_LayoutTableHundredByTen/manual_time", "BM_SetRectOfTheTablesRectangles/manual_time"},
                          {"BM_LayoutPassOfSquareTable/200/manual_time", "BM_LayoutPassOfSquareTable/100/manual_time"},
                          {"BM_LayoutPassOfSquareTable/400/manual_time", "BM_LayoutPassOfSquareTable/200/manual_time"}});
}
