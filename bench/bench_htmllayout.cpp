// The deferred HTML layout pass, side by side in one run: 1,000 HTML widgets each marked 20 times
// before one poll against marked once (the marks coalesce), and the geometry pass over 1,000
// content-sized blocks against setting the same rectangles in a plain loop.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/logger.h"
#include "html/htmlnode.h"
#include "htmlwidgets.h"
#include "ratioreporter.h"
#include "text/bitmapfont.h"
#include "text/fontmanager.h"
#include "uistage.h"
#include "ui/uiwidget.h"

namespace {

constexpr int kWidgets = 1000;

// Every byte 6 pixels wide and 10 high, so that text runs have a size to measure.
BitmapFontPtr uniformFont()
{
    auto font = std::make_shared<BitmapFont>("uniform");
    font->setGlyphHeight(10);
    font->setFirstGlyph(32);
    font->setGlyphSpacing(Size(1, 2));
    for (int c = 32; c < 256; ++c)
        font->setGlyph(static_cast<uint8_t>(c), Rect((c % 16) * 5, (c / 16) * 10, 5, 10), Size(5, 10), Point(), 5);
    font->applyFixedGlyphs();
    return font;
}

struct HtmlTree : benchhtml::NodeHolder
{
    UIWidgetPtr container;
    std::vector<UIWidgetPtr> blocks;

    // A pixel-sized block holding the blocks, each with one text run when asked.
    explicit HtmlTree(bool withText)
    {
        g_fonts.setDefaultWidgetFont(uniformFont());
        container = link(HtmlNodeType::Element, "div");
        container->setDisplay(DisplayType::Block);
        container->setRect(Rect(0, 0, 800, 20000));
        for (int i = 0; i < kWidgets; ++i) {
            const UIWidgetPtr block = link(HtmlNodeType::Element, "div");
            block->setDisplay(DisplayType::Block);
            container->addChild(block);
            if (withText) {
                const UIWidgetPtr run = link(HtmlNodeType::Text, "");
                block->addChild(run);
                run->setText("item " + std::to_string(i));
            }
            blocks.push_back(block);
        }
        g_dispatcher.poll();
    }

    ~HtmlTree()
    {
        container->destroy();
        g_dispatcher.poll();
        g_fonts.setDefaultWidgetFont(nullptr);
    }
};

void marksBeforeOnePoll(benchmark::State& state)
{
    const UiStage stage;
    const HtmlTree tree(false);
    const int marks = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // The two marks alternate, so both sides run the same handlers at the poll and only the
        // repeats differ: "once" is each mark once.
        for (const UIWidgetPtr& block : tree.blocks)
            for (int m = 0; m < marks; ++m)
                block->scheduleHtmlUpdate(m % 2 == 0 ? UIWidget::FlagHtmlSizeDirty : UIWidget::FlagHtmlLayoutDirty);
        g_dispatcher.poll();
    }
    if (UIWidget::isHtmlUpdateScheduled())
        state.SkipWithError("the pass did not finish in one poll");
}

void BM_HtmlWidgetsMarkedTwentyTimes(benchmark::State& state) { marksBeforeOnePoll(state); }
BENCHMARK(BM_HtmlWidgetsMarkedTwentyTimes)->Arg(20)->Unit(benchmark::kMicrosecond);

void BM_HtmlWidgetsMarkedOnce(benchmark::State& state) { marksBeforeOnePoll(state); }
BENCHMARK(BM_HtmlWidgetsMarkedOnce)->Arg(2)->Unit(benchmark::kMicrosecond);

// Untimed: every block content-sized and waiting, with an empty rectangle, so that the pass resizes
// each of them.
void resetBlocks(const HtmlTree& tree)
{
    for (const UIWidgetPtr& block : tree.blocks) {
        block->setRect(Rect());
        block->applySizeMode(UIWidget::Axis::Width, SizeMode::FitContent, 0);
        block->applySizeMode(UIWidget::Axis::Height, SizeMode::FitContent, 0);
    }
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_GeometryPassOverFitContentBlocks(benchmark::State& state)
{
    const UiStage stage;
    const HtmlTree tree(true);
    for (auto _ : state) {
        resetBlocks(tree);
        const auto start = std::chrono::steady_clock::now();
        g_dispatcher.poll();
        state.SetIterationTime(secondsSince(start));
    }
    if (tree.blocks.front()->getWidth() <= 0 || UIWidget::isHtmlUpdateScheduled())
        state.SkipWithError("the pass left the blocks unsized");
}
BENCHMARK(BM_GeometryPassOverFitContentBlocks)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SetRectOfTheSameRectangles(benchmark::State& state)
{
    const UiStage stage;
    const HtmlTree tree(true);
    resetBlocks(tree);
    g_dispatcher.poll();
    std::vector<Rect> rects;
    for (const UIWidgetPtr& block : tree.blocks)
        rects.push_back(block->getRect());
    for (auto _ : state) {
        resetBlocks(tree);
        UIWidget::discardHtmlUpdates();
        // The deferred geometry events of the reset are delivered before the clock starts.
        g_dispatcher.poll();
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < rects.size(); ++i)
            tree.blocks[i]->setRect(rects[i]);
        // Their geometry events, as the pass's poll delivers them too.
        g_dispatcher.poll();
        state.SetIterationTime(secondsSince(start));
    }
}
BENCHMARK(BM_SetRectOfTheSameRectangles)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    g_logger.setLevel(Fw::LogError);
    return runWithRatios(argc, argv,
                         {{"BM_HtmlWidgetsMarkedTwentyTimes/20", "BM_HtmlWidgetsMarkedOnce/2"},
                          {"BM_GeometryPassOverFitContentBlocks/manual_time", "BM_SetRectOfTheSameRectangles/manual_time"}});
}
