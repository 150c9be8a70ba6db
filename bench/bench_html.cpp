// HTML trees and selector queries: a class query on a 10,000-element document answered through the
// root's class index against matching every element of a full walk, and reference decoding of 1 MB
// of "&" without ";" against a plain copy of the same bytes. Both pairs are compared in one run.
// Then the siblings of one element removed one at a time, at three sizes (aim: twice the siblings
// cost at most about twice the time), as destroying their widgets one by one does.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "html/cssselector.h"
#include "html/htmlparser.h"
#include "ratioreporter.h"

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
