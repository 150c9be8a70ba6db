// Differential checks with what data/html ships (its fonts and default sheet): a page edited by
// script must lay out as a fresh build of the markup it ended with and as a pass forced over every
// widget. Text runs have their real sizes here, so the edits that change how text shares, wraps or
// fills a line show in the rectangles.
//
// loadEdited builds the page under a parent of the root's size; scripts reach its elements as
// W(id). matchesFresh loads the page's markup as it is now (the same sheet) under a second parent
// of the same rectangle and compares every widget; matchesForced marks every widget for both
// passes and compares each with the rectangle it had.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/htmlfreshbuild.h"
#include "html/shippedhtmlfixture.h"

namespace htmltest {

class HtmlShippedDiffTest : public ShippedHtmlTest
{
protected:
    // `markup` is the content of the page's html element, `sheet` the text of its style element.
    void loadEdited(const std::string& markup, const std::string& sheet = {})
    {
        m_sheet = sheet;
        m_edited = makeWidget("editedParent", Rect(0, 0, kRootSize, kRootSize));
        g_ui.getRootWidget()->addChild(m_edited);
        m_tmp.write("modules/edited/page.html", page(markup));
        m_editedPage = g_html.load("edited", "page.html", m_edited);
        ASSERT_GT(m_editedPage, 0u);
        setGlobal("editedParent", m_edited);
        run("function W(id) return editedParent:recursiveGetChildById(id) end");
        settle();
    }

    // The markup the edited page holds now, as the content of its html element.
    std::string currentMarkup() const
    {
        std::string markup;
        for (const UIWidgetPtr& top : m_edited->getChildren())
            if (const UIHtmlNodePtr node = top->getHtmlNode())
                markup += node->getOuterHTML();
        return markup;
    }

    // `markup` stands for the page where its text would not read back as the edited page's runs
    // (two runs side by side serialise as one text).
    ::testing::AssertionResult matchesFresh(const std::string& markup = {})
    {
        const std::string given = markup.empty() ? currentMarkup() : markup;
        const UIWidgetPtr fresh = makeWidget("freshParent", m_edited->getRect());
        g_ui.getRootWidget()->addChild(fresh);
        m_tmp.write("modules/fresh/page.html", page(given));
        const uint32_t id = g_html.load("fresh", "page.html", fresh);
        if (id == 0) {
            fresh->destroy();
            return ::testing::AssertionFailure() << "the fresh page did not load";
        }
        settle();
        ::testing::AssertionResult result = sameLayoutBelow(m_edited, fresh);
        g_html.destroy(id);
        fresh->destroy();
        settle();
        if (!result)
            result << "markup: " << given;
        return result;
    }

    ::testing::AssertionResult matchesForced()
    {
        std::vector<UIWidgetPtr> widgets;
        collect(m_edited, widgets);
        std::vector<Rect> rects;
        for (const UIWidgetPtr& widget : widgets)
            rects.push_back(widget->getRect());
        for (const UIWidgetPtr& widget : widgets) {
            widget->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
            widget->scheduleHtmlUpdate(UIWidget::FlagHtmlLayoutDirty);
        }
        settle();
        for (size_t i = 0; i < widgets.size(); ++i)
            if (widgets[i]->isVisible() && widgets[i]->getRect() != rects[i])
                return ::testing::AssertionFailure()
                       << "widget " << i << " in tree order ('" << widgets[i]->getId() << "', text '"
                       << widgets[i]->getText() << "'): " << describeRect(rects[i], Point()) << ", after a forced pass "
                       << describeRect(widgets[i]->getRect(), Point()) << "\nmarkup: " << currentMarkup();
        return ::testing::AssertionSuccess();
    }

    UIWidgetPtr m_edited;
    uint32_t m_editedPage = 0;

private:
    std::string page(const std::string& markup) const
    {
        return (m_sheet.empty() ? std::string() : "<style>" + m_sheet + "</style>") + "<html>" + markup + "</html>";
    }

    static void collect(const UIWidgetPtr& widget, std::vector<UIWidgetPtr>& out)
    {
        for (const UIWidgetPtr& child : widget->getChildren()) {
            out.push_back(child);
            collect(child, out);
        }
    }

    std::string m_sheet;
};

} // namespace htmltest
