// A text laid out once and drawn many times: it keeps its glyph positions and the finished
// coordinates of the last rectangle, so a frame in which nothing changed costs one pool entry.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/color.h"
#include "core/point.h"
#include "core/rect.h"
#include "core/size.h"
#include "graphics/coordsbuffer.h"
#include "text/alignment.h"
#include "text/bitmapfont.h"

// No lock: owners change it on the logic thread while the pool that draws it is not being prepared,
// and one preparation task at a time draws it.
class CachedText
{
public:
    CachedText();

    // Draws into the calling thread's current draw pool.
    void draw(const Rect& rect, const Color& color);

    // Lays the text out again (when a font is set) and forgets the last rectangle.
    void update();

    // Each stores only a changed value, then runs update.
    void setText(std::string_view text);
    void setFont(const BitmapFontPtr& font);
    void setAlign(Fw::AlignmentFlag align);

    // Colour runs of owners that colour parts of the text; not read by the drawing here.
    void setColors(TextColorRuns colors) { m_textColors = std::move(colors); }
    const TextColorRuns& getColors() const { return m_textColors; }
    TextColorRuns& colors() { return m_textColors; }

    const std::string& getText() const { return m_text; }
    const BitmapFontPtr& getFont() const { return m_font; }
    Fw::AlignmentFlag getAlign() const { return m_align; }
    const Size& getTextSize() const { return m_textSize; }
    bool hasText() const { return !m_text.empty(); }
    const CoordsBufferPtr& getCoords() const { return m_textCoordsBuffer; }

private:
    // Where the font texture's ready copy was in the pool's atlas at the last fill.
    struct AtlasPlacement
    {
        bool ready = false;
        const Texture* layer = nullptr;
        Point offset;
        bool operator==(const AtlasPlacement&) const = default;
    };
    static AtlasPlacement currentPlacement(const Texture& texture);

    TextColorRuns m_textColors;
    std::vector<Point> m_glyphsPositions;
    std::string m_text;
    Size m_textSize{-1, -1};
    Rect m_textScreenCoords;
    BitmapFontPtr m_font;
    Fw::AlignmentFlag m_align = Fw::AlignCenter;
    AtlasPlacement m_atlasPlacement;
    CoordsBufferPtr m_textCoordsBuffer;
};

using CachedTextPtr = std::shared_ptr<CachedText>;
