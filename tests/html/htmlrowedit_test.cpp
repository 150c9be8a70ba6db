// An edit inside one row of a long list (a price's text, a span added or removed) lays out as a
// fresh build of the markup it ends in and as a forced pass, and costs what the row holds: the
// list's measure reads that row again and takes the totals it kept of the rows after it, moved by
// what the row's height changed, and the rows after it keep their anchors (they move, or not, with
// the row). Where the row stacks otherwise than before (its bottom margin, its display), the list
// is measured again from the row on, as before.
#include <gtest/gtest.h>

#include <string>

#include "html/htmlshippeddiff.h"
#include "support/luarun.h"
#include "ui/uihtmlmeasure.h"

using namespace htmltest;

namespace {

constexpr int kRows = 160;
constexpr int kEdited = 80;

const std::string kLongText = "some words that run past the end of the line of the row and wrap onto another line, "
                              "and a few more words to be sure that they do";

// A market row: a name, a price and an amount in spans, as a module's list window writes them;
// `noted`, with a note that makes it the widest row.
std::string row(int i, bool noted = false)
{
    const std::string n = std::to_string(i);
    return "<li id='r" + n + "'><span class='name'>offer " + n + "</span> <span class='price' id='p" + n + "'>" +
           std::to_string(1000 + i * 7) + "</span> <span class='amount'>" + std::to_string(1 + i % 40) + "</span>" +
           (noted ? " <span class='note'>the widest</span>" : "") + "</li>";
}

// `notedRow`: the edited row is the widest.
std::string list(bool notedRow = false)
{
    std::string text = "<div id='pg'><ul id='list'>";
    for (int i = 0; i < kRows; ++i)
        text += row(i, notedRow && i == kEdited);
    return text + "</ul></div>";
}

struct RowEdit
{
    const char* what;
    std::string markup;
    std::string edit;
    // The rows after the edited one stand elsewhere afterwards.
    bool rowsBelowMove = false;
    // The list's content is as wide as another row afterwards.
    bool widestChanges = false;
    // The list's measure reads the row alone, not the rows after it.
    bool readsTheRow = true;
    // The pass places the row's content alone, not the rows after it.
    bool placesTheRow = true;
    // What of the edit the markup does not hold, made on the fresh build too.
    std::string replayed = {};
};

class HtmlRowEditTest : public HtmlShippedDiffTest
{
protected:
    void expectRowEdit(const RowEdit& c)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(loadEdited(c.markup));
        // Two appends a pass apart, as rows streaming in: the list keeps the totals of its measure
        // before each row (a fresh build's first measure keeps none).
        for (const int i : {kRows, kRows + 1}) {
            run("W('list'):append([[" + row(i) + "]])");
            ASSERT_TRUE(settled());
        }
        ASSERT_TRUE(keepsHtmlContentRunOf(*W("list")));
        const UIWidgetPtr below = W("r" + std::to_string(kEdited + 1));
        ASSERT_TRUE(below);
        const Rect belowBefore = below->getRect();
        const UIWidgetPtr rows = W("list");
        int widthBefore = 0, heightBefore = 0;
        rows->measureHtmlContent(widthBefore, heightBefore);
        const uint64_t readBefore = htmlChildrenRead();
        run(c.edit);
        const size_t queued = UIWidget::getHtmlUpdateQueueSize();
        ASSERT_TRUE(settled());
        const uint64_t read = htmlChildrenRead() - readBefore;
        EXPECT_EQ(below->getRect() != belowBefore, c.rowsBelowMove)
            << "the row after the edited one: " << belowBefore.top() << " then " << below->getRect().top();
        // The row's own children and spans, and the boxes above the list, or the rows too.
        if (c.readsTheRow)
            EXPECT_LT(read, 40u) << "children the measures read";
        else
            EXPECT_GT(read, uint64_t(kRows) / 2) << "children the measures read";
        if (c.placesTheRow)
            EXPECT_LT(queued, 20u) << "widgets queued for the pass";
        else
            EXPECT_GT(queued, size_t(kRows) / 2) << "widgets queued for the pass";
        // The totals the list kept, followed past the row, are those of a measure of every row.
        int keptWidth = 0, keptHeight = 0, wholeWidth = 0, wholeHeight = 0;
        rows->measureHtmlContent(keptWidth, keptHeight);
        EXPECT_EQ(keptWidth != widthBefore, c.widestChanges) << "the list's content width " << widthBefore << " then "
                                                             << keptWidth;
        forgetHtmlContentRunFrom(*rows, 0);
        rows->measureHtmlContent(wholeWidth, wholeHeight);
        EXPECT_EQ(keptWidth, wholeWidth);
        EXPECT_EQ(keptHeight, wholeHeight);
        EXPECT_TRUE(matchesFresh({}, c.replayed.empty() ? Calls{} : Calls{[this, &c] { run(c.replayed); }}));
        EXPECT_TRUE(matchesForced());
        destroyEdited();
        settled();
    }
};

} // namespace

TEST_F(HtmlRowEditTest, AnEditInsideARowCostsTheRowAndLaysOutAsAFreshBuild)
{
    const std::string edited = "W('r" + std::to_string(kEdited) + "')";
    const std::string price = "W('p" + std::to_string(kEdited) + "')";
    const RowEdit cases[] = {
        {.what = "a price of fewer digits", .markup = list(), .edit = price + ":html('999')"},
        {.what = "a price of the same width", .markup = list(), .edit = price + ":html('1651')"},
        {.what = "a price that wraps the row",
         .markup = list(),
         .edit = price + ":html([[" + kLongText + "]])",
         .rowsBelowMove = true,
         .widestChanges = true},
        {.what = "a span added",
         .markup = list(),
         .edit = edited + ":append('<span>new</span>')",
         .widestChanges = true},
        {.what = "a span added that wraps the row",
         .markup = list(),
         .edit = edited + ":append([[<span>" + kLongText + "</span>]])",
         .rowsBelowMove = true,
         .widestChanges = true},
        {.what = "a span removed", .markup = list(), .edit = edited + ":remove('.amount')"},
        // An emptied row is sized by its own turn of the pass, after the list's measure: the list
        // reads the rows after it again.
        {.what = "the row emptied",
         .markup = list(),
         .edit = edited + ":html('')",
         .rowsBelowMove = true,
         .readsTheRow = false},
        {.what = "a row taller and one the same, far apart",
         .markup = list(),
         .edit = price + ":html([[" + kLongText + "]]) W('p20'):html('7')",
         .rowsBelowMove = true,
         .widestChanges = true},
        {.what = "the widest row narrowed",
         .markup = list(true),
         .edit = edited + ":remove('.note')",
         .widestChanges = true},
        {.what = "a row made the widest",
         .markup = list(),
         .edit = price + ":html('1560 and more')",
         .widestChanges = true},
        // The row and one after it lined up as inline boxes (each on a line of its own, as high as
        // it was), and one hidden: they stack otherwise, and the list is measured again from the
        // first of them.
        {.what = "rows turned inline boxes and hidden",
         .markup = list(),
         .edit = edited + ":setDisplay(3) W('r90'):setDisplay(3) W('r95'):setDisplay(0)",
         .readsTheRow = false,
         .placesTheRow = false,
         .replayed = edited + ":setDisplay(3) W('r90'):setDisplay(3) W('r95'):setDisplay(0)"},
        // The row meets the next one with another margin: the list is measured again from it.
        {.what = "the row's bottom margin",
         .markup = list(),
         .edit = edited + ":setMarginBottom(9)",
         .rowsBelowMove = true,
         .readsTheRow = false,
         .replayed = edited + ":setMarginBottom(9)"},
    };
    for (const RowEdit& c : cases)
        expectRowEdit(c);
}
