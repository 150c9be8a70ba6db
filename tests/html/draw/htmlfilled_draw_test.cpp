// Containers a page leaves empty and a script fills afterwards (the usual list a module builds from
// data): the rows the script adds are drawn where the layout puts them, whatever the container is
// and whichever call adds them, and a row removed or hidden afterwards leaves the page's colour.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "html/draw/htmldrawfixture.h"

namespace {

using glstage::Probe;

// Sized as the default sheet of pages sizes every box; a block given no width at all keeps none.
constexpr const char* kStyle =
    "<style>"
    "* { width: auto; height: auto; }"
    ".page { display: block; width: 230px; height: 230px; background-color: #ffffff; }"
    "ul, div.c { display: block; margin: 0; padding: 0; }"
    "li, div.r { display: block; width: 100px; height: 20px; }"
    "table { display: table; } tbody { display: table-row-group; } tr { display: table-row; }"
    "td { display: table-cell; width: 100px; height: 20px; }"
    ".red { background-color: #ff0000; } .green { background-color: #00ff00; }"
    ".blue { background-color: #0000ff; }"
    "</style>";

struct FillCase
{
    const char* name;
    const char* container; // the empty element the page holds, id "c"
    const char* script;    // run with `c` the container's widget
};

const FillCase kCases[] = {
    {"append to an empty list", "<ul id=\"c\"></ul>",
     "c:append('<li class=\"red\"></li><li class=\"green\"></li><li class=\"blue\"></li>')"},
    {"append row by row to an empty list", "<ul id=\"c\"></ul>",
     "c:append('<li class=\"red\"></li>') c:append('<li class=\"green\"></li>') c:append('<li class=\"blue\"></li>')"},
    {"insert into an empty list", "<ul id=\"c\"></ul>",
     "c:insert(1, '<li class=\"blue\"></li>') c:insert(1, '<li class=\"green\"></li>') "
     "c:prepend('<li class=\"red\"></li>')"},
    {"html of an empty list", "<ul id=\"c\"></ul>",
     "c:html('<li class=\"red\"></li><li class=\"green\"></li><li class=\"blue\"></li>')"},
    {"append to an empty div", "<div class=\"c\" id=\"c\"></div>",
     "c:append('<div class=\"r red\"></div><div class=\"r green\"></div><div class=\"r blue\"></div>')"},
    {"append to an empty table body", "<table><tbody id=\"c\"></tbody></table>",
     "c:append('<tr><td class=\"red\"></td></tr><tr><td class=\"green\"></td></tr><tr><td class=\"blue\"></td></tr>')"},
};

// Rows 0..19, 20..39, 40..59 of the page's top-left 100 px; the page's white right of and below them.
const Probe kFilledProbes[] = {
    {"first row", 50, 10, {255, 0, 0, 255}},
    {"second row", 50, 30, {0, 255, 0, 255}},
    {"third row", 50, 50, {0, 0, 255, 255}},
    {"right of the rows", 150, 30, {255, 255, 255, 255}},
    {"below the rows", 50, 70, {255, 255, 255, 255}},
};

class HtmlFilledDrawTest : public htmltest::HtmlDrawTest
{
protected:
    // The page drawn once before the script runs, as a module's window is on screen before its data
    // arrives, so whatever the first frame kept for the empty container is in play.
    void loadDrawAndFill(const FillCase& c)
    {
        writeModule("page", "page.html",
                    std::string(kStyle) + "<html><div class=\"page\">" + c.container + "</div></html>");
        run("pageId = g_html.load('page', 'page.html', parent)");
        settle();
        drawParent();
        EXPECT_TRUE(glstage::near(glstage::readPixel(50, 10), {255, 255, 255, 255}, 2)) << "the empty container shows the page";
        run(std::string("c = g_html.getRootWidget(pageId):querySelector('#c') ") + c.script);
        settle();
        drawParent();
    }
};

// Off until an empty block laid out before its rows arrive takes the rows' size: it keeps 0 x 0, and
// as an HTML box clips its children by default, rows outside its rect are not drawn.
TEST_F(HtmlFilledDrawTest, RowsAddedToAnEmptyContainerAreDrawn)
{
    for (const FillCase& c : kCases) {
        SCOPED_TRACE(c.name);
        loadDrawAndFill(c);
        glstage::expectProbes(std::begin(kFilledProbes), std::end(kFilledProbes));
        run("g_html.destroy(pageId)");
        settle();
    }
}

// A list filtered by hiding some rows and removing others: where no row is left the page shows
// through, and a row kept moves up to the top of the list.
TEST_F(HtmlFilledDrawTest, HiddenAndRemovedRowsLeaveThePage)
{
    loadDrawAndFill(kCases[0]);
    run("c:getChildren()[2]:setDisplay(0) c:remove('li.red')");
    settle();
    drawParent();
    const Probe probes[] = {
        {"the kept row moved up to the top", 50, 10, {0, 0, 255, 255}},
        {"nothing below the kept row", 50, 30, {255, 255, 255, 255}},
        {"nothing where the last row was", 50, 50, {255, 255, 255, 255}},
    };
    glstage::expectProbes(std::begin(probes), std::end(probes));
}

} // namespace
