// Pages laid out with what data/html ships (its widget style, default sheet and fonts): text runs
// and inline boxes share their lines, a paragraph is as tall as the lines its text wraps into, and
// blocks of every kind stack with their margins meeting as they do where they are placed.
#include <gtest/gtest.h>

#include <string>

#include "html/shippedhtmlfixture.h"

using namespace htmltest;

namespace {

constexpr const char* kLongText =
    "A longer paragraph that runs past the end of its line and wraps onto another line below.";

std::string page(const std::string& body) { return "<html><body id=\"body\">" + body + "</body></html>"; }

TEST_F(ShippedHtmlTest, TextRunsAndInlineBoxesShareTheLineWithOneBlankBetweenWords)
{
    loadPage(page("<p id=\"p\">Some <b id=\"b\">bold</b> text.</p>"));
    const UIWidgetPtr p = byId("p");
    const UIWidgetPtr b = byId("b");
    const UIWidgetPtr first = childOf(p, 0);
    const UIWidgetPtr last = childOf(p, 2);
    ASSERT_TRUE(p && b && first && last);
    EXPECT_EQ(first->getText(), "Some ");
    EXPECT_EQ(last->getText(), " text.");
    EXPECT_EQ(childOf(b, 0)->getText(), "bold");
    // Each run as wide as its text, one after the other on the paragraph's first line.
    EXPECT_EQ(first->getWidth(), first->getNaturalTextSize().width());
    EXPECT_LT(first->getWidth(), p->getWidth() / 2);
    EXPECT_EQ(first->getX(), p->getX());
    EXPECT_EQ(b->getX(), first->getRect().right() + 1);
    EXPECT_EQ(last->getX(), b->getRect().right() + 1);
    for (const UIWidgetPtr& run : {first, b, last})
        EXPECT_EQ(run->getY(), p->getY()) << run->getText();
    EXPECT_EQ(p->getHeight(), first->getHeight());
}

TEST_F(ShippedHtmlTest, AParagraphIsAsTallAsTheLinesItsTextWrapsInto)
{
    loadPage(page(std::string("<p id=\"p\" style=\"margin: 0; padding-left: 20px; padding-right: 30px\">") + kLongText +
                  "</p><div id=\"after\" style=\"height: 10px\"></div>"));
    const UIWidgetPtr p = byId("p");
    const UIWidgetPtr text = childOf(p, 0);
    const UIWidgetPtr after = byId("after");
    ASSERT_TRUE(p && text && after);
    // The run fills the paragraph's content box, not its padding.
    EXPECT_EQ(p->getWidth(), kRootSize);
    EXPECT_EQ(text->getX(), p->getX() + 20);
    EXPECT_EQ(text->getWidth(), kRootSize - 50);
    const int oneLine = text->getNaturalTextSize().height();
    EXPECT_GE(text->getHeight(), 3 * oneLine) << "the text wraps into lines";
    EXPECT_EQ(p->getHeight(), text->getHeight());
    EXPECT_EQ(after->getY(), p->getRect().bottom() + 1);
    EXPECT_EQ(byId("body")->getHeight(), p->getHeight() + after->getHeight());
}

TEST_F(ShippedHtmlTest, BlocksOfEveryKindStackWithTheirMarginsMeeting)
{
    // "a" ends with a margin of 10, "b" starts with one of 4: the larger stands between them.
    struct Case
    {
        const char* what;
        const char* html;
        const char* container;
    };
    const Case cases[] = {
        {"block", "<div id=\"a\" style=\"height: 20px; margin-bottom: 10px\"></div>", "body"},
        {"table",
         "<table id=\"a\" style=\"margin-top: 0; margin-bottom: 10px\"><tr><td style=\"width: 20px; height: 20px\"></td>"
         "</tr></table>",
         "body"},
        {"flex row", "<div id=\"a\" style=\"display: flex; height: 20px; margin-bottom: 10px\"></div>", "body"},
        {"list item", "<ul id=\"list\" style=\"margin: 0\"><li id=\"a\" style=\"height: 20px; margin-bottom: 10px\"></li>",
         "list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool list = std::string(c.container) == "list";
        const std::string b = list ? "<li id=\"b\" style=\"height: 10px; margin-top: 4px\"></li></ul>"
                                   : "<div id=\"b\" style=\"height: 10px; margin-top: 4px\"></div>";
        loadPage(page(c.html + b));
        const UIWidgetPtr a = byId("a");
        const UIWidgetPtr second = byId("b");
        const UIWidgetPtr container = byId(c.container);
        ASSERT_TRUE(a && second && container);
        EXPECT_EQ(a->getY(), container->getY());
        EXPECT_EQ(second->getY(), a->getRect().bottom() + 1 + 10);
        // The container is measured as its children are placed.
        EXPECT_EQ(container->getRect().bottom(), second->getRect().bottom());
        run("g_html.destroy(pageId)");
        settle();
    }
}

TEST_F(ShippedHtmlTest, ABoxMeasuresWhatItsChildrenAreNowNotWhatTheyWere)
{
    // The heading's text is laid out in the default sheet's large font before the page's smaller
    // one reaches it.
    loadPage(page("<h2 id=\"h\" style=\"font: DejaVuSans_12; margin: 0\">small</h2>"));
    const UIWidgetPtr h = byId("h");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->getHeight(), childOf(h, 0)->getHeight());
    EXPECT_EQ(byId("body")->getHeight(), h->getHeight());
}

// A box sized by its content holds a padded block it stands around: the block's text does not wrap
// in a width short of its padding, and the box is as wide as the block.
TEST_F(ShippedHtmlTest, ABoxAroundAPaddedBlockIsAsWideAsTheBlockWithItsPadding)
{
    const char* cases[] = {
        "<div id=\"box\" style=\"display: inline-block\"><ol id=\"b\"><li id=\"r\">wider text here</li><li>few "
        "words</li></ol></div>",
        "<div id=\"box\" style=\"display: inline-block; padding: 1px\"><div id=\"b\" style=\"padding: 0 30px 0 "
        "10px\"><div id=\"r\">wider text here</div></div></div>",
    };
    for (const char* markup : cases) {
        SCOPED_TRACE(markup);
        loadPage(page(markup));
        const UIWidgetPtr box = byId("box");
        const UIWidgetPtr b = byId("b");
        const UIWidgetPtr r = byId("r");
        ASSERT_TRUE(box && b && r);
        EXPECT_GT(b->getPaddingLeft(), 0);
        EXPECT_EQ(r->getHeight(), childOf(r, 0)->getNaturalTextSize().height()) << "one line";
        EXPECT_EQ(r->getWidth(), b->getWidth() - b->getPaddingLeft() - b->getPaddingRight());
        EXPECT_EQ(box->getWidth(), b->getWidth() + box->getPaddingLeft() + box->getPaddingRight());
        run("g_html.destroy(pageId)");
        settle();
    }
}

// A box of a width of its own is that wide to the box sized by its content around it, also where
// what it holds is wider on the way (a flex item measured by its unwrapped text before its row
// shrinks it).
TEST_F(ShippedHtmlTest, ABoxAroundABoxOfItsOwnWidthIsThatWideWhateverItsContentMeasures)
{
    const std::string text = "some words that run past the end of a narrow line and wrap";
    const std::string inner[] = {
        "<div style=\"display: flex\"><div>" + text + "</div></div>",
        "<div>" + text + "</div><div style=\"display: flex\"><div>" + text + "</div></div>",
    };
    for (const std::string& content : inner) {
        SCOPED_TRACE(content);
        loadPage(page("<div id=\"box\" style=\"display: inline-block\"><div id=\"b\" style=\"width: 70px\">" +
                      content + "</div></div>"));
        const UIWidgetPtr box = byId("box");
        const UIWidgetPtr b = byId("b");
        ASSERT_TRUE(box && b);
        EXPECT_EQ(b->getWidth(), 70);
        EXPECT_EQ(box->getWidth(), 70);
        EXPECT_EQ(box->getHeight(), b->getHeight());
        run("g_html.destroy(pageId)");
        settle();
    }
}

} // namespace
