// The same HTML put twice under a parent that has no HTML of its own, as a window opened again does:
// the page without body loaded twice under the root's stand-in, and a fragment made twice in a qxui
// window. The second copy's top element holds an id the first holds already; each copy must still lay
// out as it does alone, with one line about the id and no line about anchors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/htmlfreshbuild.h"
#include "support/logmark.h"

namespace {

using htmltest::HtmlFreshBuildTest;

constexpr const char* kCycle = "is recursively anchored to itself";

// A market window in small: a flex header, rows below it.
constexpr const char* kPageBody =
    "<div id='pg' style='width: 300px'>"
    "<div id='head' style='display: flex; height: 20px'>"
    "<div style='width: 120px; height: 20px'></div><div id='count' style='width: 60px; height: 12px'></div>"
    "</div>"
    "<div class='row' style='height: 16px; margin-top: 4px'></div>"
    "<div class='row' style='height: 16px'></div>"
    "</div>";

class HtmlPageTwiceTest : public HtmlFreshBuildTest
{
protected:
    void SetUp() override
    {
        HtmlFreshBuildTest::SetUp();
        m_parent->setRect(Rect(0, 0, 400, 600));
    }

    // The page laid out alone under a parent like m_parent; its top element.
    UIWidgetPtr alone()
    {
        const UIWidgetPtr parent = makeWidget("aloneParent");
        g_ui.getRootWidget()->addChild(parent);
        parent->setRect(m_parent->getRect());
        writeModule("alone", "page.html", std::string("<html>") + kPageBody + "</html>");
        EXPECT_GT(g_html.load("alone", "page.html", parent), 0u);
        EXPECT_TRUE(settle());
        m_keep.push_back(parent);
        return parent->getChildById("pg");
    }

    // Both copies: each the size of the page alone, with the same layout below it, the second below
    // the first; their ids are told apart.
    void expectBothAsAlone(const UIWidgetPtr& single)
    {
        ASSERT_TRUE(single);
        const UIWidgetList pages = m_parent->getChildren();
        ASSERT_EQ(pages.size(), 2u);
        for (const UIWidgetPtr& page : pages) {
            SCOPED_TRACE(page->getId());
            EXPECT_EQ(page->getSize(), single->getSize());
            EXPECT_TRUE(htmltest::sameLayoutBelow(single, page));
        }
        EXPECT_EQ(pages[0]->getId(), "pg");
        EXPECT_NE(pages[1]->getId(), "pg");
        EXPECT_EQ(pages[1]->getY(), pages[0]->getRect().bottom() + 1);
    }

    void TearDown() override
    {
        for (const UIWidgetPtr& widget : m_keep)
            widget->destroy();
        m_keep.clear();
        HtmlFreshBuildTest::TearDown();
    }

    std::vector<UIWidgetPtr> m_keep;
};

TEST_F(HtmlPageTwiceTest, APageWithoutBodyLoadedTwiceLaysOutAsAloneWithOneLineAboutTheId)
{
    const UIWidgetPtr single = alone();
    writeModule("market", "page.html", std::string("<html>") + kPageBody + "</html>");
    const LogMark mark;
    ASSERT_GT(g_html.load("market", "page.html", m_parent), 0u);
    ASSERT_GT(g_html.load("market", "page.html", m_parent), 0u);
    ASSERT_TRUE(settle());
    // A pass forced over both again: the layout stands and says nothing more.
    std::vector<UIWidgetPtr> all;
    collect(m_parent, all);
    forcePass(all);
    ASSERT_TRUE(settle());

    expectBothAsAlone(single);
    EXPECT_EQ(mark.count(Fw::LogError, kCycle), 0);
    EXPECT_EQ(mark.count(Fw::LogWarning, "[market] Duplicate id 'pg' detected. Widget id reassigned to '" +
                                             m_parent->getChildren()[1]->getId() + "'."),
              1);
    EXPECT_EQ(mark.entries().size(), 1u);
}

TEST_F(HtmlPageTwiceTest, AFragmentMadeTwiceInAQxuiWindowLaysOutAsAloneWithOneLineAboutTheId)
{
    const UIWidgetPtr single = alone();
    writeModule("market", "page.html", "<html></html>");
    const uint32_t document = g_html.load("market", "page.html", m_parent);
    ASSERT_GT(document, 0u);
    const LogMark mark;
    ASSERT_TRUE(g_html.createWidgetFromHTML(kPageBody, m_parent, document));
    ASSERT_TRUE(g_html.createWidgetFromHTML(kPageBody, m_parent, document));
    ASSERT_TRUE(settle());

    expectBothAsAlone(single);
    EXPECT_EQ(mark.count(Fw::LogError, kCycle), 0);
    EXPECT_EQ(mark.count(Fw::LogWarning, "[market] Duplicate id 'pg' detected."), 1);
    EXPECT_EQ(mark.entries().size(), 1u);
}

// Moving an element with the id under the same parent again takes a new id check, which finds the
// element itself holding it: no duplicate.
TEST_F(HtmlPageTwiceTest, TheElementHoldingTheIdKeepsItWhenCheckedAgain)
{
    writeModule("market", "page.html", std::string("<html>") + kPageBody + "</html>");
    ASSERT_GT(g_html.load("market", "page.html", m_parent), 0u);
    const UIWidgetPtr page = m_parent->getChildById("pg");
    ASSERT_TRUE(page);
    const LogMark mark;
    page->ensureUniqueHtmlId();
    EXPECT_EQ(page->getId(), "pg");
    EXPECT_EQ(mark.count(Fw::LogWarning, "Duplicate id"), 0);
}

} // namespace
