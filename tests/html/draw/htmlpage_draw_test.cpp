// A module's HTML page with its style sheets, loaded by a script through g_html, laid out by the HTML
// pass and drawn on a real GL context: every box shows its colour where the layout rules put it, and
// the gaps between boxes show the page's own colour.
#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <string>

#include "html/draw/htmldrawfixture.h"

namespace {

using glstage::Rgba;

// HTML widgets have no default display or size: the sheets give each box its own.
// The page: a 5 px padded white block; a flex row of three boxes 10 px apart; a 2 x 2 table of 50 x 20
// cells with its rows straight under the table; a relative box holding an absolute one; a left float.
// The linked sheet stands before html, as only the root's children link.
constexpr const char* kCss = ".page { display: block; width: 230px; height: 230px; padding: 5px; background-color: #ffffff; }\n"
                             ".row { display: flex; column-gap: 10px; width: 200px; height: 30px; }\n"
                             ".box { flex-grow: 1; height: 30px; }\n";
constexpr const char* kHtml =
    "<link rel=\"stylesheet\" href=\"page.css\">"
    "<style>"
    "table { display: table; } tr { display: table-row; } td { display: table-cell; width: 50px; height: 20px; }"
    ".rel { position: relative; display: block; width: 100px; height: 60px; background-color: #808080; }"
    ".abs { position: absolute; left: 10%; top: 5px; width: 20px; height: 20px; background-color: #ffff00; }"
    ".float { display: block; float: left; width: 30px; height: 30px; background-color: #ff00ff; }"
    "</style>"
    "<html><div class=\"page\">"
    "<div class=\"row\"><div class=\"box\" style=\"background-color: #ff0000\"></div>"
    "<div class=\"box\" style=\"background-color: #00ff00\"></div>"
    "<div class=\"box\" style=\"background-color: #0000ff\"></div></div>"
    "<table><tr><td style=\"background-color: #00ffff\"></td><td style=\"background-color: #800000\"></td></tr>"
    "<tr><td style=\"background-color: #008000\"></td><td style=\"background-color: #000080\"></td></tr></table>"
    "<div class=\"rel\"><div class=\"abs\"></div></div>"
    "<div class=\"float\"></div>"
    "</div></html>";

using glstage::Probe;

// Rectangles worked out by hand from the layout rules, the page's content edge at (5, 5):
//   row 5,5 200x30: (200 - 2 x 10) / 3 = 60 per box: 5..64, 75..134, 145..204
//   table below the row at y 35: cells 5..54 and 55..104, rows 35..54 and 55..74
//   relative box below the table at 5,75 100x60; the absolute box at left 10% of 100 = 10, top 5:
//   15,80 20x20
//   the float below the relative box, its block: 5,135 30x30
const Probe kProbes[] = {
    {"first flex box", 35, 20, {255, 0, 0, 255}},
    {"second flex box", 105, 20, {0, 255, 0, 255}},
    {"third flex box", 175, 20, {0, 0, 255, 255}},
    {"gap after the first box", 69, 20, {255, 255, 255, 255}},
    {"gap after the second box", 139, 20, {255, 255, 255, 255}},
    {"right of the row", 220, 20, {255, 255, 255, 255}},
    {"padding above the row", 35, 2, {255, 255, 255, 255}},
    {"table cell 1, 1", 30, 45, {0, 255, 255, 255}},
    {"table cell 1, 2", 80, 45, {128, 0, 0, 255}},
    {"table cell 2, 1", 30, 65, {0, 128, 0, 255}},
    {"table cell 2, 2", 80, 65, {0, 0, 128, 255}},
    {"right of the table", 120, 55, {255, 255, 255, 255}},
    {"relative box", 80, 120, {128, 128, 128, 255}},
    {"absolute box", 25, 90, {255, 255, 0, 255}},
    {"relative box left of the absolute one", 10, 90, {128, 128, 128, 255}},
    {"left float", 20, 150, {255, 0, 255, 255}},
    {"right of the float", 60, 150, {255, 255, 255, 255}},
    {"page bottom", 120, 220, {255, 255, 255, 255}},
};

class HtmlPageDrawTest : public htmltest::HtmlDrawTest
{
};

TEST_F(HtmlPageDrawTest, EveryBoxShowsWhereTheLayoutPutsIt)
{
    writeModule("page", "page.css", kCss);
    writeModule("page", "page.html", kHtml);
    run("pageId = g_html.load('page', 'page.html', parent)");
    settle();
    ASSERT_EQ(m_parent->getChildCount(), 1u) << "the page is one top-level block";
    drawParent();
    glstage::expectProbes(std::begin(kProbes), std::end(kProbes));
}

} // namespace
