// HTML trees and selector queries: a class query on a 10,000-element document answered through the
// root's class index against matching every element of a full walk, and reference decoding of 1 MB
// of "&" without ";" against a plain copy of the same bytes. Both pairs are compared in one run.
// Then the siblings of one element removed one at a time, at three sizes (aim: twice the siblings
// cost at most about twice the time), as destroying their widgets one by one does; rows appended one
// at a time to a styled 1,000-row list as widget:append adds them (aim: 2,000 appends at most 5x
// the time of 500), also with a sheet rule that counts positions; one structural query over a flat
// list of siblings (aim: under 50 ms at 20,000); the sheet step of a build alone, structural
// rules over a list whose rows have widgets; and twenty appends into the innermost of 990 nested
// boxes sized by their content, each with its pass (aim: each pass measures the chain once, tens
// of milliseconds for all twenty, not seconds).
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/eventdispatcher.h"
#include "html/cssparser.h"
#include "html/cssselector.h"
#include "html/htmlcascade.h"
#include "html/htmldom.h"
#include "html/htmlmanager.h"
#include "html/htmlparser.h"
#include "htmlwidgets.h"
#include "markup/qxmldocument.h"
#include "ratioreporter.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace {

constexpr int kSections = 100;
constexpr int kDivsPerSection = 99; // with the sections, 10,000 elements
constexpr int kMembers = 10;

const HtmlNodePtr& document()
{
    static const HtmlNodePtr root = [] {
        std::string text;
        int member = 0;
        for (int s = 0; s < kSections; ++s) {
            text += "<section class=part>";
            for (int d = 0; d < kDivsPerSection; ++d) {
                const bool isMember = d == 50 && member < kMembers && s % (kSections / kMembers) == 0;
                member += isMember ? 1 : 0;
                text += isMember ? "<div class='row member'>" : "<div class=row>";
                text += "text</div>";
            }
            text += "</section>";
        }
        return HtmlParser::parse(text);
    }();
    return root;
}

void BM_ClassQueryThroughIndex(benchmark::State& state)
{
    const HtmlNodePtr& root = document();
    size_t found = 0;
    for (auto _ : state) {
        const std::vector<HtmlNodePtr> nodes = root->querySelectorAll(".member");
        found = nodes.size();
        benchmark::DoNotOptimize(nodes.data());
    }
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_ClassQueryThroughIndex)->Unit(benchmark::kMicrosecond);

void BM_ClassQueryFullWalk(benchmark::State& state)
{
    const HtmlNodePtr& root = document();
    const css::ParsedSelector& steps = css::detail::getParsedSelector(".member");
    size_t found = 0;
    for (auto _ : state) {
        std::vector<HtmlNodePtr> nodes;
        std::vector<HtmlNodePtr> pending{root};
        while (!pending.empty()) {
            HtmlNodePtr node = std::move(pending.back());
            pending.pop_back();
            for (const HtmlNodePtr& child : node->children)
                pending.push_back(child);
            if (node->isElement() && node != root && css::detail::matchSelector(node, steps, 0))
                nodes.push_back(std::move(node));
        }
        found = nodes.size();
        benchmark::DoNotOptimize(nodes.data());
    }
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_ClassQueryFullWalk)->Unit(benchmark::kMicrosecond);

const std::string& ampersands()
{
    static const std::string text(1 << 20, '&');
    return text;
}

void BM_DecodeAmpersandsWithoutSemicolon(benchmark::State& state)
{
    for (auto _ : state) {
        std::string out = HtmlParser::decodeEntities(ampersands());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(ampersands().size()));
}
BENCHMARK(BM_DecodeAmpersandsWithoutSemicolon)->Unit(benchmark::kMicrosecond);

void BM_PlainCopyOfTheSameBytes(benchmark::State& state)
{
    for (auto _ : state) {
        std::string out(ampersands().begin(), ampersands().end());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(ampersands().size()));
}
BENCHMARK(BM_PlainCopyOfTheSameBytes)->Unit(benchmark::kMicrosecond);

void BM_RemoveSiblingsOneByOne(benchmark::State& state)
{
    std::string text = "<div>";
    for (int64_t i = 0; i < state.range(0); ++i)
        text += "<p class='row'>line</p>";
    text += "</div>";
    for (auto _ : state) {
        state.PauseTiming();
        const HtmlNodePtr root = HtmlParser::parse(text);
        const HtmlNodePtr list = root->children.front();
        std::vector<HtmlNodePtr> rows = list->children;
        state.ResumeTiming();
        for (const HtmlNodePtr& row : rows)
            list->removeChild(row);
        benchmark::DoNotOptimize(list->children.data());
        state.PauseTiming();
        rows.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RemoveSiblingsOneByOne)->Arg(5'000)->Arg(10'000)->Arg(20'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

constexpr int kListRows = 1'000;

std::string row(int64_t i) { return "<li class='row'><span>item</span> " + std::to_string(i) + "</li>"; }

// A sheet as a list window writes one: type, descendant, child and sibling rules, a state block and
// structural rules that read the siblings before and after a row.
constexpr const char* kListSheet = R"(
* { width: auto; height: auto; }
ul, li { display: block; }
ul { padding: 0 0 0 20px; }
li { color: #c0c0c0; }
li span { color: #ffffff; opacity: 0.9; }
.row + .row { margin-top: 1px; }
ul > li:last-child { margin-bottom: 4px; }
li:first-child { margin-top: 0px; }
.row:hover { background-color: #303030; }
)";

// The same sheet with a rule that counts positions, which every appended row reads for itself.
const std::string kCountingRule = "li:nth-child(2n+1) { background-color: #202020; }\n";

// Close to the deepest a build goes (1,000 levels).
constexpr int kNestedBoxes = 990;

struct ListStage : benchhtml::HtmlStage
{
    ListStage() : HtmlStage("bench_html")
    {
        std::string page = std::string("<style>") + kListSheet + "</style><html><ul id='list'>";
        for (int i = 0; i < kListRows; ++i)
            page += row(i);
        std::ofstream(dir / "modules/bench/list.html") << page + "</ul></html>";
        page.insert(page.find("</style>"), kCountingRule);
        std::ofstream(dir / "modules/bench/counted.html") << page + "</ul></html>";
        std::string nested = "<style>div { display: inline-block; width: auto; height: auto; }</style><html>";
        for (int i = 0; i < kNestedBoxes; ++i)
            nested += i + 1 == kNestedBoxes ? "<div id='innermost'>" : "<div>";
        for (int i = 0; i < kNestedBoxes; ++i)
            nested += "</div>";
        std::ofstream(dir / "modules/bench/nested.html") << nested + "</html>";
        g_ui.importDocumentStyles(QXMLDocument::parseText("UIHTML < UIWidget\n", "/bench/styles.qxui"));
    }

};

ListStage& listStage()
{
    static ListStage instance;
    return instance;
}

// The page is loaded and destroyed outside the timing; the appends are timed.
void appendRows(benchmark::State& state, const std::string& file)
{
    listStage();
    std::vector<std::string> rows;
    for (int64_t i = 0; i < state.range(0); ++i)
        rows.push_back(row(kListRows + i));
    for (auto _ : state) {
        state.PauseTiming();
        const uint32_t id = g_html.load("bench", file, g_ui.getRootWidget());
        const UIWidgetPtr list = g_ui.getRootWidget()->recursiveGetChildById("list");
        state.ResumeTiming();
        for (const std::string& text : rows)
            benchmark::DoNotOptimize(htmldom::append(list.get(), text).get());
        state.PauseTiming();
        g_html.destroy(id);
        UIWidget::discardHtmlUpdates();
        state.ResumeTiming();
    }
}

void BM_AppendRowsToList(benchmark::State& state) { appendRows(state, "list.html"); }
void BM_AppendRowsToCountedList(benchmark::State& state) { appendRows(state, "counted.html"); }
BENCHMARK(BM_AppendRowsToList)->Arg(500)->Arg(1'000)->Arg(2'000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendRowsToCountedList)->Arg(500)->Arg(1'000)->Arg(2'000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A fresh tree per query: the first query of a tree is the one that finds no position cached.
void structuralQuery(benchmark::State& state, const std::string& selector)
{
    std::string text = "<ul>";
    for (int64_t i = 0; i < state.range(0); ++i)
        text += "<li>item</li>";
    text += "</ul>";
    size_t found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const HtmlNodePtr root = HtmlParser::parse(text);
        state.ResumeTiming();
        found = root->querySelectorAll(selector).size();
        state.PauseTiming();
        benchmark::DoNotOptimize(found);
        state.ResumeTiming();
    }
    state.counters["found"] = static_cast<double>(found);
}

void BM_QueryLastChild(benchmark::State& state) { structuralQuery(state, "li:last-child"); }
void BM_QueryLastOfType(benchmark::State& state) { structuralQuery(state, "li:last-of-type"); }
void BM_QueryNthChild(benchmark::State& state) { structuralQuery(state, "li:nth-child(2n+1)"); }
BENCHMARK(BM_QueryLastChild)->Arg(2'000)->Arg(5'000)->Arg(20'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryLastOfType)->Arg(2'000)->Arg(5'000)->Arg(20'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryNthChild)->Arg(2'000)->Arg(5'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

// The sheet step of a page's build alone: structural rules written into a fresh list whose rows have
// widgets, one pass of the sheet per iteration.
void BM_StructuralSheetOverList(benchmark::State& state)
{
    const css::StyleSheet sheet = css::parse("li:first-child { color: #101010 } li:last-child { color: #202020 }"
                                             "li:nth-child(2n+1) { opacity: 0.5 } li:last-of-type { width: 4px }"
                                             "li:nth-last-child(2) { height: 3px } li + li:only-of-type { width: 1px }");
    std::string text = "<ul>";
    for (int64_t i = 0; i < state.range(0); ++i)
        text += "<li>item</li>";
    text += "</ul>";
    for (auto _ : state) {
        state.PauseTiming();
        const HtmlNodePtr root = HtmlParser::parse(text);
        std::vector<UIWidgetPtr> widgets;
        for (const HtmlNodePtr& item : root->children.front()->children) {
            widgets.push_back(UIWidget::create());
            item->widget = widgets.back();
        }
        state.ResumeTiming();
        htmlcascade::applyStyleSheet(root, sheet);
        state.PauseTiming();
        widgets.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StructuralSheetOverList)->Arg(2'000)->Arg(5'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({{"BM_ClassQueryFullWalk", "BM_ClassQueryThroughIndex"},
                            {"BM_DecodeAmpersandsWithoutSemicolon", "BM_PlainCopyOfTheSameBytes"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

namespace {

void settleHtmlPass()
{
    for (int i = 0; i < 1000 && UIWidget::isHtmlUpdateScheduled(); ++i)
        g_dispatcher.poll();
}

// Each append into the innermost of 990 nested boxes sized by their content, followed by the pass
// that re-sizes every one of them.
void BM_AppendIntoNestedContentSizedBoxes(benchmark::State& state)
{
    listStage();
    for (auto _ : state) {
        state.PauseTiming();
        const uint32_t id = g_html.load("bench", "nested.html", g_ui.getRootWidget());
        settleHtmlPass();
        const UIWidgetPtr innermost = g_ui.getRootWidget()->recursiveGetChildById("innermost");
        state.ResumeTiming();
        for (int64_t i = 0; i < state.range(0); ++i) {
            benchmark::DoNotOptimize(htmldom::append(innermost.get(), "<div style='width: 30px; height: 10px'></div>").get());
            settleHtmlPass();
        }
        state.PauseTiming();
        g_html.destroy(id);
        UIWidget::discardHtmlUpdates();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AppendIntoNestedContentSizedBoxes)->Arg(20)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
