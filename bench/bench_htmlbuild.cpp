// A 1,000-element fragment built into a loaded document styled by a 50-rule sheet, against
// g_ui.createWidget of the same styles in the same tree shape, in one run; the build also pays for
// its parse, the sheet matching and the script hooks it raises (none are set here).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bindings/frameworkbindings.h"
#include "bindings/uibindings.h"
#include "core/eventdispatcher.h"
#include "html/htmlmanager.h"
#include "markup/qxmldocument.h"
#include "ratioreporter.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"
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

struct Stage
{
    Stage()
    {
        char folder[] = "/tmp/bench_htmlbuild_XXXXXX";
        if (!mkdtemp(folder))
            std::abort();
        dir = folder;
        std::filesystem::create_directories(dir / "modules/bench");
        std::ofstream(dir / "modules/bench/page.html")
            << "<style>" << sheet() << "</style><html><div id='host'></div></html>";
        g_resources.init("bench_htmlbuild");
        g_resources.addSearchPath(dir.string());
        g_lua.init();
        g_dispatcher.init(1);
        frameworkbindings::registerEvent();
        uibindings::registerUIManager();
        uibindings::registerHtml();
        uibindings::registerWidgets();
        g_ui.init();
        g_ui.importDocumentStyles(QXMLDocument::parseText(styles() + "UIHTML < UIWidget\n", "/bench/styles.qxui"));
        id = g_html.load("bench", "page.html", g_ui.getRootWidget());
        host = g_ui.getRootWidget()->recursiveGetChildById("host");
    }

    ~Stage()
    {
        host.reset();
        g_html.destroyDocuments();
        UIWidget::discardHtmlUpdates();
        g_ui.clearStyles();
        g_ui.terminate();
        g_dispatcher.poll();
        g_dispatcher.shutdown();
        g_lua.terminate();
        g_resources.terminate();
        std::filesystem::remove_all(dir);
    }

    std::filesystem::path dir;
    uint32_t id = 0;
    UIWidgetPtr host;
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

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::vector<std::pair<std::string, std::string>>{{"BM_HtmlFragmentBuild", "BM_CreateWidgetSameShape"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
