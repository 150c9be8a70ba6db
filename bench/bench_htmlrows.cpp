// What one row of a long page costs, on 500 and 4,000 rows in one run, through the shipped data/html
// module (its widget style, default sheet and fonts):
// - a query on one row of four children, querySelector('.price') and querySelectorAll('span'), in a
//   list and in a table (aim: 4,000 rows at most 2x 500);
// - rows appended one at a time to a list whose sheet gives li a font, the pass running between them,
//   against the same rows under no font rule (aims: 4,000 at most 2x 500, and at most 2x the rows
//   without the rule); the rows without the rule on both sizes, for what an append costs anyway.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bindings/frameworkbindings.h"
#include "bindings/graphicsbindings.h"
#include "bindings/uibindings.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "html/htmldom.h"
#include "html/htmlmanager.h"
#include "htmlbuildpaths.h"
#include "ratioreporter.h"
#include "resources/modulemanager.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"
#include "text/fontmanager.h"
#include "text/ttfloader.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace {

constexpr int kAppends = 200;

struct Stage
{
    Stage()
    {
        char folder[] = "/tmp/bench_htmlrows_XXXXXX";
        if (!mkdtemp(folder))
            std::abort();
        dir = folder;
        std::filesystem::create_directories(dir / "modules/bench");
        g_resources.init("bench_htmlrows");
        g_resources.addSearchPath(dir.string());
        g_lua.init();
        g_dispatcher.init(1);
        frameworkbindings::registerEvent();
        frameworkbindings::registerResources();
        frameworkbindings::registerModules();
        frameworkbindings::registerModule();
        frameworkbindings::registerLogger();
        graphicsbindings::registerFonts();
        uibindings::registerUIManager();
        uibindings::registerHtml();
        uibindings::registerWidgets();
        g_ui.init();
        g_resources.addSearchPath(VESKAR_DATA_DIR);
        g_resources.addSearchPath(std::string(VESKAR_DATA_DIR) + "/modules");
        TTFLoader::init();
        g_modules.discoverModules();
        g_modules.ensureModuleLoaded("html");
        g_ui.getRootWidget()->setRect(Rect(0, 0, 800, 600));
    }

    ~Stage()
    {
        g_modules.unloadModules();
        g_html.clearGlobalStyles();
        g_html.destroyDocuments();
        UIWidget::discardHtmlUpdates();
        g_ui.clearStyles();
        g_ui.terminate();
        g_dispatcher.poll();
        g_dispatcher.shutdown();
        g_lua.terminate();
        g_fonts.clearFonts();
        TTFLoader::terminate();
        g_resources.terminate();
        std::filesystem::remove_all(dir);
    }

    std::filesystem::path dir;
};

Stage& stage()
{
    static Stage instance;
    return instance;
}

// Until the HTML pass has no run posted: what a change owes before it is drawn.
void settleHtml()
{
    do
        g_dispatcher.poll();
    while (UIWidget::isHtmlUpdateScheduled());
}

// A page under the root, laid out to the end; the page's element with id 'list' holds the rows.
struct Page
{
    explicit Page(const std::string& head, const std::string& body)
    {
        Stage& s = stage();
        std::ofstream(s.dir / "modules/bench/page.html") << "<html><head>" << head << "</head><body>" << body
                                                         << "</body></html>";
        id = g_html.load("bench", "page.html", nullptr);
        settleHtml();
        list = g_ui.getRootWidget()->recursiveGetChildById("list");
        if (!list)
            std::abort();
    }

    ~Page()
    {
        list.reset();
        g_html.destroy(id);
        settleHtml();
    }

    uint32_t id = 0;
    UIWidgetPtr list;
};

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
    const Page page("", rows(table, state.range(0)));
    const std::vector<UIWidgetPtr> rowWidgets = htmldom::querySelectorAll(page.list.get(), table ? "tr" : "li");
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
            const Page page(head, rows(false, state.range(0)));
            state.ResumeTiming();
            for (int i = 0; i < kAppends; ++i) {
                htmldom::append(page.list.get(), row(false, state.range(0) + i));
                settleHtml();
            }
            benchmark::DoNotOptimize(page.list->getLastChild()->getRect());
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

void BM_ListAppendUnderFontRule(benchmark::State& state) { appendRows(state, true); }
BENCHMARK(BM_ListAppendUnderFontRule)->Arg(500)->Arg(4'000)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_ListAppend(benchmark::State& state) { appendRows(state, false); }
BENCHMARK(BM_ListAppend)->Arg(500)->Arg(4'000)->Iterations(2)->Unit(benchmark::kMillisecond);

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
    });
}
