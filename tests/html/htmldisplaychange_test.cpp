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
