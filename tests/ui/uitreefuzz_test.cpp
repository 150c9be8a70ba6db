// A seeded random sequence of tree, rename and anchor calls on a small set of widgets, with the tree's
// invariants checked after every step.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "core/logger.h"
#include "ui/uitest.h"

namespace {

using RandomTreeTest = UiTest;

constexpr int kWidgets = 16;
constexpr int kSteps = 4000;
// Five ids for sixteen widgets make duplicates certain once enough are named. "parent" and "prev"
// are also hooks below, so a widget's id can equal the word an anchor is given.
constexpr std::array<const char*, 5> kIds = {"a", "b", "c", "parent", "prev"};
constexpr std::array<const char*, 4> kHooks = {"parent", "prev", "next", "a"};

} // namespace

TEST_F(RandomTreeTest, AnyCallSequenceKeepsTheTreeConsistent)
{
    // Refusals and anchor cycles are expected by the thousand here; only the invariants matter.
    const Fw::LogLevel level = g_logger.getLevel();
    g_logger.setLevel(Fw::LogFatal);
    struct RestoreLevel
    {
        Fw::LogLevel level;
        // Restoring in a destructor matters because a failing ASSERT_TRUE returns from the test
        // early, and the global logger would otherwise stay muted for the tests after it.
        ~RestoreLevel() { g_logger.setLevel(level); }
    } restore{level};
    for (const unsigned seed : {1u, 7u, 2024u}) {
        std::mt19937 random(seed);
        const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        std::vector<UIWidgetPtr> widgets;
        for (int i = 0; i < kWidgets; ++i)
            widgets.push_back(makeWidget({}, Rect(pick(100), pick(100), 1 + pick(50), 1 + pick(50))));
        // Kept out of the vector, so the steps use it only as a new parent and never move it. It
        // therefore needs its own consistency check and its own destroy.
        const UIWidgetPtr root = makeWidget("root", Rect(0, 0, 200, 200));

        for (int step = 0; step < kSteps; ++step) {
            const UIWidgetPtr& w = widgets[static_cast<size_t>(pick(kWidgets))];
            // May be the same widget as w or one of its descendants, so calls that would close a
            // loop in the tree do occur.
            const UIWidgetPtr& other = widgets[static_cast<size_t>(pick(kWidgets))];
            const int action = pick(12);
            switch (action) {
            case 0: (pick(4) ? other : root)->addChild(w); break;
            case 1: other->insertChild(pick(9) - 4, w); break;
            case 2: if (w->getParent()) w->getParent()->removeChild(w); break;
            case 3: other->removeChildByIndex(pick(7) - 3); break;
            case 4: w->setParent(pick(3) ? other : nullptr); break;
            case 5: w->setId(kIds[static_cast<size_t>(pick(kIds.size()))]); break;
            case 6:
                // The anchored edge is drawn from 1..6 but the hooked edge from 0..6, so only the
                // latter can be 0.
                w->addAnchor(static_cast<Fw::AnchorEdge>(1 + pick(6)), kHooks[static_cast<size_t>(pick(kHooks.size()))],
                             static_cast<Fw::AnchorEdge>(pick(7)));
                break;
            case 7: w->removeAnchor(static_cast<Fw::AnchorEdge>(pick(7))); break;
            case 8: w->setMarginTop(pick(20) - 10); break;
            case 9: w->setRect(Rect(pick(100), pick(100), pick(60), pick(60))); break;
            case 10: w->breakAnchors(); break;
            // Clearing all children happens in about one step of 96 (1/12 times 1/8), which lets
            // deeper trees build up in between.
            case 11: if (pick(8) == 0) other->removeChildren(); else poll(); break;
            }
            // One call can relink several widgets, so all are checked, not just the two picked.
            for (const UIWidgetPtr& widget : widgets)
                ASSERT_TRUE(treeIsConsistent(widget)) << "seed " << seed << " step " << step << " action " << action;
            ASSERT_TRUE(treeIsConsistent(root)) << "seed " << seed << " step " << step << " action " << action;
        }
        root->destroy();
        // Some widgets may already be gone with the root or with a parent destroyed earlier in
        // this loop, hence the test before each destroy.
        for (const UIWidgetPtr& widget : widgets)
            if (!widget->isDestroyed())
                widget->destroy();
        poll();
    }
}
