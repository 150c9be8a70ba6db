// The widget system's life: the root widget, its size, and what is released at the end.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ui/uimanager.h"
#include "ui/uitest.h"

namespace {

using ManagerTest = UiTest;

} // namespace

// The test's own pointer to the root keeps the object alive past terminate(), so its destroyed
// flag can still be read while the manager already returns null for all three getters.
TEST_F(ManagerTest, InitMakesARelativeRootThatReceivesInput)
{
    g_ui.init();
    const UIWidgetPtr root = g_ui.getRootWidget();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getId(), "root");
    EXPECT_EQ(root->getPositionType(), PositionType::Relative);
    EXPECT_EQ(g_ui.getMouseReceiver(), root);
    EXPECT_EQ(g_ui.getKeyboardReceiver(), root);

    g_ui.resizeRoot({800, 600});
    EXPECT_EQ(root->getRect(), Rect(0, 0, 800, 600));
    g_ui.terminate();
    EXPECT_TRUE(root->isDestroyed());
    EXPECT_EQ(g_ui.getRootWidget(), nullptr);
    EXPECT_EQ(g_ui.getMouseReceiver(), nullptr);
    EXPECT_EQ(g_ui.getKeyboardReceiver(), nullptr);
}

TEST_F(ManagerTest, AfterTerminateNoWidgetNobodyHoldsStaysAlive)
{
    g_ui.init();
    // Weak pointers watch the widgets without owning them; a shared pointer here would itself keep
    // them alive and fail the test.
    std::vector<std::weak_ptr<UIWidget>> watched{g_ui.getRootWidget()};
    // The global is how the script reaches the root. It is an owner too, so the script sets it to
    // nil at its end.
    setGlobal("root", g_ui.getRootWidget());
    run(R"(
        local panel = UIWidget.create()
        panel:setId('panel')
        root:addChild(panel)
        for i = 1, 5 do
            local w = UIWidget.create()
            w:setId('w' .. i)
            panel:addChild(w)
            w:fill('parent')
            w:setX(i)
        end
        panel:resize(50, 50)
        root = nil
    )");
    for (const UIWidgetPtr& widget : g_ui.getRootWidget()->recursiveGetChildren())
        watched.emplace_back(widget);
    // Seven is the root, the panel and its five children; a smaller number would mean that the
    // test watches too little.
    ASSERT_EQ(watched.size(), 7u);
    g_ui.terminate();
    // Deferred events may still hold widgets, so they run before the collections. A finalizer run
    // by the first collection can drop references that only the second one can follow up.
    poll();
    lua_gc(g_lua.getState(), LUA_GCCOLLECT, 0);
    lua_gc(g_lua.getState(), LUA_GCCOLLECT, 0);
    for (const auto& weak : watched)
        EXPECT_TRUE(weak.expired());
}

TEST_F(ManagerTest, ADestroyedSubtreeIsReleasedOnceTheDeferredEventsRan)
{
    g_ui.init();
    std::weak_ptr<UIWidget> parentWatch;
    std::weak_ptr<UIWidget> childWatch;
    {
        // Made here, not by the fixture, which would keep them to the end of the test.
        const UIWidgetPtr parent = UIWidget::create();
        const UIWidgetPtr child = UIWidget::create();
        parent->setId("parent");
        child->setId("child");
        parent->setRect(Rect(0, 0, 10, 10));
        g_ui.getRootWidget()->addChild(parent);
        parent->addChild(child);
        // The anchor and the move leave deferred work behind, so destroy() below meets a subtree
        // with events still pending.
        child->centerIn("parent");
        child->move(3, 3);
        parentWatch = parent;
        childWatch = child;
        parent->destroy();
    }
    // The pending notifications and the move still hold the widgets.
    EXPECT_FALSE(childWatch.expired());
    poll();
    // Script userdata made for the widgets' events are owners too until collected.
    lua_gc(g_lua.getState(), LUA_GCCOLLECT, 0);
    EXPECT_TRUE(parentWatch.expired());
    EXPECT_TRUE(childWatch.expired());
    g_ui.terminate();
}

TEST_F(ManagerTest, ScriptsSeeWhetherADispatcherEventHasRun)
{
    // The event is queued but not run until poll(), so the script reads false before it and true
    // after it from the same object.
    const EventPtr event = g_dispatcher.addEvent([] {});
    g_lua.pushScriptObject(event);
    g_lua.setGlobal("event");
    EXPECT_FALSE(eval<bool>("event:isExecuted()"));
    poll();
    EXPECT_TRUE(eval<bool>("event:isExecuted()"));
}
