// Coloured text and the text edit drawn through a real GL context: one draw per distinct colour, the
// span regions placed again by the drawing, the placeholder, the selection and the blinking cursor.
#include <gtest/gtest.h>

#include "support/manualclock.h"
#include "text/fontmanager.h"
#include "text/textfixture.h"
#include "ui/draw/widgetdrawfixture.h"
#include "ui/uitextedit.h"

namespace {

const Rgba kWhite{255, 255, 255, 255};

class TextDrawTest : public WidgetDrawTest
{
protected:
    void SetUp() override
    {
        WidgetDrawTest::SetUp();
        m_sheet = std::make_shared<Texture>(texttest::sheetImage(testfont::buildSheet(8, 8)));
        g_fonts.setDefaultWidgetFont(texttest::patternFont(m_sheet));
    }
    void TearDown() override
    {
        g_fonts.setDefaultWidgetFont(nullptr);
        WidgetDrawTest::TearDown();
    }

    static int countNear(const Rect& area, const Rgba& colour)
    {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += near(pixel(x, y), colour, 8) ? 1 : 0;
        return count;
    }

    TexturePtr m_sheet;
};

TEST_F(TextDrawTest, ColouredTextIsOneDrawPerDistinctColour)
{
    const UIWidgetPtr widget = makeWidget("w", Rect(10, 10, 200, 20));
    widget->setTextAlign(Fw::AlignTopLeft);
    widget->setColoredText("{HI, #ff0000}HI{HI, #ff0000}HI");
    ASSERT_EQ(widget->getColorRuns().size(), 4u);
    EXPECT_EQ(drawWidget(widget), 2u);
    EXPECT_EQ(widget->getColorCoords().size(), 2u);
    const Rect text(10, 10, 200, testfont::kPatternHeight);
    EXPECT_GT(countNear(text, kRed), 10);
    EXPECT_GT(countNear(text, kWhite), 10);

    // Recoloured runs draw in the new base colour at once.
    widget->setColor(Color(0, 0, 255, 255));
    EXPECT_EQ(drawWidget(widget), 2u);
    EXPECT_GT(countNear(text, kBlue), 10);
    EXPECT_EQ(countNear(text, kWhite), 0);
    EXPECT_GT(countNear(text, kRed), 10);
}

TEST_F(TextDrawTest, TheDrawingPlacesTheRegionsAgainAfterAListenerWentAndNeverResizes)
{
    const UIWidgetPtr widget = makeWidget("w", Rect(10, 10, 200, 20));
    widget->setTextAlign(Fw::AlignTopLeft);
    widget->setEventListener(UIWidget::EventTextClick);
    widget->setEventListener(UIWidget::EventTextHover);
    widget->setColoredText("ab [text-event]HI[/text-event]");
    drawWidget(widget);
    ASSERT_EQ(widget->getTextEventRegions().size(), 1u);
    const Rect region = widget->getTextEventRegions()[0].rect;
    EXPECT_EQ(widget->getTextEventAt(region.center()), "HI");
    widget->removeEventListener(UIWidget::EventTextHover);
    EXPECT_TRUE(widget->getTextEventRegions().empty());
    drawWidget(widget);
    ASSERT_EQ(widget->getTextEventRegions().size(), 1u);
    EXPECT_EQ(widget->getTextEventRegions()[0].rect, region);

    // An auto-resizing text is sized by its layout; a new atlas placement of the font redoes the
    // coordinates only, as the drawing may run on a pool worker.
    widget->setTextAutoResize(true);
    const Rect sized = widget->getRect();
    widget->setTextAutoResize(false);
    widget->setRect(Rect(10, 10, 300, 40));
    widget->setFlag(UIWidget::FlagTextHorizontalAutoResize | UIWidget::FlagTextVerticalAutoResize, true);
    auto atlas = std::make_shared<texttest::FakeAtlas>();
    atlas->ready = true;
    DrawPool* pool = g_drawPool.get(DrawPoolType::LIGHT);
    pool->setAtlas(atlas);
    drawWidget(widget);
    pool->setAtlas(nullptr);
    EXPECT_EQ(widget->getRect(), Rect(10, 10, 300, 40));
    EXPECT_NE(sized, Rect(10, 10, 300, 40));
}

TEST_F(TextDrawTest, EditShowsThePlaceholderAndTheCursorAtTheLeftPadding)
{
    ManualClock clock;
    const UITextEditPtr edit = UITextEdit::create();
    m_made.push_back(edit);
    edit->setRect(Rect(10, 10, 100, 20));
    edit->setPaddingLeft(4);
    // The geometry change that lays the edit out is a deferred event.
    poll();
    edit->setPlaceholder("HI");
    edit->setPlaceholderColor(Color(0, 255, 0, 255));
    edit->updateStates();
    edit->blinkCursor();
    drawWidget(edit);
    EXPECT_GT(countNear(Rect(14, 10, 40, 20), kGreen), 10);
    // The cursor is the text colour, one pixel wide at the left padding, over the placeholder's glyphs.
    EXPECT_TRUE(near(pixel(14, 11), kWhite, 8));
    EXPECT_TRUE(near(pixel(13, 11), kBlack));

    // Blinking: shown up to 333 ms after a restart, hidden after, a new period after 665 ms.
    edit->setPlaceholder({});
    for (const auto& [at, shown] : std::vector<std::pair<int64_t, bool>>{{333, true}, {334, false}, {666, false},
                                                                           {667, true}, {999, true}, {1000, false}}) {
        clock.set(1'000'000 + at);
        drawWidget(edit);
        EXPECT_EQ(near(pixel(14, 11), kWhite, 8), shown) << at;
    }

    // No placeholder once there is text; the text draws in the text colour.
    edit->setPlaceholder("HI");
    edit->setText("HI");
    drawWidget(edit);
    EXPECT_EQ(countNear(Rect(14, 10, 40, 20), kGreen), 0);
    EXPECT_GT(countNear(Rect(14, 10, 40, 20), kWhite), 10);
}

// The cursor on each of several empty lines above the first text line is drawn on that line's own
// row, where the layout and a click place the line; the first is not pulled down next to the text.
TEST_F(TextDrawTest, TheCursorOnEmptyLinesAboveTheTextStaysOnItsRow)
{
    ManualClock clock;
    const UITextEditPtr edit = UITextEdit::create();
    m_made.push_back(edit);
    edit->setRect(Rect(10, 10, 100, 120));
    edit->setMultiline(true);
    poll();
    edit->setText("\n\n\nHI");
    edit->updateStates();
    const BitmapFontPtr& font = edit->getFontPtr();
    const int step = font->getGlyphHeight() + font->getGlyphSpacing().height();
    // The topmost cursor pixel in the column at the left edge.
    const auto cursorTop = [&]() {
        for (int y = 10; y < 130; ++y)
            if (near(pixel(10, y), kWhite, 8))
                return y;
        return -1;
    };
    for (int line = 0; line <= 3; ++line) {
        edit->setCursorPos(line);
        edit->blinkCursor();
        drawWidget(edit);
        EXPECT_EQ(cursorTop(), 10 + line * step) << "line " << line;
        EXPECT_EQ(edit->getTextPos(Point(12, 10 + line * step + 1)), line) << "a click on the row of line " << line;
    }
}

TEST_F(TextDrawTest, SelectedGlyphsDrawOverTheSelectionBackground)
{
    const UITextEditPtr edit = UITextEdit::create();
    m_made.push_back(edit);
    edit->setRect(Rect(10, 10, 100, 20));
    edit->setText("HIHI");
    edit->setSelectionColor(Color(255, 0, 0, 255));
    edit->setSelectionBackgroundColor(Color(0, 0, 255, 255));
    edit->setSelection(0, 2);
    drawWidget(edit);
    const int split = edit->getGlyphsCoords()[2].first.left();
    EXPECT_GT(countNear(Rect::fromCoords(10, 10, split - 1, 16), kBlue), 10);
    EXPECT_GT(countNear(Rect::fromCoords(10, 10, split - 1, 16), kRed), 10);
    EXPECT_EQ(countNear(Rect::fromCoords(split, 10, 60, 16), kRed), 0);
    EXPECT_GT(countNear(Rect::fromCoords(split, 10, 60, 16), kWhite), 10);

    // Without a font the frame alone is drawn.
    edit->setBackgroundColor(Color(0, 255, 0, 255));
    g_fonts.setDefaultWidgetFont(nullptr);
    const UITextEditPtr bare = UITextEdit::create();
    m_made.push_back(bare);
    bare->setRect(Rect(10, 10, 30, 20));
    bare->setBackgroundColor(Color(0, 255, 0, 255));
    bare->setText("HI");
    bare->setPlaceholder("HI");
    drawWidget(bare);
    EXPECT_TRUE(near(pixel(20, 20), kGreen));
}

} // namespace
