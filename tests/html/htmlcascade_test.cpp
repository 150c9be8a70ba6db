// The style cascade on real widgets: sheets into node style maps, inherited values, inline styles, the
// qxui-shaped style each widget receives, the inherited sources and fragment seeding.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "html/cssparser.h"
#include "html/htmlcascade.h"
#include "htmllayoutfixture.h"
#include "htmltrees.h"
#include "markup/qxmlnode.h"

using namespace htmltest;

namespace {

// Runs the cascade functions over parsed trees whose elements are tied to recording widgets, and
// turns what those widgets end up with into short strings a table can hold. page() parses a text,
// keeps its root as the last of m_roots and makes the widgets, parents first. cascade() then
// styles that last root, so it must follow the page() call whose widgets it is given. received()
// joins what both left behind: the property sources from cascade() and the widget names page()
// noted for the HTML ids in them.
class HtmlCascadeTest : public HtmlLayoutTest
{
protected:
    // Widgets for the elements of the text as a document build makes them: the "html" element gets
    // none and its children are the top-level widgets. Each widget starts from an empty qxui style
    // and its HTML id is made as the build makes it.
    std::vector<RecordingWidgetPtr> page(const std::string& html)
    {
        m_roots.push_back(HtmlParser::parse(html));
        std::vector<RecordingWidgetPtr> made;
        // An element still to be visited and the widget its own widget goes under; the parent is
        // null for a top-level widget.
        struct Step
        {
            HtmlNodePtr node;
            UIWidgetPtr parent;
        };
        std::vector<Step> pending;
        const auto pushChildren = [&pending](const HtmlNodePtr& node, const UIWidgetPtr& parent) {
            // Pushed last to first, because the loop takes from the back: the first child is then
            // handled next, with its whole subtree before its siblings. The returned list is
            // therefore in document order, which cascade() needs so that parents come before
            // children.
            for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
                pending.push_back({*it, parent});
        };
        pushChildren(m_roots.back(), nullptr);
        while (!pending.empty()) {
            // A copy, not a reference: pop_back() destroys the entry and pushChildren() may
            // reallocate the vector while the step is still in use.
            const Step step = pending.back();
            pending.pop_back();
            // Text runs get no widget here, so they are missing from the returned list; a test
            // reaches them through the node tree.
            if (!step.node->isElement())
                continue;
            if (step.node->tag == "html") {
                // Hands on the parent it was given, so the children of "html" are built as if that
                // element were not there.
                pushChildren(step.node, step.parent);
                continue;
            }
            const std::string id = step.node->getAttr("id");
            // An element without an id is named after its tag. The expected tables and m_sources
            // are keyed by this name, so two such elements of one page would share an entry.
            RecordingWidgetPtr widget = link(step.node, id.empty() ? step.node->tag : id);
            widget->setStyleFromNode(QXMLNode::createWithTag("UIWidget"));
            widget->ensureUniqueHtmlId();
            // The sources name ancestors by HTML id, which the tables cannot know in advance; this
            // lets received() print "p" instead. It has to come after ensureUniqueHtmlId().
            m_widgetOfHtmlId[widget->getHtmlId()] = widget->getId();
            if (step.parent)
                step.parent->addChild(widget);
            made.push_back(widget);
            pushChildren(step.node, widget);
        }
        return made;
    }

    // The sheet, then per widget in build order the inline style, the style node and the inherited
    // sources, as the document build runs them.
    void cascade(const std::vector<RecordingWidgetPtr>& widgets, const std::string& css)
    {
        // The whole sheet goes into the node maps before the first widget reads its own, as a late
        // rule can still replace what an earlier one wrote or passed down.
        htmlcascade::applyStyleSheet(m_roots.back(), css::parse(css));
        for (const RecordingWidgetPtr& widget : widgets) {
            const HtmlNodePtr node = nodeOf(widget);
            // Inline values go in before the node's style is applied, and parents before children.
            // For p with an inline color over an important sheet color, p takes the inline one and
            // c, handled next, already finds it as inherited.
            htmlcascade::applyInlineStyle(widget, node);
            const htmlcascade::MergedStyle merged = htmlcascade::applyStyleNode(widget, *node);
            m_sources[widget->getId()] = htmlcascade::inheritedSources(merged);
            // Closes the node to later sheets; ProcessedNodesAreLeftAloneByLaterSheets depends on
            // it.
            node->processed = true;
        }
    }

    // What the widget's style holds beyond its qxui start: "key=value" in order, then each state block
    // as "$state{key=value,...}"; each key followed by "<-id" when the sources name an ancestor.
    std::string received(const UIWidgetPtr& widget)
    {
        const std::map<std::string, std::string>& sources = m_sources[widget->getId()];
        std::string plain;
        std::map<std::string, std::string> blocks;
        for (const QXMLNodePtr& child : widget->getStyle()->children()) {
            if (child->tag() == "__class")
                continue;
            // A tag with a leading '$' is a state block whose children are the real keys. Sources
            // are looked up for plain keys only, so an inherited value inside a block prints
            // without "<-id".
            if (child->tag().starts_with('$')) {
                std::string block;
                for (const QXMLNodePtr& key : child->children())
                    block += (block.empty() ? "" : ",") + key->tag() + "=" + key->rawValue();
                // Collected in a sorted map, so the text does not depend on the order the style
                // holds the blocks in: "$focus" prints before "$hover" even for a:hover:focus.
                blocks[child->tag()] = block;
                continue;
            }
            plain += (plain.empty() ? "" : ";") + child->tag() + "=" + child->rawValue();
            // Looked up under the name as stored, star included: the starred case expects
            // "*color=#ff0000<-p".
            if (const auto source = sources.find(child->tag()); source != sources.end())
                plain += "<-" + m_widgetOfHtmlId[source->second];
        }
        for (const auto& [tag, block] : blocks)
            plain += (plain.empty() ? "" : ";") + tag + "{" + block + "}";
        return plain;
    }

    // HTML id to widget id, filled by page() and read by received().
    std::map<std::string, std::string> m_widgetOfHtmlId;
    // Widget id to property to the HTML id of the ancestor the value came from, written by
    // cascade().
    std::map<std::string, std::map<std::string, std::string>> m_sources;
};

// One row of the table. CaseTable compares the number of widgets with the number of expected
// entries, so a widget that receives nothing still needs an entry with an empty string.
struct CascadeCase
{
    const char* name;
    const char* html;
    const char* css;
    // Widget id to what its style received (see received()).
    std::map<std::string, std::string> expected;
};

// Rules act in sheet order, and passing a value down is part of the rule's own step. In the third
// case #c writes red on c, then #p writes blue on p and carries it over c and on to g, so both
// show "<-p". With !important on #c the walk from p stops at c: g keeps red from c, while the
// sibling s still takes blue from p.
const CascadeCase kCascadeCases[] = {
    {"later rule wins", "<div id=a></div>", "#a { color: #ff0000 } #a { color: #0000ff }", {{"a", "color=#0000ff"}}},
    {"first important stays against a later important",
     "<div id=a></div>",
     "#a { color: #ff0000 !important } #a { color: #0000ff !important }",
     {{"a", "color=#ff0000"}}},
    {"parent rule after child rule replaces the child's own value",
     "<div id=p><div id=c><span id=g></span></div></div>",
     "#c { color: #ff0000 } #p { color: #0000ff }",
     {{"p", "color=#0000ff"}, {"c", "color=#0000ff<-p"}, {"g", "color=#0000ff<-p"}}},
    {"an important child keeps its value and shields its subtree",
     "<div id=p><div id=c><span id=g></span></div><i id=s></i></div>",
     "#c { color: #ff0000 !important } #p { color: #0000ff }",
     {{"p", "color=#0000ff"}, {"c", "color=#ff0000"}, {"g", "color=#ff0000<-c"}, {"s", "color=#0000ff<-p"}}},
    {"a state selector in a list gives every matched node the block and no plain key",
     "<a id=x></a><b id=y></b>",
     "a, b:hover { width: 10px }",
     {{"x", "$hover{width=10px}"}, {"y", "$hover{width=10px}"}}},
    {"each state of a compound gives its own block",
     "<a id=x></a>",
     "a:hover:focus { color: #00ff00; width: 3px }",
     {{"x", "$focus{color=#00ff00,width=3px};$hover{color=#00ff00,width=3px}"}}},
    {"a star rule writes but never passes down",
     "<div id=p><span id=c></span></div>",
     "* { color: #ff0000 } *:hover { color: #00ff00 }",
     {{"p", "color=#ff0000;$hover{color=#00ff00}"}, {"c", "color=#ff0000;$hover{color=#00ff00}"}}},
    {"an inherited state value passes down under its block",
     "<div id=p><span id=c></span></div>",
     "#p:hover { color: #00ff00; width: 3px }",
     {{"p", "$hover{color=#00ff00,width=3px}"}, {"c", "$hover{color=#00ff00}"}}},
    {"not disabled gives the negated block",
     "<button id=b></button>",
     "button:not(:disabled) { color: #ff0000 }",
     {{"b", "$!disabled{color=#ff0000}"}}},
    {"inline values win over important sheet values and pass down",
     "<div id=p style='color: #ff0000; width: 10px'><span id=c></span></div>",
     "#p { color: #0000ff !important }",
     {{"p", "color=#ff0000;width=10px"}, {"c", "color=#ff0000<-p"}}},
    {"an inline value is cut at its colon; pairs without name or value are dropped",
     "<div id=p style='note: url(a:b); : #ff0000; color: ; width'></div>",
     "",
     {{"p", "note=url(a"}}},
    {"an inline property in capitals is kept so and not inherited",
     "<div id=p style='COLOR: #ff0000'><span id=c></span></div>",
     "",
     {{"p", "COLOR=#ff0000"}, {"c", ""}}},
    {"a node without rules or inline style receives nothing", "<div id=p></div>", "div.other { color: #ff0000 }",
     {{"p", ""}}},
    {"a starred property is stored with the star and inherited without it",
     "<div id=p><span id=c></span></div>",
     "#p { *color: #ff0000 }",
     {{"p", "*color=#ff0000"}, {"c", "*color=#ff0000<-p"}}},
    {"a rule for the html element reaches nothing",
     "<html><body id=b><div id=d></div></body></html>",
     "html { color: #ff0000 }",
     {{"b", ""}, {"d", ""}}},
    {"a later rule for the child replaces the value it inherited",
     "<div id=p><span id=c></span></div>",
     "#p { color: #0000ff } #c { color: #ff0000 }",
     {{"p", "color=#0000ff"}, {"c", "color=#ff0000"}}},
};

TEST_F(HtmlCascadeTest, CaseTable)
{
    for (const CascadeCase& c : kCascadeCases) {
        SCOPED_TRACE(c.name);
        // Widget names such as "p" and "c" recur from case to case, so sources of an earlier page
        // are dropped first.
        m_sources.clear();
        const std::vector<RecordingWidgetPtr> widgets = page(c.html);
        cascade(widgets, c.css);
        // Together with the lookup below this checks both directions: no widget without an entry
        // and, as the ids in a case differ, no entry without a widget. A failed ASSERT leaves the
        // whole test, so the cases after it do not run.
        ASSERT_EQ(widgets.size(), c.expected.size());
        for (const RecordingWidgetPtr& widget : widgets) {
            const auto expected = c.expected.find(widget->getId());
            ASSERT_NE(expected, c.expected.end()) << "unexpected widget " << widget->getId();
            EXPECT_EQ(received(widget), expected->second) << "widget " << widget->getId();
        }
    }
}

TEST_F(HtmlCascadeTest, TextNodesTakeInheritedValuesAndElementsRecordThem)
{
    const std::vector<RecordingWidgetPtr> widgets = page("<div id=p>text<span id=c></span></div>");
    // The sheet is applied without the widget steps of cascade(), so the checks see the node maps
    // as the sheet left them.
    htmlcascade::applyStyleSheet(m_roots.back(), css::parse("#p { color: #ff0000; width: 5px }"));
    const HtmlNodePtr p = nodeOf(widgets[0]);
    const HtmlNodePtr text = p->children[0];
    const HtmlNodePtr c = p->children[1];
    ASSERT_EQ(text->type, HtmlNodeType::Text);
    EXPECT_EQ(text->styles["styles"]["color"].value, "#ff0000");
    EXPECT_EQ(text->styles["styles"]["color"].sourceId, widgets[0]->getHtmlId());
    // Read without operator[], which would insert an entry and make the map non-empty.
    EXPECT_TRUE(text->inheritedStyles.empty()) << "only elements record what they received";
    EXPECT_EQ(p->inheritedStyles["styles"]["color"], "#ff0000");
    EXPECT_EQ(c->inheritedStyles["styles"]["color"], "#ff0000");
    // count() rather than operator[], which would create the missing width and hide what is being
    // asked.
    EXPECT_EQ(c->styles["styles"].count("width"), 0u) << "width is not inherited";
    EXPECT_FALSE(c->styles["styles"]["color"].important);
}

TEST_F(HtmlCascadeTest, ProcessedNodesAreLeftAloneByLaterSheets)
{
    const std::vector<RecordingWidgetPtr> widgets = page("<div id=p></div>");
    cascade(widgets, "#p { color: #ff0000 }");
    htmlcascade::applyStyleSheet(m_roots.back(), css::parse("#p { color: #0000ff; width: 4px }"));
    // The second sheet both changes color and adds width. A size of 1 shows the addition was
    // refused, the next line that the change was.
    EXPECT_EQ(nodeOf(widgets[0])->styles["styles"].size(), 1u);
    EXPECT_EQ(nodeOf(widgets[0])->styles["styles"]["color"].value, "#ff0000");
}

// The state block switches through the widget's own states; nothing is matched again, so the node
// losing the class its selector named changes nothing.
TEST_F(HtmlCascadeTest, HoverSwitchesTheStateBlockWithoutMatching)
{
    const std::vector<RecordingWidgetPtr> widgets = page("<div id=p class=a></div>");
    cascade(widgets, ".a { color: #ff0000 } .a:hover { color: #0000ff }");
    const RecordingWidgetPtr& widget = widgets[0];
    EXPECT_EQ(widget->getColor(), Color(255, 0, 0));

    const HtmlNodePtr node = nodeOf(widget);
    node->classes.clear();
    node->attributes.erase("class");
    // With class, attribute and node styles gone, neither a new match nor the node's maps could
    // supply the blue; it has to come from the style the widget already holds.
    node->styles.clear();

    widget->updateState(Fw::HoverState, true);
    EXPECT_TRUE(widget->hasState(Fw::HoverState));
    EXPECT_EQ(widget->getColor(), Color(0, 0, 255));
    widget->updateState(Fw::HoverState, false);
    EXPECT_EQ(widget->getColor(), Color(255, 0, 0)) << "the base value comes back when the state ends";
    // Switched on a second time, to show that leaving the state did not use up the block.
    widget->updateState(Fw::HoverState, true);
    EXPECT_EQ(widget->getColor(), Color(0, 0, 255));
}

TEST_F(HtmlCascadeTest, NegatedStateBlockHoldsWhileTheStateDoesNot)
{
    const std::vector<RecordingWidgetPtr> widgets = page("<button id=b></button>");
    cascade(widgets, "button { color: #ff0000 } button:not(:disabled) { color: #00ff00 }");
    const RecordingWidgetPtr& widget = widgets[0];
    // An enabled button is not disabled, so the negated block applies from the start and covers
    // the plain red; disabling it uncovers the red.
    EXPECT_EQ(widget->getColor(), Color(0, 255, 0));
    widget->setEnabled(false);
    EXPECT_EQ(widget->getColor(), Color(255, 0, 0));
    widget->setEnabled(true);
    EXPECT_EQ(widget->getColor(), Color(0, 255, 0));
}

TEST_F(HtmlCascadeTest, InheritedSourcesReachTheScriptHandler)
{
    const std::vector<RecordingWidgetPtr> widgets =
        page("<div id=p style='font-size: 12px'><span id=c style='color: #00ff00'></span><i id=e></i></div>");
    htmlcascade::applyStyleSheet(m_roots.back(), css::parse("#p { color: #ff0000; width: 3px }"));
    run("seen = {}");
    for (const RecordingWidgetPtr& widget : widgets) {
        setGlobal("w", widget);
        // Defined on each widget before any is styled, so no call is missed. The pairs are sorted
        // because pairs() has no fixed order, and the result is stored under the widget's id.
        run(R"(
            function w:__onHtmlProcessFinished(sources)
                local keys = {}
                for k, v in pairs(sources) do table.insert(keys, k .. '<-' .. v) end
                table.sort(keys)
                seen[self:getId()] = '[' .. table.concat(keys, ',') .. ']'
            end
        )");
    }
    for (const RecordingWidgetPtr& widget : widgets) {
        const HtmlNodePtr node = nodeOf(widget);
        htmlcascade::applyInlineStyle(widget, node);
        // Hands the sources to the script instead of storing them as cascade() does. The parent is
        // styled first, so the inline font-size of p is there for c and e.
        htmlcascade::raiseInheritedSources(widget, htmlcascade::applyStyleNode(widget, *node));
        node->processed = true;
    }
    const std::string p = widgets[0]->getHtmlId();
    // "[]" also proves the handler ran; without a call seen.p would be nil.
    EXPECT_EQ(eval<std::string>("seen.p"), "[]") << "a table, empty: nothing came from an ancestor";
    EXPECT_EQ(eval<std::string>("seen.c"), "[font-size<-" + p + "]") << "the inline color has no source";
    EXPECT_EQ(eval<std::string>("seen.e"), "[color<-" + p + ",font-size<-" + p + "]");
}

TEST_F(HtmlCascadeTest, FragmentSeedingCopiesTheParentsInheritedValuesDownTheFragment)
{
    const std::vector<RecordingWidgetPtr> host = page("<div id=host><span id=old></span></div>");
    cascade(host, "#host { color: #ff0000 !important } #host:hover { font-size: 9px }");

    m_roots.push_back(HtmlParser::parse("<html><p id=top><b id=inner></b></p></html>"));
    // The first step goes from the parse root to "html", the second to the p inside it.
    const HtmlNodePtr top = m_roots.back()->children[0]->children[0];
    // The fields are value, source id and the important flag: an own blue that would hold against
    // an inherited value from a sheet.
    top->styles["styles"]["color"] = {"#0000ff", {}, true};
    htmlcascade::seedFragmentChild(top, host[0]);

    EXPECT_EQ(top->inheritedStyles, nodeOf(host[0])->inheritedStyles);
    const HtmlStyleValue& color = top->styles["styles"]["color"];
    EXPECT_EQ(color.value, "#ff0000") << "seeding replaces even an important value";
    EXPECT_EQ(color.sourceId, host[0]->getHtmlId());
    // The host's color was declared important, yet the seeded copy is not, so later rules for the
    // fragment can replace it.
    EXPECT_FALSE(color.important);
    EXPECT_EQ(top->styles["$hover"]["font-size"].value, "9px");
    // As a sheet's inherited value reaches every node below the element it matched.
    const HtmlNodePtr& inner = top->children[0];
    EXPECT_EQ(inner->inheritedStyles, nodeOf(host[0])->inheritedStyles);
    EXPECT_EQ(inner->styles["styles"]["color"].value, "#ff0000");
    EXPECT_EQ(inner->styles["styles"]["color"].sourceId, host[0]->getHtmlId());
    EXPECT_EQ(inner->styles["$hover"]["font-size"].value, "9px");
}

TEST_F(HtmlCascadeTest, FragmentUnderAPlainWidgetIsSeededWithNothing)
{
    m_roots.push_back(HtmlParser::parse("<p id=top></p>"));
    const HtmlNodePtr top = m_roots.back()->children[0];
    // A leftover value, so the test can tell clearing from merely adding nothing.
    top->inheritedStyles["styles"]["color"] = "#ff0000";
    htmlcascade::seedFragmentChild(top, makeWidget("plain"));
    EXPECT_TRUE(top->inheritedStyles.empty());
    EXPECT_TRUE(top->styles.empty());
}

// A failing key is the widget style code's to log; the rest of the build goes on.
TEST_F(HtmlCascadeTest, AnUnreadableValueIsLoggedNotThrown)
{
    const std::vector<RecordingWidgetPtr> widgets = page("<div id=p><span id=c></span></div>");
    const LogCapture log;
    EXPECT_NO_THROW(cascade(widgets, "#p { display: sideways } #c { color: #00ff00 }"));
    EXPECT_TRUE(log.contains("Invalid display value 'sideways'")) << ::testing::PrintToString(log.messages());
    // The span is styled after the failing div, so its green shows that the loop went on.
    EXPECT_EQ(widgets[1]->getColor(), Color(0, 255, 0));
}

TEST(HtmlInlineStyleTest, Pairs)
{
    const struct
    {
        const char* text;
        std::map<std::string, std::string> expected;
    } cases[] = {
        {"", {}},
        {"color: red", {{"color", "red"}}},
        {" color : red ;; width:10px; ", {{"color", "red"}, {"width", "10px"}}},
        {"color: red; color: blue", {{"color", "blue"}}},
        {"background: url(http://x)", {{"background", "url(http"}}},
        {"color: red !important", {{"color", "red !important"}}},
        {"Color: Red", {{"Color", "Red"}}},
        {":red; color:; ;:; width", {}},
        {"a : : b", {}},
        {"type: verticalBox; fit-children: true", {{"fit-children", "true"}, {"type", "verticalBox"}}},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::string> map;
        HtmlNode::parseInlineStyle(c.text, map);
        EXPECT_EQ(map, c.expected) << "'" << c.text << "'";
    }
}

TEST(HtmlInheritedPropertiesTest, ExactNamesWithOneStarDropped)
{
    EXPECT_TRUE(htmlcascade::isInheritedProperty("color"));
    EXPECT_TRUE(htmlcascade::isInheritedProperty("text-lang"));
    EXPECT_TRUE(htmlcascade::isInheritedProperty("*line-height"));
    // One star is dropped, which leaves "*color", and that is not an inherited name.
    EXPECT_FALSE(htmlcascade::isInheritedProperty("**color"));
    EXPECT_FALSE(htmlcascade::isInheritedProperty("Color"));
    EXPECT_FALSE(htmlcascade::isInheritedProperty("width"));
    EXPECT_FALSE(htmlcascade::isInheritedProperty(""));
}

// Parsed, so the tree is the parser's own; the walk runs on the heap whatever the depth.
TEST_F(HtmlCascadeTest, HundredThousandDeepTreeTakesTheInheritedValue)
{
    constexpr int kDepth = 100'000;
    std::string html = "<div id=top>";
    // Each "<div>" is 5 characters, so 500,000 plus the opening tag and the text fit in the
    // 600,032 reserved.
    html.reserve(kDepth * 6 + 32);
    for (int i = 0; i < kDepth; ++i)
        html += "<div>";
    html += "leaf";
    m_roots.push_back(HtmlParser::parse(html));
    const HtmlNodePtr top = m_roots.back()->children.at(0);
    RecordingWidgetPtr widget = link(top, "top");
    widget->ensureUniqueHtmlId();

    htmlcascade::applyStyleSheet(m_roots.back(), css::parse("#top { color: #ff0000 }"));
    int depth = 0;
    HtmlNodePtr node = top;
    while (!node->children.empty()) {
        node = node->children.back();
        ++depth;
        // ASSERT rather than EXPECT, so a break in the chain is reported once with its depth and
        // not for each level below it.
        ASSERT_EQ(node->styles["styles"]["color"].value, "#ff0000") << "at depth " << depth;
    }
    EXPECT_EQ(depth, kDepth + 1) << "the text run under the deepest element";
    // The source is still the top widget, although the 100,000 elements between have none.
    EXPECT_EQ(node->styles["styles"]["color"].sourceId, widget->getHtmlId());

    // An important value deep down shields what lies below it.
    HtmlNodePtr middle = top;
    for (int i = 0; i < kDepth / 2; ++i)
        middle = middle->children.back();
    middle->styles["styles"]["color"] = {"#00ff00", {}, true};
    htmlcascade::propagateInheritedStyle("src", top, "styles", "color", "#0000ff");
    // The new blue stops at the important green 50,000 levels down, so the node below it still
    // holds the red of the earlier sheet.
    EXPECT_EQ(middle->children.back()->styles["styles"]["color"].value, "#ff0000");
    EXPECT_EQ(top->children.back()->styles["styles"]["color"].value, "#0000ff");
}

} // namespace

// The rules' matcher against the query it stands for, on random documents edited as pages are: nodes
// removed, moved to the other document and back, elements named root; the selectors name classes and
// types the documents lack as well as those they have.
TEST(HtmlRuleMatcherTest, FindsWhatTheQueryFindsInItsOrder)
{
    // Single names stand beside compounds, lists with a repeated or missing member, and texts such
    // as "123" and the empty one. Whatever the query makes of these, the matcher must give the
    // same nodes in the same order.
    const std::vector<std::string> selectors{
        "div", "span", "DIV", "custom-tag", ".alpha", ".beta", ".x", ".missing", "div.alpha", "span.missing",
        "nav.x", ".alpha.beta", "#x", "#missing", "*", "[id]", "[title=x]", ":first-child", "div > span",
        "div span.alpha", "a, a", "div,span", ".missing,div", "span.missing, .alpha", "root", "root.alpha",
        ".only-on-root", ":nodes", "ul li:nth-child(2)", ":not(.x)", "h1 + b", "em ~ a", "section :empty",
        ":is(.alpha, .missing)", ":has(.x)", "123", ""};
    for (unsigned seed = 1; seed <= 25; ++seed) {
        htmltest::RandomTrees trees(seed);
        const std::vector<HtmlNodePtr> documents{
            HtmlParser::parse(htmltest::writeHtml(trees.document(70)) + "<root class='alpha only-on-root'><b></b></root>"),
            HtmlParser::parse(htmltest::writeHtml(trees.document(40)))};
        // Filled once, before the edits. The pointers keep removed nodes alive, so a later round
        // can pick and insert them again.
        std::vector<HtmlNodePtr> nodes;
        for (const HtmlNodePtr& document : documents) {
            std::vector<HtmlNodePtr> pending{document};
            while (!pending.empty()) {
                const HtmlNodePtr node = pending.back();
                pending.pop_back();
                if (node != document)
                    nodes.push_back(node);
                pending.insert(pending.end(), node->children.begin(), node->children.end());
            }
        }
        std::mt19937 random(seed);
        for (int round = 0; round < 12; ++round) {
            for (const HtmlNodePtr& top : documents) {
                // Made anew for each tree in each round, after the edits of the round before; one
                // matcher then answers the whole selector list, so what one answer leaves behind
                // is tested against the next.
                htmlcascade::RuleMatcher matcher(top);
                for (const std::string& selector : selectors)
                    ASSERT_EQ(matcher.matches(selector), top->querySelectorAll(selector))
                        << "'" << selector << "', seed " << seed << " round " << round;
            }
            // A node below the top asks the query itself.
            const HtmlNodePtr inner = nodes[random() % nodes.size()];
            htmlcascade::RuleMatcher below(inner);
            for (const std::string& selector : selectors)
                ASSERT_EQ(below.matches(selector), inner->querySelectorAll(selector)) << "'" << selector << "'";
            for (int edit = 0; edit < 6; ++edit) {
                const HtmlNodePtr node = nodes[random() % nodes.size()];
                // One time in four the target is a document itself, which brings removed nodes
                // back to the top level and moves nodes between the two trees.
                const HtmlNodePtr target = random() % 4 == 0 ? documents[random() % 2] : nodes[random() % nodes.size()];
                if (const HtmlNodePtr parent = node->getParent(); parent && random() % 2 == 0)
                    parent->removeChild(node);
                else
                    target->insertChildAt(node, random() % (target->children.size() + 1));
            }
        }
    }
}
