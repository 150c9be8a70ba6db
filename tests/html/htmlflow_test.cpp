// Flow placement of module documents: inline runs, blocks, floats, clear, alignment, table-cell
// content, placement words and absolute and relative boxes, each read after the HTML pass and the
// anchor layouts are quiet, and read again after a second forced pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/htmlbuildfixture.h"

namespace {

using htmltest::HtmlBuildTest;

// One widget's expected rectangle, in the same coordinates as the widget's own getRect(). The
// pages are laid out with the parent at 0,0, so the numbers can be worked out straight from the
// style attributes.
struct Box
{
    // The id attribute in the page, looked up anywhere below the parent. Ids must be unique within
    // one page but may repeat from row to row, since each row starts from an emptied parent.
    const char* id;
    // Offsets, floats and margins are already applied here. In the row with only right and bottom
    // offsets, a 30x10 box in a 200x100 container has left 200 - 10 - 30 = 160 and top 100 - 5 -
    // 10 = 85.
    int left;
    int top;
    // Padding counts in the size and margins do not: 100px with 5px of padding on both sides gives
    // 110, while an auto-sized box with a 2px margin in a 200x100 container measures 196x96 and
    // starts at 2,2.
    int width;
    int height;
};

// One row of the flow table. The placements default to an empty list, so a row that calls nothing
// from script ends after its boxes. The strings are literals and are not owned here.
struct FlowCase
{
    const char* name;
    // The body of the page only; the test puts the html element around it before loading.
    const char* html;
    // Only the widgets the row is about need an entry. The row with floats after blocks, for
    // example, leaves out the first block "a", and nothing is then checked for it.
    std::vector<Box> boxes;
    // Script calls run once the document is built: "id=word" gives the widget that placement.
    std::vector<std::pair<const char*, const char*>> placements = {};
};

// Gives a rectangle as text, such as "0,60 43x22" for left 0, top 60, width 43 and height 22, so
// that a failed comparison prints both boxes in readable form.
std::string describe(const Rect& rect)
{
    return std::to_string(rect.left()) + "," + std::to_string(rect.top()) + " " + std::to_string(rect.width()) + "x" +
           std::to_string(rect.height());
}

// Adds waiting and box checks to the build fixture. A test loads a page, calls settle() so that
// the posted HTML pass and the anchor layouts can run, and only then reads rectangles or anchors;
// reading earlier would see geometry that is not finished.
class HtmlFlowTest : public HtmlBuildTest
{
protected:
    // Until the HTML pass has no run posted and the layouts it owes have run; bounded.
    void settle()
    {
        // The limit makes a page that keeps posting passes return after 200 polls instead of
        // hanging the run. Reaching it reports nothing by itself; the checks that follow then read
        // whatever geometry there is.
        for (int i = 0; i < 200; ++i) {
            poll();
            // The left side is tested first, so a poll counts only when no pass is posted. The
            // loop ends on the fourth such poll, not the first, which leaves turns for layouts
            // still owed after the pass. A busy poll does not set the count back, so the four need
            // not be consecutive.
            if (!UIWidget::isHtmlUpdateScheduled() && ++m_quietPolls > 3)
                break;
        }
        // The count lives in a member, so it has to go back to zero here. Left at 4, it would end
        // the next settle() on its first quiet poll, before the layouts had their turns.
        m_quietPolls = 0;
    }

    // Both marks on every HTML widget below the parent, as a change of the whole page would give.
    void forceSecondPass()
    {
        // Works on the widgets present at this moment, so the page must be built before the call.
        for (const UIWidgetPtr& widget : m_parent->recursiveGetChildren()) {
            // Size and placement are separate marks. With only one of them set, the second pass
            // would not be asked to redo both the sizes and the positions.
            widget->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
            widget->scheduleHtmlUpdate(UIWidget::FlagHtmlLayoutDirty);
        }
        settle();
    }

    // The ASSERT inside returns from this helper only. A missing widget fails the test and skips
    // the remaining boxes of this call, but the calling test carries on with its next step.
    void expectBoxes(const std::vector<Box>& boxes, const std::string& when)
    {
        for (const Box& box : boxes) {
            const UIWidgetPtr widget = m_parent->recursiveGetChildById(box.id);
            ASSERT_TRUE(widget) << box.id << " was not built";
            const Rect expected(box.left, box.top, box.width, box.height);
            // Comparing the text forms puts all four numbers of both boxes in one message, and the
            // id and pass name after it tell which box failed and when.
            EXPECT_EQ(describe(widget->getRect()), describe(expected)) << box.id << " " << when;
        }
    }

    // Quiet polls seen by the settle() in progress; zero between calls.
    int m_quietPolls = 0;
};

} // namespace

// Each row is laid out twice and must give the same boxes both times. Some sums: three 40px spans
// need 120 of 100, so the third breaks to top 12, under the 12px one. Margins of 10 and 6 collapse
// to 10, giving top 10 + 10 = 20, while 10 and -6 add up, giving 10 + 10 - 6 = 14. Right and left
// margins of 5 and 2 between inline boxes are both kept: 40 + 5 + 2 = 47. Line heights of 10 and
// 14 shift the follower by 4.
TEST_F(HtmlFlowTest, FlowRectanglesTable)
{
    // Every page stands at the parent's top-left corner; sizes come from the style attributes.
    // "text-align: left" reaches the widget as left plus vertical centre, which is none of the three
    // alignments the flow lines up by, so those pages take the plain inline rules.
    const FlowCase cases[] = {
        {"a padding counts in a pixel width and height alike, whatever order they come in",
         "<div id=p style='display:block;width:300px;height:200px'>"
         "<div id=a style='display:block;width:100px;height:50px;padding:5px'></div>"
         "<div id=b style='display:block;padding-top:2px;padding-left:3px;height:20px;width:40px'></div></div>",
         {{"a", 0, 0, 110, 60}, {"b", 0, 60, 43, 22}}},
        {"inline followers level with the first, a block below the taller",
         "<div id=p style='display:block;width:300px;height:200px;text-align:left'>"
         "<span id=a style='display:inline-block;width:40px;height:10px'></span>"
         "<span id=b style='display:inline-block;width:30px;height:16px'></span>"
         "<div id=c style='display:block;width:50px;height:10px'></div></div>",
         {{"a", 0, 0, 40, 10}, {"b", 40, 0, 30, 16}, {"c", 0, 16, 50, 10}}},
        {"a run that does not fit breaks below the previous sibling",
         "<div id=p style='display:block;width:100px;height:200px;text-align:left'>"
         "<span id=a style='display:inline-block;width:40px;height:10px'></span>"
         "<span id=b style='display:inline-block;width:40px;height:12px'></span>"
         "<span id=c style='display:inline-block;width:40px;height:10px'></span></div>",
         {{"a", 0, 0, 40, 10}, {"b", 40, 0, 40, 12}, {"c", 0, 12, 40, 10}}},
        {"two left floats side by side",
         "<div id=p style='display:block;width:300px;height:200px'>"
         "<div id=f1 style='display:block;float:left;width:50px;height:20px'></div>"
         "<div id=f2 style='display:block;float:left;width:60px;height:30px'></div></div>",
         {{"f1", 0, 0, 50, 20}, {"f2", 50, 0, 60, 30}}},
        {"a right float after a block that follows a left float is level with the block",
         "<div id=p style='display:block;width:300px;height:200px'>"
         "<div id=fl style='display:block;float:left;width:50px;height:20px'></div>"
         "<div id=b style='display:block;width:100px;height:10px;margin-top:4px'></div>"
         "<div id=fr style='display:block;float:right;width:40px;height:15px'></div></div>",
         // The block stretches from the float to the parent's right edge; the float stands level
         // with the block's margin edge.
         {{"fl", 0, 0, 50, 20}, {"b", 50, 4, 250, 10}, {"fr", 260, 0, 40, 15}}},
        {"a float after blocks goes below the last of them, on either side",
         "<div id=p style='display:block;width:300px;height:200px'>"
         "<div id=a style='display:block;width:100px;height:10px'></div>"
         "<div id=b style='display:block;width:100px;height:20px'></div>"
         "<div id=fl style='display:block;float:left;width:30px;height:30px'></div>"
         "<div id=fr style='display:block;float:right;width:40px;height:15px'></div>"
         "<div id=c style='display:block;width:100px;height:5px'></div></div>",
         // The block after the floats stays below its own previous block, as blocks do.
         {{"b", 0, 10, 100, 20}, {"fl", 0, 30, 30, 30}, {"fr", 260, 30, 40, 15}, {"c", 0, 30, 100, 5}}},
        {"clear both goes below the float with the lower bottom edge",
         "<div id=p style='display:block;width:300px;height:200px'>"
         "<div id=fl style='display:block;float:left;width:50px;height:20px'></div>"
         "<div id=fr style='display:block;float:right;width:40px;height:35px'></div>"
         "<div id=c style='display:block;clear:both;width:30px;height:10px'></div></div>",
         {{"fl", 0, 0, 50, 20}, {"fr", 260, 0, 40, 35}, {"c", 50, 35, 250, 10}}},
        {"clear both with one side floated goes below that float",
         "<div id=p style='display:block;width:300px;height:200px'>"
         "<div id=fl style='display:block;float:left;width:50px;height:20px'></div>"
         "<div id=c style='display:block;clear:both;width:30px;height:10px'></div></div>",
         {{"fl", 0, 0, 50, 20}, {"c", 50, 20, 250, 10}}},
        {"align-items center centres every child vertically",
         "<div id=p style='display:block;width:300px;height:100px;align-items:center;justify-items:center'>"
         "<div id=a style='display:block;width:50px;height:20px'></div>"
         "<div id=b style='display:block;width:30px;height:11px;margin-top:4px'></div></div>",
         // Centre 149 and 49; a top margin of 4 with none below moves the box down by 4.
         {{"a", 125, 40, 50, 20}, {"b", 135, 48, 30, 11}}},
        {"table-cell content follows the cell's text-align and vertical-align",
         "<div id=p style='display:block;width:300px;height:200px'>"
         "<div id=cell style='display:table-cell;width:100px;height:50px;text-align:right;vertical-align:bottom'>"
         "<div id=x style='display:block;width:20px;height:10px'></div></div>"
         "<div id=cell2 style='display:table-cell;width:100px;height:50px;text-align:center'>"
         "<div id=y style='display:block;width:20px;height:10px'></div></div>"
         "<div id=cell3 style='display:table-cell;width:100px;height:50px;vertical-align:top'>"
         "<div id=z style='display:block;width:20px;height:10px'></div></div></div>",
         {{"cell", 0, 0, 100, 50},
          {"x", 80, 40, 20, 10},
          {"cell2", 0, 50, 100, 50},
          {"y", 40, 50, 20, 10},
          {"cell3", 0, 100, 100, 50},
          {"z", 0, 100, 20, 10}}},
        {"placement words, any letter case, unknown ones top-left",
         "<div id=p style='display:block;width:300px;height:200px'>"
         "<div id=bl style='display:block;width:20px;height:10px'></div>"
         "<div id=c style='display:block;width:20px;height:10px'></div>"
         "<div id=tr style='display:block;width:20px;height:10px'></div>"
         "<div id=odd style='display:block;width:20px;height:10px;margin-top:3px'></div></div>",
         {{"bl", 0, 190, 20, 10}, {"c", 140, 95, 20, 10}, {"tr", 280, 0, 20, 10}, {"odd", 0, 3, 20, 10}},
         {{"bl", "Bottom-Left"}, {"c", "middle"}, {"tr", "top-right"}, {"odd", "upper-left"}}},
        {"a centred inline run starts half its followers' width left of the centre",
         "<div id=p style='display:block;width:300px;height:100px'>"
         "<span id=a style='display:inline-block;width:20px;height:10px'></span>"
         "<span id=b style='display:inline-block;width:40px;height:10px'></span>"
         "<span id=c style='display:inline-block;width:60px;height:10px'></span></div>",
         // Centre 149, less 50 for the run of 100 and 9 for the box's own half.
         {{"a", 90, 0, 20, 10}, {"b", 110, 0, 40, 10}, {"c", 150, 0, 60, 10}}},
        {"a block under a block collapses positive margins to the larger",
         "<div id=p style='display:block;width:300px;height:200px'>"
         "<div id=a style='display:block;width:50px;height:10px;margin-bottom:10px'></div>"
         "<div id=b style='display:block;width:50px;height:10px;margin-top:6px'></div></div>",
         {{"a", 0, 0, 50, 10}, {"b", 0, 20, 50, 10}}},
        {"a negative top margin adds to the bottom margin above",
         "<div id=p style='display:block;width:300px;height:200px'>"
         "<div id=a style='display:block;width:50px;height:10px;margin-bottom:10px'></div>"
         "<div id=b style='display:block;width:50px;height:10px;margin-top:-6px'></div></div>",
         {{"a", 0, 0, 50, 10}, {"b", 0, 14, 50, 10}}},
        {"a line drops by the largest top margin of its inline-blocks",
         "<div id=p style='display:block;width:300px;height:200px;text-align:left'>"
         "<span id=a style='display:inline-block;width:40px;height:10px;margin-top:4px'></span>"
         "<span id=b style='display:inline-block;width:40px;height:10px;margin-top:8px'></span></div>",
         {{"a", 0, 8, 40, 10}, {"b", 40, 8, 40, 10}}},
        {"an inline follower moves by the difference of the line heights",
         "<div id=p style='display:block;width:300px;height:200px;text-align:left;line-height:10px'>"
         "<span id=a style='display:inline-block;width:40px;height:10px'></span>"
         "<span id=b style='display:inline-block;width:40px;height:10px;line-height:14px'></span></div>",
         {{"a", 0, 0, 40, 10}, {"b", 40, 4, 40, 10}}},
        {"an inline follower keeps clear of the right margin before it",
         "<div id=p style='display:block;width:300px;height:200px;text-align:left'>"
         "<span id=a style='display:inline-block;width:40px;height:10px;margin-right:5px'></span>"
         "<span id=b style='display:inline-block;width:40px;height:10px;margin-left:2px'></span></div>",
         {{"a", 0, 0, 40, 10}, {"b", 47, 0, 40, 10}}},
        {"right and bottom offsets alone measure from the containing block's far edges",
         "<div id=cb style='display:block;position:relative;width:200px;height:100px'>"
         "<div id=ab style='display:block;position:absolute;right:10px;bottom:5px;left:auto;top:auto;"
         "width:30px;height:10px'></div></div>",
         {{"ab", 160, 85, 30, 10}}},
        {"an absolute box's percent offset resolves against the containing block's width",
         "<div id=cb style='display:block;position:relative;width:200px;height:100px'>"
         "<div id=ab style='display:block;position:absolute;left:10%;top:0px;right:auto;bottom:auto;"
         "width:30px;height:10px'></div></div>",
         {{"cb", 0, 0, 200, 100}, {"ab", 20, 0, 30, 10}}},
        {"left and right with an auto width leave the room between offsets and margins",
         "<div id=cb style='display:block;position:relative;width:200px;height:100px'>"
         "<div id=ab style='display:block;position:absolute;left:10px;right:20px;top:5px;bottom:auto;"
         "width:auto;height:10px;margin-left:3px;margin-right:4px'></div></div>",
         // 200 - 10 - 20 - 3 - 4; the offsets count once and the margins stay the box's own.
         {{"ab", 13, 5, 163, 10}}},
        {"a maximum width caps the room between the offsets and moves the right offset",
         "<div id=cb style='display:block;position:relative;width:200px;height:100px'>"
         "<div id=ab style='display:block;position:absolute;left:10px;right:20px;top:0px;bottom:auto;"
         "width:auto;max-width:100px;height:10px'></div></div>",
         {{"ab", 10, 0, 100, 10}}},
        {"offsets never given count as 0 px on all four sides",
         "<div id=cb style='display:block;position:relative;width:200px;height:100px'>"
         "<div id=ab style='display:block;position:absolute;width:auto;height:auto;margin:2px'></div></div>",
         {{"ab", 2, 2, 196, 96}}},
        {"an absolute box with a size of its own keeps it when the far offsets were never given",
         "<div id=cb style='display:block;position:relative;width:100px;height:100px'>"
         "<div id=ab style='display:block;position:absolute;left:10%;top:5px;width:20px;height:20px'></div></div>",
         {{"cb", 0, 0, 100, 100}, {"ab", 10, 5, 20, 20}}},
        {"with both offsets of an axis and a size of its own the far offset gives way",
         "<div id=cb style='display:block;position:relative;width:200px;height:100px'>"
         "<div id=ab style='display:block;position:absolute;left:10px;right:20px;top:5px;bottom:7px;"
         "width:30px;height:10px;margin-left:3px'></div></div>",
         {{"ab", 13, 5, 30, 10}}},
        {"an absolute box without a positioned ancestor keeps its size and measures from its parent",
         "<div id=p style='display:block;width:200px;height:100px'>"
         "<div id=ab style='display:block;position:absolute;left:10px;top:5px;right:auto;bottom:auto;"
         "width:30px;height:10px'></div></div>",
         {{"ab", 10, 5, 30, 10}}},
        {"a relative box moves by its offsets and its follower stays where the flow puts it",
         "<div id=p style='display:block;width:300px;height:200px'>"
         "<div id=r style='display:block;position:relative;left:7px;top:3px;width:40px;height:10px'></div>"
         "<div id=b style='display:block;width:40px;height:10px'></div></div>",
         {{"r", 7, 3, 40, 10}, {"b", 0, 10, 40, 10}}},
    };
    for (const FlowCase& c : cases) {
        // Adds the row's name to failures reported inside the loop body, including those from
        // expectBoxes(), which cannot know the row itself.
        SCOPED_TRACE(c.name);
        // Drops the previous row's page first. Ids such as "a" and "p" come back in many rows, and
        // a leftover widget could be found in place of the new one.
        m_parent->destroyChildren();
        m_parent->setRect(Rect(0, 0, 400, 300));
        // The widgets exist as soon as this returns, which the id lookups for the placements rely
        // on, but their geometry is only final after settle(). A load that gives 0 ends the whole
        // test, not just this row.
        ASSERT_GT(loadText(std::string("<html>") + c.html + "</html>"), 0u);
        // Placements are set before the first settle(), so the first check already sees them. In a
        // 300x200 parent a 20x10 box gets left 300 - 20 = 280 for "top-right", top 200 - 10 = 190
        // for "Bottom-Left", and 140,95 for "middle". The unknown "upper-left" lands top-left with
        // its 3px top margin kept, at 0,3.
        for (const auto& [id, word] : c.placements)
            m_parent->recursiveGetChildById(id)->setPlacement(word);
        settle();
        expectBoxes(c.boxes, "after the first pass");
        // A repeated pass must start from the styles and not from the last result. The relative
        // box at 7,3, for instance, would move on to 14,6 if its offsets were added to the
        // position it already had.
        forceSecondPass();
        expectBoxes(c.boxes, "after a second forced pass");
    }
}

// Checks the number of anchors instead of rectangles: a flex item and a hidden widget end with
// none, while a block in normal flow ends with two.
TEST_F(HtmlFlowTest, WidgetsOutsideTheFlowKeepNoAnchorsTable)
{
    struct Case
    {
        const char* name;
        const char* html;
        const char* id;
        // Exact count expected after the pass. The in-flow row expects 2, which shows that the
        // zeros of the other rows are not simply what every widget has.
        size_t anchors;
    };
    const Case cases[] = {
        {"an item of a flex container", "<div id=p style='display:flex'><div id=x style='display:block'></div></div>",
         "x", 0},
        {"a hidden widget", "<div id=p style='display:block'><div id=x style='display:none'></div></div>", "x", 0},
        {"a block in flow, for comparison", "<div id=p style='display:block'><div id=x style='display:block'></div></div>",
         "x", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_parent->destroyChildren();
        ASSERT_GT(loadText(std::string("<html>") + c.html + "</html>"), 0u);
        // Anchors are counted only after the pass, as a count taken before it could be zero for an
        // in-flow block too.
        settle();
        const UIWidgetPtr widget = m_parent->recursiveGetChildById(c.id);
        // Guards the dereference below; a missing widget ends the test here, including the rows
        // still to come.
        ASSERT_TRUE(widget);
        EXPECT_EQ(widget->getAnchors().size(), c.anchors);
    }
}

// An anchor added from outside survives until the widget is marked for placement again; the flow
// then replaces the widget's anchors with its own. Code that needs such an anchor to last has to
// add it again after each placement.
TEST_F(HtmlFlowTest, AnchorsGivenByAScriptLastUntilTheNextPlacement)
{
    m_parent->setRect(Rect(0, 0, 400, 300));
    ASSERT_GT(loadText("<html><div id=p style='display:block;width:300px;height:200px'>"
                       "<div id=x style='display:block;width:20px;height:10px'></div></div></html>"),
              0u);
    // The flow has to place x before the script anchor is added. With the first pass still to
    // come, that pass could remove the new anchor and the check below would fail.
    settle();
    const UIWidgetPtr x = m_parent->recursiveGetChildById("x");
    // Ties the bottom edge of x to the bottom edge of its parent, an edge the flow leaves free for
    // this block, as the AnchorNone check further down shows.
    x->addAnchor(Fw::AnchorBottom, "parent", Fw::AnchorBottom);
    settle();
    // Polling alone must not remove the anchor, since nothing has asked for a new placement of x.
    EXPECT_EQ(x->getAnchorType(Fw::AnchorBottom), Fw::AnchorBottom);
    // Only the placement mark is set, which is enough to have the anchors made again; no size
    // change is involved.
    x->scheduleHtmlUpdate(UIWidget::FlagHtmlLayoutDirty);
    settle();
    EXPECT_EQ(x->getAnchorType(Fw::AnchorBottom), Fw::AnchorNone) << "the flow made the anchors again";
    // Together with the check above this tells a rebuild from a mere removal: the script's bottom
    // anchor is gone and the flow's top anchor is there.
    EXPECT_EQ(x->getAnchorType(Fw::AnchorTop), Fw::AnchorTop);
    // x is back where the flow puts the first block of a page at the parent's corner.
    EXPECT_EQ(x->getRect().topLeft(), Point(0, 0));
}

// Pairs each word with the stored value. The pairs fit sums of left 1, right 2, top 4, bottom 8,
// horizontal centre 16 and vertical centre 32: "bottom-right" is 8 + 2 = 10, "left-center" is 1 +
// 32 = 33 and "center" is 16 + 32 = 48. Word order, letter case and surrounding spaces make no
// difference, "auto" gives 0, and an unknown word gives 5, the same as "top-left".
TEST_F(HtmlFlowTest, PlacementWordsTable)
{
    const std::pair<const char*, uint32_t> cases[] = {
        {"auto", 0},           {"", 0},                {"top-left", 5},       {"TOP-RIGHT", 6},
        {"Bottom-Left", 9},    {"bottom-right", 10},   {"top-center", 20},    {"center-top", 20},
        {"bottom-center", 24}, {"Center-Bottom", 24},  {"left-center", 33},   {"center-left", 33},
        {"right-center", 34},  {"center-right", 34},   {"center", 48},        {"middle", 48},
        {"topLeft", 5},        {"somewhere", 5},       {" center ", 48},
    };
    ASSERT_GT(loadText("<html><div id=x style='display:block'></div></html>"), 0u);
    // The first pass has to be over before the loop, or a layout mark left from building the page
    // could satisfy the flag check for the first word.
    settle();
    const UIWidgetPtr x = m_parent->recursiveGetChildById("x");
    // The same widget takes all the words in turn, so each value must fully replace the one
    // before, with no bits left over from it.
    for (const auto& [word, value] : cases) {
        x->setPlacement(word);
        EXPECT_EQ(x->getPlacement(), value) << "'" << word << "'";
        // Read before settle(), while the mark is still waiting for its pass. It is expected even
        // when the value stays the same, as with "center-top" straight after "top-center", both
        // 20.
        EXPECT_TRUE(x->hasFlag(UIWidget::FlagHtmlLayoutDirty)) << "'" << word << "' marks the placement";
        // Lets the pass use up the mark, so that the next word's flag check sees a mark set by its
        // own setPlacement() call.
        settle();
    }
}
