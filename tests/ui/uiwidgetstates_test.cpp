// Widget states: the bits computed from the tree, their propagation to the children, the deferred
// child-position bits, and the state style merged from the "$" blocks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "markup/qxmlnode.h"
#include "ui/uimanager.h"
#include "ui/uitest.h"

namespace {

using StatesTest = UiTest;

// Masks out all but the place among siblings, so exact comparisons are not disturbed by unrelated
// bits such as focus.
constexpr int32_t kPositionBits = Fw::FirstState | Fw::MiddleState | Fw::LastState | Fw::AlternateState;

int32_t positionBits(const UIWidgetPtr& widget) { return widget->getStates() & kPositionBits; }

} // namespace

// An only child is first and last together. The alternate bit goes to odd places counted from 1:
// of three children the first and third have it, the second does not.
TEST_F(StatesTest, ChildPositionBitsFollowTheChildren)
{
    const UIWidgetPtr orphan = makeWidget("orphan");
    orphan->updateStates();
    EXPECT_EQ(positionBits(orphan), Fw::MiddleState);

    const UIWidgetPtr parent = makeWidget("parent");
    const UIWidgetPtr a = makeWidget("a");
    parent->addChild(a);
    poll();
    EXPECT_EQ(positionBits(a), Fw::FirstState | Fw::LastState | Fw::AlternateState);

    const UIWidgetPtr b = makeWidget("b");
    const UIWidgetPtr c = makeWidget("c");
    parent->addChild(b);
    parent->addChild(c);
    poll();
    EXPECT_EQ(positionBits(a), Fw::FirstState | Fw::AlternateState);
    EXPECT_EQ(positionBits(b), Fw::MiddleState);
    EXPECT_EQ(positionBits(c), Fw::LastState | Fw::AlternateState);

    // Reordering queues one recomputation, which the next poll runs.
    parent->lowerChild(c);
    // The old bits must still be there before the poll, which shows that lowerChild only queued
    // the work. The poll then sees the order c, a, b.
    EXPECT_EQ(positionBits(c), Fw::LastState | Fw::AlternateState);
    poll();
    EXPECT_EQ(positionBits(c), Fw::FirstState | Fw::AlternateState);
    EXPECT_EQ(positionBits(a), Fw::MiddleState);
    EXPECT_EQ(positionBits(b), Fw::LastState | Fw::AlternateState);

    // A widget that leaves its parent is in the middle of nothing again.
    parent->removeChild(b);
    // No poll runs in between, so removeChild itself must reset the bits.
    EXPECT_EQ(positionBits(b), Fw::MiddleState);
}

TEST_F(StatesTest, DisablingAndHidingReachEveryDescendant)
{
    // The second setEnabled(false) changes nothing and must raise nothing. The visibility handler
    // sits on the grandchild although child is the one hidden later, so its entries prove that the
    // change travels down.
    run(R"(
        events = {}
        parent = UIWidget.create()
        child = UIWidget.create()
        grandchild = UIWidget.create()
        parent:addChild(child)
        child:addChild(grandchild)
        function parent:onEnabled(value) table.insert(events, 'parent enabled ' .. tostring(value)) end
        function grandchild:onVisibilityChange(visible)
            table.insert(events, 'grandchild visible ' .. tostring(visible))
        end
        parent:setEnabled(false)
        parent:setEnabled(false)
    )");
    EXPECT_TRUE(eval<bool>("parent:isDisabled() and child:isDisabled() and grandchild:isDisabled()"));
    // Only the parent's own flag changed: a descendant stays explicitly enabled.
    EXPECT_TRUE(eval<bool>("grandchild:isExplicitlyEnabled() and not grandchild:isEnabled()"));
    EXPECT_FALSE(eval<bool>("grandchild:isActive()"));

    run(R"(
        parent:setDisabled(false)
        child:hide()
    )");
    EXPECT_TRUE(eval<bool>("grandchild:isEnabled() and child:isHidden() and grandchild:isHidden()"));
    EXPECT_TRUE(eval<bool>("not parent:isHidden() and parent:isVisible() and not grandchild:isVisible()"));
    run("child:show()");
    EXPECT_TRUE(eval<bool>("grandchild:isVisible()"));
    // Joining the list checks order and number together: five state calls, but four events,
    // because the repeated setEnabled is silent.
    EXPECT_EQ(eval<std::string>("table.concat(events, ', ')"),
              "parent enabled false, parent enabled true, grandchild visible false, grandchild visible true");
}

// Active is derived: a widget must be enabled and focused by its parent, and that parent must be
// active too. The root needs no focus, so breaking the chain there clears the bit below it.
TEST_F(StatesTest, ActiveNeedsAnEnabledFocusedChainToTheTop)
{
    const UIWidgetPtr root = makeWidget("root");
    const UIWidgetPtr panel = makeWidget("panel");
    const UIWidgetPtr button = makeWidget("button");
    root->updateStates();
    root->addChild(panel);
    panel->addChild(button);
    // addChild with the last-focus policy does not focus anything by itself.
    root->focusChild(panel, Fw::ActiveFocusReason);
    panel->focusChild(button, Fw::ActiveFocusReason);
    EXPECT_TRUE(root->isActive());
    EXPECT_TRUE(panel->isActive());
    EXPECT_TRUE(button->isActive());
    EXPECT_TRUE(button->isFocused());

    root->setEnabled(false);
    EXPECT_FALSE(panel->isActive());
    EXPECT_FALSE(button->isActive());
    // Focus survives the disabling, so enabling the root makes the chain active again without a
    // new focus call.
    root->setEnabled(true);
    EXPECT_TRUE(button->isActive());

    // Null clears root's focused child. Only the link from root to panel breaks, because each
    // parent keeps its own focused child.
    root->focusChild(nullptr, Fw::ActiveFocusReason);
    EXPECT_FALSE(panel->isFocused());
    EXPECT_FALSE(panel->isActive());
    EXPECT_FALSE(button->isActive());
    // The child is still its parent's focused child.
    EXPECT_TRUE(button->isFocused());
}

TEST_F(StatesTest, CheckedAndOnBelongToTheirSetters)
{
    run(R"(
        checks = {}
        w = UIWidget.create()
        function w:onCheckChange(value) table.insert(checks, tostring(value)) end
        w:setChecked(true)
        w:setChecked(true)
        w:setOn(true)
    )");
    const auto widget = eval<UIWidgetPtr>("w");
    // Recomputing must not clear these two bits: nothing in the tree determines them, so the
    // values given to setChecked and setOn would be lost.
    widget->updateState(Fw::CheckedState);
    widget->updateState(Fw::OnState);
    widget->updateStates();
    EXPECT_TRUE(eval<bool>("w:isChecked() and w:isOn()"));
    run("w:setChecked(false) w:setOn(false)");
    EXPECT_TRUE(eval<bool>("not w:isChecked() and not w:isOn()"));
    EXPECT_EQ(eval<std::string>("table.concat(checks, ' ')"), "true false");
}

// ---- State styles ----

namespace {

QXMLNodePtr block(const std::string& tag, const std::vector<std::pair<std::string, std::string>>& keys)
{
    QXMLNodePtr node = QXMLNode::createWithTag(tag);
    for (const auto& [key, value] : keys)
        node->writeAt(key, value);
    return node;
}

std::string keyOf(const QXMLNodePtr& style, const std::string& key)
{
    if (!style)
        return "<no state style>";
    const QXMLNodePtr node = style->get(key);
    return node ? node->value() : "<none>";
}

} // namespace

// The condition is split at spaces and each word must hold, with "!" negating one. Without words
// it always holds. An unknown word never holds, so its negation does, and letter case is ignored.
TEST_F(StatesTest, StateBlocksApplyWhenEveryWordHolds)
{
    struct Case
    {
        const char* condition;
        bool on;
        bool checked;
        bool applies;
    };
    const Case cases[] = {
        {"$on !checked", true, false, true},
        {"$on !checked", true, true, false},
        {"$on !checked", false, false, false},
        {"$", false, false, true},
        {"$  ", false, false, true},
        {"$unknown", true, true, false},
        {"$!unknown", false, false, true},
        {"$ON  Checked", true, true, true},
        {"$!on", false, false, true},
        {"$!on", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.condition) + (c.on ? " on" : "") + (c.checked ? " checked" : ""));
        const UIWidgetPtr widget = makeWidget();
        const QXMLNodePtr style = block("Widget", {{"color", "base"}});
        style->addChild(block(c.condition, {{"color", "state"}}));
        widget->setStyleFromNode(style);
        widget->setOn(c.on);
        widget->setChecked(c.checked);
        widget->updateStyle();
        // When the block does not hold, the key may be missing or back at "base": "$!on" applies
        // first, then setOn(true) restores the base value. Comparing with "state" covers both.
        EXPECT_EQ(keyOf(widget->getStateStyle(), "color") == "state", c.applies);
    }
}

// The state style holds what must be set to reach the new state, not the widget's full look. Base
// values enter it only for keys that a block had overridden, so opacity never appears.
TEST_F(StatesTest, LeavingAStateRestoresTheBaseKeysAndKeepsStateOnlyKeys)
{
    const UIWidgetPtr widget = makeWidget();
    const QXMLNodePtr style = block("Widget", {{"color", "white"}, {"opacity", "1"}});
    style->addChild(block("$on", {{"color", "red"}, {"icon", "star"}}));
    style->addChild(block("$on checked", {{"color", "green"}}));
    widget->setStyleFromNode(style);
    widget->updateStyle();
    EXPECT_EQ(keyOf(widget->getStateStyle(), "color"), "<none>");

    widget->setOn(true);
    EXPECT_EQ(keyOf(widget->getStateStyle(), "color"), "red");
    EXPECT_EQ(keyOf(widget->getStateStyle(), "icon"), "star");

    // The later active block wins a key both set.
    widget->setChecked(true);
    EXPECT_EQ(keyOf(widget->getStateStyle(), "color"), "green");

    widget->setChecked(false);
    widget->setOn(false);
    // The base value comes back; a key only the block had is not undone.
    EXPECT_EQ(keyOf(widget->getStateStyle(), "color"), "white");
    EXPECT_EQ(keyOf(widget->getStateStyle(), "icon"), "<none>");
    EXPECT_EQ(keyOf(widget->getStateStyle(), "opacity"), "<none>");
}

TEST_F(StatesTest, AnUnchangedBitDoesNotRecomputeTheStateStyle)
{
    const UIWidgetPtr widget = makeWidget();
    const QXMLNodePtr style = block("Widget", {});
    style->addChild(block("$on", {{"color", "red"}}));
    widget->setStyleFromNode(style);
    widget->setOn(true);
    // The checks compare node pointers because a recomputation replaces the node. Keeping the old
    // one here also stops a new node from getting its address.
    const QXMLNodePtr applied = widget->getStateStyle();
    ASSERT_TRUE(applied);
    widget->setOn(true);
    // The widget is not disabled, so this finds the bit unchanged and must leave the state style
    // alone.
    widget->updateState(Fw::DisabledState);
    EXPECT_EQ(widget->getStateStyle(), applied);
    widget->setOn(false);
    EXPECT_NE(widget->getStateStyle(), applied);
}

TEST_F(StatesTest, AStateChangeWhileAStyleIsAppliedWaitsForTheNextPoll)
{
    const UIWidgetPtr widget = makeWidget();
    const QXMLNodePtr style = block("Widget", {});
    style->addChild(block("$on", {{"color", "red"}}));
    widget->setStyleFromNode(style);

    // Setting the flag by hand puts the widget in the middle of a style application. The on bit
    // changes at once, but the state style is only marked as pending.
    widget->setFlag(UIWidget::FlagLoadingStyle, true);
    widget->setOn(true);
    // Setting the style computed the state style before "on" held.
    EXPECT_EQ(keyOf(widget->getStateStyle(), "color"), "<none>");
    EXPECT_TRUE(widget->hasFlag(UIWidget::FlagStateStylePending));
    widget->setFlag(UIWidget::FlagLoadingStyle, false);
    poll();
    EXPECT_FALSE(widget->hasFlag(UIWidget::FlagStateStylePending));
    EXPECT_EQ(keyOf(widget->getStateStyle(), "color"), "red");
}

TEST_F(StatesTest, AStateChangeMadeBySettingAStyleIsInTheStateStyleAtOnce)
{
    // The first style's auto-focus changes the focus bit while the keys are applied.
    const UIWidgetPtr parent = makeWidget("parent");
    // With this policy and no focused child yet, the first style focuses the widget. The "$focus"
    // block must already count when setStyleFromNode returns.
    parent->setAutoFocusPolicy(Fw::AutoFocusFirst);
    const UIWidgetPtr widget = makeWidget("row");
    parent->addChild(widget);
    const QXMLNodePtr style = block("Row", {{"color", "white"}});
    style->addChild(block("$focus", {{"color", "red"}}));
    widget->setStyleFromNode(style);

    ASSERT_TRUE(widget->isFocused());
    EXPECT_EQ(keyOf(widget->getStateStyle(), "color"), "red");
    // Nothing is left for the next poll to apply a second time.
    EXPECT_FALSE(widget->hasFlag(UIWidget::FlagStateStylePending));
    // Work left in the queue would make the poll build a new node, and the pointers would differ.
    const QXMLNodePtr applied = widget->getStateStyle();
    poll();
    EXPECT_EQ(widget->getStateStyle(), applied);

    // Outside the style's own application a change made while loading still waits for the poll.
    widget->setFlag(UIWidget::FlagLoadingStyle, true);
    // The flag is set without a running setStyleFromNode call that could finish the work at its
    // end, so the change has to be queued.
    widget->setOn(true);
    EXPECT_TRUE(widget->hasFlag(UIWidget::FlagStateStylePending));
    widget->setFlag(UIWidget::FlagLoadingStyle, false);
    poll();
    EXPECT_FALSE(widget->hasFlag(UIWidget::FlagStateStylePending));
}

TEST_F(StatesTest, AnErrorThatPassesThroughSettingAStyleLeavesNoMarkBehind)
{
    // Errors outside the standard family are not caught by the style application.
    struct Throwing : UIWidget
    {
        // An int is not derived from std::exception, so it passes handlers for that family and
        // leaves setStyleFromNode as thrown.
        void onStyleApply(const std::string&, const QXMLNodePtr&) override { throw 42; }
    };
    const auto widget = std::make_shared<Throwing>();
    // The style needs a key, because an empty one does not call onStyleApply.
    EXPECT_THROW(widget->setStyleFromNode(block("Widget", {{"color", "red"}})), int);
    EXPECT_FALSE(widget->hasFlag(UIWidget::FlagStateStyleFollows));
}

TEST_F(StatesTest, ADestroyedWidgetKeepsItsLastBitsAndIgnoresDeferredWork)
{
    const UIWidgetPtr parent = makeWidget("parent");
    const UIWidgetPtr child = makeWidget("child");
    parent->addChild(child);
    parent->updateChildrenIndexStates();
    // The index work queued above is still waiting when the parent is destroyed, so the poll meets
    // a destroyed widget. The local pointers keep both objects readable.
    parent->destroy();
    poll();
    EXPECT_FALSE(child->isDisabled());
    EXPECT_FALSE(child->isHidden());
    // A direct recomputation must be ignored as well, not just the queued one.
    child->updateState(Fw::HiddenState);
    EXPECT_FALSE(child->isHidden());
}
