// Seeded random pages (blocks, inline runs, flex rows, tables, absolute boxes) edited by random
// sequences of appends, inserts, removals, html(), display and visibility changes and cell edits,
// the pass settling after each sequence: the layout the pass leaves must be the one a pass forced
// over every widget gives, and the one a fresh build of the markup the page ended with gives (with
// the same display and visibility changes made before its first pass).
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "html/htmldom.h"
#include "htmlfreshbuild.h"
#include "ui/uianchorlayout.h"
#include "ui/uihtmlmeasure.h"

using namespace htmltest;

namespace {

const std::string kSheet = std::string("<style>\n") + kDisplayRules + R"(.flex { display: flex; }
.row { height: 12px; }
.abs { position: absolute; left: 10px; top: 6px; width: 30px; height: 10px; }
.fit { display: inline-block; width: auto; height: auto; padding: 1px; }
</style>)";

class PageWriter
{
public:
    explicit PageWriter(uint32_t seed) : m_random(seed) {}

    int pick(int n) { return static_cast<int>(m_random() % static_cast<uint32_t>(n)); }
    std::string nextId() { return "e" + std::to_string(m_next++); }
    int idCount() const { return m_next; }

    std::string box(int depth)
    {
        const std::string id = " id='" + nextId() + "'";
        switch (pick(depth < 2 ? 8 : 4)) {
        case 0: return "<div" + id + " class='row'>row " + std::to_string(pick(100)) + "</div>";
        case 1: return "<div" + id + ">a few words <span id='" + nextId() + "'>and a span</span> to wrap</div>";
        case 2: return "<div" + id + " class='abs'>abs</div>";
        case 3: return "<span" + id + ">inline " + std::to_string(pick(10)) + "</span>";
        case 4: {
            std::string text = "<div" + id + " class='flex'>";
            for (int i = 0, n = 1 + pick(3); i < n; ++i)
                text += "<div id='" + nextId() + "'>item " + std::to_string(i) + "</div>";
            return text + "</div>";
        }
        case 5: {
            std::string text = "<table" + id + "><tbody>";
            for (int r = 0, rows = 1 + pick(3); r < rows; ++r) {
                text += "<tr id='" + nextId() + "'>";
                for (int c = 0; c < 2; ++c)
                    text += "<td id='" + nextId() + "'>c" + std::to_string(r) + std::to_string(c) + "</td>";
                text += "</tr>";
            }
            return text + "</tbody></table>";
        }
        case 6: return "<div" + id + " class='fit'><span id='" + nextId() + "'>fit</span></div>";
        default: {
            std::string text = "<div" + id + ">";
            for (int i = 0, n = 1 + pick(4); i < n; ++i)
                text += box(depth + 1);
            return text + "</div>";
        }
        }
    }

private:
    std::mt19937 m_random;
    int m_next = 0;
};

} // namespace

class HtmlIncrementalTest : public HtmlFreshBuildTest
{
protected:
    void SetUp() override
    {
        HtmlFreshBuildTest::SetUp();
        m_parent->setRect(Rect(0, 0, 400, 600));
    }

    UIWidgetPtr byId(const UIWidgetPtr& under, const std::string& id)
    {
        for (const UIWidgetPtr& top : under->getChildren())
            if (const UIWidgetPtr found = htmldom::querySelector(top.get(), "#" + id))
                return found;
        return nullptr;
    }

    // The markup the page holds now, as its nodes write it.
    std::string markup() const
    {
        std::string text = std::string(kSheet) + "<html>";
        for (const UIWidgetPtr& top : m_parent->getChildren())
            if (top->getHtmlNode())
                text += top->getHtmlNode()->getOuterHTML();
        return text + "</html>";
    }

    // Display and visibility given to elements by id, applied to the fresh build too.
    // In the order they were made: showing a box sets its visibility too, so the order counts.
    struct Shown
    {
        std::string id;
        std::optional<DisplayType> display;
        bool visible = true;
    };
    std::vector<Shown> m_shown;
    void shown(const std::string& id, DisplayType display) { m_shown.push_back({id, display, true}); }
    void shown(const std::string& id, bool visible) { m_shown.push_back({id, std::nullopt, visible}); }

    // A page of forty rows r0..r39 in the list its opening tag gives, followed by a block, laid out;
    // the list's anchor layout, or null when the page did not build.
    std::shared_ptr<UIAnchorLayout> loadRows(const std::string& list, uint32_t& page)
    {
        std::string body = "<body>" + list;
        for (int i = 0; i < 40; ++i)
            body += "<div id='r" + std::to_string(i) + "' class='row'>row " + std::to_string(i) + "</div>";
        body += "</div><div>after</div></body>";
        m_shown.clear();
        page = loadText(std::string(kSheet) + "<html>" + body + "</html>");
        if (page == 0 || !settle())
            return nullptr;
        const UIWidgetPtr widget = byId(m_parent, "list");
        return widget ? std::dynamic_pointer_cast<UIAnchorLayout>(widget->getLayout()) : nullptr;
    }

    void edit(PageWriter& writer)
    {
        const std::string id = "e" + std::to_string(writer.pick(writer.idCount()));
        const UIWidgetPtr widget = byId(m_parent, id);
        if (!widget)
            return;
        // Flex rows stand on the page and move with the edits around them; edits inside them
        // leave a flex item's width apart from a fresh build's, which is the flex layout's own matter.
        const auto flex = [](const UIWidgetPtr& w) { return w && w->getDisplay() == DisplayType::Flex; };
        if (flex(widget) || flex(widget->getParent()))
            return;
        // Content goes into cells, not between a table's rows or cells: how such markup lays out
        // is not what this test is about.
        const DisplayType display = widget->getDisplay();
        const bool tableFrame = display >= DisplayType::Table && display <= DisplayType::TableRow;
        int kind = writer.pick(10);
        if (tableFrame && (kind <= 1 || kind == 3 || kind == 8 || kind == 9))
            kind = 7;
        switch (kind) {
        case 0: htmldom::append(widget.get(), writer.box(2)); break;
        case 1: htmldom::insert(widget.get(), 1 + writer.pick(2), writer.box(2)); break;
        case 2:
            // An inline box taken from between two texts leaves two text runs, which a fresh build
            // reads as one: the trees would differ in shape.
            if (widget->getParent() && widget->getParent()->isOnHtml() && nodeOf(widget)->tag != "span")
                htmldom::remove(widget->getParent().get(), "#" + id);
            break;
        case 3: htmldom::html(widget.get(), "new text " + std::to_string(writer.pick(1000))); break;
        case 4:
            widget->setDisplay(DisplayType::None);
            shown(id, DisplayType::None);
            break;
        case 5: {
            // Shown again: a table's part as the part it is, any other box as a block.
            const std::string& tag = nodeOf(widget)->tag;
            const DisplayType display = tag == "table"   ? DisplayType::Table
                                      : tag == "tbody" ? DisplayType::TableRowGroup
                                      : tag == "tr"    ? DisplayType::TableRow
                                      : tag == "td"    ? DisplayType::TableCell
                                                       : DisplayType::Block;
            widget->setDisplay(display);
            shown(id, display);
            break;
        }
        case 6: {
            const bool visible = writer.pick(2) == 0;
            widget->setVisible(visible);
            shown(id, visible);
            break;
        }
        case 7: {
            // A cell edit: the text of some cell of the page, longer or shorter.
            const std::vector<UIWidgetPtr> cells = htmldom::querySelectorAll(m_parent->getFirstChild().get(), "td");
            if (!cells.empty())
                htmldom::html(cells[writer.pick(static_cast<int>(cells.size()))].get(),
                              writer.pick(2) ? "a much longer cell text" : "x");
            break;
        }
        case 8: {
            // A new text for a run of the element, as a script sets it on the run's widget (the
            // node takes it too, for the fresh build): a run wrapped at its old width must not
            // keep that width.
            const UIWidgetPtr run = widget->getFirstChild();
            if (run && run->getHtmlNode() && run->getHtmlNode()->getHtmlNodeType() == 1 && !run->getChildCount()) {
                // Or its own text backwards, of the same size: the run lays out its glyphs alone.
                const std::string& was = run->getText();
                const int choice = writer.pick(3);
                const std::string text = choice == 0   ? "a much longer text than the run had"
                                         : choice == 1 ? "x"
                                                       : std::string(was.rbegin(), was.rend());
                run->setText(text);
                nodeOf(run)->text = text;
            }
            break;
        }
        default: htmldom::append(widget.get(), "<div class='row'>appended</div>"); break;
        }
    }

    ::testing::AssertionResult matchesFresh()
    {
        return matchesFreshBuild(markup(), m_parent, 8, [this](const UIWidgetPtr& fresh) {
            for (const Shown& change : m_shown)
                if (const UIWidgetPtr widget = byId(fresh, change.id)) {
                    if (change.display)
                        widget->setDisplay(*change.display);
                    else
                        widget->setVisible(change.visible);
                }
        });
    }
};

TEST_F(HtmlIncrementalTest, EditedPagesLayOutAsAForcedPassAndAFreshBuildDo)
{
    for (uint32_t seed = 1; seed <= 56; ++seed) {
        PageWriter writer(seed);
        std::string body;
        for (int i = 0, n = 2 + writer.pick(3); i < n; ++i)
            body += writer.box(0);
        m_shown.clear();
        const uint32_t page = loadText(std::string(kSheet) + "<html>" + body + "</html>");
        ASSERT_GT(page, 0u);
        ASSERT_TRUE(settle());
        for (int sequence = 0; sequence < 4; ++sequence) {
            for (int step = 0, steps = 1 + writer.pick(6); step < steps; ++step)
                edit(writer);
            ASSERT_TRUE(settle()) << "seed " << seed;
            EXPECT_TRUE(matchesForcedPass()) << "seed " << seed << " sequence " << sequence << "\n" << markup();
            EXPECT_TRUE(matchesFresh()) << "seed " << seed << " sequence " << sequence << "\n" << markup();
            if (HasFailure())
                return;
        }
        g_html.destroy(page);
        UIWidget::discardHtmlUpdates();
    }
}

// Rows hidden in a list of blocks (some by display, some by visibility) are placed by the HTML pass,
// each row below a change once: the list's layout runs no pass over all its rows. A flex row, which
// the pass does not place item by item, is laid out again whole. Either way the page lays out as a
// fresh build with the same rows hidden does.
TEST_F(HtmlIncrementalTest, RowsHiddenInAListMoveWithoutAPassOverTheList)
{
    struct Case
    {
        const char* name;
        const char* list;
        bool wholePass;
    };
    const Case cases[] = {
        {"a list of blocks", "<div id='list'>", false},
        {"a flex row", "<div id='list' class='flex'>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t page = 0;
        const auto layout = loadRows(c.list, page);
        ASSERT_TRUE(layout);
        const uint64_t passes = layout->getWholePasses();
        for (int i = 1; i < 40; i += 2) {
            const std::string id = "r" + std::to_string(i);
            if (i % 4 == 1) {
                byId(m_parent, id)->setDisplay(DisplayType::None);
                shown(id, DisplayType::None);
            } else {
                byId(m_parent, id)->setVisible(false);
                shown(id, false);
            }
        }
        ASSERT_TRUE(settle());
        EXPECT_EQ(layout->getWholePasses() > passes, c.wholePass);
        EXPECT_TRUE(matchesFresh()) << markup();
        EXPECT_TRUE(matchesForcedPass());
        g_html.destroy(page);
        UIWidget::discardHtmlUpdates();
    }
}

// A row hidden near the top of a long list moves every row below it, and changes nothing else of
// them: each keeps the anchors it holds (the row after the hidden one alone hooks to another), and
// the list measures itself from what it read off its rows the last time, without measuring each
// row's content again.
TEST_F(HtmlIncrementalTest, RowsMovedUpByAHiddenRowKeepTheirAnchorsAndMeasures)
{
    uint32_t page = 0;
    const auto layout = loadRows("<div id='list'>", page);
    ASSERT_TRUE(layout);
    const auto anchorsOf = [&layout](const UIWidgetPtr& row) {
        std::vector<const UIAnchor*> anchors;
        if (const UIAnchorGroupPtr group = layout->getAnchorGroup(row.get()))
            for (const UIAnchorPtr& anchor : group->getAnchors())
                anchors.push_back(anchor.get());
        return anchors;
    };
    // The first change after the build measures the rows, which their own passes laid out after
    // the list had measured them.
    byId(m_parent, "r0")->setDisplay(DisplayType::None);
    shown("r0", DisplayType::None);
    ASSERT_TRUE(settle());

    const UIWidgetPtr next = byId(m_parent, "r3");
    const UIWidgetPtr far = byId(m_parent, "r30");
    const std::vector<const UIAnchor*> nextBefore = anchorsOf(next);
    const std::vector<const UIAnchor*> farBefore = anchorsOf(far);
    const int farTop = far->getRect().top();
    ASSERT_FALSE(farBefore.empty());
    const uint64_t measures = htmlMeasuresTaken();
    byId(m_parent, "r2")->setDisplay(DisplayType::None);
    shown("r2", DisplayType::None);
    ASSERT_TRUE(settle());

    EXPECT_LT(far->getRect().top(), farTop);
    EXPECT_EQ(anchorsOf(far), farBefore);
    EXPECT_NE(anchorsOf(next), nextBefore);
    // The list and the boxes around it, not its rows.
    EXPECT_LT(htmlMeasuresTaken() - measures, 10u);
    EXPECT_TRUE(matchesFresh()) << markup();
    EXPECT_TRUE(matchesForcedPass());
    g_html.destroy(page);
    UIWidget::discardHtmlUpdates();
}

// A box emptied by the removal of its last child, inside a box sized by its content: the outer box
// measures the emptied one at its paddings, not at the height its removed child gave it.
TEST_F(HtmlIncrementalTest, ABoxEmptiedInsideAContentSizedBoxNoLongerCountsItsOldContent)
{
    const uint32_t page = loadText(std::string(kSheet) +
                                   "<html><body><div id='outer'><div id='abs' class='abs'>abs</div><div id='inner'>"
                                   "<div id='row' class='row'>row</div></div><span>inline</span></div>"
                                   "<div>after</div></body></html>");
    ASSERT_GT(page, 0u);
    ASSERT_TRUE(settle());
    const UIWidgetPtr inner = byId(m_parent, "inner");
    ASSERT_TRUE(inner);
    const int before = byId(m_parent, "outer")->getHeight();
    htmldom::remove(inner.get(), "#row");
    ASSERT_TRUE(settle());
    EXPECT_EQ(byId(m_parent, "outer")->getHeight(), before - 12);
    EXPECT_TRUE(matchesFresh()) << markup();
    EXPECT_TRUE(matchesForcedPass());
    g_html.destroy(page);
}

// A block below a line of inline boxes hangs from the line's tallest box: when another box of the
// line grows past it (a row appended inside it) while the block itself changes, the block moves
// below the grown box.
TEST_F(HtmlIncrementalTest, ABlockBelowALineFollowsTheBoxOfTheLineThatGrows)
{
    for (const char* line : {"", "<div id='line'>"}) {
        SCOPED_TRACE(*line ? "in a block" : "at the top of the page");
        const std::string close = *line ? "</div>" : "";
        const uint32_t page = loadText(std::string(kSheet) + "<html>" + line +
                                       "<div class='fit'><span>a</span></div><div class='abs'>abs</div>"
                                       "<div class='fit'><span id='grows'>b</span></div>"
                                       "<div id='below'><div id='inside'>a few words</div></div>" +
                                       close + "</html>");
        ASSERT_GT(page, 0u);
        ASSERT_TRUE(settle());
        const UIWidgetPtr grows = m_parent->recursiveGetChildById("grows");
        const UIWidgetPtr below = m_parent->recursiveGetChildById("below");
        ASSERT_TRUE(grows && below);
        const int top = below->getRect().top();
        htmldom::append(m_parent->recursiveGetChildById("inside").get(), "<div class='row'>row</div>");
        htmldom::append(grows.get(), "<div class='row'>row</div>");
        ASSERT_TRUE(settle());
        EXPECT_EQ(below->getRect().top(), top + 12);
        EXPECT_TRUE(matchesFresh()) << markup();
        EXPECT_TRUE(matchesForcedPass());
        g_html.destroy(page);
        UIWidget::discardHtmlUpdates();
    }
}
