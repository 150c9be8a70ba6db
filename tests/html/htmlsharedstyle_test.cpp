// Rows of a page that compute the same style hold one style node between them, and a row that
// changes its style afterwards changes only its own: the others keep what the sheet gave them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html/htmlbuildfixture.h"
#include "markup/qxmlnode.h"

namespace {

using htmltest::HtmlBuildTest;

class HtmlSharedStyleTest : public HtmlBuildTest
{
protected:
    std::vector<UIWidgetPtr> widgetsOf(uint32_t id, const std::string& selectors)
    {
        std::vector<UIWidgetPtr> widgets;
        for (const HtmlNodePtr& node : g_html.getDocument(id)->root->querySelectorAll(selectors))
            widgets.push_back(node->widget.lock());
        return widgets;
    }

    static std::string keyOf(const UIWidgetPtr& widget, const std::string& key)
    {
        const QXMLNodePtr node = widget->getStyle()->get(key);
        return node ? node->value() : std::string("(none)");
    }
};

const std::string kPage = R"(<html><head><style>
li { color: #ff0000; width: 30px }
li:hover { color: #0000ff }
</style></head><body><ul><li>a</li><li>b</li><li>c</li></ul></body></html>)";

TEST_F(HtmlSharedStyleTest, RowsOfOneComputedStyleShareOneNode)
{
    const uint32_t id = loadText(kPage);
    const std::vector<UIWidgetPtr> rows = widgetsOf(id, "li");
    ASSERT_EQ(rows.size(), 3u);
    for (const UIWidgetPtr& row : rows) {
        ASSERT_TRUE(row);
        EXPECT_EQ(row->getStyle(), rows[0]->getStyle());
        EXPECT_EQ(row->getStyleName(), "UIHTML");
        EXPECT_EQ(keyOf(row, "color"), "#ff0000");
        EXPECT_EQ(keyOf(row, "width"), "30px");
        EXPECT_EQ(row->getColor(), Color(255, 0, 0));
    }
    EXPECT_EQ(rows[0]->getStyle()->source(), "") << "as the copy a widget made of its own would have";
    // The text runs inside take other values and so a node of their own.
    const UIWidgetPtr text = rows[0]->getFirstChild();
    ASSERT_TRUE(text);
    EXPECT_NE(text->getStyle(), rows[0]->getStyle());
}

// The state blocks of the shared node switch per widget.
TEST_F(HtmlSharedStyleTest, AStateOfOneRowLeavesTheOthers)
{
    const std::vector<UIWidgetPtr> rows = widgetsOf(loadText(kPage), "li");
    ASSERT_EQ(rows.size(), 3u);
    rows[1]->updateState(Fw::HoverState, true);
    EXPECT_EQ(rows[1]->getColor(), Color(0, 0, 255));
    EXPECT_EQ(rows[0]->getColor(), Color(255, 0, 0));
    EXPECT_EQ(rows[2]->getColor(), Color(255, 0, 0));
    rows[1]->updateState(Fw::HoverState, false);
    EXPECT_EQ(rows[1]->getColor(), Color(255, 0, 0));
}

// A merge after the build (a class style, a script's mergeStyle) copies the node first.
TEST_F(HtmlSharedStyleTest, ARowThatMergesMoreGetsItsOwnCopy)
{
    const std::string page = R"(<html><head><style>li { color: #ff0000 }</style></head><body><ul>
<li>a</li><li class="Boxed">b</li><li>c</li></ul></body></html>)";
    const std::vector<UIWidgetPtr> rows = widgetsOf(loadText(page), "li");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->getStyle(), rows[2]->getStyle());
    EXPECT_NE(rows[1]->getStyle(), rows[0]->getStyle());
    EXPECT_EQ(keyOf(rows[1], "width"), "40");
    EXPECT_EQ(keyOf(rows[1], "color"), "#ff0000");
    EXPECT_EQ(keyOf(rows[0], "width"), "(none)");

    const QXMLNodePtr green = QXMLNode::createWithTag("green");
    green->writeAt("color", "#00ff00");
    rows[2]->mergeStyle(green);
    EXPECT_EQ(rows[2]->getColor(), Color(0, 255, 0));
    EXPECT_EQ(keyOf(rows[2], "color"), "#00ff00");
    EXPECT_EQ(rows[2]->getStyleName(), "UIHTML");
    EXPECT_EQ(keyOf(rows[0], "color"), "#ff0000");
    EXPECT_EQ(rows[0]->getColor(), Color(255, 0, 0));

    // A second page of the same rows takes the same values, untouched by the edits above.
    const std::vector<UIWidgetPtr> again = widgetsOf(loadText(page, "n"), "li");
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(keyOf(again[2], "color"), "#ff0000");
    EXPECT_EQ(keyOf(again[0], "width"), "(none)");
}

} // namespace
