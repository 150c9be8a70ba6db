// A table's layout as the pass reaches it: every part of the table asks for it, and a table of many
// parts must be laid out once per change of what it reads, not once per part, with the rectangles a
// layout per part gave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/htmldom.h"
#include "htmlpassfixture.h"
#include "ui/uihtmltable.h"

using namespace htmltest;

namespace {

constexpr const char* kSheet = R"(<style>
table { display: table; } tr { display: table-row; } td { display: table-cell; }
</style>)";

constexpr int kSide = 30;

std::string squareTable()
{
    std::string html = std::string(kSheet) + "<html><table id=\"t\">";
    for (int r = 0; r < kSide; ++r) {
        html += "<tr>";
        for (int c = 0; c < kSide; ++c)
            html += "<td" + std::string(r % 7 == 0 && c == 3 ? " colspan=\"2\"" : "") + ">" +
                    std::string(1 + (r + c) % 5, 'x') + "</td>";
        html += "</tr>";
    }
    return html + "</table></html>";
}

// A cell's content: a box that stands for a text of that width.
std::string contentOf(int width) { return "<span style=\"width: " + std::to_string(width) + "px; height: 8px\"></span>"; }

// More cells than one run of the pass takes.
constexpr int kLargeSide = 64;

std::string largeTable()
{
    std::string html = R"(<style>
table { display: table; width: auto; height: auto; } tr { display: table-row; width: auto; height: auto; }
td { display: table-cell; width: auto; height: auto; } span { display: inline-block; }
</style><html><table id="t">)";
    for (int r = 0; r < kLargeSide; ++r) {
        html += "<tr>";
        for (int c = 0; c < kLargeSide; ++c)
            html += "<td id=\"c" + std::to_string(r * kLargeSide + c) + "\">" + contentOf(1 + (r + c) % 7) + "</td>";
        html += "</tr>";
    }
    return html + "</table></html>";
}

} // namespace

class HtmlTablePassTest : public HtmlPassTest
{
protected:
    UIWidgetPtr loadSquareTable()
    {
        m_parent->setRect(Rect(0, 0, 800, 600));
        EXPECT_GT(loadText(squareTable()), 0u);
        EXPECT_TRUE(settle());
        const UIWidgetPtr table = m_parent->recursiveGetChildById("t");
        EXPECT_TRUE(table);
        return table;
    }
};

TEST_F(HtmlTablePassTest, APassOverEveryPartLaysTheTableOutOncePerChangeWithTheSameRectangles)
{
    const UIWidgetPtr table = loadSquareTable();
    ASSERT_TRUE(table);
    std::vector<UIWidgetPtr> widgets;
    collect(m_parent, widgets);
    ASSERT_GT(widgets.size(), size_t(kSide * kSide));
    std::vector<Rect> settled;
    for (const UIWidgetPtr& widget : widgets)
        settled.push_back(widget->getRect());

    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        const uint64_t before = tableLayoutsRun();
        forcePass(widgets);
        ASSERT_TRUE(settle());
        // Each of the 930 parts asks; the table itself and the first part after a change answer.
        EXPECT_LE(tableLayoutsRun() - before, 8u);
        for (size_t i = 0; i < widgets.size(); ++i)
            EXPECT_EQ(widgets[i]->getRect(), settled[i]) << "widget " << i;
    }
}

TEST_F(HtmlTablePassTest, AStampHoldsUntilAPartChangesItsExtentOrTheGenerationEnds)
{
    const UIWidgetPtr table = loadSquareTable();
    ASSERT_TRUE(table);
    const UIWidgetPtr row = table->getChildren().front();
    const UIWidgetPtr cell = row->getChildren().front();
    const UIWidgetPtr text = cell->getChildren().front();
    ASSERT_EQ(cell->getDisplay(), DisplayType::TableCell);

    // The stamps alone: what a table keeps of its rows' layout holds it current across runs.
    EXPECT_TRUE(keepsTableRows(*table));
    EXPECT_TRUE(tableLayoutIsCurrent(*table));
    forgetTableRows(*table);
    EXPECT_FALSE(tableLayoutIsCurrent(*table)) << "the settled pass's generation has ended";
    stampTableLayout(*table);
    EXPECT_TRUE(tableLayoutIsCurrent(*table));

    // What the layout does not read: a part moving, a text in a cell growing.
    const Rect cellRect = cell->getRect();
    cell->setRect(Rect(cellRect.left() + 5, cellRect.top() + 3, cellRect.width(), cellRect.height()));
    const Rect textRect = text->getRect();
    text->setRect(Rect(textRect.left(), textRect.top(), textRect.width() + 40, textRect.height()));
    EXPECT_TRUE(tableLayoutIsCurrent(*table));

    // What it reads: the extent of a cell, of a row, of the table.
    const std::vector<UIWidgetPtr> parts = {cell, row, table};
    for (const UIWidgetPtr& part : parts) {
        stampTableLayout(*table);
        const Rect rect = part->getRect();
        part->setRect(Rect(rect.left(), rect.top(), rect.width() + 1, rect.height()));
        EXPECT_FALSE(tableLayoutIsCurrent(*table)) << part->getId();
        stampTableLayout(*table);
        part->setRect(Rect(rect.left(), rect.top(), rect.width() + 1, rect.height() + 1));
        EXPECT_FALSE(tableLayoutIsCurrent(*table)) << part->getId();
    }

    stampTableLayout(*table);
    cell->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
    ASSERT_TRUE(settle());
    stampTableLayout(*table);
    table->scheduleHtmlUpdate(UIWidget::FlagHtmlLayoutDirty);
    ASSERT_TRUE(settle());
    forgetTableRows(*table);
    EXPECT_FALSE(tableLayoutIsCurrent(*table)) << "a stamp outlived its generation";
}

// An edit makes the table measure all its parts anew; that is done in the table's one layout, not
// by a pass per part, which a table of more parts than one run takes would spread over several
// runs with a whole layout in each.
TEST_F(HtmlTablePassTest, ACellEditInATableOfMoreCellsThanARunTakesLaysTheTableOutOnceInOneRun)
{
    m_parent->setRect(Rect(0, 0, 800, 600));
    ASSERT_GT(loadText(largeTable()), 0u);
    ASSERT_TRUE(settle());
    const UIWidgetPtr table = m_parent->recursiveGetChildById("t");
    const int middle = kLargeSide / 2 * kLargeSide + kLargeSide / 2;
    const UIWidgetPtr cell = m_parent->recursiveGetChildById("c" + std::to_string(middle));
    ASSERT_TRUE(table && cell);
    for (const int width : {90, 1, 60}) {
        SCOPED_TRACE(width);
        const int oldWidth = cell->getRect().width();
        const uint64_t layouts = tableLayoutsRun();
        const int32_t generation = UIWidget::getHtmlLayoutGeneration();
        htmldom::html(cell.get(), contentOf(width));
        ASSERT_TRUE(settle());
        EXPECT_EQ(UIWidget::getHtmlLayoutGeneration() - generation, 1) << "runs of the pass";
        EXPECT_LE(tableLayoutsRun() - layouts, 2u);
        EXPECT_NE(cell->getRect().width(), oldWidth) << "the edit changed the cell's column";
    }
}
