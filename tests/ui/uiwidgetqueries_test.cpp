// Tree queries over one tree with overlapping, hidden, phantom and clipping children.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/uitest.h"

namespace {

// root (0,0,100,100), padding 10
//   low     (10,10,50,50)                    drawn first
//     lowKid  (20,20,10,10)
//   high    (30,30,50,50)  phantom           overlaps low, on top
//     highKid (40,40,10,10)
//     outside (200,200,10,10)                outside its parent, which does not clip
//   hidden  (10,10,80,80)  not visible
//   clipper (60,60,30,30)  clips
//     escapee (85,85,20,20)                  sticks out of the clipper
class QueryTest : public UiTest
{
protected:
    // Siblings are added from back to front, and the tests rely on that order: hit tests prefer
    // the later sibling, and index 1 is low while index 4 is clipper. Rectangles are absolute, not
    // relative to the parent.
    void SetUp() override
    {
        UiTest::SetUp();
        root = makeWidget("root", Rect(0, 0, 100, 100));
        // The setters share one signature, so a loop can call them through member pointers. Rect
        // edges are inclusive: root covers 0 to 99, and padding 10 leaves 10 to 89 on both axes.
        for (const auto setter : {&UIWidget::setPaddingTop, &UIWidget::setPaddingRight, &UIWidget::setPaddingBottom,
                                  &UIWidget::setPaddingLeft})
            (root.get()->*setter)(10);
        low = add(root, "low", Rect(10, 10, 50, 50));
        lowKid = add(low, "lowKid", Rect(20, 20, 10, 10));
        high = add(root, "high", Rect(30, 30, 50, 50));
        high->setPhantom(true);
        highKid = add(high, "highKid", Rect(40, 40, 10, 10));
        outside = add(high, "outside", Rect(200, 200, 10, 10));
        hidden = add(root, "hidden", Rect(10, 10, 80, 80));
        // hidden lies above low and high and covers both, so it would be hit first at (45,45),
        // (35,35) and (22,22) if invisible widgets were not skipped.
        hidden->setVisible(false);
        clipper = add(root, "clipper", Rect(60, 60, 30, 30));
        clipper->setClipping(true);
        escapee = add(clipper, "escapee", Rect(85, 85, 20, 20));
        ASSERT_TRUE(treeIsConsistent(root));
    }

    UIWidgetPtr add(const UIWidgetPtr& parent, const std::string& id, const Rect& rect)
    {
        UIWidgetPtr widget = makeWidget(id, rect);
        parent->addChild(widget);
        return widget;
    }

    static std::string idOf(const UIWidgetPtr& widget) { return widget ? widget->getId() : "null"; }
    static std::vector<std::string> idsOf(const UIWidgetList& list)
    {
        std::vector<std::string> ids;
        for (const UIWidgetPtr& widget : list)
            ids.push_back(widget->getId());
        return ids;
    }

    UIWidgetPtr root, low, lowKid, high, highKid, outside, hidden, clipper, escapee;
};

using Ids = std::vector<std::string>;

} // namespace

TEST_F(QueryTest, PositionLookups)
{
    struct Case
    {
        Point point;
        const char* byPos;
        // With the false flag a phantom widget is passed over but its children are not: (35,35)
        // gives low instead of high, while (45,45) still gives highKid inside high.
        const char* recursive;
        const char* recursivePhantom;
        Ids all;
    };
    // (100,100) lies inside escapee, which spans 85 to 104, but beyond the clipper's last pixel
    // 89, so nothing is hit.
    const std::vector<Case> cases = {
        {{45, 45}, "high", "highKid", "highKid", Ids{"highKid", "high", "low"}},
        {{35, 35}, "high", "low", "high", Ids{"high", "low"}},
        {{22, 22}, "low", "lowKid", "lowKid", Ids{"lowKid", "low"}},
        // In the padding: no direct child, but descendants are still hit.
        {{5, 5}, "null", "null", "null", Ids{}},
        {{205, 205}, "null", "outside", "outside", Ids{"outside"}},
        // The clipper hides what sticks out of it.
        {{87, 87}, "clipper", "escapee", "escapee", Ids{"escapee", "clipper"}},
        {{100, 100}, "null", "null", "null", Ids{}},
    };
    for (const Case& c : cases) {
        const std::string at = std::to_string(c.point.x) + "," + std::to_string(c.point.y);
        EXPECT_EQ(idOf(root->getChildByPos(c.point)), c.byPos) << at;
        EXPECT_EQ(idOf(root->recursiveGetChildByPos(c.point, false)), c.recursive) << at;
        EXPECT_EQ(idOf(root->recursiveGetChildByPos(c.point, true)), c.recursivePhantom) << at;
        EXPECT_EQ(idsOf(root->recursiveGetChildrenByPos(c.point)), c.all) << at;
    }
    // low ends at 59, so 30 more pixels carry its margin rectangle to 89 and past x 85. hidden
    // covers (85,15) too but is not listed.
    low->setMarginRight(30);
    EXPECT_EQ(idsOf(root->recursiveGetChildrenByMarginPos({85, 15})), Ids{"low"});
    EXPECT_EQ(idOf(root->getNearestChild({85, 85})), "clipper");
    EXPECT_EQ(idOf(root->getNearestChild({0, 0})), "low");
}

TEST_F(QueryTest, IndexIdAndSiblingLookups)
{
    struct Case
    {
        int index;
        const char* id;
    };
    // Indices start at 1 and negative ones count from the end: with four children, -1 is the
    // fourth and -4 the first. Zero and anything past either end give null. hidden keeps its place
    // in the count.
    for (const Case& c : std::vector<Case>{{1, "low"}, {4, "clipper"}, {5, "null"}, {0, "null"}, {-1, "clipper"},
                                           {-4, "low"}, {-5, "null"}})
        EXPECT_EQ(idOf(root->getChildByIndex(c.index)), c.id) << c.index;

    EXPECT_EQ(idOf(root->getChildAfter(low)), "high");
    EXPECT_EQ(idOf(root->getChildAfter(clipper)), "null");
    EXPECT_EQ(idOf(root->getChildBefore(high)), "low");
    EXPECT_EQ(idOf(root->getChildBefore(low)), "null");
    // A widget of another parent, or one without a parent, is nobody's neighbour here.
    EXPECT_EQ(idOf(root->getChildAfter(highKid)), "null");
    EXPECT_EQ(idOf(root->getChildBefore(outside)), "null");
    EXPECT_EQ(idOf(root->getChildAfter(makeWidget())), "null");

    EXPECT_EQ(idOf(root->getChildById("high")), "high");
    EXPECT_EQ(idOf(root->getChildById("highKid")), "null");
    EXPECT_EQ(idOf(root->recursiveGetChildById("escapee")), "escapee");
    // The search climbs from escapee to root and finds low among root's children. It does not
    // descend into siblings on the way, so clipper cannot find lowKid in the next check.
    EXPECT_EQ(idOf(escapee->backwardsGetWidgetById("low")), "low");
    EXPECT_EQ(idOf(clipper->backwardsGetWidgetById("lowKid")), "null");
    EXPECT_EQ(idOf(escapee->getRootParent()), "root");
    EXPECT_EQ(idOf(root->getRootParent()), "root");
}

TEST_F(QueryTest, ListsAndStyleNames)
{
    // Descendants come before their parent and siblings keep their child order, hidden ones
    // included. The position query goes through siblings from the top down instead.
    EXPECT_EQ(idsOf(root->recursiveGetChildren()),
              (Ids{"lowKid", "low", "highKid", "outside", "high", "hidden", "escapee", "clipper"}));
    EXPECT_EQ(root->getChildByState(Fw::InvalidState), nullptr);
    EXPECT_TRUE(root->recursiveGetChildrenByState(Fw::InvalidState).empty());
    EXPECT_EQ(root->getChildByStyleName("Button"), nullptr);
    // Without a style node every widget's style name is empty.
    EXPECT_EQ(idOf(root->getChildByStyleName("")), "clipper");
    EXPECT_EQ(idsOf(high->recursiveGetChildrenByStyleName("")), (Ids{"highKid", "outside"}));
}

TEST_F(QueryTest, Rectangles)
{
    EXPECT_EQ(root->getPaddingRect(), Rect::fromCoords(10, 10, 89, 89));
    low->setMarginLeft(2);
    low->setMarginTop(3);
    // Margins push the edges outward: left 10 - 2 = 8, top 10 - 3 = 7. The other two sides stay at
    // the inclusive edge 59.
    EXPECT_EQ(low->getMarginRect(), Rect::fromCoords(8, 7, 59, 59));
    // A small child: its top-left stays, the size grows to the padding rectangle's.
    EXPECT_EQ(low->getChildrenRect(), Rect::fromCoords(20, 20, 69, 69));
    // Left padding 4 gives a padding rectangle from (4,0) to (29,29), which is also the answer
    // without children. corner starts at that same (4,0), so growing it to 26 by 30 yields the
    // same rectangle.
    const UIWidgetPtr empty = makeWidget("empty", Rect(0, 0, 30, 30));
    empty->setPaddingLeft(4);
    EXPECT_EQ(empty->getChildrenRect(), empty->getPaddingRect());
    add(empty, "corner", Rect(4, 0, 5, 5));
    EXPECT_EQ(empty->getChildrenRect(), empty->getPaddingRect());
    // The union of the visible children's margin rectangles, grown to the padding rectangle's size.
    EXPECT_EQ(high->getChildrenRect(), Rect::fromCoords(40, 40, 209, 209));
}
