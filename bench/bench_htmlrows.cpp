// What one row of a long page costs, on 500 and 4,000 rows in one run, through the shipped data/html
// module (its widget style, default sheet and fonts):
// - a query on one row of four children, querySelector('.price') and querySelectorAll('span'), in a
//   list and in a table (aim: 4,000 rows at most 2x 500);
// - rows appended one at a time to a list whose sheet gives li a font, the pass running between them,
//   against the same rows under no font rule (aims: 4,000 at most 2x 500, and at most 2x the rows
//   without the rule); the rows without the rule on both sizes, for what an append costs anyway;
// - an edit inside the middle row of a list of market rows, the pass running after it: the price's
//   text (4 digits to 3 and back, so the row's line changes and the row keeps its height), a span
//   added to the row and one removed from it (aim: 4,000 rows at most 2x 500);
// - a market table, its columns of px widths or following their content: rows appended one at a
//   time and a price edited (four digits to three and back), the pass running after each (aims:
//   4,000 rows at most 2x 500, and a row appended onto 4,000 rows at most 3x a list row of as many
//   widgets). The first change after the table's whole layout measures its rows once more, which
//   the build's own layout left outdated: that change is made before the timing starts.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "core/logger.h"
#include "html/htmldom.h"
#include "htmlbuildpaths.h"
#include "htmlwidgets.h"
#include "ratioreporter.h"
#include "ui/uiwidget.h"

namespace {

constexpr int kAppends = 200;

benchhtml::HtmlStage& stage()
{
    static benchhtml::HtmlStage instance("bench_htmlrows", VESKAR_DATA_DIR);
    return instance;
}

using benchhtml::Page;
using benchhtml::settleHtml;

// A page whose element with id 'list' holds the rows.
std::string document(const std::string& head, const std::string& body)
{
    return "<html><head>" + head + "</head><body>" + body + "</body></html>";
}

// A market row of four children, as list items of spans or as table rows of cells.
std::string row(bool table, int64_t i)
{
    const char* cell = table ? "td" : "span";
    std::string text = table ? "<tr>" : "<li>";
    const auto add = [&](const char* name, const std::string& value) {
        text += std::string("<") + cell + " class='" + name + "'>" + value + "</" + cell + ">";
    };
    add("name", "offer " + std::to_string(i));
    add("price", std::to_string(1000 + i % 9000));
    add("amount", std::to_string(1 + i % 100));
    add("seller", "seller " + std::to_string(i % 37));
    return text + (table ? "</tr>" : "</li>");
}

std::string rows(bool table, int64_t count)
{
    std::string text = table ? "<table id='list'>" : "<ul id='list'>";
    for (int64_t i = 0; i < count; ++i)
        text += row(table, i);
    return text + (table ? "</table>" : "</ul>");
}

// Queries on the middle row of state.range(0) rows.
void queryRow(benchmark::State& state, bool table, const std::string& selector, bool all)
{
    stage();
    const Page page(stage(), document("", rows(table, state.range(0))), "list");
    const std::vector<UIWidgetPtr> rowWidgets = htmldom::querySelectorAll(page.element.get(), table ? "tr" : "li");
    if (rowWidgets.empty()) {
        state.SkipWithError("no rows");
        return;
    }
    const UIWidgetPtr middle = rowWidgets[rowWidgets.size() / 2];
    size_t found = 0;
    for (auto _ : state) {
        if (all)
            found += htmldom::querySelectorAll(middle.get(), selector).size();
        else
            found += htmldom::querySelector(middle.get(), selector) ? 1 : 0;
    }
    if (found == 0)
        state.SkipWithError("the query found nothing");
}

void BM_ListRowQuery(benchmark::State& state) { queryRow(state, false, ".price", false); }
BENCHMARK(BM_ListRowQuery)->Arg(500)->Arg(4'000)->Unit(benchmark::kMicrosecond);

void BM_ListRowQueryAll(benchmark::State& state) { queryRow(state, false, "span", true); }
BENCHMARK(BM_ListRowQueryAll)->Arg(500)->Arg(4'000)->Unit(benchmark::kMicrosecond);

void BM_TableRowQuery(benchmark::State& state) { queryRow(state, true, ".price", false); }
BENCHMARK(BM_TableRowQuery)->Arg(500)->Arg(4'000)->Unit(benchmark::kMicrosecond);

void BM_TableRowQueryAll(benchmark::State& state) { queryRow(state, true, "td", true); }
BENCHMARK(BM_TableRowQueryAll)->Arg(500)->Arg(4'000)->Unit(benchmark::kMicrosecond);

// kAppends list rows appended one at a time onto state.range(0) rows, the pass running between them,
// under a sheet that gives li a font (an inherited property) or under none.
void appendRows(benchmark::State& state, bool fontRule)
{
    stage();
    const std::string head = fontRule ? "<style>li { font: DejaVuSans_12; }</style>" : "";
    for (auto _ : state) {
        state.PauseTiming();
        {
            const Page page(stage(), document(head, rows(false, state.range(0))), "list");
            state.ResumeTiming();
            for (int i = 0; i < kAppends; ++i) {
                htmldom::append(page.element.get(), row(false, state.range(0) + i));
                settleHtml();
            }
            benchmark::DoNotOptimize(page.element->getLastChild()->getRect());
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

void BM_ListAppendUnderFontRule(benchmark::State& state) { appendRows(state, true); }
BENCHMARK(BM_ListAppendUnderFontRule)->Arg(500)->Arg(4'000)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_ListAppend(benchmark::State& state) { appendRows(state, false); }
BENCHMARK(BM_ListAppend)->Arg(500)->Arg(4'000)->Iterations(2)->Unit(benchmark::kMillisecond);

// The middle row of a list of state.range(0) market rows, laid out.
struct ListOfRows
{
    explicit ListOfRows(benchmark::State& state)
        : page(stage(), document("", rows(false, state.range(0))), "list")
    {
        const std::vector<UIWidgetPtr> items = htmldom::querySelectorAll(page.element.get(), "li");
        if (!items.empty())
            middle = items[items.size() / 2];
    }

    Page page;
    UIWidgetPtr middle;
};

// The price's text, 4 digits and 3 in turn.
void BM_ListRowPriceEdit(benchmark::State& state)
{
    stage();
    const ListOfRows list(state);
    const UIWidgetPtr price = list.middle ? htmldom::querySelector(list.middle.get(), ".price") : nullptr;
    if (!price) {
        state.SkipWithError("no price");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        htmldom::html(price.get(), ++n % 2 != 0 ? "999" : "1000");
        settleHtml();
    }
    benchmark::DoNotOptimize(list.page.element->getRect());
}
BENCHMARK(BM_ListRowPriceEdit)->Arg(500)->Arg(4'000)->Unit(benchmark::kMicrosecond);

// A span appended to the row, or (removed) the one appended before taken out; the other half of
// each pair is not timed.
void editRowSpans(benchmark::State& state, bool removed)
{
    stage();
    const ListOfRows list(state);
    if (!list.middle) {
        state.SkipWithError("no rows");
        return;
    }
    const auto add = [&] {
        htmldom::append(list.middle.get(), "<span class='note'>new</span>");
        settleHtml();
    };
    const auto remove = [&] {
        htmldom::remove(list.middle.get(), ".note");
        settleHtml();
    };
    for (auto _ : state) {
        if (removed) {
            state.PauseTiming();
            add();
            state.ResumeTiming();
            remove();
        } else {
            add();
            state.PauseTiming();
            remove();
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(list.page.element->getRect());
}

void BM_ListRowSpanAdded(benchmark::State& state) { editRowSpans(state, false); }
BENCHMARK(BM_ListRowSpanAdded)->Arg(500)->Arg(4'000)->Unit(benchmark::kMicrosecond);

void BM_ListRowSpanRemoved(benchmark::State& state) { editRowSpans(state, true); }
BENCHMARK(BM_ListRowSpanRemoved)->Arg(500)->Arg(4'000)->Unit(benchmark::kMicrosecond);

// Every column of the market table given a px width, none of them reached by the content.
constexpr const char* kPxColumns =
    "<style>td.name { width: 120px; } td.price { width: 60px; } td.amount { width: 40px; } td.seller { width: 90px; }"
    "</style>";

std::string tableHead(bool pxColumns) { return pxColumns ? kPxColumns : ""; }

// kAppends table rows appended one at a time onto state.range(0) rows, the pass running between them.
// None widens a column: the offers and sellers appended are no longer than those there.
void appendTableRows(benchmark::State& state, bool pxColumns)
{
    stage();
    for (auto _ : state) {
        state.PauseTiming();
        {
            const Page page(stage(), document(tableHead(pxColumns), rows(true, state.range(0))), "list");
            // The rows' own parent, the table or a body the parser put in.
            const UIWidgetPtr body = htmldom::querySelector(page.element.get(), "tr")->getParent();
            htmldom::append(body.get(), row(true, state.range(0) / 2));
            settleHtml();
            state.ResumeTiming();
            for (int i = 1; i <= kAppends; ++i) {
                htmldom::append(body.get(), row(true, state.range(0) / 2 + i));
                settleHtml();
            }
            benchmark::DoNotOptimize(body->getLastChild()->getRect());
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

void BM_TableAppendPxColumns(benchmark::State& state) { appendTableRows(state, true); }
BENCHMARK(BM_TableAppendPxColumns)->Arg(500)->Arg(4'000)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_TableAppendContentColumns(benchmark::State& state) { appendTableRows(state, false); }
BENCHMARK(BM_TableAppendContentColumns)->Arg(500)->Arg(4'000)->Iterations(2)->Unit(benchmark::kMillisecond);

// The price of the middle row of state.range(0) rows set to three digits and back to four, by html()
// as a script sets it, the pass running after each. The price column's widest cell is elsewhere.
void editTablePrice(benchmark::State& state, bool pxColumns)
{
    stage();
    const Page page(stage(), document(tableHead(pxColumns), rows(true, state.range(0))), "list");
    const std::vector<UIWidgetPtr> prices = htmldom::querySelectorAll(page.element.get(), ".price");
    if (prices.empty()) {
        state.SkipWithError("no prices");
        return;
    }
    const UIWidgetPtr price = prices[prices.size() / 2];
    htmldom::html(prices.front().get(), "999");
    settleHtml();
    int n = 0;
    for (auto _ : state) {
        htmldom::html(price.get(), ++n % 2 != 0 ? "999" : "1234");
        settleHtml();
    }
    benchmark::DoNotOptimize(price->getRect());
}

void BM_TablePriceEditPxColumns(benchmark::State& state) { editTablePrice(state, true); }
BENCHMARK(BM_TablePriceEditPxColumns)->Arg(500)->Arg(4'000)->Unit(benchmark::kMicrosecond);

void BM_TablePriceEditContentColumns(benchmark::State& state) { editTablePrice(state, false); }
BENCHMARK(BM_TablePriceEditContentColumns)->Arg(500)->Arg(4'000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    g_logger.setLevel(Fw::LogError);
    return runWithRatios(argc, argv, {
        {"BM_ListRowQuery/4000", "BM_ListRowQuery/500"},
        {"BM_ListRowQueryAll/4000", "BM_ListRowQueryAll/500"},
        {"BM_TableRowQuery/4000", "BM_TableRowQuery/500"},
        {"BM_TableRowQueryAll/4000", "BM_TableRowQueryAll/500"},
        {"BM_ListAppendUnderFontRule/4000/iterations:2", "BM_ListAppendUnderFontRule/500/iterations:2"},
        {"BM_ListAppendUnderFontRule/4000/iterations:2", "BM_ListAppend/4000/iterations:2"},
        {"BM_ListAppend/4000/iterations:2", "BM_ListAppend/500/iterations:2"},
        {"BM_ListRowPriceEdit/4000", "BM_ListRowPriceEdit/500"},
        {"BM_ListRowSpanAdded/4000", "BM_ListRowSpanAdded/500"},
        {"BM_ListRowSpanRemoved/4000", "BM_ListRowSpanRemoved/500"},
        {"BM_TableAppendPxColumns/4000/iterations:2", "BM_TableAppendPxColumns/500/iterations:2"},
        {"BM_TableAppendContentColumns/4000/iterations:2", "BM_TableAppendContentColumns/500/iterations:2"},
        {"BM_TableAppendPxColumns/4000/iterations:2", "BM_ListAppend/4000/iterations:2"},
        {"BM_TableAppendContentColumns/4000/iterations:2", "BM_ListAppend/4000/iterations:2"},
        {"BM_TablePriceEditPxColumns/4000", "BM_TablePriceEditPxColumns/500"},
        {"BM_TablePriceEditContentColumns/4000", "BM_TablePriceEditContentColumns/500"},
    });
}
