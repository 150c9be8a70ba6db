// Nothing the layout keeps of a widget outlives it: once a row, a table or a whole page is
// destroyed (by destroy(), by remove(), by html() replacing its parent's content, or with its
// document), no store of the layout still lists it: kept measures, content runs, row memos, the
// pass's marked tails, table notes (what a table keeps of its rows among them), the anchor layout's
// index of who hooks to whom, and the document's id index. Every widget is held by
// the test, so that no other widget takes its address while the stores are asked.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "html/htmldom.h"
#include "htmlpassfixture.h"
#include "ui/uianchorlayout.h"
#include "ui/uihtmlmeasure.h"
#include "ui/uihtmltable.h"

using namespace htmltest;

namespace {

const std::string kSheet = std::string("<style>\n") + kDisplayRules + R"(.fit { display: inline-block; }
</style>)";

constexpr int kRows = 12;

std::string chatRow(int n)
{
    return "<div id='r" + std::to_string(n) + "'><span>who" + std::to_string(n) + "</span> says line " +
           std::to_string(n) + "</div>";
}

// A chat list sized by its content, whose rows the list's measure reads and keeps, a log of rows
// whose width follows the page's, and a table.
std::string page()
{
    std::string body = "<div class='fit' id='box'><div id='chat'>";
    for (int i = 0; i < kRows; ++i)
        body += chatRow(i);
    body += "</div></div><div id='log'>";
    for (int i = 0; i < 4; ++i)
        body += "<div id='l" + std::to_string(i) + "'>entry " + std::to_string(i) + "</div>";
    body += "</div><table id='prices'><tbody>";
    for (int i = 0; i < 4; ++i)
        body += "<tr><td>offer " + std::to_string(i) + "</td><td>" + std::to_string(100 + i) + "</td></tr>";
    return std::string(kSheet) + "<html><body>" + body + "</tbody></table></body></html>";
}

// What a store still keeps of one widget, by store; empty when it keeps nothing.
std::vector<std::string> keptOf(const UIWidget& widget, const UIAnchorLayout* layout)
{
    std::vector<std::string> kept;
    if (keepsHtmlMeasureOf(widget))
        kept.emplace_back("kept measure");
    if (keepsHtmlContentRunOf(widget))
        kept.emplace_back("content run");
    if (keepsHtmlRowMemoOf(widget))
        kept.emplace_back("row memo");
    if (keepsMarkedTailOf(widget))
        kept.emplace_back("marked tail");
    if (keepsTableNotesOf(widget))
        kept.emplace_back("table notes");
    if (layout && layout->indexesHooker(&widget))
        kept.emplace_back("hooked-id index");
    return kept;
}

} // namespace

class HtmlDestroyedWidgetTest : public HtmlPassTest
{
protected:
    void SetUp() override
    {
        HtmlPassTest::SetUp();
        m_parent->setRect(Rect(0, 0, 400, 600));
    }

    // The widget of the page's element with that id attribute.
    UIWidgetPtr byId(const std::string& id) const
    {
        const UIWidgetPtr widget = m_parent->recursiveGetChildById(id);
        EXPECT_TRUE(widget) << "no widget '" << id << "'";
        return widget;
    }

    static void collectFrom(const UIWidgetPtr& widget, std::vector<UIWidgetPtr>& out)
    {
        out.push_back(widget);
        collect(widget, out);
    }

    // The widgets that some store kept before they went and still keeps, with the stores.
    static std::vector<std::string> stillKept(const std::vector<UIWidgetPtr>& gone, const UIAnchorLayout* layout)
    {
        std::vector<std::string> faults;
        for (const UIWidgetPtr& widget : gone)
            for (const std::string& store : keptOf(*widget, layout))
                faults.push_back(widget->getId() + ": " + store);
        return faults;
    }

    static bool anyKept(const std::vector<UIWidgetPtr>& widgets, const UIAnchorLayout* layout)
    {
        for (const UIWidgetPtr& widget : widgets)
            if (!keptOf(*widget, layout).empty())
                return true;
        return false;
    }
};

// Rows, a table and the page, each taken out one way after a change that makes the stores keep
// something of them (a row hidden, a price edited, a line appended), then a pass.
TEST_F(HtmlDestroyedWidgetTest, NoStoreKeepsAWidgetOnceItIsDestroyed)
{
    struct Case
    {
        const char* name;
        // The widgets that go (the top ones; their subtrees go with them).
        std::function<std::vector<UIWidgetPtr>()> victims;
        std::function<void(uint32_t)> takeOut;
    };
    const auto rows = [this](int from, int to) {
        return [this, from, to] {
            std::vector<UIWidgetPtr> found;
            for (int i = from; i < to; ++i)
                found.push_back(byId("r" + std::to_string(i)));
            return found;
        };
    };
    const auto chatChildren = [this] {
        const UIWidgetList& children = byId("chat")->getChildren();
        return std::vector<UIWidgetPtr>(children.begin(), children.end());
    };
    const Case cases[] = {
        {"the first rows by destroy(), one pass after each", rows(0, 4),
         [this, rows](uint32_t) {
             for (const UIWidgetPtr& row : rows(0, 4)()) {
                 row->destroy();
                 ASSERT_TRUE(settle());
             }
         }},
        {"rows in the middle by remove()", rows(4, 7),
         [this](uint32_t) {
             EXPECT_EQ(htmldom::remove(byId("chat").get(), "#r4, #r5, #r6"), 3u);
         }},
        {"every row by html() on the list", chatChildren,
         [this](uint32_t) {
             htmldom::html(byId("chat").get(), "<div id='fresh'>a new line</div>");
         }},
        {"the log by destroy()", [this] { return std::vector<UIWidgetPtr>{byId("log")}; },
         [this](uint32_t) { byId("log")->destroy(); }},
        {"a table row by destroy()",
         [this] { return std::vector<UIWidgetPtr>{htmldom::querySelector(byId("prices").get(), "tr")}; },
         [this](uint32_t) { htmldom::querySelector(byId("prices").get(), "tr")->destroy(); }},
        {"the table by remove() on the body",
         [this] { return std::vector<UIWidgetPtr>{byId("prices")}; },
         [this](uint32_t) {
             EXPECT_EQ(htmldom::remove(byId("prices")->getParent().get(), "#prices"), 1u);
         }},
        {"the whole page with its document",
         [this] {
             const UIWidgetList& children = m_parent->getChildren();
             return std::vector<UIWidgetPtr>(children.begin(), children.end());
         },
         [](uint32_t id) { g_html.destroy(id); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t id = loadText(page());
        ASSERT_NE(id, 0u);
        ASSERT_TRUE(settle());
        // Changes whose pass leaves entries behind: an edited price notes its table, an appended
        // line measures the list again, a hidden row marks the tail of its list.
        byId("r8")->setDisplay(DisplayType::None);
        htmldom::html(htmldom::querySelector(m_parent.get(), "td").get(), "offer zero");
        htmldom::append(byId("chat").get(), chatRow(kRows));
        byId("l1")->setDisplay(DisplayType::None);
        ASSERT_TRUE(settle());

        // Weak: the list's layout goes with the list, and its index with it.
        std::weak_ptr<UIAnchorLayout> chatLayout = std::dynamic_pointer_cast<UIAnchorLayout>(byId("chat")->getLayout());
        std::shared_ptr<UIAnchorLayout> layout = chatLayout.lock();
        ASSERT_TRUE(layout);
        std::vector<UIWidgetPtr> gone;
        for (const UIWidgetPtr& victim : c.victims())
            collectFrom(victim, gone);
        ASSERT_FALSE(gone.empty());
        EXPECT_TRUE(anyKept(gone, layout.get())) << "no store kept anything of these widgets to begin with";
        std::vector<std::string> goneIds;
        for (const UIWidgetPtr& widget : gone)
            if (const HtmlNodePtr node = nodeOf(widget); node && node->hasAttr("id"))
                goneIds.push_back(node->getAttr("id"));

        layout.reset();
        c.takeOut(id);
        ASSERT_TRUE(settle());
        layout = chatLayout.lock();
        for (const UIWidgetPtr& widget : gone)
            EXPECT_TRUE(widget->isDestroyed()) << widget->getId();
        EXPECT_EQ(stillKept(gone, layout.get()), std::vector<std::string>{});
        if (HtmlDocument* document = g_html.getDocument(id)) {
            for (const std::string& goneId : goneIds)
                EXPECT_FALSE(document->root->idIndex.contains(goneId)) << goneId;
        }
        g_html.destroy(id);
        UIWidget::discardHtmlUpdates();
    }
}

// A capped chat: a line appended and the first dropped, in turn by destroy() and by remove(), a
// pass after each. The rows before the last ones dropped were placed again (the new first row
// hooks to the parent instead of the row above it) before they went; none stays listed anywhere.
TEST_F(HtmlDestroyedWidgetTest, ACappedChatKeepsNothingOfTheLinesItDropped)
{
    const uint32_t id = loadText(page());
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(settle());
    const UIWidgetPtr chat = byId("chat");
    const auto layout = std::dynamic_pointer_cast<UIAnchorLayout>(chat->getLayout());
    ASSERT_TRUE(layout);
    std::vector<UIWidgetPtr> gone;
    for (int n = kRows; n < kRows + 40; ++n) {
        htmldom::append(chat.get(), chatRow(n));
        const UIWidgetPtr first = chat->getFirstChild();
        collectFrom(first, gone);
        if (n % 2 == 0)
            first->destroy();
        else
            EXPECT_EQ(htmldom::remove(chat.get(), "#r" + std::to_string(n - kRows)), 1u);
        ASSERT_TRUE(settle());
    }
    EXPECT_EQ(stillKept(gone, layout.get()), std::vector<std::string>{});
    EXPECT_EQ(chat->getChildCount(), kRows);
    EXPECT_LE(layout->getGroupCount(), static_cast<size_t>(kRows));
    g_html.destroy(id);
}
