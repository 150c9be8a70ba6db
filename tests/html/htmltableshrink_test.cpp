// Tables of the shipped page style and fonts whose cells lose content by script (a shorter text, an
// emptied cell, a shorter inline run) lay out as the markup they end with does when built fresh, and
// boxes sized by their content hold tables of vertically padded cells whole.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "html/htmldom.h"
#include "html/htmlshippeddiff.h"

using namespace htmltest;

namespace {

// A table of rows x columns cells with the ids c<row><column>. The cell that the edits change is
// `target`; `spanned` gives one other cell a colspan or rowspan of 2 (or leaves one empty), the
// shapes a table of two filled columns never shows.
struct TableShape
{
    int rows = 1;
    int columns = 1;
    // "", "empty", "colspan" or "rowspan": applied to the first cell that is not the target.
    std::string spanned;
    std::string cellStyle;

    std::string page(const std::string& target, const std::string& content) const
    {
        std::string html = "<html><body><div id=\"box\"><table id=\"t\">";
        const std::string other = firstOther(target);
        for (int r = 0; r < rows; ++r) {
            html += "<tr id=\"r" + std::to_string(r) + "\">";
            for (int c = 0; c < columns; ++c) {
                const std::string id = "c" + std::to_string(r) + std::to_string(c);
                if (covered(other, r, c))
                    continue;
                html += "<td id=\"" + id + "\"";
                if (!cellStyle.empty())
                    html += " style=\"" + cellStyle + "\"";
                if (id == other && spanned == "colspan")
                    html += " colspan=\"2\"";
                if (id == other && spanned == "rowspan")
                    html += " rowspan=\"2\"";
                html += ">";
                if (id == target)
                    html += content;
                else if (!(id == other && spanned == "empty"))
                    html += "v" + std::to_string(r * columns + c);
                html += "</td>";
            }
            html += "</tr>";
        }
        return html + "</table></div><div id=\"after\">after</div></body></html>";
    }

    std::string describe() const
    {
        return std::to_string(rows) + "x" + std::to_string(columns) + (spanned.empty() ? "" : " " + spanned) +
               (cellStyle.empty() ? "" : " {" + cellStyle + "}");
    }

private:
    std::string firstOther(const std::string& target) const
    {
        if (spanned.empty())
            return {};
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const std::string id = "c" + std::to_string(r) + std::to_string(c);
                if (id == target)
                    continue;
                // A span needs a cell to cover, and must not cover the target.
                const std::string next = spanned == "colspan"   ? "c" + std::to_string(r) + std::to_string(c + 1)
                                         : spanned == "rowspan" ? "c" + std::to_string(r + 1) + std::to_string(c)
                                                                : std::string();
                if (spanned == "colspan" && (c + 1 >= columns || next == target))
                    continue;
                if (spanned == "rowspan" && (r + 1 >= rows || next == target))
                    continue;
                return id;
            }
        return {};
    }

    // The cell a span of `other` takes the place of.
    bool covered(const std::string& other, int r, int c) const
    {
        if (other.empty())
            return false;
        const int orow = other[1] - '0', ocol = other[2] - '0';
        return (spanned == "colspan" && r == orow && c == ocol + 1) || (spanned == "rowspan" && r == orow + 1 && c == ocol);
    }
};

std::vector<TableShape> tableShapes(const std::string& cellStyle = {})
{
    std::vector<TableShape> shapes;
    for (int rows = 1; rows <= 3; ++rows)
        for (int columns = 1; columns <= 3; ++columns)
            for (const char* spanned : {"", "empty", "colspan", "rowspan"}) {
                TableShape shape{rows, columns, spanned, cellStyle};
                if (shape.spanned == "colspan" && columns < 2)
                    continue;
                if (shape.spanned == "rowspan" && rows < 2)
                    continue;
                if (shape.spanned == "empty" && rows * columns < 2)
                    continue;
                shapes.push_back(shape);
            }
    return shapes;
}

// One edit of the target cell: what it does to the edited page, and the cell's markup after it.
struct CellEdit
{
    const char* name;
    const char* before;
    // Given the cell and a step that settles the pass between two changes.
    std::function<void(const UIWidgetPtr& cell, const std::function<void()>& settle)> apply;
    const char* after;
};

const std::vector<CellEdit>& shrinkingEdits()
{
    static const std::vector<CellEdit> edits = {
        {"a long text, then a short one", "x",
         [](const UIWidgetPtr& cell, const std::function<void()>& settle) {
             htmldom::html(cell.get(), "a few longer words here");
             settle();
             htmldom::html(cell.get(), "x");
         },
         "x"},
        {"emptied", "x", [](const UIWidgetPtr& cell, const std::function<void()>&) { htmldom::html(cell.get(), ""); }, ""},
        {"a long text emptied", "a few longer words here", [](const UIWidgetPtr& cell, const std::function<void()>&) { htmldom::html(cell.get(), ""); },
         ""},
        {"its text run shortened", "a few longer words here",
         [](const UIWidgetPtr& cell, const std::function<void()>&) { cell->getFirstChild()->setText("ab"); }, "ab"},
        {"an inline run shortened", "<b id=\"s\">a few longer words</b> z",
         [](const UIWidgetPtr& cell, const std::function<void()>&) { htmldom::html(htmldom::querySelector(cell.get(), "#s").get(), "ab"); },
         "<b id=\"s\">ab</b> z"},
        {"a span removed", "<span id=\"s\">a few longer words</span>z",
         [](const UIWidgetPtr& cell, const std::function<void()>&) { htmldom::remove(cell.get(), "#s"); }, "z"},
    };
    return edits;
}

class HtmlTableShrinkTest : public HtmlShippedDiffTest
{
};

} // namespace

// The smallest cases: a 1 x 1 table keeps no width or height its cell's earlier content gave it.
TEST_F(HtmlTableShrinkTest, ATableOfOneCellShrinksWithItsContent)
{
    const TableShape one{1, 1, "", ""};
    ASSERT_TRUE(loadEdited(one.page("c00", "x")));
    const int narrow = W("t")->getWidth();
    htmldom::html(W("c00").get(), "a few longer words here");
    settle();
    EXPECT_GT(W("t")->getWidth(), narrow);
    htmldom::html(W("c00").get(), "x");
    settle();
    EXPECT_EQ(W("t")->getWidth(), narrow) << "the table keeps the width of the long text";
    EXPECT_TRUE(matchesFresh(one.page("c00", "x")));

    htmldom::html(W("c00").get(), "");
    settle();
    EXPECT_EQ(W("c00")->getWidth(), 0);
    EXPECT_EQ(W("c00")->getHeight(), 0);
    EXPECT_TRUE(matchesFresh(one.page("c00", "")));
    EXPECT_TRUE(matchesForced());
}

// Every shape from 1 x 1 to 3 x 3 with an empty or a spanning cell, its first and its last cell
// edited in turn by each edit that takes content away: the same layout as a fresh build and as a
// forced pass.
TEST_F(HtmlTableShrinkTest, EveryShapeShrinksAsAFreshBuild)
{
    for (const char* cellStyle : {"", "padding: 4px 2px"})
        for (const TableShape& shape : tableShapes(cellStyle))
            for (const std::string& target :
                 {std::string("c00"), "c" + std::to_string(shape.rows - 1) + std::to_string(shape.columns - 1)}) {
                // The last cell of a 1 x 1 table is its first; a span may take the last one's place.
                if ((target != "c00" && shape.rows * shape.columns == 1) ||
                    shape.page(target, "").find("id=\"" + target + "\"") == std::string::npos)
                    continue;
                for (const CellEdit& edit : shrinkingEdits()) {
                    SCOPED_TRACE(shape.describe() + ", " + target + " " + edit.name);
                    ASSERT_TRUE(loadEdited(shape.page(target, edit.before)));
                    edit.apply(W(target), [] { settle(); });
                    ASSERT_TRUE(matchesFresh(shape.page(target, edit.after)));
                    ASSERT_TRUE(matchesForced());
                }
            }
}

// A row is as high as its tallest cell, paddings counted once, and the box around the table holds it
// with its margins: built fresh, after a cell grew, and after it shrank.
TEST_F(HtmlTableShrinkTest, ABoxSizedByItsContentHoldsATableOfPaddedCells)
{
    const auto holdsTable = [this](const std::string& when) {
        SCOPED_TRACE(when);
        const UIWidgetPtr table = W("t");
        const UIWidgetPtr box = W("box");
        int rows = 0;
        for (const UIWidgetPtr& row : htmldom::querySelectorAll(table.get(), "tr")) {
            int tallest = 0;
            for (const UIWidgetPtr& cell : row->getChildren())
                if (cell->getDisplay() == DisplayType::TableCell && cell->getHtmlNode()->getAttr("rowspan").empty())
                    tallest = std::max(tallest, cell->getHeight());
            // A row that only a cell from above covers is as high as its share of that cell.
            if (tallest > 0) {
                EXPECT_EQ(row->getHeight(), tallest) << "row " << row->getId();
            }
            rows += row->getHeight();
        }
        EXPECT_EQ(table->getHeight(), rows);
        EXPECT_EQ(box->getHeight(), table->getHeight() + table->getMarginTop() + table->getMarginBottom());
        EXPECT_GE(W("after")->getRect().top(), table->getRect().bottom() + 1);
    };
    for (const char* cellStyle : {"padding: 10px 0", "padding: 3px 1px 9px 1px", "padding-top: 7px"})
        for (const TableShape& shape : tableShapes(cellStyle)) {
            SCOPED_TRACE(shape.describe());
            const std::string target = "c00";
            ASSERT_TRUE(loadEdited(shape.page(target, "x")));
            holdsTable("built");
            htmldom::html(W(target).get(), "<div>a few</div><div>longer words</div>");
            settle();
            holdsTable("grown");
            EXPECT_TRUE(matchesFresh(shape.page(target, "<div>a few</div><div>longer words</div>")));
            htmldom::html(W(target).get(), "");
            settle();
            holdsTable("emptied");
            EXPECT_TRUE(matchesFresh(shape.page(target, "")));
            EXPECT_TRUE(matchesForced());
            if (HasFailure())
                return;
        }
}
