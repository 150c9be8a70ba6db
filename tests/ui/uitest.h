// Fixture for the widget tests: a fresh script state with the widget classes, the logic dispatcher
// running, and a checker of the tree's invariants.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/eventdispatcher.h"
#include "bindings/frameworkbindings.h"
#include "script/luatest.h"
#include "ui/uianchorlayout.h"
#include "bindings/uibindings.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

// Every widget of the subtree: its children's indexes are their 1-based positions, each child links
// back to it and occurs once, and each child id is found under that id among the children.
inline ::testing::AssertionResult treeIsConsistent(const UIWidgetPtr& root)
{
    std::vector<UIWidgetPtr> pending{root};
    std::set<const UIWidget*> seen;
    while (!pending.empty()) {
        const UIWidgetPtr widget = pending.back();
        pending.pop_back();
        if (!seen.insert(widget.get()).second)
            return ::testing::AssertionFailure() << "widget '" << widget->getId() << "' is reached twice";
        const auto& children = widget->getChildren();
        if (!children.empty() && !widget->getLayout())
            return ::testing::AssertionFailure() << "'" << widget->getId() << "' has children but no layout";
        for (size_t i = 0; i < children.size(); ++i) {
            const UIWidgetPtr& child = children[i];
            if (child->getParent() != widget)
                return ::testing::AssertionFailure() << "'" << child->getId() << "' does not link back to '"
                                                     << widget->getId() << "'";
            if (child->getChildIndex() != static_cast<int>(i + 1))
                return ::testing::AssertionFailure() << "'" << child->getId() << "' has index "
                                                     << child->getChildIndex() << " at position " << i + 1;
            const UIWidgetPtr byId = widget->getChildById(child->getId());
            if (!byId || byId->getId() != child->getId() || byId->getParent() != widget)
                return ::testing::AssertionFailure() << "id '" << child->getId() << "' is not found under '"
                                                     << widget->getId() << "'";
            if (child->isDestroyed())
                return ::testing::AssertionFailure() << "destroyed '" << child->getId() << "' is still a child";
            pending.push_back(child);
        }
    }
    return ::testing::AssertionSuccess();
}

class UiTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        g_dispatcher.init(1);
        // Widgets hand back dispatcher events, whose class the framework's list registers.
        frameworkbindings::registerEvent();
        uibindings::registerUIManager();
        uibindings::registerWidgets();
        // A failure that an earlier test logged is logged again in this one.
        g_ui.forgetStyleFailures();
    }

    void TearDown() override
    {
        // A widget that had children is held by them and by its layout until it is destroyed, so
        // whatever a test leaves standing is destroyed here: the native widgets it made and the
        // widgets its scripts keep in globals.
        for (const UIWidgetPtr& widget : m_made)
            if (!widget->isDestroyed())
                widget->destroy();
        m_made.clear();
        run(R"(
            for name, value in pairs(_G) do
                if type(value) == 'userdata' and value.isDestroyed and not value:isDestroyed() then
                    value:destroy()
                end
            end
        )");
        g_dispatcher.poll();
        g_dispatcher.shutdown();
        LuaTest::TearDown();
    }

    static void poll() { g_dispatcher.poll(); }

    UIWidgetPtr makeWidget(const std::string& id = {}, const Rect& rect = {})
    {
        UIWidgetPtr widget = UIWidget::create();
        m_made.push_back(widget);
        if (!id.empty())
            widget->setId(id);
        if (rect.isValid())
            widget->setRect(rect);
        return widget;
    }

    std::vector<UIWidgetPtr> m_made;

    // Hands a native widget to the scripts as a global.
    static void setGlobal(const std::string& name, const UIWidgetPtr& widget)
    {
        g_lua.pushScriptObject(widget);
        g_lua.setGlobal(name);
    }
};
