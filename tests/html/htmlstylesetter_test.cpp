// Box styles a script sets after the page is laid out (margins, paddings, border widths, the text
// alignment): the page must lay out as one whose markup gives the same values, and as a pass forced
// over every widget, wherever the box stands (in an inline-block, a flex row, a table cell, a
// content-sized float, a plain block).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/htmlshippeddiff.h"

using namespace htmltest;

namespace {

constexpr const char* kSheet = ".ib{display:inline-block} .flex{display:flex} .fl{float:left}";

// A page holding {S} where the styled element stands: with {S} empty it is the page as built, with
// {S} the style attribute it is the markup a fresh build is given.
struct Place
{
    const char* name;
    const char* markup;
};

const std::vector<Place> kPlaces = {
    {"span in an inline-block", "<div id=pg><div class=ib><span id=s{S}>ab cd</span> ef</div></div>"},
    {"span in a block", "<div id=pg><div><span id=s{S}>ab</span> cd</div></div>"},
    {"flex item", "<div id=pg class=flex><div id=s{S}>ab cd</div><div>ef</div></div>"},
    {"span in a table cell", "<div id=pg><table><tr><td><span id=s{S}>ab</span></td><td>x</td></tr></table></div>"},
    {"block in a float", "<div id=pg><div class=fl><div id=s{S}>ab cd</div></div>after</div>"},
    {"inline-block in an inline-block",
     "<div id=pg><div class=ib><div class=ib id=s{S}>ab</div> cd</div> ef</div>"},
    {"block around a block and a paragraph",
     "<div id=pg><div id=s{S}><div>some words that run past the end of a line</div><p>x</p></div></div>"},
};

struct Change
{
    const char* script;
    const char* style;
};

const std::vector<Change> kChanges = {
    {"W('s'):setMarginLeft(8)", "margin-left:8px"},
    {"W('s'):setMarginRight(8)", "margin-right:8px"},
    {"W('s'):setMarginTop(6)", "margin-top:6px"},
    {"W('s'):setMargin(5)", "margin:5px"},
    {"W('s'):setMarginHorizontal(7)", "margin-left:7px;margin-right:7px"},
    {"W('s'):setMarginVertical(4)", "margin-top:4px;margin-bottom:4px"},
    {"W('s'):setPaddingLeft(6)", "padding-left:6px"},
    {"W('s'):setPaddingRight(6)", "padding-right:6px"},
    {"W('s'):setPaddingBottom(3)", "padding-bottom:3px"},
    {"W('s'):setPadding(3)", "padding:3px"},
    {"W('s'):setPaddingHorizontal(4)", "padding-left:4px;padding-right:4px"},
    {"W('s'):setPaddingVertical(2)", "padding-top:2px;padding-bottom:2px"},
    {"W('s'):setBorderWidth(2)", "border-width:2px"},
    {"W('s'):setBorderWidthLeft(3)", "border-left-width:3px"},
    {"W('s'):setBorderWidthTop(3)", "border-top-width:3px"},
};

std::string withStyle(const std::string& markup, const std::string& style)
{
    std::string out = markup;
    const std::string attr = style.empty() ? std::string() : " style=\"" + style + "\"";
    out.replace(out.find("{S}"), 3, attr);
    return out;
}

class HtmlStyleSetterTest : public HtmlShippedDiffTest
{
};

TEST_F(HtmlStyleSetterTest, AMarginPaddingOrBorderSetByScriptLaysOutAsTheSameStyleInTheMarkup)
{
    for (const Place& place : kPlaces) {
        for (const Change& change : kChanges) {
            SCOPED_TRACE(std::string(place.name) + ": " + change.script);
            ASSERT_TRUE(loadEdited(withStyle(place.markup, ""), kSheet));
            run(change.script);
            settle();
            EXPECT_TRUE(matchesFresh(withStyle(place.markup, change.style)));
            EXPECT_TRUE(matchesForced());
            destroyEdited();
            settle();
        }
    }
}

TEST_F(HtmlStyleSetterTest, AMarginSetAgainAfterAnotherPassLaysOutAsItsLastValue)
{
    // The first value is laid out before the second is set: the second forgets what the first kept.
    const std::string markup = "<div id=pg><div class=ib><span id=s{S}>ab cd</span> ef</div></div>";
    ASSERT_TRUE(loadEdited(withStyle(markup, ""), kSheet));
    run("W('s'):setMarginLeft(20)");
    settle();
    run("W('s'):setMarginLeft(3)");
    settle();
    EXPECT_TRUE(matchesFresh(withStyle(markup, "margin-left:3px")));
    EXPECT_TRUE(matchesForced());
}

TEST_F(HtmlStyleSetterTest, ATextAlignmentSetByScriptPlacesTheLinesAsTheSameStyleInTheMarkup)
{
    struct Case
    {
        const char* markup;
        const char* script;
        const char* style;
    };
    const std::vector<Case> cases = {
        {"<div id=pg><div id=s{S}>ab <b>cd</b></div></div>", "W('s'):setTextAlign(48)", "text-align:center"},
        {"<div id=pg><div id=s{S}><span>ab</span><div class=ib>cd</div></div></div>", "W('s'):setTextAlign(48)",
         "text-align:center"},
        {"<div id=pg class=flex><div id=s{S}>ab</div><div>ef</div></div>", "W('s'):setTextAlign(2)", "text-align:right"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.markup) + ": " + c.script);
        ASSERT_TRUE(loadEdited(withStyle(c.markup, ""), kSheet));
        run(c.script);
        settle();
        EXPECT_TRUE(matchesFresh(withStyle(c.markup, c.style)));
        EXPECT_TRUE(matchesForced());
        // Back to the start: the alignment it had is what the page lays out again.
        run("W('s'):setTextAlign(5)");
        settle();
        EXPECT_TRUE(matchesFresh(withStyle(c.markup, "text-align:left")));
        destroyEdited();
        settle();
    }
}

} // namespace
