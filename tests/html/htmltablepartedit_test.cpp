// Edits in and around tables, laid out with the shipped fonts and default sheet, against a fresh
// build of the markup they end with and a pass forced over every widget: content put beside the
// cells of a row, or into a cell.
#include <gtest/gtest.h>

#include <string>

#include "html/htmlshippeddiff.h"
#include "support/luarun.h"

using namespace htmltest;

namespace {

const std::string kSheet = ".flex { display: flex; } .fit { display: inline-block; padding: 1px; }"
                           " .pad { padding: 4px 2px; } .narrow { width: 40px; }";

struct TableEdit
{
    const char* name;
    std::string body;
    // What the script does, and what of it the markup does not hold (the fresh build makes it too).
    std::string calls;
    std::string replayed = {};
    // What the script does once the page settled after `calls`.
    std::string later = {};
};

class HtmlTablePartEditTest : public HtmlShippedDiffTest
{
protected:
    ::testing::AssertionResult editedAsFresh(const TableEdit& c)
    {
        if (::testing::AssertionResult loaded = loadEdited("<div id='pg'>" + c.body + "</div>", kSheet); !loaded)
            return loaded;
        testlua::run(c.calls);
        if (::testing::AssertionResult done = settled(); !done)
            return done;
        if (!c.later.empty()) {
            testlua::run(c.later);
            if (::testing::AssertionResult done = settled(); !done)
                return done;
        }
        const Calls replay = c.replayed.empty() ? Calls{} : Calls{[&c] { testlua::run(c.replayed); }};
        if (::testing::AssertionResult fresh = matchesFresh({}, replay); !fresh)
            return ::testing::AssertionFailure() << "against a fresh build: " << fresh.message();
        if (::testing::AssertionResult forced = matchesForced(); !forced)
            return ::testing::AssertionFailure() << "against a forced pass: " << forced.message();
        return ::testing::AssertionSuccess();
    }

    void expectAll(const std::vector<TableEdit>& cases)
    {
        for (const TableEdit& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_TRUE(editedAsFresh(c));
        }
    }
};

} // namespace

// A block a row holds beside its cells is a block of that row: as wide as the row once the table
// gave it its width, when it is put there before the row has its width, and when a cell added or
// widened afterwards makes the row wider.
TEST_F(HtmlTablePartEditTest, ABlockBesideTheCellsOfARowIsAsWideAsTheRow)
{
    expectAll({
        {"inserted after a cell, under a cell over two rows",
         "<table><tbody><tr><td rowspan='2'>wider text here</td></tr><tr id='r'><td>wider text here</td></tr>"
         "<tr><td>a</td></tr></tbody></table>",
         "W('r'):insert(2, [[<div id='d'>a <span>wider text here</span> few words</div>]])"},
        {"appended, then a cell after it",
         "<table><tr><td>a few words</td><td rowspan='2'></td></tr><tr id='r'><td></td><td class='pad'></td></tr>"
         "</table>",
         "W('r'):append([[<div><b><span>a few words</span></b> <em>x</em></div>]])"
         " W('r'):append([[<td>a few words</td>]])"},
        {"inserted, then a cell of the row given a long text",
         "<table><tr><td>few words</td></tr><tr id='r'><td id='c' class='pad'>few words</td></tr></table>",
         "W('r'):insert(2, [[<div>few words <span>few words</span> ab</div>]])"
         " W('c'):append([[some words that run past the end of a narrow line and wrap]])"},
    });
}

// A block put into a cell is measured as wide as its content and then given the cell's width: the
// inline boxes beside its runs break into lines at that width, as in a fresh build.
TEST_F(HtmlTablePartEditTest, ABlockPutIntoACellBreaksItsLinesAtTheCellsWidth)
{
    expectAll({
        {"a span longer than the cell, beside a cell over two rows",
         "<table><tr><td id='c' class='pad'>wider text here</td><td rowspan='2'></td></tr>"
         "<tr><td>ab</td><td class='pad'>a few words</td></tr></table>",
         "W('c'):insert(1, [[<div>x <span>some words that run past the end of a narrow line and wrap</span>"
         " few words</div>]])"},
        {"a span and a text after it",
         "<table><tr><td id='c'>ab</td><td>few words</td></tr></table>",
         "W('c'):insert(1, [[<div>a <span>some words that run past the end of a narrow line and wrap</span>"
         " x</div>]])"},
    });
}

// A flex layout above a table makes every size below it due again, and the table's measure reads a
// block in a cell as wide as its content: the block takes the cell's width again in its own turn,
// though the table, unchanged, is not laid out again.
TEST_F(HtmlTablePartEditTest, ABlockInACellOfAFlexItemKeepsTheCellsWidthWhenTheRowIsLaidOutAgain)
{
    expectAll({
        {.name = "a sibling of the flex row given a width",
         .body = "<div id='b' class='fit'>wider text here</div><div class='flex'><table><tr><td></td>"
                 "<td id='c'>few words</td><td class='pad'>a few words</td></tr><tr><td></td><td>few words</td>"
                 "<td class='pad'></td></tr></table></div>",
         .calls = "W('c'):insert(1, [[<div>some words that run past the end of a narrow line and wrap"
                  " <span>a</span> a few words</div>]])",
         .replayed = "W('b'):setWidth('226px')",
         .later = "W('b'):setWidth('226px')"},
    });
}

// A box shown as another kind lays out its subtree as built, and an empty cell built so has no
// width: the table's layout, which reads the cells before their own turns, counts no width the old
// column shares gave an empty cell, and a cell that is no longer in a table holds its paddings.
TEST_F(HtmlTablePartEditTest, EmptyCellsOfATableLaidOutAsBuiltCountNoWidthOfTheirOldColumns)
{
    const std::string table = "<table><tbody><tr><td>a</td><td class='pad'>a few words</td><td></td></tr>"
                              "<tr><td class='pad'></td><td>wider text here</td><td></td></tr>"
                              "<tr><td>x</td><td colspan='2'>ab</td></tr></tbody></table>";
    expectAll({
        {"the box around the table made a grid", "<div id='b'>" + table + "</div>", "W('b'):setDisplay(6)",
         "W('b'):setDisplay(6)"},
        {"the box around the table made a flex box", "<div id='b'>" + table + "</div>", "W('b'):setDisplay(4)",
         "W('b'):setDisplay(4)"},
        {"the row group made a table",
         "<div><table><tbody id='g'><tr><td>a few words</td><td>x</td><td>some words that run past the end of a"
         " narrow line and wrap</td></tr><tr><td></td><td>a few words</td><td></td></tr></tbody></table></div>",
         "W('g'):setDisplay(8)", "W('g'):setDisplay(8)"},
        {"the table made a header group",
         "<table id='t'><tr><td>ab</td><td>few words</td></tr><tr><td class='pad'></td><td class='pad'>few"
         " words</td></tr></table>",
         "W('t'):setDisplay(10)", "W('t'):setDisplay(10)"},
    });
}

// A row made a flex box holds cells no longer of the table: their turns lay out their flex box, not
// the table, whose other rows keep the widths of their own cells.
TEST_F(HtmlTablePartEditTest, TheCellsOfARowMadeAFlexBoxLeaveTheTableToItsRows)
{
    expectAll({
        {"a row under a cell over two rows",
         "<table><tr><td>a</td><td>x</td></tr><tr id='r'><td class='pad'>wider text here</td>"
         "<td rowspan='2'>few words</td></tr><tr><td>a</td><td>x</td></tr></table>",
         "W('r'):setDisplay(4)", "W('r'):setDisplay(4)"},
        {"the first row of a body",
         "<table><tbody><tr id='r'><td>a few words</td><td>ab</td></tr><tr><td>x</td><td>wider text here</td></tr>"
         "</tbody></table>",
         "W('r'):setDisplay(4)", "W('r'):setDisplay(4)"},
    });
}

// An empty box given an alignment by script has no text to size it: it keeps the size the layout
// gave it, as a box built with that alignment.
TEST_F(HtmlTablePartEditTest, AnEmptyPartGivenATextAlignmentKeepsItsSize)
{
    const std::string row = "<table><tbody><tr><td>a</td><td id='e'></td><td>wider text here</td></tr></tbody></table>";
    expectAll({
        {.name = "a cell made a footer group",
         .body = row,
         .calls = "W('e'):setDisplay(11)",
         .replayed = "W('e'):setDisplay(11) W('e'):setTextAlign(16)",
         .later = "W('e'):setTextAlign(16)"},
        {.name = "an empty cell",
         .body = row,
         .calls = "W('e'):setTextAlign(2)",
         .replayed = "W('e'):setTextAlign(2)"},
    });
}

// A hidden row has no display to place its cells by: they keep the places the row gave them, in
// the edited page, in a fresh build and after a pass forced over every widget.
TEST_F(HtmlTablePartEditTest, TheCellsOfAHiddenRowKeepTheirPlaces)
{
    expectAll({
        {.name = "a cell appended, then the row hidden",
         .body = "<table><tbody><tr id='r'><td>x</td></tr></tbody></table>",
         .calls = "W('r'):append([[<td>x</td>]]) W('pg'):insert(2, [[<b>a few words</b>]])",
         .replayed = "W('r'):setDisplay(0)",
         .later = "W('r'):setDisplay(0)"},
        {.name = "a cell hidden in an aligned table",
         .body = "<table id='t'><tr><td rowspan='2'></td><td id='c' class='pad'>ab</td><td class='pad'>wider text"
                 " here</td></tr><tr><td rowspan='2'>some words that run past the end of a narrow line and wrap</td>"
                 "<td colspan='2'>ab</td></tr><tr><td class='pad'>wider text here</td><td>ab</td><td>a few words</td>"
                 "</tr></table>",
         .calls = "W('t'):setTextAlign(16)",
         .replayed = "W('t'):setTextAlign(16) W('c'):setDisplay(0)",
         .later = "W('c'):setDisplay(0)"},
    });
}
