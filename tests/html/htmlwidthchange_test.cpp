// Widths that change after a page was laid out, with the shipped fonts and default sheet: a flex
// item given other content, a box given another width, and a box whose display turns into a flex
// kind or changes between the kinds that stack. Each edited page lays out as a fresh build of the
// markup it ended with (given the same calls) and as a pass forced over it.
#include <gtest/gtest.h>

#include <string>

#include "html/htmlshippeddiff.h"

using namespace htmltest;

namespace {

constexpr const char* kFlexSheet = ".flex { display: flex; }";

class HtmlWidthChangeTest : public HtmlShippedDiffTest
{
};

} // namespace

// A flex item is measured at the content it has now: a row of one line stays one line high, where
// measured at the item's old width its words would stand one a line.
TEST_F(HtmlWidthChangeTest, AFlexItemIsMeasuredAtItsNewContent)
{
    struct Case
    {
        const char* what;
        const char* markup;
        void (*edit)(HtmlShippedDiffTest&);
        // What the fresh build is given that its markup does not hold.
        void (*replay)(HtmlShippedDiffTest&) = nullptr;
    };
    const Case cases[] = {
        {"html() into an item", "<div id=pg class=flex><div id=a>x</div><div>b</div></div>",
         [](HtmlShippedDiffTest& t) { htmldom::html(t.W("a").get(), "a few words"); }},
        {"a block appended to the row", "<div id=pg class=flex><div id=a>x</div><div>b</div></div>",
         [](HtmlShippedDiffTest& t) { htmldom::append(t.W("pg").get(), "<div id=n>a few words</div>"); }},
        {"html() into an item under body",
         "<html><body><div id=pg class=flex><div id=a>x</div><div>b</div></div></body></html>",
         [](HtmlShippedDiffTest& t) { htmldom::html(t.W("a").get(), "a few words"); }},
        {"a shorter content", "<div id=pg class=flex><div id=a>a few words here</div><div>b</div></div>",
         [](HtmlShippedDiffTest& t) { htmldom::html(t.W("a").get(), "x"); }},
        {"a column flex", "<div id=pg class=flex style='flex-direction: column'><div id=a>x</div><div>b</div></div>",
         [](HtmlShippedDiffTest& t) { htmldom::html(t.W("a").get(), "a few words"); }},
        {"a short text in place of one that wrapped",
         "<div id=pg class=flex><div id=a>some words that run past the end of a narrow line and wrap</div><div>a</div></div>",
         [](HtmlShippedDiffTest& t) { htmldom::html(t.W("a").get(), "x"); }},
        {"a row in a block, its item given a short text",
         "<div id=pg><div><div class=flex><div>x</div><div id=a>some words that run past the end of a narrow line "
         "and wrap</div></div></div></div>",
         [](HtmlShippedDiffTest& t) { htmldom::html(t.W("a").get(), "ab"); }},
        {"an item emptied",
         "<div id=pg class=flex><span>some words that run past the end of a narrow line and wrap</span><div id=b>a</div>"
         "<div id=a>x</div></div>",
         [](HtmlShippedDiffTest& t) {
             htmldom::html(t.W("a").get(), "");
             settle();
             t.W("b")->setWidth("210px");
         },
         [](HtmlShippedDiffTest& t) { t.W("b")->setWidth("210px"); }},
        {"an item given a block beside two that shrink",
         "<div id=pg class=flex><div>wider text here</div><div id=a>few words</div></div>",
         [](HtmlShippedDiffTest& t) { htmldom::append(t.W("a").get(), "<div>a few words <span>few words</span> a</div>"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(loadEdited(c.markup, kFlexSheet));
        c.edit(*this);
        EXPECT_TRUE(matchesFresh({}, c.replay ? Calls([&c, this] { c.replay(*this); }) : Calls())) << markupNow();
        EXPECT_TRUE(matchesForced());
    }
}

// Items that shrink to share their row wrap their text at the width the row gives them, and each
// is as high as its lines, in a fresh build as after an edit: measured at their natural width, they
// stayed one line high while their text ran below them.
TEST_F(HtmlWidthChangeTest, ItemsThatShrinkAreAsHighAsTheirWrappedLines)
{
    ASSERT_TRUE(loadEdited("<div id=pg class=flex style='align-items: flex-start'><div id=a>some words that run past "
                           "the end of a line</div><div id=b>a few more words here</div><div id=c style='flex-shrink: 0'>x</div></div>"
                           "<div id=one>x</div>",
                           kFlexSheet));
    const int line = W("one")->getHeight();
    for (const char* id : {"a", "b"}) {
        SCOPED_TRACE(id);
        const UIWidgetPtr text = W(id)->getFirstChild();
        EXPECT_LT(W(id)->getWidth(), text->getNaturalTextSize().width()) << "the item shrank";
        EXPECT_GT(text->getHeight(), line + line / 2) << "its text wraps";
        EXPECT_EQ(W(id)->getHeight(), text->getHeight());
    }
    EXPECT_EQ(W("c")->getHeight(), line);
    EXPECT_EQ(W("pg")->getHeight(), std::max(W("a")->getHeight(), W("b")->getHeight()));
    EXPECT_TRUE(matchesForced());
}

// The smallest case with its figures: the row is one line of text high.
TEST_F(HtmlWidthChangeTest, AFlexRowOfANewTextIsOneLineHigh)
{
    ASSERT_TRUE(loadEdited("<div id=pg class=flex><div id=a>x</div><div>b</div></div>", kFlexSheet));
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
TEST_F(HtmlWidthChangeTest, BlockChildrenFollowTheWidthOfTheirBox)
{
    struct Case
    {
        const char* what;
        const char* markup;
        // Made on the edited page, and given to the fresh build, whose markup does not hold it.
        void (*edit)(HtmlShippedDiffTest&);
    };
    const auto narrow = [](HtmlShippedDiffTest& t) { t.W("b")->setWidth("26px"); };
    const auto widen = [](HtmlShippedDiffTest& t) { t.W("b")->setWidth("120px"); };
    const Case cases[] = {
        {"setWidth on a block", "<div id=pg><div id=b><div id=a>x</div></div></div>", narrow},
        {"setWidth wider", "<div id=pg><div id=b style='width: 40px'><div id=a>a few words</div></div></div>", widen},
        {"setWidth back to auto", "<div id=pg><div id=b style='width: 40px'><div id=a>a few words</div></div></div>",
         [](HtmlShippedDiffTest& t) { t.W("b")->setWidth("auto"); }},
        {"setWidth on a block two deep", "<div id=pg><div id=b><div><div id=a>x</div></div></div></div>", narrow},
        {"setWidth narrower than its text", "<div id=pg><div id=b>a few words</div></div>",
         [](HtmlShippedDiffTest& t) { t.W("b")->setWidth("74px"); }},
        {"setWidth on a block around a paragraph",
         "<div id=pg><div id=b style='width: 30px'><p>some words that run past the end of a line</p></div></div>",
         [](HtmlShippedDiffTest& t) { t.W("b")->setWidth("50px"); }},
        {"setWidth on a span of a long run",
         "<div id=pg><div>some words that run past the end <span id=b>some words that run past the end of a "
         "line</span> a</div></div>",
         [](HtmlShippedDiffTest& t) { t.W("b")->setWidth("202px"); }},
        {"setWidth on a block of inline runs", "<div id=pg><div id=b>ab <span>wider text here</span> wider text here</div></div>",
         [](HtmlShippedDiffTest& t) { t.W("b")->setWidth("194px"); }},
        {"setWidth on a flex item", "<div id=pg style='display: flex'><div id=b>a few words</div></div>",
         [](HtmlShippedDiffTest& t) { t.W("b")->setWidth("74px"); }},
        {"setWidth on a flex item in a row of a height of its own",
         "<div id=pg style='display: flex; height: 60px; align-items: flex-start'><div id=b>a few words</div>"
         "<div id=a>x</div></div>",
         [](HtmlShippedDiffTest& t) { t.W("b")->setWidth("58px"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(loadEdited(c.markup));
        c.edit(*this);
        EXPECT_TRUE(matchesFresh({}, [&c, this] { c.edit(*this); })) << markupNow();
        EXPECT_TRUE(matchesForced());
    }
}

// A box as wide as its content that gets wider or narrower content gives its blocks its new width:
// they kept the width of the old content, and a text put into one wrapped at that width.
TEST_F(HtmlWidthChangeTest, ABoxAsWideAsItsContentGivesItsBlocksItsNewWidth)
{
    constexpr const char* kFit = ".fit { display: inline-block; padding: 1px; }";
    const ScriptEdit cases[] = {
        {"a wider span appended", kFit, "<div id=pg><div id=f class=fit><div>a few words</div></div></div>",
         "W('f'):append('<span>wider text here</span>')"},
        {"a wider block inserted before", kFit, "<div id=pg><div id=f class=fit><div>wider text here</div></div></div>",
         "W('f'):insert(1, '<div>a <span>few more words</span> wider text here</div>')"},
        {"a long text put into its block", kFit,
         "<div id=pg><div style='width: 40px'><div class=fit><div id=a>x</div></div><div>ab</div></div></div>",
         "W('a'):html('some words that run past the end of a narrow line')"},
        {"a narrower content", kFit, "<div id=pg><div id=f class=fit><div>ab</div><div id=a>wider text here</div></div></div>",
         "W('a'):html('x')"},
    };
    for (const ScriptEdit& c : cases)
        expectEditAlike(c);
}

// A box of a width of its own is as high as its lines wrap in that width, in a fresh build as after
// an edit: measured as wide as its text, it stayed one line high while its text wrapped below it.
TEST_F(HtmlWidthChangeTest, ABoxOfItsOwnWidthIsAsHighAsItsWrappedLines)
{
    ASSERT_TRUE(loadEdited("<div id=b style='width: 60px'><div id=c>a few more words</div></div>"
                           "<section><div id=l style='width: 40px'><div id=r1>aa bb cc dd</div><div id=r2>ee ff "
                           "gg</div></div></section><div id=one>x</div>"));
    const int line = W("one")->getHeight();
    const UIWidgetPtr text = W("c")->getFirstChild();
    EXPECT_GT(text->getHeight(), line + line / 2) << "the text wraps";
    EXPECT_EQ(W("c")->getHeight(), text->getHeight());
    EXPECT_EQ(W("b")->getHeight(), text->getHeight());
    // The rows of the list stand one below the other, each as high as its wrapped text.
    EXPECT_EQ(W("r1")->getHeight(), W("r1")->getFirstChild()->getHeight());
    EXPECT_EQ(W("r2")->getY(), W("r1")->getY() + W("r1")->getHeight());
    EXPECT_EQ(W("l")->getHeight(), W("r1")->getHeight() + W("r2")->getHeight());
    EXPECT_TRUE(matchesForced());
}

TEST_F(HtmlWidthChangeTest, ABlockChildTakesTheNewWidthOfItsBox)
{
    ASSERT_TRUE(loadEdited("<div id=pg><div id=b><div id=a>x</div></div></div>"));
    W("b")->setWidth("26px");
    settle();
    EXPECT_EQ(W("b")->getWidth(), 26);
    EXPECT_EQ(W("a")->getWidth(), 26);
}

// A display change into a flex kind, and between the other kinds that stack, on a box inside a page
// and on the top element of one: the page lays out as one built with the box of that display.
TEST_F(HtmlWidthChangeTest, DisplayChangesLayOutAsAFreshBuild)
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
            SCOPED_TRACE(markup + " to display " + std::to_string(int(change.to)));
            ASSERT_TRUE(loadEdited(markup));
            W("r")->setDisplay(change.to);
            const DisplayType display = change.to;
            EXPECT_TRUE(matchesFresh(markup, [display, this] { W("r")->setDisplay(display); }));
            EXPECT_TRUE(matchesForced());
        }
}

TEST_F(HtmlWidthChangeTest, ABlockMadeFlexStandsItsChildrenInARowInsideItsParent)
{
    ASSERT_TRUE(loadEdited("<div id=pg><div id=r><div id=t>t1</div><div id=u>ab</div></div></div>"));
    W("r")->setDisplay(DisplayType::Flex);
    settle();
    EXPECT_EQ(W("pg")->getWidth(), kRootSize);
    EXPECT_EQ(W("r")->getWidth(), kRootSize);
    EXPECT_EQ(W("u")->getY(), W("t")->getY());
    EXPECT_GT(W("u")->getX(), W("t")->getX());

    ASSERT_TRUE(loadEdited("<div id=r><div id=t>t1</div><div id=u>ab</div></div>"));
    W("r")->setDisplay(DisplayType::Flex);
    settle();
    EXPECT_EQ(W("u")->getY(), W("t")->getY()) << "on the top element";
}
