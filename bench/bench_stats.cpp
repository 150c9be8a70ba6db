// Cost of a statistics zone with collection paused (the normal state) and running, and of the
// geometry and colour values on the drawing path.
#include <benchmark/benchmark.h>

#include <string>

#include "core/color.h"
#include "core/geometry.h"
#include "core/statstimer.h"

namespace {

void BM_StatsTimerPaused(benchmark::State& state)
{
    const std::string name = "DispatcherPoll";
    for (auto _ : state) {
        StatsTimer zone(Fw::StatsPolling, name);
        benchmark::DoNotOptimize(&zone);
    }
}
BENCHMARK(BM_StatsTimerPaused)->ThreadRange(1, 8);

void BM_StatsTimerRunning(benchmark::State& state)
{
    if (state.thread_index() == 0)
        g_stats.resume();
    for (auto _ : state) {
        StatsTimer zone(Fw::StatsPolling, "DispatcherPoll");
        benchmark::DoNotOptimize(&zone);
    }
    if (state.thread_index() == 0) {
        g_stats.pause();
        g_stats.clearAll();
    }
}
BENCHMARK(BM_StatsTimerRunning)->ThreadRange(1, 8);

void BM_RectBindAndIntersect(benchmark::State& state)
{
    const Rect bound(0, 0, 800, 600);
    int x = 0;
    for (auto _ : state) {
        Rect r(x % 1000 - 100, x % 700 - 50, 120, 80);
        r.bind(bound);
        benchmark::DoNotOptimize(r.intersection(Rect(10, 10, 300, 300)));
        ++x;
    }
}
BENCHMARK(BM_RectBindAndIntersect);

void BM_Matrix3Product(benchmark::State& state)
{
    Matrix3 m(2, 0, 0, 0, 3, 0, 10, 20, 1);
    const Matrix3 step(1, 0, 0, 0, 1, 0, 0.5f, 0.25f, 1);
    for (auto _ : state) {
        m = m * step;
        benchmark::DoNotOptimize(m.getHash());
    }
}
BENCHMARK(BM_Matrix3Product);

void BM_ColorFromText(benchmark::State& state)
{
    for (auto _ : state) {
        Color c;
        benchmark::DoNotOptimize(stdext::toColor("rgba(255, 128, 0, 0.5)", c));
    }
}
BENCHMARK(BM_ColorFromText);

} // namespace

BENCHMARK_MAIN();
