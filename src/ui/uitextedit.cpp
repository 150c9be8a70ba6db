// The text edit's state and editing: cursor, selection, insertion and deletion, the clipboard, the
// displayed (masked and wrapped) text with its index maps, and the style keys.
#include "ui/uitextedit.h"

#include <algorithm>

#include "core/clock.h"
#include "markup/qxmlnode.h"
#include "platform/platformwindow.h"
#include "script/luaeventcalls.h"
#include "text/fontmanager.h"

namespace {

constexpr std::string_view kTabAsBlanks = "    ";

int clampIndex(int index, int size) { return std::clamp(index, 0, std::max(size, 0)); }

} // namespace

UITextEdit::UITextEdit()
{
    m_cursorTicks = g_clock.millis();
    m_placeholderFont = g_fonts.getDefaultWidgetFont();
    setTextAlign(Fw::AlignTopLeft);
    setFontScale(1.0f);
    repaint();
}

UITextEdit::~UITextEdit() = default;

int UITextEdit::toDisplay(int textIndex) const
{
    const int index = clampIndex(textIndex, textLength());
    if (m_textToDisplay.empty())
        return clampIndex(index, static_cast<int>(m_displayedText.size()));
    const int mapped = m_textToDisplay[std::min<std::size_t>(index, m_textToDisplay.size() - 1)];
    return clampIndex(mapped, static_cast<int>(m_displayedText.size()));
}

int UITextEdit::toText(int displayIndex) const
{
    const int index = clampIndex(displayIndex, static_cast<int>(m_displayedText.size()));
    if (m_displayToText.empty())
        return clampIndex(index, textLength());
    const int mapped = m_displayToText[std::min<std::size_t>(index, m_displayToText.size() - 1)];
    return clampIndex(mapped, textLength());
}

void UITextEdit::setCursorPos(int pos, bool focusCursor)
{
    if (pos < 0)
        pos = textLength();
    if (pos == m_cursorPos)
        return;
    m_cursorPos = clampIndex(pos, textLength());
    m_cursorX = -1;
    update(focusCursor);
}

void UITextEdit::setSelection(int start, int end)
{
    if (start == m_selectionStart && end == m_selectionEnd)
        return;
    if (end == -1)
        end = textLength();
    if (end < start)
        std::swap(start, end);
    m_selectionStart = clampIndex(start, textLength());
    m_selectionEnd = clampIndex(end, textLength());
    setEditFlag(FlagSelectionStale, true);
    repaint();
}

std::string UITextEdit::getSelection() const
{
    if (!hasSelection())
        return {};
    return getText().substr(m_selectionStart, m_selectionEnd - m_selectionStart);
}

void UITextEdit::setTextHidden(bool hidden)
{
    if (hidden == isTextHidden())
        return;
    setEditFlag(FlagHidden, hidden);
    updateText();
}

void UITextEdit::setTextVirtualOffset(const Point& offset)
{
    m_textVirtualOffset = offset;
    update(false);
}

void UITextEdit::appendText(std::string text)
{
    if (hasSelection())
        deleteSelection();
    if (m_cursorPos < 0)
        return;
    if (!isMultiline())
        std::replace(text.begin(), text.end(), '\n', ' ');
    std::erase(text, '\r');
    for (std::size_t tab = text.find('\t'); tab != std::string::npos; tab = text.find('\t', tab + kTabAsBlanks.size()))
        text.replace(tab, 1, kTabAsBlanks);
    if (text.empty())
        return;
    // A refused insertion changes nothing: it is never cut to fit.
    if (m_maxLength != 0 && getText().size() + text.size() > m_maxLength)
        return;
    if (!m_validCharacters.empty() && text.find_first_not_of(m_validCharacters) != std::string::npos)
        return;
    std::string newText = getText();
    const std::size_t at = std::min<std::size_t>(m_cursorPos, newText.size());
    newText.insert(at, text);
    m_cursorPos = static_cast<int>(at + text.size());
    setText(std::move(newText));
}

void UITextEdit::paste(const std::string& text)
{
    if (hasSelection())
        deleteSelection();
    appendText(text);
}

void UITextEdit::removeCharacter(bool right)
{
    std::string text = getText();
    if (text.empty())
        return;
    if (m_cursorPos >= static_cast<int>(text.size())) {
        // Delete at the end has nothing after the cursor; Backspace takes the last character.
        if (right)
            return;
        text.pop_back();
        m_cursorPos = static_cast<int>(text.size());
    } else if (right) {
        text.erase(static_cast<std::size_t>(m_cursorPos), 1);
    } else if (m_cursorPos > 0) {
        text.erase(static_cast<std::size_t>(m_cursorPos - 1), 1);
        --m_cursorPos;
    } else {
        return;
    }
    setText(std::move(text));
}

void UITextEdit::deleteSelection()
{
    if (!hasSelection())
        return;
    std::string text = getText();
    const int start = m_selectionStart;
    text.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(m_selectionEnd - start));
    setCursorPos(start, true);
    setSelection(0, 0);
    setText(std::move(text));
}

void UITextEdit::del(bool right)
{
    if (hasSelection())
        deleteSelection();
    else
        removeCharacter(right);
}

std::string UITextEdit::copy()
{
    // A hidden text (a password) never leaves the edit.
    if (!hasSelection() || isTextHidden())
        return {};
    std::string selected = getSelection();
    g_window.setClipboardText(selected);
    return selected;
}

std::string UITextEdit::cut()
{
    // Without a selection there is nothing to cut, and no character is taken instead.
    if (!hasSelection() || isTextHidden())
        return {};
    std::string selected = copy();
    deleteSelection();
    return selected;
}

void UITextEdit::blinkCursor()
{
    m_cursorTicks = g_clock.millis();
    repaint();
}

void UITextEdit::moveCursorHorizontally(bool right)
{
    const int length = textLength();
    if (right)
        m_cursorPos = m_cursorPos + 1 > length ? 0 : m_cursorPos + 1;
    else
        m_cursorPos = m_cursorPos - 1 < 0 ? length : m_cursorPos - 1;
    m_cursorX = -1;
    blinkCursor();
    update(true);
}

void UITextEdit::wrapText()
{
    const BitmapFontPtr& font = getFontPtr();
    if (!font)
        return;
    const int width = layoutRect().width() - getTextOffset().x - getPaddingLeft() - getPaddingRight();
    setText(font->wrapText(getText(), width, getEffectiveTextWrapOptions()));
}

void UITextEdit::updateText()
{
    // The spans leave their markup before the displayed text and its maps are built from the text.
    if (hasEventListener(EventTextClick | EventTextHover) && m_textEvents.empty())
        collectTextEvents();
    const std::string& text = getText();
    if (textLength() < m_cursorPos)
        m_cursorPos = textLength();
    if (isSelectable()) {
        m_selectionStart = 0;
        m_selectionEnd = 0;
        setEditFlag(FlagSelectionStale, true);
    } else if (m_selectionEnd > textLength()) {
        // A selection that scripts set stays, but never past the end of a shorter text: reading it and
        // deleting it (which every key press does first) take it as a range of the text.
        m_selectionStart = std::min(m_selectionStart, textLength());
        m_selectionEnd = textLength();
        setEditFlag(FlagSelectionStale, true);
    }
    blinkCursor();

    std::string masked;
    if (isTextHidden())
        masked.assign(text.size(), '*');
    const std::string& source = isTextHidden() ? masked : text;
    const BitmapFontPtr& font = getFontPtr();
    const Rect& rect = layoutRect();
    if (isTextWrap() && rect.isValid() && font)
        m_displayedText = font->wrapText(source, rect.width() - getTextOffset().x - getPaddingLeft() - getPaddingRight(),
                                         getEffectiveTextWrapOptions());
    else
        m_displayedText = source;

    // Walks both texts together: line breaks and hyphens that wrapping put in, and blanks it dropped,
    // belong to one side only.
    const std::size_t n = source.size();
    const std::size_t m = m_displayedText.size();
    m_textToDisplay.assign(n + 1, 0);
    m_displayToText.assign(m + 1, 0);
    std::size_t i = 0;
    std::size_t j = 0;
    if (m_displayedText == source) {
        // Nothing was wrapped: both maps are the identity.
        for (std::size_t k = 0; k <= n; ++k)
            m_textToDisplay[k] = m_displayToText[k] = static_cast<int>(k);
        i = m;
        j = n;
    }
    while (i < m || j < n) {
        if (j < n)
            m_textToDisplay[j] = static_cast<int>(i);
        if (i <= m)
            m_displayToText[i] = static_cast<int>(j);
        if (i < m && j < n && m_displayedText[i] == source[j]) {
            ++i;
            ++j;
        } else if (i < m && (m_displayedText[i] == '\n' || m_displayedText[i] == '-')) {
            ++i;
        } else if (j >= n) {
            ++i;
        } else if (i >= m || (source[j] == ' ' && m_displayedText[i] != ' ')) {
            ++j;
        } else {
            ++i;
            ++j;
        }
    }
    m_textToDisplay[n] = static_cast<int>(i);
    m_displayToText[m] = static_cast<int>(j);

    // The runs move to the displayed text; runs that land on one index leave the later colour.
    m_drawColorRuns.clear();
    for (const auto& [start, color] : m_colorRuns) {
        const int index = m_textToDisplay[static_cast<std::size_t>(clampIndex(start, static_cast<int>(n)))];
        const int mapped = clampIndex(index, static_cast<int>(m));
        if (!m_drawColorRuns.empty() && m_drawColorRuns.back().first == mapped)
            m_drawColorRuns.back().second = color;
        else
            m_drawColorRuns.emplace_back(mapped, color);
    }

    update(true);
}

void UITextEdit::onTextAreaUpdate(const Point& offset, const Size& visibleSize, const Size& totalSize)
{
    callLuaField("onTextAreaUpdate", offset, visibleSize, totalSize);
}

void UITextEdit::onGeometryChange(const Rect& oldRect, const Rect& newRect)
{
    update(true);
    UIWidget::onGeometryChange(oldRect, newRect);
}

void UITextEdit::onStyleApply(const std::string& styleName, const QXMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    setFontScale(1.0f);
    for (const QXMLNodePtr& node : styleNode->children()) {
        if (!node)
            continue;
        setFontScale(1.0f);
        const std::string_view tag = node->tag();
        if (tag == "text") {
            setText(node->value());
            if (textLength() != m_cursorPos)
                setCursorPos(textLength(), true);
        } else if (tag == "text-hidden")
            setTextHidden(node->value<bool>());
        else if (tag == "shift-navigation")
            setShiftNavigation(node->value<bool>());
        else if (tag == "multiline")
            setMultiline(node->value<bool>());
        else if (tag == "max-length")
            setMaxLength(static_cast<uint32_t>(node->value<int>()));
        else if (tag == "editable")
            setEditable(node->value<bool>());
        else if (tag == "selectable")
            setSelectable(node->value<bool>());
        else if (tag == "selection-color")
            setSelectionColor(node->value<Color>());
        else if (tag == "selection-background-color")
            setSelectionBackgroundColor(node->value<Color>());
        else if (tag == "selection") {
            const Point selection = node->value<Point>();
            setSelection(selection.x, selection.y);
        } else if (tag == "cursor-visible")
            setCursorVisible(node->value<bool>());
        else if (tag == "change-cursor-image")
            setChangeCursorImage(node->value<bool>());
        else if (tag == "auto-scroll")
            setAutoScroll(node->value<bool>());
        else if (tag == "placeholder")
            setPlaceholder(node->value());
        else if (tag == "placeholder-color")
            setPlaceholderColor(node->value<Color>());
        else if (tag == "placeholder-align")
            m_placeholderAlign = Fw::translateAlignment(node->value());
        else if (tag == "placeholder-font")
            m_placeholderFont = g_fonts.getFont(node->value());
    }

    // A multiline edit grows downwards: it is always top-aligned.
    const Fw::AlignmentFlag align = getTextAlign();
    if (isMultiline() && (align & (Fw::AlignBottom | Fw::AlignVerticalCenter)) != 0) {
        const int start = m_selectionStart;
        const int end = m_selectionEnd;
        setTextAlign(static_cast<Fw::AlignmentFlag>((align & ~(Fw::AlignBottom | Fw::AlignVerticalCenter)) |
                                                    Fw::AlignTop));
        updateText();
        m_selectionStart = start;
        m_selectionEnd = end;
    }
}
