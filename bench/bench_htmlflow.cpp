// Flow placement, side by side in one run: 2,000 block siblings re-anchored after the first one
// changed height (every later block moves by a pixel) against setting the same rectangles in a
// plain loop. A walk of all preceding siblings per widget would make the first grow with n^2.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "core/logger.h"
#include "html/htmlnode.h"
#include "htmlwidgets.h"
#include "ratioreporter.h"
#include "uistage.h"
#include "ui/uilayout.h"
#include "ui/uiwidget.h"

namespace {

constexpr int kBlocks = 2000;

struct BlockColumn : benchhtml::NodeHolder
{
    UIWidgetPtr container;
    std::vector<UIWidgetPtr> blocks;

    BlockColumn()
    {
        container = link();
        container->setDisplay(DisplayType::Block);
        container->setRect(Rect(0, 0, 800, 30000));
        for (int i = 0; i < kBlocks; ++i) {
            const UIWidgetPtr block = link();
            block->setId("b" + std::to_string(i));
            block->setDisplay(DisplayType::Block);
            container->addChild(block);
            block->resize(100, 10);
            blocks.push_back(block);
        }
        settle();
    }

    ~BlockColumn()
    {
        container->destroy();
        g_dispatcher.poll();
    }

    // Until the HTML pass and the layout it owes have run.
    void settle() const
    {
        for (int i = 0; i < 100; ++i) {
            g_dispatcher.poll();
            const UILayoutPtr& layout = container->getLayout();
            if (!UIWidget::isHtmlUpdateScheduled() && !(layout && layout->isUpdateScheduled()))
                return;
        }
    }

    // The first block grows or shrinks by a pixel and marks its siblings, as a change of its size
    // in a document does.
    void toggleFirst(bool grow) const
    {
        blocks.front()->resize(100, grow ? 11 : 10);
        blocks.front()->noteMeasuredChange(true);
    }
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ReanchorBlockSiblings(benchmark::State& state)
{
    const UiStage stage;
    const BlockColumn column;
    bool grow = true;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        column.toggleFirst(grow);
        column.settle();
        state.SetIterationTime(secondsSince(start));
        grow = !grow;
    }
    const int expectedTop = grow ? 10 * kBlocks - 10 : 10 * kBlocks - 9;
    if (column.blocks.back()->getRect().top() != expectedTop)
        state.SkipWithError("the last block is not below the others");
}
BENCHMARK(BM_ReanchorBlockSiblings)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SetRectOfTheSameBlockRectangles(benchmark::State& state)
{
    const UiStage stage;
    const BlockColumn column;
    std::vector<Rect> rects[2];
    for (int side = 0; side < 2; ++side) {
        column.toggleFirst(side == 0);
        column.settle();
        for (const UIWidgetPtr& block : column.blocks)
            rects[side].push_back(block->getRect());
    }
    UIWidget::discardHtmlUpdates();
    int side = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < rects[side].size(); ++i)
            column.blocks[i]->setRect(rects[side][i]);
        // Their geometry events, as the flow side's polls deliver them too.
        g_dispatcher.poll();
        state.SetIterationTime(secondsSince(start));
        side = 1 - side;
    }
}
BENCHMARK(BM_SetRectOfTheSameBlockRectangles)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    g_logger.setLevel(Fw::LogError);
    return runWithRatios(argc, argv,
                         {{"BM_ReanchorBlockSiblings/manual_time", "BM_SetRectOfTheSameBlockRectangles/manual_time"}});
}
