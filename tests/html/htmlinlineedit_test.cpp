// Inline content edited by script, with the shipped fonts and sheet: content appended beside a text
// run shares its line, wrapped text keeps its wrap when its list grows, a fragment takes the font its
// element passes down, and a run left beside another by a removal keeps one blank between them.
#include <gtest/gtest.h>

#include <string>

#include "html/htmlshippeddiff.h"

using namespace htmltest;

namespace {

struct EditCase
{
    const char* what;
    const char* sheet;
    const char* markup;
    const char* edit;
};

} // namespace

class HtmlInlineEditTest : public HtmlShippedDiffTest
{
protected:
    void expectAlike(const EditCase& c)
    {
        SCOPED_TRACE(c.what);
        loadEdited(c.markup, c.sheet);
        run(c.edit);
        settle();
        EXPECT_TRUE(matchesFresh());
        EXPECT_TRUE(matchesForced());
        g_html.destroy(m_editedPage);
        m_edited->destroy();
        settle();
    }
};

TEST_F(HtmlInlineEditTest, InlineContentAppendedBesideATextRunSharesItsLine)
{
    const EditCase cases[] = {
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
    };
    for (const EditCase& c : cases)
        expectAlike(c);
}

TEST_F(HtmlInlineEditTest, WrappedTextKeepsItsWrapWhenItsListGrows)
{
    const EditCase cases[] = {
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
    };
    for (const EditCase& c : cases)
        expectAlike(c);
}

TEST_F(HtmlInlineEditTest, AFragmentTakesTheFontItsElementPassesDown)
{
    const EditCase cases[] = {
        {"under b", "", "<div id=pg><b id=b><span>x</span></b></div>", "W('b'):append('<span>ab</span>')"},
        {"under em", "", "<div id=pg><em id=b><span>x</span></em></div>", "W('b'):append('<span>ab</span>')"},
        {"two levels down", "", "<div id=pg><b id=b><span>x</span></b></div>",
         "W('b'):append('<span><i>ab</i> <span>cd</span></span>')"},
        {"from a page rule", ".big{font:DejaVuSans-Bold_16}", "<div id=pg class=big><div id=b>x</div></div>",
         "W('b'):append('<span>ab</span>')"},
        {"plain text", "", "<div id=pg><b id=b><span>x</span></b></div>", "W('b'):append('<span>ab cd</span>')"},
        {"into a fresh element", "", "<div id=pg><h3 id=b>x</h3></div>", "W('b'):html('<span>ab</span> cd')"},
    };
    for (const EditCase& c : cases)
        expectAlike(c);
}

TEST_F(HtmlInlineEditTest, ATextRunInTheFragmentIsDrawnInTheInheritedFont)
{
    loadEdited("<div id=pg><b id=b><span>x</span></b></div>");
    run("W('b'):append('<span id=s>ab</span>')");
    settle();
    const UIWidgetPtr x = childOf(childOf(byId("b"), 0), 0);
    const UIWidgetPtr ab = childOf(byId("s"), 0);
    ASSERT_TRUE(x && ab);
    EXPECT_EQ(ab->getFont(), x->getFont());
    EXPECT_EQ(ab->getY(), x->getY());
    EXPECT_EQ(ab->getX(), x->getRect().right() + 1);
}
