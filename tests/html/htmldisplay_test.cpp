// Display, overflow with its scroll bar, offsets, line height and HTML ids of HTML widgets.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "htmllayoutfixture.h"
#include "markup/qxmldocument.h"
#include "support/logmark.h"
#include "ui/uimanager.h"

using namespace htmltest;

namespace {

// Fixture for the tests that style single widgets by setter or by script. It adds the UI manager
// to the HTML layout fixture, and offers a scroll bar style whose widgets log their script calls
// into the Lua table `calls`, so a test can compare the whole call order as one string.
class HtmlDisplayTest : public HtmlLayoutTest
{
protected:
    // The base fixture goes up before the UI manager, and TearDown undoes the two in the opposite
    // order.
    void SetUp() override
    {
        HtmlLayoutTest::SetUp();
        g_ui.init();
    }

    // Both the module lookup and the styles are held outside the fixture object, so they are reset
    // here. A VerticalScrollBar style left behind would give a bar to the test that expects none.
    void TearDown() override
    {
        UIWidget::setHtmlDocumentModuleLookup(nullptr);
        g_ui.clearStyles();
        g_ui.terminate();
        HtmlLayoutTest::TearDown();
    }

    // A VerticalScrollBar style whose widgets, and the widget given one, record the script calls.
    void declareScrollBar()
    {
        // Running this again starts with an empty `calls`. Each bar gets its own recording
        // setters, which shadow the widget's methods of the same name.
        run(R"(
            calls = {}
            ScrollRecorder = {}
            function ScrollRecorder.create()
                local bar = UIWidget.create()
                function bar:setStep(step) table.insert(calls, 'setStep ' .. tostring(step)) end
                function bar:setPixelsScroll(on) table.insert(calls, 'setPixelsScroll ' .. tostring(on)) end
                return bar
            end
        )");
        // `__class` names the Lua table above, whose create() builds the widget for this style.
        const QXMLDocumentPtr document =
            QXMLDocument::parseText("VerticalScrollBar < UIWidget\n  __class: ScrollRecorder\n", "/ui/bar.qxui");
        g_ui.importStyleFromNode(document->children().front());
    }

    // Replaces the method on this one widget only. Call it after declareScrollBar(), which creates
    // `calls`, and before the overflow is set. The recorded boolean tells whether the bar already
    // had a parent when it was handed over.
    void recordBarHandover(const UIWidgetPtr& widget)
    {
        setGlobal("owner", widget);
        run(R"(
            function owner:setVerticalScrollBar(bar)
                table.insert(calls, 'setVerticalScrollBar ' .. tostring(bar:getParent() ~= nil))
            end
        )");
    }
};

} // namespace

// The first call repeats the display the widget starts with, so a dirty flag after it would mean
// that equal values are not filtered out.
TEST_F(HtmlDisplayTest, DisplayChangesShowHideAndMarkOnlyWhenTheValueChanges)
{
    const auto widget = htmlWidget("a");
    widget->setDisplay(DisplayType::Inline);
    EXPECT_FALSE(widget->hasFlag(UIWidget::FlagHtmlLayoutDirty)) << "the current value changes nothing";

    widget->setDisplay(DisplayType::None);
    EXPECT_FALSE(widget->isExplicitlyVisible());
    EXPECT_TRUE(widget->hasFlag(UIWidget::FlagHtmlLayoutDirty));
    widget->setDisplay(DisplayType::Block);
    EXPECT_TRUE(widget->isExplicitlyVisible());
    widget->setDisplay(DisplayType::Inline);
    EXPECT_TRUE(widget->isExplicitlyVisible());

    // Runs the scheduled update so that the dirty flag is down again; otherwise the last check
    // could not tell the script's calls from the earlier changes.
    poll();
    setGlobal("w", widget);
    run("w:setDisplay(22) w:setDisplay(255)");
    EXPECT_EQ(widget->getDisplay(), DisplayType::Inline) << "numbers past the last display change nothing";
    EXPECT_FALSE(widget->hasFlag(UIWidget::FlagHtmlLayoutDirty));
}

// Display none wins over visibility, as in CSS: a script that shows such a widget (or a style that
// makes it visible) leaves it hidden, and leaving none shows it. A widget outside HTML is shown.
TEST_F(HtmlDisplayTest, AWidgetOfDisplayNoneStaysHiddenWhenShown)
{
    const auto widget = htmlWidget("a");
    widget->setDisplay(DisplayType::None);
    widget->setVisible(true);
    EXPECT_FALSE(widget->isExplicitlyVisible());
    setGlobal("w", widget);
    // The script's show() must meet the same rule as setVisible(true) above.
    run("w:show()");
    EXPECT_FALSE(widget->isExplicitlyVisible());
    widget->setDisplay(DisplayType::Block);
    EXPECT_TRUE(widget->isExplicitlyVisible());

    const UIWidgetPtr plain = makeWidget("plain");
    plain->setDisplay(DisplayType::None);
    plain->setVisible(true);
    EXPECT_TRUE(plain->isExplicitlyVisible());
}

// Words are matched without regard to case, and an unknown word such as "overlay" counts as
// visible. Auto does not clip here, unlike hidden and clip.
TEST_F(HtmlDisplayTest, OverflowWordsSetTheClipping)
{
    struct Case
    {
        const char* text;
        OverflowType overflow;
        bool clips;
    };
    // One widget goes through these in order. "HIDDEN" comes first because the overflow is already
    // Hidden with clipping off, so setting an equal value must still switch clipping on. "overlay"
    // follows "clip", so its result is a real change and not a leftover.
    const Case cases[] = {
        {"HIDDEN", OverflowType::Hidden, true}, {"visible", OverflowType::Visible, false},
        {"auto", OverflowType::Auto, false},    {"clip", OverflowType::Clip, true},
        {"overlay", OverflowType::Visible, false}, {"Hidden", OverflowType::Hidden, true},
    };
    const auto widget = htmlWidget("a");
    EXPECT_EQ(widget->getOverflow(), OverflowType::Hidden);
    EXPECT_FALSE(widget->isClipping()) << "clipping is off until overflow is first set";
    for (const Case& c : cases) {
        widget->setOverflow(c.text);
        EXPECT_EQ(widget->getOverflow(), c.overflow) << c.text;
        EXPECT_EQ(widget->isClipping(), c.clips) << c.text;
    }
}

TEST_F(HtmlDisplayTest, ScrollAddsTheBarRightAfterTheWidget)
{
    declareScrollBar();
    // build() returns the elements in document order: 0 is the box, 1 first, 2 scroller, 3 last.
    const auto widgets = build(R"(<div id="box"><p id="first"></p><p id="scroller"></p><p id="last"></p></div>)");
    const auto& box = widgets[0];
    const auto& scroller = widgets[2];
    recordBarHandover(scroller);

    scroller->setOverflow("scroll");
    ASSERT_EQ(box->getChildCount(), 4);
    // The children are now first, scroller, bar, last, so the bar is at index 2 and "last" has
    // moved to 3.
    const UIWidgetPtr bar = box->getChildren()[2];
    EXPECT_EQ(bar->getStyleName(), "VerticalScrollBar");
    EXPECT_EQ(box->getChildren()[3]->getId(), "last");
    // The bar stays out of the HTML flow; its anchors place it, as checked below.
    EXPECT_FALSE(bar->isInHtmlLayout());
    EXPECT_TRUE(scroller->isClipping());
    // The bar is in the tree before its owner receives it, and its step and pixel mode are set
    // after that.
    EXPECT_EQ(eval<std::string>("table.concat(calls, ', ')"),
              "setVerticalScrollBar true, setStep 48, setPixelsScroll true");

    // Anchored top, right and bottom to the widget by its id.
    box->setRect(Rect(0, 0, 200, 200));
    scroller->setRect(Rect(10, 20, 100, 50));
    // The anchors fix three edges only, so the width has to come from the bar itself.
    bar->setWidthPx(8);
    poll();
    EXPECT_EQ(bar->getRect().top(), 20);
    EXPECT_EQ(bar->getRect().bottom(), scroller->getRect().bottom());
    EXPECT_EQ(bar->getRect().right(), scroller->getRect().right());

    scroller->setOverflow("scroll");
    EXPECT_EQ(box->getChildCount(), 4) << "scroll again adds no second bar";
    // Changing to hidden leaves the first bar among the children, which is why the count goes from
    // 4 to 5.
    scroller->setOverflow("hidden");
    scroller->setOverflow("scroll");
    EXPECT_EQ(box->getChildCount(), 5) << "leaving scroll and coming back adds another";
    box->destroy();
}

// declareScrollBar() is not called, so no VerticalScrollBar style exists: the overflow and the
// clipping are still set, and the box keeps its single child.
TEST_F(HtmlDisplayTest, ScrollWithoutTheBarStyleStillClips)
{
    const auto widgets = build(R"(<div id="box"><p id="scroller"></p></div>)");
    const LogMark mark;
    widgets[1]->setOverflow("scroll");
    EXPECT_EQ(widgets[1]->getOverflow(), OverflowType::Scroll);
    EXPECT_TRUE(widgets[1]->isClipping());
    EXPECT_EQ(widgets[0]->getChildCount(), 1);
    widgets[0]->destroy();
}

// setPositionOffset() takes a side and a CSS text. An unknown side such as "middle" leaves the
// others as they were, and a side never given reads -1.
TEST_F(HtmlDisplayTest, OffsetsAndLineHeightKeepModeAndNumber)
{
    const auto widget = htmlWidget("a");
    widget->setPositionOffset("left", "25%");
    widget->setPositionOffset("middle", "9px");
    widget->setPositionOffset("top", "auto");
    EXPECT_EQ(widget->getPositionOffset("left").mode, SizeMode::Percent);
    EXPECT_EQ(widget->getPositionOffset("left").value, 25);
    EXPECT_EQ(widget->getPositionOffset("top").mode, SizeMode::Auto);
    EXPECT_EQ(widget->getPositionOffset("right").value, -1) << "never given";
    EXPECT_FALSE(widget->hasFlag(UIWidget::FlagHtmlLayoutDirty | UIWidget::FlagHtmlSizeDirty));

    // Blanks around the text and the case of the unit are ignored. The number is kept whole, so
    // 1.5 becomes 2, and the spec stays pending because an em length still has to be resolved.
    widget->setLineHeight(" 1.5EM ");
    const SizeSpec line = widget->getLineHeightSpec();
    EXPECT_EQ(line.mode, SizeMode::Em);
    EXPECT_EQ(line.value, 2);
    EXPECT_EQ(line.resolved, 2);
    EXPECT_TRUE(line.pending);
    EXPECT_EQ(widget->getLineHeight(), 2);

    // A plain number is taken as pixels. The dirty flags checked below come after both this call
    // and setLineHeight().
    widget->setBottom(7);
    EXPECT_EQ(widget->getPositionOffset("bottom").mode, SizeMode::Px);
    EXPECT_EQ(widget->getPositionOffset("bottom").value, 7);
    EXPECT_TRUE(widget->hasFlag(UIWidget::FlagHtmlLayoutDirty));
    EXPECT_TRUE(widget->hasFlag(UIWidget::FlagHtmlSizeDirty));
}

TEST_F(HtmlDisplayTest, ScriptMisuseOfTheCssSettersIsSafe)
{
    const auto widget = htmlWidget("a");
    setGlobal("w", widget);
    // The result of errorOf() is dropped on purpose: either outcome is accepted, as long as the
    // widget survives.
    for (const char* call : {"w:setWidth(nil)", "w:setHeight(12)", "w:setWidth({})", "w:setOverflow(nil)",
                             "w:setOverflow(3)", "w:setLineHeight({})", "w:setLineHeight(nil)", "w:setDisplay(nil)"})
        errorOf(call); // an argument error or nothing; never a crash
    EXPECT_FALSE(widget->isDestroyed());
}

// Here the widget has a parent with a size, and an update runs after each call, so a bad value has
// to get through the layout as well as the setter. The calls share one widget, so their effects
// add up.
TEST_F(HtmlDisplayTest, ScriptMisuseOfTheCssSettersLeavesTheLayoutSound)
{
    const auto widgets = build(R"(<div id="box"><div id="a"></div></div>)");
    const auto& box = widgets[0];
    const auto& widget = widgets[1];
    box->setRect(Rect(0, 0, 100, 100));
    setGlobal("w", widget);
    for (const char* call : {"w:setWidth(nil)", "w:setWidth(-7)", "w:setWidth(1e300)", "w:setWidth({1, 2})",
                             "w:setHeight(nil)", "w:setHeight(-3)", "w:setHeight({})", "w:setHeight(true)",
                             "w:setOverflow({})", "w:setOverflow(2)", "w:setOverflow(true)",
                             "w:setLineHeight(3)", "w:setLineHeight(-1e300)", "w:setLineHeight(true)",
                             "w:setDisplay(22)", "w:setDisplay(255)", "w:setDisplay(-1)", "w:setDisplay({})"}) {
        errorOf(call); // an argument error or nothing; never a crash
        poll();
        // A value the layout cannot settle would show here as an update scheduled again by the one
        // that just ran.
        EXPECT_FALSE(UIWidget::isHtmlUpdateScheduled()) << call;
        EXPECT_GE(widget->getWidth(), 0) << call;
        EXPECT_GE(widget->getHeight(), 0) << call;
        // Inherit is the highest display number, so a larger one would mean that an out-of-range
        // number was stored.
        EXPECT_LE(static_cast<int>(widget->getDisplay()), static_cast<int>(DisplayType::Inherit)) << call;
    }
    EXPECT_FALSE(widget->isDestroyed());
    box->destroy();
}

TEST_F(HtmlDisplayTest, DuplicateIdsTakeTheGeneratedIdWithOneWarning)
{
    // Gives document 7 the name that appears in brackets in the warning. Other ids have no name,
    // which the last part of the test uses with document 8.
    UIWidget::setHtmlDocumentModuleLookup([](uint32_t id) -> std::optional<std::string> {
        if (id == 7)
            return "game_shop";
        return std::nullopt;
    });
    const auto widgets = build(R"(<div id="root"><p id="same"></p><p id="same"></p><p></p></div>)");
    const HtmlNodePtr root = nodeOf(widgets[0]);
    // The id index yields one of the two elements. The test does not assume which, and picks
    // keeper and other by comparing nodes with this one.
    const HtmlNodePtr holder = root->getElementById("same");
    ASSERT_TRUE(holder);
    for (const auto& w : widgets)
        w->setHtmlDocumentId(7);

    const LogMark mark;
    // Starts at 1 to leave out the root, which is not part of the clash.
    for (size_t i = 1; i < widgets.size(); ++i)
        widgets[i]->ensureUniqueHtmlId();
    const auto& first = widgets[1];
    const auto& second = widgets[2];
    const auto& other = nodeOf(first) == holder ? second : first;
    const auto& keeper = nodeOf(first) == holder ? first : second;
    // The element the index yields keeps its id although ensureUniqueHtmlId() ran on it too; only
    // the other one changes, hence exactly one warning.
    EXPECT_EQ(keeper->getId(), "same");
    EXPECT_EQ(other->getId(), other->getHtmlId());
    EXPECT_TRUE(other->getHtmlId().starts_with("html_"));
    EXPECT_EQ(mark.count(Fw::LogWarning, "[game_shop] Duplicate id 'same' detected. Widget id reassigned to '" +
                                             other->getHtmlId() + "'."),
              1);

    // No id attribute: the widget id stays, a new HTML id is still taken.
    const auto& plain = widgets[3];
    // Without an id attribute the widget id is the tag name, "p".
    const std::string before = plain->getHtmlId();
    plain->ensureUniqueHtmlId();
    EXPECT_EQ(plain->getId(), "p");
    EXPECT_NE(plain->getHtmlId(), before);

    // An unregistered document: the id is reassigned without a warning.
    other->setHtmlDocumentId(8);
    // A fresh mark, so that the warning logged for document 7 is not counted.
    const LogMark quiet;
    other->ensureUniqueHtmlId();
    EXPECT_EQ(other->getId(), other->getHtmlId());
    EXPECT_EQ(quiet.count(Fw::LogWarning, "Duplicate id"), 0);
    widgets[0]->destroy();
}
