// A layout is a fixed point: passes forced over every widget of a settled document give back the
// rectangles the first pass gave. Each case is a small document in which one layout once read a
// size another layout had written on the pass before as its own input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "htmlpassfixture.h"

using namespace htmltest;

namespace {

constexpr const char* kSheet = R"(<style>
div { display: block; width: auto; height: auto; }
span { display: inline; }
.flex { display: flex; }
</style>)";

struct FixedPointCase
{
    const char* name;
    const char* body;
};

const FixedPointCase kCases[] = {
    // The inner container's width comes from its content; measuring it must not read back the
    // width its grown item was given last time.
    {"a grown item inside a nested row container",
     R"(<div class="flex" style="display: flex;"><div style="height: 30px; flex-grow: 1;"></div>)"
     R"(<div class="flex" style="display: flex; flex-grow: 1;"><div style="flex-grow: 1;">x</div></div></div>)"},
    // A negative margin places the item out of its container; the container moving must not pull
    // it back in.
    {"an item reaching out of a nested container that moves",
     R"(<div class="flex" style="display: flex;"><div class="flex" style="display: flex; margin: -1px;">)"
     R"(<span style="margin: -1px;"></span></div></div>)"},
    // A span declares no width at all; the width it grew to last pass is no size of its own.
    {"a grown item without a declared width",
     R"(<div class="flex" style="display: flex;"><div style="flex-grow: 1;"></div><span style="flex-grow: 2;"></span></div>)"},
    // An em height is a size of its own, as a pixel one is, not the height the item grew to.
    {"a grown column item with an em height",
     R"(<div class="flex" style="display: flex; flex-direction: column; height: 300px;">)"
     R"(<div style="height: 2em; flex-grow: 2;"></div><div style="flex-grow: 2;"></div></div>)"},
    // The item is as wide as its content; the block inside fills it and must not be read back as
    // content, its margins added again each time.
    {"a block with margins inside an item sized by its content",
     R"(<div class="flex" style="display: flex; justify-content: space-around;"><div>)"
     R"(<div style="margin: 3px;"></div></div></div>)"},
    // The table's row is as wide as the table made it, which says nothing of the row's content.
    {"a grown table with an empty row",
     R"(<div class="flex" style="display: flex;"><table style="display: table; flex-grow: 2;">)"
     R"(<tr style="display: table-row;"></tr></table><table style="display: table; flex-grow: 2;"></table></div>)"},
    // Cells straight in a table, one with a pixel width: the table makes both as wide as itself.
    {"a table of cells without a row",
     R"(<div class="flex" style="display: flex;"><table style="display: table;">)"
     R"(<td style="display: table-cell; width: 13px;"></td><td style="display: table-cell;"></td></table></div>)"},
};

} // namespace

class HtmlFixedPointTest : public HtmlPassTest
{};

TEST_F(HtmlFixedPointTest, ForcedPassesKeepTheRectanglesTable)
{
    m_parent->setRect(Rect(0, 0, 800, 600));
    for (const FixedPointCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const uint32_t id = loadText(std::string(kSheet) + "<html>" + c.body + "</html>");
        ASSERT_GT(id, 0u);
        ASSERT_TRUE(settle());
        std::vector<UIWidgetPtr> widgets;
        collect(m_parent, widgets);
        ASSERT_FALSE(widgets.empty());
        std::vector<Rect> settled;
        for (const UIWidgetPtr& widget : widgets)
            settled.push_back(widget->getRect());
        for (int pass = 1; pass <= 3; ++pass) {
            forcePass(widgets);
            ASSERT_TRUE(settle());
            for (size_t i = 0; i < widgets.size(); ++i) {
                const Rect& now = widgets[i]->getRect();
                EXPECT_EQ(now, settled[i]) << "pass " << pass << ": " << widgets[i]->getId() << " moved from "
                                           << settled[i].left() << "," << settled[i].top() << " "
                                           << settled[i].width() << "x" << settled[i].height() << " to " << now.left()
                                           << "," << now.top() << " " << now.width() << "x" << now.height();
            }
        }
        g_html.destroy(id);
        UIWidget::discardHtmlUpdates();
        poll();
    }
}
