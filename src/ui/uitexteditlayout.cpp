// The text edit's layout (glyph coordinates, scrolling the cursor into view, the area event), the
// mapping of screen points to text indexes, vertical cursor movement and the drawing.
#include <algorithm>
#include <limits>

#include "core/clock.h"
#include "graphics/drawpoolmanager.h"
#include "ui/uitextedit.h"

namespace {

// Starting values for a line's edges. A low start loses to whatever std::max compares it with and
// a high start loses to std::min, so the first box sets the edge. Code below also tests for them
// to find an edge that was never set.
constexpr int kUnsetLow = std::numeric_limits<int>::min();
constexpr int kUnsetHigh = std::numeric_limits<int>::max();
// The cursor shows for this long after each restart, then hides until the period ends.
constexpr int64_t kCursorShownMillis = 333;
constexpr int64_t kCursorPeriodMillis = 665;

// One line of the displayed text while an algorithm works on it.
struct TextEditLine
{
    // A line's bytes are the half-open range from first up to last. As a cursor position last
    // still belongs to this line, so the two uses need different comparisons.
    std::size_t first = 0;
    // The line feed that ends the line, or the text length for the last line.
    std::size_t last = 0;
    int top = kUnsetLow;
    int bottom = kUnsetLow;
    int left = kUnsetHigh;
    int right = kUnsetLow;
    bool hasGlyphs = false;

    // Grows the line's box to take in one glyph. Left and right start at values that lose the
    // first comparison, but top starts at the lowest int and would win std::min, so hasGlyphs
    // decides whether top and bottom are replaced or merged.
    void add(const Rect& box)
    {
        top = hasGlyphs ? std::min(top, box.top()) : box.top();
        bottom = hasGlyphs ? std::max(bottom, box.bottom()) : box.bottom();
        left = std::min(left, box.left());
        right = std::max(right, box.right());
        hasGlyphs = true;
    }
};

// Splits at line feeds and returns at least one line, even for an empty text, so callers may use
// front() and back() unchecked. "ab\n" gives the ranges 0 to 2 and 3 to 3: a trailing feed opens
// an empty last line.
std::vector<TextEditLine> cutLines(const std::string& text)
{
    std::vector<TextEditLine> lines;
    lines.reserve(64);
    std::size_t first = 0;
    while (true) {
        const std::size_t end = text.find('\n', first);
        TextEditLine line;
        line.first = first;
        line.last = end == std::string::npos ? text.size() : end;
        lines.push_back(line);
        if (end == std::string::npos)
            return lines;
        first = end + 1;
    }
}

// The cast matters where char is signed: a byte above 127 would compare as a negative number and
// count as not drawable.
bool printable(char c) { return static_cast<uint8_t>(c) >= BitmapFont::kFirstDrawable; }

// The line that holds a displayed index: the first whose range holds it, else the last.
std::size_t lineOf(const std::vector<TextEditLine>& lines, std::size_t index)
{
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (lines[k].first <= index && index <= lines[k].last)
            return k;
    return lines.size() - 1;
}

} // namespace

// The form for callers outside drawing: with fromDrawing false, the layout may resize the widget,
// raise the area event and ask for a repaint.
void UITextEdit::update(bool focusCursor, bool suppressAreaEvent) { layout(focusCursor, suppressAreaEvent, false); }

// Computes everything that drawing and hit testing read: pen positions, scroll offset, draw area
// and clipped screen and texture rects. With fromDrawing set it leaves out the resize, the area
// event and the repaint, because drawSelf calls it in the middle of a draw.
void UITextEdit::layout(bool focusCursor, bool suppressAreaEvent, bool fromDrawing)
{
    const Rect& rect = layoutRect();
    const BitmapFontPtr& font = getFontPtr();
    if (!rect.isValid() || !font)
        return;
    // The cached selection boxes were measured from the old positions, so the next draw has to
    // rebuild them.
    setEditFlag(FlagSelectionStale, true);
    // Keeps the exact text the positions belong to. drawSelection indexes m_glyphsPositions
    // together with this copy, so the two have to change together.
    m_drawText = m_displayedText;

    Size box;
    font->calculateGlyphsPositions(m_drawText, getTextAlign(), m_glyphsPositions, &box);
    m_textSize = box;
    // Bytes that draw nothing get the pen position where they stand, so the selection and the
    // cursor can measure from them.
    const int lineHeight = font->getGlyphHeight();
    const int spacing = font->getGlyphSpacing().height();
    const auto& advances = font->getGlyphsAdvance();
    // Must run upwards, since an entry is derived from the one before it. With "a\n\n", an advance
    // of 7, no glyph spacing and a line height of 14, the first feed stands at (7, 0) and the
    // second at (0, 14). Other undrawn bytes take no width, so a byte after one repeats its
    // position.
    for (std::size_t i = 0; i < m_drawText.size(); ++i) {
        if (printable(m_drawText[i]))
            continue;
        if (i == 0)
            m_glyphsPositions[i] = Point();
        else if (printable(m_drawText[i - 1]))
            m_glyphsPositions[i] = m_glyphsPositions[i - 1] +
                                   Point(advances[static_cast<uint8_t>(m_drawText[i - 1])] + font->getGlyphSpacing().width(), 0);
        else if (m_drawText[i - 1] == '\n')
            m_glyphsPositions[i] = Point(0, m_glyphsPositions[i - 1].y + lineHeight + spacing);
        else
            m_glyphsPositions[i] = m_glyphsPositions[i - 1];
    }

    const int paddingX = getPaddingLeft() + getPaddingRight();
    const int paddingY = getPaddingTop() + getPaddingBottom();
    int neededWidth = box.width();
    int neededHeight = box.height();
    if (hasFlag(FlagTextHorizontalAutoResize | FlagTextVerticalAutoResize)) {
        // Here the needed size covers paddings and text offset as well as the text, because it is
        // handed to resize as the size of the whole widget.
        neededWidth = paddingX + getTextOffset().x + box.width();
        neededHeight = getTextOffset().y + paddingY + box.height();
        if (!fromDrawing) {
            // An axis without its auto-resize flag keeps its present size, and so does the width
            // of wrapped text.
            const int width = hasFlag(FlagTextHorizontalAutoResize) && !isTextWrap() ? neededWidth : rect.width();
            const int height = hasFlag(FlagTextVerticalAutoResize) ? neededHeight : rect.height();
            resize(width, height);
        }
    }

    const std::size_t drawnLength = m_drawText.size();
    // The vector grows here but isn't shrunk, so it can be longer than the text. Readers therefore
    // bound their index by the smaller of the two sizes.
    if (m_glyphsCoords.size() < drawnLength)
        m_glyphsCoords.resize(drawnLength);

    // Taken before the resets below, so that falling back to zero also counts as a change of the
    // area.
    const Point oldOffset = m_textVirtualOffset;
    const int contentWidth = rect.width() - paddingX;
    const int contentHeight = rect.height() - paddingY;
    // Text that fits along an axis has nothing to scroll there, so an offset left over from a
    // longer text is dropped.
    if (contentWidth >= neededWidth)
        m_textVirtualOffset.x = 0;
    if (contentHeight >= neededHeight)
        m_textVirtualOffset.y = 0;
    setEditFlag(FlagCursorInRange, false);

    // Where the cursor stands in the text box.
    const auto& sizes = font->getGlyphsSize();
    const std::size_t n = std::min(drawnLength, m_glyphsPositions.size());
    // Display index of the cursor; a value of n means it stands behind the last byte and there is
    // no glyph to read at j.
    const std::size_t j = std::min<std::size_t>(toDisplay(m_cursorPos), n);
    std::vector<TextEditLine> lines = cutLines(m_drawText);
    // Only the cursor line's box is needed. A line without glyphs stands below the line before it, so
    // the boxes are made from the nearest line with glyphs above it on.
    const std::size_t cursorIndex = lineOf(lines, j);
    // These boxes come from pen positions in unscrolled text coordinates, without the glyph
    // offsets, the alignment shift or the scroll offset.
    const auto fillBox = [&](TextEditLine& line) {
        for (std::size_t c = line.first; c < line.last && c < n; ++c)
            if (printable(m_drawText[c]))
                line.add(Rect(m_glyphsPositions[c], sizes[static_cast<uint8_t>(m_drawText[c])]));
    };
    std::size_t firstBox = cursorIndex;
    fillBox(lines[firstBox]);
    while (!lines[firstBox].hasGlyphs && firstBox > 0)
        fillBox(lines[--firstBox]);
    for (std::size_t k = firstBox; k <= cursorIndex; ++k) {
        TextEditLine& line = lines[k];
        const int previousBottom = k == 0 ? 0 : lines[k - 1].bottom;
        if (line.hasGlyphs) {
            if (line.top == kUnsetLow)
                line.top = previousBottom;
            if (line.bottom == kUnsetLow)
                line.bottom = line.top + lineHeight;
        } else {
            line.top = k == 0 ? 0 : previousBottom + spacing;
            line.bottom = line.top + lineHeight;
            if (line.left == kUnsetHigh)
                line.left = 0;
            if (line.right == kUnsetLow)
                line.right = line.left;
        }
    }
    const TextEditLine& cursorLine = lines[cursorIndex];
    int cursorX = cursorLine.left;
    // On a glyph the cursor takes that glyph's pen x. On a feed or at the end of the text it takes
    // the right edge of the nearest drawable byte before it on the same line. An empty line leaves
    // it at the line's left.
    if (cursorLine.hasGlyphs) {
        if (j < n && printable(m_drawText[j])) {
            cursorX = m_glyphsPositions[j].x;
        } else {
            const std::size_t from = j >= n ? n : j;
            for (std::size_t p = from; p > cursorLine.first; --p)
                if (printable(m_drawText[p - 1])) {
                    cursorX = m_glyphsPositions[p - 1].x + sizes[static_cast<uint8_t>(m_drawText[p - 1])].width();
                    break;
                }
        }
    }

    // The view scrolls within the content box, so the cursor line stays clear of the paddings.
    if (focusCursor && isAutoScroll()) {
        // Scrolls by the least that shows the line. With a content height of 100, offset 0, line
        // top 112 and line height 14, below is 112 + 14 - 100 = 26, which puts the line at the
        // lower edge.
        if (cursorLine.top < m_textVirtualOffset.y)
            m_textVirtualOffset.y = std::max(cursorLine.top, 0);
        else if (const int below = cursorLine.top + lineHeight - contentHeight - m_textVirtualOffset.y; below > 0)
            m_textVirtualOffset.y += below;
        // The last visible column is contentWidth - 1, because the cursor itself needs one pixel.
        // With a width of 80 and cursorX 95 the offset becomes 16, and the cursor lands on column
        // 79.
        if (cursorX < m_textVirtualOffset.x)
            m_textVirtualOffset.x = std::max(cursorX, 0);
        else if (const int beyond = cursorX - (contentWidth - 1) - m_textVirtualOffset.x; beyond > 0)
            m_textVirtualOffset.x += beyond;
        setEditFlag(FlagCursorInRange, true);
    } else {
        // Without scrolling, the view stays put and the flag just records whether the cursor can
        // be seen. A cursor line that overlaps the view by a single row still counts as in range.
        const bool outside = cursorX < m_textVirtualOffset.x || cursorX > m_textVirtualOffset.x + contentWidth - 1 ||
                             cursorLine.top + lineHeight - 1 < m_textVirtualOffset.y ||
                             cursorLine.top > m_textVirtualOffset.y + contentHeight - 1;
        setEditFlag(FlagCursorInRange, !outside);
    }

    bool areaChanged = m_textVirtualOffset != oldOffset;
    // Starts as the content box and is moved by the alignment shift further down. After that it
    // marks where the text begins, not where it is clipped.
    m_drawArea = Rect::fromCoords(rect.left() + getPaddingLeft(), rect.top() + getPaddingTop(),
                                  rect.right() - getPaddingRight(), rect.bottom() - getPaddingBottom());
    const Size virtualSize = m_drawArea.size();
    // The total is never smaller than the visible size, so the scroll range (total minus visible)
    // can't go negative.
    const Size totalSize(std::max(neededWidth, virtualSize.width()), std::max(neededHeight, virtualSize.height()));
    // The comparison has to come before the two members are overwritten.
    if (virtualSize != m_textVirtualSize || totalSize != m_textTotalSize)
        areaChanged = true;
    m_textVirtualSize = virtualSize;
    m_textTotalSize = totalSize;

    const Fw::AlignmentFlag align = getTextAlign();
    Point shift;
    // Space the text leaves over on an axis. With 100 rows of content and 40 needed, bottom
    // alignment shifts by 60 and centring by 30.
    const int freeHeight = virtualSize.height() - neededHeight;
    const int freeWidth = virtualSize.width() - neededWidth;
    if (Fw::alignsBottom(align))
        shift.y = freeHeight;
    else if (Fw::alignsVerticalCenter(align))
        shift.y = freeHeight / 2;
    if (Fw::alignsRight(align))
        shift.x = freeWidth;
    else if (Fw::alignsHorizontalCenter(align))
        shift.x = freeWidth / 2;
    m_drawArea.translate(shift);

    // The content box without the alignment shift. Glyphs are clipped against this one, since
    // m_drawArea has already been moved.
    const Rect content = Rect::fromCoords(rect.left() + getPaddingLeft(), rect.top() + getPaddingTop(),
                                          rect.right() - getPaddingRight(), rect.bottom() - getPaddingBottom());
    const auto& offsets = font->getGlyphsOffset();
    const auto& textures = font->getGlyphsTextureCoords();
    const Point& offset = m_textVirtualOffset;
    // Only the entries the last layout filled can hold anything: the rest are invalid already.
    const std::size_t clearEnd = std::min(m_filledCoordsEnd, m_glyphsCoords.size());
    // Relies on the filled range covering every valid entry. Code that writes to m_glyphsCoords
    // without widening the range would leave old glyphs on screen after the next layout.
    if (m_filledCoordsBegin < clearEnd)
        std::fill(m_glyphsCoords.begin() + static_cast<std::ptrdiff_t>(m_filledCoordsBegin),
                  m_glyphsCoords.begin() + static_cast<std::ptrdiff_t>(clearEnd), std::pair<Rect, Rect>());
    // An empty range to begin with: the minimum and maximum taken for each stored glyph narrow it
    // to the first and one past the last. If nothing is stored, the next layout finds nothing to
    // clear.
    m_filledCoordsBegin = drawnLength;
    m_filledCoordsEnd = 0;
    // The glyphs of a line stand at one pen height; lines entirely above or below the content are
    // skipped whole (a long text shows a few of its lines).
    int glyphTop = 0;
    // The extremes over the whole font, not over one line's glyphs. The test may let through a
    // line that turns out to be invisible, but it doesn't drop one with a visible glyph.
    int glyphBottom = 0;
    for (int code = BitmapFont::kFirstDrawable; code < BitmapFont::kGlyphCount; ++code) {
        glyphTop = std::min(glyphTop, offsets[code].y);
        glyphBottom = std::max(glyphBottom, offsets[code].y + sizes[code].height());
    }
    // The first drawable byte gives the pen height for the whole line. A line without one has
    // nothing to draw and is reported as not showing.
    const auto lineShows = [&](const TextEditLine& line) {
        std::size_t c = line.first;
        while (c < line.last && c < n && !printable(m_drawText[c]))
            ++c;
        if (c >= line.last || c >= n)
            return false;
        // Turns the pen height into a screen row: add the shift and the content's top, subtract
        // the scroll offset.
        const int top = m_glyphsPositions[c].y + shift.y + content.top() - offset.y;
        return top + glyphTop <= content.bottom() && top + glyphBottom - 1 >= content.top();
    };
    for (const TextEditLine& line : lines) {
        if (!lineShows(line))
            continue;
        for (std::size_t d = line.first; d < line.last && d < n; ++d) {
            if (!printable(m_drawText[d]))
                continue;
            const auto code = static_cast<uint8_t>(m_drawText[d]);
            // Still in text coordinates, so the first two cuts compare with the scroll offset. The
            // cuts at the bottom and right come after the move to the screen and compare with the
            // content box.
            Rect glyph(m_glyphsPositions[d] + offsets[code] + shift, sizes[code]);
            Rect texture = textures[code];
            // What is scrolled out above or left of the view is cut off.
            if (glyph.bottom() < offset.y || glyph.right() < offset.x)
                continue;
            // Screen and texture rects lose the same number of rows, which keeps the glyph
            // unstretched. With offset 20 and glyph top 15, both lose 5. The texture has to be cut
            // first, because it reads the glyph's old top.
            if (glyph.top() < offset.y) {
                texture.setTop(texture.top() + offset.y - glyph.top());
                glyph.setTop(offset.y);
            }
            if (glyph.left() < offset.x) {
                texture.setLeft(texture.left() + offset.x - glyph.left());
                glyph.setLeft(offset.x);
            }
            glyph.translate(content.left() - offset.x, content.top() - offset.y);
            if (!glyph.intersects(content))
                continue;
            // The same rule at the lower edge: a glyph ending at 108 in a content box ending at
            // 100 gives up 8 rows in both rects.
            if (glyph.bottom() > content.bottom()) {
                texture.setBottom(texture.bottom() - (glyph.bottom() - content.bottom()));
                glyph.setBottom(content.bottom());
            }
            if (glyph.right() > content.right()) {
                texture.setRight(texture.right() - (glyph.right() - content.right()));
                glyph.setRight(content.right());
            }
            m_glyphsCoords[d] = {glyph, texture};
            m_filledCoordsBegin = std::min(m_filledCoordsBegin, d);
            m_filledCoordsEnd = std::max(m_filledCoordsEnd, d + 1);
        }
    }

    // The list has one rect per displayed byte, so its indexes match the text. Bytes that aren't
    // drawn or are scrolled out keep an invalid rect.
    if (hasEventListener(EventTextClick | EventTextHover)) {
        std::vector<Rect> glyphRects(drawnLength);
        for (std::size_t d = 0; d < drawnLength; ++d)
            glyphRects[d] = m_glyphsCoords[d].first;
        updateTextEventRegions(glyphRects);
    }

    // The coordinates are ready for the draw in progress. Raising the event or asking for a
    // repaint from here would reach back into that draw.
    if (fromDrawing)
        return;
    // Comes after all members are set, so a handler that asks for the offset or sizes sees the new
    // layout.
    if (areaChanged && !suppressAreaEvent)
        onTextAreaUpdate(m_textVirtualOffset, m_textVirtualSize, m_textTotalSize);
    repaint();
}

// Maps a screen point to a text index. It picks a line by y, then a glyph by x, working on display
// indexes and converting at the end. It reads the clipped rects of the last layout, so
// scrolled-out glyphs take no part.
int UITextEdit::getTextPos(const Point& pos)
{
    if (m_displayedText.empty())
        return 0;
    const BitmapFontPtr& font = getFontPtr();
    const int lineHeight = font ? font->getGlyphHeight() : 0;
    const int spacing = font ? font->getGlyphSpacing().height() : 0;
    const std::size_t m = std::min(m_displayedText.size(), m_glyphsCoords.size());
    std::vector<TextEditLine> lines = cutLines(m_displayedText);
    const int areaTop = m_drawArea.top() - m_textVirtualOffset.y;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        TextEditLine& line = lines[k];
        for (std::size_t c = line.first; c < line.last && c < m; ++c)
            if (m_glyphsCoords[c].first.isValid())
                line.add(m_glyphsCoords[c].first);
        if (line.hasGlyphs)
            continue;
        if (k == 0) {
            line.top = areaTop;
        } else {
            int previousBottom = lines[k - 1].bottom;
            if (previousBottom < 1)
                previousBottom = (spacing + lineHeight) * static_cast<int>(k - 1) + areaTop;
            line.top = previousBottom + spacing;
        }
        line.bottom = line.top + lineHeight;
        line.left = line.right = m_drawArea.left();
    }

    // Points above the first line give the start of the text and points below the last line its
    // end, whatever their x.
    if (pos.y < lines.front().top)
        return 0;
    if (pos.y > lines.back().bottom)
        return textLength();

    std::size_t found = lines.size() - 1;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].top <= pos.y && pos.y <= lines[k].bottom) {
            found = k;
            break;
        }
        // A point in the gap between two lines goes to the nearer one, and a tie goes to the
        // upper. With a bottom of 20 and the next top at 26, y 23 picks the upper line and y 24
        // the lower.
        if (k + 1 < lines.size() && pos.y > lines[k].bottom && pos.y < lines[k + 1].top) {
            found = lines[k + 1].top - pos.y < pos.y - lines[k].bottom ? k + 1 : k;
            break;
        }
    }
    const TextEditLine& line = lines[found];

    std::size_t display = line.first;
    if (!line.hasGlyphs || pos.x <= line.left) {
        display = line.first;
    } else if (pos.x < line.right) {
        // Takes the first visible glyph whose right edge lies beyond the point. The result is the
        // index in front of the glyph that was hit, even when the point is in its right half.
        std::size_t lastValid = line.first;
        bool foundGlyph = false;
        for (std::size_t c = line.first; c < line.last && c < m; ++c) {
            const Rect& glyph = m_glyphsCoords[c].first;
            if (!glyph.isValid())
                continue;
            lastValid = c;
            if (glyph.right() > pos.x) {
                display = c;
                foundGlyph = true;
                break;
            }
        }
        if (!foundGlyph)
            display = lastValid;
    } else {
        if (found == lines.size() - 1 && line.last == m_displayedText.size())
            return textLength();
        // The end of the line: the last text index that still shows on it.
        const int from = toText(static_cast<int>(std::max(line.last, line.first + 1) - 1));
        const int to = toText(static_cast<int>(line.last));
        // Right of the line's end the cursor belongs before the feed. Several text indexes may lie
        // between the two bounds, and the highest one that doesn't map past the feed wins; going
        // further would put the cursor on the next line.
        int best = from;
        for (int t = from; t <= to; ++t)
            if (toDisplay(t) <= static_cast<int>(line.last))
                best = t;
        return best;
    }
    return toText(static_cast<int>(display));
}

// Moves the cursor one displayed line while aiming for a remembered screen column. It depends on
// the glyph rects of the last layout.
void UITextEdit::moveCursorVertically(bool up)
{
    const BitmapFontPtr& font = getFontPtr();
    const int lineHeight = font ? font->getGlyphHeight() : 0;
    const int spacing = font ? font->getGlyphSpacing().height() : 0;
    const std::size_t m = std::min(m_displayedText.size(), m_glyphsCoords.size());
    const std::size_t d = static_cast<std::size_t>(toDisplay(m_cursorPos));
    // -1 means that no column is remembered. The value isn't cleared here, so a series of moves
    // keeps its column even when it passes through a short line.
    if (m_cursorX == -1) {
        if (d < m && m_glyphsCoords[d].first.isValid())
            m_cursorX = m_glyphsCoords[d].first.left();
        else if (d > 0 && d - 1 < m && m_glyphsCoords[d - 1].first.isValid())
            m_cursorX = m_glyphsCoords[d - 1].first.right();
        else
            m_cursorX = layoutRect().left() + getPaddingLeft();
    }

    std::vector<TextEditLine> lines = cutLines(m_displayedText);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        TextEditLine& line = lines[k];
        for (std::size_t c = line.first; c < line.last && c < m; ++c)
            if (m_glyphsCoords[c].first.isValid())
                line.add(m_glyphsCoords[c].first);
        // Gives a line without visible glyphs a left edge, which becomes the single entry in edges
        // if that line is the target.
        if (!line.hasGlyphs) {
            line.top = m_drawArea.top() - m_textVirtualOffset.y + (spacing + lineHeight) * static_cast<int>(k);
            line.bottom = line.top + lineHeight;
            line.left = line.right = m_drawArea.left();
        }
    }
    std::size_t current = 0;
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (lines[k].first <= d && d <= lines[k].last) {
            current = k;
            break;
        }

    // Clamps to the text and does nothing if the cursor wouldn't move. Otherwise the update
    // scrolls the new position into view, which also refills the glyph rects, so this comes last
    // on each path.
    const auto moveTo = [this](int pos) {
        pos = std::clamp(pos, 0, textLength());
        if (pos == m_cursorPos)
            return;
        m_cursorPos = pos;
        update(true);
    };
    // With no line above, moving up goes to the start of the text; moving down from the last line
    // goes to its end.
    if (up && current == 0) {
        moveTo(0);
        return;
    }
    if (!up && current + 1 >= lines.size()) {
        moveTo(textLength());
        return;
    }
    const TextEditLine& target = lines[up ? current - 1 : current + 1];
    // The candidate columns: the left of the line, then the right edge of each visible glyph. An
    // edge's index is later added to target.first.
    std::vector<int> edges{target.left};
    for (std::size_t c = target.first; c < target.last && c < m; ++c)
        if (m_glyphsCoords[c].first.isValid())
            edges.push_back(m_glyphsCoords[c].first.right());

    std::size_t k = edges.size() >= 2 ? edges.size() - 2 : 0;
    // Chooses the edge closest to the column. With edges 10, 17, 24, 31 and a column of 22 the
    // distances are 12, 5 and 2, so index 2 wins.
    if (m_cursorX < edges.back()) {
        std::size_t kept = 0;
        int best = std::abs(edges[0] - m_cursorX);
        for (std::size_t e = 0; e < edges.size(); ++e) {
            const int distance = std::abs(edges[e] - m_cursorX);
            if (distance < best) {
                best = distance;
                kept = e;
            }
            // Edges further right than this one are only farther away, so the search can stop.
            if (edges[e] > m_cursorX)
                break;
        }
        if (kept + 1 != edges.size())
            k = kept;
    }
    const int display = std::clamp(static_cast<int>(target.first + k), 0, static_cast<int>(m));
    int pos = toText(display);
    // A negative result from toText is taken as the end of the text.
    if (pos < 0)
        pos = textLength();
    moveTo(pos);
}

// Paints in a fixed order, back to front: the widget's own parts, text or placeholder, underline,
// selection, cursor. Later parts cover earlier ones.
void UITextEdit::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolType::FOREGROUND)
        return;
    const Rect& rect = layoutRect();
    drawBackground(rect);
    drawBorder(rect);
    drawImage(rect);
    drawIcon(rect);

    const BitmapFontPtr& font = getFontPtr();
    // drawSelection and drawCursor use the font without checking it, so they depend on this
    // return.
    if (!font || !font->getTexture())
        return;
    const TexturePtr& texture = font->getTexture();
    const void* atlas = nullptr;
    Point atlasOffset;
    // Atlas and offset stay empty while the texture has no ready placement. The pointer serves
    // here as an identity to compare and isn't dereferenced.
    if (const DrawPool* pool = g_drawPool.getCurrentPool(); pool && pool->getAtlas()) {
        DrawPoolAtlas::Placement placement;
        if (pool->getAtlas()->getReadyPlacement(*texture, placement)) {
            atlas = placement.layerTexture;
            atlasOffset = placement.offset;
        }
    }
    // A changed placement triggers a fresh layout before any glyph is queued. It keeps the scroll
    // position and raises no event.
    if (atlas != m_cachedAtlas || atlasOffset != m_cachedAtlasOffset) {
        m_cachedAtlas = atlas;
        m_cachedAtlasOffset = atlasOffset;
        layout(false, true, true);
    }

    // Must be read after the possible layout above, which sets the flag again. It is cleared even
    // when nothing is selected, so code that changes the selection later has to set it itself.
    const bool stale = hasEditFlag(FlagSelectionStale);
    setEditFlag(FlagSelectionStale, false);
    const std::size_t n = std::min(m_displayedText.size(), m_glyphsCoords.size());

    if (n == 0 && !m_placeholder.empty() && m_placeholderColor.a() != 0 && m_placeholderFont)
        m_placeholderFont->calculateDrawTextCoords(m_placeholder, m_drawArea, m_placeholderColor, m_placeholderAlign);

    const Color& textColor = getColor();
    if (textColor.a() != 0) {
        // One pass over glyphs and colour runs together, which needs the runs sorted by their
        // first index. With runs starting at 0 and 5, index 4 uses the first and index 5 the
        // second.
        std::size_t run = 0;
        for (std::size_t j = 0; j < n; ++j) {
            const auto& [screen, source] = m_glyphsCoords[j];
            if (!screen.isValid() || !source.isValid())
                continue;
            while (run + 1 < m_drawColorRuns.size() && static_cast<std::size_t>(m_drawColorRuns[run + 1].first) <= j)
                ++run;
            // Bytes before the first run, or a text without runs, get the plain text colour.
            const bool inRun = !m_drawColorRuns.empty() && static_cast<std::size_t>(m_drawColorRuns[run].first) <= j;
            g_drawPool.addTexturedRect(screen, texture, source, inRun ? m_drawColorRuns[run].second : textColor);
        }
    }
    if (!m_underlineCoords->isEmpty())
        g_drawPool.addTexturedCoordsBuffer(nullptr, m_underlineCoords, textColor);

    if (hasSelection())
        drawSelection(stale, n);
    drawCursor(n);
}

// Paints the selection over the text already drawn. Boxes and glyphs are cached and rebuilt when
// stale, so a redraw without a new layout just queues them again.
void UITextEdit::drawSelection(bool stale, std::size_t n)
{
    const BitmapFontPtr& font = getFontPtr();
    const int lineHeight = font->getGlyphHeight();
    // Both ends are capped at n, which keeps the index into m_glyphsCoords in bounds. A selection
    // made backwards is put in order by the swap.
    int a = std::min<int>(toDisplay(m_selectionStart), static_cast<int>(n));
    int b = std::min<int>(toDisplay(m_selectionEnd), static_cast<int>(n));
    if (b < a)
        std::swap(a, b);
    if (stale) {
        m_selectedGlyphsCoords.clear();
        m_selectionRects.clear();
        const Rect& rect = layoutRect();
        const Rect content = Rect::fromCoords(rect.left() + getPaddingLeft(), rect.top() + getPaddingTop(),
                                              rect.right() - getPaddingRight(), rect.bottom() - getPaddingBottom());
        const auto& offsets = font->getGlyphsOffset();
        const auto& sizes = font->getGlyphsSize();
        // Positions belong to the text of the last layout, so the bound comes from m_drawText
        // rather than from the displayed text.
        const std::size_t positions = std::min(m_glyphsPositions.size(), m_drawText.size());
        for (int d = a; d < b; ++d) {
            const std::size_t D = static_cast<std::size_t>(d);
            if (m_glyphsCoords[D].first.isValid())
                m_selectedGlyphsCoords.push_back(m_glyphsCoords[D]);
            if (D >= positions)
                continue;
            const auto code = static_cast<uint8_t>(m_drawText[D]);
            const int x0 = m_glyphsPositions[D].x + offsets[code].x + m_drawArea.left() - m_textVirtualOffset.x;
            int width = 0;
            const bool nextOnRow = D + 1 < positions && m_glyphsPositions[D + 1].y == m_glyphsPositions[D].y &&
                                   code != '\n';
            // Reaches to where the next glyph on the row starts, so neighbouring boxes meet
            // without a gap. A glyph at 10 with offset 1 followed by one at 18 with offset 0 gives
            // 18 - 11 = 7.
            const int toNext = nextOnRow ? m_glyphsPositions[D + 1].x + offsets[static_cast<uint8_t>(m_drawText[D + 1])].x -
                                               (m_glyphsPositions[D].x + offsets[code].x)
                                         : 0;
            if (toNext != 0) {
                width = toNext;
            } else if (code == '\n') {
                // A selected feed gets a narrow box, 4 pixels for a line height of 16, so that a
                // selected empty line still shows.
                width = lineHeight / 4;
            } else if (code >= BitmapFont::kFirstDrawable) {
                // The last glyph on a row has no neighbour to measure to, so its own extent
                // counts. A space is widened to at least a quarter of the line height.
                width = offsets[code].x + sizes[code].width();
                if (m_glyphsCoords[D].first.isValid())
                    width = std::max(width, m_glyphsCoords[D].first.right() - x0 + 1);
                if (code == ' ')
                    width = std::max(width, lineHeight / 4);
            } else {
                continue;
            }
            const Rect background(Point(x0, m_glyphsPositions[D].y + m_drawArea.top() - m_textVirtualOffset.y),
                                  Size(width, lineHeight));
            // Unlike the glyph rects, these boxes come from raw pen positions and haven't been
            // clipped yet.
            const Rect kept = background.intersection(content);
            if (kept.isValid())
                m_selectionRects.push_back(kept);
        }
    }
    // All boxes go before all glyphs; drawn in pairs, a box could cover part of the glyph before
    // it.
    for (const Rect& background : m_selectionRects)
        g_drawPool.addFilledRect(background, m_selectionBackgroundColor);
    for (const auto& [screen, source] : m_selectedGlyphsCoords)
        g_drawPool.addTexturedRect(screen, font->getTexture(), source, m_selectionColor);
}

void UITextEdit::drawCursor(std::size_t n)
{
    if (!isExplicitlyEnabled() || !isCursorVisible() || !isCursorInRange() || !isActive())
        return;
    const int64_t now = g_clock.millis();
    const int64_t elapsed = now - m_cursorTicks;
    // Visible up to 333 ms, hidden after that. The first call past 665 ms restarts the period but
    // still draws nothing, so the cursor returns on the following draw.
    if (elapsed > kCursorShownMillis) {
        if (elapsed > kCursorPeriodMillis)
            m_cursorTicks = now;
        return;
    }

    const BitmapFontPtr& font = getFontPtr();
    const int lineHeight = font->getGlyphHeight();
    const int spacing = font->getGlyphSpacing().height();
    const auto& offsets = font->getGlyphsOffset();
    const std::size_t d = std::min<std::size_t>(toDisplay(m_cursorPos), n);
    std::vector<TextEditLine> lines = cutLines(m_displayedText);
    for (TextEditLine& line : lines)
        for (std::size_t c = line.first; c < line.last && c < n; ++c) {
            const Rect& screen = m_glyphsCoords[c].first;
            if (!screen.isValid())
                continue;
            // Taking the glyph's offset off its top gives the line's own top: a glyph at row 53
            // with offset 3 gives 50. This keeps the cursor at one height beside tall and low
            // letters.
            const int top = screen.top() - offsets[static_cast<uint8_t>(m_displayedText[c])].y;
            line.top = line.hasGlyphs ? std::min(line.top, top) : top;
            line.bottom = line.hasGlyphs ? std::max(line.bottom, top + lineHeight) : top + lineHeight;
            line.left = std::min(line.left, screen.left());
            line.right = std::max(line.right, screen.right());
            line.hasGlyphs = true;
        }
    const Rect& rect = layoutRect();
    for (std::size_t k = 0; k < lines.size(); ++k) {
        TextEditLine& line = lines[k];
        if (!line.hasGlyphs) {
            if (k == 0) {
                // An empty first line stands one line above the first line that has glyphs.
                const auto later = std::find_if(lines.begin() + 1, lines.end(), [](const TextEditLine& l) { return l.hasGlyphs; });
                if (later != lines.end()) {
                    const int steps = static_cast<int>(later - lines.begin());
                    line.top = later->top - steps * (lineHeight + spacing);
                } else {
                    line.top = m_drawArea.top();
                }
            } else {
                // Uses the finished bottom of the line above, so the loop has to run from the top.
                line.top = lines[k - 1].bottom + spacing;
            }
            line.bottom = line.top + lineHeight;
        }
        if (line.left == kUnsetHigh)
            line.left = rect.left() + getPaddingLeft();
        if (line.right == kUnsetLow)
            line.right = line.left;
    }
    const TextEditLine& line = lines[lineOf(lines, d)];
    // Tries the left of the glyph at the cursor, then the right of the one before it. Right after
    // a feed the byte before has no valid rect, so on an empty line the line's left remains.
    int x = line.left;
    if (d < n && m_glyphsCoords[d].first.isValid())
        x = m_glyphsCoords[d].first.left();
    else if (d > 0 && d - 1 < n && m_glyphsCoords[d - 1].first.isValid())
        x = m_glyphsCoords[d - 1].first.right();
    // Both ends are inclusive: a cursor at the edge of the selection takes the selection colour
    // too.
    const bool inSelection = hasSelection() && m_selectionStart <= m_cursorPos && m_cursorPos <= m_selectionEnd;
    // The same x on both sides makes a bar one pixel wide, and the - 1 makes it exactly lineHeight
    // rows tall, as these coordinates include both ends.
    g_drawPool.addFilledRect(Rect::fromCoords(x, line.top, x, line.top + lineHeight - 1),
                             inSelection ? m_selectionColor : getColor());
}
