// A sheet's state rule (li:hover, :checked, :disabled, ...) holds while the state does: a key that
// only the rule sets takes back, when the state ends, the value the element had without it, and a
// key of the element's own rules returns to that rule's value. Layout keys lay the page out again as
// it was.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "html/htmlshippeddiff.h"

using namespace htmltest;

namespace {

constexpr const char* kList = "<ul id=pg><li id=a>one</li><li id=b>two words</li><li id=c>three</li></ul>";

struct State
{
    const char* pseudoClass;
    std::function<void(UIWidget&, bool)> set;
};

const std::vector<State> kStates = {
    {"hover", [](UIWidget& w, bool on) { w.updateState(Fw::HoverState, on); }},
    {"pressed", [](UIWidget& w, bool on) { w.updateState(Fw::PressedState, on); }},
    {"checked", [](UIWidget& w, bool on) { w.setChecked(on); }},
    {"disabled", [](UIWidget& w, bool on) { w.setEnabled(!on); }},
};

// What the element shows of the keys the cases set, as one text.
std::string shown(const UIWidget& w)
{
    std::ostringstream out;
    out << "background " << w.getBackgroundColor() << ", color " << w.getColor() << ", opacity " << w.getOpacity()
        << ", margins " << w.getMarginTop() << " " << w.getMarginRight() << " " << w.getMarginBottom() << " "
        << w.getMarginLeft() << ", paddings " << w.getPaddingTop() << " " << w.getPaddingRight() << " "
        << w.getPaddingBottom() << " " << w.getPaddingLeft() << ", borders " << w.getBorderTopWidth() << " "
        << w.getBorderLeftWidth() << " " << w.getBorderTopColor();
    return out.str();
}

class HtmlStateRuleTest : public HtmlShippedDiffTest
{
};

TEST_F(HtmlStateRuleTest, AKeyOnlyAStateRuleSetsTakesBackItsValueWhenTheStateEnds)
{
    const std::vector<std::string> declarations = {
        "background-color:#ff0000", "opacity:0.5",      "margin-left:9px",     "padding:4px",
        "border:2px solid #00ff00", "border-width:3px", "margin:2px 5px",      "color:#123456",
    };
    for (const State& state : kStates) {
        for (const std::string& declaration : declarations) {
            SCOPED_TRACE(std::string(":") + state.pseudoClass + " { " + declaration + " }");
            ASSERT_TRUE(loadEdited(kList, std::string("li:") + state.pseudoClass + "{" + declaration + "}"));
            const UIWidgetPtr b = byId("b");
            ASSERT_TRUE(b);
            const std::string before = shown(*b);
            state.set(*b, true);
            settle();
            EXPECT_NE(shown(*b), before) << "the rule never applied";
            state.set(*b, false);
            settle();
            EXPECT_EQ(shown(*b), before);
            EXPECT_TRUE(matchesFresh(kList));
            EXPECT_TRUE(matchesForced());
            // And again: the second time the state ends, the same value comes back.
            state.set(*b, true);
            settle();
            state.set(*b, false);
            settle();
            EXPECT_EQ(shown(*b), before);
            destroyEdited();
            settle();
        }
    }
}

TEST_F(HtmlStateRuleTest, TheRowsThePointerCrossedKeepNoStateValue)
{
    ASSERT_TRUE(loadEdited(kList, "li:hover{background-color:#ff0000}"));
    const UIWidgetPtr a = byId("a");
    const std::string before = shown(*a);
    for (const char* id : {"a", "b", "c"}) {
        byId(id)->updateState(Fw::HoverState, true);
        byId(id)->updateState(Fw::HoverState, false);
    }
    for (const char* id : {"a", "b", "c"})
        EXPECT_EQ(shown(*byId(id)), before) << id;
}

TEST_F(HtmlStateRuleTest, AKeyTheElementsOwnRuleSetsReturnsToThatRulesValue)
{
    ASSERT_TRUE(loadEdited(kList, "li{background-color:#0000ff;margin-left:3px} li:hover{background-color:#ff0000;margin-left:9px}"));
    const UIWidgetPtr b = byId("b");
    const std::string before = shown(*b);
    b->updateState(Fw::HoverState, true);
    settle();
    EXPECT_EQ(b->getMarginLeft(), 9);
    b->updateState(Fw::HoverState, false);
    settle();
    EXPECT_EQ(shown(*b), before);
    EXPECT_TRUE(matchesFresh(kList));
}

TEST_F(HtmlStateRuleTest, AValueAScriptGaveBeforeTheStateComesBackWhenItEnds)
{
    ASSERT_TRUE(loadEdited(kList, "li:hover{background-color:#ff0000}"));
    const UIWidgetPtr b = byId("b");
    run("W('b'):setBackgroundColor('#00ff00')");
    const Color given = b->getBackgroundColor();
    b->updateState(Fw::HoverState, true);
    EXPECT_NE(b->getBackgroundColor(), given);
    b->updateState(Fw::HoverState, false);
    EXPECT_EQ(b->getBackgroundColor(), given);
}

TEST_F(HtmlStateRuleTest, TwoStatesThatSetOneKeyGiveItBackWhenTheLastOneEnds)
{
    ASSERT_TRUE(loadEdited(kList, "li:hover{background-color:#ff0000} li:checked{background-color:#00ff00}"));
    const UIWidgetPtr b = byId("b");
    const Color before = b->getBackgroundColor();
    b->updateState(Fw::HoverState, true);
    b->setChecked(true);
    b->updateState(Fw::HoverState, false);
    // Still checked: the checked rule's value, not the one from before either state.
    EXPECT_EQ(b->getBackgroundColor(), Color(0, 0xff, 0));
    b->setChecked(false);
    EXPECT_EQ(b->getBackgroundColor(), before);
}

} // namespace
