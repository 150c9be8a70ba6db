// Fixture of the differential tests on the shipped work directory: a page loaded with the shipped
// fonts and default sheet (so text runs have their real sizes), edited by the test, and compared
// with a fresh build of the markup it ended with and with a pass forced over every widget of it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "htmlfreshbuild.h"
#include "shippedhtmlfixture.h"

namespace htmltest {

class TableDiffTest : public ShippedHtmlTest
{
protected:
    // Loads the page (sheet and markup) under a parent of the root's rectangle and settles it; a
    // page loaded before is destroyed first.
    UIWidgetPtr loadEdited(const std::string& html)
    {
        destroyEdited();
        if (!m_edited) {
            m_edited = makeWidget("edited");
            g_ui.getRootWidget()->addChild(m_edited);
            m_edited->setRect(Rect(0, 0, kRootSize, kRootSize));
        }
        m_tmp.write("modules/page/edited.html", html);
        m_editedId = g_html.load("page", "edited.html", m_edited);
        EXPECT_GT(m_editedId, 0u) << "the page did not load";
        settle();
        return m_edited;
    }

    // The widget of the element of that id in the edited page.
    UIWidgetPtr edited(const std::string& id) const
    {
        const UIWidgetPtr widget = m_edited ? m_edited->recursiveGetChildById(id) : nullptr;
        EXPECT_TRUE(widget) << "no widget '" << id << "' in the edited page";
        return widget;
    }

    // The edited page, settled, lays out as `html` loaded fresh beside it.
    ::testing::AssertionResult matchesFresh(const std::string& html)
    {
        settle();
        const UIWidgetPtr fresh = makeWidget("fresh");
        g_ui.getRootWidget()->addChild(fresh);
        fresh->setRect(m_edited->getRect());
        m_tmp.write("modules/page/fresh.html", html);
        const uint32_t id = g_html.load("page", "fresh.html", fresh);
        if (id == 0) {
            fresh->destroy();
            return ::testing::AssertionFailure() << "the fresh page did not load";
        }
        settle();
        ::testing::AssertionResult result = sameLayoutBelow(m_edited, fresh);
        g_html.destroy(id);
        fresh->destroy();
        settle();
        return result;
    }

    // Every widget of the edited page marked for both passes and settled again keeps its rectangle.
    ::testing::AssertionResult matchesForcedPass()
    {
        settle();
        std::vector<UIWidgetPtr> before;
        collectBelow(m_edited, before);
        std::vector<Rect> rects;
        for (const UIWidgetPtr& widget : before) {
            rects.push_back(widget->getRect());
            widget->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
            widget->scheduleHtmlUpdate(UIWidget::FlagHtmlLayoutDirty);
        }
        settle();
        for (size_t i = 0; i < before.size(); ++i)
            if (before[i]->isVisible() && rects[i] != before[i]->getRect())
                return ::testing::AssertionFailure()
                       << "widget " << i << " in tree order (" << nodeName(before[i]) << "): " << describeRect(rects[i], Point()) << ", after a forced pass "
                       << describeRect(before[i]->getRect(), Point());
        return ::testing::AssertionSuccess();
    }

    void destroyEdited()
    {
        if (m_editedId == 0)
            return;
        g_html.destroy(m_editedId);
        m_editedId = 0;
        settle();
    }

    static std::string nodeName(const UIWidgetPtr& widget)
    {
        const HtmlNodePtr node = std::dynamic_pointer_cast<HtmlNode>(widget->getHtmlNode());
        if (!node)
            return widget->getId();
        return node->tag.empty() ? "'" + widget->getText() + "'" : node->tag + "#" + node->getAttr("id");
    }

    static void collectBelow(const UIWidgetPtr& widget, std::vector<UIWidgetPtr>& out)
    {
        for (const UIWidgetPtr& child : widget->getChildren()) {
            out.push_back(child);
            collectBelow(child, out);
        }
    }

    UIWidgetPtr m_edited;
    uint32_t m_editedId = 0;
};

} // namespace htmltest
