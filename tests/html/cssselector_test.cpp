// Selector queries on parsed trees: lists, combinators, attribute tests, the structural and nth
// pseudo-classes, selector-list pseudo-classes, letter case, candidate order, the query scope, the
// bounded parse cache and backtracking that stays polynomial.
#include <gtest/gtest.h>

#include <string>

#include "html/cssselector.h"
#include "html/htmlparser.h"
#include "htmltrees.h"

namespace {

// The layout feeds particular rows of the table. A comment stands between p1 and p2 and a text
// between p2 and s1, yet "p + p" finds p2, "p + span" finds s1 and p2 is "p:nth-child(2)": only
// elements count as neighbours and positions. Two b elements share the id dup, and the three
// section elements hold nothing, a blank and a comment. Changing a node here changes the expected
// text of many rows, the long "*" row first of all.
const char* const kDocument = "<div id=d1 class='x box'><p id=p1>t</p><!--c--><p id=p2 class=x></p>text"
                              "<span id=s1></span></div>"
                              "<ul id=u1><li id=l1></li><li id=l2 class=x></li><li id=l3></li><li id=l4></li>"
                              "<li id=l5></li></ul>"
                              "<div id=d2><a id=a1 t='' href='pre-mid-end'></a><a id=a2 lang=en-us "
                              "data-w='one two'></a><a id=a3 t=v></a></div>"
                              "<section id=e1></section><section id=e2> </section><section id=e3><!--o--></section>"
                              "<b id=dup class=first></b><b id=dup class=second></b>"
                              "<input id=i1 disabled><input id=i2 aria-disabled=true><input id=i3 aria-checked=1>"
                              "<input id=i4 checked>";

// Joins id and class with nothing between them, so d1 with class "x box" reads "d1x box": a blank
// in an expected text does not always separate two nodes. A node that is not an element shows its
// text in single quotes, as 't' does, and an empty result gives an empty string.
std::string ids(const std::vector<HtmlNodePtr>& nodes)
{
    std::string out;
    for (const HtmlNodePtr& node : nodes)
        out += (out.empty() ? "" : " ") + (node->isElement() ? node->getAttr("id") + node->getAttr("class")
                                                             : "'" + node->text + "'");
    return out;
}

struct QueryCase
{
    std::string scope; // the id of the node queried; empty for the root
    std::string selector;
    // The ids() text of the result in the order returned, so a row fixes the order as well as the
    // set; empty when nothing matches.
    std::string found;
};

// The order follows the selector list first: "span,div" gives s1 before d1, although d1 contains
// s1. A node matched twice appears once, as "a, a" shows. Within one selector, subjects with a tag
// or class come here in document order, while "*" and ":is(ul li)" come from a walk that takes
// later siblings first, hence l5 before l1. An id yields one candidate, the later of the two dup
// elements, so "#dup.first" finds nothing even though the earlier one has that class.
const QueryCase kQueryCases[] = {
    {"", "a, a", "a1 a2 a3"},
    {"", "span,div", "s1 d1x box d2"},
    {"", "p:nth-child(1)", "p1"},
    {"", "p:nth-child(2)", "p2x"},
    {"", "li:nth-child(odd)", "l1 l3 l5"},
    {"", "li:nth-child(even)", "l2x l4"},
    {"", "li:nth-child(-n+3)", "l1 l2x l3"},
    {"", "li:nth-child(0n+2)", "l2x"},
    {"", "li:nth-child(2)", "l2x"},
    {"", "li:nth-child( 2N + 1 )", "l1 l3 l5"},
    {"", "li:nth-child(n+4)", "l4 l5"},
    {"", "li:nth-child(foo)", ""},
    {"", "li:nth-child()", ""},
    {"", "li:nth-last-child(1)", "l5"},
    {"", "li:nth-of-type(2)", "l2x"},
    {"", "p:nth-last-of-type(1)", "p2x"},
    {"", "li:first-child", "l1"},
    {"", "li:last-child", "l5"},
    {"", "p:first-of-type", "p1"},
    {"", "p:last-of-type", "p2x"},
    {"", "span:only-of-type", "s1"},
    {"", "span:only-child", ""},
    {"", "section:empty", "e1 e2 e3"},
    {"", "div:not(.x)", "d2"},
    {"", "li:not(:first-child)", "l2x l3 l4 l5"},
    {"", "li:not()", "l1 l2x l3 l4 l5"},
    {"", "a:hover.b", "a1 a2 a3"},
    {"", ":is(ul li)", "l5 l4 l3 l2x l1"},
    {"", "li:where(.x, #l4)", "l2x l4"},
    {"", "div:has(p)", "d1x box"},
    {"", "div:has(> p)", "d1x box"},
    {"", "div:has(ul li)", ""},
    {"", "LI:First-Child", "l1 l2x l3 l4 l5"},
    {"", "li:HOVER", "l1 l2x l3 l4 l5"},
    {"", "DIV", "d1x box d2"},
    {"", "a[t=\"\"]", "a1 a2"},
    {"", "a[t^='']", "a1 a2 a3"},
    {"", "a[t$=''], a[t*='']", "a1 a2 a3"},
    {"", "a[data-w~=\"one two\"]", ""},
    {"", "a[data-w~=two]", "a2"},
    {"", "a[lang|=en]", "a2"},
    {"", "a[lang|=en-us]", "a2"},
    {"", "a[lang|=e]", ""},
    {"", "a[href^=pre][href$=end][href*=mid]", "a1"},
    {"", "a[T]", "a1 a3"},
    {"", "a[t==v]", "a1 a3"},
    {"", "a[ t = v ]", "a3"},
    {"", "#dup", "dupsecond"},
    {"", "#dup.first", ""},
    {"", "b.first", "dupfirst"},
    {"", "input:disabled", "i1 i2"},
    {"", "input:enabled", "i3 i4"},
    {"", "input:checked", "i3 i4"},
    {"", "div > p", "p1 p2x"},
    {"", "p + p", "p2x"},
    {"", "p + span", "s1"},
    {"", "p ~ span", "s1"},
    {"", "ul li + li", "l2x l3 l4 l5"},
    {"", "ul > > li", "l1 l2x l3 l4 l5"},
    {"", "section ~ section", "e2 e3"},
    {"", "body p", ""},
    {"", ":root", ""},
    {"", ".x", "d1x box p2x l2x"},
    {"", "span.x, li.x", "l2x"},
    {"", "em.x", ""},
    {"", "*", "i4 i3 i2 i1 dupsecond dupfirst e3 e2 e1 d2 a3 a2 a1 u1 l5 l4 l3 l2x l1 d1x box s1 p2x p1"},
    {"", "123", "i4 i3 i2 i1 dupsecond dupfirst e3 e2 e1 d2 a3 a2 a1 u1 l5 l4 l3 l2x l1 d1x box s1 p2x p1"},
    {"d1", ":nodes", "s1 'text' p2x p1 't'"},
    {"d1", "p:nodes", "p2x p1"},
    {"d1", "*", "s1 p2x p1"},
    {"u1", ":scope > li", "l1 l2x l3 l4 l5"},
    {"u1", "*", "l5 l4 l3 l2x l1"},
    {"u1", "li:first-child, :scope", "l1"},
    {"", ":scope > div", "d1x box d2"},
    {"d1", "div p", "p1 p2x"},
    {"d1", ".box p", "p1 p2x"},
    {"d1", "ul li", ""},
    {"", "", ""},
    {"", ",,", ""},
};

// Holds no state: each row is a test of its own that parses the document afresh, so rows cannot
// affect each other through the tree.
class SelectorQueryCases : public testing::TestWithParam<QueryCase>
{};

TEST_P(SelectorQueryCases, FindsTheNodes)
{
    const QueryCase& c = GetParam();
    const HtmlNodePtr root = HtmlParser::parse(kDocument);
    const HtmlNodePtr scope = c.scope.empty() ? root : root->getElementById(c.scope);
    // A mistyped scope id stops the row here instead of dereferencing a null pointer in the query
    // below.
    ASSERT_TRUE(scope);
    EXPECT_EQ(ids(scope->querySelectorAll(c.selector)), c.found) << "selector: " << c.selector;
    // The scope lives outside the call, where the matching functions read it. Left set, it would
    // change what a later direct call to them answers for "scope".
    EXPECT_EQ(css::detail::queryScope, nullptr) << "cleared after the query";
    EXPECT_EQ(htmltest::checkTree(root), "");
}

// No name generator is given, so tests are numbered by row and a row inserted in the middle
// renumbers those after it. The selector in the failure message is the surer way to find the row.
INSTANTIATE_TEST_SUITE_P(Table, SelectorQueryCases, testing::ValuesIn(kQueryCases));

} // namespace

TEST(SelectorQuery, QuerySelectorTakesTheFirstSelectorWithAMatch)
{
    const HtmlNodePtr root = HtmlParser::parse(kDocument);
    EXPECT_EQ(root->querySelector("span, div")->getAttr("id"), "s1") << "not the earliest in the document";
    // No em exists, so the search goes on to the second selector and returns its first match.
    EXPECT_EQ(root->querySelector("em, li")->getAttr("id"), "l1");
    EXPECT_EQ(root->querySelector("em"), nullptr);
    EXPECT_EQ(root->querySelector(""), nullptr);
    const HtmlNodePtr list = root->getElementById("u1");
    // u1 satisfies both ":scope" and "ul" itself, but only nodes below the queried one can be
    // results.
    EXPECT_EQ(list->querySelector(":scope"), nullptr) << "never the queried node";
    EXPECT_EQ(list->querySelector("ul"), nullptr);
    EXPECT_EQ(css::detail::queryScope, nullptr);
}

TEST(SelectorQuery, CommaInAQuotedAttributeSplitsTheList)
{
    // The split counts brackets but knows no quotes: a quoted "]" ends the bracket for it.
    const HtmlNodePtr root = HtmlParser::parse("<a id=a x='],'></a><b id=b></b>");
    // Traced: "[" opens the bracket, the quoted "]" closes it, and the comma after it is then
    // outside and splits. In the next check the comma comes before any "]", so the text stays in
    // one piece.
    EXPECT_EQ(css::detail::splitQueryList("a[x=\"],\"]"), (std::vector<std::string>{"a[x=\"]", "\"]"}));
    EXPECT_EQ(css::detail::splitQueryList("a[x=\"1,2\"]"), std::vector<std::string>{"a[x=\"1,2\"]"});
    // The second piece is made of skipped characters only and matches every element.
    EXPECT_EQ(ids(root->querySelectorAll("a[x=\"],\"]")), "b a");
}

TEST(SelectorQuery, BlanksCountAsTextForEmpty)
{
    const HtmlNodePtr root = HtmlParser::parse("<div id=a>x</div><div id=b></div>");
    const HtmlNodePtr b = root->getElementById("b");
    // A comment child leaves b empty, while the text in a already rules a out.
    b->appendChild(HtmlNode::create(HtmlNodeType::Comment));
    EXPECT_EQ(ids(root->querySelectorAll("div:empty")), "b");
    // The node is built by hand so that the blank is certain to be in the tree. In the shared
    // document, section e2 is written with a blank inside and still counts as empty.
    const HtmlNodePtr blank = HtmlNode::create(HtmlNodeType::Text);
    blank->text = " ";
    b->appendChild(blank);
    EXPECT_EQ(ids(root->querySelectorAll("div:empty")), "");
}

TEST(SelectorQuery, InteractionFlags)
{
    const HtmlNodePtr root = HtmlParser::parse("<div id=o><p id=i></p></div><div id=n></div>");
    // The baseline before any flag is set, so the match on o below can only come from the focused
    // p inside it.
    EXPECT_EQ(ids(root->querySelectorAll("div:focus-within")), "");
    root->getElementById("i")->focused = true;
    root->getElementById("n")->hovered = true;
    root->getElementById("n")->active = true;
    EXPECT_EQ(ids(root->querySelectorAll("div:focus-within")), "o");
    // Both selectors match i, which is still listed once.
    EXPECT_EQ(ids(root->querySelectorAll(":focus, :focus-visible")), "i");
    EXPECT_EQ(ids(root->querySelectorAll("div:hover:active")), "n");
}

// Calls the matcher directly, without a query, so no scope is set and "scope" fails. A node
// without a parent counts as position 1 for the nth forms, so nth-child(1) holds and nth-child(2)
// does not, whereas first-child and its kin need a parent to hold.
TEST(SelectorMatch, NodesWithoutAParent)
{
    const HtmlNodePtr lone = HtmlNode::create(HtmlNodeType::Element, "li");
    for (const char* text : {"nth-child(1)", "nth-last-child(1)", "nth-of-type(1)", "nth-last-of-type(1)", "root"})
        EXPECT_TRUE(css::detail::matchPseudoClass(lone, text)) << text;
    for (const char* text : {"nth-child(2)", "first-child", "last-child", "only-child", "first-of-type",
                             "last-of-type", "only-of-type", "scope"})
        EXPECT_FALSE(css::detail::matchPseudoClass(lone, text)) << text;
    EXPECT_TRUE(css::detail::matchSelector(lone, css::detail::getParsedSelector("li"), 0));
    EXPECT_FALSE(css::detail::matchSelector(lone, css::detail::getParsedSelector("ul li"), 0));
    EXPECT_FALSE(css::detail::matchSelector(nullptr, css::detail::getParsedSelector("li"), 0));
    // The last argument is the step to match from, 0 being the subject. A selector of one step has
    // no step 1, and that counts as no match.
    EXPECT_FALSE(css::detail::matchSelector(lone, css::detail::getParsedSelector("li"), 1));
}

// A position p is selected when p = a*n + b for some whole n of 0 or more. For "-n+3", 3 is
// reached at n = 0 but 4 would need n = -1; for "+n-1", 2 is reached at n = 3. With "0n+2" the
// step is zero, so only equality with 2 can hold and nothing may be divided by it. Number reading
// stops at the first foreign character, making "2abc" the same as 2, while a number too large for
// an int selects nothing.
TEST(SelectorMatch, NthExpressions)
{
    struct Case
    {
        int position;
        const char* expression;
        bool selected;
    };
    const Case cases[] = {
        {1, "odd", true},      {2, "odd", false},    {0, "even", true},   {-1, "odd", false},
        {3, "2n+1", true},     {4, "2n+1", false},   {3, "-n+3", true},   {4, "-n+3", false},
        {2, "0n+2", true},     {3, "0n+2", false},   {5, "n", true},      {2, "+n-1", true},
        {6, "3n", true},       {0, "3n", true},      {7, "3n", false},    {2, "2abc", true},
        {1, "foo", false},     {1, "", false},       {1, "xn", false},    {1, "99999999999", false},
        {1, " 1 ", true},      {1, "ODD", true},     {1, "-2n+1", true},  {3, "-2n+1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(css::detail::matchNth(c.position, c.expression), c.selected) << c.position << " " << c.expression;
}

// Steps are stored from right to left: steps[0] is the subject li and steps[1] the ul to its left.
// Tag and attribute names are lowered, while the quoted value keeps its blank. Pseudo-classes stay
// as text with their arguments, the form matchPseudoClass takes.
TEST(SelectorMatch, ParsedForm)
{
    const css::ParsedSelector& steps = css::detail::getParsedSelector("ul.a#x > LI[Data-K|='v w'].b:nth-child(2):hover");
    // Stops the test before steps[1] is read from a shorter list.
    ASSERT_EQ(steps.size(), 2u);
    const css::CompoundSelector& li = steps[0].compound;
    EXPECT_EQ(li.tag, "li");
    EXPECT_EQ(li.classes, std::vector<std::string>{"b"});
    ASSERT_EQ(li.attributes.size(), 1u);
    EXPECT_EQ(li.attributes[0].name, "data-k");
    EXPECT_EQ(li.attributes[0].value, "v w");
    EXPECT_EQ(li.attributes[0].op, css::AttributeOp::DashMatch);
    EXPECT_EQ(li.pseudoClasses, (std::vector<std::string>{"nth-child(2)", "hover"}));
    // A step carries the combinator that joins it to the step on its left, so the ">" sits on li
    // and not on ul.
    EXPECT_EQ(steps[0].combinator, css::Combinator::Child);
    EXPECT_EQ(steps[1].compound.tag, "ul");
    EXPECT_EQ(steps[1].compound.id, "x");
    // Blanks between compounds only separate tokens, so a descendant relation has no token of its
    // own. Inside parentheses or square brackets blanks are kept and do not split.
    EXPECT_EQ(css::detail::tokenizeSelector(" a>b  ~c+d :is(e f) [g h]"),
              (std::vector<std::string>{"a", ">", "b", "~", "c", "+", "d", ":is(e f)", "[g h]"}));
}

TEST(SelectorMatch, BacktrackingVisitsEachNodeAndStepOnce)
{
    // Without remembering failed searches, matching this selector from the innermost p tries every
    // way of choosing seven ancestors out of sixty before it gives up.
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "<div>";
    text += "<p id=deep></p>";
    const HtmlNodePtr root = HtmlParser::parse(text);
    // With no section in the tree the search has to fail, after some 386 million choices of seven
    // out of sixty if nothing were remembered. No time is asserted; a slow matcher shows only as a
    // test that does not end.
    EXPECT_EQ(ids(root->querySelectorAll("section div div div div div div div p")), "");
    EXPECT_EQ(ids(root->querySelectorAll("div div div div div div div p")), "deep");
    // Each div is an only child, so neither sibling combinator can hold at any depth and each
    // search has to run out.
    EXPECT_EQ(ids(root->querySelectorAll("div ~ div p, div + div p")), "");
}

TEST(SelectorMatch, ParseCacheStaysBounded)
{
    const HtmlNodePtr root = HtmlParser::parse("<a id=x1></a>");
    // Each turn uses a selector not seen before, three times as many as the limit, so the cache
    // must drop entries along the way.
    for (int i = 0; i < 3 * static_cast<int>(css::detail::kParseCacheLimit); ++i)
        root->querySelector("#x" + std::to_string(i));
    EXPECT_LE(css::detail::parseCacheSize(), css::detail::kParseCacheLimit + 1);
    // "#x1" was parsed near the start of the loop. It must still match whether its entry was kept
    // or has to be parsed again.
    EXPECT_EQ(root->querySelector("#x1")->tag, "a");
}

TEST(SelectorMatch, DeepSelectorListPseudoClassesStop)
{
    // Parsing or matching that recursed once per level without a limit would exhaust the stack at
    // this depth.
    const HtmlNodePtr root = HtmlParser::parse("<a id=x></a><b id=y></b>");
    std::string selector = "a";
    for (int i = 0; i < 100000; ++i)
        selector += ":not(";
    selector += "b" + std::string(100000, ')');
    // Only surviving the query is checked here; what the selector finds is left open.
    EXPECT_NO_THROW(root->querySelectorAll(selector));
    std::string has = "a";
    for (int i = 0; i < 100000; ++i)
        has += ":has(";
    EXPECT_EQ(ids(root->querySelectorAll(has)), "x") << "an unclosed argument is a pseudo-class outside the table";
    // Completes the same string with as many closing brackets as were opened, so the two results
    // differ only by the argument now being closed.
    has += "b" + std::string(100000, ')');
    EXPECT_EQ(ids(root->querySelectorAll(has)), "") << "past the nesting limit the argument is unreadable";
}
