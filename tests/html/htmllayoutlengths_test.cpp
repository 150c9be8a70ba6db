// CSS lengths of the width and height on HTML widgets, and the content-sized ancestors they reach.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/stringutils.h"
#include "htmllayoutfixture.h"
#include "ui/uimanager.h"

using namespace htmltest;

namespace {

// Checks what a CSS length string turns into on an HTML widget: the stored spec, the rectangle,
// the size mark and the text kept on the node. A table drives one loop that builds a fresh padded
// widget per row, sets one axis and compares. The later tests cover flex containers, plain widgets
// and the way noteMeasuredChange reaches fit-content ancestors and siblings. Where marks on HTML
// widgets are checked, the queue is discarded just before the watched step, because preparing a
// widget can mark it as well.
struct LengthCase
{
    const char* name;
    DisplayType display;
    bool withParent;
    PositionType position;
    UIWidget::Axis axis;
    const char* text;
    SizeMode mode;
    // For px and em this includes the padding of the axis: "12.5PX" on the width resolves to 13
    // and gives 13 + 2 + 3 = 18, and "2em" on the height gives 2 + 4 + 5 = 11. A percentage keeps
    // its bare number, 50.
    int value;
    // The length before padding is added; -1 where the setter alone cannot tell it, as for auto,
    // fit-content and percentages.
    int resolved;
    // True when the size is left to the layout pass. The same value is expected of the widget's
    // size mark, so a row cannot be pending without being marked.
    bool pending;
    int appliedSize; // -1: the rectangle is left alone
};

constexpr auto W = UIWidget::Axis::Width;
constexpr auto H = UIWidget::Axis::Height;
constexpr auto S = PositionType::Static;

// Paddings: 2 left, 3 right, 4 top, 5 bottom.
const LengthCase kLengthCases[] = {
    {"auto block without parent", DisplayType::Block, false, S, W, "auto", SizeMode::Auto, 0, -1, false, -1},
    {"auto block with parent", DisplayType::Block, true, S, W, "auto", SizeMode::Auto, 0, -1, true, -1},
    {"auto grid", DisplayType::Grid, true, S, W, "auto", SizeMode::Auto, 0, -1, true, -1},
    {"auto list-item", DisplayType::ListItem, true, S, W, "auto", SizeMode::Auto, 0, -1, true, -1},
    {"auto height", DisplayType::Block, true, S, H, "auto", SizeMode::FitContent, 0, -1, true, -1},
    {"auto inline", DisplayType::Inline, true, S, W, "auto", SizeMode::FitContent, 0, -1, true, -1},
    {"auto inline-block", DisplayType::InlineBlock, true, S, W, "Auto", SizeMode::FitContent, 0, -1, true, -1},
    {"fit-content", DisplayType::Block, true, S, W, " fit-content ", SizeMode::FitContent, 0, -1, true, -1},
    {"percent inline", DisplayType::Inline, true, S, W, "50%", SizeMode::Percent, 50, -1, false, -1},
    {"percent block", DisplayType::Block, true, S, W, "50%", SizeMode::Percent, 50, -1, true, -1},
    {"fractional px", DisplayType::Block, true, S, W, " 12.5PX ", SizeMode::Px, 18, 13, false, 18},
    {"em as px", DisplayType::Block, true, S, H, "2em", SizeMode::Em, 11, 2, false, 11},
    {"bare number", DisplayType::Block, true, S, W, "40", SizeMode::Px, 45, 40, false, 45},
    {"no digits", DisplayType::Block, true, S, W, "wide", SizeMode::Px, 5, 0, false, 5},
    {"absolute auto", DisplayType::Block, true, PositionType::Absolute, W, "auto", SizeMode::FitContent, 0, -1, true, -1},
    {"huge px", DisplayType::Block, true, S, W, "2147483647px", SizeMode::Px, 2147483647, 2147483647, false, -1},
};

} // namespace

TEST_F(HtmlLayoutTest, CssLengthsTable)
{
    for (const LengthCase& c : kLengthCases) {
        SCOPED_TRACE(c.name);
        UIWidget::discardHtmlUpdates();
        const auto parent = htmlWidget("parent");
        const auto widget = htmlWidget("w");
        if (c.withParent)
            parent->addChild(widget);
        widget->setDisplay(c.display);
        widget->setPositionType(c.position);
        widget->setPaddingLeft(2);
        widget->setPaddingRight(3);
        widget->setPaddingTop(4);
        widget->setPaddingBottom(5);
        widget->setRect(Rect(7, 8, 30, 30));
        // The setters and the parenting above may leave marks of their own. Without this drop the
        // mark checked below would not show what the length alone did.
        UIWidget::discardHtmlUpdates();

        if (c.axis == W)
            widget->setWidth(c.text);
        else
            widget->setHeight(c.text);
        const SizeSpec& sizeSpec = c.axis == W ? widget->getWidthSpec() : widget->getHeightSpec();
        EXPECT_EQ(sizeSpec.mode, c.mode);
        EXPECT_EQ(sizeSpec.value, c.value);
        EXPECT_EQ(sizeSpec.resolved, c.resolved);
        EXPECT_EQ(sizeSpec.pending, c.pending);
        // The setter itself never stamps a layout generation; 0 is what a size holds before a pass
        // has dealt with it.
        EXPECT_EQ(sizeSpec.generation, 0);
        EXPECT_EQ(widget->hasFlag(UIWidget::FlagHtmlSizeDirty), c.pending);
        const Rect rect = widget->getRect();
        EXPECT_EQ(rect.topLeft(), Point(7, 8)) << "the size applies keeping the left and top edge";
        const int size = c.axis == W ? rect.width() : rect.height();
        // Rows with -1 must keep the 30 pixels given by setRect. The huge px row is exempt: its
        // value stays at 2147483647 instead of wrapping when 5 of padding is added, and no
        // rectangle size is demanded of it.
        if (c.appliedSize >= 0) {
            EXPECT_EQ(size, c.appliedSize);
        } else if (std::string(c.name) != "huge px") {
            EXPECT_EQ(size, 30);
        }

        // The node keeps the text trimmed and in lower case but not parsed, so " 12.5PX " is
        // stored as "12.5px" and "wide" stays "wide".
        std::string stored = c.text;
        stdext::trimSpaces(stored);
        stdext::toLowerCase(stored);
        const auto& styles = nodeOf(widget)->styles["styles"];
        const auto it = styles.find(c.axis == W ? "width" : "height");
        ASSERT_NE(it, styles.end());
        EXPECT_EQ(it->second.value, stored);
        EXPECT_TRUE(it->second.sourceId.empty());
        EXPECT_FALSE(it->second.important);
        // An attached widget may already be gone with its parent; a row without a parent has to
        // destroy its widget separately.
        parent->destroy();
        if (!widget->isDestroyed())
            widget->destroy();
    }
}

TEST_F(HtmlLayoutTest, AnImmediateSizeOfAFlexContainerMarksItForItsChildren)
{
    const auto flex = htmlWidget("flex");
    flex->setDisplay(DisplayType::Flex);
    UIWidget::discardHtmlUpdates();
    // A pixel width needs no deferred sizing for the box itself, yet a flex container is marked,
    // while the block below with the same width is not.
    flex->setWidth("40px");
    EXPECT_TRUE(flex->hasFlag(UIWidget::FlagHtmlSizeDirty));
    const auto block = htmlWidget("block");
    block->setDisplay(DisplayType::Block);
    UIWidget::discardHtmlUpdates();
    block->setWidth("40px");
    EXPECT_FALSE(block->hasFlag(UIWidget::FlagHtmlSizeDirty));
}

TEST_F(HtmlLayoutTest, PlainWidgetsKeepTheirPixelSizes)
{
    const UIWidgetPtr plain = makeWidget("plain");
    plain->setPaddingLeft(4);
    // With the padding of 4 an HTML widget would end up at 104; this one has no node and stays at
    // 100.
    plain->setWidth("100");
    EXPECT_EQ(plain->getWidth(), 100) << "padding is added on HTML widgets only";
    EXPECT_EQ(plain->getWidthSpec().mode, SizeMode::Px);
    EXPECT_FALSE(plain->hasFlag(UIWidget::FlagHtmlSizeDirty));
    EXPECT_EQ(UIWidget::getHtmlUpdateQueueSize(), 0u);
}

TEST_F(HtmlLayoutTest, EveryContentSizedAncestorPerAxisIsReapplied)
{
    const auto widgets = build(R"(<div id="outer"><div id="mid"><div id="inner"><p id="leaf"></p><p id="sib"></p></div></div></div>)");
    ASSERT_EQ(widgets.size(), 5u);
    const auto& outer = widgets[0];
    const auto& mid = widgets[1];
    const auto& inner = widgets[2];
    const auto& leaf = widgets[3];
    const auto& sib = widgets[4];
    // Sets the display before the lengths, since the mode chosen for a length can depend on it.
    for (const auto& w : widgets)
        w->setDisplay(DisplayType::Block);
    outer->setWidth("fit-content");
    // The pixel heights on outer and mid leave inner as the one fit-content height, while the
    // widths are fit-content on outer and mid. Each axis therefore has different ancestors to find
    // from the same leaf.
    outer->setHeight("10px");
    mid->setWidth("fit-content");
    mid->setHeight("10px");
    inner->setWidth("20px");
    inner->setHeight("fit-content");
    UIWidget::discardHtmlUpdates();

    leaf->noteMeasuredChange(false);
    EXPECT_TRUE(outer->hasFlag(UIWidget::FlagHtmlSizeDirty)) << "the outermost fit-content width";
    EXPECT_TRUE(mid->hasFlag(UIWidget::FlagHtmlSizeDirty)) << "an inner fit-content width below the outer one";
    EXPECT_TRUE(mid->getWidthSpec().pending);
    EXPECT_TRUE(inner->hasFlag(UIWidget::FlagHtmlSizeDirty)) << "the only fit-content height";
    EXPECT_TRUE(outer->getWidthSpec().pending);
    EXPECT_FALSE(leaf->hasFlag(UIWidget::FlagHtmlLayoutDirty)) << "siblings were not asked for";

    // Starts again from no marks, so the placement marks below can only come from the call with
    // true, which asks for the siblings too.
    UIWidget::discardHtmlUpdates();
    leaf->noteMeasuredChange(true);
    EXPECT_TRUE(leaf->hasFlag(UIWidget::FlagHtmlLayoutDirty));
    EXPECT_TRUE(sib->hasFlag(UIWidget::FlagHtmlLayoutDirty));
    poll();
    EXPECT_FALSE(UIWidget::isHtmlUpdateScheduled());
    outer->destroy();
}

TEST_F(HtmlLayoutTest, ChildrenOfTheUiRootAreNotMarkedForPlacement)
{
    g_ui.init();
    const auto widgets = build(R"(<div id="a"></div><div id="b"></div>)", g_ui.getRootWidget());
    // Building under the root may already have marked the two widgets, which would hide what
    // noteMeasuredChange does.
    UIWidget::discardHtmlUpdates();
    widgets[0]->noteMeasuredChange(true);
    EXPECT_FALSE(widgets[0]->hasFlag(UIWidget::FlagHtmlLayoutDirty));
    EXPECT_FALSE(widgets[1]->hasFlag(UIWidget::FlagHtmlLayoutDirty));
    g_ui.terminate();
}
