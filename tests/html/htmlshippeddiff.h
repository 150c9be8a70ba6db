// Differential checks with what data/html ships (its fonts, widget style and default sheet): a page
// edited by script must lay out as a fresh build of the markup it ended with, given the same calls
// the markup does not hold, and as a pass forced over every widget. Text runs have their real sizes
// here, so the edits that change how text shares, wraps or fills a line show in the rectangles.
// Every widget is compared, a hidden one too: a box shown again must stand where a fresh build puts
// it.
//
// loadEdited builds the page under `m_edited`, a parent as wide as the root and taller, so that a
// long page is laid out whole; W(id) reaches its elements, from C++ and from scripts alike.
// matchesFresh loads the page's markup (by default the one its nodes hold now, with the same sheet)
// under a second parent of the same rectangle; its `calls` run on that page before its first pass,
// W reaching the fresh page's elements while they run. matchesForced marks every widget for both
// passes and compares each with the rectangle and visibility it had.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "html/htmldom.h"
#include "html/htmlfreshbuild.h"
#include "html/shippedhtmlfixture.h"

namespace htmltest {

class HtmlShippedDiffTest : public ShippedHtmlTest
{
public:
    static constexpr int kPageHeight = 1200;

    // The element of that id on the page W reaches: the edited one, or the fresh one while its
    // calls run.
    UIWidgetPtr W(const std::string& id) const
    {
        const UIWidgetPtr widget = m_reached ? find(m_reached, id) : nullptr;
        EXPECT_TRUE(widget) << "no element '" << id << "'";
        return widget;
    }

protected:
    // What a fresh build is given that its markup does not hold.
    using Calls = std::function<void()>;

    // One script edit of a page: the case's name, the sheet and markup it starts from, the Lua
    // that edits it.
    struct ScriptEdit
    {
        const char* what;
        const char* sheet;
        const char* markup;
        const char* edit;
    };

    // The page edited by the case's script lays out as a fresh build of its markup and as a
    // forced pass; the page is gone again afterwards.
    void expectEditAlike(const ScriptEdit& c)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(loadEdited(c.markup, c.sheet));
        run(c.edit);
        settle();
        EXPECT_TRUE(matchesFresh());
        EXPECT_TRUE(matchesForced());
        destroyEdited();
        settle();
    }

    void SetUp() override
    {
        ShippedHtmlTest::SetUp();
        if (HasFatalFailure())
            return;
        run(R"(
function W(id)
  for _, top in ipairs(__page:getChildren()) do
    if top:getId() == id then return top end
    local found = top:querySelector('#' .. id)
    if found then return found end
  end
  return nil
end)");
    }

    void TearDown() override
    {
        destroyEdited();
        ShippedHtmlTest::TearDown();
    }

    // Builds the page to edit, settled, in place of the one built before. `markup` is the content
    // of the page's html element (a page without a body: its top elements stand in the parent,
    // which is no HTML box), or a whole page that starts with it; `sheet` is the text of the style
    // element put before it.
    ::testing::AssertionResult loadEdited(const std::string& markup, const std::string& sheet = {})
    {
        destroyEdited();
        m_sheet = sheet;
        m_edited = parentAt("editedParent", kPageHeight);
        m_editedPage = loadUnder("edited", page(markup), m_edited);
        reach(m_edited);
        if (m_editedPage == 0 || !m_edited->hasChildren())
            return ::testing::AssertionFailure() << "the page did not load or built nothing";
        return settled();
    }

    // The edited page and its parent gone, and what they posted.
    void destroyEdited()
    {
        if (m_editedPage != 0)
            g_html.destroy(m_editedPage);
        m_editedPage = 0;
        if (m_edited && !m_edited->isDestroyed())
            m_edited->destroy();
        m_edited.reset();
        UIWidget::discardHtmlUpdates();
    }

    // The whole page the edited one holds now, as its nodes write it, after the sheet it was given.
    std::string markupNow() const
    {
        std::string markup;
        if (m_edited)
            for (const UIWidgetPtr& top : m_edited->getChildren())
                if (const auto node = std::dynamic_pointer_cast<HtmlNode>(top->getHtmlNode()))
                    markup += markupKeepingRunsApart(*node);
        return page(markup);
    }

    // The node as it writes itself, but two texts side by side (one an edit added or a removal
    // left beside the other) kept apart by an empty comment: read back, they would be one text, and
    // a fresh build would hold one run where the edited page holds two.
    static std::string markupKeepingRunsApart(const HtmlNode& node)
    {
        if (!node.isElement() || node.tag == "root" || node.children.empty())
            return node.outerHTML();
        std::string out = "<" + node.tag;
        for (const auto& [name, value] : node.attributes)
            out += " " + name + (value.empty() ? std::string() : "=\"" + value + "\"");
        out += ">";
        const HtmlNode* before = nullptr;
        for (const HtmlNodePtr& child : node.children) {
            if (before && before->isPlainText() && child->isPlainText())
                out += "<!---->";
            out += markupKeepingRunsApart(*child);
            before = child.get();
        }
        return out + node.text + "</" + node.tag + ">";
    }

    // The edited page, settled, against a fresh build of `markup` (as loadEdited takes it, the same
    // sheet before it) given `calls`. `markup` stands for the page where its text would not read
    // back as the edited page's runs (two runs side by side serialise as one text), or where the
    // test knows what the page must have become.
    ::testing::AssertionResult matchesFresh(const std::string& markup = {}, const Calls& calls = {})
    {
        if (const ::testing::AssertionResult done = settled(); !done)
            return ::testing::AssertionFailure() << "the edited page: " << done.message();
        const std::string given = markup.empty() ? markupNow() : page(markup);
        const UIWidgetPtr fresh = parentAt("freshParent", kPageHeight);
        fresh->setRect(m_edited->getRect());
        const uint32_t id = loadUnder("fresh", given, fresh);
        ::testing::AssertionResult result = ::testing::AssertionSuccess();
        if (id == 0)
            result = ::testing::AssertionFailure() << "the fresh page did not load";
        else {
            if (calls) {
                reach(fresh);
                calls();
                reach(m_edited);
            }
            const ::testing::AssertionResult done = settled();
            result = done ? sameLayoutBelow(m_edited, fresh, kMaxFaults, true)
                          : ::testing::AssertionFailure() << "the fresh page: " << done.message();
            g_html.destroy(id);
        }
        fresh->destroy();
        settled();
        if (!result)
            result << "markup: " << given << "\n";
        return result;
    }

    // Every widget of the edited page marked for both passes and the pass settled again: each
    // keeps the rectangle and visibility it had.
    ::testing::AssertionResult matchesForced()
    {
        if (const ::testing::AssertionResult done = settled(); !done)
            return ::testing::AssertionFailure() << "the edited page: " << done.message();
        const std::vector<PlacedWidget> before = placedBelow(m_edited);
        for (const PlacedWidget& placed : before)
            if (!placed.widget->isDestroyed()) {
                placed.widget->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
                placed.widget->scheduleHtmlUpdate(UIWidget::FlagHtmlLayoutDirty);
            }
        if (const ::testing::AssertionResult done = settled(); !done)
            return ::testing::AssertionFailure() << "the forced pass: " << done.message();
        const std::vector<PlacedWidget> after = placedBelow(m_edited);
        if (before.size() != after.size())
            return ::testing::AssertionFailure() << "the forced pass changed the tree\nmarkup: " << markupNow() << "\n";
        const Point origin = m_edited->getRect().topLeft();
        ::testing::AssertionResult result = ::testing::AssertionSuccess();
        size_t faults = 0;
        for (size_t i = 0; i < before.size() && faults < kMaxFaults; ++i) {
            const PlacedWidget& was = before[i];
            const PlacedWidget& is = after[i];
            if (was.rect == is.rect && was.visible == is.visible)
                continue;
            if (faults++ == 0)
                result = ::testing::AssertionFailure();
            result << describeWidget(was.widget) << ": " << describeRect(was.rect, origin) << (was.visible ? "" : " hidden")
                   << ", after a forced pass " << describeRect(is.rect, origin) << (is.visible ? "" : " hidden") << "\n";
        }
        if (!result)
            result << "markup: " << markupNow() << "\n";
        return result;
    }

    // The whole pass settled: nothing posted and the layouts it owes run. Bounded.
    static ::testing::AssertionResult settled()
    {
        for (int i = 0; i < 400; ++i) {
            poll();
            if (!UIWidget::isHtmlUpdateScheduled()) {
                poll();
                if (!UIWidget::isHtmlUpdateScheduled())
                    return ::testing::AssertionSuccess();
            }
        }
        return ::testing::AssertionFailure() << "still scheduled after 400 polls";
    }

    // Every widget below `widget`, each before its children.
    static void collect(const UIWidgetPtr& widget, std::vector<UIWidgetPtr>& out)
    {
        for (const UIWidgetPtr& child : widget->getChildren()) {
            out.push_back(child);
            collect(child, out);
        }
    }

    UIWidgetPtr m_edited;
    uint32_t m_editedPage = 0;

private:
    static constexpr size_t kMaxFaults = 6;

    std::string page(const std::string& markup) const
    {
        const std::string style = m_sheet.empty() ? std::string() : "<style>" + m_sheet + "</style>";
        return style + (markup.starts_with("<html") ? markup : "<html>" + markup + "</html>");
    }

    uint32_t loadUnder(const std::string& module, const std::string& html, const UIWidgetPtr& parent)
    {
        m_tmp.write("modules/" + module + "/page.html", html);
        return g_html.load(module, "page.html", parent);
    }

    // The page whose elements W gives, from C++ and from scripts.
    void reach(const UIWidgetPtr& parent)
    {
        m_reached = parent;
        setGlobal("__page", parent);
    }

    static UIWidgetPtr find(const UIWidgetPtr& under, const std::string& id)
    {
        for (const UIWidgetPtr& top : under->getChildren()) {
            if (top->getId() == id)
                return top;
            if (const UIWidgetPtr found = htmldom::querySelector(top.get(), "#" + id))
                return found;
        }
        return nullptr;
    }

    // The element's tag and id, or the text of a run, with its parent's.
    static std::string describeWidget(const UIWidgetPtr& widget)
    {
        const auto one = [](const UIWidgetPtr& w) -> std::string {
            const auto node = w ? std::dynamic_pointer_cast<HtmlNode>(w->getHtmlNode()) : nullptr;
            if (!node)
                return "-";
            if (node->getHtmlNodeType() == 1)
                return "'" + w->getText() + "'";
            const std::string id = node->getAttr("id");
            return node->tag + (id.empty() ? "" : "#" + id);
        };
        return one(widget) + " in " + one(widget->getParent());
    }

    std::string m_sheet;
    UIWidgetPtr m_reached;
};

} // namespace htmltest
