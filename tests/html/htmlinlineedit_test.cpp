// Inline content edited by script, with the shipped fonts and sheet: content appended beside a text
// run shares its line, wrapped text keeps its wrap when its list grows, a fragment takes the font its
// element passes down, a run left beside another by a removal keeps one blank between them, and an
// inline-block emptied or built empty holds its paddings.
#include <gtest/gtest.h>

#include <string>

#include "html/htmlshippeddiff.h"

using namespace htmltest;

using HtmlInlineEditTest = HtmlShippedDiffTest;

TEST_F(HtmlInlineEditTest, InlineContentAppendedBesideATextRunSharesItsLine)
{
    const ScriptEdit cases[] = {
        {"into a paragraph", "", "<div id=pg><p id=d>text</p></div>", "W('d'):append('<b>ab</b>')"},
        {"into a list item", "", "<ul id=pg><li id=d>text</li></ul>", "W('d'):append('<b>ab</b>')"},
        {"into a span", "", "<div id=pg><span id=d>text</span></div>", "W('d'):append('<b>ab</b>')"},
        {"into a div", "", "<div id=pg><div id=d>some text</div></div>", "W('d'):append('<span>ab</span>')"},
        {"before the text", "", "<div id=pg><p id=d>text</p></div>", "W('d'):prepend('<b>ab</b>')"},
        {"two at once", "", "<div id=pg><p id=d>text</p></div>", "W('d'):append('<b>ab</b> cd <i>ef</i>')"},
        {"in a table cell", "", "<table id=pg><tr><td id=d>text</td><td>x</td></tr></table>",
         "W('d'):append('<b>ab</b>')"},
        {"in an inline-block", ".ib{display:inline-block}", "<div id=pg><div id=d class=ib>text</div></div>",
         "W('d'):append('<b>ab</b>')"},
        {"a box emptied then filled", "", "<div id=pg><p id=d>text</p></div>",
         "W('d'):html('') W('d'):append('words <b>ab</b>')"},
        {"a run removed beside the box", "", "<div id=pg><p id=d>text <b id=b>ab</b></p></div>",
         "W('d'):remove('#b')"},
        // The box counts its text runs as they come and go: each of these has one when the inline
        // box arrives beside it.
        {"a box of blocks given a run", "", "<div id=pg><div id=d><div>a</div></div></div>",
         "W('d'):append('words') W('d'):append('<b>ab</b>')"},
        {"its run destroyed and another appended", "", "<div id=pg><p id=d>text</p></div>",
         "W('d'):getFirstChild():destroy() W('d'):append('more') W('d'):append('<b>ab</b>')"},
    };
    for (const ScriptEdit& c : cases)
        expectEditAlike(c);
}

TEST_F(HtmlInlineEditTest, WrappedTextKeepsItsWrapWhenItsListGrows)
{
    const ScriptEdit cases[] = {
        {"a block appended", "#list{width:40px}", "<div id=list><div>aa bb cc dd</div></div>",
         "W('list'):append('<div>ee ff gg</div>')"},
        {"a block inserted before", "#list{width:40px}", "<div id=list><div>aa bb cc dd</div></div>",
         "W('list'):prepend('<div>ee ff gg</div>')"},
        {"text appended", "#list{width:40px}", "<div id=list><div>aa bb cc dd</div></div>",
         "W('list'):append('ee ff gg')"},
        {"a paragraph appended", "#list{width:60px}", "<div id=list><p>aa bb cc dd ee</p></div>",
         "W('list'):append('<p>ee ff gg</p>')"},
        {"in a list item", "#list{width:40px}", "<ul id=list><li>aa bb cc dd</li></ul>",
         "W('list'):append('<li>ee ff gg</li>')"},
        // A run beside an inline box wraps in the line its block gives it, in a box below the page's
        // top that measures its content.
        {"text put before a block of runs", "#list{width:40px}",
         "<div id=pg><div id=list><div>x <span>some words that run</span> few words</div></div></div>",
         "W('list'):prepend('ab')"},
        {"a paragraph after a block of runs", "#list{width:60px}",
         "<div id=pg><div id=list><div>x <span>some words that run</span> a few words</div></div></div>",
         "W('list'):append('<p>ab</p>')"},
        // The pass reaches the last run before the box before it, which then moves to a new line.
        {"a block of runs put in a cell", "", "<table id=pg><tr><td id=list>ab</td><td>wider text here</td></tr></table>",
         "W('list'):append('<div>some words that run past the end <span>ab</span> few words</div>')"},
    };
    for (const ScriptEdit& c : cases)
        expectEditAlike(c);
}

TEST_F(HtmlInlineEditTest, AFragmentTakesTheFontItsElementPassesDown)
{
    const ScriptEdit cases[] = {
        {"under b", "", "<div id=pg><b id=b><span>x</span></b></div>", "W('b'):append('<span>ab</span>')"},
        {"under em", "", "<div id=pg><em id=b><span>x</span></em></div>", "W('b'):append('<span>ab</span>')"},
        {"two levels down", "", "<div id=pg><b id=b><span>x</span></b></div>",
         "W('b'):append('<span><i>ab</i> <span>cd</span></span>')"},
        {"from a page rule", ".big{font:DejaVuSans-Bold_16}", "<div id=pg class=big><div id=b>x</div></div>",
         "W('b'):append('<span>ab</span>')"},
        {"plain text", "", "<div id=pg><b id=b><span>x</span></b></div>", "W('b'):append('<span>ab cd</span>')"},
        {"into a fresh element", "", "<div id=pg><h3 id=b>x</h3></div>", "W('b'):html('<span>ab</span> cd')"},
        // The sheet's rule for em comes after the one for b: in a build of the page it passes its
        // font down over the b's own, and so it does over a b put into the em by script.
        {"a box of its own font under a later rule", "", "<div id=pg><em id=b>x</em></div>",
         "W('b'):html('<b>a few words</b>')"},
        {"a box of its own font under an earlier rule", "", "<div id=pg><b id=b>x</b></div>",
         "W('b'):html('<em>a few words</em>')"},
        {"under an inline font", "", "<div id=pg><span id=b style='font:DejaVuSans_14'>x</span></div>",
         "W('b'):html('<b>a few words</b>')"},
    };
    for (const ScriptEdit& c : cases)
        expectEditAlike(c);
}

TEST_F(HtmlInlineEditTest, ATextRunInTheFragmentIsDrawnInTheInheritedFont)
{
    ASSERT_TRUE(loadEdited("<div id=pg><b id=b><span>x</span></b></div>"));
    run("W('b'):append('<span id=s>ab</span>')");
    settle();
    const UIWidgetPtr x = childOf(childOf(byId("b"), 0), 0);
    const UIWidgetPtr ab = childOf(byId("s"), 0);
    ASSERT_TRUE(x && ab);
    EXPECT_EQ(ab->getFont(), x->getFont());
    EXPECT_EQ(ab->getY(), x->getY());
    EXPECT_EQ(ab->getX(), x->getRect().right() + 1);
}

TEST_F(HtmlInlineEditTest, AnEmptiedInlineBlockHoldsItsPaddings)
{
    const ScriptEdit cases[] = {
        {"emptied", ".ib{display:inline-block;padding:1px}", "<div id=pg><span id=s class=ib>x</span></div>",
         "W('s'):html('')"},
        {"its child removed", ".ib{display:inline-block;padding:1px}",
         "<div id=pg><span id=s class=ib><b id=b>x</b></span></div>", "W('s'):remove('#b')"},
        {"beside text", ".ib{display:inline-block;padding:3px 2px}", "<div id=pg>a <span id=s class=ib>x</span> b</div>",
         "W('s'):html('')"},
    };
    for (const ScriptEdit& c : cases)
        expectEditAlike(c);
    // Built empty, it holds them too.
    ASSERT_TRUE(loadEdited("<div id=pg><span id=s class=ib></span></div>", ".ib{display:inline-block;padding:1px}"));
    EXPECT_EQ(byId("s")->getWidth(), 2);
    EXPECT_EQ(byId("s")->getHeight(), 2);
}

// An inline box emptied inside another gives it nothing of the width its text had, at once and
// after a forced pass: the box around it is as wide as one built with the inner box empty.
TEST_F(HtmlInlineEditTest, AnInlineBoxEmptiedInsideAnotherLeavesItNoWidth)
{
    const ScriptEdit cases[] = {
        {"a span emptied in a b", "", "<div id=pg><b id=b><span id=s>a few words</span></b> <em>x</em></div>",
         "W('s'):html('')"},
        {"a long span emptied", "",
         "<div id=pg><div><b><span id=s>some words that run past the end of a narrow line and wrap</span></b> "
         "<em>x</em></div></div>",
         "W('s'):html('')"},
        {"the span removed in a flex item", ".flex{display:flex}",
         "<div id=pg class=flex><div><b id=b><span>ab</span></b> <em>a few words</em></div></div>",
         "W('b'):remove('span')"},
        {"padded inner box", ".ib{display:inline-block;padding:1px 3px}",
         "<div id=pg><b id=b><span id=s class=ib>a few words</span></b></div>", "W('s'):html('')"},
    };
    for (const ScriptEdit& c : cases)
        expectEditAlike(c);
}

// A run keeps the blank at an end where an edit puts an inline box beside it, and drops it where
// the edit leaves it beside a block or at the start of its line, as the same runs built fresh do.
TEST_F(HtmlInlineEditTest, ARunCollapsesItsEndsAgainstTheNeighboursAnEditGivesIt)
{
    const ScriptEdit cases[] = {
        {"a box appended after a blank", "", "<div id=pg><div id=d>text </div></div>", "W('d'):append('<b>x</b>')"},
        {"a box put before a blank", "", "<div id=pg><div id=d> text</div></div>", "W('d'):prepend('<b>x</b>')"},
        {"a block appended after a blank", "", "<div id=pg><div id=d>text </div></div>", "W('d'):append('<div>x</div>')"},
        {"a box put between a run and a block", "", "<div id=pg><div id=d>text <div>y</div> more</div></div>",
         "W('d'):insert(2, '<i>x</i>')"},
        {"a box removed before a block", "", "<div id=pg><div id=d>text <b id=b>x</b><div>y</div></div></div>",
         "W('d'):remove('#b')"},
        {"the first box of an item removed", "", "<ul id=pg><li id=d><span id=b>item</span> i</li></ul>",
         "W('d'):remove('#b')"},
        {"in a box sized by its content", ".ib{display:inline-block}", "<div id=pg><div id=d class=ib>text </div></div>",
         "W('d'):append('<b>x</b>')"},
    };
    for (const ScriptEdit& c : cases)
        expectEditAlike(c);
}

// Two runs that a removal leaves side by side keep one blank between their words, as the one run
// of the markup they serialise to does; the comment keeps the fresh build's runs apart.
TEST_F(HtmlInlineEditTest, RunsMetByARemovalKeepOneBlankBetweenThem)
{
    struct Case
    {
        const char* markup;
        const char* edit;
        const char* apart;
        const char* joined;
    };
    const Case cases[] = {
        {"<div id=pg><p id=p>aa <b id=b>bb</b> cc</p></div>", "W('p'):remove('#b')",
         "<div id=pg><p id=p>aa <!----> cc</p></div>", "<div id=pg><p id=p>aa cc</p></div>"},
        {"<div id=pg><span id=p>aa <b id=b>bb</b> cc</span></div>", "W('p'):remove('#b')",
         "<div id=pg><span id=p>aa <!----> cc</span></div>", "<div id=pg><span id=p>aa cc</span></div>"},
        {"<div id=pg><p id=p>aa <i id=b>bb</i> cc <b>dd</b></p></div>", "W('p'):remove('#b')",
         "<div id=pg><p id=p>aa <!----> cc <b>dd</b></p></div>", "<div id=pg><p id=p>aa cc <b>dd</b></p></div>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        ASSERT_TRUE(loadEdited(c.markup));
        run(c.edit);
        settle();
        EXPECT_TRUE(matchesFresh(c.apart));
        EXPECT_TRUE(matchesForced());
        const UIWidgetPtr last = childOf(byId("p"), 1);
        const int end = last->getX() + last->getNaturalTextSize().width();
        destroyEdited();
        ASSERT_TRUE(loadEdited(c.joined));
        const UIWidgetPtr joined = childOf(byId("p"), 0);
        EXPECT_EQ(end, joined->getX() + joined->getNaturalTextSize().width());
        destroyEdited();
        settle();
    }
}

// Plain text appended beside a run makes a second run on the same line; the comment keeps the
// fresh build's runs apart as the edit left them.
TEST_F(HtmlInlineEditTest, PlainTextAppendedBesideARunSharesItsLine)
{
    struct Case
    {
        const char* markup;
        const char* edit;
        const char* apart;
    };
    const Case cases[] = {
        {"<div id=pg><p id=d>text</p></div>", "W('d'):append('more')", "<div id=pg><p id=d>text<!---->more</p></div>"},
        {"<div id=pg><span id=d>text</span></div>", "W('d'):append('more')",
         "<div id=pg><span id=d>text<!---->more</span></div>"},
        {"<div id=pg><div id=d>some text</div></div>", "W('d'):append('more <b>ab</b>')",
         "<div id=pg><div id=d>some text<!---->more <b>ab</b></div></div>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        ASSERT_TRUE(loadEdited(c.markup));
        run(c.edit);
        settle();
        EXPECT_TRUE(matchesFresh(c.apart));
        EXPECT_TRUE(matchesForced());
        destroyEdited();
        settle();
    }
}
