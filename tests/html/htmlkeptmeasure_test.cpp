// What the content measure keeps of a page is gone with the page: a list of rows keeps the totals
// of its measure before each row while it lives, and nothing of it stays once its widgets are
// destroyed (nor waits for a new widget at the same address to be found stale).
#include <gtest/gtest.h>

#include <string>

#include "html/htmlshippeddiff.h"
#include "support/luarun.h"
#include "ui/uihtmlmeasure.h"

using namespace htmltest;

namespace {

std::string rows(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "<div>row " + std::to_string(i) + "</div>";
    return text;
}

class HtmlKeptMeasureTest : public HtmlShippedDiffTest
{
};

} // namespace

TEST_F(HtmlKeptMeasureTest, AListDestroyedLeavesNoContentRunKept)
{
    // The list taken out by a script, and the whole page destroyed.
    for (const bool wholePage : {false, true}) {
        SCOPED_TRACE(wholePage ? "the page destroyed" : "the list removed");
        ASSERT_TRUE(loadEdited("<div id='pg'><div id='list'>" + rows(12) + "</div><p>after</p></div>"));
        testlua::run("W('list'):append('<div>one more row</div>')");
        ASSERT_TRUE(settled());
        // Held past its destruction, so that no other widget takes its address.
        const UIWidgetPtr list = W("list");
        ASSERT_TRUE(list);
        ASSERT_TRUE(keepsHtmlContentRunOf(*list)) << "the list keeps the totals before its rows";
        if (wholePage)
            destroyEdited();
        else
            testlua::run("W('pg'):remove('#list')");
        ASSERT_TRUE(settled());
        EXPECT_FALSE(keepsHtmlContentRunOf(*list));
        // The page the list stood in keeps the totals before the paragraph left in it, while it lives.
        if (wholePage) {
            EXPECT_FALSE(hasHtmlContentRuns());
        }
        destroyEdited();
    }
}

TEST_F(HtmlKeptMeasureTest, AChangeMadeWhileTheRowIsMarkedForgetsTheMeasuresAboveIt)
{
    // The row is marked for placement (a clear) when a measure of the page keeps the list's
    // figures, which count the row in its flow; the change then finds the mark set already.
    struct Change
    {
        const char* what;
        void (*apply)(UIWidget& row);
    };
    const Change changes[] = {
        {"a float", [](UIWidget& row) { row.setFloat(1); }},
        {"a placement keyword", [](UIWidget& row) { row.setPlacement("top-left"); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        ASSERT_TRUE(loadEdited("<div id='pg'><div id='list'><div id='a'>row a</div><div>row b</div></div></div>"));
        const UIWidgetPtr row = W("a");
        row->setClear(1);
        ASSERT_TRUE(row->hasFlag(UIWidget::FlagHtmlLayoutDirty));
        int width = 0, height = 0;
        W("pg")->measureHtmlContent(width, height);
        ASSERT_TRUE(keepsHtmlMeasureOf(*W("list")));
        change.apply(*row);
        EXPECT_FALSE(keepsHtmlMeasureOf(*W("list")));
        EXPECT_FALSE(keepsHtmlMeasureOf(*row));
        destroyEdited();
    }
}
