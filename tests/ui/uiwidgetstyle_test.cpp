// Style application on a real script state: computed "!" values, "@" handlers, "&" fields, the
// failure rule and first-on-style, the auto-focus rule, and the base keys.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "markup/qxmldocument.h"
#include "support/logmark.h"
#include "ui/uidefinitions.h"
#include "ui/uimanager.h"
#include "ui/uitest.h"

namespace {

class WidgetStyleTest : public UiTest
{
protected:
    // The first top-level node of the qxml text.
    static QXMLNodePtr styleOf(const std::string& text)
    {
        // Takes the first node unconditionally, so the text must hold at least one top-level node.
        // The document name appears in log messages: the layout test looks for "style.qxui:".
        const QXMLDocumentPtr document = QXMLDocument::parseText(text, "style.qxui");
        return document->children().front();
    }
};

} // namespace

TEST_F(WidgetStyleTest, ComputedValuesAreTranslatedOnce)
{
    const UIWidgetPtr widget = makeWidget("w");
    setGlobal("w", widget);
    run("evaluated = 0 function count(v) evaluated = evaluated + 1 return v end");
    const QXMLNodePtr style = styleOf("Style\n  !opacity: count(0.25 * 2)\n");
    // The first application runs the expression and writes its result into the node under the
    // plain key: count(0.25 * 2) leaves opacity at 0.5. Later applications read that stored value,
    // so evaluated stays at 1.
    widget->applyStyle(style);
    EXPECT_FLOAT_EQ(widget->getOpacity(), 0.5f);
    ASSERT_TRUE(style->get("opacity"));
    EXPECT_EQ(style->valueAt("opacity"), "0.5");
    widget->applyStyle(style);
    EXPECT_EQ(eval<int>("evaluated"), 1);
}

TEST_F(WidgetStyleTest, HandlersOnlyOnTheFirstStyleAndFieldsEveryTime)
{
    const UIWidgetPtr widget = makeWidget("w");
    setGlobal("w", widget);
    // Field values are treated in different ways: the colour is stored as text, blanks give nil,
    // and "1 + 2" is run as script and stores 3. The handler text becomes a function that runs
    // when onClick is called.
    widget->applyStyle(styleOf("Style\n  @onClick: clicked = 'first'\n  &colour: #ff0000\n  &blank: \"  \"\n  &sum: 1 + 2\n"));
    EXPECT_EQ(eval<std::string>("w.colour"), "#ff0000");
    EXPECT_TRUE(eval<bool>("w.blank == nil"));
    EXPECT_EQ(eval<int>("w.sum"), 3);
    run("w:onClick()");
    EXPECT_EQ(eval<std::string>("clicked"), "first");
    // A style that applied without error uses up the first-on-style mark, and handler keys in
    // later styles are skipped.
    EXPECT_FALSE(widget->isFirstOnStyle());

    // A later block replaces no handler but sets its fields again.
    widget->applyStyle(styleOf("$hover\n  @onClick: clicked = 'hover'\n  &sum: 10\n"));
    run("w:onClick()");
    EXPECT_EQ(eval<std::string>("clicked"), "first");
    EXPECT_EQ(eval<int>("w.sum"), 10);
}

TEST_F(WidgetStyleTest, EmptyStyleRaisesNothing)
{
    const UIWidgetPtr widget = makeWidget("w");
    setGlobal("w", widget);
    run("applied = 0 function w:onStyleApply(name, node) applied = applied + 1 end");
    // A node without children counts as no style: the script hook stays silent and the mark is
    // kept, so the next full style still gets the first-time treatment.
    widget->applyStyle(QXMLNode::createWithTag("Empty"));
    EXPECT_EQ(eval<int>("applied"), 0);
    EXPECT_TRUE(widget->isFirstOnStyle());
    widget->applyStyle(styleOf("Full\n  x: 3\n"));
    EXPECT_EQ(eval<int>("applied"), 1);
}

// Scripts can reach a style through the manager, through the argument of onStyleApply and through
// the widget's getStyle. All three must show the same table, so one expected string serves them
// all.
TEST_F(WidgetStyleTest, StyleNodesGiveScriptsTheirUnkeyedLinesFromIndexTwo)
{
    // An empty "-" line gives nil and still takes its index.
    g_ui.importStyleFromNode(styleOf("Listed < UIWidget\n  - first\n  -\n  - third\n  mark: 5\n"));
    run("function describe(t) return tostring(t[1]) .. ',' .. tostring(t[2]) .. ',' .. tostring(t[3]) .. ',' .. "
        "tostring(t[4]) .. ',' .. tostring(t[5]) .. ',' .. tostring(t.mark) end");
    // Unkeyed lines start at 2, so index 1 is nil, first is at 2, the empty line at 3 and third at
    // 4. Index 5 is past the end.
    constexpr const char* expected = "nil,first,nil,third,nil,5";
    EXPECT_EQ(eval<std::string>("describe(g_ui.getStyle('Listed'))"), expected);

    const UIWidgetPtr widget = makeWidget("w");
    setGlobal("w", widget);
    run("function w:onStyleApply(name, node) applied = name .. ':' .. describe(node) end");
    run("w:setStyle('Listed')");
    EXPECT_EQ(eval<std::string>("applied"), std::string("Listed:") + expected);
    EXPECT_EQ(eval<std::string>("describe(w:getStyle())"), expected);
}

TEST_F(WidgetStyleTest, ABadValueStopsTheStyleAndKeepsFirstOnStyle)
{
    const UIWidgetPtr parent = makeWidget("parent");
    const UIWidgetPtr widget = makeWidget("w");
    parent->addChild(widget);
    setGlobal("w", widget);
    const LogMark mark;
    // Keys apply in text order: y is set, x fails on "ten" and ends the style, so width is never
    // reached and stays 0. Keys already set are not rolled back.
    widget->applyStyle(styleOf("Style\n  y: 4\n  x: ten\n  width: 30\n"));
    EXPECT_EQ(mark.count(Fw::LogError, "failed to apply style to widget 'w': "), 1);
    EXPECT_EQ(mark.count(Fw::LogError, "failed to cast node value 'ten'"), 1);
    EXPECT_EQ(widget->getY(), 4);
    EXPECT_EQ(widget->getWidth(), 0);
    // If the failed style counted as the first, the handler and the auto-focus of the next one
    // would be skipped.
    EXPECT_TRUE(widget->isFirstOnStyle());
    // The loading flag must be cleared on the failure path too, because state style changes are
    // put off while it is set.
    EXPECT_FALSE(widget->hasFlag(UIWidget::FlagLoadingStyle));
    EXPECT_FALSE(widget->isFocused());

    // The next style still compiles handlers and runs the auto-focus rule.
    widget->applyStyle(styleOf("Style\n  @onClick: clicked = true\n"));
    run("w:onClick()");
    EXPECT_TRUE(eval<bool>("clicked"));
    // The parent's policy was never set here, so this focus comes from the default policy.
    EXPECT_TRUE(widget->isFocused());

    // A script error is reported the same way.
    const LogMark scriptMark;
    // The open bracket is not a complete script expression. The new mark is needed because the
    // first one would still count the earlier failure.
    widget->applyStyle(styleOf("Style\n  &broken: (\n"));
    EXPECT_EQ(scriptMark.count(Fw::LogError, "failed to apply style to widget 'w': "), 1);
}

// Rows made from one failing style say so once per style and error, not once per row.
TEST_F(WidgetStyleTest, AFailingStyleIsLoggedOncePerStyleAndKey)
{
    g_ui.init();
    g_ui.importStyleFromNode(styleOf("Row < UIWidget\n  y: 4\n  x: ten\n"));
    g_ui.importStyleFromNode(styleOf("Cell < UIWidget\n  x: ten\n"));
    g_ui.importStyleFromNode(styleOf("Wide < UIWidget\n  y: wide\n"));
    const UIWidgetPtr root = g_ui.getRootWidget();
    const LogMark mark;
    // All 500 rows fail at x, but only the first failure is logged. Each row is still created and
    // keeps its y.
    for (int i = 0; i < 500; ++i) {
        const UIWidgetPtr row = g_ui.createWidget("Row", root);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->getY(), 4) << "the keys before the failing one still apply";
    }
    EXPECT_EQ(mark.count(Fw::LogError, "failed to apply style to widget"), 1);
    // Cell fails on the same value as Row and is still logged, so the style is part of what makes
    // a failure new. The second round adds nothing: 1 + 2 = 3.
    for (const char* style : {"Cell", "Wide", "Cell", "Wide"})
        g_ui.createWidget(style, root);
    EXPECT_EQ(mark.count(Fw::LogError, "failed to apply style to widget"), 3) << "one line for each other style";

    // A changed table may fail anew: its first failure is told again.
    g_ui.importStyleFromNode(styleOf("Other < UIWidget\n"));
    // Importing even an unrelated style resets the memory of logged failures, so Row is told again
    // and the count goes from 3 to 4.
    g_ui.createWidget("Row", root);
    EXPECT_EQ(mark.count(Fw::LogError, "failed to apply style to widget"), 4);

    // Outside creation every application is told.
    const UIWidgetPtr row = g_ui.createWidget("Other", root);
    // Other is empty and adds no line. Direct applyStyle calls bypass the once-only rule, so both
    // are logged: 4 + 2 = 6.
    row->applyStyle(g_ui.getStyle("Row"));
    row->applyStyle(g_ui.getStyle("Row"));
    EXPECT_EQ(mark.count(Fw::LogError, "failed to apply style to widget"), 6);
    g_ui.terminate();
    g_ui.clearStyles();
}

TEST_F(WidgetStyleTest, AutoFocusFollowsTheParentsPolicy)
{
    struct Case
    {
        const char* policy;
        bool parentHasFocusedChild;
        bool takesFocus;
    };
    // "first" takes focus only while the parent has no focused child, "last" takes it either way.
    // Surrounding blanks and letter case do not matter, and an unknown word acts like "none".
    const Case cases[] = {
        {"first", false, true}, {"first", true, false}, {" LAST ", false, true},
        {"last", true, true},   {"none", false, false}, {"sideways", false, false},
    };
    for (const Case& c : cases) {
        const UIWidgetPtr parent = makeWidget("parent");
        if (c.parentHasFocusedChild) {
            const UIWidgetPtr other = makeWidget("other");
            parent->addChild(other);
            other->focus();
        }
        parent->applyStyle(styleOf(std::string("Parent\n  auto-focus: \"") + c.policy + "\"\n"));
        const UIWidgetPtr widget = makeWidget("w");
        parent->addChild(widget);
        // The focus rule runs with the first style that has a key, so the widget gets a harmless x
        // to set it off.
        widget->applyStyle(styleOf("Style\n  x: 1\n"));
        EXPECT_EQ(widget->isFocused(), c.takesFocus) << c.policy << " " << c.parentHasFocusedChild;
    }
}

// Each word goes through all three lookups, and a lookup that does not know it gives its None
// value. "top" is both an edge and an alignment, while "verticalCenter" is only an edge.
TEST_F(WidgetStyleTest, EnumerationWords)
{
    struct Case
    {
        const char* word;
        int anchor;
        int alignment;
        int focus;
    };
    const Case cases[] = {
        {"top", Fw::AnchorTop, Fw::AlignTopCenter, Fw::AutoFocusNone},
        {" Center ", Fw::AnchorNone, Fw::AlignCenter, Fw::AutoFocusNone},
        {"verticalCenter", Fw::AnchorVerticalCenter, Fw::AlignNone, Fw::AutoFocusNone},
        {"First", Fw::AnchorNone, Fw::AlignNone, Fw::AutoFocusFirst},
        {" last\t", Fw::AnchorNone, Fw::AlignNone, Fw::AutoFocusLast},
        {"", Fw::AnchorNone, Fw::AlignNone, Fw::AutoFocusNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Fw::translateAnchorEdge(c.word), c.anchor) << c.word;
        EXPECT_EQ(Fw::translateAlignment(c.word), c.alignment) << c.word;
        EXPECT_EQ(Fw::translateAutoFocusPolicy(c.word), c.focus) << c.word;
    }
}

TEST_F(WidgetStyleTest, BaseKeys)
{
    using Check = std::function<bool(const UIWidget&)>;
    struct Case
    {
        const char* key;
        // Rows that expect an error return true here, because their real check is the log.
        Check holds;
        // Null means that the key must apply with no style error logged; otherwise this text must
        // be logged exactly once.
        const char* error;
    };
    // Some values are bent instead of refused: opacity 3 is limited to 1, an unknown auto-focus
    // word becomes none and an unknown key is passed over. Others end in an error: 1.5 is not a
    // whole number, and a position needs two numbers.
    const Case cases[] = {
        {"x: 12", [](const UIWidget& w) { return w.getX() == 12; }, nullptr},
        {"pos: 3 4", [](const UIWidget& w) { return w.getX() == 3 && w.getY() == 4; }, nullptr},
        {"rect: 1 2 30 40", [](const UIWidget& w) { return w.getRect() == Rect(1, 2, 30, 40); }, nullptr},
        {"size: 30 40", [](const UIWidget& w) { return w.getSize() == Size(30, 40); }, nullptr},
        {"fixed-size: true", [](const UIWidget& w) { return w.isFixedSize(); }, nullptr},
        {"min-size: 5 6", [](const UIWidget& w) { return w.getMinSize() == Size(5, 6); }, nullptr},
        {"opacity: 3", [](const UIWidget& w) { return w.getOpacity() == 1.0f; }, nullptr},
        {"rotation: 45", [](const UIWidget& w) { return w.getRotation() == 45.0f; }, nullptr},
        {"background: #ff0000",
         [](const UIWidget& w) { return w.getBackgroundColor() == Color(255, 0, 0); }, nullptr},
        {"color: #00ff00", [](const UIWidget& w) { return w.getColor() == Color(0, 255, 0); }, nullptr},
        {"phantom: true", [](const UIWidget& w) { return w.isPhantom(); }, nullptr},
        {"draggable: true", [](const UIWidget& w) { return w.isDraggable(); }, nullptr},
        {"on: true", [](const UIWidget& w) { return w.isOn(); }, nullptr},
        {"checked: true", [](const UIWidget& w) { return w.isChecked(); }, nullptr},
        {"enabled: false", [](const UIWidget& w) { return !w.isExplicitlyEnabled(); }, nullptr},
        {"visible: false", [](const UIWidget& w) { return !w.isExplicitlyVisible(); }, nullptr},
        {"focusable: false", [](const UIWidget& w) { return !w.isFocusable(); }, nullptr},
        {"auto-focus: first", [](const UIWidget& w) { return w.getAutoFocusPolicy() == Fw::AutoFocusFirst; }, nullptr},
        {"auto-focus: nope", [](const UIWidget& w) { return w.getAutoFocusPolicy() == Fw::AutoFocusNone; }, nullptr},
        {"unknown-key: whatever", [](const UIWidget&) { return true; }, nullptr},
        {"layout: verticalBox", [](const UIWidget& w) { return w.getLayout() && w.getLayout()->isUIVerticalLayout(); }, nullptr},
        {"layout: sideways", [](const UIWidget&) { return true; }, "cannot determine layout type"},
        {"x: 1.5", [](const UIWidget&) { return true; }, "failed to cast node value '1.5'"},
        {"pos: 3", [](const UIWidget&) { return true; }, "failed to cast node value '3'"},
        {"enabled: yes", [](const UIWidget&) { return true; }, "failed to cast node value 'yes'"},
    };
    for (const Case& c : cases) {
        // A new widget and mark per row keep one key's effect or error out of the next row.
        const UIWidgetPtr widget = makeWidget("w");
        const LogMark mark;
        widget->applyStyle(styleOf(std::string("Style\n  ") + c.key + "\n"));
        EXPECT_TRUE(c.holds(*widget)) << c.key;
        if (c.error)
            EXPECT_EQ(mark.count(Fw::LogError, c.error), 1) << c.key;
        else
            EXPECT_EQ(mark.count(Fw::LogError, "failed to apply style"), 0) << c.key;
    }
}

TEST_F(WidgetStyleTest, LayoutKey)
{
    // A grid is replaced by a fresh grid before the key's own children apply.
    const UIWidgetPtr widget = makeWidget("w");
    widget->applyStyle(styleOf("Style\n  layout:\n    type: grid\n"));
    // Holding the first layout keeps it alive, so the second grid cannot get its address and the
    // inequality proves a replacement.
    const UILayoutPtr first = widget->getLayout();
    ASSERT_TRUE(first && first->isUIGridLayout());
    widget->applyStyle(styleOf("Style\n  layout:\n    type: grid\n"));
    EXPECT_NE(widget->getLayout(), first);
    EXPECT_TRUE(widget->getLayout()->isUIGridLayout());

    // Children without a type on a widget without layout are skipped; the rest applies.
    const UIWidgetPtr bare = makeWidget("bare");
    const LogMark mark;
    // Unlike a bad value, layout keys without a layout give a warning and not an error, and the
    // style goes on, so x still becomes 7.
    bare->applyStyle(styleOf("Style\n  layout:\n    spacing: 3\n  x: 7\n"));
    EXPECT_EQ(mark.count(Fw::LogWarning, "widget 'bare' has no layout for the layout keys of 'style.qxui:"), 1);
    EXPECT_FALSE(bare->getLayout());
    EXPECT_EQ(bare->getX(), 7);
}

TEST_F(WidgetStyleTest, AScriptThatDestroysTheWidgetEndsTheStyle)
{
    const UIWidgetPtr widget = makeWidget("w");
    setGlobal("w", widget);
    // The field's script destroys its own widget in the middle of the style. The application must
    // notice this before the next key, so x stays 0 instead of 5. The local pointer keeps the
    // object readable.
    widget->applyStyle(styleOf("Style\n  &gone: w:destroy()\n  x: 5\n"));
    EXPECT_TRUE(widget->isDestroyed());
    EXPECT_EQ(widget->getX(), 0);
}
