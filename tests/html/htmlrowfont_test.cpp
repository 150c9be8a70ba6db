// Rows added to a list whose sheet gives the rows or the list a font, in the shipped page style and
// fonts: the new rows take the font and lay out as the markup the list ends with does when loaded
// fresh, wherever they are put.
#include <gtest/gtest.h>

#include <string>

#include "html/htmldom.h"
#include "htmlfreshbuild.h"
#include "shippedhtmlfixture.h"

namespace {

std::string row(int i)
{
    return "<li><span class='name'>offer " + std::to_string(i) + "</span><span class='price'>" +
           std::to_string(1000 + i * 37) + "</span></li>";
}

struct FontCase
{
    const char* rule;
    // The font of a row's text runs, as the rule gives it.
    const char* font;
};

const FontCase kFontCases[] = {
    {"li { font: DejaVuSans_12; }", "DejaVuSans_12"},
    {"span { font: DejaVuSans-Bold_14; }", "DejaVuSans-Bold_14"},
    {"", ""},
};

} // namespace

class HtmlRowFontTest : public htmltest::ShippedHtmlTest
{
};

TEST_F(HtmlRowFontTest, RowsAddedUnderAFontRuleTakeItAndLayOutAsTheirMarkupLoadedFresh)
{
    for (const FontCase& c : kFontCases) {
        SCOPED_TRACE(*c.rule ? c.rule : "no font rule");
        const auto page = [&c](const std::string& rows) {
            return "<html><head><style>" + std::string(c.rule) + "</style></head><body><ul id='list'>" + rows +
                   "</ul></body></html>";
        };
        std::string rows;
        for (int i = 0; i < 6; ++i)
            rows += row(i);
        const UIWidgetPtr edited = parentAt("edited");
        const UIWidgetPtr fresh = parentAt("fresh");
        const uint32_t id = loadInto("edited.html", page(rows), edited);
        ASSERT_GT(id, 0u);
        const UIWidgetPtr list = edited->recursiveGetChildById("list");
        ASSERT_TRUE(list);
        // At the end, one at a time with the pass between, then two at once; one put first.
        htmldom::append(list.get(), row(6));
        settle();
        htmldom::append(list.get(), row(7) + row(8));
        htmldom::prepend(list.get(), row(9));
        settle();
        rows = row(9) + rows + row(6) + row(7) + row(8);

        const UIWidgetPtr added = childOf(childOf(list, 0), 0);
        ASSERT_TRUE(added);
        if (*c.font) {
            EXPECT_EQ(childOf(added, 0)->getFont(), c.font);
        }
        const uint32_t freshId = loadInto("fresh.html", page(rows), fresh);
        ASSERT_GT(freshId, 0u);
        EXPECT_TRUE(htmltest::sameLayoutBelow(edited, fresh)) << page(rows);
        // The run's glyphs laid out in the font it ended with, as the fresh page's are.
        const UIWidgetPtr freshRun = childOf(childOf(childOf(fresh->recursiveGetChildById("list"), 0), 0), 0);
        ASSERT_TRUE(freshRun);
        EXPECT_EQ(childOf(added, 0)->getFont(), freshRun->getFont());
        EXPECT_EQ(childOf(added, 0)->getTextSize(), freshRun->getTextSize());
        EXPECT_EQ(childOf(added, 0)->getDrawText(), freshRun->getDrawText());
        g_html.destroy(freshId);
        g_html.destroy(id);
        edited->destroy();
        fresh->destroy();
        settle();
    }
}
