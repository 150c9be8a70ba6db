// Differential checks on pages laid out with what data/html ships (its fonts, widget style and
// default sheet): a page loaded under a parent of 256 x 256 and edited must lay out as a fresh
// build of the markup it ended with (given the same calls the markup does not hold), and as a pass
// forced over every widget. With real text a run has its size, which is where an edited page that
// keeps an old width shows it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "html/htmldom.h"
#include "html/htmlfreshbuild.h"
#include "html/shippedhtmlfixture.h"

namespace htmltest {

class HtmlWidthDiffTest : public ShippedHtmlTest
{
protected:
    // What a test makes on a page that its markup does not hold; given the element of an id.
    using Calls = std::function<void(const std::function<UIWidgetPtr(const std::string&)>& byId)>;

    void SetUp() override
    {
        ShippedHtmlTest::SetUp();
        m_parent = makeWidget("editedParent");
        g_ui.getRootWidget()->addChild(m_parent);
        m_parent->setRect(Rect(0, 0, kRootSize, kRootSize));
    }

    void TearDown() override
    {
        if (m_page)
            g_html.destroy(m_page);
        m_parent->destroy();
        m_parent.reset();
        ShippedHtmlTest::TearDown();
    }

    // Loads the page (a sheet, then the markup in <html>) under the test's parent and settles it.
    ::testing::AssertionResult loadEdited(const std::string& markup)
    {
        if (m_page)
            g_html.destroy(m_page);
        settle();
        m_tmp.write("modules/page/edited.html", markup);
        m_page = g_html.load("page", "edited.html", m_parent);
        if (m_page == 0 || !m_parent->hasChildren())
            return ::testing::AssertionFailure() << "the page did not load or built nothing";
        settle();
        return ::testing::AssertionSuccess();
    }

public:
    // The element of that id on the edited page.
    UIWidgetPtr W(const std::string& id) const
    {
        const UIWidgetPtr widget = find(m_parent, id);
        EXPECT_TRUE(widget) << "no element '" << id << "'";
        return widget;
    }

protected:
    // The markup the edited page holds now, as its nodes write it, after `sheet`.
    std::string markupNow(const std::string& sheet = {}) const
    {
        std::string text;
        for (const UIWidgetPtr& top : m_parent->getChildren())
            if (top->getHtmlNode())
                text += top->getHtmlNode()->getOuterHTML();
        return sheet + (text.starts_with("<html") ? text : "<html>" + text + "</html>");
    }

    // The edited page against a fresh build of `markup` (by default what its nodes hold now, after
    // `sheet`) given `calls` before its first pass.
    ::testing::AssertionResult matchesFresh(const std::string& sheet = {}, const Calls& calls = {},
                                            const std::string& markup = {})
    {
        settle();
        const UIWidgetPtr fresh = makeWidget("freshParent");
        g_ui.getRootWidget()->addChild(fresh);
        fresh->setRect(m_parent->getRect());
        m_tmp.write("modules/page/fresh.html", markup.empty() ? markupNow(sheet) : markup);
        const uint32_t id = g_html.load("page", "fresh.html", fresh);
        if (id == 0) {
            fresh->destroy();
            return ::testing::AssertionFailure() << "the fresh page did not load";
        }
        if (calls)
            calls([&fresh](const std::string& name) { return find(fresh, name); });
        settle();
        ::testing::AssertionResult result = sameLayoutBelow(m_parent, fresh);
        g_html.destroy(id);
        fresh->destroy();
        settle();
        return result;
    }

    // Every widget of the edited page marked for both passes and settled again: each visible one
    // keeps its rectangle.
    ::testing::AssertionResult matchesForced()
    {
        settle();
        std::vector<UIWidgetPtr> before;
        collect(m_parent, before);
        std::vector<Rect> rects;
        for (const UIWidgetPtr& widget : before)
            rects.push_back(widget->getRect());
        for (const UIWidgetPtr& widget : before)
            if (!widget->isDestroyed()) {
                widget->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
                widget->scheduleHtmlUpdate(UIWidget::FlagHtmlLayoutDirty);
            }
        settle();
        for (size_t i = 0; i < before.size(); ++i)
            if (before[i]->isVisible() && rects[i] != before[i]->getRect())
                return ::testing::AssertionFailure() << "widget " << i << " in tree order (" << before[i]->getId()
                                                     << "): " << describeRect(rects[i], Point()) << ", after a forced pass "
                                                     << describeRect(before[i]->getRect(), Point());
        return ::testing::AssertionSuccess();
    }

    static UIWidgetPtr find(const UIWidgetPtr& under, const std::string& id)
    {
        for (const UIWidgetPtr& top : under->getChildren()) {
            if (top->getId() == id)
                return top;
            if (const UIWidgetPtr found = htmldom::querySelector(top.get(), "#" + id))
                return found;
        }
        return nullptr;
    }

    static void collect(const UIWidgetPtr& widget, std::vector<UIWidgetPtr>& out)
    {
        for (const UIWidgetPtr& child : widget->getChildren()) {
            out.push_back(child);
            collect(child, out);
        }
    }

    UIWidgetPtr m_parent;
    uint32_t m_page = 0;
};

} // namespace htmltest
