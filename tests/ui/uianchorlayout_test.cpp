// The anchor layout: placement by edges, cycles, the update discipline, the "anchors." style keys and
// the anchor edge words.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "markup/qxmlexception.h"
#include "markup/qxmlnode.h"
#include "support/logmark.h"
#include "ui/uianchorlayout.h"
#include "ui/uitest.h"

namespace {

// Hangs children under one 100x100 parent, hooks their edges by widget id or by words such as
// "prev", and compares the rectangles the layout gives them with values worked out by hand. Most
// checks read the geometry right after the call that changed an anchor or a margin. The tests that
// need several anchors to meet in one pass disable the updates first, add the anchors, then enable
// and call update(), and work deferred to the dispatcher is run by poll(). Log checks count from
// the point where a LogMark is made, so its place among the calls is part of the test. Rectangles
// have inclusive edges, so a 10 pixel widget at 0 ends at 9.
constexpr const char* kCycle = "is recursively anchored to itself, please fix this";

// Shared set-up for the layout tests: a parent spanning 0 to 99 both ways, whose own layout does
// the placing. Its id is "parent", the same word the anchors use to hook to it.
class AnchorTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        parent = makeWidget("parent", Rect(0, 0, 100, 100));
    }

    // Adds a widget as the last child of the parent. The order of the calls matters to "prev" and
    // "next", which follow the order of the children, and the given rectangle stands until an
    // anchor moves it.
    UIWidgetPtr child(const std::string& id, const Rect& rect = Rect(0, 0, 10, 10))
    {
        const UIWidgetPtr widget = makeWidget(id, rect);
        parent->addChild(widget);
        return widget;
    }

    UIWidgetPtr parent;
};

// Builds by hand the node a style file would give for one key, with the whole key, such as
// "anchors.top", as the tag and the right-hand side as the written value.
QXMLNodePtr styleKey(const std::string& tag, const std::string& value)
{
    QXMLNodePtr node = QXMLNode::createWithTag(tag, true);
    node->write(value);
    return node;
}

} // namespace

TEST(AnchorEdgeWords, AnyCaseAndBlanksNameTheEdges)
{
    struct Case
    {
        const char* word;
        Fw::AnchorEdge edge;
    };
    // Case and blanks are ignored, also blanks inside a word, so "horizontal\tcenter" still names
    // an edge. Unknown words, the empty one and the spelling "centre" give AnchorNone instead of
    // an error.
    const std::vector<Case> cases = {
        {"top", Fw::AnchorTop},
        {"Bottom", Fw::AnchorBottom},
        {" left ", Fw::AnchorLeft},
        {"RIGHT", Fw::AnchorRight},
        {"verticalCenter", Fw::AnchorVerticalCenter},
        {"vertical Center", Fw::AnchorVerticalCenter},
        {"horizontal\tcenter", Fw::AnchorHorizontalCenter},
        {"middle", Fw::AnchorNone},
        {"", Fw::AnchorNone},
        {"centre", Fw::AnchorNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Fw::translateAnchorEdge(c.word), c.edge) << c.word;
}

TEST_F(AnchorTest, TopThenBottomMovesThenStretches)
{
    // The first anchor on an axis moves the widget and keeps its size: top goes from 50 to 0 and
    // the height stays 10.
    const UIWidgetPtr a = child("a", Rect(0, 50, 10, 10));
    a->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
    EXPECT_EQ(a->getRect(), Rect(0, 0, 10, 10));
    // With both ends of the axis hooked the size gives way: top stays at 0 and bottom goes to 99,
    // so the height becomes 100.
    a->addAnchor(Fw::AnchorBottom, "parent", Fw::AnchorBottom);
    EXPECT_EQ(a->getRect(), Rect::fromCoords(0, 0, 9, 99));

    const UIWidgetPtr b = child("b", Rect(0, 0, 10, 10));
    // The same from the other end: bottom 99 with height 10 puts the top at 90.
    b->addAnchor(Fw::AnchorBottom, "parent", Fw::AnchorBottom);
    EXPECT_EQ(b->getRect(), Rect::fromCoords(0, 90, 9, 99));
    // a now spans rows 0 to 99, whose centre is 49 in whole numbers. The top of b goes there while
    // its bottom stays at 99.
    b->addAnchor(Fw::AnchorTop, "a", Fw::AnchorVerticalCenter);
    EXPECT_EQ(b->getRect(), Rect::fromCoords(0, 49, 9, 99));
}

TEST_F(AnchorTest, FillTakesThePaddingRectangleMovedByTheScroll)
{
    // Sets the four paddings through member pointers, 5 pixels each, so the padding rectangle
    // differs from the full one on every side.
    for (const auto setter : {&UIWidget::setPaddingTop, &UIWidget::setPaddingRight, &UIWidget::setPaddingBottom,
                              &UIWidget::setPaddingLeft})
        (parent.get()->*setter)(5);
    // The two offsets differ so that swapped axes would show. Scrolling by 3 and 7 moves the
    // content by -3 and -7.
    parent->setVirtualOffset({3, 7});
    const UIWidgetPtr a = child("a");
    a->fill("parent");
    EXPECT_EQ(a->getRect(), parent->getPaddingRect().translated(-3, -7));
    // fill() is four side anchors, listed in the order they are added: left, right, top, bottom.
    EXPECT_EQ(a->getAnchors(), (std::vector<int>{Fw::AnchorLeft, Fw::AnchorRight, Fw::AnchorTop, Fw::AnchorBottom}));
}

TEST_F(AnchorTest, CentreWithATopMarginSitsBelowTheCentre)
{
    const UIWidgetPtr plain = child("plain", Rect(0, 0, 20, 20));
    const UIWidgetPtr margined = child("margined", Rect(0, 0, 20, 20));
    // The margin is set before the anchors exist and still counts once centerIn() places the
    // widget.
    margined->setMarginTop(4);
    plain->centerIn("parent");
    margined->centerIn("parent");
    EXPECT_EQ(plain->getRect(), Rect(40, 40, 20, 20));
    // A 20 pixel widget centred in 100 starts at 40. The top margin is added whole, not halved,
    // which gives 44, and the horizontal axis is untouched.
    EXPECT_EQ(margined->getRect(), Rect(40, 44, 20, 20));
}

TEST_F(AnchorTest, SiblingsPrevAndNextAreHookedInOrderOfDependency)
{
    // c hooks b, which hooks a: added in reverse, placed right by one pass.
    const UIWidgetPtr a = child("a");
    // Created as a, b, c, so "prev" is a for b and b for c. The anchors below are added from the
    // last child to the first.
    const UIWidgetPtr b = child("b");
    const UIWidgetPtr c = child("c");
    c->addAnchor(Fw::AnchorTop, "prev", Fw::AnchorBottom);
    b->addAnchor(Fw::AnchorTop, "prev", Fw::AnchorBottom);
    a->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
    // Moving a has to carry the whole chain: a covers 30 to 39, b starts at 39 and ends at 48, and
    // c starts at 48.
    a->setMarginTop(30);
    // Edges are inclusive: a top hooked to a bottom shares that row.
    EXPECT_EQ(a->getY(), 30);
    EXPECT_EQ(b->getY(), 39);
    EXPECT_EQ(c->getY(), 48);
    // An unknown id, or no next sibling, leaves the edge alone.
    c->addAnchor(Fw::AnchorLeft, "next", Fw::AnchorRight);
    c->addAnchor(Fw::AnchorRight, "nobody", Fw::AnchorRight);
    EXPECT_EQ(c->getRect(), Rect(0, 48, 10, 10));
}

TEST_F(AnchorTest, CyclesAreReportedOnceAndThePassGoesOn)
{
    {
        const UIWidgetPtr a = child("A", Rect(0, 0, 10, 10));
        const UIWidgetPtr b = child("B", Rect(50, 0, 10, 10));
        // Held back so that both hooks exist before the first pass. Otherwise adding A's anchor
        // would already move A next to B, and the positions checked below would start from other
        // rectangles.
        parent->getLayout()->disableUpdates();
        a->addAnchor(Fw::AnchorLeft, "B", Fw::AnchorRight);
        b->addAnchor(Fw::AnchorLeft, "A", Fw::AnchorRight);
        parent->getLayout()->enableUpdates();
        // Made after the updates are enabled again, so only what the explicit pass below logs is
        // counted.
        const LogMark mark;
        parent->getLayout()->update();
        EXPECT_EQ(mark.count(Fw::LogError, kCycle), 1);
        EXPECT_TRUE(mark.has(Fw::LogError, "Child 'A' of parent widget 'parent' " + std::string(kCycle)));
        // B from A's old rectangle, then A from B's new one.
        EXPECT_EQ(b->getX(), 9);
        // A is met first and needs B, which needs A again: that closes the cycle and names A. B is
        // then placed at A's old right edge, 9, and ends at 18, where A goes.
        EXPECT_EQ(a->getX(), 18);
    }
    {
        // The shortest cycle, a widget hooked to its own edge. The updates are on here, so the
        // mark has to come before addAnchor(), which runs the pass itself.
        const UIWidgetPtr self = child("self");
        const LogMark mark;
        self->addAnchor(Fw::AnchorTop, "self", Fw::AnchorBottom);
        EXPECT_TRUE(mark.has(Fw::LogError, "Child 'self' of parent widget 'parent' " + std::string(kCycle)));
    }
    // Clears the cycles above, which would otherwise be met by the next pass too and spoil its
    // count of one.
    parent->destroyChildren();
    {
        const UIWidgetPtr w1 = child("W1");
        const UIWidgetPtr w2 = child("W2");
        const UIWidgetPtr w3 = child("W3");
        parent->getLayout()->disableUpdates();
        // W1 leads into a cycle without being part of it: W1 needs W2, W2 needs W3, and W3 needs
        // W2 again. The line has to name W2, where the cycle closes, and not W1, where the pass
        // began.
        w1->addAnchor(Fw::AnchorTop, "W2", Fw::AnchorBottom);
        w2->addAnchor(Fw::AnchorTop, "W3", Fw::AnchorBottom);
        w3->addAnchor(Fw::AnchorTop, "W2", Fw::AnchorBottom);
        parent->getLayout()->enableUpdates();
        const LogMark mark;
        parent->getLayout()->update();
        EXPECT_EQ(mark.count(Fw::LogError, kCycle), 1);
        EXPECT_TRUE(mark.has(Fw::LogError, "Child 'W2' of parent widget 'parent' " + std::string(kCycle)));
    }
    // Cycles move on at every pass; nothing is left to re-post at the end of the test.
    parent->destroyChildren();
}

// A cycle a script makes stands until the script changes it, and every pass meets it again (the pass
// moves the widgets, which asks for the next one): its line is written once, not once a pass, and once
// more only when an anchor of the layout changed and the cycle still stands.
TEST_F(AnchorTest, ACycleIsReportedOnceUntilTheAnchorsChange)
{
    const UIWidgetPtr a = child("A", Rect(0, 0, 10, 10));
    const UIWidgetPtr b = child("B", Rect(50, 0, 10, 10));
    const UIWidgetPtr c = child("C", Rect(0, 50, 10, 10));
    // Made before the anchors, as the cycle is closed by the second addAnchor() and may be
    // reported there. The same mark serves to the end, so the counts below are totals.
    const LogMark mark;
    a->addAnchor(Fw::AnchorLeft, "B", Fw::AnchorRight);
    b->addAnchor(Fw::AnchorLeft, "A", Fw::AnchorRight);
    // Each pass puts B at A's right edge and A at B's, so A moves on by 9 + 9 = 18 columns. The
    // cycle never settles by itself, and poll() also runs what the moves have asked for.
    for (int pass = 0; pass < 50; ++pass) {
        parent->getLayout()->update();
        poll();
    }
    EXPECT_EQ(mark.count(Fw::LogError, kCycle), 1);
    EXPECT_GT(a->getX(), 50) << "the passes went on placing the cycle";

    // c has no part in the cycle, but any new anchor in the layout allows one more report: the
    // total goes from 1 to 2 and stays there through fifty further passes.
    c->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
    for (int pass = 0; pass < 50; ++pass) {
        parent->getLayout()->update();
        poll();
    }
    EXPECT_EQ(mark.count(Fw::LogError, kCycle), 2) << "the cycle still stands after the anchors changed";
    parent->destroyChildren();
}

TEST_F(AnchorTest, NoneAnchorsAddNothingOrStayAsSkippedEntries)
{
    const UIWidgetPtr a = child("a", Rect(5, 5, 10, 10));
    // Removing an edge that was never anchored must not leave an entry behind.
    a->removeAnchor(Fw::AnchorTop);
    EXPECT_TRUE(a->getAnchors().empty());
    a->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
    a->removeAnchor(Fw::AnchorTop);
    // Removing an existing anchor keeps its entry for the top edge but with the type AnchorNone,
    // so the list is not empty while the edge is free.
    EXPECT_EQ(a->getAnchors(), std::vector<int>{Fw::AnchorTop});
    EXPECT_EQ(a->getAnchorType(Fw::AnchorTop), Fw::AnchorNone);
    // With a live anchor the pass would bring the widget back to 0. Staying at 33 shows that the
    // none entry is skipped.
    a->setY(33);
    parent->getLayout()->update();
    EXPECT_EQ(a->getY(), 33);
    // Unlike removeAnchor(), this drops the entries themselves.
    a->breakAnchors();
    EXPECT_TRUE(a->getAnchors().empty());
}

TEST_F(AnchorTest, AnUpdateFromTheLayoutHandlerIsDeferredOnce)
{
    child("a");
    setGlobal("parent", parent);
    // The handler runs inside the pass and asks twice for another. The test on the counter limits
    // this to the first run, as a handler that asked every time would keep the layout busy for
    // good.
    run(R"(
        updates = 0
        parent.onLayoutUpdate = function(self)
            updates = updates + 1
            if updates == 1 then self:getLayout():update(); self:getLayout():update() end
        end
    )");
    parent->getLayout()->update();
    // Still 1: the calls made inside the handler did not nest, they left a single pass scheduled.
    EXPECT_EQ(eval<int>("updates"), 1);
    EXPECT_TRUE(parent->getLayout()->isUpdateScheduled());
    poll();
    // 2 and not 3, so both requests ended in one deferred pass.
    EXPECT_EQ(eval<int>("updates"), 2);
    EXPECT_FALSE(parent->getLayout()->isUpdateScheduled());
}

TEST_F(AnchorTest, TheDisableCounterHoldsUpdatesUntilItIsBackAtZero)
{
    const UIWidgetPtr a = child("a", Rect(5, 5, 10, 10));
    const UILayoutPtr layout = parent->getLayout();
    layout->disableUpdates();
    layout->disableUpdates();
    // Two disables and one enable leave the counter at 1, so the anchor added next is stored but
    // does not move the widget from 5.
    layout->enableUpdates();
    a->addAnchor(Fw::AnchorLeft, "parent", Fw::AnchorLeft);
    EXPECT_TRUE(layout->isUpdateDisabled());
    EXPECT_EQ(a->getX(), 5);
    layout->enableUpdates();
    // One enable more than there were disables. The counter has to stop at zero, as going below it
    // would leave the layout disabled.
    layout->enableUpdates();
    EXPECT_FALSE(layout->isUpdateDisabled());
    layout->update();
    EXPECT_EQ(a->getX(), 0);
    // The 8-bit counter saturates instead of wrapping to "enabled".
    for (int i = 0; i < 300; ++i)
        layout->disableUpdates();
    EXPECT_TRUE(layout->isUpdateDisabled());
}

TEST_F(AnchorTest, ADisabledLayoutHoldsAChangedChildUntilItIsEnabledAgain)
{
    const UIWidgetPtr a = child("a", Rect(0, 0, 10, 10));
    const UIWidgetPtr b = child("b", Rect(0, 0, 10, 10));
    a->addAnchor(Fw::AnchorLeft, "parent", Fw::AnchorLeft);
    b->addAnchor(Fw::AnchorLeft, "a", Fw::AnchorRight);
    const auto layout = std::static_pointer_cast<UIAnchorLayout>(parent->getLayout());
    layout->update();
    // Starting point for the numbers below: a covers columns 0 to 9, so b starts at 9.
    ASSERT_EQ(b->getX(), a->getRect().right());
    // The change is reported, then a script disables the updates before the placement runs.
    a->resize(30, 10);
    layout->childResized(a);
    layout->disableUpdates();
    // The polls below must find nothing that posts itself again and again. A layout that kept
    // rescheduling its pending change while disabled would never let the queue run dry.
    const LogMark mark;
    for (int i = 0; i < 3; ++i)
        poll();
    EXPECT_FALSE(mark.has("still posting more"));
    EXPECT_EQ(b->getX(), 9);
    // No update() is called here: enabling and one poll() must be enough to apply the held change.
    // a is 30 wide and ends at 29, so b goes from 9 to 29.
    layout->enableUpdates();
    poll();
    EXPECT_EQ(b->getX(), a->getRect().right());
    EXPECT_EQ(b->getX(), 29);
}

TEST_F(AnchorTest, OperationsWithoutAnAnchorLayoutLogOncePerCall)
{
    // Has no parent, hence no layout to hold its anchors.
    const UIWidgetPtr orphan = makeWidget("orphan");
    const LogMark mark;
    orphan->fill("parent");
    orphan->centerIn("parent");
    orphan->breakAnchors();
    // One line for fill() and one for centerIn(), although they stand for four and two anchors.
    // breakAnchors() has nothing to break and logs nothing.
    EXPECT_EQ(mark.count(Fw::LogError, "cannot add anchors to widget 'orphan': the parent doesn't use anchors layout"),
              2);
}

TEST_F(AnchorTest, HugeMarginsAreClampedNotWrapped)
{
    const UIWidgetPtr a = child("a", Rect(0, 0, 10, 10));
    // Added to the parent's bottom edge, 99, this margin passes the range of int. A wrapped sum
    // would throw the widget far to the negative side.
    a->setMarginTop(std::numeric_limits<int>::max());
    a->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorBottom);
    EXPECT_EQ(a->getRect().top(), std::numeric_limits<int>::max());
    // The bottom edge is clamped as well, since top plus height would overflow again, so the
    // widget loses its height instead of turning over.
    EXPECT_EQ(a->getRect().bottom(), std::numeric_limits<int>::max());
}

TEST_F(AnchorTest, StyleKeysAddAnchorsOrThrowTheirTexts)
{
    // One style key with its value, the part of the exception text it must give, and the anchors
    // the widget holds afterwards. A failing key must leave none.
    struct Case
    {
        const char* tag;
        const char* value;
        const char* error;  // empty: applies
        std::vector<int> anchors;
    };
    // Empty parts between dots are dropped, so "parent..top" works, while a third part is an
    // error. "fill" and "centerIn" are matched by exact case: "Fill" is read as an edge word, so a
    // lone "parent" fails for want of a target edge and "parent.top" fails on the edge. The value
    // "none" is accepted before the edge is looked at, so it passes even there.
    const std::vector<Case> cases = {
        {"anchors.top", "parent.top", "", {Fw::AnchorTop}},
        {"anchors.top", "parent..top", "", {Fw::AnchorTop}},
        {"anchors.top", "parent.top.x", "invalid anchor description", {}},
        {"anchors.middle", "parent.top", "invalid anchor edge", {}},
        {"anchors.top", "parent.middle", "invalid anchor target edge", {}},
        {"anchors.top", "none", "", {}},
        {"anchors.fill", "parent", "", {Fw::AnchorLeft, Fw::AnchorRight, Fw::AnchorTop, Fw::AnchorBottom}},
        {"anchors.centerIn", "parent", "", {Fw::AnchorHorizontalCenter, Fw::AnchorVerticalCenter}},
        {"anchors.fill", "none", "", {}},
        {"anchors.Fill", "parent", "invalid anchor description", {}},
        {"anchors.Fill", "parent.top", "invalid anchor edge", {}},
        {"anchors.Fill", "none", "", {}},
        {"anchors.Vertical Center", "parent.top", "", {Fw::AnchorVerticalCenter}},
    };
    for (const Case& c : cases) {
        // A new widget for each case, destroyed at the end of the round, so no anchors carry over
        // and the id "a" is free again.
        const UIWidgetPtr a = child("a");
        std::string error;
        try {
            a->applyAnchorStyle(styleKey(c.tag, c.value));
        } catch (const QXMLException& e) {
            error = e.what();
        }
        if (*c.error)
            EXPECT_NE(error.find(c.error), std::string::npos) << c.tag << ": " << c.value << " gave '" << error << "'";
        else
            EXPECT_EQ(error, "") << c.tag << ": " << c.value;
        EXPECT_EQ(a->getAnchors(), c.anchors) << c.tag << ": " << c.value;
        a->destroy();
    }

    // The id part is taken as written; "none" turns existing side anchors into none anchors.
    const UIWidgetPtr a = child("a");
    a->applyAnchorStyle(styleKey("anchors.fill", "parent"));
    a->applyAnchorStyle(styleKey("anchors.fill", "none"));
    EXPECT_EQ(a->getAnchors().size(), 4u);
    // Fetched once and read again after the next key, so it has to remain the group the layout
    // uses for this widget.
    const auto group = std::static_pointer_cast<UIAnchorLayout>(parent->getLayout())->getAnchorGroup(a.get());
    for (const UIAnchorPtr& anchor : group->getAnchors())
        EXPECT_EQ(anchor->getHookedWidgetId(), "none");
    // The capital is kept in the stored id, although the parent's id is "parent". Only the edge
    // words ignore case.
    a->applyAnchorStyle(styleKey("anchors.left", "Parent.left"));
    EXPECT_EQ(group->getAnchor(Fw::AnchorLeft)->getHookedWidgetId(), "Parent");
}

TEST_F(AnchorTest, StyleKeysNeedAParentWithAnAnchorLayout)
{
    const UIWidgetPtr orphan = makeWidget("orphan");
    EXPECT_THROW(
        {
            try {
                orphan->applyAnchorStyle(styleKey("anchors.top", "parent.top"));
            } catch (const QXMLException& e) {
                EXPECT_NE(std::string(e.what()).find("cannot create anchor, there is no parent widget!"),
                          std::string::npos);
                // Thrown again after the text is checked, so that EXPECT_THROW sees the exception
                // and checks its type.
                throw;
            }
        },
        QXMLException);

    // Past the first style (a state block, say) the key is ignored.
    const UIWidgetPtr later = makeWidget("later");
    // This widget has no parent either, so with the flag set the key would throw as it did for the
    // orphan.
    later->setFlag(UIWidget::FlagFirstOnStyle, false);
    EXPECT_NO_THROW(later->applyAnchorStyle(styleKey("anchors.top", "parent.top")));

    // A layout that is not an anchor layout, to reach the second error text: there is a parent,
    // but it cannot take anchors.
    class OtherLayout : public UILayout
    {
    public:
        using UILayout::UILayout;
    };
    const UIWidgetPtr boxed = makeWidget("boxed");
    boxed->setLayout(std::make_shared<OtherLayout>(nullptr));
    const UIWidgetPtr inner = makeWidget("inner");
    boxed->addChild(inner);
    try {
        inner->applyAnchorStyle(styleKey("anchors.top", "parent.top"));
        ADD_FAILURE() << "no exception";
    } catch (const QXMLException& e) {
        EXPECT_NE(std::string(e.what()).find("cannot create anchor, the parent widget doesn't use anchor layout!"),
                  std::string::npos);
    }
    const LogMark mark;
    // The same situation from a direct call is logged, not thrown. Only the style path throws.
    inner->fill("parent");
    EXPECT_EQ(mark.count(Fw::LogError, "cannot add anchors to widget 'inner'"), 1);
}

TEST_F(AnchorTest, HandlersThatDestroyOrReanchorDuringAPassAreSafe)
{
    const UIWidgetPtr a = child("a");
    const UIWidgetPtr b = child("b");
    const UIWidgetPtr c = child("c");
    setGlobal("a", a);
    // The script keeps its own reference to c, which outlives the destruction, so the handler has
    // to ask isDestroyed() before it destroys c.
    setGlobal("c", c);
    // a's own layout runs while the parent's pass places a: the handler drops c and re-anchors b.
    a->addChild(makeWidget("inner"));
    run(R"(
        a.onLayoutUpdate = function(self)
            if c and not c:isDestroyed() then c:destroy() end
        end
    )");
    b->addAnchor(Fw::AnchorTop, "a", Fw::AnchorBottom);
    c->addAnchor(Fw::AnchorTop, "b", Fw::AnchorBottom);
    a->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
    a->setMarginTop(20);
    poll();
    EXPECT_TRUE(c->isDestroyed());
    // a starts at 20 and ends at 29, where b starts. The loss of c in the middle of a pass must
    // not keep b from its place.
    EXPECT_EQ(b->getY(), 29);
    EXPECT_TRUE(treeIsConsistent(parent));
}

TEST_F(AnchorTest, AChainOfTenThousandPrevAnchorsIsPlacedWithoutDeepRecursion)
{
    constexpr int kChain = 10'000;
    // High enough for all the children, which are 2 rows each.
    parent->setRect(Rect(0, 0, 100, kChain * 2));
    std::vector<UIWidgetPtr> chain;
    for (int i = 0; i < kChain; ++i)
        chain.push_back(child("c" + std::to_string(i), Rect(0, 0, 10, 2)));
    const UILayoutPtr layout = parent->getLayout();
    // Without this each of the ten thousand addAnchor() calls could start a pass over the chain
    // built so far.
    layout->disableUpdates();
    // Last to first: the pass starts at the far end of the chain and has to reach its head first.
    for (int i = kChain - 1; i > 0; --i)
        chain[static_cast<size_t>(i)]->addAnchor(Fw::AnchorTop, "prev", Fw::AnchorBottom);
    chain.front()->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
    layout->enableUpdates();
    layout->update();
    // Each child starts on the row its predecessor ends on.
    EXPECT_EQ(chain[1]->getY(), 1);
    // A child 2 rows high ends one row below its start, so child i starts at row i and the last
    // one at 9999.
    EXPECT_EQ(chain.back()->getY(), kChain - 1);
}

// The index of who hooks to whom lets a child go when it leaves its parent, under every id it was
// listed under: also one its anchors no longer name (anchors cleared without the layout hearing of
// it, then hooked elsewhere), which no look-up of that id would prune.
TEST_F(AnchorTest, AChildThatLeavesIsListedInTheHookedIdIndexNoMore)
{
    // How the child leaves, and whether it changed its hooks before that.
    struct Case
    {
        const char* name;
        bool rehooked;
        bool destroyed;
    };
    const Case cases[] = {
        {"removed", false, false},
        {"destroyed", false, true},
        {"re-hooked, then removed", true, false},
        {"re-hooked, then destroyed", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UIWidgetPtr a = child("a");
        const UIWidgetPtr b = child("b");
        const UIWidgetPtr hooker = child("hooker");
        hooker->addAnchor(Fw::AnchorTop, "a", Fw::AnchorBottom);
        // A second hook to another id, so the child is listed under two ids and has to vanish from
        // both.
        hooker->addAnchor(Fw::AnchorBottom, "parent", Fw::AnchorBottom);
        const auto layout = std::dynamic_pointer_cast<UIAnchorLayout>(parent->getLayout());
        ASSERT_TRUE(layout);
        ASSERT_TRUE(layout->indexesHooker(hooker.get()));
        if (c.rehooked) {
            // Clears the anchors without telling the layout, so the entry under "a" stays behind
            // while the new anchor adds one under "b".
            hooker->clearAnchors();
            hooker->addAnchor(Fw::AnchorTop, "b", Fw::AnchorBottom);
        }
        if (c.destroyed)
            hooker->destroy();
        else
            parent->removeChild(hooker);
        // The local pointer still holds the widget in both ways of leaving, so its address cannot
        // belong to a newer widget and the look-up is meaningful.
        EXPECT_FALSE(layout->indexesHooker(hooker.get()));
        // The others still place from the index.
        EXPECT_TRUE(layout->hooksById());
        // The next round creates the same ids again, so the siblings of this one have to go first.
        a->destroy();
        b->destroy();
    }
}
