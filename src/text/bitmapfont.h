// The one font type: a glyph sheet texture with per-byte glyph tables, and the text layout built on
// it (glyph positions, box sizes, alignment in a rectangle, clipping, drawing and word wrapping).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/color.h"
#include "core/point.h"
#include "core/rect.h"
#include "core/size.h"
#include "graphics/coordsbuffer.h"
#include "graphics/texture.h"
#include "text/alignment.h"
#include "text/textwrapoptions.h"

class BitmapFont;
using BitmapFontPtr = std::shared_ptr<BitmapFont>;

// Colour changes of a text: each run colours from its start index up to the next run's start.
using TextColorRuns = std::vector<std::pair<int, Color>>;

// Filled by a loader (the font manager's descriptor import or the TrueType loader) on the thread that
// loads it, then shared and never changed again: the logic thread and the draw-preparation tasks read
// it at the same time without a lock. The layout scratch lists are per thread.
class BitmapFont
{
public:
    static constexpr int kGlyphCount = 256;
    // Bytes below this never draw; of them only kLineBreak means anything.
    static constexpr uint8_t kFirstDrawable = 32;
    static constexpr uint8_t kLineBreak = '\n';
    static constexpr uint8_t kSpace = ' ';
    static constexpr uint8_t kDelete = 127;

    explicit BitmapFont(std::string name);

    // The pen position of every drawable byte relative to the box's top-left goes into
    // glyphsPositions (grown to the text length, never shrunk); the box size into textBoxSize when given.
    void calculateGlyphsPositions(std::string_view text, Fw::AlignmentFlag align, std::vector<Point>& glyphsPositions,
                                  Size* textBoxSize = nullptr) const;

    // Lays the text out in the rectangle and adds every visible glyph, clipped to it, to the calling
    // thread's current draw pool in the colour.
    void calculateDrawTextCoords(std::string_view text, const Rect& screenCoords, const Color& color,
                                 Fw::AlignmentFlag align = Fw::AlignTopLeft) const;

    // The same layout from positions and a box size computed earlier, written into the buffer (emptied
    // first). Texture rectangles are moved into the current pool's atlas when the font texture has a
    // ready copy there.
    void fillTextCoords(CoordsBuffer& coords, std::string_view text, const Size& textBoxSize, Fw::AlignmentFlag align,
                        const Rect& screenCoords, const std::vector<Point>& glyphsPositions) const;

    // Clips a glyph rectangle given relative to the clip rectangle's top-left and moves it into screen
    // coordinates; the texture rectangle loses what the glyph loses. False when nothing remains.
    static bool clipGlyphRect(Rect& glyphScreenCoords, Rect& glyphTextureCoords, const Rect& clipRect);

    // The text (UTF-8) broken into lines no wider than maxWidth pixels; colour runs, when given, move
    // with the characters inserted.
    std::string wrapText(std::string_view text, int maxWidth, const TextWrapOptions& options = {},
                         TextColorRuns* colors = nullptr) const;

    // The box a text takes with left and top alignment.
    Size calculateTextRectSize(std::string_view text) const;

    // A glyph draws when its code is above 31 and both sides of its size are non-zero.
    bool isDrawable(uint8_t code) const
    {
        return code >= kFirstDrawable && m_glyphsSize[code].width() != 0 && m_glyphsSize[code].height() != 0;
    }

    const std::string& getName() const { return m_name; }
    int getGlyphHeight() const { return m_glyphHeight; }
    int getFirstGlyph() const { return m_firstGlyph; }
    int getYOffset() const { return m_yOffset; }
    const Size& getGlyphSpacing() const { return m_glyphSpacing; }
    const TexturePtr& getTexture() const { return m_texture; }
    const std::array<Rect, kGlyphCount>& getGlyphsTextureCoords() const { return m_glyphsTextureCoords; }
    const std::array<Size, kGlyphCount>& getGlyphsSize() const { return m_glyphsSize; }
    const std::array<Point, kGlyphCount>& getGlyphsOffset() const { return m_glyphsOffset; }
    const std::array<int, kGlyphCount>& getGlyphsAdvance() const { return m_glyphsAdvance; }

    // Loaders only, before the font is shared.
    void setGlyphHeight(int height) { m_glyphHeight = height; }
    void setFirstGlyph(int firstGlyph) { m_firstGlyph = firstGlyph; }
    void setYOffset(int yOffset) { m_yOffset = yOffset; }
    void setGlyphSpacing(const Size& spacing) { m_glyphSpacing = spacing; }
    void setTexture(TexturePtr texture) { m_texture = std::move(texture); }
    void setGlyph(uint8_t code, const Rect& textureCoords, const Size& size, const Point& offset, int advance);
    std::array<Rect, kGlyphCount>& glyphsTextureCoords() { return m_glyphsTextureCoords; }
    std::array<Size, kGlyphCount>& glyphsSize() { return m_glyphsSize; }
    std::array<Point, kGlyphCount>& glyphsOffset() { return m_glyphsOffset; }
    std::array<int, kGlyphCount>& glyphsAdvance() { return m_glyphsAdvance; }
    // The fixed slots every loaded font carries: the line break (1, glyph height) with no advance, and
    // code 127 one pixel wide with advance 1.
    void applyFixedGlyphs();

private:
    // Width of one character for wrapping: the advance (or the glyph width when it has none) plus the
    // glyph spacing for one byte; the box width of the bytes for a longer UTF-8 sequence.
    int characterWidth(std::string_view bytes) const;
    int byteWidth(uint8_t code) const;

    std::string m_name;
    int m_glyphHeight = 0;
    int m_firstGlyph = 0;
    int m_yOffset = 0;
    Size m_glyphSpacing{-1, -1};
    TexturePtr m_texture;
    std::array<Rect, kGlyphCount> m_glyphsTextureCoords{};
    std::array<Size, kGlyphCount> m_glyphsSize{};
    std::array<Point, kGlyphCount> m_glyphsOffset{};
    std::array<int, kGlyphCount> m_glyphsAdvance{};
};
