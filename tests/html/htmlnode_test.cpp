// The node tree: serialisation, attributes, positions, edits with their index upkeep, the refused
// cycles, the bounded index lists, deep trees and the writer's trees read back unchanged.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "html/cssselector.h"
#include "html/htmlparser.h"
#include "htmltrees.h"
#include "ui/uiwidget.h"

using htmltest::checkTree;
using htmltest::dumpDocument;

namespace {

// With an empty id no attribute is set at all, so element("div") serialises as "<div />" rather
// than with a bare id.
HtmlNodePtr element(const std::string& tag, const std::string& id = {})
{
    HtmlNodePtr node = HtmlNode::create(HtmlNodeType::Element, tag);
    if (!id.empty())
        node->attributes["id"] = id;
    return node;
}

// With expression set, the same Text node is written as {{text}}; without it the text goes out as
// it stands.
HtmlNodePtr textNode(const std::string& text, bool expression = false)
{
    HtmlNodePtr node = HtmlNode::create(HtmlNodeType::Text);
    node->text = text;
    node->isExpression = expression;
    return node;
}

// Joins the ids of the direct children with no separator, so children P, Q, R read as "PQR". A
// child without an id adds nothing and would not show up in the comparison.
std::string childIds(const HtmlNode& node)
{
    std::string out;
    for (const HtmlNodePtr& child : node.children)
        out += child->getAttr("id");
    return out;
}

// Keeps the order of the result list, which several tests below depend on, because queries do not
// promise document order.
std::string idsOf(const std::vector<HtmlNodePtr>& nodes)
{
    std::string out;
    for (const HtmlNodePtr& node : nodes)
        out += (out.empty() ? "" : " ") + node->getAttr("id");
    return out;
}

} // namespace

TEST(HtmlNode, OuterHtmlForms)
{
    struct Case
    {
        HtmlNodePtr node;
        std::string html;
    };
    const HtmlNodePtr textarea = element("textarea");
    textarea->text = "abc";
    // An element can hold both its own text and children. The writer puts the children first, so
    // "kid" comes before "own".
    const HtmlNodePtr mixed = element("p");
    mixed->text = "own";
    mixed->appendChild(textNode("kid"));
    // An attribute with an empty value is written as its bare name, with no equals sign or quotes.
    const HtmlNodePtr bare = element("input");
    bare->attributes["disabled"] = "";
    const HtmlNodePtr quoted = element("a");
    quoted->attributes["title"] = "say \"hi\"";
    const HtmlNodePtr comment = HtmlNode::create(HtmlNodeType::Comment);
    comment->text = "x";
    const HtmlNodePtr declaration = HtmlNode::create(HtmlNodeType::Declaration);
    declaration->text = "DOCTYPE html";
    // An element tagged "root" stands for the document: neither its tag nor its own text is
    // written, only its children one after another.
    const HtmlNodePtr root = element("root");
    root->text = "ignored";
    root->appendChild(element("br"));
    root->appendChild(textNode("t"));
    // A type value outside the named kinds must serialise to an empty string, even though the node
    // carries text.
    const HtmlNodePtr odd = HtmlNode::create(static_cast<HtmlNodeType>(7));
    odd->text = "never";

    const Case cases[] = {
        {element("div"), "<div />"},
        {textarea, "<textarea>abc</textarea>"},
        {mixed, "<p>kidown</p>"},
        {bare, "<input disabled />"},
        {quoted, "<a title=\"say \"hi\"\" />"},
        {comment, "<!--x-->"},
        {declaration, "<!DOCTYPE html>"},
        {textNode("name", true), "{{name}}"},
        {textNode("a < b"), "a < b"},
        {root, "<br />t"},
        {odd, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.node->outerHTML(), c.html);
}

TEST(HtmlNode, AttributesByLowerCasedName)
{
    // The parser stores "ID" in lower case, and getAttr, hasAttr and removeAttr lower the name
    // they are given, so any spelling reaches the same entry.
    const HtmlNodePtr root = HtmlParser::parse("<a ID=x empty>");
    const HtmlNodePtr a = root->children.front();
    EXPECT_EQ(a->getAttr("ID"), "x");
    EXPECT_EQ(a->getAttr("missing"), "");
    // An attribute without a value and a missing one both read as an empty string; only hasAttr
    // tells them apart.
    EXPECT_EQ(a->getAttr("empty"), "");
    EXPECT_TRUE(a->hasAttr("Empty"));
    EXPECT_FALSE(a->hasAttr("missing"));
    // The result says whether something was removed, so the second call, with the same name in
    // another case, returns false.
    EXPECT_TRUE(a->removeAttr("ID"));
    EXPECT_FALSE(a->removeAttr("id"));
    EXPECT_EQ(root->getElementById("x"), a) << "removing an attribute leaves the indexes";
}

TEST(HtmlNode, TextContentAndStyleLookup)
{
    // The comment adds nothing, the expression adds its trimmed inner text without the braces, and
    // the textarea adds its content: a + e + x + t gives "aext".
    const HtmlNodePtr root = HtmlParser::parse("<p>a<!--c-->{{ e }}<b>x</b><textarea>t</textarea></p>");
    EXPECT_EQ(root->textContent(), "aext");
    // Here the node's own text comes before that of its children, the reverse of the order
    // outerHTML writes them in.
    const HtmlNodePtr node = element("div");
    node->text = "x";
    node->appendChild(HtmlNode::create(HtmlNodeType::Comment));
    node->appendChild(textNode("y"));
    EXPECT_EQ(node->textContent(), "xy");

    // The property is found inside a named style group, and an inline value then takes precedence
    // over it. Style names, unlike attribute names, are matched with their case, so "Color" finds
    // nothing.
    node->styles["styles"]["color"] = {"red", "", false};
    EXPECT_EQ(node->getStyle("color"), "red");
    node->inlineStyle["color"] = "blue";
    EXPECT_EQ(node->getStyle("color"), "blue");
    EXPECT_EQ(node->getStyle("Color"), "");
}

TEST(HtmlNode, MovingWithinTheParentAppliesTheIndexAfterRemoval)
{
    const HtmlNodePtr root = element("root");
    for (const char* id : {"P", "Q", "R"})
        root->appendChild(element("li", id));
    // P is taken out first, leaving Q R, and index 2 then means the end: Q R P. Applying the index
    // before the removal would put P in front of R instead.
    root->insertChild(root->children[0], 2);
    EXPECT_EQ(childIds(*root), "QRP");
    EXPECT_EQ(checkTree(root), "");
    // An index past the end is cut down to the end, so moving the last child to 99 leaves the
    // order as it was.
    root->insertChildAt(root->children[2], 99);
    EXPECT_EQ(childIds(*root), "QRP");
    root->insertChild(root->children[2], 0);
    EXPECT_EQ(childIds(*root), "PQR");
    EXPECT_EQ(checkTree(root), "");
}

TEST(HtmlNode, TypeIndexCountsSameTagElements)
{
    // The position is 1-based and counts only siblings with the same tag: the text "x" and the p
    // between the two li elements are skipped, which makes the second li number 2.
    const HtmlNodePtr root = HtmlParser::parse("<ul><li>a</li>x<p></p><li id=second></li></ul>");
    EXPECT_EQ(root->getElementById("second")->getTypeIndex(), 2);
    // Without a parent the position is 0, and asking for it stores that 0 in typePosition.
    // Insertion has to drop the stored value, or the third li would go on reporting 0.
    const HtmlNodePtr lone = element("li");
    EXPECT_EQ(lone->getTypeIndex(), 0);
    root->children.front()->appendChild(lone);
    EXPECT_EQ(lone->getTypeIndex(), 3) << "the inserted node's cached 0 belonged to its old place";
    const HtmlNodePtr orphan = element("li");
    EXPECT_EQ(orphan->getTypeIndex(), 0);
    EXPECT_EQ(orphan->typePosition, 0) << "0 is cached";
}

TEST(HtmlNode, DuplicateIdsKeepTheLastIndexed)
{
    // One id maps to one element, and the later b replaces a. Removing a must therefore check
    // whose entry it is before erasing, or b would become unreachable while still in the tree.
    const HtmlNodePtr root = HtmlParser::parse("<a id=m></a><b id=m></b>");
    const HtmlNodePtr a = root->children[0];
    const HtmlNodePtr b = root->children[1];
    EXPECT_EQ(root->getElementById("m"), b);
    root->removeChild(a);
    EXPECT_EQ(root->getElementById("m"), b) << "the entry of the other element stays";
    root->removeChild(b);
    EXPECT_EQ(root->getElementById("m"), nullptr);
    EXPECT_EQ(checkTree(root), "");
}

TEST(HtmlNode, RemovedSubtreeLeavesTheIndexes)
{
    // Both the div and its nested span carry class k and an id, so removal has to clean up the
    // entire subtree and not just its top. Afterwards only the p is left under .k.
    const HtmlNodePtr root = HtmlParser::parse("<div id=d class=k><span id=s class=k>t</span></div><p class=k></p>");
    const HtmlNodePtr div = root->getElementById("d");
    root->removeChild(div);
    EXPECT_EQ(checkTree(root), "");
    EXPECT_EQ(checkTree(div), "");
    EXPECT_EQ(root->getElementById("s"), nullptr);
    EXPECT_EQ(root->querySelectorAll(".k").size(), 1u);
    EXPECT_TRUE(div->getParent() == nullptr);

    // The detached subtree's own top has no indexes: ids find nothing, classes and types walk.
    EXPECT_EQ(div->querySelector("#s"), nullptr);
    // The div has class k too but is missing from the result: a query returns descendants, not the
    // node it is called on.
    EXPECT_EQ(idsOf(div->querySelectorAll(".k")), "s");
    EXPECT_EQ(idsOf(div->querySelectorAll("span")), "s");
    EXPECT_EQ(div->querySelector("span")->getAttr("id"), "s");

    // Removing a node that is no longer a child, or null, does nothing.
    root->removeChild(div);
    root->removeChild(nullptr);
    EXPECT_EQ(checkTree(root), "");
}

TEST(HtmlNode, MovedSubtreeIsFoundInItsNewTree)
{
    const HtmlNodePtr first = HtmlParser::parse("<div id=d><b id=moved class=m></b></div>");
    const HtmlNodePtr second = HtmlParser::parse("<section id=target></section>");
    // Appending a node that still has a parent moves it, with no removal needed beforehand. The
    // element must leave the first tree's children and become findable by id and class through the
    // second tree's top.
    const HtmlNodePtr moved = first->getElementById("moved");
    second->getElementById("target")->appendChild(moved);
    EXPECT_EQ(checkTree(first), "");
    EXPECT_EQ(checkTree(second), "");
    EXPECT_EQ(second->querySelector("#moved"), moved);
    EXPECT_EQ(second->querySelector(".m"), moved);
    EXPECT_EQ(first->querySelector(".m"), nullptr) << "the old entry is no longer below the queried node";
    EXPECT_EQ(first->querySelectorAll("b").size(), 0u);
    EXPECT_TRUE(first->getElementById("d")->children.empty());
}

TEST(HtmlNode, ClearDetachesEveryChild)
{
    const HtmlNodePtr root = HtmlParser::parse("<ul id=u><li id=a class=c></li><li id=b></li></ul>");
    const HtmlNodePtr list = root->getElementById("u");
    const HtmlNodePtr a = root->getElementById("a");
    // Clearing has to do for each child what a single removal does: reset the parent and sibling
    // links and take the subtree out of the top's indexes. The test still holds a, so leftover
    // links on it would be visible.
    list->clear();
    EXPECT_TRUE(list->children.empty());
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_TRUE(a->nextSibling.expired());
    EXPECT_EQ(root->getElementById("a"), nullptr);
    EXPECT_EQ(root->querySelectorAll("li").size(), 0u);
    EXPECT_EQ(checkTree(root), "");
}

TEST(HtmlNode, InsertingANodeIntoItsOwnSubtreeIsRefused)
{
    const HtmlNodePtr root = HtmlParser::parse("<div id=outer><div id=inner></div></div>");
    const HtmlNodePtr outer = root->getElementById("outer");
    const HtmlNodePtr inner = root->getElementById("inner");
    // Taken before the four refused calls: inserting the parent, the node itself, the document
    // top, and the node itself by index. Accepting one of them would make a node its own ancestor,
    // and walks up to the root would not end.
    const std::string before = root->outerHTML();
    inner->appendChild(outer);
    inner->appendChild(inner);
    inner->appendChild(root);
    outer->insertChild(outer, 0);
    EXPECT_EQ(root->outerHTML(), before);
    EXPECT_EQ(inner->getParent(), outer);
    EXPECT_EQ(checkTree(root), "");
}

TEST(HtmlNode, MovingBackAndForthKeepsIndexListsBounded)
{
    const HtmlNodePtr root = HtmlParser::parse("<div id=a></div><div id=b></div><span id=n class=k></span>");
    const HtmlNodePtr a = root->getElementById("a");
    const HtmlNodePtr b = root->getElementById("b");
    const HtmlNodePtr n = root->getElementById("n");
    // Even steps move n under b and odd steps under a, so n changes parent every time and ends in
    // a after step 9999. If each move left a list entry behind for good, the lists would hold
    // about 10000 entries; staying under 64 shows that outdated ones get dropped along the way.
    for (int i = 0; i < 10000; ++i)
        (i % 2 ? a : b)->appendChild(n);
    EXPECT_LT(root->tagIndex.at("span").size(), 64u);
    EXPECT_LT(root->classIndex.at("k").size(), 64u);
    EXPECT_EQ(root->querySelectorAll(".k"), std::vector<HtmlNodePtr>{n});
    // In document order n, now inside a, would stand before b. The expected order puts it last,
    // since results follow the index and not the tree.
    EXPECT_EQ(root->querySelectorAll("div,span"), (std::vector<HtmlNodePtr>{a, b, n}));
    EXPECT_EQ(checkTree(root), "");
}

TEST(HtmlNode, QueriesNeedASharedNode)
{
    // This node lives on the stack and no shared_ptr owns it, so shared_from_this throws
    // std::bad_weak_ptr. Nodes have to come from HtmlNode::create before they are queried or
    // edited.
    HtmlNode standalone;
    EXPECT_THROW(standalone.querySelectorAll("a"), std::bad_weak_ptr);
    EXPECT_THROW(standalone.querySelector("a"), std::bad_weak_ptr);
    EXPECT_THROW(standalone.getRoot(), std::bad_weak_ptr);
    // The throw must come before the child list is touched, which the next check confirms.
    EXPECT_THROW(standalone.appendChild(element("a")), std::bad_weak_ptr);
    EXPECT_TRUE(standalone.children.empty()) << "a refused edit changes nothing";
}

TEST(HtmlNode, WidgetLinkDoesNotKeepTheWidgetAlive)
{
    const HtmlNodePtr node = element("div");
    std::shared_ptr<UIWidget> widget = std::make_shared<UIWidget>();
    widget->setHtmlNode(node);
    // Both directions are linked here: the widget is given the node, and the node gets a weak
    // reference back. With a strong one, resetting the local pointer below would leave the widget
    // alive.
    node->widget = widget;
    EXPECT_EQ(node->widget.lock(), widget);
    node->appendChild(element("span")); // reaches the widget's id upkeep
    const std::weak_ptr<UIWidget> watch = widget;
    widget.reset();
    EXPECT_TRUE(watch.expired()) << "the widget and its node would keep each other alive";
}

TEST(HtmlNode, DeepTreesParseWalkAndTearDown)
{
    // At this depth, one call frame per level would be likely to exhaust the stack, so parsing,
    // text collection, serialising, querying and destruction all have to work without recursion.
    constexpr int kDepth = 200000;
    std::string text;
    for (int i = 0; i < kDepth; ++i)
        text += "<div>";
    text += "x";
    HtmlNodePtr root = HtmlParser::parse(text);
    EXPECT_EQ(root->textContent(), "x");
    const std::string html = root->outerHTML();
    // The input leaves every div open; the parser closes them at the end of the text and the
    // writer adds the end tags. That is 1,000,001 characters in plus 200,000 times 6, or 2,200,001
    // out.
    EXPECT_EQ(html.size(), text.size() + std::string("</div>").size() * kDepth);
    EXPECT_EQ(root->querySelectorAll("div").size(), static_cast<size_t>(kDepth));
    EXPECT_EQ(HtmlParser::parse(html)->outerHTML(), html);
    HtmlNodePtr deepest = root;
    while (!deepest->children.empty())
        deepest = deepest->children.front();
    EXPECT_EQ(deepest->getRoot(), root);
    // The test now holds only the innermost node. Parent links do not own, so everything above it
    // is destroyed here and its parent must read as null instead of dangling.
    root.reset();
    EXPECT_EQ(deepest->getParent(), nullptr) << "the tree went away around the node still held";
}

TEST(HtmlNode, WriterTreesReadBackUnchanged)
{
    // Each seed checks two steps: the text written from a generated tree parses to that same tree,
    // and the parsed tree's own outerHTML parses to it again. Trees are compared by their dumps,
    // so the two writers may differ in spelling. The seed in the message is enough to repeat a
    // failure.
    for (unsigned seed = 1; seed <= 200; ++seed) {
        htmltest::RandomTrees trees(seed);
        const std::vector<htmltest::WNode> written = trees.document(40);
        const std::string text = htmltest::writeHtml(written);
        const HtmlNodePtr parsed = HtmlParser::parse(text);
        ASSERT_EQ(dumpDocument(parsed), htmltest::dumpWritten(written)) << "seed " << seed << ": " << text;
        ASSERT_EQ(checkTree(parsed), "");
        const HtmlNodePtr again = HtmlParser::parse(parsed->outerHTML());
        ASSERT_EQ(dumpDocument(again), dumpDocument(parsed)) << "seed " << seed << ": " << parsed->outerHTML();
        ASSERT_EQ(checkTree(again), "");
    }
}

TEST(HtmlNode, RandomEditsKeepLinksAndIndexesSound)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        htmltest::RandomTrees trees(seed);
        const HtmlNodePtr root = HtmlParser::parse(htmltest::writeHtml(trees.document(60)));
        // Collects every node of the parsed document with an explicit stack. These owning pointers
        // also keep nodes alive once edits detach them, so they can be picked again and reinserted
        // later.
        std::vector<HtmlNodePtr> nodes;
        std::vector<HtmlNodePtr> pending{root};
        while (!pending.empty()) {
            HtmlNodePtr node = pending.back();
            pending.pop_back();
            nodes.push_back(node);
            pending.insert(pending.end(), node->children.begin(), node->children.end());
        }
        std::mt19937 random(seed);
        // May pick any node, including the document top, text nodes, or the same node for target
        // and child. Calls that must be refused or do nothing are thus part of the mix.
        const auto any = [&] { return nodes[random() % nodes.size()]; };
        for (int step = 0; step < 300; ++step) {
            const HtmlNodePtr target = any();
            const HtmlNodePtr child = any();
            switch (random() % 10) {
            case 0:
                // A target without children is asked to remove an unrelated node, which has to be
                // a no-op.
                target->removeChild(target->children.empty() ? child
                                                             : target->children[random() % target->children.size()]);
                break;
            case 1:
                // Runs in about one step out of forty, since clearing more often would soon leave
                // mostly single detached nodes to edit.
                if (random() % 4 == 0)
                    target->clear();
                break;
            case 2:
                target->unindexSubtree(child);
                break;
            default:
                // The index runs from 0 to size + 1, so both appending and one position past the
                // end occur. For a target with 3 children the choices are 0 to 4.
                target->insertChildAt(child, random() % (target->children.size() + 2));
                break;
            }
            // Detached subtrees become trees of their own, so after each step every node without a
            // parent is checked as a top, not only the original document.
            for (const HtmlNodePtr& node : nodes) {
                if (!node->getParent()) {
                    ASSERT_EQ(checkTree(node), "") << "seed " << seed << " step " << step;
                }
            }
            // The original root may itself have been moved below another node by now. Its queries
            // must still return only nodes within it, whatever outdated entries the index lists
            // hold.
            for (const HtmlNodePtr& found : root->querySelectorAll("*, .alpha, #x, div"))
                ASSERT_TRUE(css::detail::isInsideScope(found.get(), root.get())) << "found outside the queried node";
        }
    }
}

TEST(HtmlNode, AnElementPutBackAfterItsRemovalIsListedLast)
{
    const HtmlNodePtr root = HtmlParser::parse("<div id=list><p id=a class=k></p><p id=b class=k></p></div>");
    const HtmlNodePtr other = HtmlParser::parse("<section id=away></section>");
    const HtmlNodePtr list = root->getElementById("list");
    const HtmlNodePtr a = root->getElementById("a");
    list->removeChild(a);
    EXPECT_EQ(idsOf(root->querySelectorAll(".k")), "b");
    // Removal drops the entry of a and insertion adds a new one at the end. The children are now
    // a, b again, but the list reads b, a.
    list->insertChildAt(a, 0);
    EXPECT_EQ(idsOf(root->querySelectorAll(".k")), "b a") << "candidates come in index order, not document order";
    EXPECT_EQ(idsOf(root->querySelectorAll("p")), "b a");
    // Taken out again, away to another tree and back: still one entry, at the end.
    list->removeChild(a);
    other->getElementById("away")->appendChild(a);
    // The b element is already in the list, and appending it again must not put it behind a in the
    // results. The other tree must in turn stop reporting a, although a was listed there for a
    // while.
    list->appendChild(root->getElementById("b"));
    list->insertChildAt(a, 0);
    EXPECT_EQ(idsOf(root->querySelectorAll(".k")), "b a");
    EXPECT_EQ(idsOf(other->querySelectorAll(".k")), "");
    EXPECT_EQ(checkTree(root), "");
}

// The tag and class lists of every top after random edits over two documents, compared after each
// edit with lists kept the plain way (entries appended in the edits' walk order, a removed subtree's
// entries erased at once). Lists are compared as their readers see them: live elements inside the
// top's tree, first entry of each.
TEST(HtmlNode, IndexListsReadAsPlainlyKeptOnesAfterManyRemovals)
{
    using Lists = std::map<std::string, std::vector<HtmlNodeWeakPtr>>;
    // The model of one top's indexes, with lower-cased tag names and class names as keys, filled
    // by the helpers below and compared with the real lists.
    struct Kept
    {
        Lists tags;
        Lists classes;
    };
    // Reduces a list to what a reader would get from it, so the real list may carry expired, moved
    // or repeated entries without failing the comparison. With entries a, b, a the result is a, b:
    // the first occurrence decides the position.
    const auto seen = [](const HtmlNode& top, const std::vector<HtmlNodeWeakPtr>& list) {
        std::vector<const HtmlNode*> out;
        for (const HtmlNodeWeakPtr& ref : list) {
            const HtmlNodePtr node = ref.lock();
            if (node && node->isElement() && css::detail::isInsideScope(node.get(), &top) &&
                std::find(out.begin(), out.end(), node.get()) == out.end())
                out.push_back(node.get());
        }
        return out;
    };
    // Visits a node before its children and takes the last child first, because the stack is
    // popped from the back: a top with children 1 and 2 gives top, 2, 1. The appended model
    // entries rely on this order matching the one used by the real insertion.
    const auto walk = [](const HtmlNodePtr& top, const auto& visit) {
        std::vector<HtmlNodePtr> pending{top};
        while (!pending.empty()) {
            const HtmlNodePtr node = pending.back();
            pending.pop_back();
            visit(node);
            pending.insert(pending.end(), node->children.begin(), node->children.end());
        }
    };
    const auto tagOf = [](const HtmlNode& node) { return htmlLowered(node.tag); };

    for (unsigned seed = 1; seed <= 30; ++seed) {
        htmltest::RandomTrees trees(seed);
        const std::vector<HtmlNodePtr> documents{HtmlParser::parse(htmltest::writeHtml(trees.document(80))),
                                                 HtmlParser::parse(htmltest::writeHtml(trees.document(40)))};
        // Keyed by raw address, which stays valid because the nodes vector owns every node for the
        // whole seed. A top seen for the first time gets empty lists through operator[].
        std::map<const HtmlNode*, Kept> kept;
        std::vector<HtmlNodePtr> nodes;
        for (const HtmlNodePtr& document : documents) {
            // The model starts as a copy of the lists the parser built, so the comparison covers
            // what the edits do to them, not how parsing filled them.
            Kept& lists = kept[document.get()];
            for (const auto& [key, list] : document->tagIndex)
                lists.tags[key].assign(list.begin(), list.end());
            for (const auto& [key, list] : document->classIndex)
                lists.classes[key].assign(list.begin(), list.end());
            walk(document, [&nodes](const HtmlNodePtr& node) { nodes.push_back(node); });
        }
        const auto keepAppended = [&](const HtmlNodePtr& root, const HtmlNodePtr& top) {
            walk(top, [&](const HtmlNodePtr& node) {
                if (!node->isElement())
                    return;
                // Elements with an empty tag or the tag "root" are not listed by tag, but their
                // classes are still recorded below.
                if (const std::string tag = tagOf(*node); !tag.empty() && tag != "root")
                    kept[root.get()].tags[tag].push_back(node);
                for (const std::string& name : node->classes)
                    kept[root.get()].classes[name].push_back(node);
            });
        };
        // Erases each entry of the subtree under every key at once. Since the nodes are still
        // owned by the test, locking a reference gives the address to compare.
        const auto keepRemoved = [&](const HtmlNodePtr& root, const HtmlNodePtr& top) {
            std::vector<const HtmlNode*> gone;
            walk(top, [&gone](const HtmlNodePtr& node) { gone.push_back(node.get()); });
            const auto erase = [&gone](Lists& lists) {
                for (auto& [key, list] : lists)
                    std::erase_if(list, [&gone](const HtmlNodeWeakPtr& ref) {
                        return std::find(gone.begin(), gone.end(), ref.lock().get()) != gone.end();
                    });
            };
            erase(kept[root.get()].tags);
            erase(kept[root.get()].classes);
        };
        // Tells whether inserting node under the second argument would form a cycle. It climbs
        // from that argument upwards and counts the argument itself as a match.
        const auto isSelfOrAncestor = [](const HtmlNodePtr& node, HtmlNodePtr of) {
            for (; of; of = of->getParent())
                if (of == node)
                    return true;
            return false;
        };

        std::mt19937 random(seed);
        const auto any = [&] { return nodes[random() % nodes.size()]; };
        for (int step = 0; step < 400; ++step) {
            const HtmlNodePtr target = any();
            // Read before the edit, since this is the top whose lists the edit changes.
            const HtmlNodePtr root = target->getRoot();
            // Kinds 0 to 3 remove a child, 4 clears in a third of its draws, and 5 takes a subtree
            // out of the indexes. All others insert, as do 0 to 3 when the target has no children
            // and 4 when it does not clear.
            const unsigned kind = random() % 10;
            if (kind < 4 && !target->children.empty()) {
                const HtmlNodePtr child = target->children[random() % target->children.size()];
                keepRemoved(root, child);
                target->removeChild(child);
            } else if (kind == 4 && random() % 3 == 0) {
                for (const HtmlNodePtr& child : std::vector<HtmlNodePtr>(target->children))
                    keepRemoved(root, child);
                target->clear();
            } else if (kind == 5) {
                const HtmlNodePtr node = any();
                // The model is only changed for a node of the target's own tree, so the real call
                // is limited to that case too.
                if (node->getRoot() == root) {
                    keepRemoved(root, node);
                    target->unindexSubtree(node);
                }
            } else {
                const HtmlNodePtr child = any();
                // The real insertion refuses these, so the model must not append entries for them
                // either.
                if (isSelfOrAncestor(child, target))
                    continue;
                // An insertion that moves a node appends entries without erasing the old ones.
                // Moving a within its tree turns a, b into a, b, a, which still reads a, b,
                // whereas removing it first gives b, a.
                target->insertChildAt(child, random() % (target->children.size() + 2));
                // The inserted node is no longer a top, so lists it kept for itself are dropped
                // and its whole subtree is recorded at the new root.
                kept[child.get()] = {};
                keepAppended(root, child);
            }
            for (const HtmlNodePtr& top : nodes) {
                if (top->getParent())
                    continue;
                const Kept& plain = kept[top.get()];
                const auto compare = [&](const std::unordered_map<std::string, HtmlIndexList>& index,
                                         const Lists& lists, const char* what) {
                    // Gathers the keys of both sides, so a list present on one side alone is
                    // compared with an empty one instead of being skipped.
                    std::map<std::string, bool> keys;
                    for (const auto& entry : index)
                        keys[entry.first] = true;
                    for (const auto& entry : lists)
                        keys[entry.first] = true;
                    for (const auto& [key, unused] : keys) {
                        const auto real = index.find(key);
                        const auto model = lists.find(key);
                        const auto a = real == index.end() ? std::vector<const HtmlNode*>{} : seen(*top, real->second);
                        const auto b = model == lists.end() ? std::vector<const HtmlNode*>{} : seen(*top, model->second);
                        ASSERT_EQ(a, b) << what << " list '" << key << "', seed " << seed << " step " << step;
                    }
                };
                compare(top->tagIndex, plain.tags, "tag");
                compare(top->classIndex, plain.classes, "class");
                ASSERT_EQ(checkTree(top), "") << "seed " << seed << " step " << step;
            }
        }
    }
}

TEST(HtmlNode, OnlyATopThatListedItsWholeTreeSaysSo)
{
    HtmlNodePtr root = HtmlParser::parse("<div id=a><b id=b></b></div><p id=c></p><i id=d></i>");
    const HtmlNodePtr a = root->getElementById("a");
    const HtmlNodePtr c = root->getElementById("c");
    const HtmlNodePtr d = root->getElementById("d");
    // Built by hand from a new node, so its em child was recorded in its own indexes when it was
    // appended. That is why a created top can answer true as a parsed one does.
    const HtmlNodePtr fresh = element("span");
    fresh->appendChild(element("em"));
    EXPECT_TRUE(root->indexesWholeTree());
    EXPECT_TRUE(fresh->indexesWholeTree()) << "its children came in through the edits";
    EXPECT_FALSE(a->indexesWholeTree()) << "not a top";
    root->removeChild(a);
    EXPECT_FALSE(a->indexesWholeTree()) << "its elements were listed on the document";
    // Joining the document moves the listing of this subtree to the document's top. Taking it out
    // again does not rebuild its own lists, so the earlier true turns into false.
    root->getElementById("c")->appendChild(fresh);
    c->removeChild(fresh);
    EXPECT_FALSE(fresh->indexesWholeTree());
    // Destroys the document while c and d are still held. They become tops without any removal
    // call, yet must not claim indexes they never filled.
    root.reset();
    EXPECT_EQ(c->getParent(), nullptr);
    EXPECT_FALSE(c->indexesWholeTree()) << "left by its parent";
    EXPECT_FALSE(d->indexesWholeTree());
}

TEST(HtmlNode, SiblingLinksFollowTheChildrenAfterTheirParentDied)
{
    // Rows that outlive their parent, as a fragment's rows held by their widgets do.
    const HtmlNodePtr root = HtmlParser::parse("<ul id=list><li id=x></li></ul>");
    const HtmlNodePtr list = root->getElementById("list");
    const HtmlNodePtr one = element("li", "one");
    const HtmlNodePtr two = element("li", "two");
    const HtmlNodePtr three = element("li", "three");
    std::weak_ptr<HtmlNode> gone;
    {
        // The only owner of the ol is this local, so it dies at the closing brace while the three
        // rows live on. Its end has to clear their links to one another, or two would still name
        // one and three as neighbours.
        const HtmlNodePtr dying = element("ol");
        for (const HtmlNodePtr& row : {one, two, three})
            dying->appendChild(row);
        gone = dying;
    }
    ASSERT_TRUE(gone.expired());
    for (const HtmlNodePtr& row : {one, two, three}) {
        EXPECT_TRUE(row->prevSibling.expired()) << row->getAttr("id");
        EXPECT_TRUE(row->nextSibling.expired()) << row->getAttr("id");
    }

    struct Case
    {
        const char* name;
        HtmlNodePtr parent;
        HtmlNodePtr child;
        size_t index;
    };
    const HtmlNodePtr empty = element("div");
    // The cases build on each other: list goes from x to two, x and then to two, x, three, while
    // one lands alone in another parent. The former neighbours thus end up apart or in new
    // positions, where a leftover sibling link would show.
    const Case cases[] = {
        {"inserted first", list, two, 0},
        {"appended", list, three, 99},
        {"into an empty parent", empty, one, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.parent->insertChildAt(c.child, c.index);
        EXPECT_EQ(checkTree(c.parent->getRoot()), "");
    }
    EXPECT_EQ(childIds(*list), "twoxthree");
    // Only a row of this list stands before another one of it.
    EXPECT_TRUE(root->querySelectorAll("#one + li, #two + li:not(#x), li + #two").empty());
    // The adjacent-sibling selectors follow the new order: x stands right after two, and three
    // right after x.
    EXPECT_EQ(idsOf(root->querySelectorAll("#two + li, #x + li")), "x three");
}
