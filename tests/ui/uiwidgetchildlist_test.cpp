// A widget's list of children under removal: indexes past the 16-bit range, removals in every order
// with the order, indexes, ids and index states checked against a plain model, and the focus that
// follows a removed focused child.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ui/uitest.h"

namespace {

using ChildListTest = UiTest;

// The model: what the children must be, in order.
::testing::AssertionResult matchesModel(const UIWidgetPtr& parent, const std::vector<UIWidgetPtr>& model)
{
    // The size check comes first because the loop below indexes children by the model's positions.
    const UIWidgetList& children = parent->getChildren();
    if (children.size() != model.size() || parent->getChildCount() != static_cast<int>(model.size()))
        return ::testing::AssertionFailure() << children.size() << " children, " << model.size() << " expected";
    // The model counts from 0 and getChildByIndex from 1, so model[0] must answer to index 1. The
    // list and the index lookup are checked separately, since either could go stale after a
    // removal.
    for (size_t i = 0; i < model.size(); ++i) {
        if (children[i] != model[i])
            return ::testing::AssertionFailure() << "position " << i + 1 << " holds '" << children[i]->getId()
                                                 << "', expected '" << model[i]->getId() << "'";
        if (parent->getChildByIndex(static_cast<int>(i + 1)) != model[i])
            return ::testing::AssertionFailure() << "getChildByIndex(" << i + 1 << ") is not '" << model[i]->getId() << "'";
    }
    // An id of children that were only ever appended names the last of them.
    for (auto it = model.rbegin(); it != model.rend(); ++it)
        if ((*it)->getId() != "inserted" &&
            std::find_if(model.rbegin(), it, [&](const UIWidgetPtr& w) { return w->getId() == (*it)->getId(); }) == it &&
            parent->getChildById((*it)->getId()) != *it)
            return ::testing::AssertionFailure() << "id '" << (*it)->getId() << "' does not name its last child";
    return treeIsConsistent(parent);
}

} // namespace

// The vector keeps its own pointer to each child, and its positions run one behind the widget
// indexes: index n is children[n - 1].
TEST_F(ChildListTest, IndexesHoldPastTheSixteenBitRange)
{
    // A signed 16-bit index ends at 32,767, and 40,000 stored in one would come back as -25,536.
    constexpr int kCount = 40'000;
    const UIWidgetPtr parent = makeWidget("parent");
    std::vector<UIWidgetPtr> children;
    children.reserve(kCount);
    for (int i = 0; i < kCount; ++i) {
        children.push_back(UIWidget::create());
        parent->addChild(children.back());
    }
    // The first child, the last index a signed 16-bit value holds, the two just past it, and the
    // last child.
    for (const int index : {1, 32'767, 32'768, 32'769, 40'000}) {
        const UIWidgetPtr& child = children[static_cast<size_t>(index - 1)];
        EXPECT_TRUE(parent->hasChild(child)) << index;
        EXPECT_EQ(parent->getChildIndex(child), index);
        EXPECT_EQ(child->getChildIndex(), index);
        EXPECT_EQ(parent->getChildByIndex(index), child);
    }
    // children[32'766] has index 32,767 and children[32'767] has 32,768, so these steps cross the
    // 16-bit limit forwards and backwards.
    EXPECT_EQ(children[32'766]->getNextWidget(), children[32'767]);
    EXPECT_EQ(children[32'768]->getPrevWidget(), children[32'767]);
    EXPECT_EQ(parent->getChildAfter(children[32'767]), children[32'768]);
    EXPECT_EQ(parent->getChildBefore(children[32'767]), children[32'766]);

    // The same questions through the script bindings, which must carry an index past 32,767 both
    // as an argument and as a result.
    setGlobal("parent", parent);
    setGlobal("deep", children[32'767]);
    EXPECT_EQ(eval<int>("parent:getChildIndex(deep)"), 32'768) << "as scripts see it";
    EXPECT_EQ(eval<int>("deep:getChildIndex()"), 32'768);
    EXPECT_EQ(eval<std::string>("parent:getChildByIndex(32768):getId()"), children[32'767]->getId());
    EXPECT_EQ(eval<int>("parent:getChildCount()"), kCount);

    // Removed from beyond the 16-bit range: the ones behind it move up.
    parent->removeChild(children[32'767]);
    // The vector still owns the removed child, so it can be asked for its index after it has left
    // the parent.
    EXPECT_FALSE(parent->hasChild(children[32'767]));
    EXPECT_EQ(children[32'767]->getChildIndex(), -1);
    // This child had index 32,769 and now takes the freed 32,768, while the last one goes from
    // 40,000 to 39,999.
    EXPECT_EQ(parent->getChildIndex(children[32'768]), 32'768);
    EXPECT_EQ(parent->getChildIndex(children.back()), kCount - 1);
    // Index states are brought up to date by the poll, so they are read only after it, unlike the
    // indexes above.
    poll();
    EXPECT_TRUE(children[32'768]->isAlternate() == false) << "index 32,768 is even";
    EXPECT_TRUE(children[32'769]->isAlternate()) << "index 32,769 is odd";
    EXPECT_TRUE(children.back()->isLast());
    EXPECT_TRUE(children.front()->isFirst());
    EXPECT_TRUE(treeIsConsistent(parent));
}

// Each order empties a fresh parent while the same steps are applied to a vector. The two are
// compared along the way, so a wrong index shows up near the removal that caused it.
TEST_F(ChildListTest, RemovalInAnyOrderKeepsOrderIndexesAndIds)
{
    // More than enough removals for the list to close its holes several times on its own.
    constexpr int kCount = 300;
    using Order = std::function<size_t(const std::vector<UIWidgetPtr>& model, int step)>;
    // The fixed seed makes the random order the same on each run, so a failure can be repeated.
    std::mt19937 random(7);
    // An order returns a position in the model, counted from 0. It is called only while the model
    // has children, which the size() - 1 and the modulo below depend on.
    struct Case
    {
        const char* name;
        Order next;
    };
    // For the pairs, the position grows by one per step while the list shrinks by one. Without
    // additions, step 0 takes position 1 and step 1 takes position 2, which is the original fourth
    // child. After kCount / 2 steps the rest go from the front.
    const Case cases[] = {
        {"first to last", [](const auto&, int) { return size_t{0}; }},
        {"last to first", [](const auto& model, int) { return model.size() - 1; }},
        {"from the middle", [](const auto& model, int) { return model.size() / 2; }},
        {"second of each pair, then the rest",
         [](const auto& model, int step) { return step < kCount / 2 ? std::min<size_t>(step + 1, model.size() - 1) : 0; }},
        {"at random", [&](const auto& model, int) { return size_t(random() % model.size()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UIWidgetPtr parent = makeWidget("parent");
        std::vector<UIWidgetPtr> model;
        for (int i = 0; i < kCount; ++i) {
            // Five ids shared among the children: removals keep moving the id entries to namesakes.
            model.push_back(makeWidget("row" + std::to_string(i % 5)));
            parent->addChild(model.back());
        }
        // Additions slow the loop but cannot keep it going, as 50 removals pass for every two
        // children added. The 300 children and seven pairs of additions, at steps 0 to 300, make
        // 314 removals per order.
        for (int step = 0; !model.empty(); ++step) {
            const size_t position = c.next(model, step);
            // A copy rather than a reference: the erase below shifts the vector's elements, and
            // the child must outlive its removal for the checks that follow.
            const UIWidgetPtr child = model[position];
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(position));
            // Steps 0, 3, 6 and so on destroy the child instead of removing it. Both ways must
            // leave it without a parent and with index -1.
            if (step % 3 == 0)
                child->destroy();
            else
                parent->removeChild(child);
            ASSERT_EQ(child->getParent(), nullptr);
            ASSERT_EQ(child->getChildIndex(), -1);
            ASSERT_FALSE(parent->hasChild(child));
            // Several removals pass between the full checks, so holes are left for the queries to meet.
            ASSERT_EQ(parent->getChildCount(), static_cast<int>(model.size()));
            // After the last removal the model is empty, and both ends must then be null.
            ASSERT_EQ(parent->getFirstChild(), model.empty() ? nullptr : model.front());
            ASSERT_EQ(parent->getLastChild(), model.empty() ? nullptr : model.back());
            // Full comparisons run at steps 0, 7, 14 and so on. In between, only the count and the
            // two ends of the list are read.
            if (step % 7 == 0) {
                ASSERT_TRUE(matchesModel(parent, model)) << "after removal " << step + 1;
            }
            // Nothing is added once two or fewer children are left, so the list can drain and
            // index 2 exists for the insertion.
            if (step % 50 == 0 && model.size() > 2) {
                // Children added among the holes go to the end; one inserted goes where it is asked.
                const UIWidgetPtr added = makeWidget("added");
                parent->addChild(added);
                model.push_back(added);
                // Each new one lands in front of an earlier "inserted", so the latest to arrive is
                // not the last in order. That is why matchesModel leaves this id out of its lookup
                // check.
                const UIWidgetPtr inserted = makeWidget("inserted");
                // Index 2 counted from 1 is the same place as begin() + 1 in the model.
                parent->insertChild(2, inserted);
                model.insert(model.begin() + 1, inserted);
                ASSERT_TRUE(matchesModel(parent, model)) << "after the additions at removal " << step + 1;
            }
        }
        // Sixty of the first children shared "row0". With all of them gone, no entry for the id
        // may be left behind.
        EXPECT_FALSE(parent->hasChildren());
        EXPECT_EQ(parent->getChildById("row0"), nullptr);
    }
}

// Three removals, at the front, in the middle and at the end, come before a single poll, so the
// states must match the final list and not a step on the way.
TEST_F(ChildListTest, IndexStatesFollowRemovalsOnTheNextPoll)
{
    const UIWidgetPtr parent = makeWidget("parent");
    std::vector<UIWidgetPtr> children;
    for (int i = 0; i < 6; ++i) {
        children.push_back(makeWidget());
        parent->addChild(children.back());
    }
    parent->removeChild(children[0]);
    parent->removeChild(children[3]);
    parent->removeChild(children[5]);
    poll();
    // Left: 1, 2, 4 at indexes 1, 2, 3.
    struct Expected
    {
        size_t child;
        bool first;
        bool middle;
        bool last;
        bool alternate;
    };
    // Alternate means an odd index. Child 2 moves from index 3 to 2 and loses the state, while
    // child 4 moves from 5 to 3, keeps it and becomes the last.
    const Expected rows[] = {{1, true, false, false, true}, {2, false, true, false, false}, {4, false, false, true, true}};
    for (const Expected& row : rows) {
        const UIWidgetPtr& child = children[row.child];
        EXPECT_EQ(child->isFirst(), row.first) << row.child;
        EXPECT_EQ(child->isMiddle(), row.middle) << row.child;
        EXPECT_EQ(child->isLast(), row.last) << row.child;
        EXPECT_EQ(child->isAlternate(), row.alternate) << row.child;
    }
}

TEST_F(ChildListTest, FocusMovesOnWhenTheFocusedChildGoes)
{
    const UIWidgetPtr parent = makeWidget("parent");
    std::vector<UIWidgetPtr> children;
    for (const char* id : {"a", "b", "c", "d", "e", "f"}) {
        children.push_back(makeWidget(id));
        parent->addChild(children.back());
    }
    // The names refer to the vector's own elements, so the vector must not grow or shrink while
    // they are in use.
    const auto& [a, b, c, d, e, f] = std::tie(children[0], children[1], children[2], children[3], children[4], children[5]);
    c->setFocusable(false);
    parent->focusChild(d, Fw::ActiveFocusReason);
    // With b and e gone the order is a, c, d, f, and d keeps the focus.
    parent->removeChild(b);
    parent->removeChild(e);

    // Backwards from d, past the one that cannot take the focus and the removed one.
    parent->focusPreviousChild(Fw::ActiveFocusReason, true);
    EXPECT_EQ(parent->getFocusedChild(), a);
    // Backwards from the first child wraps to the last.
    parent->focusPreviousChild(Fw::ActiveFocusReason, true);
    EXPECT_EQ(parent->getFocusedChild(), f);
    parent->focusNextChild(Fw::ActiveFocusReason, true);
    EXPECT_EQ(parent->getFocusedChild(), a);
    // No wrap is needed here: from a the search passes c, which cannot take the focus, and stops
    // at d.
    parent->focusNextChild(Fw::ActiveFocusReason, false);
    EXPECT_EQ(parent->getFocusedChild(), d);

    // The focused child removed: the focus goes to the last child that can take it.
    parent->removeChild(d);
    EXPECT_EQ(parent->getFocusedChild(), f);
    EXPECT_TRUE(f->isFocused());
    EXPECT_FALSE(d->isFocused());
    parent->removeChild(f);
    EXPECT_EQ(parent->getFocusedChild(), a) << "c cannot take it";
    EXPECT_TRUE(matchesModel(parent, {a, c}));
}

// Losing the focus during the removal runs the handler, which removes the same child again from
// inside the first removal. The handler is installed after second is focused, so it hears only the
// loss.
TEST_F(ChildListTest, AChildRemovedByItsOwnFocusHandlerLeavesItsNamesakeFindable)
{
    run(R"(
        parent = UIWidget.create()
        first = UIWidget.create() first:setId('twin') first.tag = 'first' parent:addChild(first)
        second = UIWidget.create() second:setId('twin') parent:addChild(second)
        parent:focusChild(second, 2)
        function second:onFocusChange(focused)
            if not focused then parent:removeChild(self) end
        end
        parent:removeChild(second)
    )");
    // Counting the nested removal as well would leave 0 instead of 1.
    EXPECT_EQ(eval<int>("parent:getChildCount()"), 1);
    // Both children answer to 'twin', so the tag tells which one was found. The 'none' stands in
    // when the lookup gives nil, which could not be indexed for a tag.
    EXPECT_EQ(eval<std::string>("parent:getChildById('twin') and parent:getChildById('twin').tag or 'none'"), "first")
        << "the removal is counted once";
    EXPECT_EQ(eval<int>("first:getChildIndex()"), 1);
    EXPECT_EQ(eval<int>("second:getChildIndex()"), -1);
}
