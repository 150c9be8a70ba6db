// A seeded random mix of CSS changes and tree edits on HTML widgets, with polls between: after every
// poll the pass is done, nothing waits marked and no size is negative.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "htmllayoutfixture.h"

using namespace htmltest;

// Looks for combinations of changes that keep the pass from settling. Sixty-four widgets form one
// random tree, and each round applies twelve random changes before polling and checking the queue,
// the flags and the sizes. The root widget stays the root throughout, so destroying it ends the
// test for the whole tree.
TEST_F(HtmlLayoutTest, RandomChangesLeaveTheLayoutSettled)
{
    const char* const lengths[] = {"auto", "fit-content", "50%", "12.5px", "2em", "0", "wide", "300px",
                                   "2147483647px", "-40px", "-50%", "  AUTO  "};
    // The fixed seed repeats the same sequence on each run. The modulo in pick keeps it the same
    // across standard libraries, which a distribution object would not promise.
    std::mt19937 random(20261227);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };

    std::vector<RecordingWidgetPtr> widgets;
    for (int i = 0; i < 64; ++i) {
        widgets.push_back(htmlWidget("w" + std::to_string(i)));
        widgets.back()->log = nullptr;
        if (i > 0)
            widgets[pick(i)]->addChild(widgets.back());
    }
    widgets[0]->setRect(Rect(0, 0, 400, 300));

    for (int round = 0; round < 60; ++round) {
        for (int step = 0; step < 12; ++step) {
            const auto& w = widgets[pick(64)];
            switch (pick(8)) {
            case 0: w->setWidth(lengths[pick(12)]); break;
            case 1: w->setHeight(lengths[pick(12)]); break;
            case 2: w->setDisplay(static_cast<DisplayType>(pick(24))); break;
            case 3: w->setPositionType(static_cast<PositionType>(pick(3))); break;
            case 4: w->setPaddingLeft(pick(20)); w->setPaddingTop(pick(20)); break;
            case 5: w->setText(pick(2) ? "some words" : ""); w->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty); break;
            case 6: {
                // Re-parent under a widget that is not below it.
                const auto& target = widgets[pick(64)];
                bool below = false;
                // Starts at the target itself, so choosing w as its own parent is refused as well.
                for (UIWidgetPtr up = target; up; up = up->getParent())
                    below = below || up == w;
                if (!below && w != widgets[0])
                    target->addChild(w);
                break;
            }
            default: w->noteMeasuredChange(true); break;
            }
        }
        poll();
        ASSERT_FALSE(UIWidget::isHtmlUpdateScheduled()) << "round " << round;
        ASSERT_EQ(UIWidget::getHtmlUpdateQueueSize(), 0u);
        for (const auto& w : widgets) {
            EXPECT_FALSE(w->hasFlag(UIWidget::FlagHtmlLayoutDirty | UIWidget::FlagHtmlSizeDirty)) << w->getId();
            EXPECT_GE(w->getWidth(), 0) << w->getId();
            EXPECT_GE(w->getHeight(), 0) << w->getId();
        }
        // The EXPECT checks do not stop the loop; this ends it at the first bad round.
        if (HasFailure())
            break;
    }
    widgets[0]->destroy();
}
