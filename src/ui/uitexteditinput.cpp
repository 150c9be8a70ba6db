// The text edit's input: typed text, the editing, navigation and clipboard keys, cursor placement and
// selection by mouse, word selection by double click, focus and the hover cursor.
#include <cctype>

#include "platform/inputevent.h"
#include "platform/keys.h"
#include "platform/mouse.h"
#include "platform/platformwindow.h"
#include "script/luaeventcalls.h"
#include "ui/uitextedit.h"

namespace {

constexpr char kDeleteByte = '\x7f';
constexpr std::string_view kTextCursor = "text";

// The classes a double click selects a run of.
enum class ByteClass
{
    Blank,
    Word,
    Other,
};

ByteClass classOf(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    if (byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' || byte == '\r')
        return ByteClass::Blank;
    if (byte >= 128 || byte == '_' || std::isalnum(byte))
        return ByteClass::Word;
    return ByteClass::Other;
}

bool shiftHeld() { return (g_window.getKeyboardModifiers() & Fw::KeyboardShiftModifier) != 0; }

} // namespace

int UITextEdit::lineStart() const
{
    const int p = toDisplay(m_cursorPos);
    int start = 0;
    for (int i = p - 1; i >= 0; --i)
        if (m_displayedText[static_cast<std::size_t>(i)] == '\n') {
            start = i + 1;
            break;
        }
    return toText(start);
}

int UITextEdit::lineEnd() const
{
    const int p = toDisplay(m_cursorPos);
    std::size_t end = m_displayedText.find('\n', static_cast<std::size_t>(p));
    if (end == std::string::npos)
        end = m_displayedText.size();
    const int endDisplay = static_cast<int>(end);
    // The last text index that still shows on the line (a wrapped line has no line feed of its own).
    const int from = lineStart();
    int best = from;
    for (int t = from; t <= toText(endDisplay); ++t)
        if (toDisplay(t) <= endDisplay)
            best = t;
    return best;
}

void UITextEdit::extendSelection(int oldCursor)
{
    if (!hasSelection())
        m_selectionReference = oldCursor;
    setSelection(m_selectionReference, m_cursorPos);
}

void UITextEdit::moveCursorTo(int pos)
{
    pos = std::clamp(pos, 0, textLength());
    if (pos == m_cursorPos)
        return;
    m_cursorPos = pos;
    m_cursorX = -1;
    update(true);
}

void UITextEdit::eraseWordBeforeCursor()
{
    std::string text = getText();
    const auto c = static_cast<std::size_t>(std::clamp(m_cursorPos, 0, textLength()));
    if (c == 0)
        return;
    std::size_t p = c;
    while (p > 0 && text[p - 1] == ' ')
        --p;
    while (p > 0 && text[p - 1] != ' ')
        --p;
    text.erase(p, c - p);
    // The cursor stays where the word was, not inside the word after it.
    m_cursorPos = static_cast<int>(p);
    m_cursorX = -1;
    setText(std::move(text));
}

void UITextEdit::insertLineBreak()
{
    if (m_cursorPos < 0)
        return;
    if (m_maxLength != 0 && getText().size() + 1 > m_maxLength)
        return;
    if (!m_validCharacters.empty() && m_validCharacters.find('\n') == std::string::npos)
        return;
    std::string text = getText();
    const std::size_t at = std::min<std::size_t>(m_cursorPos, text.size());
    text.insert(at, 1, '\n');
    m_cursorPos = static_cast<int>(at + 1);
    setText(std::move(text));
}

bool UITextEdit::onKeyText(const std::string& keyText)
{
    if (!isEditable() || keyText == std::string_view(&kDeleteByte, 1))
        return false;
    appendText(keyText);
    return true;
}

bool UITextEdit::onKeyPress(uint8_t keyCode, int32_t keyboardModifiers, int32_t autoRepeatTicks)
{
    if (callLuaField<bool>("onKeyPress", int(keyCode), keyboardModifiers, autoRepeatTicks))
        return true;
    switch (keyboardModifiers) {
        case Fw::KeyboardNoModifier: return handleNoModifierKey(keyCode);
        case Fw::KeyboardShiftModifier: return handleShiftKey(keyCode);
        case Fw::kKeyboardCtrlBits: return handleCtrlKey(keyCode);
        default: return false;
    }
}

bool UITextEdit::handleNoModifierKey(uint8_t key)
{
    switch (key) {
        case Fw::KeyDelete:
        case Fw::KeyBackspace:
            if (!isEditable())
                return false;
            if (hasSelection()) {
                deleteSelection();
                return true;
            }
            if (getText().empty())
                return false;
            removeCharacter(key == Fw::KeyDelete);
            return true;
        case Fw::KeyLeft:
        case Fw::KeyRight:
            if (isShiftNavigation())
                return false;
            clearSelection();
            moveCursorHorizontally(key == Fw::KeyRight);
            return true;
        case Fw::KeyUp:
        case Fw::KeyDown:
            if (!isMultiline() || isShiftNavigation())
                return false;
            clearSelection();
            moveCursorVertically(key == Fw::KeyUp);
            return true;
        case Fw::KeyHome:
            clearSelection();
            if (!m_displayedText.empty())
                setCursorPos(lineStart(), true);
            return true;
        case Fw::KeyEnd:
            clearSelection();
            if (!m_displayedText.empty())
                moveCursorTo(lineEnd());
            return true;
        case Fw::KeyTab:
            if (isShiftNavigation())
                return false;
            clearSelection();
            if (const UIWidgetPtr& parent = getParent())
                parent->focusNextChild(Fw::KeyboardFocusReason, true);
            return true;
        case Fw::KeyEnter:
            if (!isMultiline() || !isEditable())
                return false;
            if (hasSelection())
                deleteSelection();
            insertLineBreak();
            return true;
        default: return false;
    }
}

bool UITextEdit::handleShiftKey(uint8_t key)
{
    switch (key) {
        case Fw::KeyTab:
            if (isShiftNavigation())
                return false;
            if (const UIWidgetPtr& parent = getParent())
                parent->focusPreviousChild(Fw::KeyboardFocusReason, true);
            return true;
        case Fw::KeyHome:
        case Fw::KeyEnd: {
            if (m_displayedText.empty())
                return true;
            const int target = key == Fw::KeyHome ? lineStart() : lineEnd();
            if (isShiftNavigation()) {
                clearSelection();
            } else {
                if (!hasSelection())
                    m_selectionReference = m_cursorPos;
                setSelection(m_selectionReference, target);
            }
            setCursorPos(target, true);
            return true;
        }
        case Fw::KeyLeft:
        case Fw::KeyRight: {
            const int old = m_cursorPos;
            moveCursorHorizontally(key == Fw::KeyRight);
            if (isShiftNavigation())
                clearSelection();
            else
                extendSelection(old);
            return true;
        }
        case Fw::KeyUp:
        case Fw::KeyDown: {
            if (!isMultiline())
                return false;
            const int old = m_cursorPos;
            moveCursorVertically(key == Fw::KeyUp);
            extendSelection(old);
            return true;
        }
        default: return false;
    }
}

bool UITextEdit::handleCtrlKey(uint8_t key)
{
    switch (key) {
        case 'V': {
            if (!isEditable())
                return false;
            const std::string text = g_window.getClipboardText();
            if (hasSelection())
                deleteSelection();
            appendText(text);
            return true;
        }
        case 'X':
            if (!isEditable() || !isSelectable() || !hasSelection())
                return false;
            cut();
            return true;
        case 'C':
            if (!isSelectable() || !hasSelection())
                return false;
            copy();
            return true;
        case 'A':
            if (!isSelectable() || getText().empty())
                return false;
            setSelection(0, textLength());
            return true;
        case Fw::KeyBackspace:
            // The selection goes and the key counts as handled, so no parent acts on it as well.
            if (hasSelection()) {
                deleteSelection();
                return true;
            }
            if (getText().empty())
                return false;
            eraseWordBeforeCursor();
            return true;
        default: return false;
    }
}

bool UITextEdit::onMousePress(const Point& mousePos, uint8_t button)
{
    if (UIWidget::onMousePress(mousePos, button))
        return true;
    if (button != Fw::MouseLeftButton)
        return false;
    const int pos = getTextPos(mousePos);
    if (pos < 0)
        return true;
    if (!isSelectable()) {
        setCursorPos(pos, false);
    } else if (shiftHeld()) {
        if (!hasSelection())
            m_selectionReference = m_cursorPos;
        setCursorPos(pos, false);
        setSelection(m_selectionReference, pos);
    } else {
        setCursorPos(pos, false);
        m_selectionReference = pos;
        setSelection(pos, pos);
    }
    return true;
}

bool UITextEdit::onMouseMove(const Point& mousePos, const Point& mouseMoved)
{
    if (UIWidget::onMouseMove(mousePos, mouseMoved))
        return true;
    if (!isSelectable() || !isPressed())
        return false;
    const int pos = getTextPos(mousePos);
    if (pos >= 0) {
        setSelection(m_selectionReference, pos);
        setCursorPos(pos, false);
    }
    return true;
}

bool UITextEdit::onDoubleClick(const Point& mousePos)
{
    if (callLuaField<bool>("onDoubleClick", mousePos))
        return true;
    const std::string& text = getText();
    if (!isSelectable() || text.empty())
        return false;
    const int pos = getTextPos(mousePos);
    if (pos < 0)
        return false;
    const auto at = static_cast<std::size_t>(pos >= textLength() ? textLength() - 1 : pos);
    const ByteClass kind = classOf(text[at]);
    std::size_t first = at;
    while (first > 0 && classOf(text[first - 1]) == kind)
        --first;
    std::size_t end = at + 1;
    while (end < text.size() && classOf(text[end]) == kind)
        ++end;
    const int d = static_cast<int>(first);
    const int e = static_cast<int>(end);
    if (shiftHeld()) {
        const int reference = hasSelection() ? m_selectionReference : m_cursorPos;
        const int target = static_cast<int>(at) < reference ? d : e;
        setSelection(reference, target);
        setCursorPos(target, false);
    } else {
        setSelection(d, e);
        setCursorPos(e, false);
        m_selectionReference = d;
    }
    return true;
}

void UITextEdit::onFocusChange(bool focused, uint8_t reason)
{
    if (focused) {
        if (reason == Fw::KeyboardFocusReason)
            setCursorPos(textLength(), true);
        else
            blinkCursor();
        update(true);
        // A click into the edit focuses the whole chain up to the root, so typing reaches it.
        if (isEditable() && reason == Fw::MouseFocusReason) {
            UIWidgetPtr child = static_self_cast();
            for (UIWidgetPtr parent = getParent(); parent; child = parent, parent = parent->getParent())
                parent->focusChild(child, Fw::MouseFocusReason);
        }
    } else if (isSelectable()) {
        clearSelection();
    }
    UIWidget::onFocusChange(focused, reason);
}

void UITextEdit::onHoverChange(bool hovered)
{
    if (!isChangingCursorImage())
        return;
    const std::string cursor(kTextCursor);
    if (hovered) {
        if (g_mouse.isUsingNativeCursor())
            g_window.setSystemCursor(cursor);
        else if (!g_mouse.isCursorChanged())
            m_pushedCursor = g_mouse.pushCursor(cursor);
        else if (m_pushedCursor) {
            g_mouse.popCursor(cursor);
            m_pushedCursor = false;
        }
        return;
    }
    if (g_mouse.isUsingNativeCursor()) {
        g_window.restoreMouseCursor();
    } else if (m_pushedCursor) {
        // Only the cursor this edit pushed: another's "text" cursor stays.
        g_mouse.popCursor(cursor);
        m_pushedCursor = false;
    }
}
