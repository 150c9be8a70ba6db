// A query on a node finds what it finds in the same order whichever road gathers the candidates: the
// subtree walk that serves a small subtree against the reading of the top's whole index list, on
// random trees edited every way the tree allows and random selectors of every kind the parser reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "html/cssselector.h"
#include "html/htmlparser.h"
#include "htmltrees.h"

namespace {

// The candidates of a query read from the whole of the top's id, class and tag indexes, as every query
// gathered them before small subtrees were walked instead.
void candidatesFromTheLists(const HtmlNodePtr& node, const css::ParsedSelector& steps, std::vector<HtmlNodePtr>& out)
{
    using namespace css::detail;
    const auto walk = [&node](auto&& take) {
        std::vector<HtmlNodePtr> pending{node};
        while (!pending.empty()) {
            HtmlNodePtr at = std::move(pending.back());
            pending.pop_back();
            pending.insert(pending.end(), at->children.begin(), at->children.end());
            take(std::move(at));
        }
    };
    const css::CompoundSelector& subject = steps.front().compound;
    if (hasNodeTypePseudoClass(subject)) {
        walk([&out](HtmlNodePtr found) {
            if ((found->isElement() || found->type == HtmlNodeType::Text) && isInsideScope(found.get(), queryScope))
                out.push_back(std::move(found));
        });
        return;
    }
    if (!subject.id.empty()) {
        HtmlNodePtr found = node->getElementById(subject.id);
        if (found && isInsideScope(found.get(), queryScope))
            out.push_back(std::move(found));
        return;
    }
    const bool typed = !subject.tag.empty() && subject.tag != "*";
    const HtmlNodePtr root = node->getRoot();
    ScopeTest scope(queryScope);
    if (!subject.classes.empty()) {
        if (const auto it = root->classIndex.find(subject.classes.front()); it != root->classIndex.end()) {
            const size_t first = out.size();
            takeIndexed(it->second, scope, out);
            if (out.size() > first) {
                if (typed)
                    out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                                             [&subject](const HtmlNodePtr& found) { return found->tag != subject.tag; }),
                              out.end());
                return;
            }
        }
    }
    if (typed) {
        if (const auto it = root->tagIndex.find(htmlLowered(subject.tag)); it != root->tagIndex.end()) {
            const size_t first = out.size();
            takeIndexed(it->second, scope, out);
            if (out.size() > first)
                return;
        }
    }
    walk([&out](HtmlNodePtr found) {
        if (found->isElement())
            out.push_back(std::move(found));
    });
}

std::vector<HtmlNodePtr> queryByTheLists(const HtmlNodePtr& node, const std::string& selectors)
{
    return css::detail::selectAll(node, selectors, [&node](const css::ParsedSelector& steps, std::vector<HtmlNodePtr>& out) {
        candidatesFromTheLists(node, steps, out);
    });
}

// Selectors of every kind the parser reads, over the names the random trees use, most subjects with a
// class or a type so that the index roads are taken.
class RandomSelectors
{
public:
    explicit RandomSelectors(unsigned seed) : m_random(seed) {}

    std::string list()
    {
        std::string out = selector();
        for (size_t n = pick(3); n > 0 && pick(3) == 0; --n)
            out += pick(2) ? ", " : ",";
        for (size_t n = pick(2); n > 0; --n)
            out += ", " + selector();
        return out;
    }

private:
    size_t pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(m_random); }

    template<size_t N>
    const char* any(const char* const (&names)[N])
    {
        return names[pick(N)];
    }

    std::string compound(bool subject)
    {
        static const char* const kTags[] = {"div", "span", "section", "a", "b", "em", "ul", "nav", "custom-tag",
                                            "h1", "DIV", "Span", "*", "li"};
        static const char* const kWords[] = {"alpha", "beta", "x", "y-z", "42", "a_b", "none"};
        static const char* const kAttributes[] = {"id", "class", "title", "data-v", "disabled", "TITLE"};
        static const char* const kOps[] = {"", "=", "~=", "^=", "$=", "*=", "|="};
        static const char* const kPseudo[] = {
            "first-child", "last-child", "only-child", "nth-child(2n+1)", "nth-child(odd)", "nth-child(-n+2)",
            "nth-last-child(2)", "nth-of-type(1)", "nth-last-of-type(even)", "first-of-type", "last-of-type",
            "only-of-type", "empty", "not(.x)", "not(:first-child)", "is(div, .alpha)", "where(span, #beta)",
            "has(> .beta)", "has(b)", "scope", "root", "hover", "focus", "enabled", "disabled", "checked",
            "nodes", "First-Child"};
        std::string out;
        const size_t shape = pick(subject ? 10 : 6);
        if (shape < 4 || shape >= 7)
            out += any(kTags);
        if (shape == 1 || shape == 4 || shape >= 7)
            for (size_t n = 1 + pick(4) / 3; n > 0; --n)
                out += std::string(".") + any(kWords);
        if (shape == 5 || (shape == 2 && pick(3) == 0))
            out += std::string("#") + any(kWords);
        if (shape == 6 || pick(5) == 0) {
            const std::string op = any(kOps);
            out += std::string("[") + any(kAttributes) + (op.empty() ? "" : op + any(kWords)) + "]";
        }
        if (shape == 3 || pick(6) == 0)
            out += std::string(":") + any(kPseudo);
        return out.empty() ? "*" : out;
    }

    std::string selector()
    {
        static const char* const kCombinators[] = {" ", " > ", " + ", " ~ ", ">", "~"};
        if (pick(2) == 0)
            return compound(true);
        std::string out = compound(false);
        for (size_t n = pick(3) / 2; n > 0; --n)
            out += std::string(any(kCombinators)) + compound(false);
        if (pick(4) == 0)
            out = any(kCombinators) + out;
        return out + (pick(2) ? " " + compound(true) : std::string(any(kCombinators)) + compound(true));
    }

    std::mt19937 m_random;
};

std::string describe(const std::vector<HtmlNodePtr>& nodes)
{
    std::string out;
    for (const HtmlNodePtr& node : nodes)
        out += (out.empty() ? "" : " ") + htmltest::dump(*node).substr(0, 40);
    return out;
}

void walkInto(const HtmlNodePtr& top, std::vector<HtmlNodePtr>& nodes)
{
    std::vector<HtmlNodePtr> pending{top};
    while (!pending.empty()) {
        HtmlNodePtr node = std::move(pending.back());
        pending.pop_back();
        pending.insert(pending.end(), node->children.begin(), node->children.end());
        nodes.push_back(std::move(node));
    }
}

std::string ids(const std::vector<HtmlNodePtr>& nodes)
{
    std::string out;
    for (const HtmlNodePtr& node : nodes)
        out += (out.empty() ? "" : " ") + node->getAttr("id");
    return out;
}

HtmlNodePtr byId(const HtmlNodePtr& root, const std::string& id)
{
    return root->getElementById(id);
}

// A row of a list long enough that a query on the row walks it, after each kind of edit: the order is
// the order the row's elements entered the lists, however they came there.
struct RowEdit
{
    const char* name;
    void (*edit)(const HtmlNodePtr& root);
    const char* found;
};

const RowEdit kRowEdits[] = {
    {"as parsed", [](const HtmlNodePtr&) {}, "b1 b2"},
    {"removed and put back at the end",
     [](const HtmlNodePtr& root) {
         const HtmlNodePtr b1 = byId(root, "b1");
         byId(root, "r1")->removeChild(b1);
         byId(root, "r1")->appendChild(b1);
     },
     "b2 b1"},
    {"moved inside the tree keeps its first entry",
     [](const HtmlNodePtr& root) {
         const HtmlNodePtr b1 = byId(root, "b1");
         byId(root, "r2")->appendChild(b1);
         byId(root, "r1")->appendChild(b1);
     },
     "b1 b2"},
    {"a fragment's nodes appended",
     [](const HtmlNodePtr& root) {
         const HtmlNodePtr fragment = HtmlParser::parse("<b class=k id=n1></b><b class=k id=n2></b>");
         for (const HtmlNodePtr& node : fragment->releaseChildren())
             byId(root, "r1")->appendChild(node);
     },
     "b1 b2 n1 n2"},
    {"a subtree appended enters later siblings first",
     [](const HtmlNodePtr& root) {
         byId(root, "r1")->appendChild(HtmlParser::parse("<i><b class=k id=n1></b><b class=k id=n2></b></i>")->children[0]);
     },
     "b1 b2 n2 n1"},
    {"away to another tree and back",
     [](const HtmlNodePtr& root) {
         const HtmlNodePtr other = HtmlParser::parse("<p id=away></p>");
         const HtmlNodePtr b1 = byId(root, "b1");
         other->children[0]->appendChild(b1);
         byId(root, "r1")->appendChild(b1);
     },
     "b1 b2"},
    {"taken out of the indexes by name",
     [](const HtmlNodePtr& root) { root->unindexSubtree(byId(root, "b1")); }, "b2"},
};

TEST(SelectorQueryRoads, ARowFindsItsElementsInTheOrderTheyEnteredTheLists)
{
    for (const RowEdit& edit : kRowEdits) {
        std::string text = "<ul><li id=r1><b class=k id=b1></b><b class=k id=b2></b></li>";
        for (int i = 2; i <= 40; ++i)
            text += "<li id=r" + std::to_string(i) + "><b class=k></b><b class=k></b></li>";
        const HtmlNodePtr root = HtmlParser::parse(text + "</ul>");
        edit.edit(root);
        const HtmlNodePtr row = byId(root, "r1");
        for (const char* selector : {".k", "b", "li b.k", "b:not(#none)"}) {
            EXPECT_EQ(ids(row->querySelectorAll(selector)), edit.found) << edit.name << ": " << selector;
            EXPECT_EQ(ids(queryByTheLists(row, selector)), edit.found) << edit.name << ": " << selector;
        }
    }
}

TEST(SelectorQueryRoads, TheSubtreeWalkFindsWhatTheListsFindInTheirOrder)
{
    int compared = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        htmltest::RandomTrees trees(seed);
        // One long document, as a page of many rows, and a small one that nodes move to and from.
        std::vector<HtmlNodePtr> tops{HtmlParser::parse(htmltest::writeHtml(trees.document(300))),
                                      HtmlParser::parse(htmltest::writeHtml(trees.document(30)))};
        std::vector<HtmlNodePtr> nodes;
        for (const HtmlNodePtr& top : tops)
            walkInto(top, nodes);
        RandomSelectors selectors(seed);
        std::mt19937 random(seed);
        const auto anyNode = [&] { return nodes[random() % nodes.size()]; };
        const auto isSelfOrAncestor = [](const HtmlNodePtr& node, HtmlNodePtr of) {
            for (; of; of = of->getParent())
                if (of == node)
                    return true;
            return false;
        };
        // A node that leaves its tree for another keeps its entries in the old top's lists: the first
        // steps keep every move inside its tree, as a page that edits itself does, the later ones do not.
        const auto leavesItsTree = [](const HtmlNodePtr& node, const HtmlNodePtr& to) {
            return node->getParent() && node->getRoot() != to->getRoot();
        };
        for (int step = 0; step < 150; ++step) {
            const bool mixing = step >= 100;
            const HtmlNodePtr target = anyNode();
            const unsigned kind = random() % 12;
            if (kind < 2 && !target->children.empty()) {
                target->removeChild(target->children[random() % target->children.size()]);
            } else if (kind == 2 && random() % 4 == 0) {
                target->clear();
            } else if (kind == 3) {
                const HtmlNodePtr node = anyNode();
                if (node->getRoot() == target->getRoot())
                    target->unindexSubtree(node);
            } else if (kind == 4 && target->isElement()) {
                // A row appended as a script appends one: a parsed fragment's nodes moved in.
                const HtmlNodePtr fragment = HtmlParser::parse(htmltest::writeHtml(trees.document(6)));
                const std::vector<HtmlNodePtr> released = fragment->releaseChildren();
                for (const HtmlNodePtr& node : released) {
                    target->appendChild(node);
                    walkInto(node, nodes);
                }
            } else if (kind == 5 && mixing && !target->children.empty()) {
                // Taken out all at once and put back, or moved to another node.
                const std::vector<HtmlNodePtr> released = target->releaseChildren();
                const HtmlNodePtr to = random() % 2 || !mixing ? target : anyNode();
                for (const HtmlNodePtr& node : released)
                    if (!isSelfOrAncestor(node, to))
                        to->insertChildAt(node, random() % (to->children.size() + 1));
            } else if (kind >= 6 && target->isElement()) {
                const HtmlNodePtr child = anyNode();
                if (!isSelfOrAncestor(child, target) && (mixing || !leavesItsTree(child, target)))
                    target->insertChildAt(child, random() % (target->children.size() + 2));
            }
            for (int query = 0; query < 12; ++query) {
                // Mostly a node a few levels up from a random one: a row, a list, a detached top.
                HtmlNodePtr from = query == 0 ? target->getRoot() : anyNode();
                for (unsigned up = random() % 4; up > 0 && from->getParent(); --up)
                    from = from->getParent();
                const std::string text = selectors.list();
                const std::vector<HtmlNodePtr> expected = queryByTheLists(from, text);
                const std::vector<HtmlNodePtr> found = from->querySelectorAll(text);
                ASSERT_EQ(describe(found), describe(expected))
                    << "seed " << seed << " step " << step << ": '" << text << "' on " << htmltest::dump(*from).substr(0, 80);
                ASSERT_EQ(found, expected) << "seed " << seed << " step " << step << ": '" << text << "'";
                ASSERT_EQ(from->querySelector(text), expected.empty() ? nullptr : expected.front())
                    << "seed " << seed << " step " << step << ": '" << text << "'";
                compared += expected.empty() ? 0 : 1;
            }
        }
    }
    // The selectors find something often enough for the orders to be compared at all.
    EXPECT_GT(compared, 2000);
}

} // namespace
