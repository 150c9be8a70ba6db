// Pages laid out with the shipped fonts and default sheet, built or edited by script, against a
// fresh build of the markup they ended with and a pass forced over every widget: empty table cells,
// a box emptied by html(''), and a block appended after a hidden sibling.
#include <gtest/gtest.h>

#include <string>

#include "html/htmlshippeddiff.h"
#include "support/luarun.h"

using namespace htmltest;

namespace {

const std::string kSheet = ".flex { display: flex; } .fit { display: inline-block; padding: 1px; }"
                           " .pad { padding: 4px 2px; }";

const std::string kLongText = "some words that run past the end of a narrow line and wrap";

std::string markupOf(const std::string& body) { return "<div id='pg'>" + body + "</div>"; }

struct EditCase
{
    const char* name;
    std::string body;
    // What the script does, and what of it the markup does not hold (the fresh build makes it too).
    std::string calls;
    std::string replayed;
};

class HtmlShippedEditTest : public HtmlShippedDiffTest
{
protected:
    ::testing::AssertionResult editedAsFresh(const EditCase& c)
    {
        if (::testing::AssertionResult loaded = loadEdited(markupOf(c.body), kSheet); !loaded)
            return loaded;
        testlua::run(c.calls);
        if (::testing::AssertionResult done = settled(); !done)
            return done;
        if (::testing::AssertionResult fresh = matchesFresh({}, replayed(c)); !fresh)
            return ::testing::AssertionFailure() << "against a fresh build: " << fresh.message();
        if (::testing::AssertionResult forced = matchesForced(); !forced)
            return ::testing::AssertionFailure() << "against a forced pass: " << forced.message();
        return ::testing::AssertionSuccess();
    }

    static Calls replayed(const EditCase& c)
    {
        if (c.replayed.empty())
            return {};
        return [&c] { testlua::run(c.replayed); };
    }

    UIWidgetPtr element(const std::string& id)
    {
        const UIWidgetPtr widget = m_edited->recursiveGetChildById(id);
        EXPECT_TRUE(widget) << "no element " << id;
        return widget;
    }
};

} // namespace

// The column pass shares a table's width among its columns of no length of their own, an empty
// cell's column too: the cell keeps that share whatever order the pass reaches the parts in, and a
// later layout reads the cell's own width (none), not the share it was given.
TEST_F(HtmlShippedEditTest, AnEmptyCellTakesItsColumnsShareBuiltAndForced)
{
    const EditCase cases[] = {
        {"empty last cell", "<table id=t><tr><td id=a>ab</td><td id=e></td></tr></table>", "", ""},
        {"empty first cell", "<table id=t><tr><td id=e></td><td id=a>few words</td></tr></table>", "", ""},
        {"empty cell in a body", "<table id=t><tbody><tr><td id=a>ab</td><td id=e></td></tr></tbody></table>", "", ""},
        {"empty cell below a filled one",
         "<table id=t><tr><td id=a>few words</td><td>x</td></tr><tr><td id=e></td><td></td></tr></table>", "", ""},
        {"empty padded cell", "<table id=t><tr><td id=a>ab</td><td id=e class='pad'></td></tr></table>", "", ""},
        {"in a flex row", "<div class='flex'><table id=t><tr><td id=a>ab</td><td id=e></td></tr></table></div>", "", ""},
        {"in an inline-block", "<div class='fit'><table id=t><tr><td id=a>ab</td><td id=e></td></tr></table></div>", "", ""},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(editedAsFresh(c));
        // No column has a length of its own: the empty cell's is as wide as the shares allow.
        const UIWidgetPtr table = element("t"), empty = element("e");
        ASSERT_TRUE(table && empty);
        const int share = table->getRect().width() / 2;
        EXPECT_GE(empty->getRect().width() + empty->getPaddingLeft() + empty->getPaddingRight(), share);
        EXPECT_GT(empty->getRect().width(), 0);
    }
}

TEST_F(HtmlShippedEditTest, ATableOfOneEmptyCellIsAsWideAsItsTextCell)
{
    ASSERT_TRUE(loadEdited(markupOf("<table id=t><tr><td></td><td id=a>few words</td></tr></table>"), kSheet));
    const UIWidgetPtr text = element("a")->getFirstChild();
    ASSERT_TRUE(text);
    EXPECT_EQ(element("t")->getRect().width(), text->getTextSize().width());
    EXPECT_TRUE(matchesForced());
    EXPECT_TRUE(matchesForced()) << "a second forced pass";
}

// A box emptied by html('') holds nothing, as the same box built empty: a box sized by its content
// gives up the height its text gave it, and so does every box sized by it.
TEST_F(HtmlShippedEditTest, ABoxEmptiedByHtmlIsAsHighAsOneBuiltEmpty)
{
    const EditCase cases[] = {
        {"block in a block", "<div id=e>a</div>", "W('e'):html('')", ""},
        {"block of blocks", "<div id=e><div>a</div><p>few words</p></div>", "W('e'):html('')", ""},
        {"list item", "<ol><li id=e>ab</li><li>x</li></ol>", "W('e'):html('')", ""},
        {"padded block", "<div id=e class='pad'>a few words</div>", "W('e'):html('')", ""},
        {"item of a flex column", "<div class='flex' style='flex-direction: column'><div id=e>ab</div><div>x</div></div>",
         "W('e'):html('')", ""},
        {"block after layout", "<div id=e>a</div><div>x</div>", "W('e'):html('') W('e'):append('<b>ab</b>') W('e'):html('')", ""},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(editedAsFresh(c));
        const UIWidgetPtr emptied = element("e");
        ASSERT_TRUE(emptied);
        EXPECT_EQ(emptied->getRect().height(), emptied->getPaddingTop() + emptied->getPaddingBottom());
    }
}

// A block appended while a sibling before it is hidden wraps its text in its width: measured before
// its own turn, it takes the width its parent gives it first, not that of its text on one line.
TEST_F(HtmlShippedEditTest, ABlockAppendedAfterAHiddenSiblingWrapsItsText)
{
    const std::string append = "W('pg'):append('<div id=e>" + kLongText + "</div>')";
    const EditCase cases[] = {
        {"after a hidden list", "<ol id=h><li>ab</li><li>x</li></ol>", "W('h'):setVisible(false) " + append,
         "W('h'):setVisible(false)"},
        {"after a hidden block", "<div id=h>a few words</div>", "W('h'):setVisible(false) " + append,
         "W('h'):setVisible(false)"},
        {"after a box of display none", "<div id=h>a few words</div>", "W('h'):setDisplay(0) " + append,
         "W('h'):setDisplay(0)"},
        {"after a height change", "<div id=h>a few words</div>", "W('h'):setHeight('30px') " + append,
         "W('h'):setHeight('30px')"},
        {"into an item", "<ul><li id=h>ab</li><li id=b>x</li></ul>",
         "W('h'):setVisible(false) W('b'):append('<div id=e>" + kLongText + "</div>')", "W('h'):setVisible(false)"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(editedAsFresh(c));
        const UIWidgetPtr block = element("e");
        ASSERT_TRUE(block && block->getFirstChild());
        EXPECT_GT(block->getRect().height(), 18) << "its text on more than one line";
        EXPECT_EQ(block->getRect().height(), block->getFirstChild()->getRect().height());
    }
}

// A hidden box keeps its place in the flow: when the block it stands in moves (a block before it
// removed), it goes along, and the boxes placed beside it stay beside it.
TEST_F(HtmlShippedEditTest, AHiddenBoxGoesAlongWithTheBlockItStandsIn)
{
    const EditCase cases[] = {
        {"an inline box", "<div id=r>a few words</div><div><b id=h>a few words</b> <em>some words</em></div>",
         "W('h'):setVisible(false) W('pg'):remove('#r')", "W('h'):setVisible(false)"},
        {"a block", "<div id=r>a few words</div><div><div id=h>ab</div><span>x</span></div>",
         "W('h'):setVisible(false) W('pg'):remove('#r')", "W('h'):setVisible(false)"},
        {"in a list", "<ol><li id=r>ab</li><li><span id=h>x</span> cd</li></ol>",
         "W('h'):setVisible(false) W('r'):getParent():remove('#r')", "W('h'):setVisible(false)"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(editedAsFresh(c));
    }
}
