// A 1,000-element fragment built into a loaded document styled by a 50-rule sheet, against
// g_ui.createWidget of the same styles in the same tree shape, in one run; the build also pays for
// its parse, the sheet matching and the script hooks it raises (none are set here).
// Then loads of pages that are big in one direction each, at three sizes (aim: twice the input costs
// at most about twice the time): deeply nested elements, one element with many attributes, and a
// sheet of many rules over 2,500 elements.
// Then 2,000 and 8,000 rows appended as one fragment of that many top-level rows, against the same
// rows inside one top-level element (aim: about the same time), and the same rows put at the front
// of a list that holds as many.
// Last, flat pages loaded through the shipped data/html module (its widget style, default sheet and
// fonts) and laid out to the end, at three sizes, against the same rows made with g_ui.createWidget
// in a vertical box (aim: 8,000 rows at most 5x the time of 2,000, and at most 8x the qxui rows).
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/eventdispatcher.h"
#include "html/htmlmanager.h"
#include "htmlbuildpaths.h"
#include "htmlwidgets.h"
#include "markup/qxmldocument.h"
#include "ratioreporter.h"
#include "ui/uiboxlayout.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace {

constexpr int kRules = 50;
constexpr int kRows = 111;
constexpr int kCellsPerRow = 8; // with the rows and the outer element, 1,000 elements

std::string ruleValue(int rule) { return "#1020" + std::to_string(10 + rule); }

std::string sheet()
{
    std::string text;
    for (int i = 0; i < kRules; ++i)
        text += ".c" + std::to_string(i) + " { background-color: " + ruleValue(i) + "; opacity: 0.9 }\n";
    return text;
}

std::string styles()
{
    std::string text;
    for (int i = 0; i < kRules; ++i)
        text += "S" + std::to_string(i) + " < UIWidget\n  background-color: " + ruleValue(i) + "\n  opacity: 0.9\n";
    return text;
}

std::string fragment()
{
    std::string text = "<div class='c0'>";
    int n = 1;
    for (int r = 0; r < kRows; ++r) {
        text += "<div class='c" + std::to_string(n++ % kRules) + "'>";
        for (int c = 0; c < kCellsPerRow; ++c)
            text += "<span class='c" + std::to_string(n++ % kRules) + "'></span>";
        text += "</div>";
    }
    return text + "</div>";
}

struct Stage : benchhtml::HtmlStage
{
    Stage() : HtmlStage("bench_htmlbuild")
    {
        std::ofstream(dir / "modules/bench/page.html")
            << "<style>" << sheet() << "</style><html><div id='host'></div><ul id='list'></ul></html>";
        g_ui.importDocumentStyles(QXMLDocument::parseText(styles() + "UIHTML < UIWidget\n", "/bench/styles.qxui"));
        id = g_html.load("bench", "page.html", g_ui.getRootWidget());
        host = g_ui.getRootWidget()->recursiveGetChildById("host");
        list = g_ui.getRootWidget()->recursiveGetChildById("list");
    }

    ~Stage()
    {
        host.reset();
        list.reset();
    }

    // The html module as a module writer's page gets it. From then on its default sheet reaches every
    // build and its UIHTML style replaces the one above.
    void loadShippedHtml() { HtmlStage::loadShippedHtml(VESKAR_DATA_DIR, benchhtml::qxuiRowStyle("QxRow")); }

    uint32_t id = 0;
    UIWidgetPtr host;
    UIWidgetPtr list;
};

Stage& stage()
{
    static Stage instance;
    return instance;
}

void BM_HtmlFragmentBuild(benchmark::State& state)
{
    Stage& s = stage();
    const std::string text = fragment();
    for (auto _ : state) {
        const UIWidgetPtr built = g_html.createWidgetFromHTML(text, s.host, s.id);
        benchmark::DoNotOptimize(built.get());
        state.PauseTiming();
        s.host->destroyChildren();
        UIWidget::discardHtmlUpdates();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HtmlFragmentBuild)->Unit(benchmark::kMillisecond);

void BM_CreateWidgetSameShape(benchmark::State& state)
{
    Stage& s = stage();
    for (auto _ : state) {
        int n = 0;
        const UIWidgetPtr outer = g_ui.createWidget("S0", s.host);
        ++n;
        for (int r = 0; r < kRows; ++r) {
            const UIWidgetPtr row = g_ui.createWidget("S" + std::to_string(n++ % kRules), outer);
            for (int c = 0; c < kCellsPerRow; ++c)
                g_ui.createWidget("S" + std::to_string(n++ % kRules), row);
        }
        benchmark::DoNotOptimize(outer.get());
        state.PauseTiming();
        s.host->destroyChildren();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateWidgetSameShape)->Unit(benchmark::kMillisecond);

std::string listRows(int64_t rows)
{
    std::string text;
    for (int64_t i = 0; i < rows; ++i)
        text += "<li class='c" + std::to_string(i % kRules) + "'><span>row " + std::to_string(i) + "</span></li>";
    return text;
}

// Rows given to one build as that many top-level nodes, each linked into the list where its widget
// went, against the same rows inside one top-level list element (aim: about the same time).
void BM_FragmentOfTopLevelRows(benchmark::State& state)
{
    Stage& s = stage();
    const std::string text = listRows(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // A new list each time: destroying it takes its rows without taking each out of its node.
        const UIWidgetPtr list = g_html.createWidgetFromHTML("<ul></ul>", s.host, s.id);
        state.ResumeTiming();
        const UIWidgetPtr built = g_html.createWidgetFromHTML(text, list, s.id);
        benchmark::DoNotOptimize(built.get());
        state.PauseTiming();
        s.host->destroyChildren();
        UIWidget::discardHtmlUpdates();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FragmentOfTopLevelRows)->Arg(2'000)->Arg(8'000)->Unit(benchmark::kMillisecond);

// The same rows inserted at the front of a list that already holds as many: every row goes in
// before the list's rows, its node before their nodes.
void BM_FragmentOfTopLevelRowsPrepended(benchmark::State& state)
{
    Stage& s = stage();
    const std::string text = listRows(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const UIWidgetPtr list = g_html.createWidgetFromHTML("<ul></ul>", s.host, s.id);
        g_html.createWidgetFromHTML(text, list, s.id);
        list->setInsertIndex(1);
        state.ResumeTiming();
        const UIWidgetPtr built = g_html.createWidgetFromHTML(text, list, s.id);
        benchmark::DoNotOptimize(built.get());
        state.PauseTiming();
        s.host->destroyChildren();
        UIWidget::discardHtmlUpdates();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FragmentOfTopLevelRowsPrepended)->Arg(2'000)->Arg(8'000)->Unit(benchmark::kMillisecond);

void BM_FragmentOfOneListOfRows(benchmark::State& state)
{
    Stage& s = stage();
    const std::string text = "<ul>" + listRows(state.range(0)) + "</ul>";
    for (auto _ : state) {
        const UIWidgetPtr built = g_html.createWidgetFromHTML(text, s.host, s.id);
        benchmark::DoNotOptimize(built.get());
        state.PauseTiming();
        s.host->destroyChildren();
        UIWidget::discardHtmlUpdates();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FragmentOfOneListOfRows)->Arg(2'000)->Arg(8'000)->Unit(benchmark::kMillisecond);

// Loads the page into the host once per iteration; the document is destroyed outside the timing.
void loadPage(benchmark::State& state, const std::string& page)
{
    Stage& s = stage();
    std::ofstream(s.dir / "modules/bench/big.html") << page;
    for (auto _ : state) {
        const uint32_t id = g_html.load("bench", "big.html", s.host);
        benchmark::DoNotOptimize(id);
        state.PauseTiming();
        g_html.destroy(id);
        UIWidget::discardHtmlUpdates();
        state.ResumeTiming();
    }
}

// Deeper than the build goes (1,000 levels): the rest is parsed, kept and never built.
void BM_LoadNestedDivs(benchmark::State& state)
{
    const auto depth = static_cast<size_t>(state.range(0));
    std::string page = "<html>";
    page.reserve(depth * 11 + 20);
    for (size_t i = 0; i < depth; ++i)
        page += "<div>";
    for (size_t i = 0; i < depth; ++i)
        page += "</div>";
    loadPage(state, page + "</html>");
}
BENCHMARK(BM_LoadNestedDivs)->Arg(25'000)->Arg(50'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_LoadManyAttributes(benchmark::State& state)
{
    std::string page = "<html><div";
    for (int64_t i = 0; i < state.range(0); ++i)
        page += " a" + std::to_string(i) + "='v" + std::to_string(i) + "'";
    loadPage(state, page + "></div></html>");
}
BENCHMARK(BM_LoadManyAttributes)->Arg(5'000)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

// 2,500 elements with an id and a class each; the rules name ids, classes (some of them on no
// element), tags with classes and child selectors, as a generated sheet of a big window would.
void BM_LoadSheetRules(benchmark::State& state)
{
    constexpr int kElements = 2'500;
    std::string page = "<style>";
    for (int64_t i = 0; i < state.range(0); ++i) {
        const std::string n = std::to_string(i % kElements);
        switch (i % 5) {
        case 0: page += ".c" + n; break;
        case 1: page += "#e" + n; break;
        case 2: page += "p.c" + n; break;
        case 3: page += ".x" + std::to_string(i); break;
        default: page += "div > .c" + n; break;
        }
        page += " { color: #" + std::to_string(100000 + i % 900000) + "; opacity: 0.5 }\n";
    }
    page += "</style><html><div>";
    for (int i = 0; i < kElements; ++i)
        page += "<p id='e" + std::to_string(i) + "' class='c" + std::to_string(i) + "'></p>";
    loadPage(state, page + "</div></html>");
}
BENCHMARK(BM_LoadSheetRules)->Arg(12'500)->Arg(25'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

using benchhtml::settleHtml;

// Loads the page under the root, as a module's g_html.load without parent does, and lays it out.
void loadShippedPage(benchmark::State& state, const std::string& page)
{
    Stage& s = stage();
    s.loadShippedHtml();
    std::ofstream(s.dir / "modules/bench/flat.html") << page;
    for (auto _ : state) {
        const uint32_t id = g_html.load("bench", "flat.html", nullptr);
        settleHtml();
        benchmark::DoNotOptimize(id);
        state.PauseTiming();
        g_html.destroy(id);
        settleHtml();
        state.ResumeTiming();
    }
}

std::string flatRows(int64_t rows, const std::string& before, const std::string& after)
{
    std::string text;
    for (int64_t i = 0; i < rows; ++i)
        text += before + std::to_string(i) + after;
    return text;
}

void BM_LoadListRows(benchmark::State& state)
{
    loadShippedPage(state, "<html><body><ul>" + flatRows(state.range(0), "<li><span>item</span> ", "</li>") +
                               "</ul></body></html>");
}
BENCHMARK(BM_LoadListRows)->Arg(2'000)->Arg(4'000)->Arg(8'000)->Unit(benchmark::kMillisecond);

void BM_LoadDivRows(benchmark::State& state)
{
    loadShippedPage(state, "<html><body>" + flatRows(state.range(0), "<div>row ", "</div>") + "</body></html>");
}
BENCHMARK(BM_LoadDivRows)->Arg(2'000)->Arg(4'000)->Arg(8'000)->Unit(benchmark::kMillisecond);

// Spans straight in the body, one line of inline boxes wrapping over the page; at the last size one
// more than a build makes, so the build stops at the cap with its error line.
void BM_LoadSpansInBody(benchmark::State& state)
{
    loadShippedPage(state, "<html><body>" + flatRows(state.range(0), "<span>s", "</span>") + "</body></html>");
}
BENCHMARK(BM_LoadSpansInBody)->Arg(25'000)->Arg(50'000)->Arg(100'001)->Unit(benchmark::kMillisecond);

// The same rows as a module makes them without HTML: one widget with its text per row.
void BM_QxuiRows(benchmark::State& state)
{
    Stage& s = stage();
    s.loadShippedHtml();
    for (auto _ : state) {
        const UIWidgetPtr box = g_ui.createWidget("UIWidget", g_ui.getRootWidget());
        box->setRect(Rect(0, 0, 800, 600));
        box->setLayout(UIVerticalLayout::create(box));
        for (int64_t i = 0; i < state.range(0); ++i)
            g_ui.createWidget("QxRow", box)->setText("item " + std::to_string(i));
        box->getLayout()->update();
        g_dispatcher.poll();
        benchmark::DoNotOptimize(box->getLastChild()->getRect());
        state.PauseTiming();
        box->destroy();
        g_dispatcher.poll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QxuiRows)->Arg(2'000)->Arg(4'000)->Arg(8'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::vector<std::pair<std::string, std::string>>{
        {"BM_HtmlFragmentBuild", "BM_CreateWidgetSameShape"},
        {"BM_FragmentOfTopLevelRows/2000", "BM_FragmentOfOneListOfRows/2000"},
        {"BM_FragmentOfTopLevelRows/8000", "BM_FragmentOfOneListOfRows/8000"},
        {"BM_FragmentOfTopLevelRowsPrepended/2000", "BM_FragmentOfTopLevelRows/2000"},
        {"BM_FragmentOfTopLevelRowsPrepended/8000", "BM_FragmentOfTopLevelRows/8000"},
        {"BM_LoadListRows/8000", "BM_LoadListRows/2000"},
        {"BM_LoadDivRows/8000", "BM_LoadDivRows/2000"},
        {"BM_LoadListRows/8000", "BM_QxuiRows/8000"},
        {"BM_LoadDivRows/8000", "BM_QxuiRows/8000"},
        {"BM_LoadListRows/2000", "BM_QxuiRows/2000"},
        {"BM_LoadDivRows/2000", "BM_QxuiRows/2000"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
