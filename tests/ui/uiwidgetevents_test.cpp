// The event slots' results as the input walks read them, the deferred shader lookup and the
// temporary layout hold.
#include <gtest/gtest.h>

#include <string>

#include "ui/uilayout.h"
#include "ui/uitest.h"

namespace {

using EventsTest = UiTest;

} // namespace

// Handled follows Lua's own truth rule, where only nil and false are false, so 0 and 'yes' both
// count. A handler that raises an error counts as not handled.
TEST_F(EventsTest, OnlyATrueFirstResultCountsAsHandled)
{
    struct Case
    {
        const char* handler;
        bool handled;
    };
    const Case cases[] = {
        {"nil", false},
        {"function() end", false},
        {"function() return nil end", false},
        {"function() return false end", false},
        {"function() return 0 end", true},
        {"function() return true end", true},
        {"function() error('broken handler') end", false},
        {"function() return 'yes' end", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        // The text is pasted in as the assigned value, so the "nil" row leaves the widget with no
        // handler at all.
        run(std::string("w = UIWidget.create() w.onKeyDown = ") + c.handler);
        EXPECT_EQ(eval<UIWidgetPtr>("w")->propagateOnKeyDown(1, 0), c.handled);
        run("w:destroy()");
    }
}

TEST_F(EventsTest, ShaderNamesAreLookedUpAtTheNextPoll)
{
    const UIWidgetPtr widget = makeWidget();
    // Setting a name gives no shader by itself, and an unknown name still gives none after the
    // poll has looked it up.
    widget->setShader("no such shader");
    EXPECT_FALSE(widget->hasShader());
    poll();
    EXPECT_FALSE(widget->hasShader());
    widget->setShader("");
    EXPECT_FALSE(widget->hasShader());
}

TEST_F(EventsTest, ATemporaryLayoutHoldEndsAtTheNextPoll)
{
    const UIWidgetPtr parent = makeWidget("parent", Rect(0, 0, 100, 100));
    const UIWidgetPtr child = makeWidget("child");
    // Without a layout there is nothing to hold.
    parent->disableUpdateTemporarily();
    EXPECT_FALSE(parent->hasFlag(UIWidget::FlagLayoutHeldTemporarily));

    parent->addChild(child);
    // The second call must not add a hold of its own, because the poll gives back just one and the
    // layout would stay disabled.
    parent->disableUpdateTemporarily();
    parent->disableUpdateTemporarily();
    ASSERT_TRUE(parent->getLayout());
    EXPECT_TRUE(parent->getLayout()->isUpdateDisabled());
    // The anchors are set now, but the held layout leaves the child's rectangle alone until the
    // poll.
    child->fill("parent");
    EXPECT_NE(child->getRect(), parent->getRect());
    poll();
    // One hold, released once, and the update it held back runs.
    EXPECT_FALSE(parent->getLayout()->isUpdateDisabled());
    EXPECT_FALSE(parent->hasFlag(UIWidget::FlagLayoutHeldTemporarily));
    EXPECT_EQ(child->getRect(), parent->getRect());
}
