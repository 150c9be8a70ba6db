// Focus within a parent, the lock list, the child order operations and the state setters that move
// the focus, on a real script state with handlers recording what they got.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/uimanager.h"
#include "ui/uitest.h"

namespace {

// The newline after each message keeps a phrase from matching across two of them when the joined
// text is counted.
std::string joined(const LogCapture& log)
{
    std::string all;
    for (const std::string& message : log.messages())
        all += message + "\n";
    return all;
}

class FocusTest : public UiTest
{
protected:
    // A parent "p" with children c1..cN, all globals of the script.
    void makeRow(int count)
    {
        // The parent's entries read "child new old reason", so "child c1 nil 2" means that c1 took
        // the focus from nobody with reason 2.
        std::string code = "p = UIWidget.create() p:setId('p') events = {}\n"
                           "function p:onChildFocusChange(new, old, reason)\n"
                           "  table.insert(events, 'child ' .. (new and new:getId() or 'nil') .. ' ' ..\n"
                           "    (old and old:getId() or 'nil') .. ' ' .. reason)\n"
                           "end\n";
        // The names are script globals, so a later makeRow in the same test replaces the row. A
        // child's own entries read "c1 true 2".
        for (int i = 1; i <= count; ++i) {
            const std::string name = "c" + std::to_string(i);
            code += name + " = UIWidget.create() " + name + ":setId('" + name + "') p:addChild(" + name + ")\n";
            code += "function " + name + ":onFocusChange(focused, reason)\n"
                    "  table.insert(events, self:getId() .. ' ' .. tostring(focused) .. ' ' .. reason)\nend\n";
        }
        run(code);
    }

    std::string events() { return eval<std::string>("table.concat(events, ', ')"); }
    void clearEvents() { run("events = {}"); }
    std::string focused()
    {
        // An absent child becomes the text 'nil', so the result is a string in either case.
        return eval<std::string>("p:getFocusedChild() and p:getFocusedChild():getId() or 'nil'");
    }
    std::string order()
    {
        // The loop is wrapped in a function called on the spot, which turns it into a single
        // expression for eval.
        return eval<std::string>("(function() local t = {} for _, c in ipairs(p:getChildren()) do "
                                 "t[#t+1] = c:getId() end return table.concat(t, ' ') end)()");
    }
};

} // namespace

// The expected lists fix the order as well as the content: the child gaining the focus hears
// first, then the one losing it, then the parent.
TEST_F(FocusTest, FocusChangesRaiseTheEventsOnBothChildrenAndTheParent)
{
    makeRow(2);
    run("p:focusChild(c1, 2)");
    EXPECT_EQ(events(), "c1 true 2, child c1 nil 2");
    clearEvents();
    // Focusing the child that already has the focus raises no events.
    run("p:focusChild(c1, 2)");
    EXPECT_EQ(events(), "");
    run("p:focusChild(c2, 0)");
    EXPECT_EQ(events(), "c2 true 0, c1 false 0, child c2 c1 0");
    // The reason is stored on the child that lost the focus too: c1 had 2 from gaining it and now
    // has 0.
    EXPECT_TRUE(eval<bool>("c2:isFocused() and not c1:isFocused() and c1:getLastFocusReason() == 0"));
    clearEvents();
    run("p:focusChild(nil, 7)");
    EXPECT_EQ(events(), "c2 false 7, child nil c2 7");
    EXPECT_EQ(focused(), "nil");
    EXPECT_EQ(eval<int>("c2:getLastFocusReason()"), 7);

    LogCapture log;
    run("p:focusChild(UIWidget.create(), 2)");
    EXPECT_TRUE(log.contains("Attempt to focus an unknown child in a UIWidget"));
    EXPECT_EQ(focused(), "nil");
}

TEST_F(FocusTest, NextAndPreviousSkipIneligibleChildren)
{
    // The setup runs on a fresh row, then the call, and expected is the id of the child focused
    // afterwards. The boolean in the call says whether the search may wrap around the end.
    struct Case
    {
        const char* setup;
        const char* call;
        const char* expected;
    };
    // Five children; c2 hidden, c4 unfocusable in every case unless the setup says otherwise.
    const Case cases[] = {
        {"", "p:focusNextChild(2, false)", "c1"},
        {"p:focusChild(c1, 2)", "p:focusNextChild(2, false)", "c3"},
        {"p:focusChild(c3, 2)", "p:focusNextChild(2, false)", "c5"},
        {"p:focusChild(c5, 2)", "p:focusNextChild(2, false)", "c5"},
        {"p:focusChild(c5, 2)", "p:focusNextChild(2, true)", "c1"},
        {"p:focusChild(c5, 2) c1:setEnabled(false)", "p:focusNextChild(2, true)", "c3"},
        // Only the child's own enabled flag counts.
        {"p:focusChild(c5, 2) p:setEnabled(false)", "p:focusNextChild(2, true)", "c1"},
        {"", "p:focusPreviousChild(2, false)", "c5"},
        {"p:focusChild(c3, 2)", "p:focusPreviousChild(2, false)", "c1"},
        {"p:focusChild(c1, 2)", "p:focusPreviousChild(2, false)", "c1"},
        {"p:focusChild(c1, 2)", "p:focusPreviousChild(2, true)", "c5"},
        {"p:focusChild(c1, 2) c5:setFocusable(false)", "p:focusPreviousChild(2, true)", "c3"},
        {"p:focusChild(c3, 2) c1:setEnabled(false) c5:hide()", "p:focusPreviousChild(2, true)", "c3"},
    };
    // In the last case the search backwards from c3 meets c2 hidden, c1 disabled, c5 hidden and c4
    // unfocusable, so it comes round to c3 and the focus stays there.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setup) + " / " + c.call);
        makeRow(5);
        // The common state comes before the case's own setup, so a setup can build on it or
        // override it.
        run("c2:hide() c4:setFocusable(false)");
        run(c.setup);
        run(c.call);
        EXPECT_EQ(focused(), c.expected);
        run("p:destroy()");
    }
}

// Locks form a list ordered by recency. The newest locked child is enabled and focused while its
// siblings are disabled, and unlocking it hands that place to the one locked before it.
TEST_F(FocusTest, LocksLeaveOnlyTheMostRecentLockEnabled)
{
    makeRow(3);
    run("p:lockChild(c1) p:lockChild(c2)");
    EXPECT_TRUE(eval<bool>("not c1:isEnabled() and c2:isEnabled() and not c3:isEnabled()"));
    EXPECT_EQ(focused(), "c2");
    EXPECT_TRUE(eval<bool>("p:isChildLocked(c1) and p:isChildLocked(c2) and not p:isChildLocked(c3)"));

    run("c2:unlock()");
    EXPECT_TRUE(eval<bool>("c1:isEnabled() and not c2:isEnabled() and not c3:isEnabled()"));
    EXPECT_EQ(focused(), "c1");
    // With the last lock gone every child is enabled again, including c3, which was never locked.
    run("p:unlockChild(c1)");
    EXPECT_TRUE(eval<bool>("c1:isEnabled() and c2:isEnabled() and c3:isEnabled()"));
    EXPECT_FALSE(eval<bool>("p:isChildLocked(c1)"));

    // Locking a locked child again makes it the most recent lock.
    run("p:lockChild(c1) p:lockChild(c2) p:lockChild(c1) p:unlockChild(c1)");
    // c1 was locked both before and after c2. Once it is unlocked, c2 is the most recent lock
    // left.
    EXPECT_TRUE(eval<bool>("not c1:isEnabled() and c2:isEnabled()"));
    EXPECT_EQ(focused(), "c2");

    LogCapture log;
    run("p:lockChild(UIWidget.create()) p:unlockChild(UIWidget.create()) p:unlockChild(c3)");
    // One message for each of the two strangers. Unlocking c3, a child that holds no lock, adds
    // none, and the lock on c2 stands.
    EXPECT_EQ(countOf(joined(log), "cannot find child"), 2);
    EXPECT_TRUE(eval<bool>("c2:isEnabled() and p:isChildLocked(c2)"));
}

TEST_F(FocusTest, ChildOrderOperations)
{
    makeRow(4);
    const UIWidgetPtr parent = eval<UIWidgetPtr>("p");
    // Lowering the first child, like raising the last one further down, changes nothing.
    run("p:lowerChild(c1)");
    EXPECT_EQ(order(), "c1 c2 c3 c4");
    run("c3:lower()");
    EXPECT_EQ(order(), "c3 c1 c2 c4");
    run("p:raiseChild(c4)");
    EXPECT_EQ(order(), "c3 c1 c2 c4");
    run("c1:raise()");
    EXPECT_EQ(order(), "c3 c2 c4 c1");
    EXPECT_TRUE(treeIsConsistent(parent));

    run("p:moveChildToIndex(c1, 1)");
    EXPECT_EQ(order(), "c1 c3 c2 c4");
    // The index is the place the child ends up in: c3 goes from 2 to 4, and c2 and c4 each move
    // one place forward.
    run("p:moveChildToIndex(c3, 4)");
    EXPECT_EQ(order(), "c1 c2 c4 c3");
    EXPECT_TRUE(treeIsConsistent(parent));

    {
        LogCapture log;
        // Four children make 1 to 4 the valid indexes, so 0 and 5 are the nearest ones outside.
        // Both are logged and leave the order alone.
        run("p:moveChildToIndex(c1, 0) p:moveChildToIndex(c1, 5)");
        EXPECT_TRUE(log.contains("moving c1 to index 0 on p"));
        EXPECT_TRUE(log.contains("moving c1 to index 5 on p"));
        EXPECT_EQ(order(), "c1 c2 c4 c3");
    }

    run("p:reorderChildren({c4, c3, c2, c1})");
    EXPECT_EQ(order(), "c4 c3 c2 c1");
    EXPECT_TRUE(treeIsConsistent(parent));
    {
        LogCapture log;
        run("p:reorderChildren({c4, c3, c2})");
        EXPECT_TRUE(log.contains("Invalid parameter for reorderChildren"));
        // A list of the right length that is not the children would break the tree.
        run("p:reorderChildren({c4, c3, c2, UIWidget.create()})");
        // The length is right, but c2 stands twice and c1 is absent, so comparing lengths or
        // asking whether each entry is a child would not catch it.
        run("p:reorderChildren({c4, c3, c2, c2})");
        EXPECT_EQ(countOf(joined(log), "Invalid parameter for reorderChildren"), 3);
        EXPECT_EQ(order(), "c4 c3 c2 c1");
        EXPECT_TRUE(treeIsConsistent(parent));
    }
    poll();
    // The order is c4, c3, c2, c1, so the odd indexes 1 and 3 belong to c4 and c2.
    EXPECT_TRUE(eval<bool>("c4:isFirst() and c1:isLast() and c3:isMiddle() and c4:isAlternate() and c2:isAlternate()"));
}

TEST_F(FocusTest, HidingOrUnfocusingTheFocusedChildMovesTheFocusBack)
{
    makeRow(3);
    run("p:focusChild(c1, 2) c1:hide()");
    // Wraps past the first child to the last.
    EXPECT_EQ(focused(), "c3");
    // The search goes backwards from c3 and finds c2 at once, with no wrap.
    run("c3:setFocusable(false)");
    EXPECT_EQ(focused(), "c2");

    // A widget that becomes focusable takes the focus of a parent that has none.
    run("p:focusChild(nil, 2) c3:setFocusable(true)");
    EXPECT_EQ(focused(), "c3");
    // With the policy set to 0, becoming focusable no longer takes the free focus. c2 is made
    // unfocusable first so that the second call is a real change.
    run("p:focusChild(nil, 2) p:setAutoFocusPolicy(0) c2:setFocusable(false) c2:setFocusable(true)");
    EXPECT_EQ(focused(), "nil");
}

TEST_F(FocusTest, MousePressFocusesTheFocusableChainToTheRoot)
{
    run(R"(
        root = UIWidget.create() root:setId('root')
        panel = UIWidget.create() panel:setId('panel') root:addChild(panel)
        box = UIWidget.create() box:setId('box') panel:addChild(box)
        button = UIWidget.create() button:setId('button') box:addChild(button)
        box:setFocusable(false)
    )");
    // The walk goes from button up to root, focusing each focusable widget in its parent. The box
    // cannot take the focus, so panel has no focused child, yet the walk goes on and focuses panel
    // in root.
    eval<UIWidgetPtr>("button")->focusByMouse();
    EXPECT_TRUE(eval<bool>("box:getFocusedChild() == button and button:getLastFocusReason() == 0"));
    EXPECT_TRUE(eval<bool>("panel:getFocusedChild() == nil and root:getFocusedChild() == panel"));
}

TEST_F(FocusTest, GrabsTakeAndGiveBackTheReceivers)
{
    // The root widget is read from g_ui after init. The checks below are EXPECTs, which do not end
    // the test when they fail, so terminate at the end is still reached.
    g_ui.init();
    const UIWidgetPtr root = g_ui.getRootWidget();
    setGlobal("root", root);
    run("w = UIWidget.create() root:addChild(w) other = UIWidget.create() root:addChild(other)");
    run("w:grabMouse() w:grabKeyboard()");
    EXPECT_TRUE(eval<bool>("g_ui.isMouseGrabbed() and g_ui.isKeyboardGrabbed()"));
    // Only the widget that holds a grab can give it back, so the calls from other change nothing.
    run("other:ungrabMouse() other:ungrabKeyboard()");
    EXPECT_TRUE(eval<bool>("g_ui.isMouseGrabbed() and g_ui.isKeyboardGrabbed()"));
    run("w:ungrabMouse() w:ungrabKeyboard()");
    EXPECT_FALSE(eval<bool>("g_ui.isMouseGrabbed() or g_ui.isKeyboardGrabbed()"));
    EXPECT_TRUE(eval<bool>("g_ui.getRootWidget() == root"));
    g_ui.terminate();
}
