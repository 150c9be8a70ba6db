// Tree operations of markup nodes: sibling replacement, absorbing merges, lookups, cloning.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "markup/qxmldocument.h"
#include "markup/qxmlexception.h"
#include "markup/qxmlnode.h"

namespace {

// The unique flag is a parameter here because it steers addChild: a unique node on either side
// makes namesakes replace each other, while two plain ones stand side by side.
QXMLNodePtr valueNode(const std::string& tag, const std::string& value, bool unique = true)
{
    QXMLNodePtr node = QXMLNode::createWithTag(tag, unique);
    node->write(value);
    return node;
}

// Walks allChildren, so null children are listed too, and items without a tag show up as empty
// strings. Comparing the result checks order and count at once.
std::vector<std::string> tagsOf(const QXMLNode& node)
{
    std::vector<std::string> tags;
    for (const QXMLNodePtr& child : node.allChildren())
        tags.push_back(child->tag());
    return tags;
}

// Returns the message so that the caller can compare its exact wording. An exception of another
// type is not caught here and fails the test through gtest.
std::string expectThrows(const std::function<void()>& action)
{
    try {
        action();
    } catch (const QXMLException& e) {
        return e.what();
    }
    // ADD_FAILURE records the failure and carries on, which a function with a return value needs:
    // the fatal FAIL contains a bare return. The empty string then fails the caller's comparison
    // as well.
    ADD_FAILURE() << "no QXMLException was thrown";
    return {};
}

} // namespace

TEST(QXMLNode, CreateGivesEmptyNode)
{
    const QXMLNodePtr node = QXMLNode::create();
    EXPECT_TRUE(node->tag().empty());
    EXPECT_FALSE(node->hasValue());
    EXPECT_FALSE(node->isUnique());
    EXPECT_FALSE(node->isNull());
    EXPECT_FALSE(node->hasChildren());
    EXPECT_TRUE(node->source().empty());
    // shared_from_this works only on an object that a shared pointer already owns, so this shows
    // that create hands out such a node.
    EXPECT_EQ(node->shared_from_this(), node);
}

TEST(QXMLNode, UniqueChildReplacesNamesakeAtItsPosition)
{
    const QXMLNodePtr parent = QXMLNode::create();
    parent->writeAt("first", "a");
    parent->writeAt("size", "10");
    parent->writeAt("last", "z");
    // The second write to 'size' must stay at index 1. Appending the new value and dropping the
    // old one would give first, last, size.
    parent->writeAt("size", "20");

    EXPECT_EQ(tagsOf(*parent), (std::vector<std::string>{"first", "size", "last"}));
    EXPECT_EQ(parent->at("size")->rawValue(), "20");
}

TEST(QXMLNode, NonUniqueNamesakesAreAllKept)
{
    const QXMLNodePtr parent = QXMLNode::create();
    parent->addChild(valueNode("item", "1", false));
    parent->addChild(valueNode("item", "2", false));
    parent->writeIn("x");
    parent->writeIn("y");
    // Two plain 'item' nodes and two items without a tag make four. An empty tag does not make
    // nodes namesakes, or 'y' would compete with 'x'.
    ASSERT_EQ(parent->size(), 4u);
    EXPECT_EQ(parent->atIndex(1)->rawValue(), "2");
}

TEST(QXMLNode, NonUniqueChildReplacesUniqueNamesakeAndBecomesUnique)
{
    const QXMLNodePtr parent = QXMLNode::create();
    parent->writeAt("a", "1");
    // Node '2' is plain but takes the place of a unique one and becomes unique itself. That is why
    // '3' replaces it in turn; without the inherited flag both would stay and the size would be 2.
    parent->addChild(valueNode("a", "2", false));
    parent->addChild(valueNode("a", "3", false));
    ASSERT_EQ(parent->size(), 1u);
    EXPECT_EQ(parent->atIndex(0)->rawValue(), "3");
    EXPECT_TRUE(parent->atIndex(0)->isUnique());
}

TEST(QXMLNode, UniqueChildRemovesEveryNamesake)
{
    const QXMLNodePtr parent = QXMLNode::create();
    parent->addChild(valueNode("a", "1", false));
    parent->writeAt("b", "x");
    parent->addChild(valueNode("a", "2", false));
    // The list is a=1, b, a=2 at this point. The unique node takes the place of the first
    // namesake, index 0, and the one at index 2 goes, which leaves a, b.
    parent->writeAt("a", "3");
    EXPECT_EQ(tagsOf(*parent), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(parent->at("a")->rawValue(), "3");
}

TEST(QXMLNode, ReplacingNodeAbsorbsOldSubEntries)
{
    const QXMLNodePtr parent = QXMLNode::create();
    const QXMLNodePtr oldButton = QXMLNode::createWithTag("Button", true);
    oldButton->write("old");
    oldButton->setSource("old.qxml:1");
    oldButton->writeAt("width", "10");
    oldButton->writeAt("height", "20");
    parent->writeAt("before", "x");
    parent->addChild(oldButton);
    parent->writeAt("after", "y");

    const QXMLNodePtr newButton = QXMLNode::createWithTag("Button", true);
    newButton->write("new");
    newButton->setSource("new.qxml:7");
    newButton->writeAt("width", "30");
    newButton->writeAt("text", "hi");
    // The merged children start from the old list: width is overwritten in place with 30, height
    // stays at 20, and text, which only the new node has, is appended. Hence the order width,
    // height, text rather than the new node's own order.
    parent->addChild(newButton);

    EXPECT_EQ(tagsOf(*parent), (std::vector<std::string>{"before", "Button", "after"}));
    const QXMLNodePtr button = parent->at("Button");
    EXPECT_EQ(button, newButton) << "the new node itself takes the old one's place";
    EXPECT_EQ(tagsOf(*button), (std::vector<std::string>{"width", "height", "text"}));
    EXPECT_EQ(button->at("width")->rawValue(), "30");
    EXPECT_EQ(button->at("height")->rawValue(), "20");
    EXPECT_EQ(button->at("text")->rawValue(), "hi");
    EXPECT_EQ(button->rawValue(), "old") << "value and flags come from the absorbed node";
    EXPECT_EQ(button->source(), "new.qxml:7");
}

TEST(QXMLNode, ReplacingWithoutChildrenDropsOldSubEntries)
{
    const QXMLNodePtr parent = QXMLNode::create();
    const QXMLNodePtr first = QXMLNode::createWithTag("a", true);
    first->writeAt("x", "1");
    parent->addChild(first);
    // Old sub-entries are absorbed only when the replacement has children of its own. This one has
    // none, so 'x' is lost along with the first node.
    parent->addChild(QXMLNode::createWithTag("a", true));
    ASSERT_EQ(parent->size(), 1u);
    EXPECT_FALSE(parent->at("a")->hasChildren());
}

TEST(QXMLNode, AddingNullPointerOrItselfDoesNothing)
{
    const QXMLNodePtr node = QXMLNode::createWithTag("a", true);
    node->addChild(nullptr);
    // A node that held a shared pointer to itself would form a cycle and never be released.
    node->addChild(node);
    EXPECT_EQ(node->size(), 0u);
}

TEST(QXMLNode, ReaddingAChildKeepsOneEntry)
{
    const QXMLNodePtr parent = QXMLNode::create();
    const QXMLNodePtr child = valueNode("a", "1");
    child->writeAt("x", "1");
    parent->addChild(child);
    // The child is its own namesake here. Treating it as an ordinary replacement would remove it
    // or merge it with itself, so both the entry and its single sub-entry 'x' are checked.
    parent->addChild(child);
    ASSERT_EQ(parent->size(), 1u);
    EXPECT_EQ(parent->atIndex(0), child);
    EXPECT_EQ(child->size(), 1u);
}

TEST(QXMLNode, LookupsSkipNullChildren)
{
    const QXMLNodePtr parent = QXMLNode::create();
    const QXMLNodePtr nullChild = QXMLNode::createWithTag("a", false);
    nullChild->setNull(true);
    parent->addChild(nullChild);
    // Null children are hidden from hasChildren, get and children, but size, atIndex and
    // allChildren count them. An index from one group must not be used with the other.
    EXPECT_FALSE(parent->hasChildren());
    EXPECT_EQ(parent->get("a"), nullptr);
    EXPECT_TRUE(parent->children().empty());
    EXPECT_EQ(parent->size(), 1u);

    // Both nodes named 'a' are plain, so the new one joins the null one instead of replacing it,
    // and get has to step over index 0 to find it.
    const QXMLNodePtr later = valueNode("a", "2", false);
    parent->addChild(later);
    EXPECT_TRUE(parent->hasChildren());
    EXPECT_EQ(parent->get("a"), later);
    EXPECT_EQ(parent->children(), QXMLNodeList{later});
    EXPECT_EQ(parent->atIndex(0), nullChild) << "atIndex counts null children";
}

TEST(QXMLNode, MissingChildrenThrowWithSource)
{
    // Without a source the message leaves out the "in '...'" part altogether instead of printing
    // empty quotes.
    const QXMLNodePtr node = QXMLNode::createWithTag("Widget");
    EXPECT_EQ(expectThrows([&] { node->at("size"); }), "QXML error: child node with tag 'size' not found");

    node->setSource("ui/main.qxui:12");
    EXPECT_EQ(expectThrows([&] { node->at("size"); }),
              "QXML error in 'ui/main.qxui:12': child node with tag 'size' not found");
    node->writeIn("x");
    // The node has one child, so 1 is the first index past the end. The negative index below is
    // refused in the same way and does not count from the back.
    EXPECT_EQ(expectThrows([&] { node->atIndex(1); }),
              "QXML error in 'ui/main.qxui:12': child node with index '1' not found");
    EXPECT_EQ(expectThrows([&] { node->atIndex(-1); }),
              "QXML error in 'ui/main.qxui:12': child node with index '-1' not found");
}

TEST(QXMLNode, ExceptionMessageForms)
{
    QXMLDocumentPtr document = QXMLDocument::create();
    EXPECT_STREQ(QXMLException(document, "oops", 3).what(), "QXML error: oops") << "no source, no line";
    document->setSource("a.qxml");
    EXPECT_STREQ(QXMLException(document, "oops", 3).what(), "QXML error in 'a.qxml' at line 3: oops");
    EXPECT_STREQ(QXMLException(document, "oops", 0).what(), "QXML error in 'a.qxml' at line 0: oops");
    EXPECT_STREQ(QXMLException(document, "oops", QXMLException::kNoLine).what(), "QXML error in 'a.qxml': oops");
    // A null document is accepted and treated like one without a source, so an error can be raised
    // before a document exists.
    EXPECT_STREQ(QXMLException(QXMLDocumentPtr(), "oops", 3).what(), "QXML error: oops");

    // Binding the temporary to a const reference of the base type keeps the whole exception alive
    // to the end of the scope, so what() can be called on the next line.
    const stdext::exception& base = QXMLException(document, "oops", 1);
    EXPECT_STREQ(base.what(), "QXML error in 'a.qxml' at line 1: oops");
}

TEST(QXMLNode, RemoveChildRemovesThatVeryNode)
{
    const QXMLNodePtr parent = QXMLNode::create();
    const QXMLNodePtr first = valueNode("a", "1", false);
    const QXMLNodePtr second = valueNode("a", "2", false);
    parent->addChild(first);
    parent->addChild(second);
    // This fresh node has the same tag and value as the first child. Removal goes by identity, so
    // nothing may change.
    parent->removeChild(valueNode("a", "1", false));
    EXPECT_EQ(parent->size(), 2u) << "an equal but different node is not removed";
    parent->removeChild(second);
    EXPECT_EQ(parent->allChildren(), QXMLNodeList{first});
}

TEST(QXMLNode, CloneIsDeepAndKeepsNullChildren)
{
    const QXMLNodePtr node = QXMLNode::createWithTag("root", true);
    node->write("v");
    node->setSource("s:1");
    const QXMLNodePtr nullChild = QXMLNode::createWithTag("n", true);
    nullChild->setNull(true);
    node->addChild(nullChild);
    const QXMLNodePtr inner = QXMLNode::createWithTag("inner", true);
    inner->writeAt("deep", "1");
    node->addChild(inner);

    const QXMLNodePtr copy = node->clone();
    EXPECT_EQ(copy->tag(), "root");
    EXPECT_EQ(copy->rawValue(), "v");
    EXPECT_EQ(copy->source(), "s:1");
    EXPECT_TRUE(copy->isUnique());
    ASSERT_EQ(copy->size(), 2u);
    EXPECT_TRUE(copy->atIndex(0)->isNull());
    EXPECT_NE(copy->at("inner"), inner);

    copy->at("inner")->at("deep")->write("2");
    EXPECT_EQ(inner->at("deep")->rawValue(), "1") << "changing the clone leaves the original alone";
    // The expected text is the original's with the 7 characters of 'deep: 1' exchanged. Comparing
    // whole texts shows that the write changed that one value in the clone and nothing else.
    EXPECT_EQ(copy->emit(), node->emit().replace(node->emit().find("deep: 1"), 7, "deep: 2"));
}

TEST(QXMLNode, MergeAddsClonesAndTakesTagAndSource)
{
    const QXMLNodePtr style = QXMLNode::createWithTag("Base", true);
    style->write("own");
    style->writeAt("width", "10");
    style->writeAt("color", "red");
    style->writeIn("child-widget");

    const QXMLNodePtr declaration = QXMLNode::createWithTag("Derived", false);
    declaration->setSource("d.qxui:3");
    declaration->writeAt("color", "blue");
    declaration->writeIn("another-widget");

    // The children go in by the rules of addChild: color replaces the one at index 1, and the item
    // without a tag is appended. Tag and source come from the declaration, while value and flags
    // stay. That differs from addChild's replacement, where the incoming node takes over the old
    // value.
    style->merge(declaration);
    EXPECT_EQ(style->tag(), "Derived");
    EXPECT_EQ(style->source(), "d.qxui:3");
    EXPECT_EQ(style->rawValue(), "own");
    EXPECT_TRUE(style->isUnique()) << "the flags of the merged-into node stay";
    EXPECT_EQ(tagsOf(*style), (std::vector<std::string>{"width", "color", "", ""}));
    EXPECT_EQ(style->at("color")->rawValue(), "blue");
    EXPECT_NE(style->at("color"), declaration->at("color")) << "merge adds copies";
}

TEST(QXMLNode, MergeIntoItselfUsesTheChildrenItStartedWith)
{
    const QXMLNodePtr node = QXMLNode::create();
    node->writeIn("a");
    node->writeAt("u", "1");
    // The node's list changes while it is also the source, so the merge must work from the
    // children present at the start; following the growing list would go on copying the copies.
    // The copy of 'a' is appended and the copy of 'u' replaces 'u' at index 1, which gives three
    // entries.
    node->merge(node);
    EXPECT_EQ(tagsOf(*node), (std::vector<std::string>{"", "u", ""}));
}

// Many siblings take the indexed path of cloning and merging; the result must be addChild's.
TEST(QXMLNode, WideNodesCloneAndMergeLikeAddChild)
{
    const QXMLNodePtr wide = QXMLNode::create();
    // The 100 writes fall on 40 keys, so key0 is written for i = 0, 40 and 80 and keeps its first
    // place. The 100 plain items all stay, which makes 140 children.
    for (int i = 0; i < 100; ++i) {
        wide->writeAt("key" + std::to_string(i % 40), std::to_string(i));
        wide->addChild(valueNode("item", std::to_string(i), false));
    }
    // Flags changed after the children were added make the list one that addChild would not build.
    wide->atIndex(0)->setUnique(false);
    // With index 0 no longer unique, this plain namesake is added beside it, so the list holds two
    // nodes tagged key0.
    wide->addChild(valueNode("key0", "again", false));

    QXMLNodePtr expected = QXMLNode::create();
    for (const QXMLNodePtr& child : wide->allChildren())
        expected->addChild(child->clone());
    EXPECT_EQ(wide->clone()->emit(), expected->emit());

    const QXMLNodePtr merged = QXMLNode::create();
    // The tags run from key0 to key58 in steps of two. The 20 up to key38 meet a namesake in the
    // wide node and the 10 above do not, so the merge has to replace and to keep.
    for (int i = 0; i < 30; ++i)
        merged->writeAt("key" + std::to_string(i * 2), "old");
    // The copy is taken before the merge, because merge changes its target and the comparison must
    // start from the same children.
    QXMLNodePtr expectedMerge = merged->clone();
    merged->merge(wide);
    for (const QXMLNodePtr& child : wide->allChildren())
        expectedMerge->addChild(child->clone());
    // merge takes over the source's tag but adding children does not, so it is set by hand to make
    // the two results comparable.
    expectedMerge->setTag(wide->tag());
    EXPECT_EQ(merged->emit(), expectedMerge->emit());
}

// Merging and cloning add children through an index; whatever the flags of the lists involved, the
// result must be that of adding the same children one by one with addChild.
TEST(QXMLNode, IndexedAddingMatchesAddChildOnRandomLists)
{
    // The seed is fixed, so a failing round comes back when the same build runs again, and the
    // round number in the message is enough to find it.
    std::mt19937 random(12345);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto randomList = [&](int count) {
        const QXMLNodePtr node = QXMLNode::create();
        for (int i = 0; i < count; ++i) {
            // About one child in eight has no tag and the others share 30 tags, so lists of up to
            // 119 children hold many namesakes, and half of the children on average are unique.
            const QXMLNodePtr child = QXMLNode::createWithTag(pick(8) == 0 ? "" : "t" + std::to_string(pick(30)),
                                                              pick(2) == 0);
            child->write(std::to_string(i));
            if (pick(4) == 0)
                child->writeAt("sub" + std::to_string(pick(3)), std::to_string(i));
            node->addChild(child);
        }
        // Flags changed after adding leave lists that addChild itself would not have built.
        for (const QXMLNodePtr& child : node->allChildren()) {
            if (pick(5) == 0)
                child->setUnique(!child->isUnique());
        }
        return node;
    };

    for (int round = 0; round < 200; ++round) {
        // The counts run from 0 to 59 and from 0 to 119, so an empty target or source can occur as
        // well.
        const QXMLNodePtr target = randomList(pick(60));
        const QXMLNodePtr source = randomList(pick(120));

        const QXMLNodePtr expected = target->clone();
        for (const QXMLNodePtr& child : source->allChildren())
            expected->addChild(child->clone());
        expected->setTag(source->tag());

        // The merge works on a clone, so the target stays as it was when the expected result was
        // built from it.
        const QXMLNodePtr merged = target->clone();
        merged->merge(source);
        ASSERT_EQ(merged->emit(), expected->emit()) << "round " << round;

        // The random lists hang on a node without tag or value, so a blank node given the same
        // children must print exactly like the clone.
        const QXMLNodePtr plainCopy = QXMLNode::create();
        for (const QXMLNodePtr& child : source->allChildren())
            plainCopy->addChild(child->clone());
        ASSERT_EQ(source->clone()->emit(), plainCopy->emit()) << "round " << round;
    }
}

TEST(QXMLNode, DeepTreeBuiltInCodeIsReleasedWithoutRecursion)
{
    // If each node released its child from within its own destructor, 200000 levels would need as
    // many nested calls and could exhaust the stack. The release has to work through the tree in a
    // loop.
    constexpr int kDepth = 200000;
    QXMLNodePtr root = QXMLNode::createWithTag("n", true);
    QXMLNode* tip = root.get();
    for (int i = 0; i < kDepth; ++i) {
        QXMLNodePtr child = QXMLNode::createWithTag("n", true);
        QXMLNode* next = child.get();
        // The parent's list now owns the child, so the raw pointer in tip stays valid after the
        // local shared pointer goes out of scope. It must not be used once the root is released.
        tip->addChild(child);
        tip = next;
    }
    // A weak pointer does not keep the root alive, so expired() shows that reset dropped its last
    // owner, with no child holding on to it.
    const std::weak_ptr<QXMLNode> watch = root;
    root.reset();
    EXPECT_TRUE(watch.expired());
}
