// One anchor pass over a long chain of children hooked by "prev", against storing the same
// rectangles with setRect in a plain loop: what resolving the anchors costs on top of the stores.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/eventdispatcher.h"
#include "ui/uianchorlayout.h"
#include "ui/uiwidget.h"

namespace {

constexpr int kChildren = 10'000;
constexpr int kChildHeight = 3;

struct Chain
{
    UIWidgetPtr parent;
    std::vector<UIWidgetPtr> children;

    Chain()
    {
        g_dispatcher.init(1);
        parent = UIWidget::create();
        parent->setRect(Rect(0, 0, 800, kChildren * kChildHeight));
        for (int i = 0; i < kChildren; ++i) {
            UIWidgetPtr child = UIWidget::create();
            child->setRect(Rect(0, 0, 100, kChildHeight));
            parent->addChild(child);
            children.push_back(child);
        }
        // Added last to first, so the pass meets every hooked widget before its own placement; one
        // pass at the end instead of one per anchor.
        parent->getLayout()->disableUpdates();
        for (int i = kChildren - 1; i > 0; --i)
            children[i]->addAnchor(Fw::AnchorTop, "prev", Fw::AnchorBottom);
        children[0]->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
        parent->getLayout()->enableUpdates();
        parent->getLayout()->update();
    }

    ~Chain()
    {
        parent->destroy();
        g_dispatcher.poll();
        g_dispatcher.shutdown();
    }
};

// Every iteration moves the whole chain by one row (the parent's top padding toggles), so each pass
// stores a new rectangle in every child.
void BM_AnchorPassOverPrevChain(benchmark::State& state)
{
    Chain chain;
    int shift = 0;
    for (auto _ : state) {
        shift ^= 1;
        chain.parent->setPaddingTop(shift);
        benchmark::DoNotOptimize(chain.children.back()->getRect());
    }
    state.SetItemsProcessed(state.iterations() * kChildren);
}
BENCHMARK(BM_AnchorPassOverPrevChain)->Unit(benchmark::kMillisecond);

void BM_SetRectOfTheSameRectangles(benchmark::State& state)
{
    Chain chain;
    int shift = 0;
    for (auto _ : state) {
        shift ^= 1;
        int top = shift;
        for (const UIWidgetPtr& child : chain.children) {
            const Rect& rect = child->getRect();
            child->setRect(Rect::fromCoords(rect.left(), top, rect.right(), top + kChildHeight - 1));
            top += kChildHeight - 1;
        }
        benchmark::DoNotOptimize(chain.children.back()->getRect());
    }
    state.SetItemsProcessed(state.iterations() * kChildren);
}
BENCHMARK(BM_SetRectOfTheSameRectangles)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
