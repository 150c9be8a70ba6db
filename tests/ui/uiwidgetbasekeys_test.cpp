// The base style keys beyond plain geometry: CSS sizes and limits, margins and padding with their
// shorthands and number clamp, borders, display and flow words, flex values, gaps, events, draw
// orders, background and icon geometry, shader, visibility and pointer events.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "markup/qxmldocument.h"
#include "support/logmark.h"
#include "ui/uidefinitions.h"
#include "ui/stubhtmlnode.h"
#include "ui/uitest.h"

namespace {

class BaseKeysTest : public UiTest
{
protected:
    // Parses a small style text and returns its first top-level node, which is what applyStyle
    // takes. The text must hold at least one such node, because front() on an empty list is
    // undefined.
    static QXMLNodePtr styleOf(const std::string& text)
    {
        const QXMLDocumentPtr document = QXMLDocument::parseText(text, "/ui/keys.qxui");
        return document->children().front();
    }
};

// The numbers follow the CSS order top, right, bottom, left. A shorthand of three, "1 2 3",
// therefore expects 1, 2, 3, 2, with the left side repeating the right.
bool sides(const UIWidget& w, int top, int right, int bottom, int left)
{
    return w.getMarginTop() == top && w.getMarginRight() == right && w.getMarginBottom() == bottom &&
           w.getMarginLeft() == left;
}

// Same order as sides(), but the shorthands differ on too many numbers: "margin: 1 2 3 4 5" keeps
// the first four, while "padding: 1 2 3 4 5" leaves every side at 0. Neither logs a failed style.
bool paddings(const UIWidget& w, int top, int right, int bottom, int left)
{
    return w.getPaddingTop() == top && w.getPaddingRight() == right && w.getPaddingBottom() == bottom &&
           w.getPaddingLeft() == left;
}

// Compares all four widths, and the colour of the top and left sides. The rows using it show that
// width and colour may come in either order, that "medium" means 2, and that a later "none" resets
// to width 0 and a transparent colour.
bool border(const UIWidget& w, int width, const Color& colour)
{
    return w.getBorderTopWidth() == width && w.getBorderRightWidth() == width && w.getBorderBottomWidth() == width &&
           w.getBorderLeftWidth() == width && w.getBorderTopColor() == colour && w.getBorderLeftColor() == colour;
}

// Exact float comparison works here because the expected values are small whole numbers. Two
// results are easy to misread: "flex: 30%" gives 30 for grow and shrink as well as for the basis,
// and "flex: -2 -1 12px" raises both negative factors to 0.
bool flex(const UIWidget& w, float grow, float shrink, FlexBasis basis)
{
    return w.getFlexGrow() == grow && w.getFlexShrink() == shrink && w.getFlexBasis() == basis;
}

} // namespace

TEST_F(BaseKeysTest, KeysReachTheSetters)
{
    using Check = std::function<bool(const UIWidget&)>;
    // One row of the table: the keys to apply, what the widget must look like afterwards, and the
    // error expected in the log, if any.
    struct Case
    {
        // The text is placed after "Style" and a two-space indent, so a row with several keys has
        // to carry its own line break and two spaces before each further key. Keys take effect in
        // the order written.
        const char* keys;
        // Rows that expect an error return true here, because for them the log count is the real
        // check.
        Check holds;
        // Part of the message that must be logged exactly once. Null means that no "failed to
        // apply style" error may appear, which is also how rows with odd but tolerated values,
        // such as "position: fixed", are held to pass quietly.
        const char* error;
    };
    const Color red(255, 0, 0);
    const Color transparent(0, 0, 0, 0);
    // 4294967306 is 2^32 + 10, so cutting it to 32 bits would give 10, while the row wants the int
    // maximum. The minimum is written as -2147483647 - 1 because 2147483648 does not fit an int.
    // Among the background rows, background-offset-y alone moves just the top edge, turning
    // (0,0)..(9,9) into (0,5)..(9,9), whereas background-offset with two numbers moves the whole
    // rectangle to (5,5)..(14,14).
    const Case cases[] = {
        // CSS sizes and limits.
        {"width: 30px", [](const UIWidget& w) { return w.getWidth() == 30 && w.getWidthSpec().mode == SizeMode::Px; }, nullptr},
        {"height: 50%", [](const UIWidget& w) { return w.getHeightSpec().mode == SizeMode::Percent && w.getHeightSpec().value == 50; }, nullptr},
        {"width: auto", [](const UIWidget& w) { return w.getWidthSpec().mode == SizeMode::FitContent; }, nullptr},
        {"min-width: 12px", [](const UIWidget& w) { return w.getMinWidth() == 12 && w.getWidth() == 12; }, nullptr},
        {"max-height: 7\n  size: 20 20", [](const UIWidget& w) { return w.getMaxHeight() == 7 && w.getHeight() == 7; }, nullptr},
        {"min-height: -3", [](const UIWidget& w) { return w.getMinHeight() == -3; }, nullptr},

        // Margins: the number clamp, the words and the shorthand.
        {"margin-top: 4294967306", [](const UIWidget& w) { return w.getMarginTop() == 2147483647; }, nullptr},
        {"margin-left: -99999999999", [](const UIWidget& w) { return w.getMarginLeft() == -2147483647 - 1; }, nullptr},
        {"margin-right: 6px", [](const UIWidget& w) { return w.getMarginRight() == 6; }, nullptr},
        {"margin: 1 2 3", [](const UIWidget& w) { return sides(w, 1, 2, 3, 2); }, nullptr},
        {"margin: 5", [](const UIWidget& w) { return sides(w, 5, 5, 5, 5); }, nullptr},
        {"margin: 1 2", [](const UIWidget& w) { return sides(w, 1, 2, 1, 2); }, nullptr},
        {"margin: 1 2 3 4 5", [](const UIWidget& w) { return sides(w, 1, 2, 3, 4); }, nullptr},
        {"margin: 9\n  margin: auto",
         [](const UIWidget& w) {
             // The second margin key has to undo the first: the 9 is gone from every side, and the
             // four auto marks are set instead.
             return sides(w, 0, 0, 0, 0) && w.isMarginTopAuto() && w.isMarginBottomAuto() && w.isMarginLeftAuto() &&
                    w.isMarginRightAuto();
         },
         nullptr},
        {"margin-bottom: \" AUTO \"\n  margin-top: 3",
         [](const UIWidget& w) { return w.isMarginBottomAuto() && !w.isMarginTopAuto() && w.getMarginTop() == 3; }, nullptr},
        {"margin-left: AuTo\n  margin-right: autos\n  margin-top: \"12\"",
         [](const UIWidget& w) {
             // "auto" matches in any letter case but only as the whole word. "autos" sets no mark,
             // leaves the margin at 0 and is not an error, and a quoted "12" still reads as a
             // number.
             return w.isMarginLeftAuto() && !w.isMarginRightAuto() && w.getMarginRight() == 0 && w.getMarginTop() == 12;
         },
         nullptr},

        // Padding.
        {"padding: 4 8", [](const UIWidget& w) { return paddings(w, 4, 8, 4, 8); }, nullptr},
        {"padding: 1 2 3", [](const UIWidget& w) { return paddings(w, 1, 2, 3, 2); }, nullptr},
        {"padding: 1 2 3 4", [](const UIWidget& w) { return paddings(w, 1, 2, 3, 4); }, nullptr},
        {"padding: 1 2 3 4 5", [](const UIWidget& w) { return paddings(w, 0, 0, 0, 0); }, nullptr},
        {"padding-left: 99999999999", [](const UIWidget& w) { return w.getPaddingLeft() == 2147483647; }, nullptr},
        // Clamped paddings and scales reach the text's auto-resize without overflowing it.
        {"padding: 99999999999\n  text-auto-resize: true\n  font-scale: 99999999999\n  x: 5\n  text: hi",
         [](const UIWidget& w) { return w.getX() == 5 && w.getRect().right() == 2147483647; }, nullptr},
        {"font-scale: -3\n  text-auto-resize: true\n  text: hi", [](const UIWidget& w) { return w.getWidth() >= 0; }, nullptr},

        // Borders.
        {"border: 1 solid red", [red](const UIWidget& w) { return border(w, 1, red); }, nullptr},
        {"border: red 2px", [red](const UIWidget& w) { return border(w, 2, red); }, nullptr},
        {"border: medium #ff0000", [red](const UIWidget& w) { return border(w, 2, red); }, nullptr},
        {"border: 3 red\n  border: none", [transparent](const UIWidget& w) { return border(w, 0, transparent); }, nullptr},
        {"border: thick", [](const UIWidget&) { return true; }, "border param must include width and color"},
        {"border: red blue", [](const UIWidget&) { return true; }, "border param must include width and color"},
        {"border-width: 3\n  border-top-width: 5\n  border-width-left: 6",
         [](const UIWidget& w) {
             // A key for one side overrides the shorthand before it, in either word order:
             // border-top-width and border-width-left both work. The right side has no key of its
             // own and keeps the 3.
             return w.getBorderTopWidth() == 5 && w.getBorderLeftWidth() == 6 && w.getBorderRightWidth() == 3;
         },
         nullptr},
        {"border-color: red\n  border-color-bottom: #00ff00",
         [red](const UIWidget& w) { return w.getBorderTopColor() == red && w.getBorderBottomColor() == Color(0, 255, 0); },
         nullptr},

        // Display and flow.
        {"display: Flex", [](const UIWidget& w) { return w.getDisplay() == DisplayType::Flex; }, nullptr},
        {"display: table-caption", [](const UIWidget& w) { return w.getDisplay() == DisplayType::TableCaption; }, nullptr},
        {"display: none", [](const UIWidget& w) { return w.getDisplay() == DisplayType::None && !w.isExplicitlyVisible(); }, nullptr},
        {"display: none\n  display: block", [](const UIWidget& w) { return w.isExplicitlyVisible(); }, nullptr},
        {"display: Sideways", [](const UIWidget&) { return true; }, "Invalid display value 'sideways'"},
        {"justify-items: center", [](const UIWidget& w) { return w.getJustifyItems() == 1; }, nullptr},
        {"justify-items: Center", [](const UIWidget& w) { return w.getJustifyItems() == 0; }, nullptr},
        {"justify-items: flex-end", [](const UIWidget& w) { return w.getJustifyItems() == 3; }, nullptr},
        {"float: RIGHT\n  clear: both", [](const UIWidget& w) { return w.getFloat() == 2 && w.getClear() == 3; }, nullptr},
        {"position: absolute", [](const UIWidget& w) { return w.getPositionType() == PositionType::Absolute; }, nullptr},
        {"position: fixed", [](const UIWidget& w) { return w.getPositionType() == PositionType::Static; }, nullptr},
        {"top: 10px\n  left: 50%",
         [](const UIWidget& w) {
             const SizeSpec top = w.getPositionOffset("top");
             const SizeSpec left = w.getPositionOffset("left");
             // A side that was not given reports the value -1, which tells it apart from an offset
             // of 0.
             return top.mode == SizeMode::Px && top.value == 10 && left.mode == SizeMode::Percent &&
                    left.value == 50 && w.getPositionOffset("right").value == -1;
         },
         nullptr},
        {"line-height: 18px", [](const UIWidget& w) { return w.getLineHeight() == 18; }, nullptr},
        {"overflow: scroll", [](const UIWidget& w) { return w.getOverflow() == OverflowType::Scroll; }, nullptr},

        // Flex container and item values.
        {"flex-direction: column-reverse\n  flex-wrap: wrap",
         [](const UIWidget& w) {
             return w.getFlexDirection() == FlexDirection::ColumnReverse && w.getFlexWrap() == FlexWrap::Wrap;
         },
         nullptr},
        {"flex-flow: column wrap-reverse odd",
         [](const UIWidget& w) {
             // The direction and the wrap are picked out of the words, and the unknown third word
             // neither disturbs them nor raises an error.
             return w.getFlexDirection() == FlexDirection::Column && w.getFlexWrap() == FlexWrap::WrapReverse;
         },
         nullptr},
        {"justify-content: end\n  align-items: bottom\n  align-content: space-evenly\n  align-self: top",
         [](const UIWidget& w) {
             // Checks the aliases: "end" and "bottom" both mean FlexEnd, and "top" means
             // FlexStart. An unknown align-self word, in the next row, gives Stretch without an
             // error.
             return w.getJustifyContent() == JustifyContent::FlexEnd && w.getAlignItems() == AlignItems::FlexEnd &&
                    w.getAlignContent() == AlignContent::SpaceEvenly && w.getAlignSelf() == AlignSelf::FlexStart;
         },
         nullptr},
        {"align-self: whatever", [](const UIWidget& w) { return w.getAlignSelf() == AlignSelf::Stretch; }, nullptr},
        {"flex: none", [](const UIWidget& w) { return flex(w, 0, 0, {FlexBasis::Auto, 0}); }, nullptr},
        {"flex: auto", [](const UIWidget& w) { return flex(w, 1, 1, {FlexBasis::Auto, 0}); }, nullptr},
        {"flex: 2", [](const UIWidget& w) { return flex(w, 2, 1, {FlexBasis::Length, 0}); }, nullptr},
        {"flex: 2 3", [](const UIWidget& w) { return flex(w, 2, 3, {FlexBasis::Length, 0}); }, nullptr},
        {"flex: 1 1 auto", [](const UIWidget& w) { return flex(w, 1, 1, {FlexBasis::Auto, 0}); }, nullptr},
        {"flex: 30%", [](const UIWidget& w) { return flex(w, 30, 30, {FlexBasis::Percent, 30}); }, nullptr},
        {"flex: -2 -1 12px", [](const UIWidget& w) { return flex(w, 0, 0, {FlexBasis::Length, 12}); }, nullptr},
        {"flex-grow: 1.5", [](const UIWidget& w) { return w.getFlexGrow() == 1.5f; }, nullptr},
        {"flex-grow: much", [](const UIWidget&) { return true; }, "failed to cast node value 'much'"},
        {"flex-shrink: 0", [](const UIWidget& w) { return w.getFlexShrink() == 0.0f; }, nullptr},
        {"flex-basis: content", [](const UIWidget& w) { return w.getFlexBasis() == FlexBasis{FlexBasis::Content, 0}; }, nullptr},
        {"flex-basis: 40px", [](const UIWidget& w) { return w.getFlexBasis() == FlexBasis{FlexBasis::Length, 40}; }, nullptr},
        {"flex-basis: 12em", [](const UIWidget& w) { return w.getFlexBasis() == FlexBasis{FlexBasis::Auto, 0}; }, nullptr},
        {"order: -4", [](const UIWidget& w) { return w.getOrder() == -4; }, nullptr},
        {"order: first", [](const UIWidget&) { return true; }, "failed to cast node value 'first'"},
        {"gap: normal", [](const UIWidget& w) { return w.getRowGap() == 0 && w.getColumnGap() == 0; }, nullptr},
        {"gap: 12px", [](const UIWidget& w) { return w.getRowGap() == 12 && w.getColumnGap() == 12; }, nullptr},
        {"gap: 7\n  gap: 0px", [](const UIWidget& w) { return w.getRowGap() == 0 && w.getColumnGap() == 0; }, nullptr},
        {"row-gap: -5\n  column-gap: 3", [](const UIWidget& w) { return w.getRowGap() == 0 && w.getColumnGap() == 3; }, nullptr},

        // Events and draw orders.
        {"events: text-click text-hover shout", [](const UIWidget& w) { return w.getEventListeners() == 3; }, nullptr},
        {"events: text-hover", [](const UIWidget& w) { return w.getEventListeners() == 2; }, nullptr},
        {"background-draw-order: 9\n  border-draw-order: 256\n  icon-draw-order: -1\n  text-draw-order: 2",
         [](const UIWidget& w) {
             // The results match keeping the low eight bits and then capping at 4: 256 becomes 0,
             // -1 becomes 255 and then 4, and 9 becomes 4. The 2 is in range and stays.
             return w.getBackgroundDrawOrder() == 4 && w.getBorderDrawOrder() == 0 && w.getIconDrawOrder() == 4 &&
                    w.getTextDrawOrder() == 2;
         },
         nullptr},
        {"image-draw-order: high", [](const UIWidget&) { return true; }, "failed to cast node value 'high'"},

        // Background and icon geometry.
        {"background-rect: 0 0 10 10\n  background-offset-y: 5",
         [](const UIWidget& w) { return w.getBackgroundRect() == Rect::fromCoords(0, 5, 9, 9); }, nullptr},
        {"background-rect: 0 0 10 10\n  background-offset-x: 3",
         [](const UIWidget& w) { return w.getBackgroundRect() == Rect::fromCoords(3, 0, 9, 9); }, nullptr},
        {"background-rect: 0 0 10 10\n  background-offset: 5 5",
         [](const UIWidget& w) { return w.getBackgroundRect() == Rect::fromCoords(5, 5, 14, 14); }, nullptr},
        {"background-offset: 2 3\n  background-size: 4 5",
         [](const UIWidget& w) { return w.getBackgroundRect() == Rect(2, 3, 4, 5); }, nullptr},
        {"background-offset-x: 10\n  background-width: 2147483647",
         [](const UIWidget& w) { return w.getBackgroundRect().right() == 2147483647; }, nullptr},
        {"icon-offset-x: 4\n  icon-offset-y: 6\n  icon-size: 8 9",
         [](const UIWidget& w) { return w.getIconOffset() == Point(4, 6) && w.getIconRect().size() == Size(8, 9); }, nullptr},
        {"icon-rect: 1 2 3 4\n  icon-width: 10\n  icon-clip: 0 0 5 5\n  icon-align: right",
         [](const UIWidget& w) {
             // icon-width replaces only the width of the rectangle set before it, so 1 2 3 4
             // becomes 1 2 10 4. The single word "right" means right and vertically centred.
             return w.getIconRect() == Rect(1, 2, 10, 4) && w.getIconClip() == Rect(0, 0, 5, 5) &&
                    w.getIconAlign() == Fw::AlignRightCenter;
         },
         nullptr},
        {"icon-color: #ff0000", [red](const UIWidget& w) { return w.getIconColor() == red; }, nullptr},

        // Visibility, pointer events and the shader.
        {"visibility: hidden", [](const UIWidget& w) { return !w.isExplicitlyVisible(); }, nullptr},
        {"visible: false\n  visibility: visible", [](const UIWidget& w) { return w.isExplicitlyVisible(); }, nullptr},
        {"visibility: Visible", [](const UIWidget& w) { return !w.isExplicitlyVisible(); }, nullptr},
        {"pointer-events: none", [](const UIWidget& w) { return w.isPhantom(); }, nullptr},
        {"phantom: true\n  pointer-events: auto", [](const UIWidget& w) { return !w.isPhantom(); }, nullptr},
        {"shader: \"\"", [](const UIWidget& w) { return !w.hasShader(); }, nullptr},

        // Keys of other parsers and unknown keys pass.
        {"text: hi\n  made-up: 1\n  x: 4", [](const UIWidget& w) { return w.getX() == 4; }, nullptr},
        {"inherit-text: true\n  x: 2", [](const UIWidget& w) { return w.getX() == 2; }, nullptr},
    };
    for (const Case& c : cases) {
        // A new widget for every row, since many rows expect a default for what they do not set,
        // and values left by an earlier row would break them.
        const UIWidgetPtr widget = makeWidget("w");
        // Set before the style is applied, so that the counts below cover this row's messages.
        const LogMark mark;
        widget->applyStyle(styleOf(std::string("Style\n  ") + c.keys + "\n"));
        poll();
        // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the printed
        // keys tell which row it was.
        EXPECT_TRUE(c.holds(*widget)) << c.keys;
        if (c.error)
            EXPECT_EQ(mark.count(Fw::LogError, c.error), 1) << c.keys;
        else
            EXPECT_EQ(mark.count(Fw::LogError, "failed to apply style"), 0) << c.keys;
    }
}

TEST_F(BaseKeysTest, AKeyThatThrowsKeepsTheKeysBeforeIt)
{
    const UIWidgetPtr widget = makeWidget("w");
    const LogMark mark;
    // The keys are applied in order and the invalid display value throws, so the margin-top before
    // it stays at 3 and the margin-left after it is not reached. Moving the bad key would change
    // both expectations below.
    widget->applyStyle(styleOf("Style\n  margin-top: 3\n  display: nowhere\n  margin-left: 4\n"));
    // One error for the whole style, naming the widget by its id. The text ends in a colon and a
    // space because the cause follows it.
    EXPECT_EQ(mark.count(Fw::LogError, "failed to apply style to widget 'w': "), 1);
    EXPECT_EQ(widget->getMarginTop(), 3);
    EXPECT_EQ(widget->getMarginLeft(), 0);
}

TEST_F(BaseKeysTest, OnAnHtmlWidgetASizeKeyEndsTheBaseKeys)
{
    const UIWidgetPtr html = makeWidget("html");
    // The node has to be attached before the style is applied, because it is what makes the size
    // key behave differently from the plain widget below.
    html->setHtmlNode(StubHtmlNode::create());
    html->applyStyle(styleOf("Style\n  size: 30 40\n  color: #00ff00\n  x: 5\n  text: kept\n"));
    // The colour and x keys come after the size key, so both keep their defaults, white and 0.
    // Placed before it, they would not test that the pass ends there.
    EXPECT_EQ(html->getColor(), Color::white);
    EXPECT_EQ(html->getX(), 0);
    // Only says that the 30 was not taken over directly; the width an HTML widget ends up with is
    // not fixed here.
    EXPECT_NE(html->getWidth(), 30);
    // The text keys of the same node still apply.
    EXPECT_EQ(html->getText(), "kept");

    // The counterpart without an HTML node: the same size and colour keys both take effect, which
    // shows that the node and not the text of the style makes the difference.
    const UIWidgetPtr plain = makeWidget("plain");
    plain->applyStyle(styleOf("Style\n  size: 30 40\n  color: #00ff00\n"));
    EXPECT_EQ(plain->getSize(), Size(30, 40));
    EXPECT_EQ(plain->getColor(), Color(0, 255, 0));
}

TEST_F(BaseKeysTest, CssKeysQueueHtmlPassesOnlyOnHtmlWidgets)
{
    const UIWidgetPtr parent = makeWidget("parent");
    const UIWidgetPtr child = makeWidget("child");
    parent->addChild(child);
    // The parent becomes a flex container while neither widget has an HTML node. It stays one for
    // the rest of the test, and the later checks on its size flag rely on that.
    parent->applyStyle(styleOf("Style\n  display: flex\n"));
    child->applyStyle(styleOf("Style\n  float: left\n  margin-top: auto\n"));
    // Without HTML nodes the float and the auto margin mark nothing for layout, neither on the
    // child itself nor on its parent.
    EXPECT_FALSE(child->hasFlag(UIWidget::FlagHtmlLayoutDirty));
    EXPECT_FALSE(parent->hasFlag(UIWidget::FlagHtmlSizeDirty));

    parent->setHtmlNode(StubHtmlNode::create());
    child->setHtmlNode(StubHtmlNode::create());
    // The same style as before, now on HTML widgets. The child is marked for layout and the flex
    // parent for a new size, although the values repeat what the child already had.
    child->applyStyle(styleOf("Style\n  float: left\n  margin-top: auto\n"));
    EXPECT_TRUE(child->hasFlag(UIWidget::FlagHtmlLayoutDirty));
    EXPECT_TRUE(parent->hasFlag(UIWidget::FlagHtmlSizeDirty));
    EXPECT_TRUE(child->isMarginTopAuto());

    // An absolutely positioned item stands out of its flex parent's flow.
    parent->setFlag(UIWidget::FlagHtmlSizeDirty, false);
    // The flag was cleared just above, so only this style could set it again. The position key
    // comes first, so the child is already absolute when margin-bottom is applied; a margin on an
    // item in the flow is expected to mark the parent.
    child->applyStyle(styleOf("Style\n  position: absolute\n  margin-bottom: 4\n"));
    EXPECT_FALSE(parent->hasFlag(UIWidget::FlagHtmlSizeDirty));
}

// A CSS sheet drops the declarations UIWidget::styleValueError names, without a widget: the verdict
// must be what applying the key to a widget gives (a failed style leaves the first-style mark set).
TEST_F(BaseKeysTest, TheValueCheckAgreesWithApplyingTheKey)
{
    // Every key of the base table, text and image parsers whose applying has no outside effect (files,
    // shaders, layouts, anchors).
    static constexpr const char* kKeys[] = {
        "background-draw-order", "border-draw-order", "icon-draw-order", "image-draw-order", "text-draw-order",
        "x", "y", "pos", "width", "height", "min-width", "max-width", "min-height", "max-height", "rect", "size",
        "fixed-size", "min-size", "max-size", "color", "opacity", "rotation", "background", "background-color",
        "background-offset-x", "background-offset-y", "background-offset", "background-width",
        "background-height", "background-size", "background-rect", "icon-color", "icon-offset-x",
        "icon-offset-y", "icon-offset", "icon-width", "icon-height", "icon-size", "icon-rect", "icon-clip",
        "icon-align", "enabled", "visible", "visibility", "checked", "draggable", "on", "focusable",
        "auto-focus", "phantom", "pointer-events", "clipping", "border", "border-width", "border-width-top",
        "border-top-width", "border-width-right", "border-right-width", "border-width-bottom",
        "border-bottom-width", "border-width-left", "border-left-width", "border-color", "border-color-top",
        "border-color-right", "border-color-bottom", "border-color-left", "margin-top", "margin-right",
        "margin-bottom", "margin-left", "margin", "padding-top", "padding-right", "padding-bottom",
        "padding-left", "padding", "top", "bottom", "left", "right", "display", "position", "float", "clear",
        "justify-items", "line-height", "overflow", "flex-direction", "flex-wrap", "flex-flow",
        "justify-content", "align-items", "align-content", "gap", "row-gap", "column-gap", "flex", "flex-grow",
        "flex-shrink", "flex-basis", "order", "align-self", "events", "ttf-font-size", "ttf-stroke-width",
        "text-offset", "text-wrap", "text-auto-resize", "text-horizontal-auto-resize",
        "text-vertical-auto-resize", "text-only-upper-case", "font-scale", "text-overflow-length",
        "text-align", "word-break", "image-smooth", "image-offset-x", "image-offset-y", "image-offset",
        "image-width", "image-height", "image-size", "image-rect", "image-clip", "image-fixed-ratio",
        "image-repeated", "image-color", "image-border-top", "image-border-right", "image-border-bottom",
        "image-border-left", "image-border", "image-auto-resize", "image-individual-animation",
    };
    // Every key meets every value, so most pairs do not fit each other. The list mixes an empty
    // value, words, whole, negative and fractional numbers, lists of two and four, a number above
    // 65535, a border and two ways to write a colour.
    static constexpr const char* kValues[] = {"",      "zz",   "3",    "-2.5",  "1 2",          "1 2 3 4",
                                              "true",  "red",  "flex", "70000", "1px solid red", "#ff0000"};
    // Counts every mismatch, while the loop prints only the first ten, so that one broken parser
    // does not flood the output.
    int disagreements = 0;
    for (const char* key : kKeys) {
        for (const char* value : kValues) {
            // The node is built by hand instead of parsed from text, so the value arrives exactly
            // as listed, including the empty one and the one starting with a hash sign.
            QXMLNodePtr style = QXMLNode::createWithTag("UIWidget");
            QXMLNodePtr node = QXMLNode::create();
            node->setTag(key);
            node->write(value);
            style->addChild(node);
            // An empty string means that the value is accepted. The check sees the same node that
            // is applied below, so both verdicts are about identical input.
            const bool checkFails = !UIWidget::styleValueError(node).empty();
            // Has to be new for every pair. The verdict is read from the first-style mark, which a
            // successful style clears; on a reused widget, a failure after a success would look
            // like a pass.
            const UIWidgetPtr widget = makeWidget("w");
            widget->applyStyle(style);
            const bool applyFails = widget->isFirstOnStyle();
            // The counter rises only on a mismatch, because && skips the right side when the
            // verdicts agree. The eleventh mismatch is counted but not printed.
            if (checkFails != applyFails && ++disagreements <= 10)
                ADD_FAILURE() << key << ": '" << value << "' check " << checkFails << ", apply " << applyFails;
        }
    }
    // Reports the full number of mismatches: with 25 of them, ten are listed above and this line
    // shows 25.
    EXPECT_EQ(disagreements, 0);
}
