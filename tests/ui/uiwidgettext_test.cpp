// The widget text: alignment words, setText and its event, cutting, auto-resize, and the text style
// keys read from qxml text, with a font built in code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markup/qxmldocument.h"
#include "markup/qxmlexception.h"
#include "markup/qxmlnode.h"
#include "text/fontmanager.h"
#include "text/textfixture.h"
#include "ui/uitest.h"

namespace {

// Parses the text as a whole document and returns its first top-level node. The text must hold at
// least one node, because front() on an empty list is undefined. The document is a temporary that
// dies with the return statement, so the tests keep only the node pointer copied out of it.
QXMLNodePtr styleNode(const std::string& text)
{
    return QXMLDocument::parseText(text, "/test/text.qxui")->children().front();
}

class WidgetTextTest : public UiTest
{
protected:
    // The base fixture comes up first. The font then becomes the global default, and a widget
    // takes the default that is set when it is made, so tests must create their widgets after this
    // point.
    void SetUp() override
    {
        UiTest::SetUp();
        font = texttest::uniformFont();
        g_fonts.setDefaultWidgetFont(font);
    }
    // g_fonts outlives the test, so the default is cleared here; otherwise the next test would
    // start with this one's font.
    void TearDown() override
    {
        UiTest::TearDown();
        g_fonts.setDefaultWidgetFont(nullptr);
    }

    // Counts the widget's "onTextChange" events and keeps the last texts in globals.
    void watchTextChanges(const UIWidgetPtr& widget)
    {
        // The widget has to be a script global before the chunk runs, since the handler is
        // attached to it by that name. Calling this again starts the count at 0.
        setGlobal("w", widget);
        run(R"(
            changes = 0
            w.onTextChange = function(self, text, old) changes = changes + 1; lastText = text; lastOld = old end
        )");
    }
    int changes() { return eval<int>("changes"); }

    // The tests also measure with this font, so expected sizes come from its own metrics and not
    // from fixed pixel numbers.
    BitmapFontPtr font;
};

} // namespace

TEST(AlignmentWords, AnyCaseAndBlanksNameTheAlignments)
{
    struct Case
    {
        const char* word;
        uint32_t value;
    };
    // Case and blanks are ignored even inside a word, so "cen ter" is 48 just like "center", while
    // an unknown or empty word gives 0. A pair is not the OR of its two words: "left" is 33 and
    // "top" is 20, but "topLeft" is 5.
    const std::vector<Case> cases = {
        {"topLeft", 5},   {"topright", 6},  {"Bottom Left", 9}, {"bottomRight", 10}, {"left", 33},
        {"right", 34},    {"top", 20},      {"bottom", 24},     {"center", 48},      {"CENTER", 48},
        {" center ", 48}, {"cen ter", 48},  {"centre", 0},      {"", 0},             {"middle", 0},
    };
    // The quotes in the failure message make the blank and empty words visible.
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<uint32_t>(Fw::translateAlignment(c.word)), c.value) << "'" << c.word << "'";
}

TEST_F(WidgetTextTest, SetTextRaisesOneEventPerChangeAndUpperCases)
{
    const UIWidgetPtr widget = makeWidget("w", Rect(0, 0, 100, 20));
    watchTextChanges(widget);
    widget->setText("abc");
    // Setting the text it already has raises no event, so the count stays at 1.
    widget->setText("abc");
    EXPECT_EQ(changes(), 1);
    EXPECT_EQ(widget->getDrawText(), "abc");
    // The second argument stores the text without raising the event. That "xyz" did arrive shows
    // below, where it is the text turned to upper case.
    widget->setText("xyz", true);
    EXPECT_EQ(changes(), 1);

    // Switching the flag on converts the text already stored, not just texts set later.
    widget->setTextOnlyUpperCase(true);
    EXPECT_EQ(widget->getText(), "XYZ");
    widget->setText("hello");
    EXPECT_EQ(widget->getText(), "HELLO");
    // The handler gets the converted text as the new one and the stored "XYZ" as the old one,
    // never the raw "hello".
    EXPECT_EQ(eval<std::string>("lastText"), "HELLO");
    EXPECT_EQ(eval<std::string>("lastOld"), "XYZ");
}

TEST_F(WidgetTextTest, OverflowCuttingKeepsRoomForTheOverflowText)
{
    const UIWidgetPtr widget = makeWidget("w", Rect(0, 0, 300, 20));
    const std::string twenty = "abcdefghijklmnopqrst";
    widget->setText(twenty);
    // The limit counts the overflow text too: 10 minus the 3 dots leaves 7 letters, "abcdefg", and
    // the result is exactly 10 long.
    widget->setTextOverflowLength(10);
    EXPECT_EQ(widget->getDrawText(), "abcdefg...");
    // An overflow text longer than the limit: the whole text and the overflow text.
    widget->setTextOverflowLength(2);
    EXPECT_EQ(widget->getDrawText(), twenty + "...");
    // A limit of 0 turns cutting off, and the full text comes back because cutting changes only
    // the drawn text.
    widget->setTextOverflowLength(0);
    EXPECT_EQ(widget->getDrawText(), twenty);
}

TEST_F(WidgetTextTest, AutoResizeFollowsTheTextSize)
{
    const Size textSize = font->calculateTextRectSize("abcd");
    // Width 0 takes the width from the text even without auto-resize.
    const UIWidgetPtr empty = makeWidget("e");
    empty->setPaddingLeft(2);
    empty->setText("abcd");
    // Left padding adds to the width only: the text width plus 2, with the height exactly that of
    // the text.
    EXPECT_EQ(empty->getSize(), Size(textSize.width() + 2, textSize.height()));

    const UIWidgetPtr widget = makeWidget("w", Rect(10, 10, 100, 50));
    widget->setText("abcd");
    widget->setTextOffset(Point(3, 4));
    // Switching it on resizes at once, from 100 x 50 down to the text. The offset of 3 and 4 is
    // added to the size, and the top left corner stays at 10, 10.
    widget->setTextAutoResize(true);
    EXPECT_EQ(widget->getRect(), Rect(10, 10, textSize.width() + 3, textSize.height() + 4));

    // Horizontal auto-resize gives way to wrapping.
    const UIWidgetPtr wrapped = makeWidget("x", Rect(0, 0, 100, 50));
    wrapped->setTextWrap(true);
    wrapped->setText("abcd");
    wrapped->setTextHorizontalAutoResize(true);
    EXPECT_EQ(wrapped->getWidth(), 100);

    widget->setTextAutoResize(false);
    widget->setFontScale(2.0f);
    // The explicit call resizes even with auto-resize off. The scale covers the offset as well as
    // the text, hence (width + 3) * 2 and not width * 2 + 3.
    EXPECT_TRUE(widget->resizeToText());
    EXPECT_EQ(widget->getSize(), Size((textSize.width() + 3) * 2, (textSize.height() + 4) * 2));
}

TEST_F(WidgetTextTest, WrapBreaksAtTheWidgetWidth)
{
    const UIWidgetPtr widget = makeWidget("w", Rect(0, 0, 30, 100));
    widget->setText("aaa bbb ccc");
    EXPECT_EQ(widget->getDrawText(), "aaa bbb ccc");
    widget->setTextWrap(true);
    // Wrapping shows up as line breaks in the drawn text. Just one break is required, so the test
    // does not depend on which blank the line is split at.
    EXPECT_NE(widget->getDrawText().find('\n'), std::string::npos);
    EXPECT_GT(widget->getTextSize().height(), font->getGlyphHeight());
}

TEST_F(WidgetTextTest, StyleKeysFromQxmlText)
{
    const UIWidgetPtr widget = makeWidget("w", Rect(0, 0, 100, 20));
    watchTextChanges(widget);
    // All keys are read from one node, with the handler already attached, so a second text event
    // caused by a later key would show in the count.
    widget->parseTextStyle(styleNode("Label\n"
                                     "  text: hello\n"
                                     "  text-align: topLeft\n"
                                     "  text-offset: 2 3\n"
                                     "  text-wrap: true\n"
                                     "  font-size: 14px\n"
                                     "  word-break: break-all\n"
                                     "  overflow-wrap: anywhere\n"
                                     "  hyphens: none\n"
                                     "  text-lang: de\n"
                                     "  text-overflow-character: +\n"
                                     "  text-overflow-length: 4\n"));
    EXPECT_EQ(widget->getText(), "hello");
    EXPECT_EQ(changes(), 1);
    EXPECT_EQ(widget->getTextAlign(), Fw::AlignTopLeft);
    EXPECT_EQ(widget->getTextOffset(), Point(2, 3));
    EXPECT_TRUE(widget->isTextWrap());
    // The scale is the font size divided by 10, so 14px gives 1.4; the unit is accepted and
    // dropped.
    EXPECT_FLOAT_EQ(widget->getFontScale(), 1.4f);
    EXPECT_EQ(widget->getTextWrapOptions().wordBreak, TextWrapOptions::WordBreakAll);
    EXPECT_EQ(widget->getTextWrapOptions().overflowWrap, TextWrapOptions::OverflowWrapAnywhere);
    EXPECT_EQ(widget->getTextWrapOptions().hyphens, TextWrapOptions::HyphensNone);
    EXPECT_EQ(widget->getTextLanguage(), "de");
    // The overflow text is now "+", one character long: the limit of 4 leaves 3 letters of
    // "hello", then the plus sign.
    EXPECT_EQ(widget->getDrawText(), "hel+");

    // The first decimal rounds; a size of 0 is ignored.
    widget->parseTextStyle(styleNode("Label\n  font-size: 14.5\n"));
    EXPECT_FLOAT_EQ(widget->getFontScale(), 1.5f);
    widget->parseTextStyle(styleNode("Label\n  font-size: 0\n"));
    EXPECT_FLOAT_EQ(widget->getFontScale(), 1.5f);

    // A number too large for the key, a word that is no boolean and a word that is no point each
    // throw instead of falling back to a default.
    EXPECT_THROW(widget->parseTextStyle(styleNode("Label\n  text-overflow-length: 70000\n")), QXMLException);
    EXPECT_THROW(widget->parseTextStyle(styleNode("Label\n  text-wrap: often\n")), QXMLException);
    EXPECT_THROW(widget->parseTextStyle(styleNode("Label\n  text-offset: here\n")), QXMLException);
}

TEST_F(WidgetTextTest, FontKeyIsSkippedWhenTheNodeNamesATrueTypeFont)
{
    const UIWidgetPtr widget = makeWidget("w", Rect(0, 0, 100, 20));
    setGlobal("w", widget);
    // The handler is attached after the widget has its font, so the count covers only what the
    // style does.
    run("fontChanges = 0; w.onFontChange = function(self, f) fontChanges = fontChanges + 1 end");
    // The TrueType file does not exist: the error is logged, the bitmap font stays, and "font" is not
    // applied either.
    widget->parseTextStyle(styleNode("Label\n  font: other\n  ttf-font: missing.ttf\n"));
    EXPECT_EQ(widget->getFontPtr(), font);
    EXPECT_EQ(eval<int>("fontChanges"), 0);
    // The logged error proves that the TrueType key was really tried, so the unchanged font is not
    // simply the result of both keys being ignored.
    EXPECT_TRUE(texttest::logged(Fw::LogError, "Failed to load TTF font: missing.ttf"));
}

TEST_F(WidgetTextTest, StrokeReloadsTheFamilyItsFontNameNames)
{
    // The default is swapped around each creation to give the two widgets different font names,
    // then set back to the fixture's font.
    g_fonts.setDefaultWidgetFont(std::make_shared<BitmapFont>("verdana_11_s1_ff0000ff"));
    const UIWidgetPtr stroked = makeWidget("s", Rect(0, 0, 100, 20));
    g_fonts.setDefaultWidgetFont(std::make_shared<BitmapFont>("plain"));
    const UIWidgetPtr plain = makeWidget("p", Rect(0, 0, 100, 20));
    g_fonts.setDefaultWidgetFont(font);

    // No TrueType loader runs in these tests: the reload fails, is logged with the family, and the
    // stroke and font stay as they were.
    stroked->setStroke(2, Color::black);
    EXPECT_TRUE(texttest::logged(Fw::LogError, "Failed to load TTF font: verdana"));
    EXPECT_EQ(stroked->getFont(), "verdana_11_s1_ff0000ff");
    // The width stays 0: the stroke is kept only if the reload works, so a failure cannot leave a
    // stroke that the font does not show.
    EXPECT_EQ(stroked->getStrokeWidth(), 0);

    // A name without a size only stores the stroke.
    plain->setStroke(3, Color::red);
    EXPECT_EQ(plain->getStrokeWidth(), 3);
    EXPECT_EQ(plain->getStrokeColor(), Color::red);
    EXPECT_EQ(plain->getFont(), "plain");
}
