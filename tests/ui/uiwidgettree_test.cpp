// The widget tree: ids and their script fields, inserting and removing by index, re-parenting,
// refusals, destruction and the creation source, with the tree's invariants checked after each step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/logmark.h"
#include "ui/uiboxlayout.h"
#include "ui/uigridlayout.h"
#include "ui/uitest.h"

namespace {

using TreeTest = UiTest;

// Lists the ids in child order, so one comparison checks both which children there are and how
// they are ordered.
std::vector<std::string> idsOf(const UIWidgetPtr& parent)
{
    std::vector<std::string> ids;
    for (const UIWidgetPtr& child : parent->getChildren())
        ids.push_back(child->getId());
    return ids;
}

} // namespace

TEST_F(TreeTest, WidgetsMadeInARowGetConsecutiveIds)
{
    const UIWidgetPtr first = UIWidget::create();
    const UIWidgetPtr second = UIWidget::create();
    // Stops the test before the number is parsed if the prefix differs. The 6 below is the length
    // of "widget".
    ASSERT_TRUE(first->getId().starts_with("widget"));
    // The first number is read and not assumed, because earlier widgets may have used up some. If
    // the first is widget41, the second must be widget42, so no other widget may be made between
    // the two.
    const int firstNumber = std::stoi(first->getId().substr(6));
    EXPECT_EQ(second->getId(), "widget" + std::to_string(firstNumber + 1));
}

TEST_F(TreeTest, ACustomIdIsPublishedOnTheParentAndRenamingMovesIt)
{
    // The handler is attached after the id 'ok' is set, so it does not see that one. Of the two
    // calls with 'better', only the first changes anything, which leaves one entry in the list.
    run(R"(
        parent = UIWidget.create()
        child = UIWidget.create()
        parent:addChild(child)
        child:setId('ok')
        renames = {}
        child.onIdChange = function(self, id) table.insert(renames, id) end
        child:setId('better')
        child:setId('better')
    )");
    // The old field has to go along with the rename, or scripts would still reach the child under
    // a name it no longer has.
    EXPECT_TRUE(eval<bool>("parent.ok == nil"));
    EXPECT_TRUE(eval<bool>("parent.better == child"));
    EXPECT_EQ(eval<int>("#renames"), 1);
    EXPECT_EQ(eval<std::string>("renames[1]"), "better");
    EXPECT_TRUE(eval<bool>("parent:getChildById('better') == child"));
    EXPECT_TRUE(eval<bool>("parent:getChildById('ok') == nil"));

    // Added with a custom id already set: published too; inserted: not.
    run(R"(
        added = UIWidget.create(); added:setId('added'); parent:addChild(added)
        inserted = UIWidget.create(); inserted:setId('inserted'); parent:insertChild(1, inserted)
    )");
    EXPECT_TRUE(eval<bool>("parent.added == added"));
    EXPECT_TRUE(eval<bool>("parent.inserted == nil"));
    // The lookup by id works for an inserted child too; only the script field on the parent is
    // left out.
    EXPECT_TRUE(eval<bool>("parent:getChildById('inserted') == inserted"));
    // getGlobal pushes the value and popValue takes it off again, so the two calls belong together
    // and leave the Lua stack as it was.
    g_lua.getGlobal("parent");
    const auto parent = g_lua.popValue<UIWidgetPtr>();
    EXPECT_TRUE(treeIsConsistent(parent));
}

TEST_F(TreeTest, InsertChildPlacesByIndexCountingFromTheEndForZeroAndBelow)
{
    struct Case
    {
        int index;
        std::vector<std::string> expected;
    };
    // With three children, 0 appends, -1 goes before the last and -3 before the first. An index
    // out of range is clamped to the nearer end: 9 appends and -9 goes to the front.
    const std::vector<Case> cases = {
        {0, {"a", "b", "c", "new"}},  {-1, {"a", "b", "new", "c"}}, {1, {"new", "a", "b", "c"}},
        {2, {"a", "new", "b", "c"}},  {9, {"a", "b", "c", "new"}},  {-3, {"new", "a", "b", "c"}},
        {-9, {"new", "a", "b", "c"}},
    };
    for (const Case& c : cases) {
        // Each case gets a new parent, so an insertion cannot shift the positions of the next
        // case.
        const UIWidgetPtr parent = makeWidget("parent");
        for (const char* id : {"a", "b", "c"})
            parent->addChild(makeWidget(id));
        parent->insertChild(c.index, makeWidget("new"));
        EXPECT_EQ(idsOf(parent), c.expected) << "index " << c.index;
        EXPECT_TRUE(treeIsConsistent(parent)) << "index " << c.index;
    }
}

TEST_F(TreeTest, RemoveChildByIndexCountsFromTheEndAndIgnoresZero)
{
    struct Case
    {
        int index;
        std::vector<std::string> expected;
    };
    // Here -1 is the last child itself, not the place before it: -1 removes "c", -2 "b" and -3
    // "a". An index past the end is not clamped as it is for inserting, so 4 removes nothing, and
    // neither does 0.
    const std::vector<Case> cases = {
        {-1, {"a", "b"}}, {0, {"a", "b", "c"}}, {1, {"b", "c"}}, {2, {"a", "c"}}, {-2, {"a", "c"}},
        {4, {"a", "b", "c"}}, {-3, {"b", "c"}},
    };
    for (const Case& c : cases) {
        const UIWidgetPtr parent = makeWidget("parent");
        for (const char* id : {"a", "b", "c"})
            parent->addChild(makeWidget(id));
        parent->removeChildByIndex(c.index);
        EXPECT_EQ(idsOf(parent), c.expected) << "index " << c.index;
        EXPECT_TRUE(treeIsConsistent(parent)) << "index " << c.index;
    }
}

TEST_F(TreeTest, AddingAnotherParentsChildMovesItWithItsIdAndAnchors)
{
    const UIWidgetPtr oldParent = makeWidget("old", Rect(0, 0, 100, 100));
    const UIWidgetPtr newParent = makeWidget("new", Rect(200, 0, 100, 100));
    const UIWidgetPtr sibling = makeWidget("sibling");
    const UIWidgetPtr child = makeWidget("child");
    oldParent->addChild(sibling);
    oldParent->addChild(child);
    child->fill("parent");
    // The pointer cast checks nothing at run time; it relies on fill having left an anchor layout
    // on the parent. The layout is held here so it can still be asked after the child has gone.
    const auto oldLayout = std::static_pointer_cast<UIAnchorLayout>(oldParent->getLayout());
    // The group must exist before the move, otherwise its absence afterwards would prove nothing.
    ASSERT_TRUE(oldLayout->getAnchorGroup(child.get()));

    // No removeChild is needed first: addChild takes the child out of its old parent, including
    // the id entry and the anchor group there.
    newParent->addChild(child);
    EXPECT_EQ(child->getParent(), newParent);
    EXPECT_FALSE(oldParent->hasChild(child));
    EXPECT_EQ(oldParent->getChildById("child"), nullptr);
    EXPECT_EQ(oldLayout->getAnchorGroup(child.get()), nullptr);
    // Indexes start at 1 and count within the child's own parent, so both widgets are now the
    // first. The sibling has moved up from no place lost: it was added before the child.
    EXPECT_EQ(child->getChildIndex(), 1);
    EXPECT_EQ(sibling->getChildIndex(), 1);
    EXPECT_TRUE(treeIsConsistent(oldParent));
    EXPECT_TRUE(treeIsConsistent(newParent));

    // The same through setParent, and inserting a widget of another parent at a position.
    child->setParent(oldParent);
    EXPECT_EQ(idsOf(oldParent), (std::vector<std::string>{"sibling", "child"}));
    newParent->addChild(makeWidget("x"));
    newParent->insertChild(1, sibling);
    EXPECT_EQ(idsOf(newParent), (std::vector<std::string>{"sibling", "x"}));
    EXPECT_TRUE(treeIsConsistent(oldParent));
    EXPECT_TRUE(treeIsConsistent(newParent));
}

TEST_F(TreeTest, RefusedTreeOperationsLogAndChangeNothing)
{
    const UIWidgetPtr root = makeWidget("root");
    const UIWidgetPtr child = makeWidget("child");
    const UIWidgetPtr grandchild = makeWidget("grandchild");
    root->addChild(child);
    child->addChild(grandchild);
    const UIWidgetPtr destroyed = makeWidget("gone");
    // The test still holds the pointer, so the widget stays a valid object that can be passed
    // around, though it is destroyed.
    destroyed->destroy();

    struct Case
    {
        std::function<void()> call;
        const char* message;
    };
    // The lambdas capture the widgets by reference and run only in the loop below. The cases share
    // one tree, which works because each call must leave it unchanged. A loop in the tree is
    // refused at any depth: the widget itself, its child and its grandchild are all covered.
    const std::vector<Case> cases = {
        {[&] { root->addChild(nullptr); }, "attempt to add a null child into a UIWidget"},
        {[&] { root->addChild(destroyed); }, "attempt to add a destroyed child into a UIWidget"},
        {[&] { root->addChild(child); }, "attempt to add a child again into a UIWidget"},
        {[&] { root->insertChild(1, nullptr); }, "attempt to insert a null child into a UIWidget"},
        {[&] { root->insertChild(1, child); }, "attempt to insert a child again into a UIWidget"},
        {[&] { root->insertChild(1, destroyed); }, "attempt to insert a destroyed child into a UIWidget"},
        {[&] { root->removeChild(grandchild); }, "attempt to remove an unknown child from a UIWidget"},
        {[&] { grandchild->addChild(root); }, "attempt to add a UIWidget into itself or into one of its descendants"},
        {[&] { child->addChild(child); }, "attempt to add a UIWidget into itself or into one of its descendants"},
        {[&] { grandchild->insertChild(0, child); },
         "attempt to insert a UIWidget into itself or into one of its descendants"},
        {[&] { root->setParent(grandchild); }, "attempt to add a UIWidget into itself or into one of its descendants"},
        {[&] { destroyed->addChild(makeWidget()); }, "attempt to add a child into a destroyed UIWidget"},
    };
    for (const Case& c : cases) {
        // A new mark for each case limits the count to what this call logs. Several cases expect
        // the same message, so a count over the whole test would be above 1.
        const LogMark mark;
        c.call();
        // Warnings and errors are added up: the refusal must be logged exactly once, at either
        // level.
        EXPECT_EQ(mark.count(Fw::LogWarning, c.message) + mark.count(Fw::LogError, c.message), 1) << c.message;
        EXPECT_EQ(idsOf(root), std::vector<std::string>{"child"}) << c.message;
        EXPECT_EQ(idsOf(child), std::vector<std::string>{"grandchild"}) << c.message;
        // A parent on the root would mean that one of the calls that close a loop had gone through
        // in part.
        EXPECT_EQ(root->getParent(), nullptr) << c.message;
        EXPECT_TRUE(treeIsConsistent(root)) << c.message;
    }
    // Covers the last case, where the destroyed widget is the one asked to take a child.
    EXPECT_FALSE(destroyed->hasChildren());
}

TEST_F(TreeTest, ASecondDestroyOnlyWarns)
{
    // The global w keeps the widget object alive after its destruction, so the script can call it
    // a second time. The field parent.w is separate from that global, and it is the field that
    // must be gone.
    run(R"(
        parent = UIWidget.create()
        w = UIWidget.create()
        parent:addChild(w)
        w:setId('w')
        destroys = 0
        w.onDestroy = function() destroys = destroys + 1 end
        w:destroy()
    )");
    // Set after the first destroy, so only the second call is measured.
    const LogMark mark;
    run("w:destroy()");
    // The text is just the start of the message, up to the bracket, so what follows may vary.
    EXPECT_EQ(mark.count(Fw::LogWarning, "Attempt to destroy widget 'w' ("), 1);
    EXPECT_EQ(eval<int>("destroys"), 1);
    EXPECT_TRUE(eval<bool>("w:isDestroyed()"));
    EXPECT_TRUE(eval<bool>("parent.w == nil"));
    EXPECT_EQ(eval<int>("parent:getChildCount()"), 0);
}

// A parent held by nothing but its children's links to it (a script made it without a parent and
// let go of it): the last child leaving frees it only once the removal is over.
TEST_F(TreeTest, AParentHeldOnlyByItsChildOutlivesTheChildsRemoval)
{
    // Both ways of leaving the parent are tried, since each has to keep the parent alive until its
    // own work on it is finished.
    for (const bool destroy : {true, false}) {
        SCOPED_TRACE(destroy ? "destroy" : "setParent(nil)");
        UIWidgetPtr parent = UIWidget::create();
        const UIWidgetPtr child = UIWidget::create();
        parent->addChild(child);
        // A weak pointer watches the parent without keeping it alive; a strong copy here would
        // hide what the test is about.
        const std::weak_ptr<UIWidget> held = parent;
        parent.reset();
        // With the test's own pointer gone, only the child's link is left, so this confirms the
        // starting point: a child owns its parent.
        ASSERT_FALSE(held.expired());
        if (destroy)
            child->destroy();
        else
            child->setParent(nullptr);
        // Events the removal posted may hold it until they run.
        poll();
        EXPECT_TRUE(held.expired());
        EXPECT_FALSE(child->getParent());
    }
}

TEST_F(TreeTest, DestroyRunsTheSubtreeCallbacksAndScriptEventsOnce)
{
    const UIWidgetPtr parent = makeWidget("parent");
    const UIWidgetPtr child = makeWidget("child");
    const UIWidgetPtr grandchild = makeWidget("grandchild");
    parent->addChild(child);
    child->addChild(grandchild);
    std::vector<std::string> order;
    // A callback that edits the callbacks of a widget being destroyed works on no live container.
    child->addOnDestroyCallback("a", [&] {
        order.push_back("child a");
        child->removeOnDestroyCallback("b");
    });
    child->addOnDestroyCallback("b", [&] { order.push_back("child b"); });
    grandchild->addOnDestroyCallback("x", [&] { order.push_back("grandchild"); });
    child->destroy();
    // The subtree goes from the bottom up: the grandchild's callback runs before those of the
    // child, and each runs once.
    EXPECT_EQ(order, (std::vector<std::string>{"grandchild", "child a", "child b"}));
    EXPECT_TRUE(grandchild->isDestroyed());
    EXPECT_EQ(grandchild->getParent(), nullptr);
    EXPECT_FALSE(child->hasChildren());
    // Destroying also lets go of the layout, so nothing can place the widget any more.
    EXPECT_EQ(child->getLayout(), nullptr);
    EXPECT_TRUE(treeIsConsistent(parent));
}

TEST_F(TreeTest, DestroyChildrenAndRemoveChildrenEmptyTheWidget)
{
    // A script variable holds the second child, so it can still be asked about its state after the
    // parent has dropped it.
    run(R"(
        parent = UIWidget.create()
        for i = 1, 3 do
            local w = UIWidget.create(); w:setId('c' .. i); parent:addChild(w)
        end
        kept = parent.c2
        parent:destroyChildren()
    )");
    EXPECT_EQ(eval<int>("parent:getChildCount()"), 0);
    EXPECT_TRUE(eval<bool>("kept:isDestroyed() and kept:getParent() == nil and parent.c2 == nil"));
    // removeChildren only detaches: the child is not destroyed and can be used again, and its
    // index is -1 because it has no parent. destroyChildren above ends the children's life as
    // well.
    run(R"(
        for i = 1, 3 do parent:addChild(UIWidget.create()) end
        first = parent:getFirstChild()
        parent:removeChildren()
    )");
    EXPECT_EQ(eval<int>("parent:getChildCount()"), 0);
    EXPECT_TRUE(eval<bool>("not first:isDestroyed() and first:getChildIndex() == -1"));
}

TEST_F(TreeTest, ANilLayoutIsAScriptErrorAndTheSameLayoutChangesNothing)
{
    run("w = UIWidget.create()");
    EXPECT_NE(errorOf("w:setLayout(nil)").find("attempt to set a nil layout to a widget"), std::string::npos);

    const UIWidgetPtr parent = makeWidget("parent", Rect(0, 0, 100, 100));
    const UIWidgetPtr child = makeWidget("child");
    parent->addChild(child);
    child->fill("parent");
    const UILayoutPtr layout = parent->getLayout();
    parent->setLayout(layout);
    // fill sets four anchors, one for each edge. All four survive because setting the layout
    // already in use does not detach and add the children again, which would clear them as the new
    // layout does below.
    EXPECT_EQ(child->getAnchors().size(), 4u);

    // A layout that another widget uses stays where it is.
    const UIWidgetPtr other = makeWidget("other");
    const LogMark mark;
    // A layout serves one widget at a time. The refusal leaves both sides as they were: the first
    // parent keeps the layout and the other widget still has none.
    other->setLayout(layout);
    EXPECT_EQ(other->getLayout(), nullptr);
    EXPECT_EQ(layout->getParentWidget(), parent);
    EXPECT_TRUE(mark.has(Fw::LogWarning, "attempt to set a layout that another widget uses"));

    // A new anchor layout takes the children; their anchors start afresh.
    const UILayoutPtr fresh = UIAnchorLayout::create(nullptr);
    parent->setLayout(fresh);
    EXPECT_EQ(parent->getLayout(), fresh);
    EXPECT_EQ(fresh->getParentWidget(), parent);
    EXPECT_EQ(layout->getParentWidget(), nullptr);
    EXPECT_TRUE(child->getAnchors().empty());
}

// The widget owns its layout and the layout only looks back at it, so a widget that its last owner
// drops without destroy() goes, and its layout with it; the layout then has no parent to place.
TEST_F(TreeTest, AWidgetDroppedWithoutDestroyIsFreedWithItsLayout)
{
    // None of the lambdas captures anything, so they convert to plain function pointers and fit
    // one table for all four kinds.
    const std::vector<std::pair<const char*, UILayoutPtr (*)(const UIWidgetPtr&)>> kinds = {
        {"anchor", [](const UIWidgetPtr& w) -> UILayoutPtr { return UIAnchorLayout::create(w); }},
        {"vertical", [](const UIWidgetPtr& w) -> UILayoutPtr { return UIVerticalLayout::create(w); }},
        {"horizontal", [](const UIWidgetPtr& w) -> UILayoutPtr { return UIHorizontalLayout::create(w); }},
        {"grid", [](const UIWidgetPtr& w) -> UILayoutPtr { return UIGridLayout::create(w); }},
    };
    for (const auto& [name, make] : kinds) {
        SCOPED_TRACE(name);
        UIWidgetPtr widget = UIWidget::create();
        // Passing the widget to create is not enough to attach the layout; setLayout makes the
        // widget its owner.
        widget->setLayout(make(widget));
        const UILayoutPtr layout = widget->getLayout();
        ASSERT_TRUE(layout);
        // One update runs while the widget is alive, so a layout that kept hold of its parent
        // while placing would be caught by the check after the reset.
        layout->update();
        const std::weak_ptr<UIWidget> watch = widget;
        widget.reset();
        EXPECT_TRUE(watch.expired());
        // The test still owns the layout, so this is a layout that has outlived its widget. It
        // must report no parent, and both kinds of update must cope with that.
        EXPECT_EQ(layout->getParentWidget(), nullptr);
        EXPECT_NO_THROW(layout->update());
        EXPECT_NO_THROW(layout->updateLater());
    }

    // The same from a script: the last reference is the script's own.
    run("w = UIWidget.create() w:setLayout(UIVerticalLayout.create(w)) l = w:getLayout()");
    // The pointer that eval returns is a temporary and is gone at the end of this line, which
    // leaves the script's reference as the only owner.
    const std::weak_ptr<UIWidget> watch = eval<UIWidgetPtr>("w");
    // Clearing the global only makes the widget collectable; the collector has to run to release
    // it. Two passes are used because Lua runs an object's finalizer in one cycle and frees the
    // object in a later one.
    run("w = nil collectgarbage() collectgarbage()");
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(eval<bool>("l:getParentWidget() == nil"), true);
    // The layout is dropped before the poll, so events still waiting run with neither the widget
    // nor the script's layout reference around.
    run("l = nil");
    g_dispatcher.poll();
}

TEST_F(TreeTest, SameIdsStayFindableWhenOneGoes)
{
    const UIWidgetPtr parent = makeWidget("parent");
    const UIWidgetPtr first = makeWidget("twin");
    const UIWidgetPtr second = makeWidget("twin");
    parent->addChild(first);
    parent->addChild(second);
    // With equal ids the child added last is the one found. When it leaves or is renamed, the
    // lookup goes back to the twin that is still there, so the id does not vanish with it.
    EXPECT_EQ(parent->getChildById("twin"), second);
    parent->removeChild(second);
    EXPECT_EQ(parent->getChildById("twin"), first);
    parent->addChild(second);
    second->setId("other");
    EXPECT_EQ(parent->getChildById("twin"), first);
    EXPECT_EQ(parent->getChildById("other"), second);
    // Removing the one the entry does not name keeps the entry.
    parent->addChild(makeWidget("twin"));
    // The third twin was added last, so the entry names it. Removing the first one must then leave
    // the entry alone; clearing it by id without comparing the widget would lose a child that is
    // still there.
    const UIWidgetPtr named = parent->getChildById("twin");
    parent->removeChild(first);
    EXPECT_EQ(parent->getChildById("twin"), named);
    EXPECT_TRUE(treeIsConsistent(parent));
}

TEST_F(TreeTest, TheCreationSourceNamesTheScriptOutsideTheLibraries)
{
    // Loading leaves the compiled chunk on the Lua stack and protectedCall takes it from there, so
    // the order matters. The leading "@" in a chunk name tells Lua that the rest is a file path. A
    // failed assertion leaves only this lambda, not the test.
    const auto runAs = [](const std::string& chunk, const std::string& code) {
        ASSERT_EQ(luaL_loadbuffer(g_lua.getState(), code.data(), code.size(), chunk.c_str()), 0) << g_lua.popString();
        g_lua.protectedCall(0, 0);
    };
    runAs("@/modules/client/main.lua", "\n\ndirect = UIWidget.create()\n");
    runAs("@/corelib/ui/widgets.lua", "function makeWidget()\n  return UIWidget.create()\nend\n");
    runAs("@/modules/game/panel.lua", "\nviaLibrary = makeWidget()\n");
    EXPECT_EQ(eval<std::string>("direct:getSource()"), "/modules/client/main.lua:3");
    EXPECT_EQ(eval<std::string>("viaLibrary:getSource()"), "/modules/game/panel.lua:2");
}

TEST_F(TreeTest, SiblingQueriesFollowTheChildOrder)
{
    const UIWidgetPtr parent = makeWidget("parent");
    const UIWidgetPtr a = makeWidget("a");
    const UIWidgetPtr b = makeWidget("b");
    parent->addChild(a);
    parent->addChild(b);
    EXPECT_EQ(a->getNextWidget(), b);
    EXPECT_EQ(b->getPrevWidget(), a);
    // The ends do not wrap around: the first child has no previous widget and the last has no next
    // one.
    EXPECT_EQ(a->getPrevWidget(), nullptr);
    EXPECT_EQ(b->getNextWidget(), nullptr);
    EXPECT_EQ(parent->getChildIndex(b), 2);
    // A widget that is not a child gives -1, which cannot be mistaken for a position since those
    // start at 1.
    EXPECT_EQ(a->getChildIndex(b), -1);
    // A widget without a parent has no siblings, so the query returns null instead of failing on
    // the missing parent.
    EXPECT_EQ(parent->getNextWidget(), nullptr);
}
