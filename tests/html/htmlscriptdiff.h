// Pages laid out with what data/html ships (its fonts and default sheet), edited by script and
// compared with a fresh build of the markup they ended with, given the same calls that the markup
// does not hold, and with a pass forced over every widget. Every widget is compared, a hidden one
// too: a box shown again must stand where a fresh build puts it.
//
// The edited page is built under `m_edited`, the fresh one under a second parent of the same
// rectangle; scripts reach the elements of the page that runs them through W(id).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "htmlfreshbuild.h"
#include "shippedhtmlfixture.h"
#include "support/luarun.h"

namespace htmltest {

class ShippedDiffTest : public ShippedHtmlTest
{
public:
    // The parent of both pages: the width a page gets in a window, taller than the root so that
    // long pages are laid out whole.
    static constexpr int kPageWidth = 256;
    static constexpr int kPageHeight = 1200;

protected:
    void SetUp() override
    {
        ShippedHtmlTest::SetUp();
        if (HasFatalFailure())
            return;
        m_edited = makeParent("edited");
        // W(id): the element of that id in the page of __page, or nil.
        testlua::run(R"(
function W(id)
  for _, top in ipairs(__page:getChildren()) do
    if top:getId() == id then return top end
    local found = top:querySelector('#' .. id)
    if found then return found end
  end
  return nil
end)");
    }

    void TearDown() override
    {
        discardPage(m_editedPage);
        m_edited.reset();
        ShippedHtmlTest::TearDown();
    }

    UIWidgetPtr makeParent(const std::string& id)
    {
        const UIWidgetPtr parent = makeWidget(id);
        g_ui.getRootWidget()->addChild(parent);
        parent->setRect(Rect(0, 0, kPageWidth, kPageHeight));
        return parent;
    }

    // The whole pass settled: nothing posted and the layouts it owes run. Bounded.
    static ::testing::AssertionResult settled()
    {
        for (int i = 0; i < 400; ++i) {
            poll();
            if (!UIWidget::isHtmlUpdateScheduled()) {
                poll();
                if (!UIWidget::isHtmlUpdateScheduled())
                    return ::testing::AssertionSuccess();
            }
        }
        return ::testing::AssertionFailure() << "still scheduled after 400 polls";
    }

    // Loads `html` (sheet and markup) under `parent`; the page id, 0 when it did not load.
    uint32_t loadUnder(const std::string& module, const std::string& html, const UIWidgetPtr& parent)
    {
        m_tmp.write("modules/" + module + "/page.html", html);
        return g_html.load(module, "page.html", parent);
    }

    // Builds `html` as the page to edit, settled.
    ::testing::AssertionResult loadEdited(const std::string& html)
    {
        discardPage(m_editedPage);
        m_editedPage = loadUnder("edited", html, m_edited);
        if (m_editedPage == 0)
            return ::testing::AssertionFailure() << "the page did not load";
        return settled();
    }

    // Runs script text with W(id) reaching the elements below `parent`.
    static void runOn(const UIWidgetPtr& parent, const std::string& code)
    {
        setGlobal("__page", parent);
        testlua::run(code);
    }
    void runOnEdited(const std::string& code) { runOn(m_edited, code); }

    // The markup the edited page holds now, as its nodes write it, after `sheet`.
    std::string editedMarkup(const std::string& sheet) const
    {
        std::string text = sheet + "<html>";
        for (const UIWidgetPtr& top : m_edited->getChildren())
            if (top->getHtmlNode())
                text += top->getHtmlNode()->getOuterHTML();
        return text + "</html>";
    }

    // Loads `html` anew beside the edited page, runs `calls` on it before its first pass (the
    // changes the markup does not hold) and compares every widget of both; the fresh page is gone
    // again when it returns.
    ::testing::AssertionResult freshCompare(const std::string& html, const std::string& calls, size_t maxFaults = 6)
    {
        const UIWidgetPtr fresh = makeParent("fresh");
        const uint32_t id = loadUnder("fresh", html, fresh);
        ::testing::AssertionResult result = ::testing::AssertionSuccess();
        if (id == 0)
            result = ::testing::AssertionFailure() << "the fresh page did not load";
        else {
            if (!calls.empty())
                runOn(fresh, calls);
            const ::testing::AssertionResult done = settled();
            result = done ? sameLayoutBelow(m_edited, fresh, maxFaults, true)
                          : ::testing::AssertionFailure() << "fresh page: " << done.message();
            g_html.destroy(id);
        }
        fresh->destroy();
        settled();
        return result;
    }

    // Every widget of the edited page marked for both passes and the pass settled again: each
    // must keep the rectangle and visibility it had.
    ::testing::AssertionResult forcedCompare(size_t maxFaults = 6)
    {
        std::vector<UIWidgetPtr> before;
        collect(m_edited, before);
        std::vector<Rect> rects;
        std::vector<bool> visible;
        for (const UIWidgetPtr& widget : before) {
            rects.push_back(widget->getRect());
            visible.push_back(widget->isVisible());
        }
        for (const UIWidgetPtr& widget : before)
            if (!widget->isDestroyed()) {
                widget->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
                widget->scheduleHtmlUpdate(UIWidget::FlagHtmlLayoutDirty);
            }
        if (const ::testing::AssertionResult done = settled(); !done)
            return ::testing::AssertionFailure() << "the forced pass: " << done.message();
        std::vector<UIWidgetPtr> after;
        collect(m_edited, after);
        if (before.size() != after.size())
            return ::testing::AssertionFailure() << "the forced pass changed the tree";
        const Point origin = m_edited->getRect().topLeft();
        ::testing::AssertionResult result = ::testing::AssertionSuccess();
        size_t faults = 0;
        for (size_t i = 0; i < before.size() && faults < maxFaults; ++i) {
            if (rects[i] == after[i]->getRect() && visible[i] == after[i]->isVisible())
                continue;
            if (faults++ == 0)
                result = ::testing::AssertionFailure();
            result << describeWidget(before[i]) << ": " << describeRect(rects[i], origin) << (visible[i] ? "" : " hidden")
                   << ", after a forced pass " << describeRect(after[i]->getRect(), origin)
                   << (after[i]->isVisible() ? "" : " hidden") << "\n";
        }
        return result;
    }

    // Every widget below `widget`, each before its children.
    static void collect(const UIWidgetPtr& widget, std::vector<UIWidgetPtr>& out)
    {
        for (const UIWidgetPtr& child : widget->getChildren()) {
            out.push_back(child);
            collect(child, out);
        }
    }

    // The element's tag and id, or the text of a run, with its parent's.
    static std::string describeWidget(const UIWidgetPtr& widget)
    {
        const auto one = [](const UIWidgetPtr& w) -> std::string {
            const auto node = w ? std::dynamic_pointer_cast<HtmlNode>(w->getHtmlNode()) : nullptr;
            if (!node)
                return "-";
            if (node->getHtmlNodeType() == 1)
                return "'" + w->getText() + "'";
            const std::string id = node->getAttr("id");
            return node->tag + (id.empty() ? "" : "#" + id);
        };
        return one(widget) + " in " + one(widget->getParent());
    }

    void discardPage(uint32_t& page)
    {
        if (page != 0)
            g_html.destroy(page);
        page = 0;
        UIWidget::discardHtmlUpdates();
    }

    UIWidgetPtr m_edited;
    uint32_t m_editedPage = 0;
};

} // namespace htmltest
