// Framework widgets against the plain work they wrap, side by side in one run: the QR code image
// against the library's encoding alone, and a graph's value-plus-frame against rebuilding the same
// points in a loop and adding one line action per graph.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include <qrcodegen.hpp>

#include "core/logger.h"
#include "graphics/drawpoolmanager.h"
#include "ratioreporter.h"
#include "ui/uigraph.h"
#include "ui/uiqrcode.h"

namespace {

// Both graph benchmarks use these counts, so each handles four series of 1,000 points per frame.
// kValues is also the index of the first sample added inside the timed loops.
constexpr int kGraphs = 4;
constexpr int kValues = 1000;

std::string qrText()
{
    std::string text;
    // Appends whole pieces until the text has at least 300 characters, then the resize cuts it to
    // exactly 300. Ten pieces give 295 characters, the eleventh brings it to 325, and 25 are
    // dropped. The text is the same on every call, so both QR benchmarks encode equal input.
    for (int i = 0; text.size() < 300; ++i)
        text += "https://example.invalid/" + std::to_string(i * 7919) + "?";
    text.resize(300);
    return text;
}

void BM_EncodeTextOnly(benchmark::State& state)
{
    const std::string text = qrText();
    for (auto _ : state) {
        const auto qr = qrcodegen::QrCode::encodeText(text.c_str(), qrcodegen::QrCode::Ecc::MEDIUM);
        benchmark::DoNotOptimize(qr.getSize());
    }
}

void BM_MakeQrImage(benchmark::State& state)
{
    const std::string text = qrText();
    for (auto _ : state) {
        const ImagePtr image = UIQrCode::makeQrImage(text, 1);
        benchmark::DoNotOptimize(image->getPixelData());
    }
}

// The recording pool, emptied before each frame.
struct Pool
{
    // The benchmarks declare their Pool before the objects that draw, so it is destroyed after
    // them and the pools outlive the graph.
    Pool()
    {
        g_drawPool.createPools();
        g_drawPool.select(DrawPoolType::FOREGROUND);
    }
    ~Pool()
    {
        g_drawPool.select(DrawPoolType::LAST);
        g_drawPool.terminate();
    }
    static void begin() { g_drawPool.get(DrawPoolType::FOREGROUND)->discardFrame(); }
};

// Deterministic, so the graph and the plain loop get equal series. For example, sample(1, 1) is
// 112648 % 5000 - 1000 = 1648.
int sample(int graph, int i)
{
    return (i * 7919 + graph * 104729) % 5000 - 1000;
}

void BM_GraphAddValueAndFrame(benchmark::State& state)
{
    const Pool pool;
    const UIGraphPtr graph = UIGraph::create();
    graph->setRect(Rect(0, 0, 400, 200));
    graph->setShowLabels(false);
    graph->setCapacity(kValues);
    // Graphs are numbered from 1 here. The plain version indexes its series from 0 and passes g +
    // 1 to sample() to get the same values.
    for (int g = 1; g <= kGraphs; ++g) {
        graph->createGraph();
        for (int i = 0; i < kValues; ++i)
            graph->addValue(g, sample(g, i));
    }
    int next = kValues;
    for (auto _ : state) {
        graph->addValue(1, sample(1, next++));
        Pool::begin();
        graph->drawSelf(DrawPoolType::FOREGROUND);
    }
}

void BM_PlainPointsAndActions(benchmark::State& state)
{
    const Pool pool;
    std::vector<std::deque<int>> series(kGraphs);
    for (int g = 0; g < kGraphs; ++g)
        for (int i = 0; i < kValues; ++i)
            series[g].push_back(sample(g + 1, i));
    std::vector<std::vector<Point>> points(kGraphs);
    const Rect area(0, 0, 400, 200);
    int next = kValues;
    for (auto _ : state) {
        // One value in and one out keeps the series at 1,000 values, so every pass does the same
        // amount of work.
        series[0].push_back(sample(1, next++));
        series[0].pop_front();
        Pool::begin();
        for (int g = 0; g < kGraphs; ++g) {
            const auto& values = series[g];
            const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
            const float min = static_cast<float>(*lo);
            // A flat series would divide by zero here. With a scale of 1 its points all land on
            // the bottom edge, as each value minus min is 0.
            const float scale = *hi == *lo ? 1.0f : 1.0f / (static_cast<float>(*hi) - min);
            const float step = static_cast<float>(area.width()) / static_cast<float>(values.size() - 1);
            auto& out = points[g];
            out.clear();
            // The y axis is flipped: the minimum maps to 200 and the maximum to 0. With min -1000
            // and max 3000, a value of 0 gives 200 - 1000 / 4000 * 200 = 150.
            for (size_t i = 0; i < values.size(); ++i)
                out.emplace_back(static_cast<int>(static_cast<float>(i) * step),
                                 static_cast<int>(static_cast<float>(area.height()) -
                                                  (static_cast<float>(values[i]) - min) * scale *
                                                      static_cast<float>(area.height())));
            // The action owns a copy because the next pass clears and refills out.
            g_drawPool.addAction([copy = out] { benchmark::DoNotOptimize(copy.data()); });
        }
    }
}

BENCHMARK(BM_EncodeTextOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MakeQrImage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainPointsAndActions)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GraphAddValueAndFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    g_logger.setLevel(Fw::LogError);
    // These benchmarks take no arguments, so their run names have no suffix. A pair with a name
    // that matches no run is left out of the ratios without a message.
    return runWithRatios(argc, argv,
                         {{"BM_MakeQrImage", "BM_EncodeTextOnly"},
                          {"BM_GraphAddValueAndFrame", "BM_PlainPointsAndActions"}});
}
