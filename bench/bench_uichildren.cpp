// Children of the root widget added one by one and then removed (or destroyed) one by one, in four
// orders, in the same iteration: the counter "removal/addition" is the time of the removals over that
// of the additions, which stays flat as the children grow in number only if a removal costs the same
// wherever the child stands.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "uistage.h"
#include "script/luainterface.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace {

enum Order : int64_t
{
    FirstToLast,
    LastToFirst,
    FromTheMiddle,
    AtRandom,
};

// The positions, counted in the children left at each step, that the removals take in this order.
std::vector<size_t> removalPositions(Order order, size_t count)
{
    std::vector<size_t> positions(count);
    std::mt19937 random(11);
    for (size_t step = 0; step < count; ++step) {
        const size_t left = count - step;
        switch (order) {
            case FirstToLast: positions[step] = 0; break;
            case LastToFirst: positions[step] = left - 1; break;
            case FromTheMiddle: positions[step] = left / 2; break;
            case AtRandom: positions[step] = random() % left; break;
        }
    }
    return positions;
}

// The widgets in the order they are removed, given the positions: a Fenwick tree over the children
// still there finds the one at each position.
std::vector<UIWidgetPtr> removalSequence(const std::vector<UIWidgetPtr>& children, const std::vector<size_t>& positions)
{
    const size_t count = children.size();
    std::vector<int64_t> tree(count + 1, 0);
    for (size_t i = 1; i <= count; ++i) {
        tree[i] += 1;
        if (const size_t parent = i + (i & (~i + 1)); parent <= count)
            tree[parent] += tree[i];
    }
    size_t highBit = 1;
    while (highBit * 2 <= count)
        highBit *= 2;
    std::vector<UIWidgetPtr> sequence;
    sequence.reserve(count);
    for (const size_t position : positions) {
        // The smallest index whose prefix count is position + 1.
        size_t index = 0;
        int64_t remaining = static_cast<int64_t>(position) + 1;
        for (size_t step = highBit; step > 0; step /= 2)
            if (index + step <= count && tree[index + step] < remaining) {
                index += step;
                remaining -= tree[index];
            }
        sequence.push_back(children[index]);
        for (size_t i = index + 1; i <= count; i += i & (~i + 1))
            tree[i] -= 1;
    }
    return sequence;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RootChildrenRemovedAgainstAdded(benchmark::State& state)
{
    UiStage ui;
    const auto count = static_cast<size_t>(state.range(0));
    const auto order = static_cast<Order>(state.range(1));
    const bool destroy = state.range(2) != 0;
    const UIWidgetPtr root = g_ui.getRootWidget();
    const std::vector<size_t> positions = removalPositions(order, count);
    double added = 0;
    double removed = 0;
    for (auto _ : state) {
        std::vector<UIWidgetPtr> children(count);
        for (UIWidgetPtr& child : children)
            child = UIWidget::create();
        const std::vector<UIWidgetPtr> sequence = removalSequence(children, positions);

        auto start = std::chrono::steady_clock::now();
        for (const UIWidgetPtr& child : children)
            root->addChild(child);
        g_dispatcher.poll();
        const double addition = secondsSince(start);

        start = std::chrono::steady_clock::now();
        for (const UIWidgetPtr& child : sequence) {
            if (destroy)
                child->destroy();
            else
                root->removeChild(child);
        }
        // The index states of what is left are recomputed once, on the next poll.
        g_dispatcher.poll();
        const double removal = secondsSince(start);

        state.SetIterationTime(addition + removal);
        added += addition;
        removed += removal;
        if (root->hasChildren())
            state.SkipWithError("children left after the removals");
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["addition_ms"] = 1e3 * added / iterations;
    state.counters["removal_ms"] = 1e3 * removed / iterations;
    state.counters["removal/addition"] = added > 0 ? removed / added : 0;
}

void childCounts(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"children", "order", "destroy"});
    for (const int64_t count : {5'000, 100'000})
        for (const int64_t order : {FirstToLast, LastToFirst, FromTheMiddle, AtRandom})
            for (const int64_t destroy : {0, 1})
                bench->Args({count, order, destroy});
}
BENCHMARK(BM_RootChildrenRemovedAgainstAdded)->Apply(childCounts)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
