// What a market table's changes cost, on 500 and 4,000 offers in one run, through the shipped
// data/html module (its widget style, default sheet and fonts). The table has a header row whose
// labels are wider than any value, and its columns either have px widths from the sheet or follow
// their content:
// - a row appended, the pass running after it (aims: 4,000 rows at most 2x 500; onto 4,000 rows at
//   most 3x a list row of as many widgets appended onto as many rows, which runs here too);
// - a price edited in the middle row, 4 digits to 3 and back, by html() and on its text run, the
//   pass running after it (aim: 4,000 rows at most 2x 500): no column changes its width.
// Each change is timed alone (manual time): the page is built once per case and, after every
// kRebuildAfter appends, built again untimed, so the rows stay within a few percent of the count.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/logger.h"
#include "html/htmldom.h"
#include "htmlbuildpaths.h"
#include "htmlwidgets.h"
#include "ratioreporter.h"
#include "ui/uihtmltable.h"
#include "ui/uiwidget.h"

namespace {

constexpr int kRebuildAfter = 100;
constexpr int kLongRuns = 6;

benchhtml::HtmlStage& stage()
{
    static benchhtml::HtmlStage instance("bench_htmlmarket", VESKAR_DATA_DIR);
    return instance;
}

using benchhtml::Page;
using benchhtml::settleHtml;

enum Kind : int64_t { PxColumns = 0, ContentColumns = 1, List = 2 };

const char* const kColumns[] = {"name", "price", "amount", "seller"};

std::string sheet(int64_t kind)
{
    if (kind != PxColumns)
        return "";
    return "<style>.name { width: 160px; } .price { width: 90px; } .amount { width: 70px; } "
           ".seller { width: 120px; }</style>";
}

// A market row of four children: table cells, or spans of a list item.
std::string row(int64_t kind, int64_t i)
{
    const bool table = kind != List;
    const char* cell = table ? "td" : "span";
    const std::string values[] = {"offer " + std::to_string(i), std::to_string(1000 + i % 9000),
                                  std::to_string(1 + i % 100), "seller " + std::to_string(i % 37)};
    std::string text = table ? "<tr>" : "<li>";
    for (int c = 0; c < 4; ++c)
        text += std::string("<") + cell + " class='" + kColumns[c] + "'>" + values[c] + "</" + cell + ">";
    return text + (table ? "</tr>" : "</li>");
}

std::string market(int64_t kind, int64_t count)
{
    std::string text = "<html><head>" + sheet(kind) + "</head><body>";
    if (kind == List) {
        text += "<ul id='list'>";
        for (int64_t i = 0; i < count; ++i)
            text += row(kind, i);
        return text + "</ul></body></html>";
    }
    // The labels are wider than every value of their column.
    text += "<table id='list'><tr><th class='name'>name of the offer</th><th class='price'>price in gold</th>"
            "<th class='amount'>amount left</th><th class='seller'>seller's name</th></tr>";
    for (int64_t i = 0; i < count; ++i)
        text += row(kind, i);
    return text + "</table></body></html>";
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The page of one case, kept over the calls Google Benchmark makes of it (each with more
// iterations): a 4,000-row table takes seconds to build.
struct MarketPage
{
    int64_t kind;
    int64_t count;
    int appended = 0;
    std::unique_ptr<Page> page;
};

MarketPage& heldPage()
{
    static MarketPage held{-1, -1, 0, nullptr};
    return held;
}

Page& marketPage(int64_t kind, int64_t count, bool appending)
{
    MarketPage& held = heldPage();
    if (held.kind != kind || held.count != count || !held.page || (appending && held.appended >= kRebuildAfter)) {
        held.page.reset();
        held.page = std::make_unique<Page>(stage(), market(kind, count), "list");
        held.kind = kind;
        held.count = count;
        held.appended = 0;
    }
    if (appending)
        ++held.appended;
    return *held.page;
}

// One row appended after state.range(1) rows of state.range(0)'s kind, the pass running after it.
void BM_RowAppended(benchmark::State& state)
{
    stage();
    const int64_t kind = state.range(0);
    const int64_t count = state.range(1);
    int64_t next = count;
    uint64_t layouts = 0;
    for (auto _ : state) {
        Page& page = marketPage(kind, count, true);
        const std::string fragment = row(kind, next++);
        const uint64_t layoutsBefore = tableLayoutsRun();
        const auto start = std::chrono::steady_clock::now();
        htmldom::append(page.element.get(), fragment);
        settleHtml();
        state.SetIterationTime(secondsSince(start));
        layouts += tableLayoutsRun() - layoutsBefore;
    }
    // How many times a whole table was laid out for one change.
    state.counters["layouts"] = benchmark::Counter(double(layouts), benchmark::Counter::kAvgIterations);
    benchmark::DoNotOptimize(marketPage(kind, count, false).element->getRect());
}
// The tables of 4,000 rows take a second or more a change: a fixed count of changes, so that the
// figure is not one change's.
BENCHMARK(BM_RowAppended)
    ->ArgNames({"kind", "rows"})
    ->Args({PxColumns, 500})
    ->Args({ContentColumns, 500})
    ->Args({List, 4'000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowAppended)
    ->ArgNames({"kind", "rows"})
    ->Args({PxColumns, 4'000})
    ->Args({ContentColumns, 4'000})
    ->Iterations(kLongRuns)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The middle row's price, 4 digits and 3 in turn: rebuilt by html() (`run` 0), or set on its text
// run (`run` 1), the cheap way for a text that keeps its shape.
void BM_PriceEdited(benchmark::State& state)
{
    stage();
    const int64_t kind = state.range(0);
    const int64_t count = state.range(1);
    const bool onRun = state.range(2) != 0;
    Page& page = marketPage(kind, count, false);
    // The middle offer's row (after the header row) and its price as built: the page outlives this
    // call, and a call that ended on "999" must not make that the value to go back to.
    const int64_t middle = count / 2;
    const UIWidgetPtr rowWidget = page.element->getChildByIndex(static_cast<int>(middle) + 2);
    const UIWidgetPtr price = rowWidget ? htmldom::querySelector(rowWidget.get(), ".price") : nullptr;
    if (!price || !price->getFirstChild()) {
        state.SkipWithError("no price");
        return;
    }
    const std::string value = std::to_string(1000 + middle % 9000);
    if (price->getFirstChild()->getText() != value) {
        htmldom::html(price.get(), value);
        settleHtml();
    }
    int n = 0;
    const uint64_t layoutsBefore = tableLayoutsRun();
    for (auto _ : state) {
        const std::string text = ++n % 2 != 0 ? "999" : value;
        const auto start = std::chrono::steady_clock::now();
        if (onRun)
            price->getFirstChild()->setText(text);
        else
            htmldom::html(price.get(), text);
        settleHtml();
        state.SetIterationTime(secondsSince(start));
    }
    state.counters["layouts"] = n > 0 ? double(tableLayoutsRun() - layoutsBefore) / n : 0.0;
    benchmark::DoNotOptimize(page.element->getRect());
}
BENCHMARK(BM_PriceEdited)
    ->ArgNames({"kind", "rows", "run"})
    ->ArgsProduct({{PxColumns, ContentColumns}, {500}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PriceEdited)
    ->ArgNames({"kind", "rows", "run"})
    ->ArgsProduct({{PxColumns, ContentColumns}, {4'000}, {0, 1}})
    ->Iterations(kLongRuns)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    g_logger.setLevel(Fw::LogError);
    const int result = runWithRatios(argc, argv, {
        {"BM_RowAppended/kind:0/rows:4000/iterations:6/manual_time", "BM_RowAppended/kind:0/rows:500/manual_time"},
        {"BM_RowAppended/kind:1/rows:4000/iterations:6/manual_time", "BM_RowAppended/kind:1/rows:500/manual_time"},
        {"BM_RowAppended/kind:0/rows:4000/iterations:6/manual_time", "BM_RowAppended/kind:2/rows:4000/manual_time"},
        {"BM_RowAppended/kind:1/rows:4000/iterations:6/manual_time", "BM_RowAppended/kind:2/rows:4000/manual_time"},
        {"BM_PriceEdited/kind:0/rows:4000/run:0/iterations:6/manual_time", "BM_PriceEdited/kind:0/rows:500/run:0/manual_time"},
        {"BM_PriceEdited/kind:1/rows:4000/run:0/iterations:6/manual_time", "BM_PriceEdited/kind:1/rows:500/run:0/manual_time"},
        {"BM_PriceEdited/kind:0/rows:4000/run:1/iterations:6/manual_time", "BM_PriceEdited/kind:0/rows:500/run:1/manual_time"},
        {"BM_PriceEdited/kind:1/rows:4000/run:1/iterations:6/manual_time", "BM_PriceEdited/kind:1/rows:500/run:1/manual_time"},
    });
    heldPage().page.reset();
    return result;
}
