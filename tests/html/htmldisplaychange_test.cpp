// A script's setDisplay between the kinds a box can be shown as, with the shipped fonts and default
// sheet: the edited page lays out as a fresh build whose markup gives the box its new display, and
// as a pass forced over it. A change moves a box into or out of a line of text, lines its children
// up or stacks them, and turns its auto width into one its content gives or back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/htmlshippeddiff.h"

using namespace htmltest;

namespace {

struct Kind
{
    const char* css;
    DisplayType display;
};

const Kind kBlock{"block", DisplayType::Block};
const Kind kInline{"inline", DisplayType::Inline};
const Kind kInlineBlock{"inline-block", DisplayType::InlineBlock};
const Kind kFlex{"flex", DisplayType::Flex};
const Kind kInlineFlex{"inline-flex", DisplayType::InlineFlex};
const Kind kListItem{"list-item", DisplayType::ListItem};
const Kind kNone{"none", DisplayType::None};
const Kind kTableCell{"table-cell", DisplayType::TableCell};
const Kind kTable{"table", DisplayType::Table};

// The box r on a page of some shape, and the kinds it is changed between there.
struct Shape
{
    const char* what;
    const char* markup;
    std::vector<Kind> kinds;
};

const std::vector<Kind> kAllKinds = {kBlock, kInline, kInlineBlock, kFlex, kInlineFlex, kListItem, kNone};

const Shape kShapes[] = {
    {"block children", "<div id=pg><div id=r style='display: %s'><div>t1</div><div>ab</div></div></div>", kAllKinds},
    {"under body", "<body><div id=r style='display: %s'><span>t1</span> text <div>ab</div></div><p>after</p></body>",
     kAllKinds},
    {"the top element of a page without a body", "<div id=r style='display: %s'><div>t1</div><div>ab</div></div>",
     {kBlock, kInline, kInlineBlock, kFlex, kListItem, kNone}},
    {"sharing a line with the runs and the span beside it",
     "<div id=pg>before <span>x</span><div id=r style='display: %s'>a few words</div> after<div>next</div></div>",
     {kBlock, kInline, kInlineBlock, kInlineFlex, kListItem, kNone}},
    {"a table kind outside a table", "<div id=pg><div id=r style='display: %s'>a few words</div><div>after</div></div>",
     {kBlock, kInline, kInlineBlock, kListItem, kTableCell, kTable}},
};

std::string shaped(const char* shape, const char* display)
{
    std::string markup = shape;
    markup.replace(markup.find("%s"), 2, display);
    return "<html>" + markup + "</html>";
}

} // namespace

TEST_F(HtmlShippedDiffTest, EveryDisplayChangeLaysOutAsTheNewDisplayInTheMarkup)
{
    for (const Shape& shape : kShapes)
        for (const Kind& from : shape.kinds)
            for (const Kind& to : shape.kinds) {
                if (from.display == to.display)
                    continue;
                const std::string markup = shaped(shape.markup, from.css);
                SCOPED_TRACE(std::string(shape.what) + ": " + markup + " to display " + to.css);
                ASSERT_TRUE(loadEdited(markup));
                W("r")->setDisplay(to.display);
                EXPECT_TRUE(matchesFresh(shaped(shape.markup, to.css)));
                EXPECT_TRUE(matchesForced());
            }
}

// Two changes in a row, each settled, the second back to where the box started or on to a third
// kind: the page forgets the kind in between.
TEST_F(HtmlShippedDiffTest, ADisplayChangedTwiceLaysOutAsItsLastDisplay)
{
    for (const Shape* shape : {&kShapes[0], &kShapes[1]})
        for (const Kind& between : shape->kinds)
            for (const Kind& last : {kBlock, kInline, kInlineBlock}) {
                if (between.display == kBlock.display || between.display == last.display)
                    continue;
                SCOPED_TRACE(shaped(shape->markup, kBlock.css) + " to " + between.css + " then " + last.css);
                ASSERT_TRUE(loadEdited(shaped(shape->markup, kBlock.css)));
                W("r")->setDisplay(between.display);
                settle();
                W("r")->setDisplay(last.display);
                EXPECT_TRUE(matchesFresh(shaped(shape->markup, last.css)));
                EXPECT_TRUE(matchesForced());
            }
}

// The smallest case of a block turned inline: its text joins the line before it and is as wide as
// its words, not as its old block.
TEST_F(HtmlShippedDiffTest, ABlockTurnedInlineIsAsWideAsItsText)
{
    ASSERT_TRUE(loadEdited("<html><div id=pg><span id=s>x</span><div id=r>few words</div></div></html>"));
    ASSERT_EQ(W("r")->getWidth(), kRootSize);
    W("r")->setDisplay(DisplayType::Inline);
    settle();
    EXPECT_LT(W("r")->getWidth(), kRootSize / 2);
    EXPECT_EQ(W("r")->getY(), W("s")->getY());
    EXPECT_GT(W("r")->getX(), W("s")->getX());
}

namespace {

// The sheet of the edited pages below: rows, inline-blocks, padded cells and narrow boxes.
constexpr const char* kEditSheet = ".flex { display: flex; } .fit { display: inline-block; padding: 1px; }"
                                   " .pad { padding: 4px 2px; } .narrow { width: 40px; }";
constexpr const char* kWrapping = "some words that run past the end of a narrow line and wrap";

// A page edited by script: `before` is settled first, then `edit` runs; the fresh build of the
// markup the page ends with is given `replay` (the calls its markup does not hold) before its
// first pass.
struct DisplayEdit
{
    const char* what;
    std::string markup;
    std::string before;
    std::string edit;
    std::string replay;
};

class HtmlDisplayEditTest : public HtmlShippedDiffTest
{
protected:
    void expectAlike(const DisplayEdit& c)
    {
        SCOPED_TRACE(std::string(c.what) + ": " + c.markup + " " + c.before + " " + c.edit);
        ASSERT_TRUE(loadEdited(c.markup, kEditSheet));
        if (!c.before.empty()) {
            run(c.before);
            settle();
        }
        run(c.edit);
        const std::string replay = c.replay;
        EXPECT_TRUE(matchesFresh({}, replay.empty() ? Calls() : Calls([this, replay] { run(replay); })));
        EXPECT_TRUE(matchesForced());
    }
};

} // namespace

// A box laid out with one display and changed to another lays out, with all it holds, as one built
// with the new display: its runs, blocks, rows and cells are sized by what the new display gives
// them, not by what the old one did.
TEST_F(HtmlDisplayEditTest, ABoxChangedAfterItsLayoutLaysOutAsBuiltWithItsNewDisplay)
{
    const std::string wrapping = kWrapping;
    const std::string toFlex = "W('r'):setDisplay(4)";
    const DisplayEdit cases[] = {
        {"a text run directly in an inline-block turned flex", "<div id=pg><div id=r class=fit>x</div></div>", "",
         toFlex, toFlex},
        {"a box of its own width turned list item",
         "<div id=pg><div id=r class=narrow><div>" + wrapping + "</div></div></div>", "", "W('r'):setDisplay(17)",
         "W('r'):setDisplay(17)"},
        {"a box of its own width turned contents", "<div id=pg><div id=r class=narrow><div>few words</div></div></div>",
         "", "W('r'):setDisplay(19)", "W('r'):setDisplay(19)"},
        {"a list turned row group", "<div id=pg><ol id=r><li>a few words</li><li>few words</li></ol></div>", "",
         "W('r'):setDisplay(9)", "W('r'):setDisplay(9)"},
        {"a table turned inline-block", "<div id=pg><table id=r><tr><td>x</td></tr><tr><td></td></tr></table></div>", "",
         "W('r'):setDisplay(3)", "W('r'):setDisplay(3)"},
        {"a table turned grid",
         "<div id=pg><table id=r><tr><td></td><td colspan=2>a few words</td></tr><tr><td>x</td><td>a few words</td>"
         "<td>x</td></tr></table></div>",
         "", "W('r'):setDisplay(6)", "W('r'):setDisplay(6)"},
        {"a row over a spanning cell turned inline",
         "<div id=pg><table><tbody><tr id=r><td rowspan=2></td></tr><tr><td class=pad>wider text here</td></tr>"
         "<tr><td>ab</td></tr></tbody></table></div>",
         "", "W('r'):setDisplay(2)", "W('r'):setDisplay(2)"},
        {"a row of a table in an inline-block turned grid",
         "<div id=pg><div class=fit><table><tbody><tr><td>wider text here</td></tr><tr id=r><td></td></tr>"
         "<tr><td>few words</td></tr></tbody></table></div></div>",
         "", "W('r'):setDisplay(6)", "W('r'):setDisplay(6)"},
        {"the top element of a page turned inline-flex after a block was appended", "<div id=r><div>x</div></div>",
         "W('r'):append('<div><b><span>a</span></b> <em>a few words</em></div>')", "W('r'):setDisplay(5)",
         "W('r'):setDisplay(5)"},
        {"the top element turned a table cell after a row was inserted",
         "<div id=r><div class=flex><div>ab</div><div>ab</div><div>few words</div></div></div>",
         "W('r'):insert(1, '<div>ab</div>')", "W('r'):setDisplay(13)", "W('r'):setDisplay(13)"},
        {"a block of wrapped text in a narrow box turned table beside a list in an inline-block",
         "<div id=pg><div class=narrow><div><p>wider text here</p><div id=r>" + wrapping + "</div></div>"
         "<div class=fit>x</div></div><div class=fit><ol><li>wider text here</li><li>few words</li></ol></div></div>",
         "", "W('r'):setDisplay(8)", "W('r'):setDisplay(8)"},
        {"a page turned inline-grid around a box of its own width given a span whose text changes",
         "<div id=pg><div style='width: 70px'><div>" + wrapping + "</div><div class=flex><div>" + wrapping +
             "</div></div></div></div>",
         "W('pg'):setDisplay(7) W('pg'):insert(1, '<span id=s>few words</span>')", "W('s'):html('ab')",
         "W('pg'):setDisplay(7)"},
        {"an element inserted into a cell and turned block",
         "<div id=pg><table><tr><td>wider text here</td></tr><tr><td>x</td></tr><tr><td id=c>a</td></tr></table></div>",
         "", "W('c'):insert(3, '<b id=r>a</b>') W('r'):setDisplay(1)", "W('r'):setDisplay(1)"},
    };
    for (const DisplayEdit& c : cases)
        expectAlike(c);
}

// What a table or its row group holds beside rows (a text run, a span, a block) is stretched across
// it by its placement; the box's content measure reads it by its content, and the box shrinks to it
// as one built so does.
TEST_F(HtmlDisplayEditTest, WhatARowGroupStretchesAcrossItIsMeasuredByItsContent)
{
    const DisplayEdit cases[] = {
        {"a header group with a span appended before the change",
         "<div id=r><div><b><span>a few words</span></b> <em>x</em></div></div>", "",
         "W('r'):append('<span>a few words</span>') W('r'):setDisplay(10)", "W('r'):setDisplay(10)"},
        {"a block of text and a span turned table", "<div id=pg><div id=r>wider text here <span>ab</span> ab</div></div>",
         "W('r'):setDisplay(8)", "W('r'):setTextAlign(2)", "W('r'):setDisplay(8) W('r'):setTextAlign(2)"},
    };
    for (const DisplayEdit& c : cases)
        expectAlike(c);
}

// A part of a table changed to another kind is placed by the anchors of the new kind only: those of
// the old one no longer stretch it across the table nor stack it under the rows before its turn.
TEST_F(HtmlDisplayEditTest, APartOfATableChangedToAnotherKindKeepsNoneOfItsOldPlacement)
{
    const DisplayEdit cases[] = {
        {"a row turned column group",
         "<div id=pg><table><tr><td class=pad></td></tr><tr id=r><td></td></tr></table></div>", "",
         "W('r'):setDisplay(14)", "W('r'):setDisplay(14)"},
        {"a row turned column group and its empty table flex before a pass",
         "<div id=pg><table id=t><tr><td class=pad></td></tr><tr id=r><td></td></tr></table></div>", "",
         "W('r'):setDisplay(14) W('t'):setDisplay(4)", "W('r'):setDisplay(14) W('t'):setDisplay(4)"},
        {"a table turned caption after a row was appended",
         "<div id=pg><table id=r><tr><td class=pad>" + std::string(kWrapping) + "</td></tr></table></div>",
         "W('r'):append('<tr><td>a few words</td></tr>')", "W('r'):setDisplay(16)", "W('r'):setDisplay(16)"},
        {"a row group turned block",
         "<div id=pg><table><tbody id=r><tr><td>a few words</td><td class=pad>x</td></tr><tr><td>a few words</td>"
         "<td>ab</td></tr></tbody></table></div>",
         "", "W('r'):setDisplay(1)", "W('r'):setDisplay(1)"},
    };
    for (const DisplayEdit& c : cases)
        expectAlike(c);
}

// A text run before a box of a block kind ends its line there and drops the blank at that edge, in a
// build of the markup as after a display change: the build styles the run while the box after it
// is still inline.
TEST_F(HtmlDisplayEditTest, ARunBeforeABlockDropsItsBlankInABuildAndAfterAChange)
{
    const DisplayEdit change{"a span between two runs turned table cell",
                             "<div id=pg><div>wider text here <span id=r>wider text here</span> wider text here</div></div>",
                             "", "W('r'):setDisplay(13)", "W('r'):setDisplay(13)"};
    expectAlike(change);
    ASSERT_TRUE(loadEdited("<div id=pg><div id=d>wider text here <span style='display: block'>x</span> more</div></div>"));
    EXPECT_EQ(W("d")->getFirstChild()->getText(), "wider text here");
}

// A box hidden by its visibility keeps its place in the flow: a change above it moves it and what
// follows it as it moves the boxes that are shown.
TEST_F(HtmlDisplayEditTest, ABoxHiddenByItsVisibilityMovesWithTheFlow)
{
    const DisplayEdit cases[] = {
        {"a span hidden before a block above it is removed",
         "<div id=pg><div><div><div id=x>a few words</div></div><div><b id=r><span>a few words</span></b> "
         "<em>some words</em></div></div></div>",
         "", "W('r'):setVisible(false) W('x'):getParent():remove('#x')", "W('r'):setVisible(false)"},
        {"a block in an inline-block hidden before a table above it is removed",
         "<div id=pg><table id=t><tr><td>" + std::string(kWrapping) + "</td><td>x</td></tr></table>"
         "<div class=fit><div id=r>a</div></div></div>",
         "", "W('r'):setVisible(false) W('t'):getParent():remove('#t')", "W('r'):setVisible(false)"},
    };
    for (const DisplayEdit& c : cases)
        expectAlike(c);
}

// A text run of a flex container takes the width its own turn gives it after every layout of its
// container, as in a build: a measure above the container that lays it out again does not leave
// the run at the width of its words.
TEST_F(HtmlDisplayEditTest, ARunOfAFlexContainerKeepsItsWidthAfterTheContainerIsLaidOutAgain)
{
    const DisplayEdit cases[] = {
        {"a flex box emptied and given a run",
         "<div id=pg><div id=r style='width: 100px'><div><p>a few words</p></div></div></div>",
         "W('r'):setDisplay(4) W('pg'):setHeight('18px') W('r'):html('')", "W('r'):html('ab')",
         "W('r'):setDisplay(4) W('pg'):setHeight('18px')"},
        {"a table page turned flex and given a run whose text changes",
         "<div id=r><table><tbody><tr><td>wider text here</td></tr></tbody></table></div>",
         "W('r'):setDisplay(4) W('r'):html('a few words')", "W('r'):getFirstChild():setText('ab')",
         "W('r'):setDisplay(4)"},
    };
    for (const DisplayEdit& c : cases)
        expectAlike(c);
}


