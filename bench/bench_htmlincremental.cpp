// What a change costs on a page that is already laid out, in one run, through the shipped data/html
// module (its widget style, default sheet and fonts):
// - 200 rows appended one at a time, the layout pass running between them, onto 500 and 4,000 HTML
//   rows, against the same onto 4,000 rows of a vertical box made with g_ui.createWidget (aims:
//   4,000 at most 2x 500, and at most 2x the qxui rows);
// - every other row hidden from one handler until the pass after it has run, on 1,000 and 4,000
//   HTML rows, against 4,000 qxui rows (aims: 4,000 at most 5x 1,000 and at most 10x the qxui rows);
// - the text of one cell changed in a table of 50 x 50 and of 200 x 200 cells (aim: at most 2x).
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "html/htmldom.h"
#include "htmlbuildpaths.h"
#include "htmlwidgets.h"
#include "ratioreporter.h"
#include "ui/uiboxlayout.h"
#include "ui/uihtmltable.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace {

constexpr int kAppends = 200;

benchhtml::HtmlStage& stage()
{
    static benchhtml::HtmlStage instance("bench_htmlincremental", VESKAR_DATA_DIR, benchhtml::qxuiRowStyle("QxRow"));
    return instance;
}

using benchhtml::Page;
using benchhtml::settleHtml;

// A page whose element with id 'list' holds the rows.
std::string document(const std::string& body) { return "<html><body>" + body + "</body></html>"; }

std::string rows(int64_t count)
{
    std::string text = "<div id='list'>";
    for (int64_t i = 0; i < count; ++i)
        text += "<div>row " + std::to_string(i) + "</div>";
    return text + "</div>";
}

void BM_HtmlAppendsWithPass(benchmark::State& state)
{
    stage();
    for (auto _ : state) {
        state.PauseTiming();
        {
            const Page page(stage(), document(rows(state.range(0))), "list");
            state.ResumeTiming();
            for (int i = 0; i < kAppends; ++i) {
                htmldom::append(page.element.get(), "<div>new row " + std::to_string(i) + "</div>");
                settleHtml();
            }
            benchmark::DoNotOptimize(page.element->getLastChild()->getRect());
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HtmlAppendsWithPass)->Arg(500)->Arg(4'000)->Iterations(2)->Unit(benchmark::kMillisecond);

// A vertical box of qxui rows, laid out.
struct QxuiBox
{
    explicit QxuiBox(int64_t count)
    {
        box = g_ui.createWidget("UIWidget", g_ui.getRootWidget());
        box->setRect(Rect(0, 0, 800, 600));
        box->setLayout(UIVerticalLayout::create(box));
        for (int64_t i = 0; i < count; ++i)
            g_ui.createWidget("QxRow", box)->setText("row " + std::to_string(i));
        box->getLayout()->update();
        g_dispatcher.poll();
    }

    ~QxuiBox()
    {
        box->destroy();
        g_dispatcher.poll();
    }

    UIWidgetPtr box;
};

void BM_QxuiAppendsWithLayout(benchmark::State& state)
{
    stage();
    for (auto _ : state) {
        state.PauseTiming();
        {
            const QxuiBox box(state.range(0));
            state.ResumeTiming();
            for (int i = 0; i < kAppends; ++i) {
                g_ui.createWidget("QxRow", box.box)->setText("new row " + std::to_string(i));
                box.box->getLayout()->update();
                g_dispatcher.poll();
            }
            benchmark::DoNotOptimize(box.box->getLastChild()->getRect());
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QxuiAppendsWithLayout)->Arg(4'000)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_HtmlHideHalf(benchmark::State& state)
{
    stage();
    for (auto _ : state) {
        state.PauseTiming();
        {
            const Page page(stage(), document(rows(state.range(0))), "list");
            const UIWidgetList children = page.element->getChildren();
            state.ResumeTiming();
            for (size_t i = 1; i < children.size(); i += 2)
                children[i]->setDisplay(DisplayType::None);
            settleHtml();
            benchmark::DoNotOptimize(page.element->getRect());
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HtmlHideHalf)->Arg(1'000)->Arg(4'000)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_QxuiHideHalf(benchmark::State& state)
{
    stage();
    for (auto _ : state) {
        state.PauseTiming();
        {
            const QxuiBox box(state.range(0));
            const UIWidgetList children = box.box->getChildren();
            state.ResumeTiming();
            for (size_t i = 1; i < children.size(); i += 2)
                children[i]->setVisible(false);
            box.box->getLayout()->update();
            g_dispatcher.poll();
            benchmark::DoNotOptimize(box.box->getLastChild()->getRect());
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QxuiHideHalf)->Arg(4'000)->Iterations(3)->Unit(benchmark::kMillisecond);

std::string table(int64_t size)
{
    std::string text = "<table id='list'>";
    for (int64_t r = 0; r < size; ++r) {
        text += "<tr>";
        for (int64_t c = 0; c < size; ++c)
            text += "<td>" + std::to_string(r * size + c) + "</td>";
        text += "</tr>";
    }
    return text + "</table>";
}

// The text run of a cell near the middle of the table.
UIWidgetPtr middleCellText(const UIWidgetPtr& table, int64_t size)
{
    const std::vector<UIWidgetPtr> cells = htmldom::querySelectorAll(table.get(), "td");
    const size_t middle = static_cast<size_t>(size / 2 * size + size / 2);
    return middle < cells.size() ? cells[middle]->getFirstChild() : nullptr;
}

// Edits of the text of a cell near the middle of a square table of state.range(0) cells a side,
// each laid out before the next: of two lengths in turn, so that each edit changes the cell's width,
// or (keepsSize) a value that changes and keeps its size, as a price does: its digits in reverse.
void editCell(benchmark::State& state, bool keepsSize)
{
    stage();
    const Page page(stage(), document(table(state.range(0))), "list");
    const UIWidgetPtr text = middleCellText(page.element, state.range(0));
    if (!text) {
        state.SkipWithError("no cell text");
        return;
    }
    const std::string value = text->getText();
    const std::string reversed(value.rbegin(), value.rend());
    int n = 0;
    const uint64_t layoutsBefore = tableLayoutsRun();
    const int32_t generationBefore = UIWidget::getHtmlLayoutGeneration();
    for (auto _ : state) {
        const bool odd = ++n % 2 != 0;
        text->setText(keepsSize ? (odd ? reversed : value) : (odd ? "a much longer cell text" : "x"));
        settleHtml();
    }
    // How many times the whole table was laid out for one edit.
    state.counters["layouts_per_edit"] =
        n > 0 ? static_cast<double>(tableLayoutsRun() - layoutsBefore) / n : 0.0;
    // How many runs of the HTML pass one edit took.
    state.counters["runs_per_edit"] =
        n > 0 ? static_cast<double>(UIWidget::getHtmlLayoutGeneration() - generationBefore) / n : 0.0;
    benchmark::DoNotOptimize(page.element->getRect());
}

void BM_HtmlTableCellEdit(benchmark::State& state) { editCell(state, false); }
BENCHMARK(BM_HtmlTableCellEdit)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_HtmlTableCellValueEdit(benchmark::State& state) { editCell(state, true); }
BENCHMARK(BM_HtmlTableCellValueEdit)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    g_logger.setLevel(Fw::LogError);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::vector<std::pair<std::string, std::string>>{
        {"BM_HtmlAppendsWithPass/4000/iterations:2", "BM_HtmlAppendsWithPass/500/iterations:2"},
        {"BM_HtmlAppendsWithPass/4000/iterations:2", "BM_QxuiAppendsWithLayout/4000/iterations:2"},
        {"BM_HtmlHideHalf/4000/iterations:3", "BM_HtmlHideHalf/1000/iterations:3"},
        {"BM_HtmlHideHalf/4000/iterations:3", "BM_QxuiHideHalf/4000/iterations:3"},
        {"BM_HtmlTableCellEdit/200", "BM_HtmlTableCellEdit/50"},
        {"BM_HtmlTableCellValueEdit/200", "BM_HtmlTableCellValueEdit/50"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
