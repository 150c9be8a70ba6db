// Widths that change after a page was laid out, with the shipped fonts and default sheet, where the
// change comes from elsewhere than the box itself: a table column widened or narrowed by another
// cell. Each edited page lays out as a fresh build of the markup it ended with and as a pass forced
// over it.
#include <gtest/gtest.h>

#include <string>

#include "html/htmlshippeddiff.h"

using namespace htmltest;

using HtmlWidthFollowTest = HtmlShippedDiffTest;

// A cell's blocks follow the width its column ends with, whichever cell of the column or of the row
// made the table wider.
TEST_F(HtmlWidthFollowTest, ABlockInACellFollowsAColumnWidenedByAnotherCell)
{
    const ScriptEdit cases[] = {
        {"beside the cell", "", "<table><tr><td><div id=d>ab</div></td><td id=b>x</td></tr></table>",
         "W('b'):html('a few words')"},
        {"below the cell", "",
         "<table><tr><td><div id=d>ab</div></td><td>x</td></tr><tr><td id=b>y</td><td>z</td></tr></table>",
         "W('b'):html('a few more words')"},
        {"narrowed again", "", "<table><tr><td><div id=d>ab</div></td><td id=b>a few words</td></tr></table>",
         "W('b'):html('x')"},
        {"a text run in a block of the cell", "",
         "<table><tr><td><div id=d>ab cd</div></td><td id=b>x</td></tr><tr><td id=c>y</td><td>z</td></tr></table>",
         "W('c'):html('a few more words here')"},
    };
    for (const ScriptEdit& c : cases)
        expectEditAlike(c);
}

TEST_F(HtmlWidthFollowTest, TheSmallestWidenedColumnWithItsFigures)
{
    loadEdited("<table><tr><td><div id=d>ab</div></td><td id=b>x</td></tr></table>");
    run("W('b'):html('a few words')");
    settle();
    EXPECT_GT(W("d")->getWidth(), 13);
    EXPECT_TRUE(matchesFresh());
}
