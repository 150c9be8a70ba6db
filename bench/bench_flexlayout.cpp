// The flex layout of 1,000 items in one wrapping row container against setting the same item
// rectangles in a plain loop, side by side in one run (the layout should cost at most 5 times the
// loop); and a chain of 32 nested content-sized containers, laid out afresh, whose cost must stay
// far from growing with the powers of its depth.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/logger.h"
#include "html/htmlnode.h"
#include "htmlwidgets.h"
#include "ratioreporter.h"
#include "uistage.h"
#include "ui/uiwidget.h"

namespace {

constexpr int kItems = 1000;

struct FlexTree : benchhtml::NodeHolder
{
    UIWidgetPtr container;
    std::vector<UIWidgetPtr> items;

    // Items of varied widths that grow into what their line leaves, with gaps both ways.
    FlexTree()
    {
        container = link();
        container->setDisplay(DisplayType::Flex);
        container->setFlexWrap(FlexWrap::Wrap);
        container->setGap(4, 6);
        container->setWidth("800px");
        container->setHeight("4000px");
        for (int i = 0; i < kItems; ++i) {
            const UIWidgetPtr item = link();
            item->setDisplay(DisplayType::Block);
            container->addChild(item);
            item->setWidth(std::to_string(40 + (i * 37) % 60) + "px");
            item->setHeight("20px");
            item->setFlexGrow(1);
            items.push_back(item);
        }
        UIWidget::discardHtmlUpdates();
        g_dispatcher.poll();
    }

    ~FlexTree()
    {
        container->destroy();
        g_dispatcher.poll();
    }

    // Untimed: every item out of place, so that the timed part sets each rectangle anew.
    void scatter() const
    {
        for (const UIWidgetPtr& item : items)
            item->setRect(Rect());
        UIWidget::discardHtmlUpdates();
        g_dispatcher.poll();
    }
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FlexLayoutOfAThousandWrappingItems(benchmark::State& state)
{
    const UiStage stage;
    const FlexTree tree;
    for (auto _ : state) {
        tree.scatter();
        const auto start = std::chrono::steady_clock::now();
        tree.container->layoutFlex();
        // The geometry events of the moved items, as the loop below delivers them too.
        g_dispatcher.poll();
        state.SetIterationTime(secondsSince(start));
    }
    if (tree.items.back()->getRect().top() <= 0 || tree.items.front()->getWidth() < 40)
        state.SkipWithError("the items were not laid out in lines");
}
BENCHMARK(BM_FlexLayoutOfAThousandWrappingItems)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SetRectOfTheSameItemRectangles(benchmark::State& state)
{
    const UiStage stage;
    const FlexTree tree;
    tree.container->layoutFlex();
    std::vector<Rect> rects;
    for (const UIWidgetPtr& item : tree.items)
        rects.push_back(item->getRect());
    for (auto _ : state) {
        tree.scatter();
        const auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < rects.size(); ++i)
            tree.items[i]->setRect(rects[i]);
        g_dispatcher.poll();
        state.SetIterationTime(secondsSince(start));
    }
}
BENCHMARK(BM_SetRectOfTheSameItemRectangles)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A fixed-size container holding 31 nested content-sized rows, each padded by one pixel, around
// one 10 x 10 box: 32 flex containers in all. The rows stretch to the top's height and take the
// width of what they hold.
struct FlexChain : benchhtml::NodeHolder
{
    static constexpr int kContainers = 32;
    std::vector<UIWidgetPtr> levels;
    UIWidgetPtr leaf;

    FlexChain()
    {
        for (int level = 0; level < kContainers; ++level) {
            const UIWidgetPtr container = link();
            container->setDisplay(DisplayType::Flex);
            if (level == 0) {
                container->setWidth("600px");
                container->setHeight("400px");
            } else {
                levels.back()->addChild(container);
                container->setWidth("auto");
                container->setHeight("auto");
                container->setPadding(1);
            }
            levels.push_back(container);
        }
        leaf = link();
        leaf->setDisplay(DisplayType::Block);
        levels.back()->addChild(leaf);
        leaf->setWidth("10px");
        leaf->setHeight("10px");
        UIWidget::discardHtmlUpdates();
        g_dispatcher.poll();
    }

    ~FlexChain()
    {
        levels.front()->destroy();
        g_dispatcher.poll();
    }

    // Untimed: every size below the top measured again and every rectangle out of place.
    void forget() const
    {
        for (size_t i = 1; i < levels.size(); ++i)
            levels[i]->setRect(Rect());
        leaf->setRect(Rect());
        levels.front()->invalidateDescendantAutoSizes();
        UIWidget::discardHtmlUpdates();
        g_dispatcher.poll();
    }
};

void BM_FlexLayoutOfThirtyTwoNestedContainers(benchmark::State& state)
{
    const UiStage stage;
    const FlexChain chain;
    for (auto _ : state) {
        chain.forget();
        const auto start = std::chrono::steady_clock::now();
        chain.levels.front()->layoutFlex();
        g_dispatcher.poll();
        state.SetIterationTime(secondsSince(start));
    }
    const int inner = FlexChain::kContainers - 1;
    if (chain.leaf->getRect() != Rect(inner, inner, 10, 10) || chain.levels[1]->getWidth() != 2 * inner + 10)
        state.SkipWithError("the nested containers did not take the width of their content");
}
BENCHMARK(BM_FlexLayoutOfThirtyTwoNestedContainers)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    g_logger.setLevel(Fw::LogError);
    return runWithRatios(argc, argv,
                         {{"BM_FlexLayoutOfAThousandWrappingItems/manual_time",
                           "BM_SetRectOfTheSameItemRectangles/manual_time"}});
}
