// The text edit on a real script state with the uniform test font (glyph i of a line at x = 6 i, 5 wide;
// lines 10 high, 12 apart): editing, the displayed text, layout and scrolling, point mapping,
// vertical movement, the keys per modifier value, mouse selection, double clicks and focus.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "markup/qxmldocument.h"
#include "platform/inputevent.h"
#include "platform/keys.h"
#include "platform/mouse.h"
#include "platform/platformwindow.h"
#include "support/manualclock.h"
#include "text/fontmanager.h"
#include "text/textfixture.h"
#include "ui/stubhtmlnode.h"
#include "ui/uimanager.h"
#include "ui/uitest.h"
#include "ui/uitextedit.h"

namespace {

// Runs a text edit under a root widget of 400 by 400 with a font of known glyph sizes, so that
// offsets, rectangles and cursor positions can be worked out by hand. The tests build an edit,
// usually with makeEdit, drive it by direct calls, script handlers or input events, then read back
// text, cursor, selection and scroll offset. Most tables make a new edit per row and destroy it at
// the end of the pass. The script state, the UI manager, the window's key state and the default
// font are shared globals, so SetUp and TearDown have to bring them up and down in mirrored order.
class TextEditTest : public UiTest
{
protected:
    // The base class goes first because it makes the script state and registers the widget
    // classes; setGlobal needs both. The root comes last, once g_ui.init() has run, and scripts
    // then reach an edit through it with root:getChildById('edit').
    void SetUp() override
    {
        UiTest::SetUp();
        g_fonts.setDefaultWidgetFont(texttest::uniformFont());
        g_ui.init();
        g_ui.resizeRoot({400, 400});
        setGlobal("root", g_ui.getRootWidget());
    }
    void TearDown() override
    {
        // Tests that hold Shift down leave it down at their end. The window is global, so without
        // this release a click in a later test would extend a selection instead of starting one.
        g_window.handleKeyUp(Fw::KeyShift);
        // The UI ends while the script state is still alive; the base TearDown then destroys the
        // widgets left in m_made and closes that state.
        g_ui.terminate();
        g_fonts.setDefaultWidgetFont(nullptr);
        UiTest::TearDown();
    }

    // Builds an edit directly under the root, with the cursor after the last byte of the text. The
    // id is the same for all edits made here, so a test that makes one per row destroys it before
    // the next pass.
    UITextEditPtr makeEdit(const std::string& text = {}, const Rect& rect = Rect(0, 0, 100, 40), bool multiline = false)
    {
        UITextEditPtr edit = UITextEdit::create();
        // Holding the edit in m_made lets the fixture's TearDown destroy it even when a failed
        // assertion leaves the test early.
        m_made.push_back(edit);
        edit->setId("edit");
        g_ui.getRootWidget()->addChild(edit);
        edit->setRect(rect);
        // Multiline is set before the text, so a text with line feeds arrives in an edit that
        // already accepts them.
        edit->setMultiline(multiline);
        edit->setText(text);
        edit->setCursorPos(static_cast<int>(text.size()));
        return edit;
    }

    // The centre of the screen rectangle of displayed character i.
    static Point glyphCenter(const UITextEditPtr& edit, std::size_t i) { return edit->getGlyphsCoords().at(i).first.center(); }

    // Both ends in one value, so one comparison checks them together. The end is exclusive: 1..3
    // of "abcdef" is "bc".
    static std::pair<int, int> selection(const UITextEditPtr& edit)
    {
        return {edit->getSelectionStart(), edit->getSelectionEnd()};
    }
};

// Runs one edit operation per row on a new edit and checks text and cursor after it. In the
// flattening row a line feed becomes one space, a tab four, and the carriage return vanishes, so
// "a\nb\tc\rd" gives 1+1+1+4+1+1 = 9 characters and the cursor stands at 9.
TEST_F(TextEditTest, EditingEdgeCases)
{
    struct Case
    {
        std::string name;
        std::string text;
        int cursor;
        // The operation under test. It may hold expectations of its own, as the cut and copy rows
        // do for their return values; the trace with the row's name covers those too.
        std::function<void(UITextEdit&)> act;
        // When a selection is replaced, the insertion goes to its start, wherever the cursor was:
        // 1..4 of "abcdef" leaves "aef", then "X" at 1 gives "aXef" with the cursor at 2, although
        // it began at 0.
        std::string expectedText;
        int expectedCursor;
    };
    const std::vector<Case> cases = {
        {"max length refuses the whole insertion", "abcd", 4,
         [](UITextEdit& e) { e.setMaxLength(5); e.appendText("xy"); }, "abcd", 4},
        {"max length takes what fits exactly", "abcd", 4,
         [](UITextEdit& e) { e.setMaxLength(5); e.appendText("x"); }, "abcdx", 5},
        {"a letter among valid digits refuses the paste", "", 0,
         [](UITextEdit& e) { e.setValidCharacters("0123456789"); e.paste("12a"); }, "", 0},
        {"valid digits are pasted", "", 0,
         [](UITextEdit& e) { e.setValidCharacters("0123456789"); e.paste("123"); }, "123", 3},
        {"single-line insertion flattens breaks and tabs", "", 0,
         [](UITextEdit& e) { e.appendText("a\nb\tc\rd"); }, "a b    cd", 9},
        {"multiline insertion keeps the line feed", "", 0,
         [](UITextEdit& e) { e.setMultiline(true); e.appendText("a\nb"); }, "a\nb", 3},
        {"insertion at the cursor", "ad", 1, [](UITextEdit& e) { e.appendText("bc"); }, "abcd", 3},
        {"delete at the end erases nothing", "abc", 3, [](UITextEdit& e) { e.removeCharacter(true); }, "abc", 3},
        {"backspace at the end erases the last character", "abc", 3, [](UITextEdit& e) { e.removeCharacter(false); },
         "ab", 2},
        {"delete erases the character at the cursor", "abc", 1, [](UITextEdit& e) { e.removeCharacter(true); }, "ac",
         1},
        {"backspace at 0 erases nothing", "abc", 0, [](UITextEdit& e) { e.removeCharacter(false); }, "abc", 0},
        {"a selection is replaced by the insertion", "abcdef", 0,
         [](UITextEdit& e) { e.setSelection(1, 4); e.appendText("X"); }, "aXef", 2},
        {"cut without a selection changes nothing", "abc", 2, [](UITextEdit& e) { EXPECT_EQ(e.cut(), ""); }, "abc", 2},
        {"copy without a selection gives nothing", "abc", 2, [](UITextEdit& e) { EXPECT_EQ(e.copy(), ""); }, "abc", 2},
        {"del takes the selection first", "abcdef", 6, [](UITextEdit& e) { e.setSelection(2, 4); e.del(false); },
         "abef", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UITextEditPtr edit = makeEdit(c.text);
        // makeEdit leaves the cursor at the end of the text, so the row's own position is set
        // afterwards.
        edit->setCursorPos(c.cursor);
        c.act(*edit);
        EXPECT_EQ(edit->getText(), c.expectedText);
        EXPECT_EQ(edit->getCursorPos(), c.expectedCursor);
        edit->destroy();
    }
}

// A selection's ends may come in either order or out of range, and changing the text drops the
// selection, whether by insertion or by replacing the whole text.
TEST_F(TextEditTest, SelectionFormsAndAnyTextChangeClearsIt)
{
    const UITextEditPtr edit = makeEdit("abcdef");
    // Given start and end, then the range wanted in a text of 6: swapped ends are put in order, an
    // end of -1 means the text's end, a negative start becomes 0, and 99 is cut to 6. Equal ends
    // give an empty range at that place.
    const std::vector<std::tuple<int, int, int, int>> forms = {
        {5, 2, 2, 5}, {2, -1, 2, 6}, {-1, -1, 0, 6}, {-3, 99, 0, 6}, {3, 3, 3, 3}};
    for (const auto& [start, end, wantStart, wantEnd] : forms) {
        // Without this reset a call that did nothing could pass on the previous row's range: the
        // third and fourth rows both want 0..6.
        edit->setSelection(0, 0);
        edit->setSelection(start, end);
        EXPECT_EQ(selection(edit), std::make_pair(wantStart, wantEnd)) << start << ", " << end;
    }
    edit->setSelection(1, 3);
    EXPECT_EQ(edit->getSelection(), "bc");
    edit->appendText("x");
    EXPECT_FALSE(edit->hasSelection());
    // The insertion replaced "bc", so the text is now "axdef" and needs a new selection before
    // setText can be seen to clear it.
    edit->setSelection(1, 3);
    edit->setText("other");
    EXPECT_FALSE(edit->hasSelection());
}

// A non-selectable edit keeps a selection that a script set, but a shorter text cuts it to its end:
// reading it and the key presses, which delete it first, work on a range of the text.
TEST_F(TextEditTest, ANonSelectableEditsSelectionNeverOutrunsAShorterText)
{
    // A range set on "hello world", the text that then replaces it, and what is left. For 1..11
    // and "hi" the end is cut to 2, so "i" stays selected and typing "x" replaces it: "hx". For
    // 6..11 both ends are cut to 2, the range is empty, and "x" is simply added: "hix".
    struct Case
    {
        int start, end;
        std::string text;
        // The range right after setText, before the key text consumes it.
        std::pair<int, int> kept;
        std::string selected;
        std::string afterTyping;
    };
    const std::vector<Case> cases = {
        {6, 11, "hi", {2, 2}, "", "hix"},
        {1, 11, "hi", {1, 2}, "i", "hx"},
        {0, 2, "hello", {0, 2}, "he", "xllo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " after " + std::to_string(c.start) + ".." + std::to_string(c.end));
        const UITextEditPtr edit = makeEdit("hello world");
        edit->setSelectable(false);
        edit->setSelection(c.start, c.end);
        edit->setText(c.text);
        EXPECT_EQ(selection(edit), c.kept);
        EXPECT_EQ(edit->getSelection(), c.selected);
        // Typing erases the kept range before it inserts, so a range beyond the new text's end
        // would show up here as an exception.
        EXPECT_NO_THROW(edit->onKeyText("x"));
        EXPECT_EQ(edit->getText(), c.afterTyping);
        edit->destroy();
    }
}

// The text run of an HTML element wraps as the element does, in the displayed text and in wrapText;
// any other edit by its own options.
TEST_F(TextEditTest, AnHtmlTextRunWrapsByItsParentsOptions)
{
    const UIWidgetPtr element = UIWidget::create();
    m_made.push_back(element);
    g_ui.getRootWidget()->addChild(element);
    // The style goes to the parent only; the edit itself keeps its own wrap options, which is what
    // lets the two results be told apart.
    element->applyStyle(QXMLDocument::parseText("Style\n  hyphens: auto\n", "wrap.qxui")->children().front());
    const std::string text = "abcdefghijklmnop";
    // Six glyphs take 6 * 6 - 1 = 35 pixels and seven take 41, so the 16 letters cannot fit on one
    // line of 40.
    const int width = 40;
    const BitmapFontPtr font = g_fonts.getDefaultWidgetFont();
    const std::string byElement = font->wrapText(text, width, element->getTextWrapOptions());
    const std::string byOwn = font->wrapText(text, width, TextWrapOptions());
    // If both option sets broke the text alike, the loop below would pass no matter which of them
    // the edit used.
    ASSERT_NE(byElement, byOwn) << "the two option sets must wrap this text differently";
    for (const int32_t type : {0, 1}) {
        SCOPED_TRACE(type == 1 ? "text run" : "element");
        const UITextEditPtr edit = UITextEdit::create();
        m_made.push_back(edit);
        const auto node = StubHtmlNode::create();
        node->nodeType = type;
        // The node decides whose options apply: with node type 1 the edit takes those of its
        // parent, with type 0 its own. It is in place before the edit is parented and its text is
        // set.
        edit->setHtmlNode(node);
        element->addChild(edit);
        edit->setRect(Rect(0, 0, width, 40));
        edit->setTextWrap(true);
        edit->setText(text);
        EXPECT_EQ(edit->getDisplayedText(), type == 1 ? byElement : byOwn);
        // Display wrapping leaves the stored text alone, whereas wrapText() writes the breaks into
        // it. Turning the first off makes sure that getText() shows the work of the second.
        edit->setTextWrap(false);
        edit->wrapText();
        EXPECT_EQ(edit->getText(), type == 1 ? byElement : byOwn);
        edit->setHtmlNode(nullptr);
        edit->destroy();
    }
}

// Hiding changes the displayed text, one star per character, and empties what copy and cut return.
// getSelection() still gives the real characters, so a caller that shows or passes on a selection
// has to take care of this itself.
TEST_F(TextEditTest, HiddenTextShowsStarsAndNeverReachesTheClipboard)
{
    const UITextEditPtr edit = makeEdit("secret");
    edit->setTextHidden(true);
    EXPECT_EQ(edit->getDisplayedText(), "******");
    EXPECT_EQ(eval<std::string>("root:getChildById('edit'):getDisplayedText()"), "******");
    edit->selectAll();
    EXPECT_EQ(edit->getSelection(), "secret");
    EXPECT_EQ(edit->copy(), "");
    EXPECT_EQ(edit->cut(), "");
    EXPECT_EQ(edit->getText(), "secret");
    // The shortcuts report the key as handled although nothing is handed out, and Ctrl+X must not
    // erase what it refused to copy.
    EXPECT_TRUE(edit->onKeyPress('C', Fw::kKeyboardCtrlBits, 0));
    EXPECT_TRUE(edit->onKeyPress('X', Fw::kKeyboardCtrlBits, 0));
    EXPECT_EQ(edit->getText(), "secret");
}

// Loads the edit through the style path instead of create(), so the tag, the property names and
// the effect of multiline on the alignment are covered together. The cursor ends after the loaded
// text, at 5 for "hello".
TEST_F(TextEditTest, QxuiMakesTheEditAndAMultilineStyleIsTopAligned)
{
    const UIWidgetPtr widget = g_ui.loadUIFromString("UITextEdit\n  id: styled\n  size: 100 40\n  text-align: center\n"
                                                     "  multiline: true\n  text: hello\n  max-length: 9\n",
                                                     g_ui.getRootWidget());
    ASSERT_TRUE(widget);
    // The cast fails if the loader made a plain widget for the tag, which a check for a non-null
    // result alone would not notice.
    const auto edit = std::dynamic_pointer_cast<UITextEdit>(widget);
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->getTextAlign(), 20);
    EXPECT_TRUE(edit->isMultiline());
    EXPECT_EQ(edit->getMaxLength(), 9u);
    EXPECT_EQ(edit->getText(), "hello");
    EXPECT_EQ(edit->getCursorPos(), 5);
    EXPECT_EQ(eval<std::string>("UITextEdit.create():getClassName()"), "UITextEdit");
}

// The view scrolls just far enough to show the cursor: 119 + 1 - 50 = 70. When the cursor goes
// back to the start, or the text becomes short enough to fit, the offset has to return to 0 rather
// than leave blank space.
TEST_F(TextEditTest, HorizontalScrollKeepsTheCursorInsideAndReturnsToZero)
{
    const UITextEditPtr edit = makeEdit("", Rect(10, 10, 50, 20));
    edit->appendText(std::string(20, 'a'));
    // The cursor after the last glyph stands at 119 in the text box; 50 pixels show.
    EXPECT_EQ(edit->getTextVirtualOffset(), Point(70, 0));
    EXPECT_TRUE(edit->isCursorInRange());
    const auto& coords = edit->getGlyphsCoords();
    // A glyph scrolled wholly out of view keeps its entry, with an invalid rectangle, so indexes
    // into the list still match text positions.
    EXPECT_FALSE(coords[0].first.isValid());
    // Screen position is box left plus glyph position minus offset: 10 + 114 + 4 - 70 = 58. The
    // box ends at 59, which leaves the last column for the cursor at 10 + 119 - 70.
    EXPECT_EQ(coords[19].first.right(), 10 + 114 + 4 - 70);
    edit->setCursorPos(0, true);
    EXPECT_EQ(edit->getTextVirtualOffset(), Point(0, 0));
    edit->setCursorPos(20, true);
    // Two glyphs end within 11 pixels, so the offset of 70 left by the long text must not survive
    // the change.
    edit->setText("ab");
    EXPECT_EQ(edit->getTextVirtualOffset(), Point(0, 0));
}

// With a height of 30 and a padding of 3 at top and bottom, 24 pixels of content remain, and the
// scroll has to count both paddings.
TEST_F(TextEditTest, VerticalScrollKeepsTheCursorLineAboveTheBottomPadding)
{
    const UITextEditPtr edit = makeEdit("", Rect(0, 0, 100, 30), true);
    edit->setPaddingTop(3);
    edit->setPaddingBottom(3);
    edit->appendText("a\nb\nc");
    // Line 3 is 24..33; 24 pixels of content show, so the view scrolls by 24 + 10 - 24.
    EXPECT_EQ(edit->getTextVirtualOffset(), Point(0, 10));
    // Line feeds have entries as well, so "c" of "a\nb\nc" is at index 4. Its bottom is 3 + 33 -
    // 10 = 26, exactly the last row above the padding.
    const Rect& c = edit->getGlyphsCoords()[4].first;
    EXPECT_EQ(c.bottom(), 26);
    EXPECT_LE(c.bottom(), 30 - 1 - 3);
}

// Points outside the glyphs still map to a position: the nearest line is chosen first, then the
// place within it. Line one covers y 0..9 and line two 12..21, and the indexes are a 0, b 1, c 2,
// the line feed 3, d 4, e 5 and the end 6.
TEST_F(TextEditTest, PointsMapToCharacters)
{
    const UITextEditPtr edit = makeEdit("abc\nde", Rect(0, 0, 100, 100), true);
    struct Case
    {
        Point point;
        int index;
    };
    for (const Case& c : std::vector<Case>{
             {{50, 5}, 3},    // right of line one: its end, before the line feed
             {{9, 5}, 1},     // the right half of "b": before it
             {{2, 5}, 0},
             {{5, -5}, 0},    // above the first line
             {{5, 50}, 6},    // below the last line
             {{50, 15}, 6},   // right of the last line
             {{7, 11}, 5},    // between the lines, nearer the second
         })
        EXPECT_EQ(edit->getTextPos(c.point), c.index) << c.point.x << "," << c.point.y;
    // An empty text has no glyph to compare with and must answer 0.
    EXPECT_EQ(makeEdit("")->getTextPos({5, 5}), 0);
}

// Moving up or down keeps the cursor's x. After "de" it is at x = 12, where "c" stands in the line
// above, hence 2. On the first line moving up goes to the start of the text, and on the last line
// moving down goes to its end.
TEST_F(TextEditTest, VerticalMovementAtTheEndsAndPastAShorterLine)
{
    const UITextEditPtr edit = makeEdit("abc\nde", Rect(0, 0, 100, 100), true);
    edit->setCursorPos(6);
    edit->moveCursorVertically(true);
    EXPECT_EQ(edit->getCursorPos(), 2);
    edit->moveCursorVertically(true);
    EXPECT_EQ(edit->getCursorPos(), 0);

    const UITextEditPtr longFirst = makeEdit("abcd\nef", Rect(0, 0, 100, 100), true);
    // Position 4 is the end of "abcd", at x = 24, well to the right of the two glyphs of "ef".
    longFirst->setCursorPos(4);
    longFirst->moveCursorVertically(false);
    // Beyond the end of "ef": before its last character.
    EXPECT_EQ(longFirst->getCursorPos(), 6);
    longFirst->moveCursorVertically(false);
    EXPECT_EQ(longFirst->getCursorPos(), 7);
}

// Counts the script's notifications as well as their values. Ten glyphs put the cursor at 59, so
// the offset is 59 + 1 - 50 = 10; an eleventh makes that 65 and 16. The total height is reported
// as 20, the height of the box, though the line is only 10 high.
TEST_F(TextEditTest, TextAreaUpdateOncePerChangingLayout)
{
    const UITextEditPtr edit = makeEdit("", Rect(0, 0, 50, 20));
    // The handler is installed after makeEdit, so the layouts made while the edit was set up are
    // not in the list.
    run(R"(
        areas = {}
        root:getChildById('edit').onTextAreaUpdate = function(self, offset, visible, total)
            table.insert(areas, offset.x .. ',' .. offset.y .. ' ' .. visible.width .. 'x' .. visible.height ..
                                ' ' .. total.width .. 'x' .. total.height)
        end
    )");
    edit->appendText(std::string(10, 'a'));
    edit->appendText("b");
    // These two moves change neither text nor size and must add no entry; the list below would
    // otherwise have more than two.
    edit->setCursorPos(0);
    edit->setCursorPos(1);
    EXPECT_EQ(eval<std::string>("table.concat(areas, '; ')"), "10,0 50x20 59x20; 16,0 50x20 65x20");
}

// Checks the return value along with the effect, because a key can be handled and change nothing:
// Delete at the end of "abc" is taken, on an empty text it is not. Down from 1 in "ab\ncd" keeps x
// = 6 and lands before "d", at 4.
TEST_F(TextEditTest, KeysWithoutModifier)
{
    struct Case
    {
        std::string name;
        std::string text;
        int cursor;
        bool multiline;
        uint8_t key;
        // What onKeyPress must return. In the rows with false, text and cursor also stay as they
        // were.
        bool handled;
        std::string expectedText;
        int expectedCursor;
    };
    const std::vector<Case> cases = {
        {"delete at the end", "abc", 3, false, Fw::KeyDelete, true, "abc", 3},
        {"delete in the middle", "abc", 1, false, Fw::KeyDelete, true, "ac", 1},
        {"delete on an empty text", "", 0, false, Fw::KeyDelete, false, "", 0},
        {"backspace", "abc", 3, false, Fw::KeyBackspace, true, "ab", 2},
        {"left wraps to the end", "abc", 0, false, Fw::KeyLeft, true, "abc", 3},
        {"right wraps to the start", "abc", 3, false, Fw::KeyRight, true, "abc", 0},
        {"up in a single line", "abc", 1, false, Fw::KeyUp, false, "abc", 1},
        {"down in a multiline edit", "ab\ncd", 1, true, Fw::KeyDown, true, "ab\ncd", 4},
        {"home goes to the line start", "ab\ncd", 5, true, Fw::KeyHome, true, "ab\ncd", 3},
        {"end goes to the line end", "ab\ncd", 0, true, Fw::KeyEnd, true, "ab\ncd", 2},
        {"enter at 0 of a multiline edit", "abc", 0, true, Fw::KeyEnter, true, "\nabc", 1},
        {"enter in a single line", "abc", 0, false, Fw::KeyEnter, false, "abc", 0},
        {"an unlisted key", "abc", 1, false, Fw::KeyPageUp, false, "abc", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The box is tall enough for two lines, so vertical moves are not mixed with scrolling.
        const UITextEditPtr edit = makeEdit(c.text, Rect(0, 0, 100, 100), c.multiline);
        edit->setCursorPos(c.cursor);
        EXPECT_EQ(edit->onKeyPress(c.key, Fw::KeyboardNoModifier, 0), c.handled);
        EXPECT_EQ(edit->getText(), c.expectedText);
        EXPECT_EQ(edit->getCursorPos(), c.expectedCursor);
        edit->destroy();
    }
}

// The selection grows from a fixed end while the cursor moves the other one. Starting at 2, two
// steps right give 2..4; Home then swings the moving end over to 0, which gives 0..2 and not 0..4.
TEST_F(TextEditTest, KeysWithShiftExtendTheSelection)
{
    const UITextEditPtr edit = makeEdit("abcdef");
    edit->setCursorPos(2);
    EXPECT_TRUE(edit->onKeyPress(Fw::KeyRight, Fw::KeyboardShiftModifier, 0));
    EXPECT_TRUE(edit->onKeyPress(Fw::KeyRight, Fw::KeyboardShiftModifier, 0));
    EXPECT_EQ(selection(edit), std::make_pair(2, 4));
    EXPECT_TRUE(edit->onKeyPress(Fw::KeyHome, Fw::KeyboardShiftModifier, 0));
    EXPECT_EQ(selection(edit), std::make_pair(0, 2));
    EXPECT_EQ(edit->getCursorPos(), 0);
    EXPECT_FALSE(edit->onKeyPress(Fw::KeyUp, Fw::KeyboardShiftModifier, 0));

    edit->clearSelection();
    // Shift navigation swaps the roles: plain Left and Tab are refused, and Shift with an arrow
    // moves the cursor without selecting. The cursor is still at 0 from Home, so one step right
    // makes it 1.
    edit->setShiftNavigation(true);
    EXPECT_FALSE(edit->onKeyPress(Fw::KeyLeft, Fw::KeyboardNoModifier, 0));
    EXPECT_FALSE(edit->onKeyPress(Fw::KeyTab, Fw::KeyboardNoModifier, 0));
    EXPECT_TRUE(edit->onKeyPress(Fw::KeyRight, Fw::KeyboardShiftModifier, 0));
    EXPECT_EQ(edit->getCursorPos(), 1);
    EXPECT_FALSE(edit->hasSelection());
}

// Shortcuts answer to the Ctrl value alone: 0x13, which is 0x11 with Alt's 0x02 added, does
// nothing. Ctrl+Backspace erases back from the cursor to the start of the word, so at 5 in "abc
// def" only "d" goes, leaving "abc ef" with the cursor at 4. At 0 it erases nothing and still
// counts as handled.
TEST_F(TextEditTest, KeysWithCtrlAndOtherModifiers)
{
    struct Case
    {
        std::string name;
        std::string text;
        int cursor;
        // The range set before the key press; {0, 0} stands for no selection, here and in
        // expectedSelection.
        std::pair<int, int> selection;
        std::function<void(UITextEdit&)> setup;
        int32_t modifiers;
        uint8_t key;
        bool handled;
        std::string expectedText;
        int expectedCursor;
        std::pair<int, int> expectedSelection;
    };
    const auto none = [](UITextEdit&) {};
    const std::vector<Case> cases = {
        {"ctrl+a selects all", "abc", 1, {0, 0}, none, 0x11, 'A', true, "abc", 1, {0, 3}},
        {"ctrl+a on an empty text", "", 0, {0, 0}, none, 0x11, 'A', false, "", 0, {0, 0}},
        {"ctrl+c without a selection", "abc", 1, {0, 0}, none, 0x11, 'C', false, "abc", 1, {0, 0}},
        {"ctrl+x while not selectable", "abc", 1, {0, 2}, [](UITextEdit& e) { e.setSelectable(false); }, 0x11, 'X',
         false, "abc", 1, {0, 2}},
        {"ctrl+backspace erases the last word", "ab cd", 5, {0, 0}, none, 0x11, Fw::KeyBackspace, true, "ab ", 3,
         {0, 0}},
        {"ctrl+backspace at 0 erases nothing", "ab cd", 0, {0, 0}, none, 0x11, Fw::KeyBackspace, true, "ab cd", 0,
         {0, 0}},
        {"ctrl+backspace inside a word leaves the cursor where the word was", "abc def", 5, {0, 0}, none, 0x11,
         Fw::KeyBackspace, true, "abc ef", 4, {0, 0}},
        {"ctrl+backspace deletes the selection and is handled", "abcdef", 6, {1, 3}, none, 0x11, Fw::KeyBackspace,
         true, "adef", 1, {0, 0}},
        {"ctrl+alt is no shortcut", "abc", 1, {0, 0}, none, 0x13, 'A', false, "abc", 1, {0, 0}},
        {"alt is no shortcut", "abc", 1, {0, 0}, none, 0x02, Fw::KeyBackspace, false, "abc", 1, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UITextEditPtr edit = makeEdit(c.text);
        c.setup(*edit);
        edit->setCursorPos(c.cursor);
        // Setting a selection leaves the cursor alone: the row that refuses Ctrl+X ends with the
        // cursor still at 1 beside the range 0..2.
        edit->setSelection(c.selection.first, c.selection.second);
        EXPECT_EQ(edit->onKeyPress(c.key, c.modifiers, 0), c.handled);
        EXPECT_EQ(edit->getText(), c.expectedText);
        EXPECT_EQ(edit->getCursorPos(), c.expectedCursor);
        EXPECT_EQ(selection(edit), c.expectedSelection);
        edit->destroy();
    }
}

// A script handler that returns true has the last word on a key press, so neither Backspace nor
// Ctrl+A may act. Typed text takes another route, onKeyText, which goes on working while the
// handler is set.
TEST_F(TextEditTest, ScriptKeyPressStopsEveryBuiltInActionAndDeleteByteTypesNothing)
{
    const UITextEditPtr edit = makeEdit("abc");
    run(R"(
        keys = {}
        root:getChildById('edit').onKeyPress = function(self, key, mods, ticks)
            table.insert(keys, key .. ' ' .. mods .. ' ' .. ticks)
            return true
        end
    )");
    EXPECT_TRUE(edit->onKeyPress(Fw::KeyBackspace, 0, 7));
    EXPECT_TRUE(edit->onKeyPress('A', 0x11, 0));
    EXPECT_EQ(edit->getText(), "abc");
    EXPECT_FALSE(edit->hasSelection());
    // Key, modifiers and ticks of both presses reach the script as plain numbers: 'A' arrives as
    // 65 and 0x11 as 17.
    EXPECT_EQ(eval<std::string>("table.concat(keys, '; ')"), "3 0 7; 65 17 0");

    EXPECT_FALSE(edit->onKeyText("\x7f"));
    EXPECT_TRUE(edit->onKeyText("d"));
    EXPECT_EQ(edit->getText(), "abcd");
    edit->setEditable(false);
    EXPECT_FALSE(edit->onKeyText("e"));
}

// A double click takes the whole run of like characters around it: spaces, word characters or
// punctuation. Underscores and the two bytes of the accented letter count as word characters, so
// "cd_ef" is 4..9 and the word from "x" to "y" is 10..14.
TEST_F(TextEditTest, DoubleClickSelectsARunOfOneClass)
{
    const std::string text = "ab  cd_ef x\xc3\xa9y !!";
    // All 17 bytes fit in 300 pixels, so the clicked glyphs have valid rectangles. Positions count
    // bytes, which is why the three-letter word is four long.
    const UITextEditPtr edit = makeEdit(text, Rect(0, 0, 300, 40));
    struct Case
    {
        std::size_t at;
        int start;
        int end;
    };
    for (const Case& c : std::vector<Case>{{2, 2, 4}, {6, 4, 9}, {11, 10, 14}, {16, 15, 17}}) {
        EXPECT_TRUE(edit->onDoubleClick(glyphCenter(edit, c.at))) << c.at;
        EXPECT_EQ(selection(edit), std::make_pair(c.start, c.end)) << c.at;
        EXPECT_EQ(edit->getCursorPos(), c.end);
    }
    // With Shift the selection runs from where it started to the far end of the clicked run.
    edit->setSelection(0, 0);
    edit->setCursorPos(0);
    // onDoubleClick gets no modifiers and reads Shift from the window's key state, so the key has
    // to be pressed there. TearDown releases it.
    g_window.handleKeyDown(Fw::KeyShift);
    EXPECT_TRUE(edit->onDoubleClick(glyphCenter(edit, 6)));
    EXPECT_EQ(selection(edit), std::make_pair(0, 9));
}

// Drives press, drag and release through the UI manager, so that the capture of the mouse by the
// pressed edit is covered too. The move after the release must not change the selection.
TEST_F(TextEditTest, ShiftClickAndDragSelect)
{
    // With a clock set by hand, the time between two presses does not depend on how fast the test
    // runs.
    ManualClock clock;
    const UITextEditPtr edit = makeEdit("abcdef");
    // Sends one left-button event the way input arrives. A move also updates the window's own
    // mouse position first, so that the window and the event agree on where the mouse is.
    const auto send = [](Fw::InputEventType type, const Point& pos) {
        InputEvent event;
        event.reset(type);
        event.mousePosition = pos;
        event.mouseButton = Fw::MouseLeftButton;
        if (type == Fw::InputEventType::MouseMove)
            g_window.handleMouseMove(pos);
        g_ui.inputEvent(event);
    };
    send(Fw::InputEventType::MousePress, glyphCenter(edit, 1));
    EXPECT_EQ(edit->getCursorPos(), 1);
    send(Fw::InputEventType::MouseMove, glyphCenter(edit, 4));
    EXPECT_EQ(selection(edit), std::make_pair(1, 4));
    EXPECT_EQ(edit->getCursorPos(), 4);
    send(Fw::InputEventType::MouseRelease, glyphCenter(edit, 4));
    send(Fw::InputEventType::MouseMove, glyphCenter(edit, 5));
    EXPECT_EQ(selection(edit), std::make_pair(1, 4));

    // Far enough apart to be no double click.
    clock.advance(1000);
    send(Fw::InputEventType::MousePress, glyphCenter(edit, 0));
    send(Fw::InputEventType::MouseRelease, glyphCenter(edit, 0));
    EXPECT_FALSE(edit->hasSelection());
    g_window.handleKeyDown(Fw::KeyShift);
    clock.advance(1000);
    // The plain click before this left the cursor at 0, and the press with Shift selects from
    // there to the clicked glyph, 0..3.
    EXPECT_TRUE(edit->onMousePress(glyphCenter(edit, 3), Fw::MouseLeftButton));
    EXPECT_EQ(selection(edit), std::make_pair(0, 3));
}

// Focus by mouse keeps the cursor where it is, since the click will place it; focus by keyboard
// moves it to the end of the text. Losing the focus clears the selection.
TEST_F(TextEditTest, FocusReasonsPlaceTheCursorAndFocusTheChain)
{
    const UIWidgetPtr panel = makeWidget("panel", Rect(0, 0, 300, 300));
    g_ui.getRootWidget()->addChild(panel);
    const UIWidgetPtr other = makeWidget("other", Rect(0, 200, 50, 50));
    panel->addChild(other);
    const UITextEditPtr edit = UITextEdit::create();
    m_made.push_back(edit);
    panel->addChild(edit);
    edit->setRect(Rect(0, 0, 100, 40));
    edit->setText("hello");
    edit->setCursorPos(1);
    // Gives the later loss of focus something to clear; the cursor stays at 1.
    edit->selectAll();

    panel->focusChild(other, Fw::ActiveFocusReason);
    // With no focused child left at the root, focusing the edit inside the panel has to focus the
    // panel in the root as well, which the first check after it shows.
    g_ui.getRootWidget()->focusChild(nullptr, Fw::ActiveFocusReason);
    panel->focusChild(edit, Fw::MouseFocusReason);
    EXPECT_EQ(g_ui.getRootWidget()->getFocusedChild(), panel);
    EXPECT_EQ(panel->getFocusedChild(), edit);
    EXPECT_EQ(edit->getCursorPos(), 1);

    panel->focusChild(other, Fw::ActiveFocusReason);
    EXPECT_FALSE(edit->hasSelection());
    panel->focusChild(edit, Fw::KeyboardFocusReason);
    EXPECT_EQ(edit->getCursorPos(), 5);

    // Tab hands the focus on to the next child.
    EXPECT_TRUE(edit->onKeyPress(Fw::KeyTab, 0, 0));
    // The edit was added after the other widget and is the panel's last child, so the next one is
    // found by going round to the first.
    EXPECT_EQ(panel->getFocusedChild(), other);
}

} // namespace

namespace {

// Records the cursors the mouse shows instead of giving them to a window.
class RecordingCursors : public CursorBackend
{
public:
    // Ids count up from 0 in the order the cursors are created.
    int createMouseCursor(const std::vector<CursorFrame>&, const Point&) override { return m_next++; }
    void setMouseCursor(int cursorId) override { shown.push_back(cursorId); }
    // Records a return to the default cursor as -1, which no created cursor can have.
    void restoreMouseCursor() override { shown.push_back(-1); }
    void setSystemCursor(const std::string&) override {}

    std::vector<int> shown;

private:
    int m_next = 0;
};

// The edit has to remember whether its own push succeeded and pop only then; otherwise leaving it
// would remove a cursor that someone else put on the stack.
TEST_F(TextEditTest, HoverPushesTheTextCursorAndPopsOnlyTheOneItPushed)
{
    RecordingCursors cursors;
    g_mouse.setBackend(&cursors);
    // Answers any file name with a single 1 by 1 frame, so cursors can be added without image
    // files.
    g_mouse.setImageReader([](const std::string&) {
        CursorImage image;
        image.frames.push_back({Size(1, 1), {0, 0, 0, 255}, 0});
        return std::optional<CursorImage>(image);
    });
    g_mouse.addCursor("hand", "hand.png", {0, 0});
    const UITextEditPtr edit = makeEdit("abc");

    // Without a "text" cursor nothing is pushed, so leaving must not pop what a script pushed since.
    edit->onHoverChange(true);
    EXPECT_TRUE(g_mouse.getCursorStack().empty());
    ASSERT_TRUE(g_mouse.pushCursor("hand"));
    edit->onHoverChange(false);
    // The one entry left is the script's "hand", which leaving the edit did not touch.
    EXPECT_EQ(g_mouse.getCursorStack().size(), 1u);
    g_mouse.popCursor("hand");

    // From here on a "text" cursor exists, so the same hover now pushes it and leaving pops it.
    g_mouse.addCursor("text", "text.png", {0, 0});
    edit->onHoverChange(true);
    ASSERT_EQ(g_mouse.getCursorStack().size(), 1u);
    EXPECT_EQ(g_mouse.getCursorStack().back(), g_mouse.getCursorId("text"));
    edit->onHoverChange(false);
    EXPECT_TRUE(g_mouse.getCursorStack().empty());

    // Not changing the cursor image leaves the stack alone.
    edit->setChangeCursorImage(false);
    edit->onHoverChange(true);
    EXPECT_TRUE(g_mouse.getCursorStack().empty());

    // The mouse is global and holds the address of a local backend, so it is shut down and
    // detached before that backend goes out of scope.
    g_mouse.terminate();
    g_mouse.setImageReader(nullptr);
    g_mouse.setBackend(nullptr);
}

} // namespace
