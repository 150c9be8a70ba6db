// The HTML reader: references, implied ends, void and self-closing tags, attribute forms, raw text and
// its hoisting, text containers, templates, comments and declarations, and the indexes it fills.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "html/htmlparser.h"
#include "htmltrees.h"

using htmltest::checkTree;
using htmltest::dumpDocument;

namespace {

// One row of the parse table. The expected tree lists the top-level nodes without the root: text
// in double quotes, a text container's text in single quotes after its tag, attributes in braces
// by name, classes after dots, children in parentheses. So a p holding the text a reads p("a").
struct ParseCase
{
    // Becomes the test's name once every character other than a letter or digit is an underscore,
    // so two names that differ only in punctuation would clash.
    const char* name;
    std::string input;
    std::string tree;
};

// The rows pin lenient reading, not the HTML standard. Some numbers matter: 4294967361 is 2^32 +
// 65, so a value wrapped to 32 bits would come out as "A", and staying literal shows that the
// overflow is noticed. In the numeric row 66, 0x41 and 0x44 give B, A and D. A row with li inside
// p shows the new li nesting there, while an li directly after another li's text closes it.
const ParseCase kParseCases[] = {
    {"empty", "", ""},
    {"text only", "hello world", "\"hello world\""},
    {"named references", "&amp;&lt;&gt;&quot;&apos;", "\"&<>\"'\""},
    {"numeric references", "&#66;&#x41;&#X44;", "\"BAD\""},
    {"euro sign", "&#8364;", "\"\xE2\x82\xAC\""},
    {"zero stays literal", "&#0;", "\"&#0;\""},
    {"beyond unicode stays literal", "&#x110000;", "\"&#x110000;\""},
    {"number sign without digits", "&#;&#x;", "\"&#;&#x;\""},
    {"unknown name", "&nbsp;&AMP;", "\"&nbsp;&AMP;\""},
    {"ampersand and a blank", "a & b", "\"a & b\""},
    {"trailing letters consumed", "&#65abc;", "\"A\""},
    {"leading blank and sign", "&# +66;", "\"B\""},
    {"beyond 32 bits", "&#4294967361;", "\"&#4294967361;\""},
    {"ampersand last", "x&", "\"x&\""},
    {"blank after less-than", "a < b", "\"a \",{b=}()"},
    {"two paragraphs", "<p>a<p>b", "p(\"a\"),p(\"b\")"},
    {"div closes paragraph", "<p>a<div>b</div>", "p(\"a\"),div(\"b\")"},
    {"list items", "<ul><li>a<li>b</ul>", "ul(li(\"a\"),li(\"b\"))"},
    {"li inside p inside li nests", "<li><p>a<li>b", "li(p(\"a\",li(\"b\")))"},
    {"definition terms", "<dl><dt>a<dd>b<dt>c</dl>", "dl(dt(\"a\"),dd(\"b\"),dt(\"c\"))"},
    {"table without tbody", "<table><tr><td>a<td>b<tr><td>c</table>",
     "table(tr(td(\"a\"),td(\"b\")),tr(td(\"c\")))"},
    {"header cells", "<tr><th>a<td>b<th>c", "tr(th(\"a\"),td(\"b\"),th(\"c\"))"},
    {"options", "<select><option>a<option>b</select>", "select(option'a'(),option'b'())"},
    {"optgroups", "<select><optgroup><option>a<optgroup>", "select(optgroup(option'a'()),optgroup())"},
    {"end tag closes inner elements", "<div><span>a</div>b", "div(span(\"a\")),\"b\""},
    {"unmatched end tag is ignored", "<div><span>a</b>c", "div(span(\"ac\"))"},
    {"stray end tag keeps the page", "<html><h3>t</span></h3><div id=h>x</div></html>",
     "html(h3(\"t\"),div{id=h}(\"x\"))"},
    {"one end tag too many", "<html><div></div></div><p>x</p></html>", "html(div(),p(\"x\"))"},
    {"end tag of the root is ignored", "<div>a</root>b", "div(\"ab\")"},
    {"end tag of an element closed before", "<ul><li>a</li></li><li>b</ul>c", "ul(li(\"a\"),li(\"b\")),\"c\""},
    {"sheet linked in the head hoisted in document order",
     "<html><head><link rel=stylesheet href=a.css><style>B</style><link rel=\"Alternate  StyleSheet\" href=c.css>"
     "</head><body></body></html>",
     "link{href=a.css,rel=stylesheet}(),style'B'(),link{href=c.css,rel=Alternate  StyleSheet}(),html(head(),body())"},
    {"top-level sheets and hoisted ones in document order",
     "<style>A</style><html><head><style>B</style></head></html><link href=c.css><script>D</script><p></p>",
     "style'A'(),style'B'(),link{href=c.css}(),script'D'(),html(head()),p()"},
    {"other links in the head stay", "<head><link rel=icon href=i.png><link href=a.css></head>",
     "head(link{href=i.png,rel=icon}(),link{href=a.css}())"},
    {"sheet linked in the body stays", "<body><link rel=stylesheet href=a.css></body>",
     "body(link{href=a.css,rel=stylesheet}())"},
    {"void and self-closing", "<br><br/>x<div/>y", "br(),br(),\"x\",div(),\"y\""},
    {"void element takes no children", "<img src=a>b", "img{src=a}(),\"b\""},
    {"attribute forms", "<a x=1 y = 2 z=\"3 4\" w='5' bare V=6>", "a{bare=,v=6,w=5,x=1,y=2,z=3 4}()"},
    {"slash ends unquoted value", "<a href=x/y>", "a{href=x,y=}()"},
    {"classes keep repeats", "<a class=\" one  two one \">", "a{class= one  two one }.one.two.one()"},
    {"stray bytes in tag", "<a \"x\" / =b>", "a{b=,x=}()"},
    {"unclosed quoted value", "<a t=\"x>y", "a{t=x>y}()"},
    {"attribute value decoded", "<a t=\"&lt;&#65;\">", "a{t=<A}()"},
    {"style hoisted out of div", "<div><style>A</style></div>", "style'A'(),div()"},
    {"top-level style keeps order", "<style>A</style><div></div>", "style'A'(),div()"},
    {"hoisted in document order", "<div><style>A</style><script>B</script></div><p><style>C</style>",
     "style'A'(),script'B'(),style'C'(),div(),p()"},
    {"upper-case script runs to the end", "<SCRIPT>x</SCRIPT>y", "script'x</SCRIPT>y'()"},
    {"raw text is not decoded", "<script>a&amp;<b></script>c", "script'a&amp;<b>'(),\"c\""},
    {"title text decoded", "<title>A&amp;B</title>", "title'A&B'()"},
    {"braces stay in option text", "<option>{{x}}</option>", "option'{{x}}'()"},
    {"expression with blanks", "Hi {{ user.name }}!", "\"Hi \",{{user.name}},\"!\""},
    {"blank-only expression", "a{{  }}b", "\"ab\""},
    {"unclosed expression", "a {{ b", "\"a {{ b\""},
    {"expression from references", "&#123;&#123;x&#125;&#125;", "{{x}}"},
    {"div with a blank", "<div> </div>", "div()"},
    {"blanks next to an element", "<div>a <b>c</b> d</div>", "div(\"a \",b(\"c\"),\" d\")"},
    {"blank after a comment is dropped", "<div>a<!--c--> <b></b></div>", "div(\"a\",<!--c-->,b())"},
    {"comment keeps blanks", "<!-- x -->", "<!-- x -->"},
    {"declaration", "<!DOCTYPE html>", "<!DOCTYPE html>"},
    {"unclosed comment", "<!--abc", "<!--abc-->"},
    {"unclosed declaration", "<!x", "<!x>"},
    {"end tag without name", "<>a</>b", "(\"a\"),\"b\""},
    {"element named root", "<root><p>x</p></root>", "root(p(\"x\"))"},
    {"lone less-than at the end", "a<", "\"a\",()"},
};

class HtmlParseCases : public testing::TestWithParam<ParseCase>
{};

// Each row is parsed once and then checked in two ways: the dump against the expected text, and
// the tree through checkTree, whose answer has to be empty.
TEST_P(HtmlParseCases, BuildsTheTree)
{
    const ParseCase& c = GetParam();
    const HtmlNodePtr root = HtmlParser::parse(c.input);
    // Even empty input has to give a root, and the lines below dereference it, so a null one ends
    // the test here.
    ASSERT_TRUE(root);
    // The node returned is a wrapper around the document. An element written as root in the input
    // becomes a child of it, as the row for that name shows.
    EXPECT_EQ(root->tag, "root");
    EXPECT_EQ(dumpDocument(root), c.tree) << "input: " << c.input;
    EXPECT_EQ(checkTree(root), "");
}

// GoogleTest accepts only letters, digits and underscores in the name of a parameterized test and
// needs each to be unique, so "a & b" style names are rewritten, one underscore for each other
// character.
INSTANTIATE_TEST_SUITE_P(Table, HtmlParseCases, testing::ValuesIn(kParseCases),
                         [](const testing::TestParamInfo<ParseCase>& info) {
                             std::string name;
                             // The cast to unsigned char in the loop is needed because isalnum is
                             // undefined for negative values, which a plain char may hold.
                             for (const char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// Gives the id attributes of the indexed nodes, not their tags, in the order of the index. The
// tests compare this list to check both membership and order.
std::vector<std::string> tagsOf(const HtmlIndexList& list)
{
    std::vector<std::string> out;
    for (const HtmlNodeWeakPtr& ref : list) {
        // The index holds weak references, so a node is locked before it is read. An entry whose
        // node is gone adds nothing to the list.
        if (const HtmlNodePtr node = ref.lock())
            out.push_back(node->getAttr("id"));
    }
    return out;
}

} // namespace

// The style element stands between a and b in the text, yet comes after b in the class index: a
// hoisted element is entered once the others are in.
TEST(HtmlParser, FillsTheIndexesInStartTagOrderWithHoistedLast)
{
    const HtmlNodePtr root = HtmlParser::parse("<div id=a class='x y'><style id=s class=x></style>"
                                               "<span id=b class=x></span></div><div id=c></div>");
    // Using at() makes a missing key throw, which fails the test, where operator[] would add an
    // empty list.
    EXPECT_EQ(tagsOf(root->tagIndex.at("div")), (std::vector<std::string>{"a", "c"}));
    // Source order would be a, s, b. The expected a, b, s is what tells the two orders apart.
    EXPECT_EQ(tagsOf(root->classIndex.at("x")), (std::vector<std::string>{"a", "b", "s"}));
    EXPECT_EQ(tagsOf(root->classIndex.at("y")), (std::vector<std::string>{"a"}));
    EXPECT_EQ(root->getElementById("s")->tag, "style");
    // Position and index order differ for a hoisted element: it is first among the root's children
    // but last in the class index.
    EXPECT_EQ(root->children.front()->tag, "style") << "hoisted to the front";
    EXPECT_EQ(checkTree(root), "");
}

// The name root is shared with the wrapper node, so an element of that name is treated in part
// like the wrapper: it has no entry by tag and its own tags are not written out.
TEST(HtmlParser, ElementNamedRootIsNotTagIndexedAndWritesOnlyItsChildren)
{
    const HtmlNodePtr root = HtmlParser::parse("<root id=r><p>x</p></root>");
    EXPECT_EQ(root->tagIndex.count("root"), 0u);
    EXPECT_EQ(root->getElementById("r")->tag, "root") << "still indexed by id";
    // The written text has neither the root tags nor the id attribute, so writing this document
    // and reading it again would lose that element.
    EXPECT_EQ(root->outerHTML(), "<p>x</p>");
}

// With a repeated id the index keeps the last element, here the b. Browsers return the first one,
// so code moved over from the DOM may expect the other answer.
TEST(HtmlParser, LaterIdWinsTheIdIndex)
{
    const HtmlNodePtr root = HtmlParser::parse("<a id=m></a><b id=m></b>");
    EXPECT_EQ(root->getElementById("m")->tag, "b");
}

// No semicolon follows any of these ampersands. Searching to the end of the text from each one
// would take about five billion steps for 100000 characters, so the size makes a quadratic decoder
// show as a very slow test.
TEST(HtmlParser, DecodeEntitiesWithoutSemicolonsCopiesTheText)
{
    const std::string ampersands(100000, '&');
    EXPECT_EQ(HtmlParser::decodeEntities(ampersands), ampersands);
    // Here a semicolon does exist, but only the last ampersand starts a known reference. The 50000
    // before it have to come out unchanged.
    const std::string mixed = std::string(50000, '&') + "&amp;";
    EXPECT_EQ(HtmlParser::decodeEntities(mixed), std::string(50000, '&') + "&");
    // Three outcomes side by side: an unknown name stays as written, a known one is decoded, and
    // one without a semicolon stays.
    EXPECT_EQ(HtmlParser::decodeEntities("&x; &amp; &y"), "&x; & &y");
}

// Tags cut off before their closing bracket must neither add nodes nor, in large numbers, make the
// reader search the rest of the text again and again.
TEST(HtmlParser, ManyEndTagsAndDeclarationsWithoutTheirBracket)
{
    std::string endTags;
    for (int i = 0; i < 20000; ++i)
        endTags += "</";
    EXPECT_EQ(HtmlParser::parse(endTags)->children.size(), 0u);
    // The end tag never gets its bracket, so the declaration after the blanks is taken as part of
    // it. On its own the same "<!x" would give a declaration node.
    const HtmlNodePtr root = HtmlParser::parse("<div></div" + std::string(1000, ' ') + "<!x");
    EXPECT_EQ(dumpDocument(root), "div()");
}

namespace {

// A document read with a node limit: what stays, how many nodes it holds, and whether the limit cut
// the text short.
struct LimitCase
{
    const char* name;
    std::string input;
    // The most nodes that may be made. Zero leaves room for nothing but the root, which is not
    // counted.
    size_t limit;
    std::string tree;
    // Elements, texts, expressions, comments and declarations count one each. The root, dropped
    // white space, text merged into an earlier node and the text of a container such as title do
    // not.
    size_t nodes;
    // True only when something that needs a node came after the limit was reached. A document that
    // fills the limit exactly is not cut.
    bool cut;
};

// Counting "<p>a</p><br>" gives p, its text and br, so a limit of 3 is met without a cut, and any
// further node sets the flag. In "a</x>b <br>" with a limit of 1 the ignored end tag lets "b "
// join the "a" already counted, and only the br is refused. An element whose content is refused
// stays in the tree, empty.
const LimitCase kLimitCases[] = {
    {"empty text", "", 0, "", 0, false},
    {"no room at all", "x", 0, "", 0, true},
    {"one under the limit", "<p>a</p>", 3, "p(\"a\")", 2, false},
    {"at the limit", "<p>a</p><br>", 3, "p(\"a\"),br()", 3, false},
    {"an element over it", "<p>a</p><br><i>x</i>", 3, "p(\"a\"),br()", 3, true},
    {"a text over it", "<p>a</p><br>tail", 3, "p(\"a\"),br()", 3, true},
    {"a comment over it", "<p>a</p><br><!--c-->", 3, "p(\"a\"),br()", 3, true},
    {"a declaration over it", "<p>a</p><br><!x>", 3, "p(\"a\"),br()", 3, true},
    {"an expression over it", "<p>a{{x}}{{y}}</p>", 3, "p(\"a\",{{x}})", 3, true},
    {"the open element stays, the rest of the text is not read", "<p>a</p><q>b</q><p>c</p>", 3,
     "p(\"a\"),q()", 3, true},
    {"merged text takes no node", "a</x>b <br>", 1, "\"ab \"", 1, true},
    {"white space takes no node", "<br> \n <br>", 2, "br(),br()", 2, false},
    {"a text container's text takes no node", "<title>a&amp;b</title>", 1, "title'a&b'()", 1, false},
    {"a hoisted element counts where it was read", "<div><style>s</style></div><p></p>", 2, "style's'(),div()", 2,
     true},
};

// GoogleTest finds this by the type's namespace, so it has to stay in the same one as LimitCase.
// Failures then print the row's name in place of the raw bytes of the struct.
void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }

class HtmlLimitCases : public testing::TestWithParam<LimitCase>
{};

TEST_P(HtmlLimitCases, KeepsTheNodesBeforeTheLimitAndReadsNothingPastIt)
{
    const LimitCase& c = GetParam();
    const HtmlParseResult read = HtmlParser::read(c.input, c.limit);
    ASSERT_TRUE(read.root);
    EXPECT_EQ(dumpDocument(read.root), c.tree) << "input: " << c.input;
    EXPECT_EQ(read.nodes, c.nodes);
    EXPECT_EQ(read.cut, c.cut);
    EXPECT_EQ(checkTree(read.root), "");
    // A row that was not cut is parsed again without a limit. Both trees have to match, so a limit
    // that is large enough leaves no trace in the result.
    if (!c.cut) {
        EXPECT_EQ(dumpDocument(HtmlParser::parse(c.input)), c.tree) << "the limit changed a document within it";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HtmlLimitCases, testing::ValuesIn(kLimitCases),
                         [](const testing::TestParamInfo<LimitCase>& info) {
                             std::string name;
                             for (const char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

} // namespace

TEST(HtmlParser, ElementsPastTheLimitAreInNoIndex)
{
    // With room for one node the first p is kept and the second refused, though both share a tag
    // and a class, so an index filled before the limit check would show b here.
    const HtmlParseResult read = HtmlParser::read("<p id=a class=k></p><p id=b class=k></p>", 1);
    EXPECT_TRUE(read.cut);
    EXPECT_TRUE(read.root->getElementById("a"));
    EXPECT_FALSE(read.root->getElementById("b"));
    EXPECT_EQ(tagsOf(read.root->tagIndex.at("p")), (std::vector<std::string>{"a"}));
    EXPECT_EQ(tagsOf(read.root->classIndex.at("k")), (std::vector<std::string>{"a"}));
}
