// Reading pages as big as a document may be: a 1,000 x 1,000 table (10 MB of HTML, two million
// cells), which the document node limit stops, and a flat list of as many nodes as the limit allows,
// read whole, and a deep page with a million stray end tags. Each reports the time of one read, the nodes kept, the process's peak resident memory
// during the read (aim: the table stays far under 1 GB) and what one node costs of it.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <fstream>
#include <string>

#include "html/htmlparser.h"

namespace {

constexpr int kTableSide = 1000;

std::string tablePage()
{
    std::string text = "<html><body><table>";
    for (int row = 0; row < kTableSide; ++row) {
        text += "<tr>";
        for (int cell = 0; cell < kTableSide; ++cell)
            text += "<td>x</td>";
        text += "</tr>\n";
    }
    return text + "</table></body></html>";
}

// Items of two nodes each (the element and its text) up to the limit, with the html and ul elements.
std::string listAtTheLimit()
{
    std::string text = "<html><ul>";
    for (size_t node = 2; node + 2 <= HtmlParser::kMaxDocumentNodes; node += 2)
        text += "<li>item</li>";
    return text + "</ul></html>";
}

// A field of /proc/self/status in kilobytes ("VmHWM", "VmRSS").
double statusKb(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field + ":"))
            return std::stod(line.substr(field.size() + 1));
    return 0;
}

// Makes the peak resident figure start again from what the process holds now.
void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

void readPage(benchmark::State& state, const std::string& text)
{
    HtmlParseResult last;
    double peakKb = 0;
    double baseKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // What the last tree freed goes back to the system, so that the next one is counted whole.
        last = {};
        malloc_trim(0);
        resetPeakResident();
        baseKb = statusKb("VmRSS");
        state.ResumeTiming();
        last = HtmlParser::read(text);
        state.PauseTiming();
        peakKb = statusKb("VmHWM");
        state.ResumeTiming();
    }
    state.counters["nodes"] = static_cast<double>(last.nodes);
    state.counters["cut"] = last.cut ? 1 : 0;
    state.counters["peak_MB"] = peakKb / 1024;
    state.counters["tree_B_per_node"] = last.nodes ? (peakKb - baseKb) * 1024 / static_cast<double>(last.nodes) : 0;
    state.counters["sizeof_node"] = sizeof(HtmlNode);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ReadTableOfTwoMillionCells(benchmark::State& state)
{
    static const std::string text = tablePage();
    readPage(state, text);
}
BENCHMARK(BM_ReadTableOfTwoMillionCells)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadListAtTheNodeLimit(benchmark::State& state)
{
    static const std::string text = listAtTheLimit();
    readPage(state, text);
}
BENCHMARK(BM_ReadListAtTheNodeLimit)->Unit(benchmark::kMillisecond)->Iterations(3);

// Elements nested 100,000 deep, then a million end tags that match no open element, then the
// closes: each stray end tag is dropped without a walk of the open elements (aim: about the time of
// reading the same bytes of matching end tags).
void BM_ReadStrayEndTagsOverADeepStack(benchmark::State& state)
{
    static const std::string text = [] {
        std::string page = "<html>";
        for (int i = 0; i < 100'000; ++i)
            page += "<div>";
        for (int i = 0; i < 1'000'000; ++i)
            page += "</x>";
        for (int i = 0; i < 100'000; ++i)
            page += "</div>";
        return page + "</html>";
    }();
    readPage(state, text);
}
BENCHMARK(BM_ReadStrayEndTagsOverADeepStack)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
