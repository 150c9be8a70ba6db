// Tables of documents loaded through g_html, sized by the whole deferred pass: the heights and the
// table's own size come from the table layout, which the geometry pass runs before its column rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "htmlbuildfixture.h"

using namespace htmltest;

namespace {

// Displays are spelled out and cells have a fixed 20 by 10, so the expected numbers come from
// spans and row sharing rather than from the size of a text. The class selectors outrank the td
// rule: a tall cell is 20 by 100 and a wide one 100 by 10.
constexpr const char* kTableSheet = R"(<style>
table { display: table; width: auto; height: auto; }
thead { display: table-header-group; width: auto; height: auto; }
tbody { display: table-row-group; width: auto; height: auto; }
tfoot { display: table-footer-group; width: auto; height: auto; }
tr { display: table-row; width: auto; height: auto; }
td { display: table-cell; width: 20px; height: 10px; }
.tall { height: 100px; }
.wide { width: 100px; }
</style>)";

// What one widget must measure once the document has settled; its position is not compared.
struct Extent
{
    const char* id;
    int width; // -1: not checked
    // Compared in every entry: unlike the width, it has no value that skips the check.
    int height;
};

struct DocumentCase
{
    const char* name;
    const char* body;
    // Just the ids listed here are looked up; a widget left out of the list is not measured.
    std::vector<Extent> expected;
    // The style element the body is loaded with; none gives the shared sheet.
    const char* sheet = nullptr;
};

// Only the displays and the cells' sizes: every other size is the one a widget is built with.
constexpr const char* kBareTableSheet = R"(<style>
table { display: table; } tr { display: table-row; } td { display: table-cell; width: 50px; height: 20px; }
</style>)";

} // namespace

class HtmlTableDocumentTest : public HtmlBuildTest
{
protected:
    // Polls until the deferred pass is quiet, a bounded number of times.
    bool settle()
    {
        // Polling comes before the question, so at least one poll runs even when nothing is marked
        // as scheduled yet. The limit turns a pass that keeps scheduling itself into a failed
        // assertion instead of a test that hangs.
        for (int i = 0; i < 100; ++i) {
            poll();
            if (!UIWidget::isHtmlUpdateScheduled())
                return true;
        }
        return false;
    }
};

TEST_F(HtmlTableDocumentTest, LoadedTablesTakeTheirRowsHeights)
{
    // The expected heights divide a spanning cell among its rows, and a row takes the largest
    // demand on it. In the first case the cell of 100 asks 50 of r1 and of r2, more than the 10 of
    // b and c. In the footer case f2 asks 50 of fr2 and of br, so the table is 10 + 50 + 50 + 10 =
    // 120. With colrows 2, a asks 50 of each row, while the span of 5 ends at the last row and
    // asks all 100 of r2: 50 + 100 = 150.
    const DocumentCase cases[] = {
        {"a rowspan over two rows of a bare table",
         R"(<table id="t"><tr id="r1"><td id="a" class="tall" rowspan="2"></td><td id="b"></td></tr><tr id="r2"><td id="c"></td></tr></table>)",
         {{"r1", -1, 50}, {"r2", -1, 50}, {"t", -1, 100}}},
        {"footer rows first, a footer rowspan reaching the body",
         R"(<table id="t"><thead id="h"><tr id="hr"><td id="hc"></td></tr></thead>)"
         R"(<tbody id="b"><tr id="br"><td id="bc"></td></tr></tbody>)"
         R"(<tfoot id="f"><tr id="fr1"><td id="f1"></td></tr><tr id="fr2"><td id="f2" class="tall" rowspan="2"></td></tr></tfoot></table>)",
         {{"fr1", -1, 10}, {"fr2", -1, 50}, {"br", -1, 50}, {"hr", -1, 10}, {"f", -1, 60}, {"b", -1, 50},
          {"h", -1, 10}, {"t", -1, 120}}},
        {"colrows and a rowspan past the end",
         R"(<table id="t"><tr id="r1"><td id="a" class="tall" colrows="2"></td></tr><tr id="r2"><td id="c" class="tall" rowspan="5"></td></tr></table>)",
         {{"r1", -1, 50}, {"r2", -1, 100}, {"t", -1, 150}}},
        // Columns 34, 34, 34 from the first row, and a fourth of ceil(20 / 3) that only a span of 3
        // opens: the table's automatic width is their sum.
        {"columns from a colspan 3 of 100 and a 2.6 span",
         R"(<table id="t"><tr id="r1"><td id="a" class="wide" colspan="3"></td></tr><tr id="r2"><td id="x"></td><td id="y" colspan="2.6"></td></tr></table>)",
         {{"r1", 34 * 3 + 7, 10}, {"r2", 34 * 3 + 7, 10}, {"t", 34 * 3 + 7, 20}}},
        {"rows right under a table whose sizes were never given",
         R"(<table id="t"><tr id="r1"><td id="a">a</td><td id="b">b</td></tr><tr id="r2"><td>c</td><td>d</td></tr></table>)",
         {{"a", 50, 20}, {"r1", 100, 20}, {"r2", 100, 20}, {"t", 100, 40}},
         kBareTableSheet},
    };
    for (const DocumentCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(loadText(std::string(c.sheet ? c.sheet : kTableSheet) + "<html>" + c.body + "</html>"), 0u);
        ASSERT_TRUE(settle());
        for (const Extent& e : c.expected) {
            SCOPED_TRACE(e.id);
            const UIWidgetPtr widget = m_parent->recursiveGetChildById(e.id);
            ASSERT_TRUE(widget);
            // A negative width means not checked, which leaves 0 free as a width a case could
            // expect.
            if (e.width >= 0) {
                EXPECT_EQ(widget->getWidth(), e.width) << "width";
            }
            EXPECT_EQ(widget->getHeight(), e.height) << "height";
        }
        // The cases reuse ids such as t and r1 under the same parent, so the old document has to
        // go before the next lookup. Updates still queued are dropped too, so that they do not run
        // in the next case's pass.
        g_html.destroyDocuments();
        UIWidget::discardHtmlUpdates();
    }
}

namespace {

// Parents come before their children, and the starting widget itself is left out. Results are
// added to what the vector already holds, so a caller that wants one tree passes an empty one.
void collectWidgets(const UIWidgetPtr& widget, std::vector<UIWidgetPtr>& out)
{
    for (const UIWidgetPtr& child : widget->getChildren()) {
        out.push_back(child);
        collectWidgets(child, out);
    }
}

// Holds no expected sizes: the rectangles the load settles on are the reference.
struct FixedPointCase
{
    const char* name;
    const char* body;
};

} // namespace

// What a pass writes to a table's parts must not come back as the next pass's input: passes forced
// over every widget of an unchanged document leave every rectangle where the load put it.
TEST_F(HtmlTableDocumentTest, ForcedPassesLeaveLoadedTablesWhereTheyAre)
{
    // In the first case b and c have a height of 0, so nothing but the 80 of the spanning cell's
    // content gives r1 and r2 a height; if the pass read its own row heights back as given ones,
    // that sum would shift.
    const FixedPointCase cases[] = {
        {"a rowspan with an automatic height holding up the rows alone",
         R"(<table id="t"><tr id="r1"><td id="a" style="height: auto" rowspan="2"><div style="width: 30px; height: 80px"></div></td>)"
         R"(<td id="b" style="height: 0"></td></tr><tr id="r2"><td id="c" style="height: 0"></td></tr></table>)"},
        {"content-sized cells under a colspan beside a third column",
         R"(<table id="t"><tr><td id="a" style="width: auto" colspan="2"><div style="width: 90px; height: 10px"></div></td><td id="d"></td></tr>)"
         R"(<tr><td id="b" style="width: auto"><div style="width: 20px; height: 10px"></div></td>)"
         R"(<td id="c" style="width: auto"><div style="width: 40px; height: 10px"></div></td><td id="e" style="width: auto">x</td></tr></table>)"},
        {"a padded content-sized table of content-sized cells",
         R"(<table id="t" style="width: fit-content; padding: 5px"><tr><td id="a" style="width: auto"><div style="width: 30px; height: 10px"></div></td>)"
         R"(<td id="b" style="width: auto"><div style="width: 50px; height: 10px"></div></td></tr></table>)"},
        {"a padded automatic table in a sized box",
         R"(<div style="width: 200px"><table id="t" style="padding: 5px"><tr><td id="a" style="width: auto"><div style="width: 30px; height: 10px"></div></td>)"
         R"(<td id="b" style="width: auto"><div style="width: 50px; height: 10px"></div></td></tr></table></div>)"},
        {"a padded table whose colspan is wider than its columns, in a content-sized box",
         R"(<div style="width: fit-content"><table id="t" style="width: fit-content; padding: 5px"><tr><td id="a" style="width: auto"><div style="width: 30px; height: 10px"></div></td><td id="b"></td></tr>)"
         R"(<tr><td id="c" colspan="2" style="width: auto"><div style="width: 90px; height: 10px"></div></td></tr></table></div>)"},
        {"a table in a cell of a table",
         R"(<table id="t"><tr><td id="outer" style="width: auto; height: auto" rowspan="2">)"
         R"(<table id="inner" style="padding: 2px"><tr><td style="width: auto" colspan="2"><div style="width: 50px; height: 30px"></div></td></tr>)"
         R"(<tr><td></td><td style="width: auto">x</td></tr></table></td><td></td></tr><tr><td></td></tr></table>)"},
    };
    for (const FixedPointCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(loadText(std::string(kTableSheet) + "<html>" + c.body + "</html>"), 0u);
        ASSERT_TRUE(settle());
        // Collected once, so each pass marks and measures the same widgets, and index i means the
        // same widget here and in the rectangles saved below.
        std::vector<UIWidgetPtr> widgets;
        collectWidgets(m_parent, widgets);
        std::vector<Rect> loaded;
        for (const UIWidgetPtr& widget : widgets)
            loaded.push_back(widget->getRect());
        // Each pass is compared with the load, not with the pass before it. A table growing by 1
        // pixel a pass is reported as 1, 2 and 3 off, and one swinging between two sizes is caught
        // at pass 1 even if pass 2 looks right.
        for (int pass = 1; pass <= 3; ++pass) {
            // All widgets are marked for size and layout before the one settle below, so the
            // request covers the whole tree and not one widget at a time.
            for (const UIWidgetPtr& widget : widgets) {
                widget->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
                widget->scheduleHtmlUpdate(UIWidget::FlagHtmlLayoutDirty);
            }
            ASSERT_TRUE(settle());
            for (size_t i = 0; i < widgets.size(); ++i) {
                const Rect& now = widgets[i]->getRect();
                // A mismatch does not end the loop, so one run lists each widget that moved, with
                // its old and new rectangle.
                EXPECT_EQ(now, loaded[i]) << "pass " << pass << ": " << widgets[i]->getId() << " moved from "
                                          << loaded[i].left() << "," << loaded[i].top() << " " << loaded[i].width() << "x"
                                          << loaded[i].height() << " to " << now.left() << "," << now.top() << " "
                                          << now.width() << "x" << now.height();
            }
        }
        g_html.destroyDocuments();
        UIWidget::discardHtmlUpdates();
    }
}
