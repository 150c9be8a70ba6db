// The table layout on widgets linked to parsed elements: the grid that spans build, the column
// widths and their distribution, and the sizes written to cells, rows, groups, captions and the
// table, read straight after the layout (before the geometry pass's own column rule).
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "htmllayoutfixture.h"
#include "ui/uianchorlayout.h"
#include "ui/uihtmltable.h"

using namespace htmltest;

namespace {

// Tags are looked up with at(), so markup that uses a tag not listed makes the setup throw instead
// of laying out with a wrong display type. A new case with another element needs its entry added.
const std::map<std::string, DisplayType> kDisplayOfTag = {
    {"table", DisplayType::Table},          {"thead", DisplayType::TableHeaderGroup},
    {"tbody", DisplayType::TableRowGroup},  {"tfoot", DisplayType::TableFooterGroup},
    {"tr", DisplayType::TableRow},          {"td", DisplayType::TableCell},
    {"caption", DisplayType::TableCaption}, {"div", DisplayType::Block},
    // A row and a cell where the parser would not nest a tr and a td.
    {"section", DisplayType::TableRow},     {"aside", DisplayType::TableCell},
};

// A widget's sizes before the layout: the rectangle first, then the CSS lengths ("" is auto), then
// the box edges; a px length holds the padding given after it, as a sheet's width and padding do.
struct Given
{
    const char* id;
    // The lengths are strings so that a case can give px, a percentage or nothing. Nothing becomes
    // "auto", and such a cell is measured by the rectangle below.
    const char* width = "";
    const char* height = "";
    int rectWidth = 0;
    int rectHeight = 0;
    // Padding and margin go on all four sides, so a value of 3 takes 6 off a width.
    int padding = 0;
    int margin = 0;
};

// -1: not checked.
struct Expected
{
    // Must be the id of an element in the case's markup. An unknown id fails the case instead of
    // being skipped.
    const char* id;
    int width;
    int height = -1;
};

// One table to lay out. Elements not named in the given list start empty and automatic, and those
// not named in the expected list are still checked for negative sizes. The strings are borrowed,
// so they must outlive the call to layOut.
struct TableCase
{
    const char* name;
    const char* html;
    std::vector<Given> given;
    std::vector<Expected> expected;
};

} // namespace

class HtmlTableTest : public HtmlLayoutTest
{
protected:
    // Builds the markup, gives each widget its display type and starting sizes, runs the table
    // layout once on the root and compares the sizes it wrote. It returns void because the ASSERT
    // macros leave the function with a plain return.
    void layOut(const TableCase& c)
    {
        const auto widgets = build(c.html);
        std::map<std::string, RecordingWidgetPtr> byId;
        for (const auto& widget : widgets) {
            widget->log = nullptr;
            widget->setDisplay(kDisplayOfTag.at(nodeOf(widget)->tag));
            byId[widget->getId()] = widget;
        }
        std::map<std::string, Given> given;
        for (const Given& g : c.given)
            given[g.id] = g;
        for (const auto& widget : widgets) {
            const auto it = given.find(widget->getId());
            // The empty id is a placeholder: what counts is the rest of the defaults, a 0 by 0
            // rectangle with automatic lengths and no edges.
            const Given g = it == given.end() ? Given{""} : it->second;
            widget->setRect(Rect(0, 0, g.rectWidth, g.rectHeight));
            widget->setWidth(*g.width ? g.width : "auto");
            widget->setHeight(*g.height ? g.height : "auto");
            // Comes after the lengths on purpose: a table given 300px and then a padding of 10 is
            // 320 wide, with 300 left for its columns. Set in the other order, the case would not
            // state the same starting box.
            widget->setPadding(g.padding);
            widget->setMargin(g.margin);
        }
        // The layout is started on the first widget, so a case's markup has to open with the
        // table, under the id "t".
        ASSERT_EQ(widgets[0]->getId(), "t");
        widgets[0]->layoutTable();
        for (const Expected& e : c.expected) {
            SCOPED_TRACE(e.id);
            // Checked before the lookups below, since indexing the map with an unknown id would
            // insert an empty pointer and then use it.
            ASSERT_TRUE(byId.count(e.id));
            if (e.width >= 0) {
                EXPECT_EQ(byId[e.id]->getWidth(), e.width) << "width";
            }
            if (e.height >= 0) {
                EXPECT_EQ(byId[e.id]->getHeight(), e.height) << "height";
            }
        }
        // Covers the widgets a case says nothing about as well: taking paddings, margins or spans
        // off a size must not push it below zero.
        for (const auto& widget : widgets) {
            EXPECT_GE(widget->getWidth(), 0) << widget->getId();
            EXPECT_GE(widget->getHeight(), 0) << widget->getId();
        }
        // Several cases run within one test, so the tree and the pending updates are dropped
        // before the next table is built.
        widgets[0]->destroy();
        UIWidget::discardHtmlUpdates();
    }
};

TEST_F(HtmlTableTest, GridSpansAndColumnWidths)
{
    // Cells without a length show their column's width, while a px cell keeps its own: in the
    // colspan case the columns are ceil(100 / 3) = 34 and add up to 102, yet "a" stays at 100.
    // That is why the case with two fixed columns checks "x" and "y" in a second row: 300 - 150
    // leaves 150 extra, 75 for each, so 100 and 50 become 175 and 125. In the last case 100 less
    // two margins of 2 and two paddings of 3 leaves 90.
    const TableCase cases[] = {
        {"a rowspan moves the next row's cell to column 1",
         R"(<table id="t"><tr id="r1"><td id="a" rowspan="2"></td><td id="b"></td></tr><tr id="r2"><td id="c"></td></tr></table>)",
         {{"a", "", "", 10}, {"b", "", "", 20}, {"c", "", "", 30}},
         {{"a", 10}, {"b", 30}, {"c", 30}, {"r1", 40}, {"r2", 40}, {"t", 40}}},
        {"colrows stands in for a missing rowspan",
         R"(<table id="t"><tr><td id="a" colrows="2"></td><td id="b"></td></tr><tr><td id="c"></td></tr></table>)",
         {{"a", "", "", 10}, {"b", "", "", 20}, {"c", "", "", 30}},
         {{"b", 30}, {"c", 30}, {"t", 40}}},
        {"colspan 3 of 100 gives each column 34",
         R"(<table id="t"><tr><td id="a" colspan="3"></td></tr><tr><td id="x"></td><td id="y"></td><td id="z"></td></tr></table>)",
         {{"a", "100px"}},
         {{"a", 100}, {"x", 34}, {"y", 34}, {"z", 34}, {"t", 102}}},
        {"extra pixels go to the free column, paddings off the table first",
         R"(<table id="t"><tr><td id="a"></td><td id="b"></td></tr></table>)",
         // 300 px inside paddings of 10: a pixel width holds the padding given with it, as a sheet's does.
         {{"t", "300px", "", 0, 0, 10}, {"a", "100px"}, {"b", "", "", 50}},
         {{"a", 100}, {"b", 200}, {"t", 320}}},
        {"with both columns fixed each gets half the extra",
         R"(<table id="t"><tr><td id="a"></td><td id="b"></td></tr><tr><td id="x"></td><td id="y"></td></tr></table>)",
         {{"t", "300px"}, {"a", "100px"}, {"b", "50px"}},
         {{"x", 175}, {"y", 125}}},
        {"three free columns share 100 extra as 34, 33, 33",
         R"(<table id="t"><tr><td id="x"></td><td id="y"></td><td id="z"></td></tr></table>)",
         {{"t", "100px"}},
         {{"x", 34}, {"y", 33}, {"z", 33}}},
        {"content wider than the table keeps its widths",
         R"(<table id="t"><tr><td id="a"></td><td id="b"></td></tr><tr><td id="x"></td><td id="y"></td></tr></table>)",
         {{"t", "100px"}, {"a", "80px"}, {"b", "60px"}},
         {{"x", 80}, {"y", 60}, {"t", 100}}},
        {"a percent cell in a table of width 0 is measured and not fixed",
         R"(<table id="t"><tr><td id="a"></td><td id="b"></td></tr></table>)",
         {{"a", "50%", "", 30}, {"b", "", "", 10}},
         {{"a", 30}, {"b", 10}, {"t", 40}}},
        {"a percent cell in a 200 table is fixed at its share",
         R"(<table id="t"><tr><td id="a"></td><td id="b"></td></tr></table>)",
         {{"t", "200px"}, {"a", "50%", "", 30}, {"b", "", "", 10}},
         {{"a", 100}, {"b", 100}}},
        {"a cell's margins and paddings come off its columns",
         R"(<table id="t"><tr><td id="a"></td></tr></table>)",
         {{"t", "100px"}, {"a", "", "", 20, 0, 3, 2}},
         {{"a", 90}}},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name);
        layOut(c);
    }
}

TEST_F(HtmlTableTest, SpanAttributeValues)
{
    // A 100-wide first cell over n columns, then a 7-wide cell: the table is n columns of
    // ceil(100 / n) and 7.
    struct Case
    {
        const char* colspan;
        int tableWidth;
    };
    // Zero, negative, non-numeric and empty values all count as one column. 2.6 gives three
    // columns, 3 * 34 + 7 = 109, and 5000 is cut to 1000 columns of one pixel each, the same table
    // as 1000 itself.
    const Case cases[] = {{"0", 107}, {"-2", 107}, {"abc", 107}, {"", 107}, {"2.6", 3 * 34 + 7}, {"5000", 1000 + 7}, {"1000", 1007}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.colspan);
        const std::string html = std::string(R"(<table id="t"><tr><td id="a" colspan=")") + k.colspan +
                                 R"("></td><td id="b"></td></tr></table>)";
        // The first cell's 100 is its rectangle and not a px length, so the width is measured. The
        // case borrows the characters of html, which lives until the end of this pass of the loop.
        layOut({"", html.c_str(), {{"a", "", "", 100}, {"b", "", "", 7}}, {{"b", 7}, {"t", k.tableWidth}}});
    }
}

TEST_F(HtmlTableTest, ReadSpanAttributeLimitsAndFallsBack)
{
    // An attribute that is present but empty counts as missing, so the first check below gets its
    // 4 from colrows. No layout runs, so the div needs no table display type.
    const auto widgets = build(R"(<div id="a" rowspan="" colrows="4" colspan="12"></div>)");
    EXPECT_EQ(readSpanAttribute(1000, *widgets[0], "rowspan", "colrows"), 4u);
    EXPECT_EQ(readSpanAttribute(1000, *widgets[0], "rowspan", ""), 1u) << "no fallback";
    // The first argument is the upper limit: 12 is cut to 10.
    EXPECT_EQ(readSpanAttribute(10, *widgets[0], "colspan", ""), 10u);
    // This widget was not made by the parser and has no attributes to read, so the span falls back
    // to 1.
    const auto bare = std::make_shared<UIWidget>();
    EXPECT_EQ(readSpanAttribute(1000, *bare, "colspan", ""), 1u) << "no HTML node";
}

TEST_F(HtmlTableTest, RowHeightsAndGroups)
{
    // Heights of -1 or widths of -1 are left unchecked. In the first case "a" spreads 100 as 50
    // and 50, so the rows are max(50, 20) = 50 and max(50, 70) = 70. In the caption case the table
    // is 20 for the row, 6 for its two margins and 6 for the caption, without its own paddings. In
    // the last case the grid takes footer, body, header: "f2" gives 50 to its row and 50 to the
    // body row, and it holds column 0 there, so "bc" moves to column 1. The groups are then 60 +
    // 50 + 8 = 118.
    const TableCase cases[] = {
        {"a cell over two rows raises both and takes its first row's height",
         R"(<table id="t"><tr id="r1"><td id="a" rowspan="2"></td><td id="b"></td></tr><tr id="r2"><td id="c"></td></tr></table>)",
         {{"a", "", "", 0, 100}, {"b", "", "", 0, 20}, {"c", "", "", 0, 70}},
         {{"r1", -1, 50}, {"r2", -1, 70}, {"a", -1, 50}, {"b", -1, 50}, {"c", -1, 70}, {"t", -1, 120}}},
        {"the cell's vertical paddings are in its rectangle and count in its row once",
         R"(<table id="t"><tr id="r1"><td id="a"></td><td id="b"></td></tr></table>)",
         {{"a", "", "", 0, 40, 5}, {"b", "", "", 0, 10, 3}},
         {{"r1", -1, 40}, {"a", -1, 40}, {"b", -1, 40}, {"t", -1, 40}}},
        {"a rowspan past the last row counts as 1",
         R"(<table id="t"><tr id="r1"><td id="a"></td></tr><tr id="r2"><td id="c" rowspan="5"></td></tr></table>)",
         {{"a", "", "", 0, 10}, {"c", "", "", 0, 100}},
         {{"r1", -1, 10}, {"r2", -1, 100}, {"t", -1, 110}}},
        {"a px row keeps its height, a px cell too",
         R"(<table id="t"><tr id="r1"><td id="a"></td><td id="b"></td></tr></table>)",
         {{"r1", "", "15px"}, {"a", "", "", 0, 40}, {"b", "", "30px"}},
         {{"r1", -1, 15}, {"a", -1, 40}, {"b", -1, 30}, {"t", -1, 15}}},
        {"the table's automatic size leaves out its own paddings",
         R"(<table id="t"><tr id="r1"><td id="a"></td></tr><caption id="cap"></caption></table>)",
         {{"t", "", "", 0, 0, 10}, {"r1", "", "", 0, 0, 0, 3}, {"a", "", "", 40, 20}, {"cap", "", "", 0, 6}},
         {{"t", 40, 20 + 6 + 6}, {"r1", 40, 20}, {"cap", 40, 6}}},
        {"footer rows come first and a rowspan in the footer reaches the body",
         R"(<table id="t"><thead id="h"><tr id="hr"><td id="hc"></td></tr></thead>)"
         R"(<tbody id="b"><tr id="br"><td id="bc"></td></tr></tbody>)"
         R"(<tfoot id="f"><tr id="fr1"><td id="f1"></td></tr><tr id="fr2"><td id="f2" rowspan="2"></td></tr></tfoot></table>)",
         {{"hc", "", "", 40, 8}, {"bc", "", "", 20, 0}, {"f1", "", "", 30, 10}, {"f2", "", "", 10, 100}},
         {{"bc", 20, 50}, {"hc", 40}, {"f1", 40}, {"f2", 40, 50}, {"br", 60, 50}, {"hr", 60, 8},
          {"f", 60, 60}, {"b", 60, 50}, {"h", 60, 8}, {"t", 60, 118}}},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name);
        layOut(c);
    }
}

TEST_F(HtmlTableTest, TablesWithoutCellsAreLeftAlone)
{
    // The sizes given are also the sizes expected, so a layout that reset or shrank these boxes
    // would fail. In the nested case the outer cell stays 12 by 4: had the inner row been taken
    // into the grid, its 50 by 50 cell would have widened the table.
    const TableCase cases[] = {
        {"no rows", R"(<table id="t"><div id="d"></div></table>)", {{"t", "", "", 33, 44}, {"d", "", "", 5, 5}},
         {{"t", 33, 44}, {"d", 5, 5}}},
        {"rows without cells", R"(<table id="t"><tr id="r"><div id="d"></div></tr></table>)",
         {{"t", "", "", 33, 44}, {"r", "", "", 9, 9}, {"d", "", "", 5, 5}}, {{"t", 33, 44}, {"r", 9, 9}}},
        {"a row nested in a cell is not the table's", R"(<table id="t"><tr id="r"><td id="a"><section id="inner"><aside id="x"></aside></section></td></tr></table>)",
         {{"a", "", "", 12, 4}, {"inner", "", "", 3, 3}, {"x", "", "", 50, 50}}, {{"t", 12, 4}, {"r", 12, 4}, {"inner", 3, 3}, {"x", 50, 50}}},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name);
        layOut(c);
    }
}

TEST_F(HtmlTableTest, HugeWidthsAndPercentagesDoNotWrap)
{
    // The sums and products here pass the int range and must stop at INT_MAX instead of turning
    // negative. Over 1000 columns the share still rounds up: 2147483647 / 1000 = 2147483.647 gives
    // 2147484, read from "x", which has no length of its own.
    const TableCase cases[] = {
        {"three int-maximum cells", R"(<table id="t"><tr id="r"><td id="a"></td><td id="b"></td><td id="c"></td></tr></table>)",
         {{"a", "2147483647px"}, {"b", "2147483647px"}, {"c", "2147483647px"}},
         {{"t", INT_MAX}, {"r", INT_MAX}}},
        {"an int-maximum cell over 1000 columns",
         R"(<table id="t"><tr><td id="a" colspan="1000"></td></tr><tr><td id="x"></td></tr></table>)",
         {{"a", "2147483647px"}}, {{"x", 2147484}}},
        {"200% of an int-maximum table",
         R"(<table id="t"><tr><td id="a"></td></tr><tr><td id="x"></td></tr></table>)",
         {{"t", "2147483647px"}, {"a", "200%"}}, {{"x", INT_MAX}, {"a", INT_MAX}}},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name);
        layOut(c);
    }
}

TEST_F(HtmlTableTest, AHandlerThatDestroysPartsDuringTheLayoutIsSafe)
{
    // The first cell's own anchor layout runs inside its resize: its handler drops the second row,
    // its cell and the caption before the layout reaches them.
    const auto widgets = build(R"(<table id="t"><tr id="r1"><td id="a"><div id="inner"></div></td></tr>)"
                               R"(<tr id="r2"><td id="c"></td></tr><caption id="cap"></caption></table>)");
    // The setup of layOut is repeated because the handler has to be installed between the sizes
    // and the layout. The map also keeps a handle to the parts the handler destroys, so they can
    // still be asked about afterwards.
    std::map<std::string, RecordingWidgetPtr> byId;
    for (const auto& widget : widgets) {
        widget->log = nullptr;
        widget->setDisplay(kDisplayOfTag.at(nodeOf(widget)->tag));
        widget->setWidth("auto");
        widget->setHeight("auto");
        byId[widget->getId()] = widget;
    }
    // Both cells share column 0, which becomes max(30, 50) = 50. "a" therefore grows from 30 to
    // 50, and that resize is what sets off its handler.
    byId["a"]->setRect(Rect(0, 0, 30, 10));
    byId["c"]->setRect(Rect(0, 0, 50, 20));
    byId["a"]->setLayout(std::make_shared<UIAnchorLayout>(byId["a"]));
    setGlobal("a", byId["a"]);
    setGlobal("r2", byId["r2"]);
    setGlobal("cap", byId["cap"]);
    // The handler may run more than once, so each part is checked before it is destroyed.
    run(R"(
        a.onLayoutUpdate = function(self)
            if not r2:isDestroyed() then r2:destroy() end
            if not cap:isDestroyed() then cap:destroy() end
        end
    )");
    byId["t"]->layoutTable();
    // Also proves that the handler ran: without it the checks below would say nothing about parts
    // lost midway.
    EXPECT_TRUE(byId["r2"]->isDestroyed());
    EXPECT_EQ(byId["a"]->getWidth(), 50) << "the columns were measured before the handler ran";
    EXPECT_EQ(byId["r1"]->getHeight(), 10);
    // With the second row still counted this would be 10 + 20 = 30.
    EXPECT_EQ(byId["t"]->getHeight(), 10) << "the table's height counts only the parts left";
    byId["t"]->destroy();
    UIWidget::discardHtmlUpdates();
}
