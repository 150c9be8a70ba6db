// Widths that change after a page was laid out, with the shipped fonts and default sheet: a flex
// item given other content, a box given another width, and a box whose display turns into a flex
// kind or changes between the kinds that stack. Each edited page lays out as a fresh build of the
// markup it ended with (given the same calls) and as a pass forced over it.
#include <gtest/gtest.h>

#include <string>

#include "html/htmlwidthdiff.h"

using namespace htmltest;

namespace {

constexpr const char* kFlexSheet = "<style>.flex { display: flex; }</style>";

// A page without a body: its top element stands in the test's parent, which is no HTML box.
std::string page(const std::string& markup) { return markup.starts_with("<html") ? markup : "<html>" + markup + "</html>"; }

} // namespace

// A flex item is measured at the content it has now: a row of one line stays one line high, where
// measured at the item's old width its words would stand one a line.
TEST_F(HtmlWidthDiffTest, AFlexItemIsMeasuredAtItsNewContent)
{
    struct Case
    {
        const char* what;
        const char* markup;
        void (*edit)(HtmlWidthDiffTest&);
    };
    const Case cases[] = {
        {"html() into an item", "<div id=pg class=flex><div id=a>x</div><div>b</div></div>",
         [](HtmlWidthDiffTest& t) { htmldom::html(t.W("a").get(), "a few words"); }},
        {"a block appended to the row", "<div id=pg class=flex><div id=a>x</div><div>b</div></div>",
         [](HtmlWidthDiffTest& t) { htmldom::append(t.W("pg").get(), "<div id=n>a few words</div>"); }},
        {"html() into an item under body",
         "<html><body><div id=pg class=flex><div id=a>x</div><div>b</div></div></body></html>",
         [](HtmlWidthDiffTest& t) { htmldom::html(t.W("a").get(), "a few words"); }},
        {"a shorter content", "<div id=pg class=flex><div id=a>a few words here</div><div>b</div></div>",
         [](HtmlWidthDiffTest& t) { htmldom::html(t.W("a").get(), "x"); }},
        {"a column flex", "<div id=pg class=flex style='flex-direction: column'><div id=a>x</div><div>b</div></div>",
         [](HtmlWidthDiffTest& t) { htmldom::html(t.W("a").get(), "a few words"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(loadEdited(std::string(kFlexSheet) + page(c.markup)));
        c.edit(*this);
        EXPECT_TRUE(matchesFresh(kFlexSheet)) << markupNow();
        EXPECT_TRUE(matchesForced());
    }
}

// The smallest case with its figures: the row is one line of text high.
TEST_F(HtmlWidthDiffTest, AFlexRowOfANewTextIsOneLineHigh)
{
    ASSERT_TRUE(loadEdited(std::string(kFlexSheet) + page("<div id=pg class=flex><div id=a>x</div><div>b</div></div>")));
    const int line = W("pg")->getHeight();
    htmldom::html(W("a").get(), "a few words");
    settle();
    EXPECT_EQ(W("pg")->getWidth(), kRootSize);
    EXPECT_EQ(W("pg")->getHeight(), line);
    htmldom::append(W("pg").get(), "<div id=n>a few words</div>");
    settle();
    EXPECT_EQ(W("n")->getWidth(), W("a")->getWidth());
    EXPECT_EQ(W("n")->getHeight(), line);
}

// A box whose width changes after layout lays its block children out at the new width.
TEST_F(HtmlWidthDiffTest, BlockChildrenFollowTheWidthOfTheirBox)
{
    struct Case
    {
        const char* what;
        const char* markup;
        void (*edit)(HtmlWidthDiffTest&);
        // What the fresh build is given that its markup does not hold.
        void (*calls)(const std::function<UIWidgetPtr(const std::string&)>&);
    };
    const auto narrow = [](HtmlWidthDiffTest& t) { t.W("b")->setWidth("26px"); };
    const auto narrowFresh = [](const std::function<UIWidgetPtr(const std::string&)>& w) { w("b")->setWidth("26px"); };
    const auto widen = [](HtmlWidthDiffTest& t) { t.W("b")->setWidth("120px"); };
    const auto widenFresh = [](const std::function<UIWidgetPtr(const std::string&)>& w) { w("b")->setWidth("120px"); };
    const Case cases[] = {
        {"setWidth on a block", "<div id=pg><div id=b><div id=a>x</div></div></div>", narrow, narrowFresh},
        {"setWidth wider", "<div id=pg><div id=b style='width: 40px'><div id=a>a few words</div></div></div>", widen,
         widenFresh},
        {"setWidth back to auto", "<div id=pg><div id=b style='width: 40px'><div id=a>a few words</div></div></div>",
         [](HtmlWidthDiffTest& t) { t.W("b")->setWidth("auto"); },
         [](const std::function<UIWidgetPtr(const std::string&)>& w) { w("b")->setWidth("auto"); }},
        {"setWidth on a block two deep", "<div id=pg><div id=b><div><div id=a>x</div></div></div></div>", narrow,
         narrowFresh},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(loadEdited(page(c.markup)));
        c.edit(*this);
        EXPECT_TRUE(matchesFresh({}, [&c](const auto& w) { c.calls(w); })) << markupNow();
        EXPECT_TRUE(matchesForced());
    }
}

TEST_F(HtmlWidthDiffTest, ABlockChildTakesTheNewWidthOfItsBox)
{
    ASSERT_TRUE(loadEdited(page("<div id=pg><div id=b><div id=a>x</div></div></div>")));
    W("b")->setWidth("26px");
    settle();
    EXPECT_EQ(W("b")->getWidth(), 26);
    EXPECT_EQ(W("a")->getWidth(), 26);
}

// A display change into a flex kind, and between the other kinds that stack, on a box inside a page
// and on the top element of one: the page lays out as one built with the box of that display.
TEST_F(HtmlWidthDiffTest, DisplayChangesLayOutAsAFreshBuild)
{
    struct Change
    {
        const char* from;
        DisplayType to;
    };
    const Change changes[] = {
        {"block", DisplayType::Flex},      {"list-item", DisplayType::Flex}, {"block", DisplayType::ListItem},
        {"list-item", DisplayType::Block}, {"block", DisplayType::None},     {"none", DisplayType::Block},
        {"none", DisplayType::ListItem},   {"list-item", DisplayType::None},
    };
    const char* const shapes[] = {
        "<div id=pg><div id=r style='display: %s'><div>t1</div><div>ab</div></div></div>",
        "<div id=r style='display: %s'><div>t1</div><div>ab</div></div>",
        "<div id=pg><div id=r style='display: %s'><div>t1</div><div>a few more words</div></div><div>after</div></div>",
        "<div id=pg><div id=r style='display: %s'><span>t1</span> text <div>ab</div></div></div>",
    };
    for (const char* shape : shapes)
        for (const Change& change : changes) {
            std::string markup = shape;
            markup.replace(markup.find("%s"), 2, change.from);
            markup = page(markup);
            SCOPED_TRACE(markup + " to display " + std::to_string(int(change.to)));
            ASSERT_TRUE(loadEdited(markup));
            W("r")->setDisplay(change.to);
            const DisplayType display = change.to;
            EXPECT_TRUE(matchesFresh(
                {}, [display](const auto& w) { w("r")->setDisplay(display); }, markup));
            EXPECT_TRUE(matchesForced());
        }
}

TEST_F(HtmlWidthDiffTest, ABlockMadeFlexStandsItsChildrenInARowInsideItsParent)
{
    ASSERT_TRUE(loadEdited(page("<div id=pg><div id=r><div id=t>t1</div><div id=u>ab</div></div></div>")));
    W("r")->setDisplay(DisplayType::Flex);
    settle();
    EXPECT_EQ(W("pg")->getWidth(), kRootSize);
    EXPECT_EQ(W("r")->getWidth(), kRootSize);
    EXPECT_EQ(W("u")->getY(), W("t")->getY());
    EXPECT_GT(W("u")->getX(), W("t")->getX());

    ASSERT_TRUE(loadEdited(page("<div id=r><div id=t>t1</div><div id=u>ab</div></div>")));
    W("r")->setDisplay(DisplayType::Flex);
    settle();
    EXPECT_EQ(W("u")->getY(), W("t")->getY()) << "on the top element";
}
