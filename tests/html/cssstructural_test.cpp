// Structural pseudo-classes and sibling combinators against a table of pages and edits: every query's
// matches, in result order, recorded once and held fixed, so that faster position lookups answer
// exactly as the sibling walks did, also after nodes were inserted, removed and moved between queries
// (cached positions included).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "html/htmlparser.h"

namespace {

// A missing id is recorded as a non-fatal failure and null is still returned, so a caller that can
// carry on without the element has to test the result, as the twin comparison further down does.
HtmlNodePtr byId(const HtmlNodePtr& root, const std::string& id)
{
    HtmlNodePtr found = root->getElementById(id);
    if (!found)
        ADD_FAILURE() << "no element " << id;
    return found;
}

// An element without an id shows up by its tag, so an unexpected match is visible in the joined
// text instead of leaving a blank.
std::string label(const HtmlNodePtr& node)
{
    const std::string id = node->getAttr("id");
    return id.empty() ? node->tag : id;
}

std::string joined(const std::vector<std::string>& labels)
{
    std::string out;
    // The separator goes in only once something has been written: {"a", "b"} gives "a b", and no
    // labels give "", which is how the tables below write "no match".
    for (const std::string& one : labels)
        out += (out.empty() ? "" : " ") + one;
    return out;
}

// Keeps the order and any repeats of querySelectorAll, so an element returned twice is listed
// twice and fails the comparison.
std::vector<std::string> labels(const HtmlNodePtr& scope, const std::string& selectors)
{
    std::vector<std::string> out;
    for (const HtmlNodePtr& node : scope->querySelectorAll(selectors))
        out.push_back(label(node));
    return out;
}

std::string matches(const HtmlNodePtr& scope, const std::string& selectors)
{
    return joined(labels(scope, selectors));
}

// Sorted, whatever order the indexes hand the matches out in.
std::string sortedMatches(const HtmlNodePtr& scope, const std::string& selectors)
{
    std::vector<std::string> found = labels(scope, selectors);
    // The labels are sorted before joining. An edited tree may list the same matches in another
    // order than a fresh one: the recorded "a b n" below has the inserted n last although it
    // stands ahead of b.
    std::sort(found.begin(), found.end());
    return joined(found);
}

using Edit = std::function<void(const HtmlNodePtr& root)>;

// One step: an edit, or a query on the element of that id (the root when empty) and what it found.
struct Step
{
    // Empty for a query; the test loop tells the two kinds of step apart by this alone.
    Edit edit;
    std::string scope;
    std::string selectors;
    // Labels separated by single spaces, in result order; an empty string requires that nothing
    // matches.
    std::string expected;
};

// The scope comes last here, unlike in Step, so that it can default to the root.
Step query(std::string selectors, std::string expected, std::string scope = {})
{
    return {nullptr, std::move(scope), std::move(selectors), std::move(expected)};
}

Step edit(Edit change) { return {std::move(change), {}, {}, {}}; }

// The steps run in order on one tree parsed from the page, so each expectation depends on all the
// edits above it, and queries placed before an edit give cached positions a chance to go stale.
struct Case
{
    std::string name;
    std::string page;
    std::vector<Step> steps;
};

// Moves the element to position index of the parent's children (counted after it left its place).
Edit move(std::string id, std::string parent, size_t index)
{
    // Captures by value because the edit is stored in a table and runs long after this call
    // returned. Both ids are looked up when it runs, so they may name elements that earlier edits
    // inserted or moved. An index past the end puts the element last: move("a", "u", 100) makes a
    // the last child.
    return [=](const HtmlNodePtr& root) { byId(root, parent)->insertChild(byId(root, id), index); };
}

Edit removal(std::string id)
{
    return [=](const HtmlNodePtr& root) {
        // Holds its own reference, so the node stays alive while its parent lets go of it.
        const HtmlNodePtr node = byId(root, id);
        node->getParent()->removeChild(node);
    };
}

// Inserts the top-level nodes of the markup, text included, as consecutive children starting at
// index.
Edit insertion(std::string parent, size_t index, std::string html)
{
    return [=](const HtmlNodePtr& root) {
        const HtmlNodePtr fragment = HtmlParser::parse(html);
        // A copy of the list, so the loop does not walk the fragment's own children while
        // insertChild gives them a new parent.
        const std::vector<HtmlNodePtr> nodes = fragment->children;
        size_t at = index;
        // Advancing the index keeps the markup's order: two nodes inserted at 2 go to 2 and 3,
        // where a fixed index would reverse them.
        for (const HtmlNodePtr& node : nodes)
            byId(root, parent)->insertChild(node, at++);
    };
}

// Structural positions count elements only, so text, blank and comment take no place: a 1, b 2, p
// 3, c 4, q 5, d 6. Among the li alone a, b, c, d are 1 to 4. Must stay above kCases, which copies
// it during static initialisation.
const std::string kList = "<ul id=u>text<li id=a></li><li id=b class=x></li><!--c--><p id=p></p>"
                          "<li id=c class=x></li> <p id=q></p><li id=d></li></ul>";

// With the places above, li:nth-child(2n+1) finds just a, since 3 and 5 are p elements, and
// li:nth-last-child(odd) finds d, c and b at 1, 3 and 5 from the end. The node returned by the
// parser is not itself a match: :first-child gives u and a.
const std::vector<Case> kCases = {
    {"EveryStructuralPseudoClassOnAMixedList",
     kList,
     {
         query("li:first-child", "a"),
         query("li:last-child", "d"),
         query(":first-child", "u a"),
         query(":last-child", "u d"),
         query("li:only-child", ""),
         query("ul:only-child", "u"),
         query("li:first-of-type", "a"),
         query("li:last-of-type", "d"),
         query("p:first-of-type", "p"),
         query("p:last-of-type", "q"),
         query("p:only-of-type", ""),
         query("li:nth-child(2n+1)", "a"),
         query("li:nth-child(even)", "b c d"),
         query("li:nth-child(-n+3)", "a b"),
         query("li:nth-last-child(1)", "d"),
         query("li:nth-last-child(odd)", "b c d"),
         query(":nth-child(3)", "p"),
         query("li:nth-of-type(2)", "b"),
         query("li:nth-of-type(n+3)", "c d"),
         query("li:nth-last-of-type(2)", "c"),
         query("p:nth-last-of-type(1)", "q"),
         query("li:empty", "a b c d"),
         query("ul:empty", ""),
         query(":root", ""),
         query("li:not(:first-child):not(:last-child)", "b c"),
         query("li:is(:nth-child(2), :last-of-type)", "b d"),
         query("ul:has(li:nth-child(6))", "u"),
         query("ul:has(li:nth-child(7))", ""),
     }},
    {"CombinatorsWithStructure",
     kList,
     {
         query("li + li", "b"),
         query("li + p", "p q"),
         query("p + li", "c d"),
         query(".x ~ li", "c d"),
         query(".x ~ .x", "c"),
         query("ul > li:last-child", "d"),
         query("ul > :nth-child(2)", "b"),
         query("li:first-child ~ p", "p q"),
         query("li:nth-of-type(2) + p", "p"),
         query("li:first-child + li:nth-child(2)", "b"),
         query("ul li:nth-last-child(2)", ""),
     }},
    {"EditsMoveTheFirstAndLastElements",
     kList,
     {
         query("li:first-child", "a"),
         query("li:last-child", "d"),
         edit(move("d", "u", 0)),
         query("li:first-child", "d"),
         query("li:last-child", ""),
         query("p:last-child", "q"),
         query("li:first-of-type", "d"),
         query("li:last-of-type", "c"),
         query("li + li", "a b"),
         edit(removal("q")),
         query("p:last-of-type", "p"),
         query(":last-child", "u c"),
         edit(insertion("u", 2, "<li id=n></li>")),
         query("li:first-child", "d"),
         query("li + li", "a b n"),
         query(".x ~ li", "c"),
     }},
    {"CachedPositionsAcrossEdits",
     kList,
     {
         query("li:nth-child(2)", "b"),
         query("li:nth-of-type(3)", "c"),
         edit(insertion("u", 0, "<li id=n></li>")),
         query("li:nth-child(1)", "n"),
         query("li:nth-child(2)", "a"),
         query("li:nth-last-child(1)", "d"),
         query("li:nth-of-type(1)", "n"),
         query("li:first-of-type", "n"),
         query("li:last-of-type", "d"),
         query("li:first-child", "n"),
         edit(move("a", "u", 100)),
         query("li:nth-child(1)", "n"),
         query("li:last-child", "a"),
         query("li:last-of-type", "a"),
         query("li:nth-last-child(1)", "a"),
         edit(removal("n")),
         query("li:nth-child(1)", "b"),
         query("li:first-child", "b"),
         query("li:first-of-type", "b"),
         query("li:nth-of-type(1)", "b"),
     }},
    {"NodesMovedBetweenParents",
     "<div id=top><ol id=o><li id=a></li><li id=b></li></ol><ol id=k><li id=c></li></ol></div>",
     {
         query("li:only-child", "c"),
         query("ol > li:last-child", "b c"),
         query("ol:nth-child(2) > li", "c"),
         edit(move("b", "k", 0)),
         query("li:only-child", "a"),
         query("li:first-child", "a b"),
         query("li:last-child", "a c"),
         query("li:nth-child(2)", "c"),
         query("li:nth-of-type(1)", "a b"),
         query("li + li", "c"),
         edit(move("k", "top", 0)),
         query("ol:first-child > li", "b c"),
         query("ol:nth-child(1) > li", "b c"),
         query("ol:last-child li", "a"),
         query("li:nth-child(1)", "a", "o"),
     }},
    {"ClearedAndRefilledList",
     "<ul id=u><li id=a></li><li id=b></li><li id=c></li></ul>",
     {
         query("li:nth-last-child(2)", "b"),
         query("li:last-of-type", "c"),
         edit([](const HtmlNodePtr& root) { byId(root, "u")->clear(); }),
         query("li", ""),
         edit(insertion("u", 0, "<li id=x></li>text<li id=y></li>")),
         query("li:first-child", "x"),
         query("li:last-child", "y"),
         query("li:nth-last-child(2)", "x"),
         query("li:only-of-type", ""),
         query("li:nth-child(2)", "y"),
         query("li + li", "y"),
     }},
};

TEST(CssStructuralTest, QueriesAndEditsAnswerAsRecorded)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const HtmlNodePtr root = HtmlParser::parse(c.page);
        // The index in a failure message counts from 0 and includes the edit steps.
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            if (step.edit) {
                step.edit(root);
                continue;
            }
            // Resolved at each step, on the tree as edited so far. With scope o, li:nth-child(1)
            // gives a alone, although b is also a first child, in the other list.
            const HtmlNodePtr scope = step.scope.empty() ? root : byId(root, step.scope);
            EXPECT_EQ(matches(scope, step.selectors), step.expected) << "step " << i << ": " << step.selectors;
        }
    }
}

// The pseudo-classes that count a node's place among its siblings, after edits that move those
// places: an edited tree answers as a document freshly parsed from its markup, whatever the queries
// before the edit counted.
const std::vector<std::string> kCounting = {
    ":nth-child(1)",     ":nth-child(2)",          ":nth-child(3)",         "li:nth-child(2n+1)",
    ":nth-last-child(1)", "li:nth-of-type(1)",     "li:nth-of-type(2)",     "p:nth-of-type(1)",
    ":first-of-type",    ":last-of-type",          ":nth-last-of-type(2)",  "li:first-child",
    "ul > li:nth-child(1) + li", "ol :nth-of-type(1)",
};

// Every element here and in the insertions below has its own id, because the comparison pairs
// elements of two documents by id.
const std::string kLists = "<div id=top><ul id=u><li id=a>a</li><li id=b>b</li>text<p id=p>p</p><li id=c>c</li>"
                           "<!--c--><li id=d>d</li></ul><ol id=o><li id=e>e</li></ol></div>";

// The edits build on each other in one tree, which is compared after each of them, not just at the
// end.
struct EditCase
{
    std::string name;
    std::vector<Edit> edits;
};

// The cases shift different counts: a p put in front moves every nth-child place in the list but
// leaves the li places of nth-of-type alone. Moving c and then b to the front of o leaves b, c, e.
// Index 9 lies past the end of the list, so m is appended.
const std::vector<EditCase> kEditCases = {
    {"InsertAtTheFront", {insertion("u", 0, "<li id=n>n</li>")}},
    {"InsertOtherTypeAtTheFront", {insertion("u", 0, "<p id=n>n</p>")}},
    {"InsertInTheMiddle", {insertion("u", 2, "<li id=n>n</li><p id=m>m</p>")}},
    {"RemoveTheFirst", {removal("a")}},
    {"RemoveOneInTheMiddle", {removal("p"), removal("b")}},
    {"MoveTheLastToTheFront", {move("d", "u", 0)}},
    {"MoveTheFirstToTheEnd", {move("a", "u", 100)}},
    {"MoveToTheFrontOfAnotherParent", {move("c", "o", 0), move("b", "o", 0)}},
    {"ClearAndRefill",
     {[](const HtmlNodePtr& root) { byId(root, "u")->clear(); }, insertion("u", 0, "<li id=x>x</li><li id=y>y</li>"),
      insertion("u", 0, "<li id=z>z</li>")}},
    {"AppendsAfterAFrontInsert", {insertion("u", 0, "<li id=n>n</li>"), insertion("u", 9, "<li id=m>m</li>")}},
};

// Needs no recorded answers: the edited tree, with whatever it cached earlier, is held against a
// new parse of its own markup, which has no earlier counts to reuse.
TEST(CssStructuralTest, CountedPositionsAfterEditsAgreeWithAFreshDocument)
{
    for (const EditCase& c : kEditCases) {
        SCOPED_TRACE(c.name);
        const HtmlNodePtr root = HtmlParser::parse(kLists);
        const auto everyElement = [](const HtmlNodePtr& top) {
            std::vector<HtmlNodePtr> out = top->querySelectorAll("*");
            // Elements without an id could not be found again in the fresh document.
            std::erase_if(out, [](const HtmlNodePtr& node) { return node->getAttr("id").empty(); });
            return out;
        };
        // Counted and cached before every edit.
        for (const std::string& selectors : kCounting)
            matches(root, selectors);
        // Called for what it may cache; the value is not needed here.
        for (const HtmlNodePtr& node : everyElement(root))
            node->getTypeIndex();
        for (size_t i = 0; i < c.edits.size(); ++i) {
            c.edits[i](root);
            // Parsed anew after each edit. The comparisons below also query the edited tree, so
            // the next edit again meets positions counted just before it.
            const HtmlNodePtr fresh = HtmlParser::parse(root->outerHTML());
            for (const std::string& selectors : kCounting) {
                EXPECT_EQ(sortedMatches(root, selectors), sortedMatches(fresh, selectors))
                    << "after edit " << i << ": " << selectors;
            }
            // Checks the type index directly on each element, as a wrong one could go unnoticed by
            // selectors that ask only for certain places.
            for (const HtmlNodePtr& node : everyElement(root)) {
                const HtmlNodePtr twin = byId(fresh, node->getAttr("id"));
                // Without a twin, byId has already recorded a failure; the -1 avoids dereferencing
                // null and lets the remaining elements be compared.
                EXPECT_EQ(node->getTypeIndex(), twin ? twin->getTypeIndex() : -1)
                    << "after edit " << i << ": getTypeIndex of " << label(node);
            }
        }
    }
}

} // namespace
