// The memory of a capped chat window, in one run, through the shipped data/html module: a list of
// 200 rows gains a line at its end and drops its first, the layout pass running after each line.
// Each run churns 8,000 lines first (what a window holds once it has settled), then reads the
// resident memory, churns 10,000 more and reads it again; the growth per 10,000 lines is reported
// for HTML rows (dropped by destroy() and by remove() in turn) and for the same rows made with
// g_ui.createWidget (aim: the HTML rows at most 2 MB, as flat as the qxui rows).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "html/htmldom.h"
#include "html/htmlmanager.h"
#include "htmlbuildpaths.h"
#include "htmlwidgets.h"
#include "ratioreporter.h"
#include "ui/uiboxlayout.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace {

constexpr int kRows = 200;
constexpr int kSettlingLines = 8'000;
constexpr int kMeasuredLines = 10'000;

benchhtml::HtmlStage& stage()
{
    static benchhtml::HtmlStage instance("bench_htmlchurn", VESKAR_DATA_DIR, benchhtml::qxuiRowStyle("ChatLine"));
    return instance;
}

using benchhtml::settleHtml;

// Resident memory in MB, after the allocator gave back what it holds free: what stays is held.
double residentMb()
{
    malloc_trim(0);
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The growth per 10,000 lines of each kind of rows, printed side by side after the runs.
std::map<std::string, double>& growths()
{
    static std::map<std::string, double> figures;
    return figures;
}

// Churns the settling lines, then the measured ones, and reports the growth over the latter.
void measureChurn(benchmark::State& state, const std::string& rows, const std::function<void(int)>& line)
{
    int next = kRows;
    double growth = 0;
    for (auto _ : state) {
        for (int i = 0; i < kSettlingLines; ++i)
            line(next++);
        const double before = residentMb();
        for (int i = 0; i < kMeasuredLines; ++i)
            line(next++);
        growth = residentMb() - before;
    }
    state.counters["mb_per_10k_lines"] = growth;
    growths()[rows] = growth;
}

std::string chatLine(int n)
{
    return "<div id='line" + std::to_string(n) + "' class='line'><span class='who'>player" + std::to_string(n % 37) +
           "</span> says: line " + std::to_string(n) + " of the chat</div>";
}

void BM_HtmlChatChurn(benchmark::State& state)
{
    benchhtml::HtmlStage& s = stage();
    std::string body = "<html><body><div id='chat'>";
    for (int i = 0; i < kRows; ++i)
        body += chatLine(i);
    std::ofstream(s.dir / "modules/bench/chat.html") << body << "</div></body></html>";
    const uint32_t id = g_html.load("bench", "chat.html", nullptr);
    settleHtml();
    const UIWidgetPtr chat = g_ui.getRootWidget()->recursiveGetChildById("chat");
    if (!chat) {
        state.SkipWithError("no chat list");
        return;
    }
    measureChurn(state, "html", [&chat](int n) {
        htmldom::append(chat.get(), chatLine(n));
        // Both ways a script drops the oldest line.
        if (n % 2 == 0)
            chat->getFirstChild()->destroy();
        else
            htmldom::remove(chat.get(), "#line" + std::to_string(n - kRows));
        settleHtml();
    });
    g_html.destroy(id);
    settleHtml();
}
BENCHMARK(BM_HtmlChatChurn)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_QxuiChatChurn(benchmark::State& state)
{
    stage();
    const UIWidgetPtr chat = g_ui.createWidget("UIWidget", g_ui.getRootWidget());
    chat->setRect(Rect(0, 0, 800, 600));
    chat->setLayout(UIVerticalLayout::create(chat));
    const auto add = [&chat](int n) {
        g_ui.createWidget("ChatLine", chat)
            ->setText("player" + std::to_string(n % 37) + " says: line " + std::to_string(n) + " of the chat");
    };
    for (int i = 0; i < kRows; ++i)
        add(i);
    chat->getLayout()->update();
    g_dispatcher.poll();
    measureChurn(state, "qxui", [&chat, &add](int n) {
        add(n);
        chat->getFirstChild()->destroy();
        chat->getLayout()->update();
        g_dispatcher.poll();
    });
    chat->destroy();
    g_dispatcher.poll();
}
BENCHMARK(BM_QxuiChatChurn)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    g_logger.setLevel(Fw::LogError);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter(std::vector<std::pair<std::string, std::string>>{
        {"BM_HtmlChatChurn/iterations:1", "BM_QxuiChatChurn/iterations:1"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto html = growths().find("html");
    const auto qxui = growths().find("qxui");
    if (html != growths().end() && qxui != growths().end())
        std::printf("\nSame run, resident memory growth per %d lines of a chat of %d rows:\n"
                    "  HTML rows %8.2f MB\n  qxui rows %8.2f MB   HTML - qxui %.2f MB (aim: HTML at most 2 MB)\n",
                    kMeasuredLines, kRows, html->second, qxui->second, html->second - qxui->second);
    benchmark::Shutdown();
    return 0;
}
