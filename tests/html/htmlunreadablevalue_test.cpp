// CSS declarations whose value no widget key can read: dropped alone when the sheet is read, with one
// line naming the sheet's file and line (or the page and rule of a <style> element), while the rest of
// the rule reaches every row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/cssparser.h"
#include "html/htmlbuildfixture.h"
#include "html/htmlcascade.h"
#include "support/logmark.h"

namespace {

using htmltest::HtmlBuildTest;

constexpr int kRows = 2000;

std::string rows(const std::string& attributes = "")
{
    std::string out = "<ul id=list>";
    for (int i = 0; i < kRows; ++i)
        out += "<li" + attributes + ">r" + std::to_string(i) + "</li>";
    return out + "</ul>";
}

class HtmlUnreadableValueTest : public HtmlBuildTest
{
protected:
    // The list's rows, each checked for the width the rule gave it and the colour it kept.
    void expectEveryRowStyled(uint32_t id)
    {
        ASSERT_NE(id, 0u);
        const UIWidgetPtr list = g_html.getRootWidget(id);
        ASSERT_TRUE(list);
        ASSERT_EQ(list->getChildCount(), kRows);
        int styled = 0;
        for (const UIWidgetPtr& row : list->getChildren())
            if (row->getWidthSpec().mode == SizeMode::Px && row->getWidthSpec().value == 55)
                ++styled;
        EXPECT_EQ(styled, kRows) << "every row takes the width its rule holds beside the bad colour";
    }

    static int lines(const LogMark& log, const std::string& text) { return log.count(Fw::LogWarning, text); }
};

TEST_F(HtmlUnreadableValueTest, LinkedSheetNamesItsFileAndLineOnce)
{
    writeModule("m", "rows.css", "/* rows\n   of the list */\nli { color: ; width: 55px }\n");
    const LogMark log;
    const uint32_t id = loadText("<link href=\"rows.css\"><html>" + rows() + "</html>");
    expectEveryRowStyled(id);
    EXPECT_EQ(lines(log, "/modules/m/rows.css:3: 'color: ' cannot be read"), 1);
    EXPECT_EQ(lines(log, "cannot be read"), 1);
    EXPECT_EQ(log.count(Fw::LogError, "failed to apply style"), 0);
}

TEST_F(HtmlUnreadableValueTest, StyleElementNamesThePageAndRule)
{
    const LogMark log;
    const uint32_t id = loadText("<style>\nul { }\nli, li.x { width: 55px;\n color: nonsense }</style><html>" +
                                 rows() + "</html>");
    expectEveryRowStyled(id);
    EXPECT_EQ(lines(log, "/modules/m/page.html, <style> rule 'li, li.x' (line 4 of the element): "
                         "'color: nonsense' cannot be read"),
              1);
    EXPECT_EQ(lines(log, "cannot be read"), 1);
}

// An attribute is the page's own text: one line for the page, however many rows repeat it.
TEST_F(HtmlUnreadableValueTest, InlineStyleIsDroppedAloneWithOneLineForThePage)
{
    const LogMark log;
    const uint32_t id = loadText("<html>" + rows(" style=\"color: zz; width: 55px\"") + "</html>");
    expectEveryRowStyled(id);
    EXPECT_EQ(lines(log, "/modules/m/page.html, style attribute of <li>: 'color: zz' cannot be read"), 1);
    EXPECT_EQ(log.count(Fw::LogError, "failed to apply style"), 0);
}

// Which values are dropped: exactly those the widget's own key would fail to read.
TEST_F(HtmlUnreadableValueTest, DropsWhatTheKeysCannotReadAndKeepsTheRest)
{
    const struct
    {
        const char* declaration;
        bool kept;
    } cases[] = {
        {"color: ", false},          {"color: red", true},          {"color: nonsense", false},
        {"opacity: 50%", false},     {"opacity: 0.5", true},        {"display: sideways", false},
        {"display: flex", true},     {"border: 1px", false},        {"border: 1px solid red", true},
        {"visible: maybe", false},   {"x: ", true},                 {"width: whatever", true},
        {"text-wrap: yes", false},   {"image-color: ", false},      {"font-scale: big", false},
        {"order: first", false},     {"flex-grow: 2", true},        {"unknown-key: ", true},
        {"background: url(a.png)", false},
    };
    for (const auto& c : cases) {
        const LogMark log;
        const css::StyleSheet sheet =
            htmlcascade::readStyleSheet(std::string("a { ") + c.declaration + " }", {"/t.css"});
        ASSERT_EQ(sheet.rules.size(), 1u);
        EXPECT_EQ(sheet.rules[0].declarations.size(), c.kept ? 1u : 0u) << c.declaration;
        EXPECT_EQ(lines(log, "/t.css:1: "), c.kept ? 0 : 1) << c.declaration;
    }
}

// A hostile sheet of bad values costs a bounded number of lines.
TEST_F(HtmlUnreadableValueTest, ManyBadDeclarationsEndInOneCountingLine)
{
    std::string text;
    for (int i = 0; i < 10'000; ++i)
        text += "a { color: bad" + std::to_string(i) + "; width: 1px }\n";
    const LogMark log;
    const css::StyleSheet sheet = htmlcascade::readStyleSheet(text, {"/many.css"});
    ASSERT_EQ(sheet.rules.size(), 10'000u);
    EXPECT_EQ(sheet.rules.back().declarations.size(), 1u);
    EXPECT_EQ(lines(log, "cannot be read ("), 50);
    EXPECT_EQ(lines(log, "/many.css: 9950 more declarations that cannot be read are dropped"), 1);
}

TEST(CssDeclarationLineTest, LinesCountTheBreaksOfCommentsAndAtRules)
{
    const css::StyleSheet sheet = css::parse("a { x: 1;\n y: 2 }\n/* one\ntwo\n*/ b {\n\n z: 3 }\n"
                                             "@media screen {\n c { w: 4 } }");
    ASSERT_EQ(sheet.rules.size(), 3u);
    std::vector<int32_t> found;
    for (const css::Rule& rule : sheet.rules)
        for (const css::Declaration& declaration : rule.declarations)
            found.push_back(declaration.line);
    EXPECT_EQ(found, (std::vector<int32_t>{1, 2, 7, 9}));
    EXPECT_EQ(sheet.rules[1].selectorText, "b");
}

} // namespace
