// Layout of byte texts in a bitmap font: pen positions, box sizes, placement in a rectangle, clipping,
// and the two ways glyphs reach a draw pool.
#include "text/bitmapfont.h"

#include <algorithm>

#include "graphics/drawpoolmanager.h"

namespace {

// Per-thread scratch, so layout on the logic thread and the preparation tasks needs no lock and no
// allocation once warm.
thread_local std::vector<int> t_lineWidths;
// Scratch shared by calculateTextRectSize and calculateDrawTextCoords: the next layout on the same
// thread overwrites it, so no reference to it may be kept past the call.
thread_local std::vector<Point> t_drawPositions;
thread_local std::vector<std::pair<Rect, Rect>> t_glyphRects;

// The shift of a box of boxSize inside a rectangle of rect's size for the alignment.
Point alignmentShift(const Rect& rect, const Size& boxSize, Fw::AlignmentFlag align)
{
    // A box larger than the rectangle gives a negative shift: a box 140 wide centred in 100 starts
    // at -20, and clipGlyphRect later cuts what hangs out.
    Point shift;
    if (Fw::alignsRight(align))
        shift.x = rect.width() - boxSize.width();
    else if (Fw::alignsHorizontalCenter(align))
        shift.x = (rect.width() - boxSize.width()) / 2;
    if (Fw::alignsBottom(align))
        shift.y = rect.height() - boxSize.height();
    else if (Fw::alignsVerticalCenter(align))
        shift.y = (rect.height() - boxSize.height()) / 2;
    return shift;
}

} // namespace

BitmapFont::BitmapFont(std::string name) : m_name(std::move(name))
{
    m_glyphsTextureCoords.fill(Rect());
    m_glyphsSize.fill(Size(-1, -1));
    m_glyphsOffset.fill(Point());
    m_glyphsAdvance.fill(0);
}

// The code needs no range check: a byte cannot exceed 255 and every table has 256 entries.
void BitmapFont::setGlyph(uint8_t code, const Rect& textureCoords, const Size& size, const Point& offset, int advance)
{
    m_glyphsTextureCoords[code] = textureCoords;
    m_glyphsSize[code] = size;
    m_glyphsOffset[code] = offset;
    m_glyphsAdvance[code] = advance;
}

void BitmapFont::applyFixedGlyphs()
{
    // Copies the glyph height as it is now, so the height must be set before this call.
    m_glyphsSize[kLineBreak] = Size(1, m_glyphHeight);
    m_glyphsAdvance[kLineBreak] = 0;
    m_glyphsSize[kDelete].setWidth(1);
    m_glyphsAdvance[kDelete] = 1;
}

void BitmapFont::calculateGlyphsPositions(std::string_view text, Fw::AlignmentFlag align,
                                          std::vector<Point>& glyphsPositions, Size* textBoxSize) const
{
    const std::size_t length = text.size();
    // An empty text still takes the height of one line, so its box is as tall as that of a text
    // without line breaks.
    if (textBoxSize && length == 0) {
        *textBoxSize = Size(0, m_yOffset + m_glyphHeight);
        return;
    }

    // Grown as a vector grows (to the length, or twice its room), never shrunk: a widget's list holds
    // room for its own text, not a page's worth, while a text drawn every frame allocates nothing once
    // it has grown.
    if (glyphsPositions.size() < length)
        glyphsPositions.resize(length);

    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    // Left-aligned text without a box request skips the measuring pass, since every line then
    // starts at 0.
    const bool measure = (align & (Fw::AlignRight | Fw::AlignHorizontalCenter)) != 0 || textBoxSize;
    std::vector<int>& lineWidths = t_lineWidths;
    lineWidths.clear();
    int boxWidth = 0;
    if (measure) {
        int lineWidth = 0;
        for (std::size_t i = 0; i < length; ++i) {
            const uint8_t code = bytes[i];
            if (code == kLineBreak) {
                lineWidths.push_back(lineWidth);
                boxWidth = std::max(boxWidth, lineWidth);
                lineWidth = 0;
                continue;
            }
            if (code < kFirstDrawable)
                continue;
            // With advances of 8 and 8 and a spacing of 1, a two-glyph line is 8 + 1 + 8 = 17
            // wide.
            lineWidth += m_glyphsAdvance[code];
            // Spacing separates glyphs; it is not part of the line after its last glyph.
            if (i + 1 < length && bytes[i + 1] != kLineBreak)
                lineWidth += m_glyphSpacing.width();
        }
        // The last line has no break to close it. Pushing it here gives one entry more than there
        // are breaks, which the lookups by line number below rely on, also for empty text or a
        // trailing break.
        lineWidths.push_back(lineWidth);
        boxWidth = std::max(boxWidth, lineWidth);
    }

    // Aligns a line inside the box only; alignmentShift places the box in the rectangle. A line of
    // 30 in a box of 50 starts at 10 when centred, and in a rectangle 100 wide the box adds 25,
    // giving 35, the line's own centred start.
    const auto lineStart = [&](std::size_t line) {
        if (!measure)
            return 0;
        const int width = lineWidths[line];
        if (Fw::alignsRight(align))
            return boxWidth - width;
        if (Fw::alignsHorizontalCenter(align))
            return (boxWidth - width) / 2;
        return 0;
    };

    std::size_t line = 0;
    Point pen(lineStart(0), 0);
    for (std::size_t i = 0; i < length; ++i) {
        const uint8_t code = bytes[i];
        if (code == kLineBreak) {
            pen.y += m_glyphHeight + m_glyphSpacing.height();
            pen.x = lineStart(++line);
            continue;
        }
        // The entry of a skipped byte keeps whatever an earlier text left there, so readers must
        // test the byte before they use its position.
        if (code < kFirstDrawable)
            continue;
        glyphsPositions[i] = pen;
        pen.x += m_glyphsAdvance[code] + m_glyphSpacing.width();
    }

    // At the end pen.y holds the top of the last line: with glyph height 14, line spacing 2 and
    // offset 3, two lines give 3 + 14 + 16 = 33.
    if (textBoxSize)
        *textBoxSize = Size(boxWidth, m_yOffset + m_glyphHeight + pen.y);
}

Size BitmapFont::calculateTextRectSize(std::string_view text) const
{
    Size size;
    calculateGlyphsPositions(text, Fw::AlignTopLeft, t_drawPositions, &size);
    return size;
}

bool BitmapFont::clipGlyphRect(Rect& glyph, Rect& texture, const Rect& clipRect)
{
    // Until the translate below, the clip rectangle's top-left is the origin, so the left and top
    // cuts compare with 0.
    if (glyph.bottom() < 0 || glyph.right() < 0)
        return false;
    // Glyphs are drawn unscaled, so screen and sheet lose equal pixels: a glyph top of -3 moves a
    // texture top of 40 to 43.
    if (glyph.top() < 0) {
        texture.setTop(texture.top() - glyph.top());
        glyph.setTop(0);
    }
    if (glyph.left() < 0) {
        texture.setLeft(texture.left() - glyph.left());
        glyph.setLeft(0);
    }
    glyph.translate(clipRect.topLeft());
    // By now both rectangles may have been changed, so after a false result the caller must
    // discard them.
    if (glyph.left() > clipRect.right() || glyph.right() < clipRect.left() || glyph.top() > clipRect.bottom() ||
        glyph.bottom() < clipRect.top())
        return false;
    if (glyph.bottom() > clipRect.bottom()) {
        texture.setBottom(texture.bottom() - (glyph.bottom() - clipRect.bottom()));
        glyph.setBottom(clipRect.bottom());
    }
    if (glyph.right() > clipRect.right()) {
        texture.setRight(texture.right() - (glyph.right() - clipRect.right()));
        glyph.setRight(clipRect.right());
    }
    return true;
}

void BitmapFont::calculateDrawTextCoords(std::string_view text, const Rect& screenCoords, const Color& color,
                                         Fw::AlignmentFlag align) const
{
    if (!screenCoords.isValid() || !m_texture)
        return;

    Size boxSize;
    std::vector<Point>& positions = t_drawPositions;
    calculateGlyphsPositions(text, align, positions, &boxSize);
    const Point shift = alignmentShift(screenCoords, boxSize, align);

    std::vector<std::pair<Rect, Rect>>& rects = t_glyphRects;
    rects.clear();
    rects.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto code = static_cast<uint8_t>(text[i]);
        if (!isDrawable(code))
            continue;
        Rect glyph(shift + positions[i] + m_glyphsOffset[code], m_glyphsSize[code]);
        // A copy, because clipping edits it in place and the font's table is shared between
        // threads.
        Rect texture = m_glyphsTextureCoords[code];
        if (clipGlyphRect(glyph, texture, screenCoords))
            rects.emplace_back(glyph, texture);
    }
    for (const auto& [glyph, texture] : rects)
        g_drawPool.addTexturedRect(glyph, m_texture, texture, color);
}

void BitmapFont::fillTextCoords(CoordsBuffer& coords, std::string_view text, const Size& textBoxSize,
                                Fw::AlignmentFlag align, const Rect& screenCoords,
                                const std::vector<Point>& glyphsPositions) const
{
    // Emptied before the checks, so a call that returns early leaves no glyphs of an earlier text
    // behind.
    coords.clear();
    if (!screenCoords.isValid() || !m_texture)
        return;

    // Stays at its default without a pool, an atlas or a ready copy. The offset is written into
    // the stored coordinates, so they fit only the texture placement found during this call.
    Point atlasOffset;
    if (const DrawPool* pool = g_drawPool.getCurrentPool(); pool && pool->getAtlas()) {
        DrawPoolAtlas::Placement placement;
        if (pool->getAtlas()->getReadyPlacement(*m_texture, placement))
            atlasOffset = placement.offset;
    }

    // The alignment must be the one the positions were computed with, since they already contain
    // each line's shift inside the box.
    const Point shift = alignmentShift(screenCoords, textBoxSize, align);
    // The list may be longer than the text, as it never shrinks; if it is shorter, the bytes
    // beyond it are left out.
    const std::size_t count = std::min(text.size(), glyphsPositions.size());
    for (std::size_t i = 0; i < count; ++i) {
        const auto code = static_cast<uint8_t>(text[i]);
        if (!isDrawable(code))
            continue;
        Rect glyph(shift + glyphsPositions[i] + m_glyphsOffset[code], m_glyphsSize[code]);
        Rect texture = m_glyphsTextureCoords[code];
        if (!clipGlyphRect(glyph, texture, screenCoords))
            continue;
        coords.getVertexArray().addRect(glyph);
        texture.translate(atlasOffset);
        if (texture.isValid())
            coords.getTextureCoordArray().addRect(texture);
    }
}
