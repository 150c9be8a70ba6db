// The text of HTML widgets: the white-space handling of setText by the element's style, the natural
// text size, and the marks of text and font changes.
#include <gtest/gtest.h>

#include <string>

#include "htmllayoutfixture.h"
#include "text/fontmanager.h"
#include "text/textfixture.h"

using namespace htmltest;

namespace {

// Each test runs with the uniform test font as the default widget font, so expected sizes can be
// worked out by hand: n glyphs on one line are n * 6 - 1 pixels wide and 10 high.
class HtmlTextTest : public HtmlLayoutTest
{
protected:
    void SetUp() override
    {
        HtmlLayoutTest::SetUp();
        g_fonts.setDefaultWidgetFont(texttest::uniformFont());
    }
    void TearDown() override
    {
        HtmlLayoutTest::TearDown();
        // The default font is held by a global and would outlast the test, so it is set back to
        // null for whatever runs next.
        g_fonts.setDefaultWidgetFont(nullptr);
    }
};

} // namespace

TEST_F(HtmlTextTest, WhiteSpaceStyleShapesTheTextAndItsWrapping)
{
    struct Case
    {
        const char* whiteSpace; // empty: the element has none
        std::string text;
        std::string expected;
        bool wrap;
        bool autoResize;
    };
    // In the first row the leading newline goes, each run of blanks shrinks to one space, the
    // inner newline stays and the blanks at both ends go. In the third a leading CR LF counts as
    // one newline and is dropped, while the newline after it stays.
    const Case cases[] = {
        {"pre-line", "\n  a  \n  b  ", "a \n b", true, false},
        {"pre", "\n  a  \n  b  ", "  a  \n  b  ", false, true},
        {"pre", "\r\n\nx\t ", "\nx\t ", false, true},
        {"pre-wrap", "\n a  b ", " a  b ", true, false},
        {"", "  a \n\t b ", "a b", true, false},
        {"normal", " \n ", "", true, false},
        {"nowrap", " a  b ", "a b", false, true},
        {"Pre", " a  b ", "a b", true, false}, // the cascade lower-cases; any other word is "normal"
    };
    for (const Case& c : cases) {
        const auto widget = htmlWidget("p", "p");
        if (*c.whiteSpace)
            nodeOf(widget)->writeStyle("styles", "white-space", c.whiteSpace);
        // Wrapping and auto-resize start as the opposite of what the row expects, so a setText
        // that left them alone would fail the checks.
        widget->setTextAutoResize(!c.autoResize);
        widget->setTextWrap(!c.wrap);
        // Drops the marks made while setting up, so that the size mark checked last is the one
        // setText makes.
        UIWidget::discardHtmlUpdates();
        widget->setText(c.text);
        EXPECT_EQ(widget->getText(), c.expected) << c.whiteSpace << " '" << c.text << "'";
        EXPECT_EQ(widget->isTextWrap(), c.wrap) << c.whiteSpace;
        EXPECT_EQ(widget->hasFlag(UIWidget::FlagTextHorizontalAutoResize), c.autoResize) << c.whiteSpace;
        EXPECT_EQ(widget->hasFlag(UIWidget::FlagTextVerticalAutoResize), c.autoResize) << c.whiteSpace;
        EXPECT_TRUE(widget->hasFlag(UIWidget::FlagHtmlSizeDirty)) << c.whiteSpace << ": the pass sizes it";
    }
}

TEST_F(HtmlTextTest, PlainWidgetsAndTextEditsKeepTheirText)
{
    // This widget has no HTML node, so its newline and double blanks stay as given.
    const UIWidgetPtr plain = UIWidget::create();
    m_made.push_back(plain);
    plain->setText("\n  a  b ");
    EXPECT_EQ(plain->getText(), "\n  a  b ");
    EXPECT_FALSE(plain->isTextWrap());
}

TEST_F(HtmlTextTest, TheEventReportsTheHandledText)
{
    const auto widget = htmlWidget("p", "p");
    setGlobal("w", widget);
    // The handler puts both arguments in brackets: the new text arrives already collapsed, and the
    // old one is empty, hence nothing after the bar.
    run("w.onTextChange = function(self, text, old) seen = '[' .. text .. '|' .. old .. ']' end");
    widget->setText("  one  two ");
    EXPECT_EQ(eval<std::string>("seen"), "[one two|]");
}

TEST_F(HtmlTextTest, NaturalSizeIsTheWholeTextUnwrapped)
{
    const auto widgets = build(R"(<div id="box"><p id="p"></p></div>)");
    const auto& p = widgets[1];
    // 20 pixels hold three glyphs (17 pixels) but not four (23), so the text below cannot fit on
    // one line.
    widgets[0]->setRect(Rect(0, 0, 20, 100));
    p->setRect(Rect(0, 0, 20, 100));
    // Before a text is set, the natural size is (-1, -1) and not (0, 0).
    EXPECT_EQ(p->getNaturalTextSize(), Size(-1, -1));
    p->setText("abcdefghij klmnop");
    // Advance 5 and spacing 1 per glyph: 17 glyphs on one line, whatever the widget's width.
    EXPECT_EQ(p->getNaturalTextSize().width(), 17 * 6 - 1);
    EXPECT_EQ(p->getNaturalTextSize().height(), 10);
    // The wrapped layout is looked at only after this poll; the natural size above is right
    // without it.
    poll();
    EXPECT_GT(p->getTextSize().height(), 10) << "the drawn text wraps to the widget";
    widgets[0]->destroy();
}

TEST_F(HtmlTextTest, EmptiedOrParentlessTextIsLaidOutAtOnce)
{
    // The layout pass never visits a widget without a parent, nor lays out a text that is gone.
    const auto loose = htmlWidget("loose", "p");
    // No poll stands between setText and the check, so the drawn text has to be ready when setText
    // returns.
    loose->setText("words");
    EXPECT_EQ(loose->getDrawText(), "words");
    loose->setText("");
    EXPECT_EQ(loose->getDrawText(), "");
}

TEST_F(HtmlTextTest, ATextRunSharesTheWrapOptionsOfItsElement)
{
    const auto widgets = build(R"(<div id="box"></div>)");
    const auto& box = widgets[0];
    const auto run = link(HtmlNode::create(HtmlNodeType::Text), "run");
    box->addChild(run);
    // The starting value has to be break-word, or the change to normal below would prove nothing.
    ASSERT_EQ(box->getTextWrapOptions().overflowWrap, TextWrapOptions::OverflowWrapBreakWord);
    run->setText("x");
    EXPECT_EQ(box->getTextWrapOptions().overflowWrap, TextWrapOptions::OverflowWrapNormal)
        << "no overflow-wrap in the style";
    EXPECT_EQ(run->getTextWrapOptions().overflowWrap, TextWrapOptions::OverflowWrapBreakWord) << "its own stay";

    const auto styled = htmlWidget("styled", "p");
    // Only the node's style is written here. The widget's option keeps its starting value, which
    // shows that setText leaves it alone once the style has an overflow-wrap.
    nodeOf(styled)->writeStyle("styles", "overflow-wrap", "anywhere");
    styled->setText("y");
    EXPECT_EQ(styled->getTextWrapOptions().overflowWrap, TextWrapOptions::OverflowWrapBreakWord)
        << "a styled value is the style's to set";
    box->destroy();
}

TEST_F(HtmlTextTest, FontChangesMarkTheWidgetAndItsContentSizedParent)
{
    const auto widgets = build(R"(<div id="box"><p id="p"></p><p id="q"></p></div>)");
    const auto& box = widgets[0];
    const auto& p = widgets[1];
    // A box that fits its content depends on the size of p, so a font change in p has to mark the
    // box as well.
    box->setWidth("fit-content");
    p->setText("abc");
    // Setting the width and the text leaves marks too; without this the checks below could pass
    // with no help from setFont.
    UIWidget::discardHtmlUpdates();
    p->setFont("uniform");
    EXPECT_TRUE(p->hasFlag(UIWidget::FlagHtmlSizeDirty));
    EXPECT_TRUE(box->hasFlag(UIWidget::FlagHtmlSizeDirty));
    EXPECT_TRUE(widgets[2]->hasFlag(UIWidget::FlagHtmlLayoutDirty));
    EXPECT_EQ(p->getNaturalTextSize().width(), 3 * 6 - 1);

    const UIWidgetPtr plain = UIWidget::create();
    m_made.push_back(plain);
    // Empties the queue of the marks made above, so a size of 0 at the end means that setFont on
    // the plain widget queued nothing.
    UIWidget::discardHtmlUpdates();
    plain->setFont("uniform");
    EXPECT_EQ(plain->getNaturalTextSize(), Size(-1, -1)) << "HTML widgets only";
    EXPECT_EQ(UIWidget::getHtmlUpdateQueueSize(), 0u);
    box->destroy();
}
