// Documents laid out and then forced through the HTML pass again, for the tests that require a
// layout to be a fixed point: the pass polled until done (bounded), every widget below the parent in
// tree order, and both marks set on each as if each had changed.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "htmlbuildfixture.h"

namespace htmltest {

// The pages of these tests load no default sheet: the rules that show each tag of theirs as its kind
// of box, for a sheet of the test's own to start with.
constexpr const char* kDisplayRules = R"(div { display: block; width: auto; height: auto; }
span { display: inline; }
table { display: table; width: auto; height: auto; }
tbody { display: table-row-group; width: auto; height: auto; }
tr { display: table-row; width: auto; height: auto; }
td { display: table-cell; width: auto; height: auto; }
)";

class HtmlPassTest : public HtmlBuildTest
{
protected:
    // The pass posts itself again for what is left; a bounded number of polls must see it done.
    static ::testing::AssertionResult settle()
    {
        for (int i = 0; i < 200; ++i) {
            poll();
            if (!UIWidget::isHtmlUpdateScheduled())
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "still scheduled after 200 polls, " << UIWidget::getHtmlUpdateQueueSize()
                                             << " widgets queued";
    }

    // Every widget below `widget`, each before its children.
    static void collect(const UIWidgetPtr& widget, std::vector<UIWidgetPtr>& out)
    {
        for (const UIWidgetPtr& child : widget->getChildren()) {
            out.push_back(child);
            collect(child, out);
        }
    }

    // Every widget marked for both the geometry and the placement, as if each had changed.
    static void forcePass(const std::vector<UIWidgetPtr>& widgets)
    {
        for (const UIWidgetPtr& widget : widgets) {
            if (widget->isDestroyed())
                continue;
            widget->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
            widget->scheduleHtmlUpdate(UIWidget::FlagHtmlLayoutDirty);
        }
    }
};

} // namespace htmltest
