// Loading module documents: ids and the registry, the build's hook order, scripts, sheets and links,
// read failures, re-entrant loads, fragments, destroying documents and the depth limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "html/htmlbuildfixture.h"
#include "html/htmlparser.h"
#include "support/logmark.h"

namespace {

using htmltest::HtmlBuildTest;

// "field|self id" of each call: the order of the hooks without their longer arguments.
std::vector<std::string> heads(const std::vector<std::string>& calls)
{
    std::vector<std::string> result;
    for (const std::string& call : calls) {
        // Cuts before the second bar, so "onCreateByHTML|a|div|m" becomes "onCreateByHTML|a". With
        // fewer than two bars second is npos and substr returns the call whole.
        const size_t first = call.find('|');
        const size_t second = call.find('|', first + 1);
        result.push_back(call.substr(0, second));
    }
    return result;
}

// Adds nothing to HtmlBuildTest; it gives these tests a suite name of their own, since gtest files
// a TEST_F under its fixture class.
class HtmlDocumentTest : public HtmlBuildTest
{
};

} // namespace

// An id is used up only when a document is registered. The empty file returns 0 and leaves the
// counter alone, so the next load gets first + 1, while an html element without children still
// counts as a document.
TEST_F(HtmlDocumentTest, IdsCountUpAndEmptyFilesRegisterNothing)
{
    const uint32_t first = loadText("<html><div id='a'></div></html>");
    ASSERT_GT(first, 0u);
    const size_t registered = g_html.getDocumentCount();
    EXPECT_EQ(loadText(""), 0u);
    EXPECT_EQ(g_html.getDocumentCount(), registered);
    EXPECT_EQ(loadText("<html></html>"), first + 1);
    EXPECT_EQ(loadText("<html><div id='b'></div></html>"), first + 2);
    EXPECT_NE(g_html.getDocument(first), nullptr);
    // Zero is what a load returns when it registers nothing, so it must not lead to a document.
    EXPECT_EQ(g_html.getDocument(0), nullptr);
}

// A positive id only says that the document was registered. With no html element there is no
// widget under the parent, and the script hook, which is called on a widget, is not raised either.
TEST_F(HtmlDocumentTest, StyleAndScriptWithoutHtmlRegisterButBuildNothing)
{
    const uint32_t id = loadText("<style>div { color: red }</style><script>x = 1</script>");
    ASSERT_GT(id, 0u);
    EXPECT_NE(g_html.getDocument(id), nullptr);
    EXPECT_EQ(m_parent->getChildCount(), 0);
    EXPECT_TRUE(calls().empty());
}

TEST_F(HtmlDocumentTest, OneBuildCreatesAllWidgetsThenRaisesHooksPerWidgetInCreationOrder)
{
    // The child count is taken while the hook runs. It comes out as 1 for a, which shows that b
    // already stood under it, so the whole tree was built before the first creation hook.
    run(R"(
        function UIWidget:onCreateByHTML(tag, attributes, module, outer)
            record('onCreateByHTML', self, tag, attributes, module, self:getChildCount())
        end
    )");
    const uint32_t id = loadText("<script>first()</script><script>second()</script>"
                                 "<html><div id='a' title='t'><span id='b' hint='h'></span></div>"
                                 "<p id='c'></p></html>");
    ASSERT_GT(id, 0u);
    // The script hook comes first and is called on c, the last top-level widget. Then each widget
    // gets its attribute, finish and creation hooks before the next one starts. The id raises no
    // attribute call, so c, which has nothing else, begins with __onHtmlProcessFinished.
    EXPECT_EQ(heads(calls()), (std::vector<std::string>{
                                  "__scriptHtml|c",
                                  "__applyOrBindHtmlAttribute|a",
                                  "__onHtmlProcessFinished|a",
                                  "onCreateByHTML|a",
                                  "__applyOrBindHtmlAttribute|b",
                                  "__onHtmlProcessFinished|b",
                                  "onCreateByHTML|b",
                                  "__onHtmlProcessFinished|c",
                                  "onCreateByHTML|c",
                              }));
    const auto script = callsOf("__scriptHtml");
    ASSERT_EQ(script.size(), 1u);
    // Two script elements give one call, and it carries the text and the markup of the second.
    EXPECT_EQ(script[0], "__scriptHtml|c|m|second()|<script>second()</script>");
    EXPECT_EQ(callsOf("onCreateByHTML")[0], "onCreateByHTML|a|div|{id=a,title=t}|m|1");
    // The first 40 characters end inside "false", the inherited argument. The cut leaves the
    // module and the markup out of the comparison.
    EXPECT_EQ(callsOf("__applyOrBindHtmlAttribute")[1].substr(0, 40), "__applyOrBindHtmlAttribute|b|hint|h|fals");
    // Every widget is marked for the layout pass.
    for (const char* widgetId : {"a", "b", "c"}) {
        // The search has to be recursive because b stands under a and not directly under the
        // parent.
        const UIWidgetPtr widget = m_parent->recursiveGetChildById(widgetId);
        ASSERT_TRUE(widget) << widgetId;
        EXPECT_TRUE(widget->hasFlag(UIWidget::FlagHtmlLayoutDirty)) << widgetId;
        EXPECT_EQ(widget->getHtmlDocumentId(), id);
    }
    // The html element makes no widget of its own, so its children stand directly under the
    // parent.
    EXPECT_EQ(childIds(m_parent), (std::vector<std::string>{"a", "c"}));
    EXPECT_TRUE(htmltest::nodesFollowWidgets(m_parent));
}

TEST_F(HtmlDocumentTest, TextIsSetBeforeTheAttributesOfItsWidget)
{
    // The calls of this load are dropped, so the search below sees only those of the second
    // document.
    loadText("<html><div id='a' title='t'></div></html>");
    // A text node's widget gets its text in the attribute step, so the change shows up there.
    clearCalls();
    loadText("<html><p id='p' title='t'>hello</p></html>");
    const auto all = heads(calls());
    // The text has no id in the markup, so its widget's call is found by the hook name alone,
    // while the call of p can be matched in full.
    const auto text = std::find_if(all.begin(), all.end(), [](const std::string& c) { return c.starts_with("onTextChange"); });
    const auto attribute = std::find(all.begin(), all.end(), "__applyOrBindHtmlAttribute|p");
    // Both calls must be present before their positions are compared; a missing one would yield
    // end() and make the difference meaningless.
    ASSERT_NE(text, all.end());
    ASSERT_NE(attribute, all.end());
    // The text widget is created after p, so its attribute step comes after p's.
    EXPECT_GT(text - all.begin(), attribute - all.begin());
}

// The steps after the widgets are created hang on the last top-level node. If that node builds
// nothing, the script, attribute and creation hooks are left out for the widgets built before it
// too, and a fragment returns null.
TEST_F(HtmlDocumentTest, ALastChildThatBuildsNothingStopsBeforeTheSheets)
{
    // These two are built first because the fragments below need a parent that belongs to a
    // document, and the option needs a select as its parent.
    const uint32_t id = loadText("<html><div id='host'></div><select id='s'></select></html>");
    const UIWidgetPtr host = m_parent->getChildById("host");
    const UIWidgetPtr select = m_parent->getChildById("s");
    ASSERT_TRUE(host && select);
    clearCalls();
    // The load still returns an id, since registration does not depend on how far the build gets.
    EXPECT_EQ(loadText("<script>s()</script><html><div id='a' title='t'></div><!-- end --></html>") > 0, true);
    EXPECT_TRUE(calls().empty());
    // Three kinds of last node that give no widget. The paragraphs in the first two fragments have
    // a title, so an attribute call would be recorded if that step were reached.
    const struct
    {
        const char* name;
        UIWidgetPtr parent;
        const char* html;
    } cases[] = {
        {"comment", host, "<script>s()</script><p id='c1' title='t'></p><!-- end -->"},
        {"*for", host, "<script>s()</script><p id='c2' title='t'></p><li *for='x in xs'></li>"},
        {"option", select, "<script>s()</script><option value='1'>one</option>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearCalls();
        EXPECT_EQ(g_html.createWidgetFromHTML(c.html, c.parent, id), nullptr);
        EXPECT_TRUE(callsOf("__scriptHtml").empty());
        EXPECT_TRUE(callsOf("__applyOrBindHtmlAttribute").empty());
        EXPECT_TRUE(callsOf("onCreateByHTML").empty());
    }
}

// The href is added as written to "/modules/m/", so "/a.css" becomes "/modules/m//a.css" with both
// slashes kept.
TEST_F(HtmlDocumentTest, LinksReadRelativeToTheModuleFolder)
{
    writeModule("m", "a.css", "div { color: red }");
    EXPECT_GT(loadText("<link href='a.css'><html><div id='a'></div></html>"), 0u);
    // A leading slash still gets the prefix.
    for (const auto& [href, path] : {std::pair<std::string, std::string>{"missing.css", "/modules/m/missing.css"},
                                     {"/a.css", "/modules/m//a.css"}}) {
        SCOPED_TRACE(href);
        const size_t registered = g_html.getDocumentCount();
        // Whether the doubled slash still opens the file is left to the file system, so "/a.css"
        // may load or throw. When the read throws, the message must name the joined path.
        try {
            loadText("<link href='" + href + "'><html><div id='x'></div></html>");
            if (href == "/a.css")
                SUCCEED() << "the double slash resolved";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("unable to open file '" + path + "'"), std::string::npos) << e.what();
            // Registered before the build, which the read ended.
            EXPECT_EQ(g_html.getDocumentCount(), registered + 1);
        }
    }
}

TEST_F(HtmlDocumentTest, SheetsLinkedInTheHeadApplyInDocumentOrderWithTheOthers)
{
    // Each property is set by two of the four sheets, so each expected value settles the order of
    // one pair. For width, c.css says 2px and a.css 1px; the result 1px puts a.css later.
    writeModule("m", "a.css", "p { color: #aa0000; opacity: 0.5; width: 1px }");
    writeModule("m", "b.css", "p { color: #bb0000 }");
    writeModule("m", "c.css", "p { height: 4px; width: 2px }");
    // The icon's file does not exist: only a stylesheet link of the head is read.
    const uint32_t id = loadText("<link href='c.css'><html><head><title>t</title>"
                                 "<link rel='stylesheet' href='a.css'><style>p { opacity: 0.25; height: 3px }</style>"
                                 "<link rel='icon' href='missing.png'><link rel='StyleSheet' href='b.css'></head>"
                                 "<body><p id='p'></p></body></html>");
    ASSERT_GT(id, 0u);
    const UIWidgetPtr p = m_parent->recursiveGetChildById("p");
    ASSERT_TRUE(p);
    const HtmlNodePtr node = nodeOf(p);
    const struct
    {
        const char* property;
        const char* value;
    } expected[] = {
        {"color", "#bb0000"}, // b.css after a.css
        {"opacity", "0.25"},  // the style element after a.css
        {"height", "3px"},    // the style element after c.css, linked before the html element
        {"width", "1px"},     // a.css after c.css
    };
    for (const auto& e : expected)
        EXPECT_EQ(node->getStyle(e.property), e.value) << e.property;
    // The four are c.css, a.css, the style element and b.css; the icon link adds none.
    EXPECT_EQ(g_html.getDocument(id)->styleSheets.size(), 4u);

    // A fragment's head links count for that build only.
    const UIWidgetPtr body = p->getParent();
    // The head makes no widget, so the call returns the widget of q.
    const UIWidgetPtr q = g_html.createWidgetFromHTML(
        "<head><link rel='stylesheet' href='b.css'></head><p id='q'></p>", body, id);
    ASSERT_TRUE(q);
    EXPECT_EQ(nodeOf(q)->getStyle("color"), "#bb0000");
    EXPECT_EQ(g_html.getDocument(id)->styleSheets.size(), 4u);
}

// pcall turns the thrown error into false and a message, so the joined string begins with "false
// ". The message is compared up to the colon after the path; the reason that follows is left open.
TEST_F(HtmlDocumentTest, AnUnreadableFileReachesTheScript)
{
    run(R"(
        local ok, message = pcall(g_html.load, 'm', 'nothere.html', parent)
        result = tostring(ok) .. ' ' .. tostring(message)
    )");
    const std::string result = eval<std::string>("result");
    EXPECT_TRUE(result.starts_with("false ")) << result;
    EXPECT_NE(result.find("unable to open file '/modules/m/nothere.html': "), std::string::npos) << result;
}

TEST_F(HtmlDocumentTest, AHookLoadingAnotherDocumentGetsTheNextId)
{
    writeModule("inner", "page.html", "<html><div id='in'></div></html>");
    // The check for 'out' ends the recursion. The inner page's widget raises this same hook, and a
    // load from there as well would start another one without end.
    run(R"(
        ids = {}
        function UIWidget:onCreateByHTML(tag)
            if self:getId() == 'out' then
                table.insert(ids, g_html.load('inner', 'page.html', parent))
            end
        end
    )");
    const uint32_t outer = loadText("<html><div id='out'></div></html>");
    // The outer document took its id before its hooks ran, so the nested load gets the next one
    // although the outer load has not returned yet.
    EXPECT_EQ(eval<uint32_t>("ids[1]"), outer + 1);
    EXPECT_NE(g_html.getDocument(outer), nullptr);
    EXPECT_NE(g_html.getDocument(outer + 1), nullptr);
    EXPECT_EQ(g_html.getDocument(outer + 1)->moduleName, "inner");
}

TEST_F(HtmlDocumentTest, FragmentsAreTrimmedWrappedAndKeepTheirSheetsToThemselves)
{
    const uint32_t id = loadText("<style>p { color: blue }</style><html><div id='host'></div></html>");
    const UIWidgetPtr host = m_parent->getChildById("host");
    ASSERT_TRUE(host);
    const size_t sheets = g_html.getDocument(id)->styleSheets.size();
    // The white space around the fragment gives no text widget. The style element serves this
    // build only, which is why the number of sheets of the document is the same afterwards.
    const UIWidgetPtr made =
        g_html.createWidgetFromHTML("  \n\t<style>p { color: red }</style><p id='one'></p>\r\n ", host, id);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getId(), "one");
    EXPECT_EQ(g_html.getDocument(id)->styleSheets.size(), sheets);
    // No wrapper node remains in between: the top-level nodes of the fragment are linked straight
    // under the node of the host.
    EXPECT_EQ(nodeOf(made)->getParent(), nodeOf(host));
    // Already wrapped: not wrapped again.
    const UIWidgetPtr wrapped = g_html.createWidgetFromHTML("<html><p id='two'></p></html>", host, id);
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(childIds(host), (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(htmltest::nodesFollowWidgets(m_parent));
    // Unknown documents and missing parents build nothing.
    EXPECT_EQ(g_html.createWidgetFromHTML("<p></p>", host, 0), nullptr);
    EXPECT_EQ(g_html.createWidgetFromHTML("<p id='none'></p>", nullptr, id), nullptr);
}

TEST_F(HtmlDocumentTest, InsertIndexPlacesTheTopLevelWidgetsInOrderAndLinksTheNodesWhereTheWidgetsWent)
{
    const uint32_t id = loadText("<html><div id='host'><p id='x'></p><p id='y'></p><p id='z'></p></div></html>");
    const UIWidgetPtr host = m_parent->getChildById("host");
    ASSERT_TRUE(host);
    // Insert indexes count from 1. In x, y, z the index 2 is the place of y, so the new widget
    // lands between x and y.
    host->setInsertIndex(2);
    ASSERT_TRUE(g_html.createWidgetFromHTML("<p id='one'></p>", host, id));
    EXPECT_EQ(childIds(host), (std::vector<std::string>{"x", "one", "y", "z"}));
    // The node's children count from 0, so entry 1 is the same place as widget position 2.
    EXPECT_EQ(nodeOf(host)->children[1]->getAttr("id"), "one");
    // -1 means that no index is set. The build has to leave it so, or the next child added would
    // land at the old place.
    EXPECT_EQ(host->getInsertIndex(), -1);

    host->setInsertIndex(2);
    // The index moves on with each top-level widget: first takes position 2, second takes 3, and
    // the widget that stood at 2 moves behind both.
    const UIWidgetPtr second = g_html.createWidgetFromHTML("<p id='first'></p><p id='second'></p>", host, id);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->getId(), "second");
    EXPECT_EQ(childIds(host), (std::vector<std::string>{"x", "first", "second", "one", "y", "z"}));
    EXPECT_EQ(nodeOf(host)->children[1]->getAttr("id"), "first");
    EXPECT_EQ(nodeOf(host)->children[2]->getAttr("id"), "second");
    EXPECT_EQ(host->getInsertIndex(), -1);
    EXPECT_TRUE(htmltest::nodesFollowWidgets(m_parent));

    // A last top-level node that builds nothing leaves no insert index behind for a later child, and
    // the nodes of those that built widgets still join the document.
    host->setInsertIndex(1);
    // The return value follows the last top-level node, here a comment, so it is null although
    // lead was built and stays in the host.
    EXPECT_EQ(g_html.createWidgetFromHTML("<p id='lead'></p><!-- none -->", host, id), nullptr);
    EXPECT_EQ(childIds(host).front(), "lead");
    EXPECT_EQ(nodeOf(host)->children.front()->getAttr("id"), "lead");
    EXPECT_EQ(host->getInsertIndex(), -1);
    EXPECT_TRUE(htmltest::nodesFollowWidgets(m_parent));

    // Below 1 the widget goes where insertChild puts it, and the node follows it.
    host->setInsertIndex(-1);
    host->setInsertIndex(0);
    ASSERT_TRUE(g_html.createWidgetFromHTML("<p id='zero'></p>", host, id));
    // Index 0 names no position, and the widget ends up last.
    EXPECT_EQ(host->getChildren().back()->getId(), "zero");
    EXPECT_TRUE(htmltest::nodesFollowWidgets(m_parent));
}

TEST_F(HtmlDocumentTest, DestroyTakesTheWidgetsAndGroupsAndFreesWhatNobodyHolds)
{
    const uint32_t id = loadText("<html><div id='a'><input type='radio' name='g' id='r'></div><p id='b'></p></html>");
    // Weak pointers, so that the test itself keeps neither the widget nor its node alive when it
    // checks below that they are freed.
    std::weak_ptr<UIWidget> a = m_parent->getChildById("a");
    std::weak_ptr<HtmlNode> node = nodeOf(a.lock());
    ASSERT_FALSE(a.expired());
    EXPECT_EQ(eval<int>("groups"), 1);
    EXPECT_TRUE(g_html.getRootWidget(id));
    g_html.destroy(id);
    EXPECT_EQ(m_parent->getChildCount(), 0);
    // The script table still refers to the group, so the group can be asked about its state after
    // the document is gone.
    EXPECT_EQ(eval<bool>("keptGroups[1]:isDestroyed()"), true);
    EXPECT_EQ(g_html.getDocument(id), nullptr);
    EXPECT_EQ(g_html.getRootWidget(id), nullptr);
    // The id is no longer registered at this point; a second destroy has to pass without an error.
    g_html.destroy(id);
    // The layout pass lets go of the widgets it had queued.
    poll();
    // Script references count as holders until Lua collects them. The collection runs twice
    // because Lua releases an object with a finalizer in a cycle after the one that ran the
    // finalizer.
    run("collectgarbage() collectgarbage()");
    EXPECT_TRUE(a.expired());
    EXPECT_TRUE(node.expired());
}

// Only the second document has a radio input, so keptGroups[1] belongs to that one.
TEST_F(HtmlDocumentTest, DestroyDocumentsEmptiesTheRegistry)
{
    loadText("<html><div id='a'></div></html>");
    loadText("<html><div id='b'><input type='radio' name='n'></div></html>");
    ASSERT_GE(g_html.getDocumentCount(), 2u);
    g_html.destroyDocuments();
    EXPECT_EQ(g_html.getDocumentCount(), 0u);
    EXPECT_EQ(m_parent->getChildCount(), 0);
    EXPECT_EQ(eval<bool>("keptGroups[1]:isDestroyed()"), true);
}

TEST_F(HtmlDocumentTest, HooksThatDestroyTheParentOrBuiltWidgetsStopOnlyWhatTheyTook)
{
    // Destroying a widget inside its own attribute hook is the hard case, since the build still
    // has steps to do for it. The title of a triggers the first branch, the kill-parent attribute
    // of d the second.
    run(R"(
        function UIWidget:__applyOrBindHtmlAttribute(name)
            if self:getId() == 'a' then self:destroy() end
            if name == 'kill-parent' then parent:destroy() end
        end
    )");
    EXPECT_GT(loadText("<html><div id='a' title='t'><p id='b'></p></div><p id='c' title='x'></p></html>"), 0u);
    EXPECT_TRUE(callsOf("onCreateByHTML|a").empty());
    EXPECT_FALSE(m_parent->getChildById("a"));
    // b went with its parent a, while c, made by the same build, is kept.
    EXPECT_EQ(childIds(m_parent), (std::vector<std::string>{"c"}));
    // A destroyed parent takes the rest of the build with it.
    EXPECT_GT(loadText("<html><p id='d' kill-parent='1'></p><p id='e'></p></html>"), 0u);
    // The load above still returned an id: the document was registered before the hooks ran.
    EXPECT_TRUE(m_parent->isDestroyed());
}

TEST_F(HtmlDocumentTest, NestingBeyondTheLimitBuildsNoWidgetAndWarnsOnce)
{
    // The divs go five levels past the limit of 1000. The paragraph after them is shallow again
    // and shows that the build goes on once the deep branch is cut.
    std::string html = "<html>";
    for (int i = 0; i < 1005; ++i)
        html += "<div>";
    for (int i = 0; i < 1005; ++i)
        html += "</div>";
    html += "<p></p></html>";
    LogMark log;
    ASSERT_GT(loadText(html), 0u);
    EXPECT_EQ(log.count(Fw::LogWarning, "nested more than 1000 levels"), 1);
    EXPECT_EQ(log.count(Fw::LogWarning,
                        "[m] /modules/m/page.html: HTML elements nested more than 1000 levels deep build no widget"),
              1)
        << "the warning names the file, as the widget limit's error does";
    // Walks down the first children and counts one for each level of divs built; the html element
    // adds no level.
    size_t depth = 0;
    for (UIWidgetPtr widget = m_parent->getFirstChild(); widget; widget = widget->getFirstChild())
        ++depth;
    EXPECT_EQ(depth, HtmlManager::kMaxBuildDepth);
    // The outermost div and the paragraph.
    EXPECT_EQ(m_parent->getChildCount(), 2);
}

TEST_F(HtmlDocumentTest, DuplicateIdsWarnWithTheModuleName)
{
    LogMark log;
    loadText("<html><div id='w'><div id='same'></div><div id='same'></div></div></html>", "dupes");
    // The prefix is the module name handed to loadText, and the pair of equal ids gives a single
    // warning.
    EXPECT_EQ(log.count(Fw::LogWarning, "[dupes] Duplicate id 'same' detected."), 1);
}

TEST_F(HtmlDocumentTest, HandlersGetTheMarkupAsTheNodeStandsWhenTheirEventIsRaised)
{
    // The attribute handler grows the element; the creation handler, raised after it, sees the child.
    run(R"(
        function UIWidget:__applyOrBindHtmlAttribute(name, value, inherited, module, outer)
            record('attribute', self, name, outer)
            if name == 'grow' then self:append('<b id="added"></b>') end
        end
        function UIWidget:onCreateByHTML(tag, attributes, module, outer)
            record('created', self, outer)
        end
    )");
    ASSERT_GT(loadText("<html><p grow='1'>words</p></html>"), 0u);
    const UIWidgetPtr p = m_parent->getFirstChild();
    ASSERT_TRUE(p);
    // The markup gives p no id, so the one its widget received is read back to compare the calls.
    const std::string self = "|" + p->getId() + "|";
    // The handler records before it appends, so this markup does not hold the new child yet.
    EXPECT_EQ(callsOf("attribute"), (std::vector<std::string>{"attribute" + self + "grow|<p grow=\"1\">words</p>"}));
    std::vector<std::string> created = callsOf("created");
    // The text widget and the appended element raise the creation hook as well; only the call of p
    // is kept.
    std::erase_if(created, [&self](const std::string& call) { return !call.starts_with("created" + self); });
    ASSERT_EQ(created.size(), 1u) << ::testing::PrintToString(calls());
    // An element without children is written in its self-closing form.
    EXPECT_NE(created[0].find("<b id=\"added\" />"), std::string::npos) << created[0];
    EXPECT_EQ(created[0], "created" + self + nodeOf(p)->outerHTML());
}

TEST_F(HtmlDocumentTest, AMarkupArgumentPushesTheOuterHtmlOfItsNode)
{
    // The children are a comment, a double-brace expression and a void element, so the pushed text
    // is compared over several kinds of node.
    const HtmlNodePtr root = HtmlParser::parse("<div a='1'><!--c-->{{x}}<br></div>");
    const HtmlNode* div = root->children.front().get();
    const int top = g_lua.getTop();
    EXPECT_EQ(pushScriptValue(HtmlMarkupArgument{div}), 1);
    EXPECT_EQ(pushScriptValue(HtmlMarkupArgument{}), 1);
    // Values come off the stack in reverse order: the argument without a node was pushed last and
    // comes first, as an empty string.
    EXPECT_EQ(g_lua.popString(), "");
    EXPECT_EQ(g_lua.popString(), div->outerHTML());
    EXPECT_EQ(g_lua.getTop(), top);
}

TEST_F(HtmlDocumentTest, ABuildStopsAtTheWidgetLimitWithOneErrorNamingTheFile)
{
    EXPECT_EQ(HtmlManager::kMaxBuildWidgets, 100'000u);
    EXPECT_EQ(g_html.getBuildWidgetLimit(), HtmlManager::kMaxBuildWidgets);
    // The limit belongs to the global g_html and would carry over into later tests. The destructor
    // puts it back even when a failed ASSERT leaves the test early.
    struct Restore
    {
        ~Restore() { g_html.setBuildWidgetLimit(HtmlManager::kMaxBuildWidgets); }
    } restore;
    g_html.setBuildWidgetLimit(10);
    // A row makes five widgets: the row, two cells and their two texts. Fifty rows with the table
    // would make 1 + 50 * 5 = 251, far above the limit of 10.
    const auto tableOf = [](int rows) {
        std::string html = "<html><table id='t'>";
        for (int r = 0; r < rows; ++r)
            html += "<tr><!-- row --><td>x</td><td>y</td></tr>";
        return html + "</table></html><html><p id='after'></p></html>";
    };
    run("function UIWidget:onCreateByHTML() record('created', self) end");

    // Nine widgets and a comment: the limit is not met, nothing is said.
    {
        LogMark log;
        ASSERT_GT(loadText("<html><div><!-- a --><p>1</p><p>2</p><p>3</p><p>4</p></div></html>", "fits"), 0u);
        EXPECT_EQ(log.count(Fw::LogError, "widgets"), 0);
        EXPECT_EQ(callsOf("created").size(), 9u);
    }
    // The nine calls and widgets of the first document go, so that the counts and lookups below
    // concern the table alone.
    clearCalls();
    m_parent->destroyChildren();

    // The table, its first row (three widgets and two texts) and the second row's element and first
    // cell make ten; the rest of the table and the second "html" element build nothing.
    LogMark log;
    ASSERT_GT(loadText(tableOf(50), "big"), 0u);
    EXPECT_EQ(log.count(Fw::LogError, "[big] /modules/big/page.html: more than 10 widgets to build; the rest is not built"),
              1);
    EXPECT_EQ(callsOf("created").size(), 10u) << "the widgets built are styled and announced";
    const UIWidgetPtr table = m_parent->getChildById("t");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->getChildCount(), 2);
    EXPECT_FALSE(m_parent->recursiveGetChildById("after"));

    // A fragment counts on its own and says where it was built.
    const uint32_t id = loadText("<html><div id='host'></div></html>", "frag");
    ASSERT_GT(id, 0u);
    const UIWidgetPtr host = m_parent->recursiveGetChildById("host");
    ASSERT_TRUE(host);
    clearCalls();
    // The list and six items with their texts would make 1 + 6 * 2 = 13 widgets. The count starts
    // from zero for this build, and the result is not null because the list itself was built.
    EXPECT_TRUE(g_html.createWidgetFromHTML("<ul><li>1</li><li>2</li><li>3</li><li>4</li><li>5</li><li>6</li></ul>",
                                            host, id));
    EXPECT_EQ(log.count(Fw::LogError, "[frag] an HTML fragment in /modules/frag/page.html: more than 10 widgets"),
              1);
    EXPECT_EQ(callsOf("created").size(), 10u);
}

TEST_F(HtmlDocumentTest, ADocumentStopsAtTheNodeLimitWithOneErrorNamingTheFile)
{
    EXPECT_EQ(g_html.getDocumentNodeLimit(), HtmlParser::kMaxDocumentNodes);
    // Puts the node limit back on every way out of the test, as the guard of the widget limit
    // does.
    struct Restore
    {
        ~Restore() { g_html.setDocumentNodeLimit(HtmlParser::kMaxDocumentNodes); }
    } restore;
    // html, ul and li with its text make four nodes; each further item two more.
    g_html.setDocumentNodeLimit(8);
    // The newline after each item must add no node; otherwise three items would already pass the
    // limit of eight.
    const auto listOf = [](int items) {
        std::string html = "<html><ul id='u'>";
        for (int i = 0; i < items; ++i)
            html += "<li id='i" + std::to_string(i) + "'>" + std::to_string(i) + "</li>\n";
        return html + "</ul></html>";
    };
    struct Case
    {
        const char* name;
        int items;
        int errors;
        // The items built: every one whose element the document holds.
        int built;
    };
    // The node count is 2 + 2 * items: 2 items make 6 and 3 make 8, which is still allowed. With 4
    // items the fourth element would be the ninth node, so it is not read and one error is logged.
    const Case cases[] = {
        {"under the limit", 2, 0, 2},
        {"at the limit", 3, 0, 3},
        {"one node over it", 4, 1, 3},
        {"far over it", 1000, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses the same ids again, so the previous list has to go before the lookups by
        // id.
        m_parent->destroyChildren();
        LogMark log;
        ASSERT_GT(loadText(listOf(c.items), "big"), 0u);
        EXPECT_EQ(log.count(Fw::LogError, "[big] /modules/big/page.html: more than 8 HTML nodes; the rest is not read"),
                  c.errors);
        EXPECT_EQ(log.count(Fw::LogError, "HTML nodes"), c.errors) << "one line for the document";
        const UIWidgetPtr list = m_parent->getChildById("u");
        ASSERT_TRUE(list) << "the nodes before the limit build as before";
        EXPECT_EQ(list->getChildCount(), c.built);
        for (int i = 0; i < c.built; ++i) {
            const UIWidgetPtr item = list->getChildById("i" + std::to_string(i));
            ASSERT_TRUE(item) << i;
            EXPECT_EQ(item->getChildCount(), 1) << "item " << i << " keeps its text";
        }
    }

    // A fragment is read on its own and says where it was built; "<html>" is one of its nodes.
    const uint32_t id = loadText("<html><div id='host'></div></html>", "frag");
    ASSERT_GT(id, 0u);
    const UIWidgetPtr host = m_parent->recursiveGetChildById("host");
    ASSERT_TRUE(host);
    LogMark log;
    // The html element, the list and three items with their texts are 2 + 3 * 2 = 8 nodes, so the
    // last two items are not read.
    EXPECT_TRUE(g_html.createWidgetFromHTML("<ul><li>1</li><li>2</li><li>3</li><li>4</li><li>5</li></ul>", host, id));
    EXPECT_EQ(log.count(Fw::LogError, "[frag] an HTML fragment in /modules/frag/page.html: more than 8 HTML nodes; "
                                      "the rest is not read"),
              1);
    // The html element counts as a node but makes no widget, so the list is the only child of the
    // host.
    ASSERT_EQ(host->getChildCount(), 1);
    EXPECT_EQ(host->getFirstChild()->getChildCount(), 3) << "html, ul and three items with their texts";
}
