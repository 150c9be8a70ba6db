// Market tables edited after their load, with the shipped fonts and default sheet: a price edited,
// rows appended, in columns of px widths and in columns that follow their content. An edit that
// changes no column's width lays out its rows alone (the table's whole layout does not run); one
// that makes a cell its column's widest, or takes that from it, lays the table out whole. Either
// way the page lays out as a fresh build of the markup it ended with and as a forced pass.
#include <gtest/gtest.h>

#include <string>

#include "html/htmlshippeddiff.h"
#include "ui/uihtmlmeasure.h"
#include "ui/uihtmltable.h"

using namespace htmltest;

namespace {

// Three offers and a line after the table; p2 holds the widest price, a2 the widest name.
constexpr const char* kMarket = "<div id=pg><table id=t><tbody id=b>"
                                "<tr id=r1><td id=a1 class=n>offer one</td><td id=p1 class=p>1234</td></tr>"
                                "<tr id=r2><td id=a2 class=n>a longer offer</td><td id=p2 class=p>123456</td></tr>"
                                "<tr id=r3><td id=a3 class=n>x</td><td id=p3 class=p>99</td></tr>"
                                "</tbody></table><div id=after>after</div></div>";

// The same rows straight under the table, without a row group.
constexpr const char* kBareMarket = "<div id=pg><table id=b>"
                                    "<tr id=r1><td id=a1 class=n>offer one</td><td id=p1 class=p>1234</td></tr>"
                                    "<tr id=r2><td id=a2 class=n>a longer offer</td><td id=p2 class=p>123456</td></tr>"
                                    "<tr id=r3><td id=a3 class=n>x</td><td id=p3 class=p>99</td></tr>"
                                    "</table><div id=after>after</div></div>";

// The market in an inline box of its own, in a page that may turn inline.
constexpr const char* kBoxedMarket = "<div id=pg><div id=fit><table id=t><tbody id=b>"
                                     "<tr id=r1><td id=a1 class=n>offer one</td><td id=p1 class=p>1234</td></tr>"
                                     "<tr id=r2><td id=a2 class=n>a longer offer</td><td id=p2 class=p>123456</td></tr>"
                                     "<tr id=r3><td id=a3 class=n>x</td><td id=p3></td></tr>"
                                     "</tbody></table></div></div>";
constexpr const char* kBoxedSheet = "#fit { display: inline-block; padding: 1px; }";

constexpr const char* kContentColumns = "";

std::string replaced(std::string text, const std::string& what, const std::string& with)
{
    text.replace(text.find(what), what.size(), with);
    return text;
}
constexpr const char* kPxColumns = "td.n { width: 120px; } td.p { width: 60px; }";

class HtmlTableRowEditTest : public HtmlShippedDiffTest
{
protected:
    struct Edit
    {
        const char* what;
        const char* markup;
        const char* sheet;
        const char* edit;
        // The rows are laid out alone; otherwise the table is laid out whole.
        bool alone;
        // The edit is a call the markup does not hold, which the fresh page is given too.
        bool replayed = false;
        // The markup the page stands for, where its text does not read back as its runs.
        std::string fresh = {};
        // The part of the edit the markup does not hold, which the fresh page is given.
        const char* freshCalls = nullptr;
    };

    void expectEdit(const Edit& c)
    {
        SCOPED_TRACE(std::string(c.what) + (std::string(c.sheet).find("px") != std::string::npos ? " (px columns)" : " (content columns)"));
        ASSERT_TRUE(loadEdited(c.markup, c.sheet));
        EXPECT_TRUE(keepsTableRows(*W(std::string(c.markup).find("table id=t>") != std::string::npos ? "t" : "b")));
        const uint64_t layouts = tableLayoutsRun();
        const uint64_t rowLayouts = tableRowLayoutsRun();
        run(c.edit);
        ASSERT_TRUE(settled());
        EXPECT_EQ(tableLayoutsRun() == layouts, c.alone) << tableLayoutsRun() - layouts << " whole layouts";
        EXPECT_EQ(tableRowLayoutsRun() > rowLayouts, c.alone);
        if (c.replayed)
            EXPECT_TRUE(matchesFresh({}, [&] { run(c.edit); }));
        else if (c.freshCalls)
            EXPECT_TRUE(matchesFresh(c.fresh, [&] { run(c.freshCalls); }));
        else
            EXPECT_TRUE(matchesFresh(c.fresh));
        EXPECT_TRUE(matchesForced());
        destroyEdited();
        settled();
    }
};

} // namespace

TEST_F(HtmlTableRowEditTest, AnEditThatChangesNoColumnLaysOutItsRowAlone)
{
    const Edit cases[] = {
        {"a price of four digits given three", kMarket, kContentColumns, "W('p1'):html('999')", true},
        {"a price of four digits given three", kMarket, kPxColumns, "W('p1'):html('999')", true},
        {"a price's text set on its run", kMarket, kContentColumns, "W('p3'):getFirstChild():setText('9')", true, false,
         replaced(kMarket, ">99<", ">9<")},
        {"the widest price given another of its width", kMarket, kContentColumns, "W('p2'):html('654321')", true},
        {"a price in a table of rows without a group", kBareMarket, kContentColumns, "W('p1'):html('999')", true},
        {"a price in a table of rows without a group", kBareMarket, kPxColumns, "W('p1'):html('999')", true},
        {"two prices of two rows", kMarket, kContentColumns, "W('p1'):html('98') W('p3'):html('1')", true},
        {"a price that makes its row taller", kMarket, kContentColumns,
         "W('p1'):html(\"<span style='font: DejaVuSans-Bold_24'>12</span>\")", true},
        {"a price that makes its row taller", kMarket, kPxColumns,
         "W('p3'):html(\"<span style='font: DejaVuSans-Bold_24'>12</span>\")", true},
        {"a price emptied", kMarket, kContentColumns, "W('p1'):html('')", true},
        {"a price's content removed and put back", kMarket, kPxColumns, "W('p1'):html('') W('p1'):append('77')", true},
    };
    for (const Edit& c : cases)
        expectEdit(c);
}

TEST_F(HtmlTableRowEditTest, AnEditThatWidensOrNarrowsAColumnLaysTheTableOutWhole)
{
    const Edit cases[] = {
        {"a price made its column's widest", kMarket, kContentColumns, "W('p3'):html('12345678')", false},
        {"the widest price made narrower", kMarket, kContentColumns, "W('p2'):html('1')", false},
        {"the widest name made narrower", kBareMarket, kContentColumns, "W('a2'):html('y')", false},
        {"a price cell given the widest px width", kMarket, kPxColumns, "W('p3'):setWidth('90px')", false, true},
        {"the price cell of the widest px width made narrower", kMarket,
         "td.n { width: 120px; } td.p { width: 60px; } #p2 { width: 80px; }", "W('p2'):setWidth('40px')", false, true},
        {"a price outgrowing its px width", kMarket, kPxColumns, "W('p1'):html('1234567890123')", false},
        {"a cell's padding", kMarket, kContentColumns, "W('p1'):setPaddingLeft(4)", false, true},
    };
    for (const Edit& c : cases)
        expectEdit(c);
}

TEST_F(HtmlTableRowEditTest, ARowAppendedThatWidensNoColumnIsLaidOutAlone)
{
    const Edit cases[] = {
        {"a row of narrower cells", kMarket, kContentColumns, "W('b'):append('<tr><td>y</td><td>12</td></tr>')", true},
        {"a row of narrower cells", kMarket, kPxColumns,
         "W('b'):append(\"<tr><td class=n>y</td><td class=p>12</td></tr>\")", true},
        {"a row into a table of rows without a group", kBareMarket, kContentColumns,
         "W('b'):append('<tr><td>y</td><td>12</td></tr>')", true},
        {"a row as wide as the widest", kBareMarket, kPxColumns,
         "W('b'):append(\"<tr><td class=n>a longer offer</td><td class=p>123456</td></tr>\")", true},
        {"two rows one after the other", kMarket, kContentColumns,
         "W('b'):append('<tr><td>y</td><td>12</td></tr>') W('b'):append('<tr><td>z</td><td>3</td></tr>')", true},
        {"a row of one cell", kMarket, kContentColumns, "W('b'):append('<tr><td>y</td></tr>')", true},
        {"a row and a price edited", kMarket, kContentColumns,
         "W('b'):append('<tr><td>y</td><td>12</td></tr>') W('p1'):html('5')", true},
    };
    for (const Edit& c : cases)
        expectEdit(c);
}

TEST_F(HtmlTableRowEditTest, ARowAppendedThatWidensAColumnLaysTheTableOutWhole)
{
    const Edit cases[] = {
        {"a row of a wider name", kMarket, kContentColumns,
         "W('b'):append('<tr><td>the longest offer of all</td><td>1</td></tr>')", false},
        {"a row of a wider px price", kMarket, kPxColumns,
         "W('b'):append(\"<tr><td class=n>y</td><td class=p style='width: 90px'>1</td></tr>\")", false},
        {"a row of more cells", kBareMarket, kContentColumns,
         "W('b'):append('<tr><td>y</td><td>1</td><td>more</td></tr>')", false},
        {"a row over two rows", kMarket, kContentColumns,
         "W('b'):append(\"<tr><td rowspan='2'>y</td><td>1</td></tr>\")", false},
        {"a row put before the others", kMarket, kContentColumns,
         "W('b'):insert(1, '<tr><td>y</td><td>12</td></tr>')", false},
    };
    for (const Edit& c : cases)
        expectEdit(c);
}

// What the table keeps holds across runs of the pass, so a measure of its parent in a later run
// does not lay it out again; a part resized outside its layout drops it.
TEST_F(HtmlTableRowEditTest, WhatATableKeepsLastsUntilAPartChangesOutsideItsLayout)
{
    ASSERT_TRUE(loadEdited(kMarket, kContentColumns));
    const UIWidgetPtr table = W("t");
    ASSERT_TRUE(keepsTableRows(*table));
    const uint64_t layouts = tableLayoutsRun();
    htmldom::html(W("after").get(), "a line after the table that is longer");
    ASSERT_TRUE(settled());
    EXPECT_EQ(tableLayoutsRun(), layouts);
    EXPECT_TRUE(tableLayoutIsCurrent(*table));

    // The next layout of the table is a whole one, which keeps again what it computed.
    const UIWidgetPtr cell = W("p1");
    const Rect laidOut = cell->getRect();
    cell->setRect(Rect(laidOut.topLeft(), Size(laidOut.width() + 3, laidOut.height())));
    EXPECT_FALSE(keepsTableRows(*table));
    EXPECT_FALSE(tableLayoutIsCurrent(*table));
    cell->setRect(laidOut);
    table->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
    ASSERT_TRUE(settled());
    EXPECT_GT(tableLayoutsRun(), layouts);
    EXPECT_TRUE(keepsTableRows(*table));
    EXPECT_TRUE(matchesFresh());
}

// A box above the table that already waits for its pass (here a new display) takes the edit in full,
// as any edit: the table is laid out whole with it.
TEST_F(HtmlTableRowEditTest, AnEditUnderABoxWaitingForItsPassLaysTheTableOutWhole)
{
    const Edit cases[] = {
        {"a row appended after the page turned inline", kBoxedMarket, kBoxedSheet,
         "W('pg'):setDisplay(2) W('b'):append('<tr><td>y</td><td>12</td></tr>')", false, false, {}, "W('pg'):setDisplay(2)"},
        {"a row appended after the table's box turned block", kBoxedMarket, kBoxedSheet,
         "W('fit'):setDisplay(1) W('b'):append('<tr><td>y</td><td>12</td></tr>')", false, false, {},
         "W('fit'):setDisplay(1)"},
        {"a price edited after the table's box turned block", kBoxedMarket, kBoxedSheet,
         "W('fit'):setDisplay(1) W('p1'):html('98')", false, false, {}, "W('fit'):setDisplay(1)"},
    };
    for (const Edit& c : cases)
        expectEdit(c);
}
