// A seeded random sequence of keys, clicks, double clicks, drags, pastes, selections and texts on
// single-line, multiline, wrapped and hidden text edits, with the edit's invariants checked after
// every step: the cursor inside the text, the selection ordered inside it, the index maps monotonic.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "core/logger.h"
#include "platform/inputevent.h"
#include "platform/keys.h"
#include "support/manualclock.h"
#include "text/fontmanager.h"
#include "text/textfixture.h"
#include "ui/uitest.h"
#include "ui/uitextedit.h"

namespace {

// Steps for each seed, not in total. The closing check divides the same number by ten, so with
// 3000 steps more than 300 must have changed a text.
constexpr int kSteps = 3000;
// The clipboard keys are left out: without a window they have no clipboard to reach.
constexpr std::array<uint8_t, 14> kKeys = {Fw::KeyTab,  Fw::KeyBackspace, Fw::KeyEnter, Fw::KeyDelete, Fw::KeyHome,
                                           Fw::KeyEnd,  Fw::KeyUp,        Fw::KeyDown,  Fw::KeyLeft,   Fw::KeyRight,
                                           'A',         'B',              Fw::KeyPageUp, Fw::KeySpace};
constexpr std::array<int32_t, 5> kModifiers = {0, Fw::KeyboardShiftModifier, Fw::kKeyboardCtrlBits, 0x13, 0x02};
const std::array<std::string, 8> kTexts = {"", "a", "hello world", "ab\ncd\n\nef", "  lead_ing  ",
                                           "x\xc3\xa9y!!", "\t\r\n", std::string(120, 'w') + " end"};

::testing::AssertionResult consistent(const UITextEdit& edit)
{
    // The size is in bytes and is made signed, so a negative cursor compares as negative instead
    // of turning into a huge unsigned number. A cursor equal to the length is valid: it stands
    // after the last byte.
    const int length = static_cast<int>(edit.getText().size());
    if (edit.getCursorPos() < 0 || edit.getCursorPos() > length)
        return ::testing::AssertionFailure() << "cursor " << edit.getCursorPos() << " outside 0.." << length;
    // Three comparisons bound both ends, because 0 <= start <= end <= length leaves no room for
    // either to stray. An empty selection, with start equal to end, passes.
    if (edit.getSelectionStart() < 0 || edit.getSelectionStart() > edit.getSelectionEnd() ||
        edit.getSelectionEnd() > length)
        return ::testing::AssertionFailure() << "selection " << edit.getSelectionStart() << ".."
                                             << edit.getSelectionEnd() << " in a text of " << length;
    const auto& toDisplay = edit.getTextToDisplayMap();
    const auto& toText = edit.getDisplayToTextMap();
    // Each map needs one entry more than its string has bytes, for the position after the end:
    // "ab" needs three. This also guarantees that entry 0 exists before the loops below read it.
    if (toDisplay.size() != static_cast<std::size_t>(length) + 1 ||
        toText.size() != edit.getDisplayedText().size() + 1)
        return ::testing::AssertionFailure() << "maps of " << toDisplay.size() << " and " << toText.size();
    // Equal neighbours pass, since several text positions may share one display position. Only a
    // step backwards fails.
    for (std::size_t i = 1; i < toDisplay.size(); ++i)
        if (toDisplay[i] < toDisplay[i - 1])
            return ::testing::AssertionFailure() << "text-to-display map falls at " << i;
    for (std::size_t i = 1; i < toText.size(); ++i)
        if (toText[i] < toText[i - 1])
            return ::testing::AssertionFailure() << "display-to-text map falls at " << i;
    if (edit.isTextHidden() && edit.getDisplayedText().find_first_not_of("*\n-") != std::string::npos)
        return ::testing::AssertionFailure() << "a hidden text shows '" << edit.getDisplayedText() << "'";
    return ::testing::AssertionSuccess();
}

class RandomTextEditTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        g_fonts.setDefaultWidgetFont(texttest::uniformFont());
    }
    void TearDown() override
    {
        // The font manager is a global that outlives the test, so the font is taken back here,
        // before the base fixture tears down.
        g_fonts.setDefaultWidgetFont(nullptr);
        UiTest::TearDown();
    }
};

} // namespace

TEST_F(RandomTextEditTest, AnySequenceKeepsCursorSelectionAndMapsInsideTheText)
{
    ManualClock clock;
    for (const unsigned seed : {3u, 48u, 2026u}) {
        std::mt19937 random(seed);
        // Gives 0 to n - 1, so n must be positive. Every choice draws from this one generator, and
        // an added or removed call therefore changes all the steps after it for the same seed.
        const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        std::vector<UITextEditPtr> edits;
        // Kind 0 is a plain single line, 1 multiline, 2 multiline with wrapping and 3 hidden. Size
        // and padding grow with the kind, from 60x30 without padding to 120x60 with 3.
        for (int kind = 0; kind < 4; ++kind) {
            UITextEditPtr edit = UITextEdit::create();
            m_made.push_back(edit);
            edit->setRect(Rect(10, 10, 60 + 20 * kind, 30 + 10 * kind));
            edit->setMultiline(kind == 1 || kind == 2);
            edit->setTextWrap(kind == 2);
            edit->setTextHidden(kind == 3);
            edit->setPaddingLeft(kind);
            edit->setPaddingTop(kind);
            edits.push_back(edit);
        }
        int changes = 0;
        for (int step = 0; step < kSteps; ++step) {
            UITextEdit& edit = *edits[static_cast<std::size_t>(pick(4))];
            // A copy is needed, because the action below may change the text this is compared with
            // at the end of the step.
            const std::string before = edit.getText();
            // Points run over 0..139 by 0..89 while the edits start at (10, 10), so some presses
            // and drags land outside the edit.
            const Point point(pick(140), pick(90));
            switch (pick(12)) {
                case 0: edit.onKeyPress(kKeys[static_cast<std::size_t>(pick(kKeys.size()))],
                                        kModifiers[static_cast<std::size_t>(pick(kModifiers.size()))], 0);
                    break;
                // Sends one byte from 32 to 255. Those from 128 up are not complete UTF-8
                // characters on their own.
                case 1: edit.onKeyText(std::string(1, static_cast<char>(32 + pick(224)))); break;
                case 2: edit.onMousePress(point, Fw::MouseLeftButton); break;
                case 3: edit.onDoubleClick(point); break;
                case 4: edit.onMouseMove(point, Point(1, 1)); break;
                case 5: edit.paste(kTexts[static_cast<std::size_t>(pick(kTexts.size()))]); break;
                // Both ends lie in -5..34 and are drawn separately, so negative, reversed and too
                // large ranges all reach the edit.
                case 6: edit.setSelection(pick(40) - 5, pick(40) - 5); break;
                case 7: edit.setText(kTexts[static_cast<std::size_t>(pick(kTexts.size()))]); break;
                case 8: edit.setCursorPos(pick(40) - 5, pick(2) == 0); break;
                case 9: edit.moveCursorVertically(pick(2) == 0); break;
                case 10: edit.del(pick(2) == 0); break;
                case 11: edit.setRect(Rect(10, 10, 20 + pick(120), 12 + pick(60))); break;
            }
            clock.advance(pick(400));
            // Checks the edit that was just acted on and stops the test at the first broken state,
            // naming the seed and step to look at.
            ASSERT_TRUE(consistent(edit)) << "seed " << seed << " step " << step;
            changes += edit.getText() != before ? 1 : 0;
        }
        // The sequence must have edited, not only moved around.
        EXPECT_GT(changes, kSteps / 10) << "seed " << seed;
    }
}
