// Script handlers reached from inside the HTML pass (a box's onLayoutUpdate runs while its parent's
// measure or its table's layout resizes it) may destroy widgets the pass still reads: a row that the
// measure resumes after, a row of the table being laid out, that row itself. The pass holds what it
// reads, survives them, and the page then lays out as the markup left over does when built fresh.
// Each handler drops its own references and collects, so that a widget it destroys is freed at once
// (the sanitizer build sees any read of it).
#include <gtest/gtest.h>

#include <string>

#include "html/htmldom.h"
#include "html/htmlshippeddiff.h"

using namespace htmltest;

namespace {

class HtmlPassHandlerFreeTest : public HtmlShippedDiffTest
{
};

} // namespace

// A row appended to a list of blocks is measured after the last old row, whose bottom margin meets
// its top margin. The new row's handler destroys that old row while the pass resizes the new one.
TEST_F(HtmlPassHandlerFreeTest, AMeasureAfterARowThatAHandlerDestroysSurvivesIt)
{
    const std::string sheet = "<style>.row { margin: 4px 0; }</style>";
    const auto page = [&sheet](const std::string& rows) {
        return "<html>" + sheet + "<body><div id=\"list\">" + rows + "</div><div>after</div></body></html>";
    };
    const std::string r0 = "<div class=\"row\" id=\"r0\">row zero</div>";
    const std::string r1 = "<div class=\"row\" id=\"r1\">row one</div>";
    const std::string r2 = "<div class=\"row\" id=\"r2\"><span>row two</span></div>";
    ASSERT_TRUE(loadEdited(page(r0 + r1)));
    std::weak_ptr<UIWidget> previous = W("r1");
    const UIWidgetPtr added = htmldom::append(W("list").get(), r2);
    ASSERT_TRUE(added);
    setGlobal("added", added);
    run(R"(
        added.onLayoutUpdate = function(self)
            local list = self:getParent()
            local row = list and list:getChildById('r1')
            if row then row:destroy() end
            row = nil
            list = nil
            collectgarbage()
        end
    )");
    settle();
    EXPECT_TRUE(previous.expired()) << "the handler ran and freed the row";
    run("added.onLayoutUpdate = nil");
    EXPECT_TRUE(matchesFresh(page(r0 + r2)));
    EXPECT_TRUE(matchesForced());
}

// A cell's edit lays its table out again: the row's width is committed, which runs the row's own
// layout and its handler, and the handler destroys that row (or the row after it) while the table's
// layout, its column pass and the measures around still hold the grid's parts.
TEST_F(HtmlPassHandlerFreeTest, ATableWhoseRowAHandlerDestroysDuringItsLayoutSurvivesIt)
{
    struct Case
    {
        const char* name;
        const char* handler;
        // The rows the page is left with.
        const char* left;
        bool freesRow;
        // The handler is the first cell's, not the row's.
        bool onCell = false;
    };
    const Case cases[] = {
        {"the row itself", "self:destroy()",
         "<tr id=\"r1\"><td rowspan=\"2\">c d</td><td></td></tr><tr id=\"r2\"><td>e</td></tr>", true},
        {"the row after it", "local next = self:getParent():getChildById('r1') if next then next:destroy() end next = nil",
         "<tr id=\"r0\"><td id=\"c\">a few words</td><td>b</td></tr><tr id=\"r2\"><td>e</td></tr>", false},
        {"its row, from the first cell's handler", "local up = self:getParent() if up then up:destroy() end up = nil",
         "<tr id=\"r1\"><td rowspan=\"2\">c d</td><td></td></tr><tr id=\"r2\"><td>e</td></tr>", true, true},
        {"its own first cell", "local cell = self:getChildById('c') if cell then cell:destroy() end cell = nil",
         "<tr id=\"r0\"><td>b</td></tr><tr id=\"r1\"><td rowspan=\"2\">c d</td><td></td></tr><tr id=\"r2\"><td>e</td></tr>",
         false},
    };
    const auto page = [](const std::string& rows) {
        return "<html><body><div id=\"box\"><table id=\"t\"><tbody id=\"g\">" + rows +
               "</tbody></table></div><div>after</div></body></html>";
    };
    const std::string rows = "<tr id=\"r0\"><td id=\"c\">x</td><td>b</td></tr>"
                             "<tr id=\"r1\"><td rowspan=\"2\">c d</td><td></td></tr><tr id=\"r2\"><td>e</td></tr>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(loadEdited(page(rows)));
        const std::weak_ptr<UIWidget> row = W("r0");
        setGlobal("watched", W(c.onCell ? "c" : "r0"));
        run(std::string("watched.onLayoutUpdate = function(self) self.onLayoutUpdate = nil ") + c.handler +
            " collectgarbage() end\nwatched = nil\ncollectgarbage()");
        htmldom::html(W("c").get(), "a few words");
        settle();
        // The handler's own argument is the script's until it is collected.
        run("collectgarbage()");
        if (c.freesRow) {
            EXPECT_TRUE(row.expired()) << "the handler ran and freed its row";
        }
        EXPECT_TRUE(matchesFresh(page(c.left)));
        EXPECT_TRUE(matchesForced());
    }
}
