// The style maps of every node of a document after its load and after each of a series of fragment
// builds and widget moves, against a recorded table: rules whose matches for a new node depend on
// the nodes before it (sibling and child combinators, structural pseudo-classes, inherited values
// passed down from the new node's rules) must style it as a match over the whole tree would.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "html/htmlbuildfixture.h"
#include "support/luarun.h"

namespace {

using htmltest::HtmlBuildTest;

// Sibling and child combinators, structural pseudo-classes, ids, attributes, a state block, an
// important value and inherited properties, in an order where later rules overwrite earlier ones.
const std::string kSheet = R"(
li { color: #101010 }
li + li { opacity: 0.5 }
ul > li:last-child { text-align: right }
.a ~ .b { background-color: #112233 }
li:nth-child(2n+1) { color: #202020 }
li:first-child, li:last-of-type { width: 11px }
li:nth-last-child(2) { height: 7px }
li:only-child { width: 3px }
li:not(:first-of-type) span { color: #303030 }
ul li span:first-child { opacity: 0.25 }
[data-k] { text-align: center }
#special { color: #404040 !important }
li:hover { color: #505050 }
div > p:nth-of-type(2) ~ p { width: 5px }
* { margin-top: 1px }
:nth-child(9) { opacity: 0.75 }
div:nth-child(1) + section li { height: 9px }
)";

// Loads a page with a shared sheet, changes it through closures that build, move or destroy
// widgets or run a script, and writes the style state of the tree as text after each step. dump()
// gives that text; the table test compares it with recorded dumps, and the last test compares the
// dump of an appended page with that of the same page loaded whole. Nodes are named by their path
// of child positions and not by HTML id, so that dumps of different documents can be compared. A
// dump has to be taken before its document is destroyed.
class HtmlCascadeAppendTest : public HtmlBuildTest
{
protected:
    // Each node below the document root that has a widget, in document order, with its path of child
    // positions, its style maps and inherited values; sources named by the path of their node.
    std::string dump(uint32_t id)
    {
        // Looked up anew by id for each dump. The function reads the tree by iteration and lock()
        // and uses no operator[] on a node's maps, so looking at the page adds no empty blocks
        // that the next dump would then show.
        const HtmlNodePtr root = g_html.getDocument(id)->root;
        // HTML id to path for the widgets found in this walk. It is rebuilt in each dump because
        // an insertion shifts the positions after it: the section at r.1.0.1 is at r.1.0.2 once a
        // p has been put before it.
        std::map<std::string, std::string> pathOfHtmlId;
        // The nodes are gathered first and written afterwards, so the id table is complete before
        // the first source is looked up, wherever in the tree that source sits.
        std::vector<std::pair<std::string, HtmlNodePtr>> nodes;
        // A std::function because the walk calls itself by name, which a lambda held in an auto
        // variable cannot do. It recurses once per level, which is fine for the shallow pages of
        // this table.
        const std::function<void(const HtmlNodePtr&, const std::string&)> visit = [&](const HtmlNodePtr& node,
                                                                                   const std::string& path) {
            // The node refers to its widget weakly, so lock() gives null when there is none or it
            // is gone. Such a node gets no line, but its children are still visited: "r" and "r.1"
            // do not appear in the dumps although lines such as "r.1.0 ul" lie below them.
            if (const UIWidgetPtr widget = node->widget.lock()) {
                // Noted on the way down, so an ancestor's path is known by the time its
                // descendants are reached.
                pathOfHtmlId[widget->getHtmlId()] = path;
                nodes.emplace_back(path, node);
            }
            // The position counts each child, with or without a widget. That is why the page with
            // its own style element has its list at r.2.0 while the lists and divs of the other
            // pages start at r.1.0.
            for (size_t i = 0; i < node->children.size(); ++i)
                visit(node->children[i], path + "." + std::to_string(i));
        };
        visit(root, "r");
        std::string out;
        for (const auto& [path, node] : nodes) {
            // An element shows its tag and any other node with a widget shows "text". After this
            // come the style blocks, then the inherited ones marked with "^"; a node with neither
            // gives a bare line such as "r.1.0.0 li", as in the load that was cut short.
            out += path + (node->isElement() ? " " + node->tag : " text");
            // Copied into sorted maps so that blocks and properties print in one fixed order,
            // whatever order the node's own containers give. '$' sorts before letters, so "$hover"
            // comes ahead of "styles" on each line.
            std::map<std::string, std::map<std::string, HtmlStyleValue>> styles(node->styles.begin(),
                                                                                 node->styles.end());
            for (const auto& [key, values] : styles) {
                out += " " + key + "{";
                for (const auto& [property, value] : values) {
                    // A value starts as "property=value" and may then get a source and an
                    // importance mark. For example "color=#202020<r.1.0.0;" was passed down by the
                    // node at r.1.0.0, "color=#202020;" is the node's own, and "color=#404040!;"
                    // is its own and important.
                    out += property + "=" + value.value;
                    // An own value has no source id, so nothing is printed for it. This tells a
                    // row that matched a rule itself from one that got an equal value from its
                    // parent: i2 prints "text-align=right" where its sibling i1 prints
                    // "text-align=right<r.1.0.1".
                    if (!value.sourceId.empty()) {
                        const auto source = pathOfHtmlId.find(value.sourceId);
                        // "?" stands for a source id that no listed widget has now. It shows up
                        // after l2 is moved to the other list: the text inside still carries the
                        // id noted when it was styled, and that id is no longer found in the tree.
                        out += "<" + (source == pathOfHtmlId.end() ? std::string("?") : source->second);
                    }
                    out += value.important ? "!;" : ";";
                }
                out += "}";
            }
            // The inherited record is a second map beside the styles, holding the inheritable
            // values in force at an element, whether its own or passed down. The second span of l3
            // has its own color #303030 and the row's alignment, and both stand in its "^styles".
            // Text nodes print no such block.
            std::map<std::string, std::map<std::string, std::string>> inherited(node->inheritedStyles.begin(),
                                                                                node->inheritedStyles.end());
            for (const auto& [key, values] : inherited) {
                out += " ^" + key + "{";
                // These are plain strings without source or importance, so the special row shows
                // "color=#404040!" among its styles but "color=#404040" here.
                for (const auto& [property, value] : values)
                    out += property + "=" + value + ";";
                out += "}";
            }
            // One line per node, each closed by a line break, the last one too. The recorded texts
            // end the same way, and linesBelow() cuts the dump at these breaks.
            out += "\n";
        }
        return out;
    }
};

// One change to the loaded page: its widgets are found by id below the test's parent widget.
using Change = std::function<void(uint32_t id, const UIWidgetPtr& top)>;

// Gives a step that builds a fragment under the widget with the id host. Nothing is looked up or
// built here: the table is set up before a page exists, so the work has to wait until the test
// calls the step.
Change append(std::string host, std::string html, int insertIndex = -1)
{
    // Captured by copy. The closures are kept in a constant table and called long after this
    // function has returned, so references to its parameters would dangle.
    return [=](uint32_t id, const UIWidgetPtr& top) {
        // Searched when the step runs, so the host may itself come from an earlier step: in the
        // nested case the list "inner" is made by the first append and is the host of the second.
        const UIWidgetPtr parent = top->recursiveGetChildById(host);
        // ASSERT returns from this closure alone. The test goes on and dumps the unchanged page,
        // so a missing host shows up as this message followed by differing dumps.
        ASSERT_TRUE(parent) << host;
        // Positions count from 1. Index 1 puts l0 at r.1.0.0 ahead of l1, and index 2 puts a row
        // between the first and the second. The default -1 leaves the parent untouched, and the
        // fragment goes to the end. The index has to be set before the build that is to use it.
        if (insertIndex >= 0)
            parent->setInsertIndex(insertIndex);
        // Passing the id builds the fragment into the loaded document, so the page's sheet applies
        // to the new nodes. The rows of one fragment are matched as they stand together: after m1
        // and m2 are appended at once, m1 has the height of li:nth-last-child(2) and not the right
        // alignment of a last child.
        g_html.createWidgetFromHTML(html, parent, id);
    };
}

// A move changes the tree and styles nothing. l2 arrives in the other list with the #101010,
// height 7px and opacity 0.5 it got as second of three rows, though it is now a first child there.
// What the moves test is how rows appended later are matched in the rearranged tree.
Change moveWidget(std::string widget, std::string host, int index)
{
    return [=](uint32_t, const UIWidgetPtr& top) {
        const UIWidgetPtr child = top->recursiveGetChildById(widget);
        const UIWidgetPtr parent = top->recursiveGetChildById(host);
        // Checks both lookups at once, and the message names both ids, as either may be the
        // missing one.
        ASSERT_TRUE(child && parent) << widget << " " << host;
        // The index counts from 1 as in append(): l2 moved to index 1 becomes r.1.0.1.0 and pushes
        // n2 to r.1.0.1.1. Moving l3 to index 1 within its own list leaves the dump as it was, and
        // the recorded table holds the same text twice for it.
        parent->insertChild(index, child);
    };
}

// Takes a row out, so that a later append meets a list with fewer siblings. With w1 gone the
// second list is empty, and n2, appended next, matches li:only-child: its width is 3px, the later
// rule, and not the 11px of li:first-child.
Change destroyWidget(std::string widget)
{
    return [=](uint32_t, const UIWidgetPtr& top) {
        // Held by a local pointer, so the widget object lasts until the end of the step even after
        // it has been taken out of its parent.
        const UIWidgetPtr child = top->recursiveGetChildById(widget);
        ASSERT_TRUE(child) << widget;
        child->destroy();
    };
}

// A script run between the changes, such as a hook that builds more rows while a build runs.
Change script(std::string code)
{
    // Takes the document id and the widget without using them, only to fit the signature. A script
    // step that just defines a hook changes no style, yet the test dumps after it as after any
    // other, so its recorded text repeats the one before.
    return [=](uint32_t, const UIWidgetPtr&) { testlua::run(code); };
}

// The recorder's hook again, after a case replaced it.
const std::string kPlainCreateHook = "function UIWidget:onCreateByHTML(...) record('onCreateByHTML', self, ...) end";

// One page, the steps done to it and the texts they must lead to. The steps run in order on the
// same document, so each recorded dump contains the effects of the steps before it.
struct Case
{
    std::string name;
    // The markup inside "html"; the test puts the shared sheet in front. A page may bring a style
    // element of its own, as the first case does, and its rules act beside the shared ones.
    std::string page;
    // There is always one dump more than there are steps: five for the four steps of the hook
    // case, ten for the nine of the moves case. A new step needs its dump at the same place in the
    // list, or the comparisons after it are off by one.
    std::vector<Change> changes;
    // The dump after the load, then after each change.
    std::vector<std::string> expected;
};

// Values follow the order of the rules, not the weight of the selectors. l4 is the last child, so
// "ul > li:last-child" aligns it right, but "[data-k]" comes later in the sheet and the recorded
// value is center. Likewise an only child matches li:first-child with 11px and then li:only-child
// with 3px, and shows 3px. Changing the order of the shared sheet therefore changes the recorded
// texts.
const std::vector<Case> kCases = {
    // A row's hook appends another row while the nodes after its own still wait for their styles:
    // the inner build's sheets reach them too, as they reach every unstyled node of the tree, and
    // leave what a later rule passed down (here the row's colour and alignment over the span's
    // own), as a build of the whole page does.
    {"AHookAppendsWhileTheRowsAfterItWait",
     "<style>.own { text-align: center } #special { text-align: left }</style><ul id=u><li id=l1>a</li></ul>",
     {
         script("function UIWidget:onCreateByHTML(...) record('onCreateByHTML', self, ...) "
                "if self:getId() == 'special' then self:getParent():append('<li id=h1>h</li>') end end"),
         append("u", "<li id=special><span id=t class=own>t</span></li>"),
         script(kPlainCreateHook),
         append("u", "<li id=n2 class=b><span id=t2>u</span></li>"),
     },
     {
         R"(r.2.0 ul styles{margin-top=1px;}
r.2.0.0 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;text-align=right;width=3px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.2.0.0.0 text $hover{color=#505050<r.2.0.0;} styles{color=#202020<r.2.0.0;text-align=right<r.2.0.0;}
)",
         R"(r.2.0 ul styles{margin-top=1px;}
r.2.0.0 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;text-align=right;width=3px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.2.0.0.0 text $hover{color=#505050<r.2.0.0;} styles{color=#202020<r.2.0.0;text-align=right<r.2.0.0;}
)",
         R"(r.2.0 ul styles{margin-top=1px;}
r.2.0.0 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;text-align=right;width=3px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.2.0.0.0 text $hover{color=#505050<r.2.0.0;} styles{color=#202020<r.2.0.0;text-align=right<r.2.0.0;}
r.2.0.1 li $hover{color=#505050;} styles{color=#404040!;margin-top=1px;opacity=0.5;text-align=left;width=11px;} ^$hover{color=#505050;} ^styles{color=#404040;text-align=left;}
r.2.0.1.0 span $hover{color=#505050<r.2.0.1;} styles{color=#404040<r.2.0.1;margin-top=1px;opacity=0.25;text-align=left<r.2.0.1;} ^$hover{color=#505050;} ^styles{color=#404040;text-align=left;}
r.2.0.1.0.0 text $hover{color=#505050<r.2.0.1;} styles{color=#404040<r.2.0.1;text-align=left<r.2.0.1;}
r.2.0.2 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.2.0.2.0 text $hover{color=#505050<r.2.0.2;} styles{color=#202020<r.2.0.2;text-align=right<r.2.0.2;}
)",
         R"(r.2.0 ul styles{margin-top=1px;}
r.2.0.0 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;text-align=right;width=3px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.2.0.0.0 text $hover{color=#505050<r.2.0.0;} styles{color=#202020<r.2.0.0;text-align=right<r.2.0.0;}
r.2.0.1 li $hover{color=#505050;} styles{color=#404040!;margin-top=1px;opacity=0.5;text-align=left;width=11px;} ^$hover{color=#505050;} ^styles{color=#404040;text-align=left;}
r.2.0.1.0 span $hover{color=#505050<r.2.0.1;} styles{color=#404040<r.2.0.1;margin-top=1px;opacity=0.25;text-align=left<r.2.0.1;} ^$hover{color=#505050;} ^styles{color=#404040;text-align=left;}
r.2.0.1.0.0 text $hover{color=#505050<r.2.0.1;} styles{color=#404040<r.2.0.1;text-align=left<r.2.0.1;}
r.2.0.2 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.2.0.2.0 text $hover{color=#505050<r.2.0.2;} styles{color=#202020<r.2.0.2;text-align=right<r.2.0.2;}
)",
         R"(r.2.0 ul styles{margin-top=1px;}
r.2.0.0 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;text-align=right;width=3px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.2.0.0.0 text $hover{color=#505050<r.2.0.0;} styles{color=#202020<r.2.0.0;text-align=right<r.2.0.0;}
r.2.0.1 li $hover{color=#505050;} styles{color=#404040!;margin-top=1px;opacity=0.5;text-align=left;width=11px;} ^$hover{color=#505050;} ^styles{color=#404040;text-align=left;}
r.2.0.1.0 span $hover{color=#505050<r.2.0.1;} styles{color=#404040<r.2.0.1;margin-top=1px;opacity=0.25;text-align=left<r.2.0.1;} ^$hover{color=#505050;} ^styles{color=#404040;text-align=left;}
r.2.0.1.0.0 text $hover{color=#505050<r.2.0.1;} styles{color=#404040<r.2.0.1;text-align=left<r.2.0.1;}
r.2.0.2 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.2.0.2.0 text $hover{color=#505050<r.2.0.2;} styles{color=#202020<r.2.0.2;text-align=right<r.2.0.2;}
r.2.0.3 li $hover{color=#505050;} styles{color=#101010;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=right;}
r.2.0.3.0 span $hover{color=#505050<r.2.0.3;} styles{color=#303030;margin-top=1px;opacity=0.25;text-align=right<r.2.0.3;} ^$hover{color=#505050;} ^styles{color=#303030;text-align=right;}
r.2.0.3.0.0 text $hover{color=#505050<r.2.0.3;} styles{color=#303030<r.2.0.3.0;text-align=right<r.2.0.3;}
)",
     }},
    // A page whose last element builds no widget takes no styles; its widgets wait unstyled, and the
    // next build's sheets reach them as well.
    {"ALoadCutShortLeavesItsNodesToTheNextBuild",
     "<ul id=u><li id=l1>a</li><li id=l2>b</li></ul><!--no widget-->",
     {
         append("u", "<li id=l3>c</li>"),
         append("u", "<li id=l4>d</li>"),
     },
     {
         R"(r.1.0 ul
r.1.0.0 li
r.1.0.0.0 text
r.1.0.1 li
r.1.0.1.0 text
)",
         R"(r.1.0 ul styles{margin-top=1px;}
r.1.0.0 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;}
r.1.0.0.0 text $hover{color=#505050<r.1.0.0;} styles{color=#202020<r.1.0.0;}
r.1.0.1 li $hover{color=#505050;} styles{color=#101010;height=7px;margin-top=1px;opacity=0.5;} ^$hover{color=#505050;} ^styles{color=#101010;}
r.1.0.1.0 text $hover{color=#505050<r.1.0.1;} styles{color=#101010<r.1.0.1;}
r.1.0.2 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.2.0 text $hover{color=#505050<r.1.0.2;} styles{color=#202020<r.1.0.2;text-align=right<r.1.0.2;}
)",
         R"(r.1.0 ul styles{margin-top=1px;}
r.1.0.0 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;}
r.1.0.0.0 text $hover{color=#505050<r.1.0.0;} styles{color=#202020<r.1.0.0;}
r.1.0.1 li $hover{color=#505050;} styles{color=#101010;height=7px;margin-top=1px;opacity=0.5;} ^$hover{color=#505050;} ^styles{color=#101010;}
r.1.0.1.0 text $hover{color=#505050<r.1.0.1;} styles{color=#101010<r.1.0.1;}
r.1.0.2 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.2.0 text $hover{color=#505050<r.1.0.2;} styles{color=#202020<r.1.0.2;text-align=right<r.1.0.2;}
r.1.0.3 li $hover{color=#505050;} styles{color=#101010;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=right;}
r.1.0.3.0 text $hover{color=#505050<r.1.0.3;} styles{color=#101010<r.1.0.3;text-align=right<r.1.0.3;}
)",
     }},
    // A rule reads the position of an element whose siblings an append moved after an earlier match
    // had counted it: the later append's row takes the style of the element's current place (the
    // p before div#d makes it the second child, so div:nth-child(1) + section no longer holds).
    {"CachedPositionsReadByLaterAppends",
     "<div id=top><div id=d><ul id=u><li id=l1>a</li></ul></div><section id=s><ul id=v><li id=v1>x</li></ul>"
     "</section></div>",
     {
         append("u", "<li id=l2>b</li>"),
         append("top", "<p id=x>x</p>", 1),
         append("v", "<li id=v2>y</li>"),
     },
     {
         R"(r.1.0 div styles{margin-top=1px;}
r.1.0.0 div styles{margin-top=1px;}
r.1.0.0.0 ul styles{margin-top=1px;}
r.1.0.0.0.0 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;text-align=right;width=3px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.0.0.0.0 text $hover{color=#505050<r.1.0.0.0.0;} styles{color=#202020<r.1.0.0.0.0;text-align=right<r.1.0.0.0.0;}
r.1.0.1 section styles{margin-top=1px;}
r.1.0.1.0 ul styles{margin-top=1px;}
r.1.0.1.0.0 li $hover{color=#505050;} styles{color=#202020;height=9px;margin-top=1px;text-align=right;width=3px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.1.0.0.0 text $hover{color=#505050<r.1.0.1.0.0;} styles{color=#202020<r.1.0.1.0.0;text-align=right<r.1.0.1.0.0;}
)",
         R"(r.1.0 div styles{margin-top=1px;}
r.1.0.0 div styles{margin-top=1px;}
r.1.0.0.0 ul styles{margin-top=1px;}
r.1.0.0.0.0 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;text-align=right;width=3px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.0.0.0.0 text $hover{color=#505050<r.1.0.0.0.0;} styles{color=#202020<r.1.0.0.0.0;text-align=right<r.1.0.0.0.0;}
r.1.0.0.0.1 li $hover{color=#505050;} styles{color=#101010;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=right;}
r.1.0.0.0.1.0 text $hover{color=#505050<r.1.0.0.0.1;} styles{color=#101010<r.1.0.0.0.1;text-align=right<r.1.0.0.0.1;}
r.1.0.1 section styles{margin-top=1px;}
r.1.0.1.0 ul styles{margin-top=1px;}
r.1.0.1.0.0 li $hover{color=#505050;} styles{color=#202020;height=9px;margin-top=1px;text-align=right;width=3px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.1.0.0.0 text $hover{color=#505050<r.1.0.1.0.0;} styles{color=#202020<r.1.0.1.0.0;text-align=right<r.1.0.1.0.0;}
)",
         R"(r.1.0 div styles{margin-top=1px;}
r.1.0.0 p styles{margin-top=1px;}
r.1.0.0.0 text
r.1.0.1 div styles{margin-top=1px;}
r.1.0.1.0 ul styles{margin-top=1px;}
r.1.0.1.0.0 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;text-align=right;width=3px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.1.0.0.0 text $hover{color=#505050<r.1.0.1.0.0;} styles{color=#202020<r.1.0.1.0.0;text-align=right<r.1.0.1.0.0;}
r.1.0.1.0.1 li $hover{color=#505050;} styles{color=#101010;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=right;}
r.1.0.1.0.1.0 text $hover{color=#505050<r.1.0.1.0.1;} styles{color=#101010<r.1.0.1.0.1;text-align=right<r.1.0.1.0.1;}
r.1.0.2 section styles{margin-top=1px;}
r.1.0.2.0 ul styles{margin-top=1px;}
r.1.0.2.0.0 li $hover{color=#505050;} styles{color=#202020;height=9px;margin-top=1px;text-align=right;width=3px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.2.0.0.0 text $hover{color=#505050<r.1.0.2.0.0;} styles{color=#202020<r.1.0.2.0.0;text-align=right<r.1.0.2.0.0;}
)",
         R"(r.1.0 div styles{margin-top=1px;}
r.1.0.0 p styles{margin-top=1px;}
r.1.0.0.0 text
r.1.0.1 div styles{margin-top=1px;}
r.1.0.1.0 ul styles{margin-top=1px;}
r.1.0.1.0.0 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;text-align=right;width=3px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.1.0.0.0 text $hover{color=#505050<r.1.0.1.0.0;} styles{color=#202020<r.1.0.1.0.0;text-align=right<r.1.0.1.0.0;}
r.1.0.1.0.1 li $hover{color=#505050;} styles{color=#101010;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=right;}
r.1.0.1.0.1.0 text $hover{color=#505050<r.1.0.1.0.1;} styles{color=#101010<r.1.0.1.0.1;text-align=right<r.1.0.1.0.1;}
r.1.0.2 section styles{margin-top=1px;}
r.1.0.2.0 ul styles{margin-top=1px;}
r.1.0.2.0.0 li $hover{color=#505050;} styles{color=#202020;height=9px;margin-top=1px;text-align=right;width=3px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.2.0.0.0 text $hover{color=#505050<r.1.0.2.0.0;} styles{color=#202020<r.1.0.2.0.0;text-align=right<r.1.0.2.0.0;}
r.1.0.2.0.1 li $hover{color=#505050;} styles{color=#101010;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=right;}
r.1.0.2.0.1.0 text $hover{color=#505050<r.1.0.2.0.1;} styles{color=#101010<r.1.0.2.0.1;text-align=right<r.1.0.2.0.1;}
)",
     }},
    {"AppendsOntoAList",
     "<ul id=u><li id=l1 class=a><span>one</span> x</li><li id=l2>two</li></ul>",
     {
         append("u", "<li id=l3 class=b><span id=s3>three</span><span>more</span></li>"),
         append("u", "<li id=l4 data-k=1>four</li>"),
         append("u", "<li id=special class='a b'><span>five</span></li>"),
         append("u", "<li id=l0 class=b>zero</li>", 1),
         append("u", "<li id=m1>x</li><li id=m2>y</li>"),
     },
     {
         R"(r.1.0 ul styles{margin-top=1px;}
r.1.0.0 li $hover{color=#505050;} styles{color=#202020;height=7px;margin-top=1px;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;}
r.1.0.0.0 span $hover{color=#505050<r.1.0.0;} styles{color=#202020<r.1.0.0;margin-top=1px;opacity=0.25;} ^$hover{color=#505050;} ^styles{color=#202020;}
r.1.0.0.0.0 text $hover{color=#505050<r.1.0.0;} styles{color=#202020<r.1.0.0;}
r.1.0.0.1 text $hover{color=#505050<r.1.0.0;} styles{color=#202020<r.1.0.0;}
r.1.0.1 li $hover{color=#505050;} styles{color=#101010;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=right;}
r.1.0.1.0 text $hover{color=#505050<r.1.0.1;} styles{color=#101010<r.1.0.1;text-align=right<r.1.0.1;}
)",
         R"(r.1.0 ul styles{margin-top=1px;}
r.1.0.0 li $hover{color=#505050;} styles{color=#202020;height=7px;margin-top=1px;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;}
r.1.0.0.0 span $hover{color=#505050<r.1.0.0;} styles{color=#202020<r.1.0.0;margin-top=1px;opacity=0.25;} ^$hover{color=#505050;} ^styles{color=#202020;}
r.1.0.0.0.0 text $hover{color=#505050<r.1.0.0;} styles{color=#202020<r.1.0.0;}
r.1.0.0.1 text $hover{color=#505050<r.1.0.0;} styles{color=#202020<r.1.0.0;}
r.1.0.1 li $hover{color=#505050;} styles{color=#101010;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=right;}
r.1.0.1.0 text $hover{color=#505050<r.1.0.1;} styles{color=#101010<r.1.0.1;text-align=right<r.1.0.1;}
r.1.0.2 li $hover{color=#505050;} styles{background-color=#112233;color=#202020;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.2.0 span $hover{color=#505050<r.1.0.2;} styles{color=#303030;margin-top=1px;opacity=0.25;text-align=right<r.1.0.2;} ^$hover{color=#505050;} ^styles{color=#303030;text-align=right;}
r.1.0.2.0.0 text $hover{color=#505050<r.1.0.2;} styles{color=#303030<r.1.0.2.0;text-align=right<r.1.0.2;}
r.1.0.2.1 span $hover{color=#505050<r.1.0.2;} styles{color=#303030;margin-top=1px;text-align=right<r.1.0.2;} ^$hover{color=#505050;} ^styles{color=#303030;text-align=right;}
r.1.0.2.1.0 text $hover{color=#505050<r.1.0.2;} styles{color=#303030<r.1.0.2.1;text-align=right<r.1.0.2;}
)",
         R"(r.1.0 ul styles{margin-top=1px;}
r.1.0.0 li $hover{color=#505050;} styles{color=#202020;height=7px;margin-top=1px;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;}
r.1.0.0.0 span $hover{color=#505050<r.1.0.0;} styles{color=#202020<r.1.0.0;margin-top=1px;opacity=0.25;} ^$hover{color=#505050;} ^styles{color=#202020;}
r.1.0.0.0.0 text $hover{color=#505050<r.1.0.0;} styles{color=#202020<r.1.0.0;}
r.1.0.0.1 text $hover{color=#505050<r.1.0.0;} styles{color=#202020<r.1.0.0;}
r.1.0.1 li $hover{color=#505050;} styles{color=#101010;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=right;}
r.1.0.1.0 text $hover{color=#505050<r.1.0.1;} styles{color=#101010<r.1.0.1;text-align=right<r.1.0.1;}
r.1.0.2 li $hover{color=#505050;} styles{background-color=#112233;color=#202020;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.2.0 span $hover{color=#505050<r.1.0.2;} styles{color=#303030;margin-top=1px;opacity=0.25;text-align=right<r.1.0.2;} ^$hover{color=#505050;} ^styles{color=#303030;text-align=right;}
r.1.0.2.0.0 text $hover{color=#505050<r.1.0.2;} styles{color=#303030<r.1.0.2.0;text-align=right<r.1.0.2;}
r.1.0.2.1 span $hover{color=#505050<r.1.0.2;} styles{color=#303030;margin-top=1px;text-align=right<r.1.0.2;} ^$hover{color=#505050;} ^styles{color=#303030;text-align=right;}
r.1.0.2.1.0 text $hover{color=#505050<r.1.0.2;} styles{color=#303030<r.1.0.2.1;text-align=right<r.1.0.2;}
r.1.0.3 li $hover{color=#505050;} styles{color=#101010;margin-top=1px;opacity=0.5;text-align=center;width=11px;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=center;}
r.1.0.3.0 text $hover{color=#505050<r.1.0.3;} styles{color=#101010<r.1.0.3;text-align=center<r.1.0.3;}
)",
         R"(r.1.0 ul styles{margin-top=1px;}
r.1.0.0 li $hover{color=#505050;} styles{color=#202020;height=7px;margin-top=1px;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;}
r.1.0.0.0 span $hover{color=#505050<r.1.0.0;} styles{color=#202020<r.1.0.0;margin-top=1px;opacity=0.25;} ^$hover{color=#505050;} ^styles{color=#202020;}
r.1.0.0.0.0 text $hover{color=#505050<r.1.0.0;} styles{color=#202020<r.1.0.0;}
r.1.0.0.1 text $hover{color=#505050<r.1.0.0;} styles{color=#202020<r.1.0.0;}
r.1.0.1 li $hover{color=#505050;} styles{color=#101010;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=right;}
r.1.0.1.0 text $hover{color=#505050<r.1.0.1;} styles{color=#101010<r.1.0.1;text-align=right<r.1.0.1;}
r.1.0.2 li $hover{color=#505050;} styles{background-color=#112233;color=#202020;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.2.0 span $hover{color=#505050<r.1.0.2;} styles{color=#303030;margin-top=1px;opacity=0.25;text-align=right<r.1.0.2;} ^$hover{color=#505050;} ^styles{color=#303030;text-align=right;}
r.1.0.2.0.0 text $hover{color=#505050<r.1.0.2;} styles{color=#303030<r.1.0.2.0;text-align=right<r.1.0.2;}
r.1.0.2.1 span $hover{color=#505050<r.1.0.2;} styles{color=#303030;margin-top=1px;text-align=right<r.1.0.2;} ^$hover{color=#505050;} ^styles{color=#303030;text-align=right;}
r.1.0.2.1.0 text $hover{color=#505050<r.1.0.2;} styles{color=#303030<r.1.0.2.1;text-align=right<r.1.0.2;}
r.1.0.3 li $hover{color=#505050;} styles{color=#101010;margin-top=1px;opacity=0.5;text-align=center;width=11px;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=center;}
r.1.0.3.0 text $hover{color=#505050<r.1.0.3;} styles{color=#101010<r.1.0.3;text-align=center<r.1.0.3;}
r.1.0.4 li $hover{color=#505050;} styles{background-color=#112233;color=#404040!;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#404040;text-align=right;}
r.1.0.4.0 span $hover{color=#505050<r.1.0.4;} styles{color=#404040<r.1.0.4;margin-top=1px;opacity=0.25;text-align=right<r.1.0.4;} ^$hover{color=#505050;} ^styles{color=#404040;text-align=right;}
r.1.0.4.0.0 text $hover{color=#505050<r.1.0.4;} styles{color=#404040<r.1.0.4;text-align=right<r.1.0.4;}
)",
         R"(r.1.0 ul styles{margin-top=1px;}
r.1.0.0 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;}
r.1.0.0.0 text $hover{color=#505050<r.1.0.0;} styles{color=#202020<r.1.0.0;}
r.1.0.1 li $hover{color=#505050;} styles{color=#202020;height=7px;margin-top=1px;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;}
r.1.0.1.0 span $hover{color=#505050<r.1.0.1;} styles{color=#202020<r.1.0.1;margin-top=1px;opacity=0.25;} ^$hover{color=#505050;} ^styles{color=#202020;}
r.1.0.1.0.0 text $hover{color=#505050<r.1.0.1;} styles{color=#202020<r.1.0.1;}
r.1.0.1.1 text $hover{color=#505050<r.1.0.1;} styles{color=#202020<r.1.0.1;}
r.1.0.2 li $hover{color=#505050;} styles{color=#101010;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=right;}
r.1.0.2.0 text $hover{color=#505050<r.1.0.2;} styles{color=#101010<r.1.0.2;text-align=right<r.1.0.2;}
r.1.0.3 li $hover{color=#505050;} styles{background-color=#112233;color=#202020;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.3.0 span $hover{color=#505050<r.1.0.3;} styles{color=#303030;margin-top=1px;opacity=0.25;text-align=right<r.1.0.3;} ^$hover{color=#505050;} ^styles{color=#303030;text-align=right;}
r.1.0.3.0.0 text $hover{color=#505050<r.1.0.3;} styles{color=#303030<r.1.0.3.0;text-align=right<r.1.0.3;}
r.1.0.3.1 span $hover{color=#505050<r.1.0.3;} styles{color=#303030;margin-top=1px;text-align=right<r.1.0.3;} ^$hover{color=#505050;} ^styles{color=#303030;text-align=right;}
r.1.0.3.1.0 text $hover{color=#505050<r.1.0.3;} styles{color=#303030<r.1.0.3.1;text-align=right<r.1.0.3;}
r.1.0.4 li $hover{color=#505050;} styles{color=#101010;margin-top=1px;opacity=0.5;text-align=center;width=11px;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=center;}
r.1.0.4.0 text $hover{color=#505050<r.1.0.4;} styles{color=#101010<r.1.0.4;text-align=center<r.1.0.4;}
r.1.0.5 li $hover{color=#505050;} styles{background-color=#112233;color=#404040!;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#404040;text-align=right;}
r.1.0.5.0 span $hover{color=#505050<r.1.0.5;} styles{color=#404040<r.1.0.5;margin-top=1px;opacity=0.25;text-align=right<r.1.0.5;} ^$hover{color=#505050;} ^styles{color=#404040;text-align=right;}
r.1.0.5.0.0 text $hover{color=#505050<r.1.0.5;} styles{color=#404040<r.1.0.5;text-align=right<r.1.0.5;}
)",
         R"(r.1.0 ul styles{margin-top=1px;}
r.1.0.0 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;}
r.1.0.0.0 text $hover{color=#505050<r.1.0.0;} styles{color=#202020<r.1.0.0;}
r.1.0.1 li $hover{color=#505050;} styles{color=#202020;height=7px;margin-top=1px;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;}
r.1.0.1.0 span $hover{color=#505050<r.1.0.1;} styles{color=#202020<r.1.0.1;margin-top=1px;opacity=0.25;} ^$hover{color=#505050;} ^styles{color=#202020;}
r.1.0.1.0.0 text $hover{color=#505050<r.1.0.1;} styles{color=#202020<r.1.0.1;}
r.1.0.1.1 text $hover{color=#505050<r.1.0.1;} styles{color=#202020<r.1.0.1;}
r.1.0.2 li $hover{color=#505050;} styles{color=#101010;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=right;}
r.1.0.2.0 text $hover{color=#505050<r.1.0.2;} styles{color=#101010<r.1.0.2;text-align=right<r.1.0.2;}
r.1.0.3 li $hover{color=#505050;} styles{background-color=#112233;color=#202020;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.3.0 span $hover{color=#505050<r.1.0.3;} styles{color=#303030;margin-top=1px;opacity=0.25;text-align=right<r.1.0.3;} ^$hover{color=#505050;} ^styles{color=#303030;text-align=right;}
r.1.0.3.0.0 text $hover{color=#505050<r.1.0.3;} styles{color=#303030<r.1.0.3.0;text-align=right<r.1.0.3;}
r.1.0.3.1 span $hover{color=#505050<r.1.0.3;} styles{color=#303030;margin-top=1px;text-align=right<r.1.0.3;} ^$hover{color=#505050;} ^styles{color=#303030;text-align=right;}
r.1.0.3.1.0 text $hover{color=#505050<r.1.0.3;} styles{color=#303030<r.1.0.3.1;text-align=right<r.1.0.3;}
r.1.0.4 li $hover{color=#505050;} styles{color=#101010;margin-top=1px;opacity=0.5;text-align=center;width=11px;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=center;}
r.1.0.4.0 text $hover{color=#505050<r.1.0.4;} styles{color=#101010<r.1.0.4;text-align=center<r.1.0.4;}
r.1.0.5 li $hover{color=#505050;} styles{background-color=#112233;color=#404040!;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#404040;text-align=right;}
r.1.0.5.0 span $hover{color=#505050<r.1.0.5;} styles{color=#404040<r.1.0.5;margin-top=1px;opacity=0.25;text-align=right<r.1.0.5;} ^$hover{color=#505050;} ^styles{color=#404040;text-align=right;}
r.1.0.5.0.0 text $hover{color=#505050<r.1.0.5;} styles{color=#404040<r.1.0.5;text-align=right<r.1.0.5;}
r.1.0.6 li $hover{color=#505050;} styles{color=#202020;height=7px;margin-top=1px;opacity=0.5;} ^$hover{color=#505050;} ^styles{color=#202020;}
r.1.0.6.0 text $hover{color=#505050<r.1.0.6;} styles{color=#202020<r.1.0.6;}
r.1.0.7 li $hover{color=#505050;} styles{color=#101010;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=right;}
r.1.0.7.0 text $hover{color=#505050<r.1.0.7;} styles{color=#101010<r.1.0.7;text-align=right<r.1.0.7;}
)",
     }},
    {"AppendsAfterMovesAndRemovals",
     "<div id=d><ul id=u><li id=l1>one</li><li id=l2 class=a>two</li><li id=l3>three</li></ul>"
     "<ul id=v><li id=w1>w</li></ul><p id=p1></p><p id=p2></p></div>",
     {
         moveWidget("l3", "u", 1),
         append("u", "<li id=n1 class=b>n</li>"),
         destroyWidget("w1"),
         append("v", "<li id=n2>alone</li>"),
         moveWidget("l2", "v", 1),
         append("v", "<li id=n3 class=b><span>x</span></li>"),
         append("d", "<p id=p3>three</p>"),
         append("d", "<p id=p4>four</p>"),
         append("u", "<li id=n4>front</li>", 1),
     },
     {
         R"(r.1.0 div styles{margin-top=1px;}
r.1.0.0 ul styles{margin-top=1px;}
r.1.0.0.0 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;}
r.1.0.0.0.0 text $hover{color=#505050<r.1.0.0.0;} styles{color=#202020<r.1.0.0.0;}
r.1.0.0.1 li $hover{color=#505050;} styles{color=#101010;height=7px;margin-top=1px;opacity=0.5;} ^$hover{color=#505050;} ^styles{color=#101010;}
r.1.0.0.1.0 text $hover{color=#505050<r.1.0.0.1;} styles{color=#101010<r.1.0.0.1;}
r.1.0.0.2 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.0.2.0 text $hover{color=#505050<r.1.0.0.2;} styles{color=#202020<r.1.0.0.2;text-align=right<r.1.0.0.2;}
r.1.0.1 ul styles{margin-top=1px;}
r.1.0.1.0 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;text-align=right;width=3px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.1.0.0 text $hover{color=#505050<r.1.0.1.0;} styles{color=#202020<r.1.0.1.0;text-align=right<r.1.0.1.0;}
r.1.0.2 p styles{margin-top=1px;}
r.1.0.3 p styles{margin-top=1px;}
)",
         R"(r.1.0 div styles{margin-top=1px;}
r.1.0.0 ul styles{margin-top=1px;}
r.1.0.0.0 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;}
r.1.0.0.0.0 text $hover{color=#505050<r.1.0.0.0;} styles{color=#202020<r.1.0.0.0;}
r.1.0.0.1 li $hover{color=#505050;} styles{color=#101010;height=7px;margin-top=1px;opacity=0.5;} ^$hover{color=#505050;} ^styles{color=#101010;}
r.1.0.0.1.0 text $hover{color=#505050<r.1.0.0.1;} styles{color=#101010<r.1.0.0.1;}
r.1.0.0.2 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.0.2.0 text $hover{color=#505050<r.1.0.0.2;} styles{color=#202020<r.1.0.0.2;text-align=right<r.1.0.0.2;}
r.1.0.1 ul styles{margin-top=1px;}
r.1.0.1.0 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;text-align=right;width=3px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.1.0.0 text $hover{color=#505050<r.1.0.1.0;} styles{color=#202020<r.1.0.1.0;text-align=right<r.1.0.1.0;}
r.1.0.2 p styles{margin-top=1px;}
r.1.0.3 p styles{margin-top=1px;}
)",
         R"(r.1.0 div styles{margin-top=1px;}
r.1.0.0 ul styles{margin-top=1px;}
r.1.0.0.0 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;}
r.1.0.0.0.0 text $hover{color=#505050<r.1.0.0.0;} styles{color=#202020<r.1.0.0.0;}
r.1.0.0.1 li $hover{color=#505050;} styles{color=#101010;height=7px;margin-top=1px;opacity=0.5;} ^$hover{color=#505050;} ^styles{color=#101010;}
r.1.0.0.1.0 text $hover{color=#505050<r.1.0.0.1;} styles{color=#101010<r.1.0.0.1;}
r.1.0.0.2 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.0.2.0 text $hover{color=#505050<r.1.0.0.2;} styles{color=#202020<r.1.0.0.2;text-align=right<r.1.0.0.2;}
r.1.0.0.3 li $hover{color=#505050;} styles{background-color=#112233;color=#101010;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=right;}
r.1.0.0.3.0 text $hover{color=#505050<r.1.0.0.3;} styles{color=#101010<r.1.0.0.3;text-align=right<r.1.0.0.3;}
r.1.0.1 ul styles{margin-top=1px;}
r.1.0.1.0 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;text-align=right;width=3px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.1.0.0 text $hover{color=#505050<r.1.0.1.0;} styles{color=#202020<r.1.0.1.0;text-align=right<r.1.0.1.0;}
r.1.0.2 p styles{margin-top=1px;}
r.1.0.3 p styles{margin-top=1px;}
)",
         R"(r.1.0 div styles{margin-top=1px;}
r.1.0.0 ul styles{margin-top=1px;}
r.1.0.0.0 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;}
r.1.0.0.0.0 text $hover{color=#505050<r.1.0.0.0;} styles{color=#202020<r.1.0.0.0;}
r.1.0.0.1 li $hover{color=#505050;} styles{color=#101010;height=7px;margin-top=1px;opacity=0.5;} ^$hover{color=#505050;} ^styles{color=#101010;}
r.1.0.0.1.0 text $hover{color=#505050<r.1.0.0.1;} styles{color=#101010<r.1.0.0.1;}
r.1.0.0.2 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.0.2.0 text $hover{color=#505050<r.1.0.0.2;} styles{color=#202020<r.1.0.0.2;text-align=right<r.1.0.0.2;}
r.1.0.0.3 li $hover{color=#505050;} styles{background-color=#112233;color=#101010;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=right;}
r.1.0.0.3.0 text $hover{color=#505050<r.1.0.0.3;} styles{color=#101010<r.1.0.0.3;text-align=right<r.1.0.0.3;}
r.1.0.1 ul styles{margin-top=1px;}
r.1.0.2 p styles{margin-top=1px;}
r.1.0.3 p styles{margin-top=1px;}
)",
         R"(r.1.0 div styles{margin-top=1px;}
r.1.0.0 ul styles{margin-top=1px;}
r.1.0.0.0 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;}
r.1.0.0.0.0 text $hover{color=#505050<r.1.0.0.0;} styles{color=#202020<r.1.0.0.0;}
r.1.0.0.1 li $hover{color=#505050;} styles{color=#101010;height=7px;margin-top=1px;opacity=0.5;} ^$hover{color=#505050;} ^styles{color=#101010;}
r.1.0.0.1.0 text $hover{color=#505050<r.1.0.0.1;} styles{color=#101010<r.1.0.0.1;}
r.1.0.0.2 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.0.2.0 text $hover{color=#505050<r.1.0.0.2;} styles{color=#202020<r.1.0.0.2;text-align=right<r.1.0.0.2;}
r.1.0.0.3 li $hover{color=#505050;} styles{background-color=#112233;color=#101010;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=right;}
r.1.0.0.3.0 text $hover{color=#505050<r.1.0.0.3;} styles{color=#101010<r.1.0.0.3;text-align=right<r.1.0.0.3;}
r.1.0.1 ul styles{margin-top=1px;}
r.1.0.1.0 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;text-align=right;width=3px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.1.0.0 text $hover{color=#505050<r.1.0.1.0;} styles{color=#202020<r.1.0.1.0;text-align=right<r.1.0.1.0;}
r.1.0.2 p styles{margin-top=1px;}
r.1.0.3 p styles{margin-top=1px;}
)",
         R"(r.1.0 div styles{margin-top=1px;}
r.1.0.0 ul styles{margin-top=1px;}
r.1.0.0.0 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;}
r.1.0.0.0.0 text $hover{color=#505050<r.1.0.0.0;} styles{color=#202020<r.1.0.0.0;}
r.1.0.0.1 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.0.1.0 text $hover{color=#505050<r.1.0.0.1;} styles{color=#202020<r.1.0.0.1;text-align=right<r.1.0.0.1;}
r.1.0.0.2 li $hover{color=#505050;} styles{background-color=#112233;color=#101010;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=right;}
r.1.0.0.2.0 text $hover{color=#505050<r.1.0.0.2;} styles{color=#101010<r.1.0.0.2;text-align=right<r.1.0.0.2;}
r.1.0.1 ul styles{margin-top=1px;}
r.1.0.1.0 li $hover{color=#505050;} styles{color=#101010;height=7px;margin-top=1px;opacity=0.5;} ^$hover{color=#505050;} ^styles{color=#101010;}
r.1.0.1.0.0 text $hover{color=#505050<?;} styles{color=#101010<?;}
r.1.0.1.1 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;text-align=right;width=3px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.1.1.0 text $hover{color=#505050<r.1.0.1.1;} styles{color=#202020<r.1.0.1.1;text-align=right<r.1.0.1.1;}
r.1.0.2 p styles{margin-top=1px;}
r.1.0.3 p styles{margin-top=1px;}
)",
         R"(r.1.0 div styles{margin-top=1px;}
r.1.0.0 ul styles{margin-top=1px;}
r.1.0.0.0 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;}
r.1.0.0.0.0 text $hover{color=#505050<r.1.0.0.0;} styles{color=#202020<r.1.0.0.0;}
r.1.0.0.1 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.0.1.0 text $hover{color=#505050<r.1.0.0.1;} styles{color=#202020<r.1.0.0.1;text-align=right<r.1.0.0.1;}
r.1.0.0.2 li $hover{color=#505050;} styles{background-color=#112233;color=#101010;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=right;}
r.1.0.0.2.0 text $hover{color=#505050<r.1.0.0.2;} styles{color=#101010<r.1.0.0.2;text-align=right<r.1.0.0.2;}
r.1.0.1 ul styles{margin-top=1px;}
r.1.0.1.0 li $hover{color=#505050;} styles{color=#101010;height=7px;margin-top=1px;opacity=0.5;} ^$hover{color=#505050;} ^styles{color=#101010;}
r.1.0.1.0.0 text $hover{color=#505050<?;} styles{color=#101010<?;}
r.1.0.1.1 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;text-align=right;width=3px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.1.1.0 text $hover{color=#505050<r.1.0.1.1;} styles{color=#202020<r.1.0.1.1;text-align=right<r.1.0.1.1;}
r.1.0.1.2 li $hover{color=#505050;} styles{background-color=#112233;color=#202020;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.1.2.0 span $hover{color=#505050<r.1.0.1.2;} styles{color=#303030;margin-top=1px;opacity=0.25;text-align=right<r.1.0.1.2;} ^$hover{color=#505050;} ^styles{color=#303030;text-align=right;}
r.1.0.1.2.0.0 text $hover{color=#505050<r.1.0.1.2;} styles{color=#303030<r.1.0.1.2.0;text-align=right<r.1.0.1.2;}
r.1.0.2 p styles{margin-top=1px;}
r.1.0.3 p styles{margin-top=1px;}
)",
         R"(r.1.0 div styles{margin-top=1px;}
r.1.0.0 ul styles{margin-top=1px;}
r.1.0.0.0 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;}
r.1.0.0.0.0 text $hover{color=#505050<r.1.0.0.0;} styles{color=#202020<r.1.0.0.0;}
r.1.0.0.1 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.0.1.0 text $hover{color=#505050<r.1.0.0.1;} styles{color=#202020<r.1.0.0.1;text-align=right<r.1.0.0.1;}
r.1.0.0.2 li $hover{color=#505050;} styles{background-color=#112233;color=#101010;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=right;}
r.1.0.0.2.0 text $hover{color=#505050<r.1.0.0.2;} styles{color=#101010<r.1.0.0.2;text-align=right<r.1.0.0.2;}
r.1.0.1 ul styles{margin-top=1px;}
r.1.0.1.0 li $hover{color=#505050;} styles{color=#101010;height=7px;margin-top=1px;opacity=0.5;} ^$hover{color=#505050;} ^styles{color=#101010;}
r.1.0.1.0.0 text $hover{color=#505050<?;} styles{color=#101010<?;}
r.1.0.1.1 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;text-align=right;width=3px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.1.1.0 text $hover{color=#505050<r.1.0.1.1;} styles{color=#202020<r.1.0.1.1;text-align=right<r.1.0.1.1;}
r.1.0.1.2 li $hover{color=#505050;} styles{background-color=#112233;color=#202020;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.1.2.0 span $hover{color=#505050<r.1.0.1.2;} styles{color=#303030;margin-top=1px;opacity=0.25;text-align=right<r.1.0.1.2;} ^$hover{color=#505050;} ^styles{color=#303030;text-align=right;}
r.1.0.1.2.0.0 text $hover{color=#505050<r.1.0.1.2;} styles{color=#303030<r.1.0.1.2.0;text-align=right<r.1.0.1.2;}
r.1.0.2 p styles{margin-top=1px;}
r.1.0.3 p styles{margin-top=1px;}
r.1.0.4 p styles{margin-top=1px;width=5px;}
r.1.0.4.0 text
)",
         R"(r.1.0 div styles{margin-top=1px;}
r.1.0.0 ul styles{margin-top=1px;}
r.1.0.0.0 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;}
r.1.0.0.0.0 text $hover{color=#505050<r.1.0.0.0;} styles{color=#202020<r.1.0.0.0;}
r.1.0.0.1 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.0.1.0 text $hover{color=#505050<r.1.0.0.1;} styles{color=#202020<r.1.0.0.1;text-align=right<r.1.0.0.1;}
r.1.0.0.2 li $hover{color=#505050;} styles{background-color=#112233;color=#101010;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=right;}
r.1.0.0.2.0 text $hover{color=#505050<r.1.0.0.2;} styles{color=#101010<r.1.0.0.2;text-align=right<r.1.0.0.2;}
r.1.0.1 ul styles{margin-top=1px;}
r.1.0.1.0 li $hover{color=#505050;} styles{color=#101010;height=7px;margin-top=1px;opacity=0.5;} ^$hover{color=#505050;} ^styles{color=#101010;}
r.1.0.1.0.0 text $hover{color=#505050<?;} styles{color=#101010<?;}
r.1.0.1.1 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;text-align=right;width=3px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.1.1.0 text $hover{color=#505050<r.1.0.1.1;} styles{color=#202020<r.1.0.1.1;text-align=right<r.1.0.1.1;}
r.1.0.1.2 li $hover{color=#505050;} styles{background-color=#112233;color=#202020;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.1.2.0 span $hover{color=#505050<r.1.0.1.2;} styles{color=#303030;margin-top=1px;opacity=0.25;text-align=right<r.1.0.1.2;} ^$hover{color=#505050;} ^styles{color=#303030;text-align=right;}
r.1.0.1.2.0.0 text $hover{color=#505050<r.1.0.1.2;} styles{color=#303030<r.1.0.1.2.0;text-align=right<r.1.0.1.2;}
r.1.0.2 p styles{margin-top=1px;}
r.1.0.3 p styles{margin-top=1px;}
r.1.0.4 p styles{margin-top=1px;width=5px;}
r.1.0.4.0 text
r.1.0.5 p styles{margin-top=1px;width=5px;}
r.1.0.5.0 text
)",
         R"(r.1.0 div styles{margin-top=1px;}
r.1.0.0 ul styles{margin-top=1px;}
r.1.0.0.0 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;}
r.1.0.0.0.0 text $hover{color=#505050<r.1.0.0.0;} styles{color=#202020<r.1.0.0.0;}
r.1.0.0.1 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;}
r.1.0.0.1.0 text $hover{color=#505050<r.1.0.0.1;} styles{color=#202020<r.1.0.0.1;}
r.1.0.0.2 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.0.2.0 text $hover{color=#505050<r.1.0.0.2;} styles{color=#202020<r.1.0.0.2;text-align=right<r.1.0.0.2;}
r.1.0.0.3 li $hover{color=#505050;} styles{background-color=#112233;color=#101010;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=right;}
r.1.0.0.3.0 text $hover{color=#505050<r.1.0.0.3;} styles{color=#101010<r.1.0.0.3;text-align=right<r.1.0.0.3;}
r.1.0.1 ul styles{margin-top=1px;}
r.1.0.1.0 li $hover{color=#505050;} styles{color=#101010;height=7px;margin-top=1px;opacity=0.5;} ^$hover{color=#505050;} ^styles{color=#101010;}
r.1.0.1.0.0 text $hover{color=#505050<?;} styles{color=#101010<?;}
r.1.0.1.1 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;text-align=right;width=3px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.1.1.0 text $hover{color=#505050<r.1.0.1.1;} styles{color=#202020<r.1.0.1.1;text-align=right<r.1.0.1.1;}
r.1.0.1.2 li $hover{color=#505050;} styles{background-color=#112233;color=#202020;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.1.2.0 span $hover{color=#505050<r.1.0.1.2;} styles{color=#303030;margin-top=1px;opacity=0.25;text-align=right<r.1.0.1.2;} ^$hover{color=#505050;} ^styles{color=#303030;text-align=right;}
r.1.0.1.2.0.0 text $hover{color=#505050<r.1.0.1.2;} styles{color=#303030<r.1.0.1.2.0;text-align=right<r.1.0.1.2;}
r.1.0.2 p styles{margin-top=1px;}
r.1.0.3 p styles{margin-top=1px;}
r.1.0.4 p styles{margin-top=1px;width=5px;}
r.1.0.4.0 text
r.1.0.5 p styles{margin-top=1px;width=5px;}
r.1.0.5.0 text
)",
     }},
    {"NestedFragmentsPassInheritedValuesDown",
     "<ul id=u><li id=l1>one</li></ul>",
     {
         append("u", "<li id=o class=a><ul id=inner><li id=i1><span>a</span></li><li id=i2 class=b>b</li></ul></li>"),
         append("inner", "<li id=i3><span>c</span><span>d</span></li>"),
         append("u", "<li id=last><ul><li>deep</li></ul></li>"),
     },
     {
         R"(r.1.0 ul styles{margin-top=1px;}
r.1.0.0 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;text-align=right;width=3px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.0.0 text $hover{color=#505050<r.1.0.0;} styles{color=#202020<r.1.0.0;text-align=right<r.1.0.0;}
)",
         R"(r.1.0 ul styles{margin-top=1px;}
r.1.0.0 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;text-align=right;width=3px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.0.0 text $hover{color=#505050<r.1.0.0;} styles{color=#202020<r.1.0.0;text-align=right<r.1.0.0;}
r.1.0.1 li $hover{color=#505050;} styles{color=#101010;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=right;}
r.1.0.1.0 ul $hover{color=#505050<r.1.0.1;} styles{color=#101010<r.1.0.1;margin-top=1px;text-align=right<r.1.0.1;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=right;}
r.1.0.1.0.0 li $hover{color=#505050;} styles{color=#202020;height=7px;margin-top=1px;text-align=right<r.1.0.1;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.1.0.0.0 span $hover{color=#505050<r.1.0.1.0.0;} styles{color=#303030;margin-top=1px;opacity=0.25;text-align=right<r.1.0.1;} ^$hover{color=#505050;} ^styles{color=#303030;text-align=right;}
r.1.0.1.0.0.0.0 text $hover{color=#505050<r.1.0.1.0.0;} styles{color=#303030<r.1.0.1.0.0.0;text-align=right<r.1.0.1;}
r.1.0.1.0.1 li $hover{color=#505050;} styles{color=#101010;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=right;}
r.1.0.1.0.1.0 text $hover{color=#505050<r.1.0.1.0.1;} styles{color=#101010<r.1.0.1.0.1;text-align=right<r.1.0.1.0.1;}
)",
         R"(r.1.0 ul styles{margin-top=1px;}
r.1.0.0 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;text-align=right;width=3px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.0.0 text $hover{color=#505050<r.1.0.0;} styles{color=#202020<r.1.0.0;text-align=right<r.1.0.0;}
r.1.0.1 li $hover{color=#505050;} styles{color=#101010;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=right;}
r.1.0.1.0 ul $hover{color=#505050<r.1.0.1;} styles{color=#101010<r.1.0.1;margin-top=1px;text-align=right<r.1.0.1;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=right;}
r.1.0.1.0.0 li $hover{color=#505050;} styles{color=#202020;height=7px;margin-top=1px;text-align=right<r.1.0.1;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.1.0.0.0 span $hover{color=#505050<r.1.0.1.0.0;} styles{color=#303030;margin-top=1px;opacity=0.25;text-align=right<r.1.0.1;} ^$hover{color=#505050;} ^styles{color=#303030;text-align=right;}
r.1.0.1.0.0.0.0 text $hover{color=#505050<r.1.0.1.0.0;} styles{color=#303030<r.1.0.1.0.0.0;text-align=right<r.1.0.1;}
r.1.0.1.0.1 li $hover{color=#505050;} styles{color=#101010;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=right;}
r.1.0.1.0.1.0 text $hover{color=#505050<r.1.0.1.0.1;} styles{color=#101010<r.1.0.1.0.1;text-align=right<r.1.0.1.0.1;}
r.1.0.1.0.2 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.1.0.2.0 span $hover{color=#505050<r.1.0.1.0.2;} styles{color=#303030;margin-top=1px;opacity=0.25;text-align=right<r.1.0.1.0.2;} ^$hover{color=#505050;} ^styles{color=#303030;text-align=right;}
r.1.0.1.0.2.0.0 text $hover{color=#505050<r.1.0.1.0.2;} styles{color=#303030<r.1.0.1.0.2.0;text-align=right<r.1.0.1.0.2;}
r.1.0.1.0.2.1 span $hover{color=#505050<r.1.0.1.0.2;} styles{color=#303030;margin-top=1px;text-align=right<r.1.0.1.0.2;} ^$hover{color=#505050;} ^styles{color=#303030;text-align=right;}
r.1.0.1.0.2.1.0 text $hover{color=#505050<r.1.0.1.0.2;} styles{color=#303030<r.1.0.1.0.2.1;text-align=right<r.1.0.1.0.2;}
)",
         R"(r.1.0 ul styles{margin-top=1px;}
r.1.0.0 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;text-align=right;width=3px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.0.0 text $hover{color=#505050<r.1.0.0;} styles{color=#202020<r.1.0.0;text-align=right<r.1.0.0;}
r.1.0.1 li $hover{color=#505050;} styles{color=#101010;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=right;}
r.1.0.1.0 ul $hover{color=#505050<r.1.0.1;} styles{color=#101010<r.1.0.1;margin-top=1px;text-align=right<r.1.0.1;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=right;}
r.1.0.1.0.0 li $hover{color=#505050;} styles{color=#202020;height=7px;margin-top=1px;text-align=right<r.1.0.1;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.1.0.0.0 span $hover{color=#505050<r.1.0.1.0.0;} styles{color=#303030;margin-top=1px;opacity=0.25;text-align=right<r.1.0.1;} ^$hover{color=#505050;} ^styles{color=#303030;text-align=right;}
r.1.0.1.0.0.0.0 text $hover{color=#505050<r.1.0.1.0.0;} styles{color=#303030<r.1.0.1.0.0.0;text-align=right<r.1.0.1;}
r.1.0.1.0.1 li $hover{color=#505050;} styles{color=#101010;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#101010;text-align=right;}
r.1.0.1.0.1.0 text $hover{color=#505050<r.1.0.1.0.1;} styles{color=#101010<r.1.0.1.0.1;text-align=right<r.1.0.1.0.1;}
r.1.0.1.0.2 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.1.0.2.0 span $hover{color=#505050<r.1.0.1.0.2;} styles{color=#303030;margin-top=1px;opacity=0.25;text-align=right<r.1.0.1.0.2;} ^$hover{color=#505050;} ^styles{color=#303030;text-align=right;}
r.1.0.1.0.2.0.0 text $hover{color=#505050<r.1.0.1.0.2;} styles{color=#303030<r.1.0.1.0.2.0;text-align=right<r.1.0.1.0.2;}
r.1.0.1.0.2.1 span $hover{color=#505050<r.1.0.1.0.2;} styles{color=#303030;margin-top=1px;text-align=right<r.1.0.1.0.2;} ^$hover{color=#505050;} ^styles{color=#303030;text-align=right;}
r.1.0.1.0.2.1.0 text $hover{color=#505050<r.1.0.1.0.2;} styles{color=#303030<r.1.0.1.0.2.1;text-align=right<r.1.0.1.0.2;}
r.1.0.2 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;opacity=0.5;text-align=right;width=11px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.2.0 ul $hover{color=#505050<r.1.0.2;} styles{color=#202020<r.1.0.2;margin-top=1px;text-align=right<r.1.0.2;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.2.0.0 li $hover{color=#505050;} styles{color=#202020;margin-top=1px;text-align=right;width=3px;} ^$hover{color=#505050;} ^styles{color=#202020;text-align=right;}
r.1.0.2.0.0.0 text $hover{color=#505050<r.1.0.2.0.0;} styles{color=#202020<r.1.0.2.0.0;text-align=right<r.1.0.2.0.0;}
)",
     }},
};

// Plays each case on a document of its own. A node is styled once, by the first build that reaches
// it, so a recorded row shows the tree as it was at that time: l3 keeps the right alignment of a
// last child after l4 has been put behind it. A difference in an old row means it was styled
// again, one in a new row that it was matched wrongly.
TEST_F(HtmlCascadeAppendTest, StylesAfterLoadAndEachChangeAreAsRecorded)
{
    for (const Case& c : kCases) {
        // The steps and positions look much alike from case to case, so a failure has to carry the
        // name of its case.
        SCOPED_TRACE(c.name);
        // The shared sheet stands before "html" and outside it. It takes up the first position of
        // the tree, which is why the recorded paths begin at r.1 or later.
        const uint32_t id = loadText("<style>" + kSheet + "</style><html>" + c.page + "</html>");
        // An id of 0 means there is no document, and dump() would have nothing to read.
        ASSERT_NE(id, 0u);
        // Entry 0 is the state right after the load, before any step.
        std::vector<std::string> actual{dump(id)};
        // Take the list case. l3, with class b, is put third behind l1 with class a: ".a ~ .b"
        // gives the background, "li + li" the opacity, the odd position #202020, and the end of
        // the list the right alignment and 11px. The row "special" then comes fifth; its important
        // color is also passed over the #303030 an earlier rule had given its span, which prints
        // "#404040<r.1.0.4".
        for (const Change& change : c.changes) {
            // The build and its styling must be finished when the call returns, because the dump
            // follows at once. The steps look for their widgets below m_parent, where loadText()
            // puts the page.
            change(id, m_parent);
            // Dumped after each step and not just at the end, so that the first differing text
            // points to the step that caused it.
            actual.push_back(dump(id));
        }
        // EXPECT, so that a wrong number of dumps is reported and the loop below still compares
        // the ones both lists have.
        EXPECT_EQ(actual.size(), c.expected.size());
        // Stops at the shorter list to keep the index valid in both. The number in the message is
        // the index of the dump: 0 is the load, and 1 the state after the first step.
        for (size_t i = 0; i < std::min(actual.size(), c.expected.size()); ++i)
            EXPECT_EQ(actual[i], c.expected[i]) << "after change " << i;
        // The next case uses the same ids, such as "u" and "l1", under the same parent widget. If
        // this page stayed, a step of the next case could find its rows instead.
        g_html.destroy(id);
    }
}

} // namespace

namespace {

// The dump's lines of the nodes at the given paths and below them.
std::string linesBelow(const std::string& dump, const std::vector<std::string>& paths)
{
    // Kept lines are added in the order of the dump, not in that of the paths, so two dumps of
    // equally placed nodes give equal texts. An empty dump or an empty path list gives an empty
    // string.
    std::string out;
    size_t start = 0;
    while (start < dump.size()) {
        // The search gives npos when the last line has no line break. "end - start" is then still
        // larger than what is left, and substr() cuts it to the rest of the text.
        const size_t end = dump.find('\n', start);
        const std::string line = dump.substr(start, end - start);
        // Moves past the line break, or to the end of the text when there was none, which ends the
        // loop. Adding 1 to npos would wrap to 0 and start over from the first line.
        start = end == std::string::npos ? dump.size() : end + 1;
        for (const std::string& path : paths) {
            // The character after the path decides. A blank means the node itself and a dot
            // something below it; without them "r.1.0.1" would also take the lines of "r.1.0.10".
            if (line.starts_with(path + " ") || line.starts_with(path + ".")) {
                out += line + "\n";
                // A line under two of the given paths, say "r.1" and "r.1.0", is kept once.
                break;
            }
        }
    }
    return out;
}

} // namespace

// Needs no recorded text, since the reference is the same cascade run over the finished page. It
// appends four rows to a list of three, then loads a page that has the seven rows in that order
// from the start, and compares the lines of the four. Paths, sources and inherited values must
// agree as well as the styles, because the comparison is on the dumped text.
TEST_F(HtmlCascadeAppendTest, RowsOfOneFragmentTakeTheStylesTheSamePageLoadedGivesThem)
{
    // Holds the same three rows as the list "existing" below; the two have to be changed together,
    // or the second page is no longer the result of the first.
    const std::string page = "<ul id=u><li id=l1>a</li><li id=l2 class=b>b</li><li id=l3>c<span>s</span></li></ul>";
    // Each entry is exactly one top-level element with no text between entries, so row i ends up i
    // positions after the first. The rows differ in what they reach: m1 and m2 as a pair for ".a ~
    // .b", m3 with two spans of which just the first takes "span:first-child", and m4 with no text
    // at all.
    const std::vector<std::string> rows = {"<li id=m1 class=a>x<span>s</span></li>", "<li id=m2 class=b>y</li>",
                                           "<li id=m3><span>z</span><span>w</span></li>", "<li id=m4></li>"};
    // The two numbers say the same thing in two ways. insertIndex counts from 1 for the build,
    // firstRow from 0 for the paths: index 2 is child 1, index 1 is child 0, and -1 puts the rows
    // behind the three existing ones, from child 3 on.
    const struct
    {
        const char* name;
        int insertIndex;
        size_t firstRow;
    } cases[] = {{"append", -1, 3}, {"insert at 2", 2, 1}, {"prepend", 1, 0}};
    // The rows go in as one fragment and not one by one. Built singly, each would be the last
    // child at the time it was styled and would get the right alignment, which just one row of the
    // whole page has.
    std::string fragment;
    for (const std::string& row : rows)
        fragment += row;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh page for each place of insertion, so the rows of the case before are not among
        // the siblings.
        const uint32_t built = loadText("<style>" + kSheet + "</style><html>" + page + "</html>");
        // append() returns a step and the second pair of parentheses runs it at once. If the host
        // is not found, the step reports it and returns, and the check for an empty text further
        // down fails as well.
        append("u", fragment, c.insertIndex)(built, m_parent);
        const std::string afterBuild = dump(built);
        // Has to come after the dump and before the second load: both pages hold a list "u" with
        // the same row ids under one parent widget.
        g_html.destroy(built);

        const std::vector<std::string> existing = {"<li id=l1>a</li>", "<li id=l2 class=b>b</li>",
                                                   "<li id=l3>c<span>s</span></li>"};
        std::string listed;
        // Runs one past the last existing row, so that an insertion at the end is reached too.
        // With firstRow 3 the rounds 0 to 2 add l1, l2 and l3, and round 3 adds just the fragment.
        for (size_t i = 0; i <= existing.size(); ++i) {
            // Placed before the existing row of the same number, which the fragment pushes back.
            // With firstRow 1 the list reads l1, m1, m2, m3, m4, l2, l3.
            if (i == c.firstRow)
                listed += fragment;
            if (i < existing.size())
                listed += existing[i];
        }
        // Built with the same wrapping as the first page, so the list lies at r.1.0 in both and
        // equal rows have equal paths.
        const uint32_t loaded = loadText("<style>" + kSheet + "</style><html><ul id=u>" + listed + "</ul></html>");
        const std::string afterLoad = dump(loaded);
        g_html.destroy(loaded);

        std::vector<std::string> paths;
        // For the insertion at 2 this gives r.1.0.1 to r.1.0.4, for the append r.1.0.3 to r.1.0.6.
        // These hold for both pages.
        for (size_t i = 0; i < rows.size(); ++i)
            paths.push_back("r.1.0." + std::to_string(c.firstRow + i));
        const std::string rowsBuilt = linesBelow(afterBuild, paths);
        // Two empty texts would be equal, so the comparison below would pass if the paths hit
        // nothing. This makes sure there are rows to compare.
        EXPECT_NE(rowsBuilt, "");
        // The old rows are left out on purpose, as they may differ. After the append l3 keeps the
        // right alignment it took as last child, while in the loaded page it is third of seven.
        // After the prepend l2, with class b, has a row of class a before it, but just the loaded
        // page gives it the background of ".a ~ .b".
        EXPECT_EQ(rowsBuilt, linesBelow(afterLoad, paths));
    }
}
