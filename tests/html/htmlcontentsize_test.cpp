// Boxes sized by their content hold everything the flow places in them, also after edits: inline
// children wrapped onto many lines, a block appended deep inside nested content-sized boxes, and
// rows hidden or shown again. Each page is also compared with a fresh build of the markup it ended
// with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/htmldom.h"
#include "htmlfreshbuild.h"

using namespace htmltest;

namespace {

// The tests count with these sizes: a word is 40x18, a row 18 tall, a big block 200x50. Order
// matters, since the class rules weigh the same and the later one wins: "row gone" ends up hidden
// and "row narrow" 40 wide, while both keep the 18 pixel height of .row.
constexpr const char* kSheet = R"(<style>
div { display: block; width: auto; height: auto; }
.box { display: inline-block; width: auto; height: auto; }
.word { display: inline-block; width: 40px; height: 18px; }
.row { display: block; width: auto; height: 18px; }
.gone { display: none; }
.big { display: block; width: 200px; height: 50px; }
.narrow { width: 40px; }
</style>)";

std::string page(const std::string& body) { return std::string(kSheet) + "<html>" + body + "</html>"; }

// Every in-flow child lies inside its parent: nothing past an edge is drawn.
::testing::AssertionResult holdsItsChildren(const UIWidgetPtr& box)
{
    // Looks at direct children only, so a test of nested boxes has to call it for each level.
    for (const UIWidgetPtr& child : box->getChildren()) {
        if (!child->isVisible())
            continue;
        // Compares the right and bottom edges alone. Both sides name the last pixel inside, so a
        // child that ends flush with its box passes.
        if (child->getRect().bottom() > box->getRect().bottom() || child->getRect().right() > box->getRect().right())
            return ::testing::AssertionFailure()
                   << child->getId() << " ends at " << child->getRect().right() << "," << child->getRect().bottom()
                   << ", outside " << box->getId() << " " << box->getRect().width() << "x" << box->getRect().height()
                   << " at " << box->getRect().left() << "," << box->getRect().top();
    }
    return ::testing::AssertionSuccess();
}

} // namespace

// Gives each test a parent 800 pixels wide, the width the expected line counts rest on. Tests load
// a page or edit it, require settle() to succeed, and only then read rectangles.
class HtmlContentSizeTest : public HtmlFreshBuildTest
{
protected:
    void SetUp() override
    {
        HtmlFreshBuildTest::SetUp();
        m_parent->setRect(Rect(0, 0, 800, 600));
    }

    // Searches everything under m_parent, so an id has to be unique among the pages loaded there
    // at that moment.
    UIWidgetPtr byId(const std::string& id) const { return m_parent->recursiveGetChildById(id); }
};

TEST_F(HtmlContentSizeTest, ABoxOfInlineChildrenIsAsTallAsTheLinesTheFlowWrapsThemOnto)
{
    // Boxes whose flow wraps inline children at their content width (the aligned block and
    // inline-block boxes place them beside each other on one line instead).
    struct Case
    {
        const char* name;
        const char* box;
        // Content width in pixels, with paddings taken off: 800 - 2 * 30 = 740 for the padded list
        // item.
        int room;
    };
    const Case cases[] = {
        {"a list item as wide as the page", R"(<div id="body" style="display: list-item">)", 800},
        {"an inline box of a pixel width", R"(<div id="body" style="display: inline; width: 500px">)", 500},
        {"a list item with paddings", R"(<div id="body" style="display: list-item; padding: 5px 30px">)", 740},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 300 words of 40 pixels, room / 40 to a line of 18 pixels.
        std::string words;
        for (int i = 0; i < 300; ++i)
            words += "<div class=\"word\" id=\"w" + std::to_string(i) + "\"></div>";
        const std::string html = page(std::string(c.box) + words + "</div><div id=\"after\" class=\"row\"></div>");
        ASSERT_GT(loadText(html), 0u);
        ASSERT_TRUE(settle());
        const UIWidgetPtr body = byId("body");
        ASSERT_TRUE(body);
        // Whole words only: 740 / 40 gives 18 to a line with 20 pixels left over. Rounding up then
        // gives (300 + 17) / 18 = 17 lines, the last one holding 12 words.
        const int perLine = c.room / 40;
        const int lines = (300 + perLine - 1) / perLine;
        // The last word stands on the last line, so its top is one line short of the full height:
        // 16 * 18 = 288 below the padding in the padded case.
        EXPECT_EQ(byId("w299")->getRect().top() - body->getRect().top() - body->getPaddingTop(), (lines - 1) * 18);
        // getHeight() takes in the paddings, so they come off before comparing with the lines: 316
        // - 10 = 306 = 17 * 18.
        EXPECT_EQ(body->getHeight() - body->getPaddingTop() - body->getPaddingBottom(), lines * 18);
        EXPECT_TRUE(holdsItsChildren(body));
        // bottom() is the last pixel row of the box, hence the + 1 for a sibling that follows
        // without a gap.
        EXPECT_EQ(byId("after")->getRect().top(), body->getRect().bottom() + 1);
        EXPECT_TRUE(matchesFreshBuild(html, m_parent));
        // The next case uses the ids body, after and w0 to w299 again, so this page has to go
        // before that one loads.
        g_html.destroyDocuments();
        UIWidget::discardHtmlUpdates();
        poll();
    }
}

TEST_F(HtmlContentSizeTest, EveryContentSizedAncestorGrowsForAnAppendedBlock)
{
    const std::string before = R"(<div id="outer" class="box"><div id="inner" class="box"><div id="leaf" class="box">)"
                               R"(<div class="word"></div></div></div></div>)";
    ASSERT_GT(loadText(page(before)), 0u);
    ASSERT_TRUE(settle());
    // Held across both appends, so the later checks read the same widgets growing rather than
    // newly built ones.
    const UIWidgetPtr outer = byId("outer"), inner = byId("inner"), leaf = byId("leaf");
    ASSERT_TRUE(outer && inner && leaf);
    EXPECT_EQ(leaf->getWidth(), 40);

    // Appended to the innermost, the middle and the outermost box in turn.
    const std::string big = R"(<div class="big"></div>)";
    ASSERT_TRUE(htmldom::append(leaf.get(), big));
    ASSERT_TRUE(settle());
    for (const UIWidgetPtr& box : {leaf, inner, outer}) {
        SCOPED_TRACE(box->getId());
        EXPECT_EQ(box->getWidth(), 200);
        // The block goes on a line of its own under the word, 18 + 50 = 68, and each ancestor
        // takes that size from its only child.
        EXPECT_EQ(box->getHeight(), 18 + 50);
        EXPECT_TRUE(holdsItsChildren(box));
    }
    ASSERT_TRUE(htmldom::append(inner.get(), big));
    ASSERT_TRUE(settle());
    // The leaf stays at 68; the second block lies below it in the middle box, which makes 118
    // there and in the outer box.
    EXPECT_EQ(inner->getHeight(), 18 + 50 + 50);
    EXPECT_EQ(outer->getHeight(), 18 + 50 + 50);
    const std::string after = R"(<div id="outer" class="box"><div id="inner" class="box"><div id="leaf" class="box">)"
                              R"(<div class="word"></div><div class="big"></div></div><div class="big"></div></div></div>)";
    EXPECT_TRUE(matchesFreshBuild(page(after), m_parent));
}

TEST_F(HtmlContentSizeTest, AListShrinksAndGrowsWithTheRowsItHidesAndShows)
{
    // Both counts are even, so hiding the odd rows leaves exactly half, and row rows - 2 is the
    // last one shown.
    for (const int rows : {100, 1000}) {
        SCOPED_TRACE(rows);
        std::string list;
        for (int i = 0; i < rows; ++i)
            list += "<div class=\"row\" id=\"r" + std::to_string(i) + "\"></div>";
        ASSERT_GT(loadText(page("<div id=\"list\">" + list + "</div><div id=\"after\" class=\"row\"></div>")), 0u);
        ASSERT_TRUE(settle());
        const UIWidgetPtr listBox = byId("list");
        ASSERT_TRUE(listBox);
        EXPECT_EQ(listBox->getHeight(), rows * 18);

        for (int i = 1; i < rows; i += 2)
            byId("r" + std::to_string(i))->setDisplay(DisplayType::None);
        ASSERT_TRUE(settle());
        // With 100 rows, r98 has 49 visible rows above it and starts at 49 * 18 = 882.
        EXPECT_EQ(byId("r" + std::to_string(rows - 2))->getRect().top() - listBox->getRect().top(), (rows / 2 - 1) * 18);
        EXPECT_EQ(listBox->getHeight(), rows / 2 * 18);
        EXPECT_EQ(byId("after")->getRect().top(), listBox->getRect().bottom() + 1);
        std::string hidden;
        // The page hid its rows through setDisplay(); the fresh markup has to say the same with
        // the gone class.
        for (int i = 0; i < rows; ++i)
            hidden += "<div class=\"row" + std::string(i % 2 ? " gone" : "") + "\" id=\"r" + std::to_string(i) + "\"></div>";
        EXPECT_TRUE(matchesFreshBuild(page("<div id=\"list\">" + hidden + "</div><div id=\"after\" class=\"row\"></div>"),
                                      m_parent));

        // Shown again as inline boxes of 40 pixels: each stands between two rows on a line of its own.
        for (int i = 1; i < rows; i += 2) {
            const UIWidgetPtr row = byId("r" + std::to_string(i));
            // The rows are empty, so an inline box would have no content to take a width from.
            row->setWidth("40px");
            row->setDisplay(DisplayType::InlineBlock);
        }
        ASSERT_TRUE(settle());
        EXPECT_TRUE(holdsItsChildren(listBox));
        EXPECT_EQ(byId("after")->getRect().top(), listBox->getRect().bottom() + 1);
        // No two inline boxes are neighbours, so none share a line and the full height returns:
        // 100 * 18 = 1800.
        EXPECT_EQ(listBox->getHeight(), rows * 18);

        g_html.destroyDocuments();
        UIWidget::discardHtmlUpdates();
        poll();
        // A failed EXPECT does not end the loop by itself; this keeps the 1000 row round from
        // running after a failed 100 row one.
        if (HasFailure())
            break;
    }
}

TEST_F(HtmlContentSizeTest, AListMeasuresRowsAgainWhenTheyChangeToInlineBoxes)
{
    const std::string rows = R"(<div class="row narrow" id="r0"></div><div class="row narrow" id="r1"></div>)"
                             R"(<div class="row narrow" id="r2"></div><div class="row narrow" id="r3"></div>)";
    ASSERT_GT(loadText(page("<div id=\"list\">" + rows + "</div><div id=\"after\" class=\"row\"></div>")), 0u);
    ASSERT_TRUE(settle());
    const UIWidgetPtr list = byId("list");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->getHeight(), 4 * 18);
    // The two middle rows share one line once they are inline boxes.
    byId("r1")->setDisplay(DisplayType::InlineBlock);
    // Both changes come before one settle(), and the boxes are neighbours: 40 + 40 pixels fit on
    // one line of 800, which leaves three lines, r0, r1 with r2, and r3, or 54 pixels instead of
    // 72.
    byId("r2")->setDisplay(DisplayType::InlineBlock);
    ASSERT_TRUE(settle());
    EXPECT_EQ(byId("r2")->getRect().top(), byId("r1")->getRect().top());
    EXPECT_EQ(list->getHeight(), 3 * 18);
    EXPECT_EQ(byId("after")->getRect().top(), list->getRect().bottom() + 1);
}
