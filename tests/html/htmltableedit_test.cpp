// Tables edited after their load lay out as the markup they end with does when it is loaded fresh:
// seeded random tables given a few edits each (a row or a cell appended or removed, a cell's content
// or width changed), compared after every edit with a fresh build of the table the edits made.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "html/htmldom.h"
#include "htmlfreshbuild.h"

using namespace htmltest;

namespace {

// Cells are automatic in both directions, so they follow their content unless the model gives a
// width. The span has to be an inline-block, since width and height do not apply to a plain inline
// box.
constexpr const char* kSheet = R"(<style>
table { display: table; width: auto; height: auto; }
tbody { display: table-row-group; width: auto; height: auto; }
tr { display: table-row; width: auto; height: auto; }
td { display: table-cell; width: auto; height: auto; }
span { display: inline-block; }
</style>)";

// A cell's content is a box of a given size, which stands for a text of that extent.
struct CellModel
{
    int id = 0;
    int contentWidth = 8;
    int contentHeight = 10;
    // Written to the markup from 0 up; a negative value leaves the declaration out, so the sheet's
    // auto holds.
    int width = -1; // px; -1: auto
    int colspan = 1;
    int rowspan = 1;
    // Stays 0 until a resize handler is armed; the random tables and the plain edits leave it
    // alone.
    int paddingLeft = 0;
};

// Holds at least one cell at all times: a new row gets one to four, and an edit removes a cell
// just from a row that has two or more. Picking a random cell relies on this.
struct RowModel
{
    int id = 0;
    std::vector<CellModel> cells;
};

// The model is the reference for the widgets: each edit changes both, and the markup written from
// the model is what a fresh build is made of. An edit made on one side alone shows up as a layout
// difference. The seed fixes the whole sequence of tables and edits, so a failing seed can be run
// again.
class TableModel
{
public:
    explicit TableModel(uint32_t seed) : m_random(seed)
    {
        const int rows = 1 + pick(4);
        for (int r = 0; r < rows; ++r)
            m_rows.push_back(newRow());
    }

    // The text must stay free of single quotes and line breaks, because the resize handler puts it
    // inside a single-quoted Lua string.
    std::string content(const CellModel& cell) const
    {
        return "<span style=\"width: " + std::to_string(cell.contentWidth) + "px; height: " +
               std::to_string(cell.contentHeight) + "px\"></span>";
    }

    std::string cellHtml(const CellModel& cell) const
    {
        std::string html = "<td id=\"c" + std::to_string(cell.id) + "\"";
        if (cell.colspan > 1)
            html += " colspan=\"" + std::to_string(cell.colspan) + "\"";
        if (cell.rowspan > 1)
            html += " rowspan=\"" + std::to_string(cell.rowspan) + "\"";
        std::string style;
        if (cell.width >= 0)
            style += "width: " + std::to_string(cell.width) + "px; ";
        if (cell.paddingLeft > 0)
            style += "padding-left: " + std::to_string(cell.paddingLeft) + "px; ";
        // Each declaration ends in a semicolon and a space, and the last pair is cut off: a width
        // of 40 and a padding of 5 give "width: 40px; padding-left: 5px".
        if (!style.empty())
            html += " style=\"" + style.substr(0, style.size() - 2) + "\"";
        return html + ">" + content(cell) + "</td>";
    }

    // Used for the whole page and for an appended row alike, so both describe a row with the same
    // markup.
    std::string rowHtml(const RowModel& row) const
    {
        std::string html = "<tr id=\"r" + std::to_string(row.id) + "\">";
        for (const CellModel& cell : row.cells)
            html += cellHtml(cell);
        return html + "</tr>";
    }

    std::string page() const
    {
        std::string html = std::string(kSheet) + "<html><table id=\"t\"><tbody id=\"b\">";
        for (const RowModel& row : m_rows)
            html += rowHtml(row);
        return html + "</tbody></table></html>";
    }

    // One random edit, made on the widgets below `top` and on the model alike; a text naming it.
    std::string edit(const UIWidgetPtr& top)
    {
        const auto byId = [&top](const std::string& id) { return top->recursiveGetChildById(id); };
        // An edit the table is too small for draws again through continue, so a call returns only
        // after it has made one edit.
        for (;;) {
            switch (pick(6)) {
            case 0: {
                RowModel row = newRow();
                const std::string html = rowHtml(row);
                m_rows.push_back(row);
                htmldom::append(byId("b").get(), html);
                return "append row r" + std::to_string(row.id);
            }
            case 1: {
                // The last row is kept, as a later edit needs a row to pick from.
                if (m_rows.size() < 2)
                    continue;
                const size_t r = static_cast<size_t>(pick(static_cast<int>(m_rows.size())));
                // The id is read before the erase, after which index r names another row or none.
                const std::string id = "r" + std::to_string(m_rows[r].id);
                m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(r));
                htmldom::remove(byId("b").get(), "#" + id);
                return "remove row " + id;
            }
            case 2: {
                RowModel& row = m_rows[static_cast<size_t>(pick(static_cast<int>(m_rows.size())))];
                CellModel cell = newCell();
                row.cells.push_back(cell);
                htmldom::append(byId("r" + std::to_string(row.id)).get(), cellHtml(cell));
                return "append cell c" + std::to_string(cell.id) + " to r" + std::to_string(row.id);
            }
            case 3: {
                RowModel& row = m_rows[static_cast<size_t>(pick(static_cast<int>(m_rows.size())))];
                if (row.cells.size() < 2)
                    continue;
                const size_t c = static_cast<size_t>(pick(static_cast<int>(row.cells.size())));
                const std::string id = "c" + std::to_string(row.cells[c].id);
                row.cells.erase(row.cells.begin() + static_cast<std::ptrdiff_t>(c));
                htmldom::remove(byId("r" + std::to_string(row.id)).get(), "#" + id);
                return "remove cell " + id;
            }
            case 4: {
                CellModel& cell = anyCell();
                cell.contentWidth = 1 + pick(60);
                cell.contentHeight = 1 + pick(30);
                htmldom::html(byId("c" + std::to_string(cell.id)).get(), content(cell));
                return "content of c" + std::to_string(cell.id);
            }
            default: {
                CellModel& cell = anyCell();
                // One draw in three goes back to auto; the others give 5 to 84 pixels.
                cell.width = pick(3) == 0 ? -1 : 5 + pick(80);
                const UIWidgetPtr widget = byId("c" + std::to_string(cell.id));
                widget->setWidth(cell.width < 0 ? "auto" : std::to_string(cell.width) + "px");
                return "width of c" + std::to_string(cell.id) + " " + std::to_string(cell.width);
            }
            }
        }
    }

    // A cell whose first resize in the pass edits a cell (itself or another): its width, or the
    // content of the other one, or its padding. The script runs once, and the model holds the markup it leads to.
    std::string armResizeHandler(std::string& watchedId, std::string& editedId)
    {
        // The two draws are independent, so both references can name the same cell. They stay
        // valid because nothing here adds or removes rows or cells.
        CellModel& watched = anyCell();
        CellModel& edited = anyCell();
        watchedId = "c" + std::to_string(watched.id);
        editedId = "c" + std::to_string(edited.id);
        std::string action;
        // 0 changes the width, 1 the content and 2 the left padding. The model takes the change
        // now, before the handler has run, so a caller whose handler does not fire has to go back
        // to an earlier copy.
        const int kind = pick(3);
        if (kind == 2) {
            edited.paddingLeft = 1 + pick(20);
            action = "edited:setPaddingLeft(" + std::to_string(edited.paddingLeft) + ")";
        } else if (kind == 0) {
            edited.width = 5 + pick(80);
            action = "edited:setWidth('" + std::to_string(edited.width) + "px')";
        } else {
            edited.contentWidth = 1 + pick(60);
            edited.contentHeight = 1 + pick(30);
            action = "edited:html('" + content(edited) + "')";
        }
        // The script moves the globals into locals that the handler keeps, then clears them
        // through _G, since the plain names now mean the locals. The fired flag is set before the
        // action because the action may change the watched cell's geometry and call the handler
        // again. The global handlerFired tells the test that it ran.
        return "local watched, edited, fired = watched, edited, false\n"
               "watched.onGeometryChange = function(self)\n"
               "  if fired then return end\n"
               "  fired = true\n  handlerFired = true\n  " +
               action + "\nend\n_G.watched, _G.edited = nil, nil";
    }

private:
    // Gives 0 to n - 1; n must be positive, as 0 would divide by zero. The raw output of mt19937
    // is fixed by the standard, while that of the library's distributions is not, so a seed means
    // the same table everywhere.
    int pick(int n) { return static_cast<int>(m_random() % static_cast<uint32_t>(n)); }

    CellModel newCell()
    {
        CellModel cell;
        cell.id = m_next++;
        cell.contentWidth = 1 + pick(60);
        cell.contentHeight = 1 + pick(30);
        cell.width = pick(4) == 0 ? 5 + pick(80) : -1;
        // A span of 2 is drawn without a look at the neighbours, so it may reach past the last
        // column or row.
        cell.colspan = pick(5) == 0 ? 2 : 1;
        cell.rowspan = pick(6) == 0 ? 2 : 1;
        return cell;
    }

    RowModel newRow()
    {
        RowModel row;
        row.id = m_next++;
        const int cells = 1 + pick(4);
        for (int c = 0; c < cells; ++c)
            row.cells.push_back(newCell());
        return row;
    }

    // The row is drawn first, so a cell in a short row is likelier than one in a long row. The
    // reference lasts until the rows or that row's cells change.
    CellModel& anyCell()
    {
        RowModel& row = m_rows[static_cast<size_t>(pick(static_cast<int>(m_rows.size())))];
        return row.cells[static_cast<size_t>(pick(static_cast<int>(row.cells.size())))];
    }

    std::mt19937 m_random;
    std::vector<RowModel> m_rows;
    // Shared by rows and cells and not reused after a removal, so a new element cannot take the id
    // of an old one.
    int m_next = 1;
};

} // namespace

class HtmlTableEditTest : public HtmlFreshBuildTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, because the next line already uses the parent widget.
        HtmlFreshBuildTest::SetUp();
        m_parent->setRect(Rect(0, 0, 800, 600));
    }
};

TEST_F(HtmlTableEditTest, AnEditedTableLaysOutAsItsMarkupLoadedFresh)
{
    constexpr uint32_t kTables = 250;
    constexpr int kEdits = 6;
    for (uint32_t seed = 1; seed <= kTables; ++seed) {
        // The product wraps at 32 bits, and since the factor is odd, different seeds still give
        // different values.
        TableModel model(seed * 2654435761u);
        const std::string first = model.page();
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + first);
        const uint32_t id = loadText(first);
        ASSERT_GT(id, 0u);
        ASSERT_TRUE(settle());
        // Checked before the first edit, so a difference that the load alone causes is not put
        // down to an edit.
        ASSERT_TRUE(matchesFreshBuild(first, m_parent)) << "before any edit";
        std::string edits;
        for (int e = 0; e < kEdits; ++e) {
            edits += model.edit(m_parent) + "; ";
            ASSERT_TRUE(settle());
            // Stops at the first mismatch: further edits would build on a layout already known to
            // differ.
            ASSERT_TRUE(matchesFreshBuild(model.page(), m_parent)) << "after " << edits << "\n" << model.page();
        }
        g_html.destroy(id);
        UIWidget::discardHtmlUpdates();
        poll();
    }
}

TEST_F(HtmlTableEditTest, ACellThatAResizeHandlerEditsDuringThePassLaysOutAsItsMarkupLoadedFresh)
{
    constexpr uint32_t kTables = 250;
    int firedCount = 0;
    for (uint32_t seed = 1; seed <= kTables; ++seed) {
        TableModel model(seed * 40503u + 7u);
        const std::string first = model.page();
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + first);
        const uint32_t id = loadText(first);
        ASSERT_GT(id, 0u);
        ASSERT_TRUE(settle());
        // The handler fires on the first move or resize of its cell in the pass that follows the
        // edit, and edits a cell in the middle of the table's layout.
        std::string edits = model.edit(m_parent);
        // Copied after the edit and before the handler is armed, so it holds the first change
        // without the second.
        const TableModel unfired = model;
        std::string watchedId, editedId;
        const std::string script = model.armResizeHandler(watchedId, editedId);
        setGlobal("watched", m_parent->recursiveGetChildById(watchedId));
        setGlobal("edited", m_parent->recursiveGetChildById(editedId));
        // The globals must be set before this runs, as the script reads them at once. The flag is
        // reset for each table, or a handler that fired earlier would count again.
        run("handlerFired = false\n" + script);
        // The edit above has not been settled yet, so this one settle runs its pass with the
        // handler already in place.
        ASSERT_TRUE(settle());
        g_lua.getGlobal("handlerFired");
        const bool fired = g_lua.toBoolean(-1);
        g_lua.pop();
        firedCount += fired;
        // Compare with the markup that really came about: a handler that did not run changed
        // nothing, so the model goes back to the copy.
        if (fired)
            edits += "; the handler of " + watchedId + " edited " + editedId;
        else
            model = unfired;
        EXPECT_TRUE(matchesFreshBuild(model.page(), m_parent)) << "after " << edits << "\n" << model.page();
        g_html.destroy(id);
        UIWidget::discardHtmlUpdates();
        poll();
        // The comparison does not stop the test by itself, so the document is destroyed and the
        // queue emptied before the loop ends on a failure.
        if (HasFailure())
            break;
    }
    // Most handlers find their cell resized or moved by the edit; a test whose handlers never fired
    // would prove nothing.
    EXPECT_GT(firedCount, int(kTables) / 2);
}
