// The geometry pass: auto and percent sizes against the containing block, text widgets, content
// measurement and the table column pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "htmllayoutfixture.h"

using namespace htmltest;

// The setter only records the width as pending; the pass run by poll() resolves it against the
// parent's content box, 200 - 10 - 20 = 170, stores that in the spec and clears the pending mark.
TEST_F(HtmlLayoutTest, AutoWidthTakesTheParentsContentWidth)
{
    const auto widgets = build(R"(<div id="outer"><div id="inner"></div></div>)");
    const auto& outer = widgets[0];
    const auto& inner = widgets[1];
    outer->setRect(Rect(0, 0, 200, 100));
    outer->setPaddingLeft(10);
    outer->setPaddingRight(20);
    inner->setDisplay(DisplayType::Block);
    inner->setWidth("auto");
    EXPECT_TRUE(inner->getWidthSpec().pending);
    poll();
    EXPECT_EQ(inner->getWidth(), 170);
    EXPECT_FALSE(inner->getWidthSpec().pending);
    EXPECT_EQ(inner->getWidthSpec().resolved, 170);
    outer->destroy();
}

// Half of 301 is 150.5, which must come out as 151; truncation would give 150. The height, 10% of
// 100, is exact and needs no rounding.
TEST_F(HtmlLayoutTest, PercentWidthsRoundHalvesAwayFromZero)
{
    const auto widgets = build(R"(<div id="outer"><div id="inner"></div></div>)");
    widgets[0]->setRect(Rect(0, 0, 301, 100));
    widgets[1]->setDisplay(DisplayType::Block);
    widgets[1]->setWidth("50%");
    widgets[1]->setHeight("10%");
    poll();
    EXPECT_EQ(widgets[1]->getWidth(), 151);
    EXPECT_EQ(widgets[1]->getHeight(), 10);
    widgets[0]->destroy();
}

// The numbers keep the possible containing blocks apart: half of the direct parent would be 25,
// half of the outer content box 90, and only the outer padding box gives 100.
TEST_F(HtmlLayoutTest, AnAbsoluteWidgetResolvesAgainstThePaddingBox)
{
    const auto widgets = build(R"(<div id="outer"><div id="mid"><div id="abs"></div></div></div>)");
    const auto& outer = widgets[0];
    const auto& abs = widgets[2];
    outer->setPositionType(PositionType::Relative);
    outer->setRect(Rect(0, 0, 200, 100));
    outer->setPaddingLeft(10);
    outer->setPaddingRight(10);
    widgets[1]->setRect(Rect(0, 0, 50, 50));
    abs->setPositionType(PositionType::Absolute);
    abs->setDisplay(DisplayType::Block);
    abs->setWidth("50%");
    poll();
    EXPECT_EQ(abs->getWidth(), 100) << "half of the positioned ancestor's 200, padding included";
    outer->destroy();
}

// The width is fixed by the parent's 140, so only the vertical auto-resize flag may be set; with
// the horizontal one the text could take a width of its own.
TEST_F(HtmlLayoutTest, ATextWidgetTakesItsParentsWidth)
{
    const auto widgets = build(R"(<div id="outer"></div>)");
    widgets[0]->setRect(Rect(0, 0, 140, 40));
    const auto text = link(HtmlNode::create(HtmlNodeType::Text), "text");
    widgets[0]->addChild(text);
    text->setText("words");
    text->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
    poll();
    EXPECT_EQ(text->getWidth(), 140);
    EXPECT_TRUE(text->hasFlag(UIWidget::FlagTextVerticalAutoResize));
    EXPECT_FALSE(text->hasFlag(UIWidget::FlagTextHorizontalAutoResize));
    widgets[0]->destroy();
}

// The two spans share a line and the block stacks below it. The width is the larger of the line's
// 75 and the block's 60; the height is the line's tallest box, 12, plus the block's 3 margin and
// 20 height.
TEST_F(HtmlLayoutTest, FitContentMeasuresLinesAndStackedBlocksWithMargins)
{
    const auto widgets = build(R"(<div id="box"><span id="a"></span><span id="b"></span><div id="c"></div></div>)");
    const auto& box = widgets[0];
    box->setDisplay(DisplayType::Block);
    box->setPaddingLeft(1);
    box->setPaddingRight(1);
    const auto& a = widgets[1];
    const auto& b = widgets[2];
    const auto& c = widgets[3];
    a->setRect(Rect(0, 0, 30, 10));
    b->setRect(Rect(0, 0, 40, 12));
    b->setMarginLeft(5);
    c->setDisplay(DisplayType::Block);
    c->setRect(Rect(0, 0, 60, 20));
    c->setMarginTop(3);
    box->setWidth("fit-content");
    box->setHeight("fit-content");
    // Drops the updates the setters above have queued, so the direct call below measures exactly
    // the rectangles given here.
    UIWidget::discardHtmlUpdates();
    int width = 0, height = 0;
    box->measureHtmlContent(width, height);
    EXPECT_EQ(width, 75) << "the line of 30 + 5 + 40";
    EXPECT_EQ(height, 12 + 23);
    // The measured 75 is content only; the box adds its side padding of 1 + 1. There is no
    // vertical padding, so the height stays at 35.
    EXPECT_EQ(box->getWidth(), 77);
    EXPECT_EQ(box->getHeight(), 35);
    box->destroy();
}

namespace {

// One table to lay out. The expected widths are per column, and a width given in one row counts
// for the whole column.
struct ColumnCase
{
    const char* name;
    int tableWidth;
    std::vector<std::vector<std::string>> rows; // cell widths, "" for none
    std::vector<int> expected;
};

} // namespace

TEST_F(HtmlLayoutTest, TableColumnsTable)
{
    // In the first case the pixel column takes the larger of 40 and 60, the percent column half of
    // 300, and the last one the remaining 90. In the third, 240 wanted pixels shrink to 100, with
    // the odd pixel going to the first column. In the last, the one-pixel minimum wins over the
    // table width: four columns take 4 in a table of 3.
    const ColumnCase cases[] = {
        {"px maximum, percent and the share", 300, {{"40px", "50%", ""}, {"60px", "", ""}}, {60, 150, 90}},
        {"equal shares, remainder from the first", 100, {{"", "", ""}}, {34, 33, 33}},
        {"scaled down to the exact width", 100, {{"80%", "80%", "80%"}}, {34, 33, 33}},
        {"at least one pixel", 3, {{"100px", "1px", "1px", "1px"}}, {1, 1, 1, 1}},
    };
    for (const ColumnCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto table = htmlWidget("table");
        table->setDisplay(DisplayType::Table);
        table->setRect(Rect(0, 0, c.tableWidth, 50));
        std::vector<std::vector<RecordingWidgetPtr>> cells;
        for (const auto& widths : c.rows) {
            const auto row = htmlWidget("tr");
            row->setDisplay(DisplayType::TableRow);
            table->addChild(row);
            cells.emplace_back();
            for (const std::string& width : widths) {
                const auto cell = htmlWidget("td");
                cell->setDisplay(DisplayType::TableCell);
                row->addChild(cell);
                if (!width.empty())
                    cell->setWidth(width);
                cells.back().push_back(cell);
            }
        }
        // Called directly instead of through poll(), so the widths checked are those of the column
        // pass alone.
        computeAndApplyTableColumns(*table);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(cells[0][i]->getWidth(), c.expected[i]) << "column " << i;
        table->destroy();
        // Updates queued while the table was built have not run; dropping them keeps them out of
        // the next case.
        UIWidget::discardHtmlUpdates();
    }
}

// The row's child is a block, not a cell. Counted as a column it would be stretched to the table's
// 100, so a width still at 7 shows that it was left alone.
TEST_F(HtmlLayoutTest, ATableWithoutCellsGetsNoColumnPass)
{
    const auto table = htmlWidget("table");
    table->setDisplay(DisplayType::Table);
    table->setRect(Rect(0, 0, 100, 50));
    const auto row = htmlWidget("tr");
    row->setDisplay(DisplayType::TableRow);
    table->addChild(row);
    const auto block = htmlWidget("div");
    block->setDisplay(DisplayType::Block);
    row->addChild(block);
    block->setRect(Rect(0, 0, 7, 7));
    computeAndApplyTableColumns(*table);
    EXPECT_EQ(block->getWidth(), 7);
    table->destroy();
}

// The content measures 50. Widths of 51 and 49 are within one pixel of it and stay, while 52 is
// two off and is set to 50.
TEST_F(HtmlLayoutTest, AFlexItemOnePixelOffItsMeasureKeepsItsWidth)
{
    struct Case
    {
        int current;
        int expected;
    };
    for (const Case c : {Case{51, 51}, Case{49, 49}, Case{52, 50}}) {
        SCOPED_TRACE(c.current);
        const auto widgets = build(R"(<div id="flex"><div id="item"><span id="content"></span></div></div>)");
        widgets[0]->setDisplay(DisplayType::Flex);
        widgets[0]->setRect(Rect(0, 0, 300, 100));
        const auto& item = widgets[1];
        item->setDisplay(DisplayType::Block);
        item->setRect(Rect(0, 0, c.current, 20));
        widgets[2]->setRect(Rect(0, 0, 50, 10));
        // Comes after the rectangles, so the pass finds the item at its current width with content
        // of 50 inside. In a flex parent the auto width follows that content, not the parent's
        // 300.
        item->setWidth("auto");
        poll();
        EXPECT_EQ(item->getWidth(), c.expected);
        EXPECT_FALSE(item->getWidthSpec().pending);
        EXPECT_EQ(item->getWidthSpec().mode, SizeMode::Auto) << "the mode is put back";
        widgets[0]->destroy();
    }
}
