// Fixture of the HTML document tests: module folders written into a temporary work directory, the
// widget system with qxui styles for the element kinds, g_html and the widget class on a real script
// state whose widget hooks record every call with its arguments, and checkers of the node sync.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/htmlbuildscripts.h"
#include "html/htmlmanager.h"
#include "html/htmlnode.h"
#include "platform/tempdir.h"
#include "resources/resourcemanager.h"
#include "ui/uimanager.h"
#include "ui/uitest.h"

namespace htmltest {

// The node children that have widgets are the nodes of the widget's children, in order.
inline ::testing::AssertionResult nodesFollowWidgets(const UIWidgetPtr& top)
{
    const std::string fault = nodeSyncFault(top);
    if (fault.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << fault;
}

class HtmlBuildTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        uibindings::registerHtml();
        g_resources.init("html_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_tmp.path().string()));
        g_ui.init();
        write("ui/styles.qxui", kStyles);
        ASSERT_TRUE(g_ui.importStyle("/ui/styles.qxui"));
        run(kRecorder);
        m_parent = makeWidget("parent");
        g_ui.getRootWidget()->addChild(m_parent);
        setGlobal("parent", m_parent);
    }

    void TearDown() override
    {
        m_parent.reset();
        g_html.destroyDocuments();
        run("keptGroups = nil");
        UIWidget::discardHtmlUpdates();
        g_ui.clearStyles();
        g_ui.terminate();
        UiTest::TearDown();
        g_resources.terminate();
    }

    void write(const std::string& name, const std::string& text) { m_tmp.write(name, text); }
    // A module file at /modules/<module>/<file>.
    void writeModule(const std::string& module, const std::string& file, const std::string& text)
    {
        write("modules/" + module + "/" + file, text);
    }

    // Loads a document written for the test into m_parent.
    uint32_t loadText(const std::string& text, const std::string& module = "m")
    {
        writeModule(module, "page.html", text);
        return g_html.load(module, "page.html", m_parent);
    }

    std::vector<std::string> calls()
    {
        std::vector<std::string> result;
        g_lua.getGlobal("calls");
        const int count = static_cast<int>(lua_objlen(g_lua.getState(), -1));
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(g_lua.getState(), -1, i);
            result.push_back(g_lua.popString());
        }
        g_lua.pop();
        return result;
    }

    std::vector<std::string> callsOf(const std::string& field)
    {
        std::vector<std::string> result;
        for (const std::string& call : calls())
            if (call.starts_with(field + "|"))
                result.push_back(call);
        return result;
    }

    void clearCalls() { run("calls = {}"); }

    static HtmlNodePtr nodeOf(const UIWidgetPtr& widget)
    {
        return std::dynamic_pointer_cast<HtmlNode>(widget->getHtmlNode());
    }

    std::vector<std::string> childIds(const UIWidgetPtr& widget) const
    {
        std::vector<std::string> ids;
        for (const UIWidgetPtr& child : widget->getChildren())
            ids.push_back(child->getId());
        return ids;
    }

    TempDir m_tmp;
    UIWidgetPtr m_parent;
};

} // namespace htmltest
