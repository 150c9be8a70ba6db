// The editable text widget: single- and multi-line text with a cursor, a selection, masking, a
// placeholder, a maximum length and a set of valid characters, scrolled to keep the cursor in view.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/uiwidget.h"

class UITextEdit;
using UITextEditPtr = std::shared_ptr<UITextEdit>;

// Owned through a shared pointer and changed on the logic thread only; drawSelf runs on the task that
// prepares the foreground UI pool while the logic thread waits for it.
class UITextEdit : public UIWidget
{
public:
    enum Flag : uint32_t
    {
        FlagHidden = 0x1,
        FlagShiftNavigation = 0x2,
        FlagMultiline = 0x4,
        FlagCursorInRange = 0x8,
        FlagCursorVisible = 0x10,
        FlagEditable = 0x20,
        FlagChangeCursorImage = 0x40,
        FlagAutoScroll = 0x100,
        FlagSelectable = 0x200,
        FlagSelectionStale = 0x400,
    };

    UITextEdit();
    ~UITextEdit() override;

    static UITextEditPtr create() { return std::make_shared<UITextEdit>(); }

    // ---- Editing (uitextedit.cpp) ----
    // A negative position means the end of the text.
    void setCursorPos(int pos, bool focusCursor = false);
    // An end of -1 means the end of the text; the two are ordered and clamped.
    void setSelection(int start, int end);
    void selectAll() { setSelection(0, static_cast<int>(getText().size())); }
    void clearSelection() { setSelection(0, 0); }
    std::string getSelection() const;
    void setTextHidden(bool hidden);
    void setTextVirtualOffset(const Point& offset);
    void appendText(std::string text);
    void paste(const std::string& text);
    void removeCharacter(bool right);
    void deleteSelection();
    void del(bool right);
    // The selection, also put on the clipboard unless the text is hidden.
    std::string copy();
    std::string cut();
    void blinkCursor();
    void moveCursorHorizontally(bool right);
    void wrapText();

    void setCursorVisible(bool visible) { setEditFlag(FlagCursorVisible, visible); }
    void setChangeCursorImage(bool enable) { setEditFlag(FlagChangeCursorImage, enable); }
    void setShiftNavigation(bool enable) { setEditFlag(FlagShiftNavigation, enable); }
    void setMultiline(bool enable) { setEditFlag(FlagMultiline, enable); }
    void setEditable(bool editable) { setEditFlag(FlagEditable, editable); }
    void setSelectable(bool selectable) { setEditFlag(FlagSelectable, selectable); }
    void setAutoScroll(bool enable) { setEditFlag(FlagAutoScroll, enable); }
    void setMaxLength(uint32_t maxLength) { m_maxLength = maxLength; }
    void setValidCharacters(const std::string& characters) { m_validCharacters = characters; }
    void setSelectionColor(const Color& color) { m_selectionColor = color; }
    void setSelectionBackgroundColor(const Color& color) { m_selectionBackgroundColor = color; }
    void setPlaceholder(const std::string& text) { m_placeholder = text; }
    void setPlaceholderColor(const Color& color) { m_placeholderColor = color; }

    int getCursorPos() const { return m_cursorPos; }
    int getSelectionStart() const { return m_selectionStart; }
    int getSelectionEnd() const { return m_selectionEnd; }
    uint32_t getMaxLength() const { return m_maxLength; }
    const Color& getSelectionColor() const { return m_selectionColor; }
    const Color& getSelectionBackgroundColor() const { return m_selectionBackgroundColor; }
    const Point& getTextVirtualOffset() const { return m_textVirtualOffset; }
    const Size& getTextVirtualSize() const { return m_textVirtualSize; }
    const Size& getTextTotalSize() const { return m_textTotalSize; }
    std::string getDisplayedText() const { return m_displayedText; }
    const std::string& getPlaceholder() const { return m_placeholder; }
    const Color& getPlaceholderColor() const { return m_placeholderColor; }
    const Rect& getDrawArea() const { return m_drawArea; }
    int getCursorX() const { return m_cursorX; }
    int getSelectionReference() const { return m_selectionReference; }
    const std::vector<int>& getTextToDisplayMap() const { return m_textToDisplay; }
    const std::vector<int>& getDisplayToTextMap() const { return m_displayToText; }
    const std::vector<std::pair<Rect, Rect>>& getGlyphsCoords() const { return m_glyphsCoords; }
    bool hasSelection() const { return m_selectionEnd - m_selectionStart > 0; }
    bool isEditable() const { return hasEditFlag(FlagEditable); }
    bool isSelectable() const { return hasEditFlag(FlagSelectable); }
    bool isCursorVisible() const { return hasEditFlag(FlagCursorVisible); }
    bool isChangingCursorImage() const { return hasEditFlag(FlagChangeCursorImage); }
    bool isTextHidden() const { return hasEditFlag(FlagHidden); }
    bool isShiftNavigation() const { return hasEditFlag(FlagShiftNavigation); }
    bool isMultiline() const { return hasEditFlag(FlagMultiline); }
    bool isAutoScroll() const { return hasEditFlag(FlagAutoScroll); }
    bool isCursorInRange() const { return hasEditFlag(FlagCursorInRange); }

    // ---- Layout and drawing (uitexteditlayout.cpp) ----
    // Lays the displayed text out; with focusCursor the view scrolls to the cursor.
    void update(bool focusCursor = false, bool suppressAreaEvent = false);
    // The text index under a screen point.
    int getTextPos(const Point& pos);
    void moveCursorVertically(bool up);
    void drawSelf(DrawPoolType drawPane) override;

    void updateText() override;
    bool isTextEdit() const override { return true; }
    virtual void onTextAreaUpdate(const Point& offset, const Size& visibleSize, const Size& totalSize);

    // ---- Input (uitexteditinput.cpp) ----
    void onHoverChange(bool hovered) override;
    void onFocusChange(bool focused, uint8_t reason) override;
    bool onKeyText(const std::string& keyText) override;
    bool onKeyPress(uint8_t keyCode, int32_t keyboardModifiers, int32_t autoRepeatTicks) override;
    bool onMousePress(const Point& mousePos, uint8_t button) override;
    bool onMouseMove(const Point& mousePos, const Point& mouseMoved) override;
    bool onDoubleClick(const Point& mousePos) override;

    void onStyleApply(const std::string& styleName, const QXMLNodePtr& styleNode) override;
    void onGeometryChange(const Rect& oldRect, const Rect& newRect) override;

private:
    // The layout; the drawing runs it without resizing the widget, raising the area event or asking
    // for a repaint (it runs on the pool task).
    void layout(bool focusCursor, bool suppressAreaEvent, bool fromDrawing);
    bool hasEditFlag(uint32_t flag) const { return (m_editFlags & flag) != 0; }
    void setEditFlag(uint32_t flag, bool on) { m_editFlags = on ? (m_editFlags | flag) : (m_editFlags & ~flag); }
    int textLength() const { return static_cast<int>(getText().size()); }
    // The displayed index of a text index, and back; both clamp on the way in and out.
    int toDisplay(int textIndex) const;
    int toText(int displayIndex) const;
    // The first and one-past-last displayed indexes of the line that holds the cursor, as text indexes.
    int lineStart() const;
    int lineEnd() const;
    // Leaves the selection to cover from the reference where it started to the new cursor.
    void extendSelection(int oldCursor);
    void moveCursorTo(int pos);
    void eraseWordBeforeCursor();
    // The text with a line feed at the cursor (Enter in a multiline edit).
    void insertLineBreak();
    bool handleNoModifierKey(uint8_t key);
    bool handleShiftKey(uint8_t key);
    bool handleCtrlKey(uint8_t key);
    void drawSelection(bool stale, std::size_t count);
    void drawCursor(std::size_t count);

    std::string m_validCharacters;
    uint32_t m_maxLength = 0;
    Rect m_drawArea;
    Point m_textVirtualOffset;
    Size m_textVirtualSize{-1, -1};
    Size m_textTotalSize{-1, -1};
    int64_t m_cursorTicks = 0;
    uint32_t m_editFlags = FlagCursorInRange | FlagCursorVisible | FlagEditable | FlagChangeCursorImage |
                           FlagAutoScroll | FlagSelectable | FlagSelectionStale;
    int m_selectionReference = 0;
    int m_selectionStart = 0;
    int m_selectionEnd = 0;
    int m_cursorPos = 0;
    int m_cursorX = -1;
    std::vector<int> m_textToDisplay;
    std::vector<int> m_displayToText;
    Color m_selectionColor = Color::white;
    Color m_selectionBackgroundColor = Color::black;
    std::vector<std::pair<Rect, Rect>> m_glyphsCoords;
    // The entries of m_glyphsCoords the last layout made valid lie in [begin, end).
    std::size_t m_filledCoordsBegin = 0;
    std::size_t m_filledCoordsEnd = 0;
    std::vector<std::pair<Rect, Rect>> m_selectedGlyphsCoords;
    std::vector<Rect> m_selectionRects;
    std::string m_displayedText;
    std::string m_placeholder;
    Color m_placeholderColor = Color(0xa0, 0xa0, 0xa0, 0xff);
    Fw::AlignmentFlag m_placeholderAlign = Fw::AlignLeftCenter;
    BitmapFontPtr m_placeholderFont;
    const void* m_cachedAtlas = nullptr;
    Point m_cachedAtlasOffset;
    // Whether this edit pushed the "text" cursor that leaving it pops.
    bool m_pushedCursor = false;
};
