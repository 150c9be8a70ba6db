// The flex layout: items sized and placed in lines, the container following its lines, nested
// containers, the nesting bound, re-entry and exceptions, and moved containers taking their subtree.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "htmlbuildfixture.h"
#include "htmllayoutfixture.h"
#include "ui/uiflexscope.h"

using namespace htmltest;

namespace {

// An expected rectangle as left, top, width and height. It is a plain aggregate, so the case
// tables can write one as {70, 0, 60, 100}.
struct Box
{
    int x, y, width, height;
};

// Renders a rectangle in the same {left, top, width, height} form the tables use, so a failed
// expectation can be compared with its table row by eye. The document tests compare two such
// strings rather than two Rects for the same reason.
std::string describe(const Rect& rect)
{
    return "{" + std::to_string(rect.left()) + ", " + std::to_string(rect.top()) + ", " + std::to_string(rect.width()) +
           ", " + std::to_string(rect.height()) + "}";
}

// The helpers are public because the build functions of the case table reach them through a plain
// HtmlFlexTest reference. Protected members could not be called that way, not even from a TEST_F
// body, which belongs to a derived class.
class HtmlFlexTest : public HtmlLayoutTest
{
public:
    // A flex container at the origin with pixel sizes, standing alone so that no ancestor's width
    // takes part.
    RecordingWidgetPtr container(int width, int height, FlexDirection direction = FlexDirection::Row)
    {
        const auto c = htmlWidget("c");
        c->setDisplay(DisplayType::Flex);
        c->setFlexDirection(direction);
        // The sizes go in as CSS text, so the container has a definite width and height. A case
        // that needs a content-sized container sets "auto" afterwards or builds its own widget.
        c->setWidth(std::to_string(width) + "px");
        c->setHeight(std::to_string(height) + "px");
        return c;
    }

    // A block item; sizes are CSS lengths, empty for auto.
    RecordingWidgetPtr item(const UIWidgetPtr& parent, const std::string& id, const std::string& width,
                            const std::string& height = "10px")
    {
        // The default height of 10px is where most of the 10s in the expected tables come from.
        // Passing "" for the height makes it auto instead, which lets the item stretch across a
        // row: in a container 100 high it becomes 100 high.
        const auto w = htmlWidget(id);
        w->setDisplay(DisplayType::Block);
        parent->addChild(w);
        w->setWidth(width.empty() ? "auto" : width);
        w->setHeight(height.empty() ? "auto" : height);
        return w;
    }

    // Runs the flex layout directly on one container. Updates queued while the tree was built are
    // dropped first, so the result comes from this call and not from a scheduled pass.
    static void lay(const UIWidgetPtr& c)
    {
        UIWidget::discardHtmlUpdates();
        c->layoutFlex();
    }

    static FlexBasis px(float value) { return {FlexBasis::Length, value}; }

    // As if the pass had measured the width: the test then sees who asks for it again.
    static void forgetPending(const UIWidgetPtr& widget)
    {
        // Clears the flag behind the const accessor. A test that later finds it true then knows
        // the code under test set it, and not the setWidth of its own set-up.
        const_cast<SizeSpec&>(widget->getWidthSpec()).pending = false;
    }
};

// One row of the edge case table. The build function creates the tree, hands the container back
// through its reference parameter and returns the items to check; the caller lays the container
// out and destroys it.
struct FlexCase
{
    const char* name;
    std::function<std::vector<RecordingWidgetPtr>(HtmlFlexTest&, RecordingWidgetPtr&)> build;
    // In the order build returned the items, which need not be the order they appear on screen.
    // The containers stand at the origin, so these are both absolute and container coordinates.
    std::vector<Box> expected;
};

} // namespace

TEST_F(HtmlFlexTest, EdgeCasesTable)
{
    const std::vector<FlexCase> cases = {
        {"three growing boxes share a row with gaps",
         [](HtmlFlexTest& t, RecordingWidgetPtr& c) {
             c = t.container(200, 100);
             // Two gaps of 10 leave 180 of the 200, which is 60 for each of the three boxes. They
             // start at 0, 60 + 10 = 70 and 130 + 10 = 140.
             c->setColumnGap(10);
             std::vector<RecordingWidgetPtr> items;
             for (const char* id : {"a", "b", "c"}) {
                 items.push_back(t.item(c, id, "", ""));
                 items.back()->setFlexGrow(1);
             }
             return items;
         },
         {{0, 0, 60, 100}, {70, 0, 60, 100}, {140, 0, 60, 100}}},
        {"equal orders keep child order, a negative order goes first",
         [](HtmlFlexTest& t, RecordingWidgetPtr& c) {
             c = t.container(200, 100);
             c->setAlignItems(AlignItems::FlexStart);
             auto a = t.item(c, "a", "20px");
             auto b = t.item(c, "b", "30px");
             auto d = t.item(c, "d", "40px");
             // b is laid out first and takes 0 to 30, then a starts at 30 and d at 50. The
             // expected rows still follow the returned order a, b, d, so b's row stands second.
             b->setOrder(-1);
             return std::vector{a, b, d};
         },
         {{30, 0, 20, 10}, {0, 0, 30, 10}, {50, 0, 40, 10}}},
        {"an overflow under half a pixel stays on the line",
         [](HtmlFlexTest& t, RecordingWidgetPtr& c) {
             c = t.container(100, 100);
             c->setFlexWrap(FlexWrap::Wrap);
             c->setAlignItems(AlignItems::FlexStart);
             auto a = t.item(c, "a", "");
             auto b = t.item(c, "b", "50px");
             // 50.4 + 50 exceeds the 100 of the line by 0.4, less than the half pixel that would
             // start a new line. b's left edge at 50 and its top at 0 show that it stayed.
             a->setFlexBasis(t.px(50.4f));
             return std::vector{a, b};
         },
         {{0, 0, 50, 10}, {50, 0, 50, 10}}},
        {"a larger overflow wraps; stretched lines share the free height",
         [](HtmlFlexTest& t, RecordingWidgetPtr& c) {
             c = t.container(100, 100);
             c->setFlexWrap(FlexWrap::Wrap);
             c->setAlignItems(AlignItems::FlexStart);
             auto a = t.item(c, "a", "");
             auto b = t.item(c, "b", "50px");
             // 50.6 + 50 is over by 0.6, so b moves to a second line. Two lines of 10 leave 80 of
             // the height free, 40 to each line, which puts the second line at 10 + 40 = 50. The
             // items themselves stay 10 high because of the flex-start alignment.
             a->setFlexBasis(t.px(50.6f));
             return std::vector{a, b};
         },
         {{0, 0, 51, 10}, {0, 50, 50, 10}}},
        {"nothing wraps when the main size is 0",
         [](HtmlFlexTest& t, RecordingWidgetPtr& c) {
             c = t.container(0, 100);
             c->setFlexWrap(FlexWrap::Wrap);
             c->setAlignItems(AlignItems::FlexStart);
             auto a = t.item(c, "a", "30px");
             auto b = t.item(c, "b", "30px");
             // Shrinking is switched off so that both items keep their 30 pixels in a container
             // without width. b at x = 30 and y = 0 then proves that they share one line.
             a->setFlexShrink(0);
             b->setFlexShrink(0);
             return std::vector{a, b};
         },
         {{0, 0, 30, 10}, {30, 0, 30, 10}}},
        {"free space of 0.1 is not grown into",
         [](HtmlFlexTest& t, RecordingWidgetPtr& c) {
             c = t.container(100, 10);
             auto a = t.item(c, "a", "");
             auto b = t.item(c, "b", "");
             // Handing out the 0.0625 would add 0.03125 to each basis and bring them to exactly
             // 10.5 and 89.5, the edge of rounding up. The expected 10 and 89 therefore come from
             // the bases as they stand.
             a->setFlexBasis(t.px(10.46875f)); // exact in binary: 0.0625 is left
             b->setFlexBasis(t.px(89.46875f));
             a->setFlexGrow(1);
             b->setFlexGrow(1);
             return std::vector{a, b};
         },
         {{0, 0, 10, 10}, {10, 0, 89, 10}}},
        {"an overflow of 0.1 is not shrunk away",
         [](HtmlFlexTest& t, RecordingWidgetPtr& c) {
             c = t.container(100, 10);
             auto a = t.item(c, "a", "");
             auto b = t.item(c, "b", "");
             // A shrink weighted by basis would take about 0.056 of the 0.0625 from b and leave it
             // near 89.475, which rounds to 89. The expected width of 90 shows that the pass was
             // not run.
             a->setFlexBasis(t.px(10.53125f)); // 0.0625 too much
             b->setFlexBasis(t.px(89.53125f));
             return std::vector{a, b};
         },
         {{0, 0, 11, 10}, {11, 0, 90, 10}}},
        {"a growing pass ends once 0.1 or less is left",
         [](HtmlFlexTest& t, RecordingWidgetPtr& c) {
             c = t.container(100, 10);
             std::vector<RecordingWidgetPtr> items;
             // 0.25 free: a third each, and the last share is never handed out.
             for (const float basis : {10.25f, 11.0625f, 78.4375f}) {
                 items.push_back(t.item(c, "i" + std::to_string(items.size()), ""));
                 // The bases add up to 99.75. After two shares of 0.083 only 0.083 is left, under
                 // the limit of 0.1, so the third item stays at 78.4375 and rounds to 78. With its
                 // share it would be 78.52 and round to 79.
                 items.back()->setFlexBasis(t.px(basis));
                 items.back()->setFlexGrow(1);
             }
             return items;
         },
         {{0, 0, 10, 10}, {10, 0, 11, 10}, {21, 0, 78, 10}}},
        {"an item at its maximum is frozen and the rest grows further",
         [](HtmlFlexTest& t, RecordingWidgetPtr& c) {
             c = t.container(200, 10);
             auto a = t.item(c, "a", "");
             auto b = t.item(c, "b", "");
             // An even split would give 100 to each item. a stops at 50, and the 50 it could not
             // take goes to b in a further round: 100 + 50 = 150.
             a->setMaxWidth(50);
             a->setFlexGrow(1);
             b->setFlexGrow(1);
             return std::vector{a, b};
         },
         {{0, 0, 50, 10}, {50, 0, 150, 10}}},
        {"an item at its minimum is frozen while the other shrinks",
         [](HtmlFlexTest& t, RecordingWidgetPtr& c) {
             c = t.container(100, 10);
             auto a = t.item(c, "a", "100px");
             auto b = t.item(c, "b", "100px");
             // The overflow of 100 would take 50 from each item and leave a at 50, below its
             // minimum. a is held at 80, so b alone gives up the remaining 80 and ends at 20.
             a->setMinWidth(80);
             return std::vector{a, b};
         },
         {{0, 0, 80, 10}, {80, 0, 20, 10}}},
        {"an unset minimum lets an item shrink to -1, an extent of 0",
         [](HtmlFlexTest& t, RecordingWidgetPtr& c) {
             c = t.container(50, 10);
             auto a = t.item(c, "a", "10px");
             auto b = t.item(c, "b", "100px");
             // b refuses to shrink, so the whole overflow of 60 falls on a, which has only 10 to
             // give. a stops at -1, drawn with a width of 0, while the position still advances by
             // that -1 and puts b at x = -1.
             b->setFlexShrink(0);
             return std::vector{a, b};
         },
         {{0, 0, 0, 10}, {-1, 0, 100, 10}}},
        {"an item with basis 0 does not shrink",
         [](HtmlFlexTest& t, RecordingWidgetPtr& c) {
             c = t.container(100, 10);
             auto a = t.item(c, "a", "");
             auto b = t.item(c, "b", "");
             // A shrink share is weighted by the basis, so a basis of 0 gives a share of 0. b
             // takes the whole overflow of 50 and goes from 150 to 100, starting at 0 because a
             // occupies nothing.
             a->setFlexBasis(t.px(0));
             b->setFlexBasis(t.px(150));
             return std::vector{a, b};
         },
         {{0, 0, 0, 10}, {0, 0, 100, 10}}},
        {"auto margins take the free space and nothing grows",
         [](HtmlFlexTest& t, RecordingWidgetPtr& c) {
             c = t.container(200, 10);
             auto a = t.item(c, "a", "50px");
             auto b = t.item(c, "b", "50px");
             // The two items use 100 of 200. The auto margin takes the other 100 before growing is
             // considered, so b stays 50 wide in spite of its flex-grow and follows a at 150.
             a->setMarginLeftAuto();
             b->setFlexGrow(1);
             return std::vector{a, b};
         },
         {{100, 0, 50, 10}, {150, 0, 50, 10}}},
        {"with an overflow auto margins stay 0 and the items shrink",
         [](HtmlFlexTest& t, RecordingWidgetPtr& c) {
             c = t.container(100, 10);
             auto a = t.item(c, "a", "80px");
             auto b = t.item(c, "b", "80px");
             // Two items of 80 are 60 too wide for the 100. There is no free space for the margin
             // to take, so it counts as 0 and each item gives up 30.
             a->setMarginLeftAuto();
             return std::vector{a, b};
         },
         {{0, 0, 50, 10}, {50, 0, 50, 10}}},
        {"flex-end with an overflowing line starts before the content box",
         [](HtmlFlexTest& t, RecordingWidgetPtr& c) {
             c = t.container(100, 10);
             // The free space is 100 - 160 = -60. It is not held at 0, so the line ends at the
             // container's end and a starts at -60.
             c->setJustifyContent(JustifyContent::FlexEnd);
             auto a = t.item(c, "a", "80px");
             auto b = t.item(c, "b", "80px");
             a->setFlexShrink(0);
             b->setFlexShrink(0);
             return std::vector{a, b};
         },
         {{-60, 0, 80, 10}, {20, 0, 80, 10}}},
        {"center with an overflowing line",
         [](HtmlFlexTest& t, RecordingWidgetPtr& c) {
             c = t.container(100, 10);
             // Half of the free space of -60 goes before the line, so a starts at -30 and b at -30
             // + 80 = 50. The line sticks out equally on both sides.
             c->setJustifyContent(JustifyContent::Center);
             auto a = t.item(c, "a", "80px");
             auto b = t.item(c, "b", "80px");
             a->setFlexShrink(0);
             b->setFlexShrink(0);
             return std::vector{a, b};
         },
         {{-30, 0, 80, 10}, {50, 0, 80, 10}}},
        {"space-between with one item places it at the start",
         [](HtmlFlexTest& t, RecordingWidgetPtr& c) {
             c = t.container(200, 10);
             // The free 150 would be divided among the spaces between items, and one item has
             // none. The case guards the division by the item count less one.
             c->setJustifyContent(JustifyContent::SpaceBetween);
             return std::vector{t.item(c, "a", "50px")};
         },
         {{0, 0, 50, 10}}},
        {"space-around with a gap and no free space starts half a gap in",
         [](HtmlFlexTest& t, RecordingWidgetPtr& c) {
             c = t.container(110, 10);
             c->setJustifyContent(JustifyContent::SpaceAround);
             // The items and the gap use up the whole 110. The space between two items is then the
             // gap of 10 alone and the lead is half of that, so a starts at 5 and b at 5 + 50 + 10
             // = 65.
             c->setColumnGap(10);
             return std::vector{t.item(c, "a", "50px"), t.item(c, "b", "50px")};
         },
         {{5, 0, 50, 10}, {65, 0, 50, 10}}},
        {"space-evenly adds the gap to every share",
         [](HtmlFlexTest& t, RecordingWidgetPtr& c) {
             c = t.container(200, 10);
             c->setJustifyContent(JustifyContent::SpaceEvenly);
             // 200 less two items of 50 and the gap leaves 90, which is 30 for each of the three
             // spaces. With the gap added a space is 40, so a starts at 40 and b at 40 + 50 + 40 =
             // 130.
             c->setColumnGap(10);
             return std::vector{t.item(c, "a", "50px"), t.item(c, "b", "50px")};
         },
         {{40, 0, 50, 10}, {130, 0, 50, 10}}},
        {"row-reverse puts the first item's right margin at the end",
         [](HtmlFlexTest& t, RecordingWidgetPtr& c) {
             c = t.container(200, 10, FlexDirection::RowReverse);
             auto a = t.item(c, "a", "50px");
             auto b = t.item(c, "b", "30px");
             // The main axis starts at the right edge, 200. The margin keeps a's right side at 195
             // and its left at 145; b ends there and starts at 115.
             a->setMarginRight(5);
             return std::vector{a, b};
         },
         {{145, 0, 50, 10}, {115, 0, 30, 10}}},
        {"align-content center",
         [](HtmlFlexTest& t, RecordingWidgetPtr& c) {
             c = t.container(100, 100);
             c->setFlexWrap(FlexWrap::Wrap);
             c->setAlignItems(AlignItems::FlexStart);
             // Two items of 60 do not share a line of 100, so there are two lines of 10. Half of
             // the free 80 goes above them: the lines start at 40 and 50.
             c->setAlignContent(AlignContent::Center);
             return std::vector{t.item(c, "a", "60px"), t.item(c, "b", "60px")};
         },
         {{0, 40, 60, 10}, {0, 50, 60, 10}}},
        {"align-content space-between with a row gap",
         [](HtmlFlexTest& t, RecordingWidgetPtr& c) {
             c = t.container(100, 100);
             c->setFlexWrap(FlexWrap::Wrap);
             c->setAlignItems(AlignItems::FlexStart);
             c->setAlignContent(AlignContent::SpaceBetween);
             // The free height is 100 - 20 - 4 = 76, and all of it goes between the two lines on
             // top of the row gap. The second line starts at 10 + 76 + 4 = 90, flush with the
             // bottom.
             c->setRowGap(4);
             return std::vector{t.item(c, "a", "60px"), t.item(c, "b", "60px")};
         },
         {{0, 0, 60, 10}, {0, 90, 60, 10}}},
        {"wrap-reverse places the last line first",
         [](HtmlFlexTest& t, RecordingWidgetPtr& c) {
             c = t.container(100, 100);
             c->setFlexWrap(FlexWrap::WrapReverse);
             c->setAlignItems(AlignItems::FlexStart);
             // Packs the lines without sharing out the free height, so that only their order
             // decides the result: b's line stands at 0 and a's, the first one filled, at 10.
             c->setAlignContent(AlignContent::FlexStart);
             return std::vector{t.item(c, "a", "60px"), t.item(c, "b", "60px")};
         },
         {{0, 10, 60, 10}, {0, 0, 60, 10}}},
        {"a percent basis in a container of main size 0 is 0",
         [](HtmlFlexTest& t, RecordingWidgetPtr& c) {
             c = t.container(0, 10);
             auto a = t.item(c, "a", "");
             auto b = t.item(c, "b", "30px");
             // Half of a main size of 0 is a basis of 0. a takes no room, and b starts at 0 as
             // well.
             a->setFlexBasis({FlexBasis::Percent, 50});
             b->setFlexShrink(0);
             return std::vector{a, b};
         },
         {{0, 0, 0, 10}, {0, 0, 30, 10}}},
        {"a definite single line stretches its items across, less their margins",
         [](HtmlFlexTest& t, RecordingWidgetPtr& c) {
             c = t.container(100, 200, FlexDirection::Column);
             auto a = t.item(c, "a", "", "20px");
             auto b = t.item(c, "b", "30px", "20px");
             // In a column the cross axis is the width. a has an auto width and fills the 100 less
             // its margin, 90 from x = 10; b declares 30px and is not stretched.
             a->setMarginLeft(10);
             return std::vector{a, b};
         },
         {{10, 0, 90, 20}, {0, 20, 30, 20}}},
        {"align-self center and flex-end across a row",
         [](HtmlFlexTest& t, RecordingWidgetPtr& c) {
             c = t.container(100, 50);
             auto a = t.item(c, "a", "20px");
             auto b = t.item(c, "b", "20px");
             a->setAlignSelf(AlignSelf::Center);
             b->setAlignSelf(AlignSelf::FlexEnd);
             // Centring gives a the top (50 - 10) / 2 = 20. For b the margin counts as part of the
             // item, so its top is 50 - 10 - 5 = 35.
             b->setMarginBottom(5);
             return std::vector{a, b};
         },
         {{0, 20, 20, 10}, {20, 35, 20, 10}}},
        {"borders wider than the item give an extent of 0, never less",
         [](HtmlFlexTest& t, RecordingWidgetPtr& c) {
             c = t.container(100, 10);
             c->setAlignItems(AlignItems::FlexStart);
             auto a = t.item(c, "a", "4px", "4px"); // 10 of border across and down
             a->setBorderWidth(5);
             return std::vector{a};
         },
         {{0, 0, 0, 0}}},
        {"a basis of 1e30px is clamped to the largest rectangle",
         [](HtmlFlexTest& t, RecordingWidgetPtr& c) {
             c = t.container(100, 10);
             auto a = t.item(c, "a", "");
             a->setFlexBasis(t.px(1e30f));
             a->setFlexShrink(0);
             // b starts at the largest int, where only one more pixel fits before its right edge
             // would overflow. Its width of 10 is therefore cut to 1.
             auto b = t.item(c, "b", "10px");
             b->setFlexShrink(0);
             return std::vector{a, b};
         },
         {{0, 0, std::numeric_limits<int>::max(), 10}, {std::numeric_limits<int>::max(), 0, 1, 10}}},
    };
    for (const FlexCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled in by build. It is kept apart from the items because the loop needs the container
        // itself, to lay it out and to destroy it.
        RecordingWidgetPtr box;
        const auto items = c.build(*this, box);
        lay(box);
        // An assertion and not an expectation, since the loop below indexes the expected rows by
        // item.
        ASSERT_EQ(items.size(), c.expected.size());
        for (size_t i = 0; i < items.size(); ++i) {
            const Box& e = c.expected[i];
            const Rect& r = items[i]->getRect();
            EXPECT_TRUE(r.left() == e.x && r.top() == e.y && r.width() == e.width && r.height() == e.height)
                << items[i]->getId() << " is at " << describe(r) << ", expected {" << e.x << ", " << e.y << ", "
                << e.width << ", " << e.height << "}";
        }
        box->destroy();
    }
}

// Checks where a row without a width of its own finds the space for its items: it looks up through
// its ancestors. Only the inner container is laid out, so nothing above hands it a size.
TEST_F(HtmlFlexTest, AnAutoWidthRowTakesTheNarrowestAncestorContentUpToAFixedOne)
{
    const auto outer = htmlWidget("outer");
    outer->setDisplay(DisplayType::Block);
    outer->setPaddingLeft(10);
    outer->setPaddingRight(10);
    outer->setWidth("400px"); // 420 wide, 400 of content
    const auto mid = htmlWidget("mid");
    mid->setDisplay(DisplayType::Block);
    outer->addChild(mid);
    mid->setWidth("auto");
    // The middle widget is auto-sized, so the width of its rectangle is what counts. 250 is
    // narrower than the 400 of content in the outer one and wins; the fixed width of the outer one
    // ends the search.
    mid->setRect(Rect(0, 0, 250, 40));
    const auto c = htmlWidget("c");
    c->setDisplay(DisplayType::Flex);
    mid->addChild(c);
    c->setRect(Rect(0, 0, 0, 40)); // no width of its own
    c->setMarginLeft(5);
    c->setPaddingLeft(5);
    const auto a = htmlWidget("a");
    a->setDisplay(DisplayType::Block);
    c->addChild(a);
    a->setWidth("auto");
    a->setHeight("10px");
    a->setFlexGrow(1);
    lay(c);
    EXPECT_EQ(a->getWidth(), 240) << "250 of the auto-sized middle, less the margin 5 and padding 5";
    // The item starts at the container's padding of 5. The container's own rectangle was set to
    // start at 0, and its margin only reduces the width available.
    EXPECT_EQ(a->getX(), 5);
    outer->destroy();
}

TEST_F(HtmlFlexTest, AWrappingRowWithoutAWidthWrapsAtItsAncestorsWidth)
{
    const auto outer = htmlWidget("outer");
    outer->setDisplay(DisplayType::Block);
    outer->setWidth("300px");
    const auto c = htmlWidget("c");
    // An inline-flex container takes the size of its lines, so it has no width to wrap at until
    // the items are placed. The limit of 300 comes from the outer block: 120 + 120 = 240 fits, a
    // third item would need 360.
    c->setDisplay(DisplayType::InlineFlex);
    c->setFlexWrap(FlexWrap::Wrap);
    outer->addChild(c);
    c->setWidth("auto");
    c->setHeight("auto");
    const auto a = item(c, "a", "120px", "20px");
    const auto b = item(c, "b", "120px", "20px");
    const auto d = item(c, "d", "120px", "20px");
    lay(c);
    EXPECT_EQ(d->getRect(), Rect(0, 20, 120, 20)) << "the third does not fit in 300";
    EXPECT_EQ(b->getRect(), Rect(120, 0, 120, 20));
    EXPECT_EQ(c->getWidth(), 240) << "as wide as its longest line";
    EXPECT_EQ(c->getHeight(), 40);
    EXPECT_EQ(a->getRect(), Rect(0, 0, 120, 20));
    outer->destroy();
}

TEST_F(HtmlFlexTest, ContentSizedContainersTakeTheSizeOfTheirLines)
{
    // An inline-flex row sizes both axes by its items, paddings included.
    const auto c = htmlWidget("c");
    c->setDisplay(DisplayType::InlineFlex);
    c->setPaddingLeft(3);
    c->setPaddingTop(2);
    c->setWidth("auto");
    c->setHeight("auto");
    c->setColumnGap(4);
    const auto a = item(c, "a", "20px", "10px");
    const auto b = item(c, "b", "30px", "16px");
    // The margin is part of what the line has to hold: 16 + 2 = 18 against the 10 of a. It makes
    // the container 2 + 18 = 20 high and puts b at a top of 2 + 2 = 4.
    b->setMarginTop(2);
    lay(c);
    EXPECT_EQ(c->getWidth(), 3 + 20 + 4 + 30);
    EXPECT_EQ(c->getHeight(), 2 + 18);
    // The item keeps its declared height of 10 in a line that is 18 high; stretching applies to an
    // auto size only.
    EXPECT_EQ(a->getRect(), Rect(3, 2, 20, 10));
    EXPECT_EQ(b->getRect(), Rect(27, 4, 30, 16));
    c->destroy();
}

TEST_F(HtmlFlexTest, NestedContainersAreLaidOutWithTheirParent)
{
    const auto outer = container(300, 100);
    outer->setAlignItems(AlignItems::FlexStart);
    outer->setColumnGap(20);
    const auto left = item(outer, "left", "100px", "50px");
    const auto inner = item(outer, "inner", "", "40px");
    inner->setDisplay(DisplayType::Flex);
    inner->setFlexGrow(1);
    inner->setFlexDirection(FlexDirection::Column);
    inner->setRowGap(5);
    const auto top = item(inner, "top", "", "10px");
    const auto bottom = item(inner, "bottom", "", "10px");
    // Only the outer container is laid out by hand. The inner one grows to 300 - 100 - 20 = 180,
    // starts at 100 + 20 = 120, and places its two items as part of the same run.
    lay(outer);
    EXPECT_EQ(left->getRect(), Rect(0, 0, 100, 50));
    EXPECT_EQ(inner->getRect(), Rect(120, 0, 180, 40));
    EXPECT_EQ(top->getRect(), Rect(120, 0, 180, 10)) << "stretched across the inner column";
    // The row gap applies along the inner column: the second item starts after the first one's 10
    // and the gap of 5.
    EXPECT_EQ(bottom->getRect(), Rect(120, 15, 180, 10));
    outer->destroy();
}

TEST_F(HtmlFlexTest, AColumnCardInARowTakesTheWidthGivenAndTheHeightOfItsItems)
{
    const auto row = container(200, 100);
    // Without this the card, whose height is auto, would be stretched to the 100 of the row. Its
    // height is then free to follow its content: 3 of padding, 10 and 12 make 25.
    row->setAlignItems(AlignItems::FlexStart);
    const auto card = item(row, "card", "", "");
    card->setDisplay(DisplayType::Flex);
    card->setFlexDirection(FlexDirection::Column);
    card->setFlexGrow(1);
    card->setPaddingTop(3);
    const auto first = item(card, "first", "", "10px");
    const auto second = item(card, "second", "50px", "12px");
    lay(row);
    EXPECT_EQ(card->getRect(), Rect(0, 0, 200, 25)) << "grown across, as tall as its items and padding";
    EXPECT_EQ(first->getRect(), Rect(0, 3, 200, 10)) << "stretched across the card";
    EXPECT_EQ(second->getRect(), Rect(0, 13, 50, 12));
    row->destroy();
}

TEST_F(HtmlFlexTest, AContainerWithoutItemsKeepsItsSizeAndPlacesItsAbsoluteChildren)
{
    const auto c = container(120, 30);
    c->setWidth("auto"); // content-sized, yet with nothing to size by
    // Set after the width became auto, so that there is a known size to keep. A container that
    // sized itself by its empty set of lines would drop to 0 here.
    c->setRect(Rect(0, 0, 120, 30));
    const auto hidden = item(c, "hidden", "50px");
    hidden->setDisplay(DisplayType::None);
    const auto abs = item(c, "abs", "50px");
    abs->setPositionType(PositionType::Absolute);
    // Drops what the set-up recorded, so the log holds just what the run does: the absolute child
    // is sized, the hidden one is not touched.
    m_log.clear();
    lay(c);
    EXPECT_EQ(c->getRect(), Rect(0, 0, 120, 30));
    EXPECT_EQ(m_log, (std::vector<std::string>{"size:abs"}));
    c->destroy();
}

namespace {

// One width of the innermost widget and whether an invalidation from the top must mark it for
// measuring again.
struct InvalidationCase
{
    const char* name;
    std::string width; // the child's CSS width
    DisplayType display;
    // The flag expected after the invalidation. It was cleared beforehand, so true means that the
    // call set it.
    bool pending;
};

} // namespace

// Sizes that depend on content or on a parent have to be measured again, while pixel and em widths
// do not. The middle widget is auto in each case, which shows that the walk goes past the direct
// child and down to the leaf.
TEST_F(HtmlFlexTest, InvalidationMarksShownDescendantsWithContentOrPercentSizes)
{
    const InvalidationCase cases[] = {
        {"auto", "auto", DisplayType::Block, true},
        {"fit-content", "fit-content", DisplayType::Block, true},
        {"percent", "50%", DisplayType::Block, true},
        {"pixels stay", "40px", DisplayType::Block, false},
        {"em stays", "2em", DisplayType::Block, false},
        {"hidden stays", "auto", DisplayType::None, false},
    };
    for (const InvalidationCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto top = htmlWidget("top");
        top->setWidth("auto");
        const auto mid = htmlWidget("mid");
        top->addChild(mid);
        mid->setWidth("auto");
        const auto leaf = htmlWidget("leaf");
        mid->addChild(leaf);
        leaf->setDisplay(c.display);
        leaf->setWidth(c.width);
        // Setting the widths may have left the flags raised, so the three are cleared after the
        // tree is complete.
        for (const auto& w : {top, mid, leaf})
            forgetPending(w);
        top->invalidateDescendantAutoSizes();
        EXPECT_FALSE(top->getWidthSpec().pending) << "the widget itself is left alone";
        EXPECT_TRUE(mid->getWidthSpec().pending);
        // A marked width must also carry generation 0, not just the pending flag.
        EXPECT_EQ(mid->getWidthSpec().generation, 0);
        EXPECT_EQ(leaf->getWidthSpec().pending, c.pending);
        top->destroy();
    }
}

// Follows one leaf through three situations: a request made outside a run, requests batched within
// a run, and a request whose widget is destroyed before the batch is worked off.
TEST_F(HtmlFlexTest, QueuedInvalidationsRunWhenTheRunEndsAndOnlyInsideOne)
{
    const auto c = htmlWidget("c");
    const auto mid = htmlWidget("mid");
    c->addChild(mid);
    const auto leaf = htmlWidget("leaf");
    mid->addChild(leaf);
    leaf->setWidth("auto");
    const auto settleLeaf = [&] { forgetPending(leaf); };

    settleLeaf();
    flexlayout::queueAutoSizeInvalidation(mid); // no run: nothing is kept
    {
        // The scope stands in for a running layout of c. Its braces matter: the run ends, and the
        // queue is flushed, when the scope is destroyed at the closing one.
        const FlexLayoutScope scope(*c);
        // Flushing at once shows that the request made before the run was dropped and not carried
        // over into it.
        flexlayout::flushAutoSizeInvalidations();
        EXPECT_FALSE(leaf->getWidthSpec().pending);
        flexlayout::queueAutoSizeInvalidation(leaf);
        flexlayout::queueAutoSizeInvalidation(mid); // covers the leaf's subtree too
        // Queued twice on purpose: a duplicate must do no harm, and neither must the leaf standing
        // in the queue beside its own ancestor.
        flexlayout::queueAutoSizeInvalidation(mid);
        EXPECT_FALSE(leaf->getWidthSpec().pending) << "batched until the flush";
    }
    EXPECT_TRUE(leaf->getWidthSpec().pending) << "the scope's exit flushes";
    EXPECT_FALSE(c->isInFlexLayout());

    settleLeaf();
    {
        const FlexLayoutScope scope(*c);
        flexlayout::queueAutoSizeInvalidation(mid);
        // The queue still names this widget when the scope ends. The leaf was its child and would
        // be marked if the flush worked on it all the same.
        mid->destroy();
    }
    EXPECT_FALSE(leaf->getWidthSpec().pending) << "a destroyed widget is not invalidated";
    c->destroy();
}

TEST_F(HtmlFlexTest, AMovedContainerShiftsItsDescendants)
{
    const auto outer = container(200, 50);
    const auto inner = item(outer, "inner", "100px", "40px");
    inner->setDisplay(DisplayType::Flex);
    const auto leaf = item(inner, "leaf", "30px", "20px");
    inner->setAlignItems(AlignItems::FlexStart);
    lay(outer);
    ASSERT_EQ(leaf->getRect(), Rect(0, 0, 30, 20));
    // The same size at another position, so the move is a pure shift by 15 and 25. No layout is
    // run here: the descendants have to follow within setRect itself.
    outer->setRect(Rect(15, 25, 200, 50));
    EXPECT_EQ(inner->getRect(), Rect(15, 25, 100, 40));
    EXPECT_EQ(leaf->getRect(), Rect(15, 25, 30, 20)) << "taken along two levels down";
    outer->setRect(Rect(15, 25, 210, 50));
    EXPECT_EQ(inner->getRect(), Rect(15, 25, 100, 40)) << "a resize is laid out, not shifted";
    outer->destroy();
}

TEST_F(HtmlFlexTest, AReentrantCallDoesNothing)
{
    const auto c = container(100, 10);
    const auto a = item(c, "a", "40px");
    int reentries = 0;
    // The hook runs while the container is in the middle of its layout, the one moment at which a
    // second call counts as re-entry. It also checks that the container reports itself as being
    // laid out.
    a->onGeometry = [&](RecordingWidget& w) {
        EXPECT_TRUE(c->isInFlexLayout());
        const Rect before = w.getRect();
        c->layoutFlex();
        EXPECT_EQ(w.getRect(), before);
        ++reentries;
        // The qualified name bypasses virtual dispatch: it does the ordinary geometry work without
        // entering this hook again. The item would otherwise go without the work the hook has
        // taken the place of.
        w.UIWidget::updateHtmlGeometry();
    };
    LogCapture log;
    lay(c);
    // Guards the test itself. Had the hook never run, the other expectations would hold without
    // any re-entry having taken place.
    EXPECT_GE(reentries, 1);
    EXPECT_TRUE(log.messages().empty());
    EXPECT_FALSE(c->isInFlexLayout());
    EXPECT_EQ(flexlayout::depth(), 0);
    EXPECT_EQ(a->getRect(), Rect(0, 0, 40, 10));
    c->destroy();
}

TEST_F(HtmlFlexTest, The33rdNestedContainerIsSkippedWithAWarning)
{
    // Every level fills the one above at the origin, so no level's rectangle changes and each is
    // laid out once from above.
    const auto outer = container(400, 400);
    std::vector<RecordingWidgetPtr> chain{outer};
    // The outer container is level 1 at chain[0], so level n stands at chain[n - 1]. Going on to
    // 34 gives the skipped 33rd level a child container whose position shows whether it was
    // placed.
    for (int level = 2; level <= 34; ++level) {
        const auto next = item(chain.back(), "level" + std::to_string(level), "400px", "400px");
        next->setDisplay(DisplayType::Flex);
        chain.push_back(next);
    }
    const auto leaf = item(chain.back(), "leaf", "30px", "20px");
    // chain[32] is the 33rd level: skipped, it never places its child chain[33].
    chain[33]->setRect(Rect(3, 3, 400, 400));
    // An odd position serves as a marker: any placement would move the box away from 7, 7. It is
    // set after the 34th container's rectangle, because moving a container can take its
    // descendants along.
    leaf->setRect(Rect(7, 7, 30, 20));
    const Rect kept33 = chain[33]->getRect();
    LogCapture log;
    lay(outer);
    size_t warnings = 0;
    for (const std::string& message : log.messages())
        warnings += message == "LayoutFlex: maximum nesting depth (32) exceeded, skipping layout";
    // At least one, since the number of times the level above asks for the 33rd container is not
    // what is tested.
    EXPECT_GE(warnings, 1u);
    EXPECT_EQ(chain[33]->getRect(), kept33) << "the 33rd container places nothing";
    EXPECT_EQ(leaf->getRect(), Rect(7, 7, 30, 20));
    // The limit concerns what a container does with its own items. The 33rd is still an item of
    // the 32nd and gets its rectangle from it.
    EXPECT_EQ(chain[32]->getRect(), Rect(0, 0, 400, 400)) << "the 32nd level places the 33rd";
    EXPECT_EQ(flexlayout::depth(), 0);
    outer->destroy();
}

TEST_F(HtmlFlexTest, NestedRunsPastTheBudgetKeepTheirSizeWithOneWarning)
{
    // Every level measured gives the innermost box another width: no nested run ever repeats one
    // before it, so nothing is remembered and only the budget ends the pass.
    const auto outer = container(400, 400, FlexDirection::Column);
    std::vector<RecordingWidgetPtr> chain{outer};
    for (int level = 2; level <= 32; ++level) {
        const auto next = item(chain.back(), "level" + std::to_string(level), "", "");
        next->setDisplay(DisplayType::Flex);
        next->setFlexDirection(FlexDirection::Column);
        chain.push_back(next);
    }
    const auto leaf = item(chain.back(), "leaf", "10px", "10px");
    int measures = 0;
    // Starts at 1 because the outermost container gets no hook. The 31 nested levels share one
    // counter, so the widths go on changing across levels.
    for (size_t level = 1; level < chain.size(); ++level)
        chain[level]->onGeometry = [&measures, leaf](RecordingWidget& w) {
            // The remainder is taken before the 1 is added, so the width runs through 2, 3, up to
            // 50, then 1, and begins again. It is never 0, and two measures in a row never see the
            // same width.
            leaf->setRect(Rect(0, 0, 1 + ++measures % 50, 10));
            w.UIWidget::updateHtmlGeometry();
        };
    LogCapture log;
    // The counter is not reset between tests, so only the difference across the run is of use.
    const uint64_t before = flexlayout::runsStarted();
    lay(outer);
    size_t warnings = 0;
    for (const std::string& message : log.messages())
        warnings += message == "LayoutFlex: layout budget exceeded, nested containers keep their last size";
    EXPECT_EQ(warnings, 1u) << "one line per outermost run" << (flexlayout::runsStarted() - before) << " m " << measures;
    // With nothing to remember, the runs could multiply at each of the 32 levels. The bound shows
    // that the budget cuts this off; the depth limit does not, since 32 levels are still allowed.
    EXPECT_LT(flexlayout::runsStarted() - before, 5000u);
    EXPECT_EQ(flexlayout::depth(), 0);
    EXPECT_FALSE(outer->isInFlexLayout());
    // The hooks write to a local counter and hold a reference to the leaf. They are removed before
    // the tree is taken down, so none of them can run during the destruction or outlive the
    // counter.
    for (const RecordingWidgetPtr& level : chain)
        level->onGeometry = nullptr;
    outer->destroy();
}

// The run replaces an item's auto width with a pixel one while it stretches it. An exception at
// that moment must still restore the width, the running flag and the nesting depth, or later
// layouts would start from a false state.
TEST_F(HtmlFlexTest, AnExceptionLeavesTheRunRestored)
{
    const auto c = container(100, 200, FlexDirection::Column);
    const auto a = item(c, "a", "", "20px");
    int calls = 0;
    a->onGeometry = [&](RecordingWidget& w) {
        // The second call comes after the stretch pinned the width.
        if (++calls == 2) {
            // Confirms that the exception strikes while the replaced width is in force. Without
            // this, finding Auto afterwards would prove nothing.
            EXPECT_EQ(w.getWidthSpec().mode, SizeMode::Px);
            throw std::runtime_error("geometry failed");
        }
        w.UIWidget::updateHtmlGeometry();
    };
    // The steps of lay() are written out here so that the expected exception can come from the
    // layout call alone.
    UIWidget::discardHtmlUpdates();
    EXPECT_THROW(c->layoutFlex(), std::runtime_error);
    EXPECT_EQ(a->getWidthSpec().mode, SizeMode::Auto) << "the pinned width is given back";
    EXPECT_FALSE(c->isInFlexLayout());
    EXPECT_EQ(flexlayout::depth(), 0);
    a->onGeometry = nullptr;
    lay(c);
    EXPECT_EQ(a->getRect(), Rect(0, 0, 100, 20)) << "a later run works as usual";
    c->destroy();
}

// A script handler can change the tree in the middle of a run. Here placing the first item
// destroys the second, and the run has to carry on to the third.
TEST_F(HtmlFlexTest, AHandlerDestroyingALaterItemDuringTheRunIsSurvived)
{
    const auto c = container(200, 10);
    const auto a = item(c, "a", "40px");
    item(a, "inside", "10px"); // gives a its own layout, which runs when a is placed
    const auto b = item(c, "b", "40px");
    const auto d = item(c, "d", "40px");
    a->setRect(Rect(50, 50, 1, 1)); // the run must move it again
    // The script reaches the widgets through these globals. Its handler checks that b is still
    // alive, so running more than once is harmless.
    setGlobal("a", a);
    setGlobal("b", b);
    run(R"(
        a.onLayoutUpdate = function(self)
            if b and not b:isDestroyed() then b:destroy() end
        end
    )");
    lay(c);
    EXPECT_TRUE(b->isDestroyed());
    // Measuring had already given b its 40 by 10, but its place would have been x = 40. The left
    // edge of 0 shows that it was passed over.
    EXPECT_EQ(b->getRect(), Rect(0, 0, 40, 10)) << "a destroyed item is not placed";
    EXPECT_EQ(a->getRect(), Rect(0, 0, 40, 10));
    // The 40 of the destroyed item stay reserved: the positions were worked out before the handler
    // ran, so d is at 40 + 40 and does not move up.
    EXPECT_EQ(d->getRect(), Rect(80, 0, 40, 10)) << "placed where the run measured it";
    EXPECT_TRUE(treeIsConsistent(c));
    c->destroy();
}

namespace {

// Loads whole documents with style sheets and lets the scheduled pass lay them out, where the
// tests above call the layout themselves. Results are looked up by element id once the pass is
// quiet.
class HtmlFlexDocumentTest : public HtmlBuildTest
{
protected:
    // Polls until the HTML pass is quiet; bounded, since a pass that never settles is a fault.
    void settle()
    {
        // At least two polls are made even if nothing is scheduled at first, because work done in
        // the first may schedule more. After 50 rounds the loop gives up and the expectation below
        // reports it.
        for (int round = 0; round < 50 && (UIWidget::isHtmlUpdateScheduled() || round < 2); ++round)
            poll();
        EXPECT_FALSE(UIWidget::isHtmlUpdateScheduled()) << "the HTML pass does not settle";
    }

    Rect rectOf(const std::string& id) const
    {
        // A missing id yields a rectangle at -99, -99, which no test here expects. The comparison
        // then fails with a readable value and no null widget is used.
        const UIWidgetPtr widget = m_parent->recursiveGetChildById(id);
        return widget ? widget->getRect() : Rect(-99, -99, 0, 0);
    }
};

} // namespace

// The same sharing as in the table above, but from markup and style rules. The rule for #wide
// outranks the one for .box, so that box has a flex-grow of 2.
TEST_F(HtmlFlexDocumentTest, AStyledRowOfGrowingBoxesSharesItsWidth)
{
    m_parent->setRect(Rect(0, 0, 600, 400));
    loadText(R"(<style>
        #row { display: flex; width: 200px; height: 50px; column-gap: 10px; padding-left: 4px; }
        .box { display: block; flex-grow: 1; height: 20px; }
        #wide { flex-grow: 2; }
    </style>
    <html><div id="row">
        <div class="box" id="a"></div><div class="box" id="wide"></div><div class="box" id="b"></div>
    </div></html>)");
    settle();
    const Rect row = rectOf("row");
    // 200 of content (the padding comes on top) less two gaps, shared 1 : 2 : 1.
    EXPECT_EQ(row.width(), 204);
    // Positions are compared relative to the row, so that where the row itself lands does not
    // matter. The 180 left after the gaps give 45, 90 and 45; the boxes start at 4, at 4 + 45 + 10
    // = 59 and at 59 + 90 + 10 = 159.
    EXPECT_EQ(rectOf("a").translated(-row.left(), -row.top()), Rect(4, 0, 45, 20));
    EXPECT_EQ(rectOf("wide").translated(-row.left(), -row.top()), Rect(59, 0, 90, 20));
    EXPECT_EQ(rectOf("b").translated(-row.left(), -row.top()), Rect(159, 0, 45, 20));
}


namespace {

// Nested content-sized containers: a row with a one-pixel padding per level, a column, and an
// inline row, each around one 10 x 10 box.
const char* const kPaddedRows =
    ".f { display: flex; width: auto; height: auto; padding: 1px; } .leaf { display: block; width: 10px; height: 10px; }";
const char* const kColumns = ".f { display: flex; flex-direction: column; width: auto; height: auto; } "
                             ".leaf { display: block; width: 10px; height: 10px; }";
const char* const kInlineRows =
    ".f { display: inline-flex; width: auto; } .leaf { display: block; width: 10px; height: 10px; }";

// Containers l1 .. l<depth>, each the only child of the one before, around the box "leaf".
std::string chainDocument(int depth, const std::string& css)
{
    // Both halves grow in one loop; the closing tags are identical, so their order is of no
    // account. l1 is the outermost container, and a depth of n gives n + 1 levels with the box.
    std::string open, close;
    for (int level = 1; level <= depth; ++level) {
        open += "<div class=\"f\" id=\"l" + std::to_string(level) + "\">";
        close += "</div>";
    }
    return "<style>" + css + "</style><html>" + open + "<div class=\"leaf\" id=\"leaf\"></div>" + close + "</html>";
}

// `levels` levels of containers with `fan` children each, boxes as the last level.
std::string treeMarkup(int levels, int fan)
{
    // The boxes are the last level, so `levels` includes them and must be at least 1 for the
    // recursion to end. Six levels with a fan of 4 give 4 to the power of 5, or 1024 boxes, inside
    // five levels of containers.
    if (levels == 1)
        return "<div class=\"leaf\"></div>";
    std::string inner;
    for (int i = 0; i < fan; ++i)
        inner += treeMarkup(levels - 1, fan);
    return "<div class=\"f\">" + inner + "</div>";
}

// Counts the given widget and its whole subtree. The stack is explicit, so deep documents do not
// add to the call depth.
size_t countWidgets(const UIWidgetPtr& top)
{
    size_t count = 0;
    std::vector<UIWidgetPtr> stack{top};
    while (!stack.empty()) {
        const UIWidgetPtr widget = stack.back();
        stack.pop_back();
        ++count;
        for (const UIWidgetPtr& child : widget->getChildren())
            stack.push_back(child);
    }
    return count;
}

} // namespace

TEST_F(HtmlFlexDocumentTest, ShallowNestedContainersKeepTheirLayout)
{
    struct Case
    {
        const char* name;
        const char* css;
        std::vector<Box> expected; // l1 .. l4, then the leaf
    };
    // The outermost container spans the 600 of the parent. With padding, each level adds 2 to the
    // height of what it holds, 10, 12, 14, 16 and 18 from the box outwards, and moves its content
    // in by 1. The columns have no padding, and each stretches the next to the full 600.
    const std::vector<Case> cases = {
        {"padded rows", kPaddedRows, {{0, 0, 600, 18}, {1, 1, 16, 16}, {2, 2, 14, 14}, {3, 3, 12, 12}, {4, 4, 10, 10}}},
        {"columns", kColumns, {{0, 0, 600, 10}, {0, 0, 600, 10}, {0, 0, 600, 10}, {0, 0, 600, 10}, {0, 0, 10, 10}}},
        {"inline rows", kInlineRows, {{0, 0, 10, 0}, {0, 0, 10, 0}, {0, 0, 10, 0}, {0, 0, 10, 0}, {0, 0, 10, 0}}},
    };
    m_parent->setRect(Rect(0, 0, 600, 400));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t id = loadText(chainDocument(4, c.css));
        settle();
        for (size_t i = 0; i < c.expected.size(); ++i) {
            // The containers are numbered from 1, so index 0 is l1; the last expected row belongs
            // to the box.
            const std::string name = i + 1 < c.expected.size() ? "l" + std::to_string(i + 1) : "leaf";
            const Box& e = c.expected[i];
            EXPECT_EQ(describe(rectOf(name)), describe(Rect(e.x, e.y, e.width, e.height))) << name;
        }
        g_html.destroy(id);
        // Lets the removal run its course, so that the next document is laid out in an empty
        // parent.
        settle();
    }
}

// Guards against work that multiplies with each level of nesting: at two runs per level, 32 levels
// would need over four billion. The rectangles are checked too, so that saving runs cannot cost
// the right result.
TEST_F(HtmlFlexDocumentTest, DeepAndWideNestingsAreLaidOutInPolynomialWork)
{
    struct Case
    {
        const char* name;
        std::string document;
        int levels;
        Rect outer;      // the outermost container
        Rect firstLeaf;  // the first box in document order
    };
    // The sizes follow from the boxes of 10. Thirty-two rows with 1 of padding on each side are 10
    // + 2 * 32 = 74 high with the box at 32, 32; the 1024 boxes of the tree, stacked in columns,
    // are 10 * 1024 = 10240 high.
    const std::vector<Case> cases = {
        {"32 padded rows", chainDocument(32, kPaddedRows), 33, Rect(0, 0, 600, 74), Rect(32, 32, 10, 10)},
        {"32 columns", chainDocument(32, kColumns), 33, Rect(0, 0, 600, 10), Rect(0, 0, 10, 10)},
        {"32 inline rows", chainDocument(32, kInlineRows), 33, Rect(0, 0, 10, 0), Rect(0, 0, 10, 0)},
        {"6 levels of 4 columns", "<style>" + std::string(kColumns) + "</style><html>" + treeMarkup(6, 4) + "</html>", 6,
         Rect(0, 0, 600, 10240), Rect(0, 0, 10, 10)},
    };
    m_parent->setRect(Rect(0, 0, 600, 400));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const uint64_t before = flexlayout::runsStarted();
        const uint32_t id = loadText(c.document);
        settle();
        const uint64_t runs = flexlayout::runsStarted() - before;
        // The parent belongs to the fixture and not to the document, so it is taken off the count.
        const size_t widgets = countWidgets(m_parent) - 1;
        // Nesting multiplied the runs before; ten per widget and level is far above what is left.
        EXPECT_LT(runs, 10 * widgets * size_t(c.levels)) << widgets << " widgets";
        // Neither warning may appear: 32 containers are just within the depth limit, and a pass
        // that used up its budget would have left some containers at an old size.
        for (const std::string& message : log.messages())
            EXPECT_EQ(message.find("LayoutFlex"), std::string::npos) << message;
        ASSERT_FALSE(m_parent->getChildren().empty());
        // The outermost container is the first child of the parent. From there the loop follows
        // first children down to a widget without any, which is the first box in document order.
        UIWidgetPtr leaf = m_parent->getChildren().front();
        EXPECT_EQ(describe(leaf->getRect()), describe(c.outer));
        while (leaf->hasChildren())
            leaf = leaf->getChildren().front();
        EXPECT_EQ(describe(leaf->getRect()), describe(c.firstLeaf));
        g_html.destroy(id);
        settle();
    }
}
