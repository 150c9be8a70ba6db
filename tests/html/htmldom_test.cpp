// Document operations on widgets and the node tree following every widget edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "html/htmlbuildfixture.h"
#include "html/htmldom.h"
#include "htmltrees.h"
#include "support/logmark.h"

namespace {

using htmltest::HtmlBuildTest;
using htmltest::nodesFollowWidgets;

// Loads one document for each test: a flat list of three items, and a div with elements at two
// depths. Tests change it freely, since gtest makes a new fixture object for each of them.
class HtmlDomTest : public HtmlBuildTest
{
protected:
    void SetUp() override
    {
        // The base has to run first, because loadText and m_parent come from it.
        HtmlBuildTest::SetUp();
        m_id = loadText("<html><ul id='list'><li id='one'></li><li id='two'></li><li id='three'></li></ul>"
                        "<div id='outer'><div id='inner'><b id='bold'></b></div><a id='link'></a></div></html>");
        m_list = m_parent->getChildById("list");
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use m_list
        // without checking it.
        ASSERT_TRUE(m_list);
    }

    std::vector<std::string> ids(const std::vector<UIWidgetPtr>& widgets)
    {
        std::vector<std::string> result;
        for (const UIWidgetPtr& widget : widgets)
            result.push_back(widget->getId());
        return result;
    }

    uint32_t m_id = 0;
    // A strong reference: a test that checks whether the list is freed has to reset it first.
    UIWidgetPtr m_list;
};

} // namespace

TEST_F(HtmlDomTest, QueriesAndEditsAnswerAsTheirTableSays)
{
    // This widget does not come from HTML and has no node. It stands for the case where queries
    // find nothing and edits build nothing.
    const UIWidgetPtr plain = makeWidget("plain");
    plain->addChild(makeWidget("kid"));
    const UIWidgetPtr outer = m_parent->getChildById("outer");
    const UIWidgetPtr one = m_list->getChildById("one");

    EXPECT_EQ(ids(htmldom::querySelectorAll(m_list.get(), "li")), (std::vector<std::string>{"one", "two", "three"}));
    // A query looks below the widget it starts from; the widget itself is no match, although it is
    // an li.
    EXPECT_TRUE(htmldom::querySelectorAll(one.get(), "li").empty());
    EXPECT_EQ(ids(htmldom::querySelectorAll(outer.get(), "b, a")), (std::vector<std::string>{"bold", "link"}));
    // The results follow the selector list and not the document: "a, b" gives link before bold,
    // although bold stands first in the markup.
    EXPECT_EQ(ids(htmldom::querySelectorAll(outer.get(), "a, b")), (std::vector<std::string>{"link", "bold"}));
    EXPECT_EQ(htmldom::querySelector(m_list.get(), "li")->getId(), "one");
    EXPECT_EQ(htmldom::querySelector(m_list.get(), "p"), nullptr);
    EXPECT_TRUE(htmldom::querySelectorAll(plain.get(), "*").empty());
    EXPECT_EQ(htmldom::querySelector(plain.get(), "*"), nullptr);
    EXPECT_EQ(htmldom::insert(plain.get(), 1, "<p></p>"), nullptr);
    // The refused insert must not leave its index behind, or the next child added to this widget
    // would be placed by it.
    EXPECT_EQ(plain->getInsertIndex(), -1);
    EXPECT_EQ(htmldom::append(plain.get(), "<p></p>"), nullptr);
    EXPECT_EQ(htmldom::remove(plain.get(), "*"), 0u);
    EXPECT_EQ(htmldom::remove(m_list.get(), "p"), 0u);
    EXPECT_EQ(m_list->getChildCount(), 3);

    // Positions count from 1, so 2 puts the new item directly behind the first.
    ASSERT_TRUE(htmldom::insert(m_list.get(), 2, "<li id='second'></li>"));
    EXPECT_EQ(childIds(m_list), (std::vector<std::string>{"one", "second", "two", "three"}));
    ASSERT_TRUE(htmldom::prepend(m_list.get(), "<li id='first'></li>"));
    ASSERT_TRUE(htmldom::append(m_list.get(), "<li id='last'></li>"));
    // prepend and append work on the list as the insert left it, which gives six items in this
    // order.
    EXPECT_EQ(childIds(m_list), (std::vector<std::string>{"first", "one", "second", "two", "three", "last"}));
    EXPECT_EQ(m_list->getInsertIndex(), -1);
    // Candidate order, not document order: the new elements entered the tag index last.
    EXPECT_EQ(ids(htmldom::querySelectorAll(m_list.get(), "li")),
              (std::vector<std::string>{"one", "two", "three", "second", "first", "last"}));
    EXPECT_TRUE(nodesFollowWidgets(m_parent));

    // A fragment into a destroyed document builds nothing, and the insert index waits for the next child.
    const UIWidgetPtr html = htmldom::html(m_list.get(), "<li id='only'></li>");
    ASSERT_TRUE(html);
    EXPECT_EQ(childIds(m_list), (std::vector<std::string>{"only"}));
    EXPECT_TRUE(nodesFollowWidgets(m_parent));
    // The old children are removed even though no fragment can be built here: the call returns
    // null, yet the widget loses its kid.
    EXPECT_EQ(htmldom::html(plain.get(), "<p></p>"), nullptr);
    EXPECT_EQ(plain->getChildCount(), 0);
}

// Both divs match the selector and the result counts matches, hence 2. Destroying d1 takes d2 with
// it, so the later attempt on d2 finds it already destroyed and logs the warning.
TEST_F(HtmlDomTest, RemovingNestedMatchesCountsBothAndWarnsOnce)
{
    const uint32_t id = loadText("<html><section id='s'><div id='d1'><div id='d2'></div></div></section></html>");
    const UIWidgetPtr section = m_parent->getChildById("s");
    LogMark second;
    EXPECT_EQ(htmldom::remove(section.get(), "div"), 2u);
    EXPECT_EQ(second.count(Fw::LogWarning, "Attempt to destroy widget 'd2' ("), 1);
    EXPECT_EQ(section->getChildCount(), 0);
    EXPECT_TRUE(nodeOf(section)->children.empty());
    // The lookup by id goes through the root, so it would still find d1 if the element had stayed
    // in the index.
    EXPECT_EQ(nodeOf(section)->getRoot()->getElementById("d1"), nullptr);
    g_html.destroy(id);
}

TEST_F(HtmlDomTest, NodesFollowEveryWidgetEdit)
{
    // These pointers keep the items alive while an edit has them outside the list, such as between
    // "remove" and "add".
    const UIWidgetPtr one = m_list->getChildById("one");
    const UIWidgetPtr two = m_list->getChildById("two");
    const UIWidgetPtr three = m_list->getChildById("three");
    const UIWidgetPtr outer = m_parent->getChildById("outer");
    // The order matters, as each edit starts from what the one before left: "add" needs two to be
    // out of the list, and "back" fetches three from outer, where "move across" put it. Destroying
    // comes last because no later edit can use that widget.
    const struct
    {
        const char* name;
        std::function<void()> edit;
    } edits[] = {
        {"raise", [&] { m_list->raiseChild(one); }},
        {"lower", [&] { m_list->lowerChild(three); }},
        {"move", [&] { m_list->moveChildToIndex(three, 2); }},
        {"reorder", [&] { m_list->reorderChildren({two, three, one}); }},
        {"insert", [&] { m_list->insertChild(1, one); }},
        {"remove", [&] { m_list->removeChild(two); }},
        {"add", [&] { m_list->addChild(two); }},
        {"move across", [&] { outer->addChild(three); }},
        {"back", [&] { m_list->insertChild(2, three); }},
        {"destroy", [&] { two->destroy(); }},
    };
    for (const auto& e : edits) {
        e.edit();
        // Checked after each edit, so a failure names the first step at which the nodes and the
        // widgets part.
        EXPECT_TRUE(nodesFollowWidgets(m_parent)) << "after " << e.name;
        EXPECT_TRUE(treeIsConsistent(m_parent)) << "after " << e.name;
    }
    // The destroyed widget's node is out of its parent and of the indexes.
    const HtmlNodePtr twoNode = nodeOf(one)->getRoot()->getElementById("two");
    EXPECT_EQ(twoNode, nullptr);
    EXPECT_EQ(htmldom::querySelectorAll(m_parent->getChildById("list").get(), "#two").size(), 0u);
}

TEST_F(HtmlDomTest, AChildEditKeepsTheParentsHtmlIdAndAnEditInPlaceKeepsTheChilds)
{
    // Inherited styles name their source by HTML id: a parent renamed by its children's edits, or
    // a child renamed by being added where it already stands, would leave those names stale.
    const UIWidgetPtr one = m_list->getChildById("one");
    const UIWidgetPtr three = m_list->getChildById("three");
    const std::string listId = m_list->getHtmlId();
    const std::string threeId = three->getHtmlId();
    // three already stands in the list, so this is an edit in place and must leave its HTML id as
    // it is.
    m_list->addChild(three);
    EXPECT_EQ(three->getHtmlId(), threeId);
    m_list->insertChild(3, one);
    // Moving one may give it another HTML id, so only an empty one is refused; the id of the list
    // has to stay the same.
    EXPECT_NE(one->getHtmlId(), "");
    EXPECT_EQ(m_list->getHtmlId(), listId);
    EXPECT_TRUE(nodesFollowWidgets(m_parent));
}

TEST_F(HtmlDomTest, WidgetsAndNodesNobodyHoldsAreFreed)
{
    // The widget and its node are watched through weak pointers. The temporary results of lock()
    // are gone at the end of each statement and hold nothing.
    std::weak_ptr<UIWidget> two = m_list->getChildById("two");
    std::weak_ptr<HtmlNode> twoNode = nodeOf(two.lock());
    two.lock()->destroy();
    // One pass of pending work, then the Lua collection: queued events and script references can
    // each hold a widget that has been destroyed.
    poll();
    run("collectgarbage() collectgarbage()");
    EXPECT_TRUE(two.expired());
    EXPECT_TRUE(twoNode.expired());

    std::weak_ptr<UIWidget> list = m_list;
    // The root is watched because one node left with a strong reference to it would keep it alive
    // after the document is destroyed.
    std::weak_ptr<HtmlNode> root = nodeOf(m_list)->getRoot();
    // The fixture's own reference has to go first, or the list could not expire.
    m_list.reset();
    g_html.destroy(m_id);
    poll();
    run("collectgarbage() collectgarbage()");
    EXPECT_TRUE(list.expired());
    EXPECT_TRUE(root.expired());
}

TEST_F(HtmlDomTest, ScriptsReachTheOperationsAndTheManager)
{
    // The same operations as above, called as Lua methods. They run on one list in turn: "#mid" is
    // there to be removed because insert made it, and html clears what all the earlier calls left.
    run(R"(
        local list = parent:getChildById('list')
        r = {}
        r.count = #list:querySelectorAll('li')
        r.first = list:querySelector('li'):getId()
        r.inserted = list:insert(2, '<li id="mid"></li>'):getId()
        r.appended = list:append('<li id="end"></li>'):getId()
        r.prepended = list:prepend('<li id="start"></li>'):getId()
        r.removed = list:remove('#mid')
        r.replaced = list:html('<li id="only"></li>'):getId()
        r.children = list:getChildCount()
    )");
    EXPECT_EQ(eval<int>("r.count"), 3);
    EXPECT_EQ(eval<std::string>("r.first"), "one");
    EXPECT_EQ(eval<std::string>("r.inserted"), "mid");
    EXPECT_EQ(eval<std::string>("r.appended"), "end");
    EXPECT_EQ(eval<std::string>("r.prepended"), "start");
    EXPECT_EQ(eval<int>("r.removed"), 1);
    EXPECT_EQ(eval<std::string>("r.replaced"), "only");
    // One child is left because html replaces the whole content, including the items added before
    // it.
    EXPECT_EQ(eval<int>("r.children"), 1);
}

TEST_F(HtmlDomTest, ScriptMisuseGivesNilZeroOrEmptyNeverACrash)
{
    const std::vector<std::string> calls = {
        "g_html.load()",
        "g_html.load(nil, nil, nil)",
        "g_html.load(1, 2, 3)",
        "g_html.load({}, {}, {})",
        "g_html.createWidgetFromHTML()",
        "g_html.createWidgetFromHTML(nil, nil, nil)",
        "g_html.createWidgetFromHTML('<p></p>', parent, 999999)",
        "g_html.createWidgetFromHTML({}, {}, {})",
        "g_html.destroy()",
        "g_html.destroy(999999)",
        "g_html.destroy({})",
        "g_html.addGlobalStyle()",
        "g_html.getRootWidget()",
        "g_html.getRootWidget(0)",
        "g_html.getRootWidget('x')",
        "g_html.getRootWidget(999999)",
        "parent:querySelectorAll()",
        "parent:querySelectorAll(nil)",
        "parent:querySelectorAll(5)",
        "parent:querySelectorAll({})",
        "parent:querySelector({})",
        "parent:insert()",
        "parent:insert('x', {})",
        "parent:append(nil)",
        "parent:prepend(7)",
        "parent:html()",
        "parent:remove({})",
        "dead:querySelectorAll('*')",
        "dead:querySelector('*')",
        "dead:insert(1, '<p></p>')",
        "dead:append('<p></p>')",
        "dead:prepend('<p></p>')",
        "dead:html('<p></p>')",
        "dead:remove('*')",
        "gone:append('<li></li>')",
        "gone:querySelectorAll('li')",
    };
    // Two kinds of stale widget: dead is destroyed by itself, while gone loses its whole document.
    // Both are held here and as Lua globals, so that the calls reach an existing object.
    const UIWidgetPtr dead = m_list->getChildById("two");
    setGlobal("dead", dead);
    const UIWidgetPtr gone = m_list;
    setGlobal("gone", gone);
    // dead goes first, while its document still exists; destroying the document afterwards covers
    // the list.
    dead->destroy();
    g_html.destroy(m_id);
    for (const std::string& call : calls) {
        // Sorts each call into three outcomes: a raised error gives "error"; nil, 0 or an empty
        // table gives "empty"; anything else gives "value" with its text, which fails the check
        // below. So remove returning 0 passes, and a count of 1 would not.
        run("local ok, v = pcall(function() return " + call + " end) "
            "outcome = (not ok) and 'error' or (v == nil or v == 0 or (type(v) == 'table' and #v == 0)) and 'empty' "
            "or ('value ' .. tostring(v))");
        const std::string outcome = eval<std::string>("outcome");
        EXPECT_TRUE(outcome == "empty" || outcome == "error") << call << ": " << outcome;
    }
    // After all the refused calls the widget tree must still be whole, even where a call raised an
    // error midway.
    EXPECT_TRUE(treeIsConsistent(m_parent));
}

namespace {

// Three top-level nodes in one fragment. The ids have a single letter on purpose: tests below tell
// these rows from "one" and "two" by the length of the id.
constexpr const char* kThreeRows = "<li id='a' class='row'>a</li><li id='b' class='row'>b</li><li id='c' class='row'>c</li>";

class HtmlFragmentRowsTest : public HtmlBuildTest
{
protected:
    // Reads the ids from the nodes and not from the widgets, so comparing it with childIds shows
    // whether both trees have the same order.
    static std::vector<std::string> nodeIds(const UIWidgetPtr& widget)
    {
        std::vector<std::string> ids;
        for (const HtmlNodePtr& child : nodeOf(widget)->children)
            ids.push_back(child->getAttr("id"));
        return ids;
    }

    static std::vector<std::string> ids(const std::vector<UIWidgetPtr>& widgets)
    {
        std::vector<std::string> result;
        for (const UIWidgetPtr& widget : widgets)
            result.push_back(widget->getId());
        return result;
    }
};

} // namespace

TEST_F(HtmlFragmentRowsTest, EveryTopLevelNodeIsLinkedStyledFoundAndRemoved)
{
    using Build = std::function<UIWidgetPtr(const UIWidgetPtr& list, uint32_t id)>;
    // Each way of adding a fragment is run on a list of one and two, with the order expected
    // afterwards. Only createWidgetFromHTML needs the document id; the other operations start from
    // the list alone.
    const struct
    {
        const char* name;
        Build build;
        std::vector<std::string> children;
    } cases[] = {
        {"append", [](const UIWidgetPtr& list, uint32_t) { return htmldom::append(list.get(), kThreeRows); },
         {"one", "two", "a", "b", "c"}},
        {"insert at 2", [](const UIWidgetPtr& list, uint32_t) { return htmldom::insert(list.get(), 2, kThreeRows); },
         {"one", "a", "b", "c", "two"}},
        {"prepend", [](const UIWidgetPtr& list, uint32_t) { return htmldom::prepend(list.get(), kThreeRows); },
         {"a", "b", "c", "one", "two"}},
        {"insert past the end",
         [](const UIWidgetPtr& list, uint32_t) { return htmldom::insert(list.get(), 9, kThreeRows); },
         {"one", "two", "a", "b", "c"}},
        {"insert at 0 appends",
         [](const UIWidgetPtr& list, uint32_t) { return htmldom::insert(list.get(), 0, kThreeRows); },
         {"one", "two", "a", "b", "c"}},
        {"html", [](const UIWidgetPtr& list, uint32_t) { return htmldom::html(list.get(), kThreeRows); },
         {"a", "b", "c"}},
        {"createWidgetFromHTML",
         [](const UIWidgetPtr& list, uint32_t id) { return g_html.createWidgetFromHTML(kThreeRows, list, id); },
         {"one", "two", "a", "b", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first rule reaches each row. The second needs an li directly before the row, so it
        // depends on the node being linked between the right neighbours when it is styled.
        const uint32_t id = loadText("<style>.row { color: #ff0000 } li + .row { opacity: 0.5 }</style>"
                                     "<html><ul id='list'><li id='one'></li><li id='two'></li></ul></html>");
        const UIWidgetPtr list = m_parent->getChildById("list");
        ASSERT_TRUE(list);
        const UIWidgetPtr made = c.build(list, id);
        ASSERT_TRUE(made);
        // The result is c wherever the rows were placed, also when other items follow them.
        EXPECT_EQ(made->getId(), "c") << "the last top-level widget";
        EXPECT_EQ(childIds(list), c.children);
        EXPECT_EQ(nodeIds(list), c.children);
        EXPECT_EQ(list->getInsertIndex(), -1);
        EXPECT_TRUE(nodesFollowWidgets(m_parent));
        EXPECT_EQ(htmltest::checkTree(nodeOf(list)->getRoot()), "");
        for (const char* row : {"a", "b", "c"}) {
            const HtmlNodePtr node = nodeOf(list->getChildById(row));
            EXPECT_EQ(node->getParent(), nodeOf(list)) << row;
            EXPECT_TRUE(node->processed) << row;
            EXPECT_EQ(node->getStyle("color"), "#ff0000") << row;
            // Only a row at the very front has no li before it. After prepend and html that is a,
            // so it gets no opacity; in the other cases a follows one or two and gets 0.5.
            const bool first = c.children.front() == row;
            EXPECT_EQ(node->getStyle("opacity"), first ? "" : "0.5") << row;
        }
        // Candidate order: the rows entered the class index in the fragment's order.
        EXPECT_EQ(ids(htmldom::querySelectorAll(list.get(), ".row")), (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_EQ(htmldom::remove(list.get(), ".row"), 3u);
        std::vector<std::string> left = c.children;
        // Ids of one letter are the rows, so "one" and "two" remain; after html nothing does.
        std::erase_if(left, [](const std::string& child) { return child.size() == 1; });
        EXPECT_EQ(childIds(list), left);
        EXPECT_EQ(nodeIds(list), left);
        // The next case loads the same ids again and has to find its own list.
        g_html.destroy(id);
    }
}

// Sibling rules must follow the order the rows have now, not the one in the fragment they came
// from.
TEST_F(HtmlFragmentRowsTest, RowsOfOneFragmentMovedMatchOnlyTheirNewNeighbours)
{
    const uint32_t id = loadText("<style>.one + li span { color: #00ff00 }</style><html><ul id='list'></ul></html>");
    const UIWidgetPtr list = m_parent->getChildById("list");
    ASSERT_TRUE(list);
    ASSERT_TRUE(htmldom::append(list.get(), "<li id='r1' class='one'>1</li><li id='r2'>2</li><li id='r3'>3</li>"));
    const UIWidgetPtr two = list->getChildById("r2");
    // Turns r1, r2, r3 into r2, r1, r3. Now r3 comes directly after the row of class one, and r2
    // has nothing before it.
    list->moveChildToIndex(two, 1);
    EXPECT_EQ(childIds(list), (std::vector<std::string>{"r2", "r1", "r3"}));
    EXPECT_EQ(nodeIds(list), (std::vector<std::string>{"r2", "r1", "r3"}));
    EXPECT_EQ(htmltest::checkTree(nodeOf(list)->getRoot()), "");
    EXPECT_EQ(ids(htmldom::querySelectorAll(list.get(), ".one + li")), (std::vector<std::string>{"r3"}));
    // The spans are added after the move, so their styles are worked out from the new neighbours:
    // the one in r3 turns green, the one in r2 does not, although r2 followed r1 in the fragment.
    const UIWidgetPtr inTwo = htmldom::append(two.get(), "<span id='s2'>x</span>");
    const UIWidgetPtr inThree = htmldom::append(list->getChildById("r3").get(), "<span id='s3'>y</span>");
    ASSERT_TRUE(inTwo && inThree);
    EXPECT_EQ(nodeOf(inTwo)->getStyle("color"), "");
    EXPECT_EQ(nodeOf(inThree)->getStyle("color"), "#00ff00");
    g_html.destroy(id);
}

TEST_F(HtmlFragmentRowsTest, ScriptsSeeEveryRowOfOneAppend)
{
    loadText("<html><ul id='list'><li id='one'></li></ul></html>");
    run(R"(
        local list = parent:getChildById('list')
        local rows = ''
        for i = 1, 2000 do rows = rows .. '<li class="r">' .. i .. '</li>' end
        r = {}
        r.made = list:append(rows) ~= nil
        r.found = #list:querySelectorAll('.r')
        r.removed = list:remove('li')
        r.left = list:getChildCount()
    )");
    EXPECT_TRUE(eval<bool>("r.made"));
    // The first item has no class, so it is missing from this count but is among the 2001 items
    // removed.
    EXPECT_EQ(eval<int>("r.found"), 2000);
    EXPECT_EQ(eval<int>("r.removed"), 2001);
    EXPECT_EQ(eval<int>("r.left"), 0);
}

// The script hook runs on the last row after the widgets exist but before the nodes of the
// fragment are joined to the document. A handler can therefore change the order or the parent of
// rows whose nodes are still unlinked, and linking has to go by where the widgets are then.
TEST_F(HtmlFragmentRowsTest, HandlersThatMoveOrDestroyRowsBeforeTheLinksLeaveEveryNodeWithItsWidget)
{
    // In the handlers self is c and the list starts as one, two, a, b, c. In the first case
    // destroying b leaves four children, and moving c to position 1 gives c, one, two, a.
    const struct
    {
        const char* name;
        const char* handler;
        std::vector<std::string> children;
    } cases[] = {
        {"a row destroyed, the last moved to the front",
         "local list = self:getParent() list:getChildById('b'):destroy() list:moveChildToIndex(self, 1)",
         {"c", "one", "two", "a"}},
        {"the first row moved to the end", "local list = self:getParent() list:moveChildToIndex(list:getChildById('a'), 5)",
         {"one", "two", "b", "c", "a"}},
        {"a row taken to another parent", "parent:addChild(self:getParent():getChildById('b'))", {"one", "two", "a", "c"}},
        {"the list destroyed", "self:getParent():destroy()", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t id = loadText("<style>.row { color: #ff0000 }</style>"
                                     "<html><ul id='list'><li id='one'></li><li id='two'></li></ul></html>");
        const UIWidgetPtr list = m_parent->getChildById("list");
        ASSERT_TRUE(list);
        run(std::string("function UIWidget:__scriptHtml() ") + c.handler + " end");
        // The script element is there only to make the build call the hook.
        htmldom::append(list.get(), std::string("<script>x()</script>") + kThreeRows);
        // Removed before the next load, so that a handler acts only in its own case.
        run("UIWidget.__scriptHtml = nil");
        EXPECT_TRUE(nodesFollowWidgets(m_parent));
        EXPECT_TRUE(treeIsConsistent(m_parent));
        // In the last case the list is gone and has no order to compare; the branch below only
        // confirms that none was expected.
        if (!list->isDestroyed()) {
            EXPECT_EQ(childIds(list), c.children);
            EXPECT_EQ(nodeIds(list), c.children);
            EXPECT_EQ(htmltest::checkTree(nodeOf(list)->getRoot()), "");
            // The rows still in the list must be styled although they were moved before their
            // nodes were linked.
            for (const UIWidgetPtr& row : list->getChildren())
                if (row->getId().size() == 1)
                    EXPECT_EQ(nodeOf(row)->getStyle("color"), "#ff0000") << row->getId();
        } else {
            EXPECT_TRUE(c.children.empty());
        }
        g_html.destroy(id);
        // Also clears away a row that a handler has moved directly under the parent.
        m_parent->destroyChildren();
    }
}

namespace {

// Every HTML child widget's node stands under its widget's node, below top.
std::string unlinkedNode(const UIWidgetPtr& top)
{
    // Walks the tree with a stack of its own instead of recursion and returns a message for the
    // first pair that does not fit, or an empty string. Pairs in which either widget has no
    // HtmlNode are passed over.
    std::vector<UIWidgetPtr> pending{top};
    while (!pending.empty()) {
        const UIWidgetPtr widget = pending.back();
        pending.pop_back();
        const auto node = std::dynamic_pointer_cast<HtmlNode>(widget->getHtmlNode());
        for (const UIWidgetPtr& child : widget->getChildren()) {
            pending.push_back(child);
            const auto childNode = std::dynamic_pointer_cast<HtmlNode>(child->getHtmlNode());
            if (node && childNode && childNode->getParent() != node)
                return "the node of '" + child->getId() + "' is not under the node of '" + widget->getId() + "'";
        }
    }
    return {};
}

} // namespace

// Runs 25 seeds with 8 edits each. The seed fixes both the fragments and the edits, so a failing
// run can be repeated from the seed and step in its message.
TEST_F(HtmlFragmentRowsTest, RandomFragmentsOfManyTopLevelNodesAllJoinTheDocumentInWidgetOrder)
{
    for (unsigned seed = 1; seed <= 25; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const uint32_t id = loadText("<style>div, span { color: #ff0000 } * + b { opacity: 0.5 }</style>"
                                     "<html><div id='host'><p id='p1'></p><p id='p2'></p></div></html>");
        const UIWidgetPtr host = m_parent->getChildById("host");
        ASSERT_TRUE(host);
        htmltest::RandomTrees trees(seed);
        // A generator apart from the one in trees, so the choice of edits does not shift with the
        // number of values a fragment uses up.
        std::mt19937 random(seed);
        for (int step = 0; step < 8; ++step) {
            const std::string fragment = htmltest::writeHtml(trees.document(10));
            const int count = host->getChildCount();
            // Two of the five values fall to the default, so append comes up most often and gives
            // the later edits more rows to work on.
            switch (random() % 5) {
            case 0:
                htmldom::html(host.get(), fragment);
                break;
            case 1:
                // Positions run from -1 to count + 1. With 2 children the remainder is 0 to 4 and
                // the position -1 to 3, which covers values below 1 as well as past the end.
                htmldom::insert(host.get(), static_cast<int32_t>(random() % (count + 3)) - 1, fragment);
                break;
            case 2:
                htmldom::remove(host.get(), random() % 2 ? "span" : "b, em");
                break;
            default:
                htmldom::append(host.get(), fragment);
                break;
            }
            // ASSERT and not EXPECT: once the trees differ, the later steps would only report the
            // same damage again.
            ASSERT_EQ(unlinkedNode(m_parent), "") << "step " << step << ": " << fragment;
            ASSERT_TRUE(nodesFollowWidgets(m_parent)) << "step " << step << ": " << fragment;
            ASSERT_EQ(htmltest::checkTree(nodeOf(host)->getRoot()), "") << "step " << step;
        }
        g_html.destroy(id);
        m_parent->destroyChildren();
    }
}
