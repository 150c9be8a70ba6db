// Lines of inline boxes in a box that aligns them (text-align right or center, from the markup or
// from a script's setTextAlign): the line stands where CSS puts it, its boxes side by side, its end
// at the box's content right edge or its middle at the content's middle; and a page edited by
// script lays out as a fresh build of its markup, in every box that aligns a line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "html/htmlshippeddiff.h"

using namespace htmltest;

namespace {

constexpr const char* kSheet = ".ib{display:inline-block;width:120px} .pad{padding:0 7px 0 5px} .ml{margin-left:6px}";

enum class Align
{
    Right,
    Center
};

// The line of the box's in-flow children, all inline-level and on one line: side by side, and
// placed as the alignment asks within the box's content.
::testing::AssertionResult linePlacedAsCss(const UIWidgetPtr& box, Align align)
{
    const Rect content = box->getPaddingRect();
    std::vector<UIWidgetPtr> line;
    for (const UIWidgetPtr& child : box->getChildren())
        if (child->isVisible())
            line.push_back(child);
    if (line.empty())
        return ::testing::AssertionFailure() << "no line in '" << box->getId() << "'";
    for (size_t i = 1; i < line.size(); ++i) {
        const int gap = line[i]->getRect().left() - line[i - 1]->getRect().right() - 1;
        const int margins = line[i - 1]->getMarginRight() + line[i]->getMarginLeft();
        if (gap != margins)
            return ::testing::AssertionFailure() << "box " << i << " ('" << line[i]->getText() << "') stands "
                                                 << gap << " px after the one before it, against its margins " << margins;
    }
    const int lineLeft = line.front()->getRect().left() - line.front()->getMarginLeft();
    const int lineRight = line.back()->getRect().right() + line.back()->getMarginRight();
    if (align == Align::Right && lineRight != content.right())
        return ::testing::AssertionFailure() << "the line ends at " << lineRight << ", the content at " << content.right();
    const int before = lineLeft - content.left();
    const int after = content.right() - lineRight;
    if (align == Align::Center && (before - after > 1 || after - before > 1))
        return ::testing::AssertionFailure() << "the line leaves " << before << " px before it and " << after << " after";
    return ::testing::AssertionSuccess();
}

// A page holding {S} where the aligning element (id s) takes its style.
struct Place
{
    const char* name;
    const char* markup;
};

const std::vector<Place> kPlaces = {
    {"block", "<div id=pg><div id=s{S}>ab <b>cd</b> ef</div></div>"},
    {"padded block", "<div id=pg><div id=s class=pad{S}>ab <b>cd</b></div></div>"},
    {"inline margin", "<div id=pg><div id=s{S}>ab <b class=ml>cd</b></div></div>"},
    {"inline-block", "<div id=pg><div class=ib id=s{S}>ab <i>cd</i></div> gh</div>"},
};

std::string withStyle(const std::string& markup, const std::string& style)
{
    std::string out = markup;
    const std::string attr = style.empty() ? std::string() : " style=\"" + style + "\"";
    out.replace(out.find("{S}"), 3, attr);
    return out;
}

struct Setting
{
    Align align;
    const char* script;
    const char* style;
};

const std::vector<Setting> kSettings = {
    {Align::Right, "W('s'):setTextAlign(2)", "text-align:right"},
    {Align::Right, "W('s'):setTextAlign(34)", "text-align:right"},
    {Align::Center, "W('s'):setTextAlign(48)", "text-align:center"},
};

class HtmlTextAlignTest : public HtmlShippedDiffTest
{
protected:
    void drop()
    {
        destroyEdited();
        settle();
    }
};

TEST_F(HtmlTextAlignTest, AnAlignedLineOfSeveralBoxesStandsWhereCssPutsIt)
{
    for (const Place& place : kPlaces) {
        for (const Setting& setting : kSettings) {
            SCOPED_TRACE(std::string(place.name) + ": " + setting.style);
            ASSERT_TRUE(loadEdited(withStyle(place.markup, setting.style), kSheet));
            const UIWidgetPtr box = m_edited->recursiveGetChildById("s");
            ASSERT_TRUE(box);
            EXPECT_TRUE(linePlacedAsCss(box, setting.align));
            EXPECT_TRUE(matchesForced());
            drop();
        }
    }
}

TEST_F(HtmlTextAlignTest, ATextAlignmentSetByScriptLaysOutAsTheSameStyleInTheMarkup)
{
    for (const Place& place : kPlaces) {
        for (const Setting& setting : kSettings) {
            SCOPED_TRACE(std::string(place.name) + ": " + setting.script);
            ASSERT_TRUE(loadEdited(withStyle(place.markup, ""), kSheet));
            run(setting.script);
            settle();
            EXPECT_TRUE(linePlacedAsCss(m_edited->recursiveGetChildById("s"), setting.align));
            EXPECT_TRUE(matchesFresh(withStyle(place.markup, setting.style)));
            EXPECT_TRUE(matchesForced());
            // Back to the left: the line starts at the content's left edge again.
            run("W('s'):setTextAlign(5)");
            settle();
            EXPECT_TRUE(matchesFresh(withStyle(place.markup, "text-align:left")));
            drop();
        }
    }
}

TEST_F(HtmlTextAlignTest, AnAlignedLineFollowsTheBoxesAddedToItAndTheirNewWidths)
{
    struct Case
    {
        const char* markup;
        const char* script;
        Align align;
    };
    const std::vector<Case> cases = {
        {"<div id=pg><div id=s style=\"text-align:right\">ab <b id=b>cd</b></div></div>", "W('s'):append('<i>efgh</i>')",
         Align::Right},
        {"<div id=pg><div id=s style=\"text-align:right\">ab <b id=b>cd</b></div></div>", "W('b'):html('a few words')",
         Align::Right},
        {"<div id=pg><div id=s style=\"text-align:center\">ab <b id=b>cd</b></div></div>", "W('s'):append('<i>efgh</i>')",
         Align::Center},
        {"<div id=pg><div id=s style=\"text-align:center\">ab <b id=b>cd</b></div></div>", "W('b'):html('a few words')",
         Align::Center},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.markup) + ": " + c.script);
        ASSERT_TRUE(loadEdited(c.markup, kSheet));
        run(c.script);
        settle();
        EXPECT_TRUE(linePlacedAsCss(m_edited->recursiveGetChildById("s"), c.align));
        EXPECT_TRUE(matchesFresh());
        EXPECT_TRUE(matchesForced());
        drop();
    }
}

// A table cell lines its content up by its alignment, given in the markup or by a script's
// setTextAlign alike: the script's takes the place of the one a sheet, an inline style or the
// table gave it.
TEST_F(HtmlTextAlignTest, ACellLinesItsContentUpByTheAlignmentAScriptGivesIt)
{
    struct Case
    {
        const char* what;
        const char* sheet;
        const char* markup;
        const char* startStyle;
        const char* script;
        const char* freshStyle;
        Align align;
    };
    const char* const text = "<table id=pg><tr><td id=s{S}>ab</td><td>wider text here</td></tr></table>";
    const char* const span = "<table id=pg><tr><td id=s{S}><span>ab</span></td><td>wider text here</td></tr></table>";
    const char* const row = "<table id=pg><tr id=s{S}><td>ab</td><td>wider text here</td></tr></table>";
    const Case cases[] = {
        {"text, right", "", text, "", "W('s'):setTextAlign(2)", "text-align:right", Align::Right},
        {"text, centre", "", text, "", "W('s'):setTextAlign(48)", "text-align:center", Align::Center},
        {"a span, right of a vertical form", "", span, "", "W('s'):setTextAlign(34)", "text-align:right", Align::Right},
        {"a sheet's centre set right", "td{text-align:center}", text, "", "W('s'):setTextAlign(2)", "text-align:right",
         Align::Right},
        {"an inline right set centre", "", span, "text-align:right", "W('s'):setTextAlign(48)", "text-align:center",
         Align::Center},
        {"the table's right set centre", "table{text-align:right}", text, "", "W('s'):setTextAlign(16)",
         "text-align:center", Align::Center},
        {"a row set right", "", row, "", "W('s'):setTextAlign(2)", "text-align:right", Align::Right},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(loadEdited(withStyle(c.markup, c.startStyle), c.sheet));
        run(c.script);
        settle();
        EXPECT_TRUE(matchesFresh(withStyle(c.markup, c.freshStyle)));
        EXPECT_TRUE(matchesForced());
        const UIWidgetPtr given = m_edited->recursiveGetChildById("s");
        const UIWidgetPtr cell = given && given->getDisplay() == DisplayType::TableRow ? given->getFirstChild() : given;
        ASSERT_TRUE(cell && cell->getFirstChild());
        const Rect content = cell->getPaddingRect();
        const Rect placed = cell->getFirstChild()->getRect();
        if (c.align == Align::Right)
            EXPECT_EQ(placed.right(), content.right());
        else
            EXPECT_LE(std::abs((placed.left() - content.left()) - (content.right() - placed.right())), 1);
        drop();
    }
}

} // namespace
