// Tables of text runs in the shipped page style and fonts, edited after their load, lay out as the
// markup they end with does when loaded fresh: rows and cells appended and removed, and cells given
// new text, compared with a fresh page after every edit.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "html/htmldom.h"
#include "ui/uihtmltable.h"
#include "htmlfreshbuild.h"
#include "shippedhtmlfixture.h"

using namespace htmltest;

namespace {

const char* const kWords[] = {"a", "bb", "text", "longer words", "x y z", "table cell", "46"};

class TextTable
{
public:
    explicit TextTable(uint32_t seed, std::string tableStyle = {}) : m_random(seed), m_tableStyle(std::move(tableStyle))
    {
        const int rows = 1 + pick(4);
        for (int r = 0; r < rows; ++r)
            m_rows.push_back(newRow());
    }

    std::string page() const
    {
        std::string html = "<html><body><table id=\"t\"";
        if (!m_tableStyle.empty())
            html += " style=\"" + m_tableStyle + "\"";
        html += "><tbody id=\"b\">";
        for (const Row& row : m_rows)
            html += rowHtml(row);
        return html + "</tbody></table><div>after</div></body></html>";
    }

    std::string edit(const UIWidgetPtr& top)
    {
        const auto byId = [&top](const std::string& id) { return top->recursiveGetChildById(id); };
        for (;;) {
            switch (pick(4)) {
            case 0: {
                m_rows.push_back(newRow());
                htmldom::append(byId("b").get(), rowHtml(m_rows.back()));
                return "append row";
            }
            case 1: {
                if (m_rows.size() < 2)
                    continue;
                const size_t r = static_cast<size_t>(pick(static_cast<int>(m_rows.size())));
                htmldom::remove(byId("b").get(), "#r" + std::to_string(m_rows[r].id));
                m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(r));
                return "remove row";
            }
            case 2: {
                Row& row = m_rows[static_cast<size_t>(pick(static_cast<int>(m_rows.size())))];
                row.cells.push_back({m_next++, kWords[pick(7)]});
                htmldom::append(byId("r" + std::to_string(row.id)).get(), cellHtml(row.cells.back()));
                return "append cell";
            }
            default: {
                Row& row = m_rows[static_cast<size_t>(pick(static_cast<int>(m_rows.size())))];
                Cell& cell = row.cells[static_cast<size_t>(pick(static_cast<int>(row.cells.size())))];
                cell.text = kWords[pick(7)];
                htmldom::html(byId("c" + std::to_string(cell.id)).get(), cell.text);
                return "text of c" + std::to_string(cell.id);
            }
            }
        }
    }

private:
    struct Cell
    {
        int id;
        std::string text;
    };
    struct Row
    {
        int id;
        std::vector<Cell> cells;
    };

    int pick(int n) { return static_cast<int>(m_random() % static_cast<uint32_t>(n)); }

    Row newRow()
    {
        Row row{m_next++, {}};
        const int cells = 1 + pick(3);
        for (int c = 0; c < cells; ++c)
            row.cells.push_back({m_next++, kWords[pick(7)]});
        return row;
    }

    static std::string cellHtml(const Cell& cell) { return "<td id=\"c" + std::to_string(cell.id) + "\">" + cell.text + "</td>"; }

    static std::string rowHtml(const Row& row)
    {
        std::string html = "<tr id=\"r" + std::to_string(row.id) + "\">";
        for (const Cell& cell : row.cells)
            html += cellHtml(cell);
        return html + "</tr>";
    }

    std::mt19937 m_random;
    std::string m_tableStyle;
    std::vector<Row> m_rows;
    int m_next = 1;
};

} // namespace

class HtmlTableTextEditTest : public ShippedHtmlTest
{
protected:
    // Loads the table under `edited`, gives it three edits and after each compares its layout with a
    // fresh page of the markup it then has, under `fresh`. False once a comparison failed.
    bool editsLayOutAsFreshPages(TextTable& table, const UIWidgetPtr& edited, const UIWidgetPtr& fresh)
    {
        const uint32_t id = loadInto("edited.html", table.page(), edited);
        EXPECT_GT(id, 0u);
        std::string edits;
        for (int e = 0; e < 3 && id > 0; ++e) {
            edits += table.edit(edited) + "; ";
            settle();
            const uint32_t freshId = loadInto("fresh.html", table.page(), fresh);
            EXPECT_GT(freshId, 0u);
            EXPECT_TRUE(sameLayoutBelow(edited, fresh)) << "after " << edits << "\n" << table.page();
            g_html.destroy(freshId);
            settle();
        }
        g_html.destroy(id);
        settle();
        return !::testing::Test::HasFailure();
    }
};

TEST_F(HtmlTableTextEditTest, AnEditedTableOfTextLaysOutAsItsMarkupLoadedFresh)
{
    const UIWidgetPtr edited = parentAt("edited");
    const UIWidgetPtr fresh = parentAt("fresh");
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        TextTable table(seed * 97u + 3u);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + table.page());
        if (!editsLayOutAsFreshPages(table, edited, fresh))
            break;
    }
}

// A table whose own size is given measures no content in its own pass: its parts, reset by an
// edit, are measured by the table layout all the same.
TEST_F(HtmlTableTextEditTest, AnEditedTableOfAGivenSizeLaysOutAsItsMarkupLoadedFresh)
{
    const UIWidgetPtr edited = parentAt("edited");
    const UIWidgetPtr fresh = parentAt("fresh");
    for (const char* style : {"width: 400px", "height: 300px", "width: 400px; height: 120px", "width: 50%"}) {
        for (uint32_t seed = 1; seed <= 20; ++seed) {
            TextTable table(seed * 31u + 7u, style);
            SCOPED_TRACE(std::string(style) + ", seed " + std::to_string(seed) + ": " + table.page());
            if (!editsLayOutAsFreshPages(table, edited, fresh))
                return;
        }
    }
}

// A script that sets a new text on a cell's text run: the run is measured by its whole text, not by
// the width its last wrap left it, so the table's columns follow the text as in a fresh page.
TEST_F(HtmlTableTextEditTest, ACellRunGivenNewTextsLaysOutAsItsMarkupLoadedFresh)
{
    const UIWidgetPtr edited = parentAt("edited");
    const UIWidgetPtr fresh = parentAt("fresh");
    const auto table = [](const std::string& middle) {
        std::string html = "<html><body><table id=\"t\">";
        for (int r = 0; r < 3; ++r) {
            html += "<tr>";
            for (int c = 0; c < 3; ++c)
                html += "<td>" + (r == 1 && c == 1 ? middle : std::to_string(r * 3 + c)) + "</td>";
            html += "</tr>";
        }
        return html + "</table><div>after</div></body></html>";
    };
    const uint32_t id = loadInto("edited.html", table("4"), edited);
    ASSERT_GT(id, 0u);
    const UIWidgetPtr run = htmldom::querySelectorAll(edited->getFirstChild().get(), "td")[4]->getFirstChild();
    ASSERT_TRUE(run);
    for (const char* text : {"a much longer cell text", "x", "a much longer cell text", "4"}) {
        run->setText(text);
        settle();
        const uint32_t freshId = loadInto("fresh.html", table(text), fresh);
        ASSERT_GT(freshId, 0u);
        EXPECT_TRUE(sameLayoutBelow(edited, fresh)) << "after the text '" << text << "'";
        g_html.destroy(freshId);
        settle();
    }
    g_html.destroy(id);
    settle();
}

// A run given a text of the size its old one had, whole and as laid out in its rectangle, lays out
// its own glyphs: no pass is posted and the table is not laid out again. Any other text is measured.
TEST_F(HtmlTableTextEditTest, ACellRunGivenATextOfItsOwnSizeLaysOutItselfAlone)
{
    struct Case
    {
        const char* cell;
        const char* before;
        const char* after;
        bool alone;
    };
    const Case cases[] = {
        {"<td>", "ab", "ba", true},
        {"<td>", "20100", "00102", true},
        {"<td>", "ab", "abab", false},
        {"<td>", "abab", "ab", false},
        {"<td style=\"width: 30px\">", "aa bbbbbbbb", "bbbbbbbb aa", true},
        {"<td style=\"width: 30px\">", "aa bb cc dd", "aabb cc dd", false},
        {"<td style=\"width: 3%\">", "aa bb cc dd", "aabb cc dd", false},
    };
    const UIWidgetPtr edited = parentAt("edited");
    const UIWidgetPtr fresh = parentAt("fresh");
    const auto page = [](const Case& c, const std::string& text) {
        return std::string("<html><body><table><tr><td>1</td><td>2</td></tr><tr><td>3</td>") + c.cell + text +
               "</td></tr></table><div>after</div></body></html>";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cell) + c.before + " -> " + c.after);
        const uint32_t id = loadInto("edited.html", page(c, c.before), edited);
        ASSERT_GT(id, 0u);
        const UIWidgetPtr run = htmldom::querySelectorAll(edited->getFirstChild().get(), "td")[3]->getFirstChild();
        ASSERT_TRUE(run);
        const uint64_t layouts = tableLayoutsRun();
        run->setText(c.after);
        EXPECT_EQ(UIWidget::isHtmlUpdateScheduled(), !c.alone);
        settle();
        EXPECT_EQ(tableLayoutsRun() == layouts, c.alone);
        EXPECT_EQ(run->getText(), c.after);
        const uint32_t freshId = loadInto("fresh.html", page(c, c.after), fresh);
        ASSERT_GT(freshId, 0u);
        EXPECT_TRUE(sameLayoutBelow(edited, fresh));
        const UIWidgetPtr freshRun = htmldom::querySelectorAll(fresh->getFirstChild().get(), "td")[3]->getFirstChild();
        ASSERT_TRUE(freshRun);
        EXPECT_EQ(run->getTextSize(), freshRun->getTextSize());
        g_html.destroy(freshId);
        g_html.destroy(id);
        settle();
    }
}
