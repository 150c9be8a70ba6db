// Cached texts: layout when text, font or alignment change; coordinates when the rectangle or the
// font texture's place in the pool's atlas change; one pool entry per draw.
#include "text/cachedtext.h"

#include "graphics/drawpoolmanager.h"

// Splits the cost of a text in two: update lays out the glyphs when text, font or alignment
// changes, and draw turns them into coordinates for a rectangle. The two meet in
// m_textScreenCoords, the rectangle of the last fill, which is set back to a default Rect to make
// the next draw fill again. The buffer is created once and refilled in place.
CachedText::CachedText() : m_textCoordsBuffer(std::make_shared<CoordsBuffer>()) {}

CachedText::AtlasPlacement CachedText::currentPlacement(const Texture& texture)
{
    AtlasPlacement current;
    const DrawPool* pool = g_drawPool.getCurrentPool();
    if (!pool || !pool->getAtlas())
        return current;
    DrawPoolAtlas::Placement placement;
    if (pool->getAtlas()->getReadyPlacement(texture, placement)) {
        current.ready = true;
        current.layer = placement.layerTexture;
        current.offset = placement.offset;
    }
    return current;
}

void CachedText::draw(const Rect& rect, const Color& color)
{
    if (!m_font)
        return;
    const TexturePtr& texture = m_font->getTexture();

    if (texture) {
        const AtlasPlacement placement = currentPlacement(*texture);
        // A font texture that moved in the atlas, or became ready there, makes the stored
        // coordinates stale even for an unchanged rectangle, so the rectangle is forgotten to
        // reach the refill below.
        if (!(placement == m_atlasPlacement)) {
            m_atlasPlacement = placement;
            m_textScreenCoords = Rect();
        }
    }

    if (rect != m_textScreenCoords) {
        m_textScreenCoords = rect;
        m_font->fillTextCoords(*m_textCoordsBuffer, m_text, m_textSize, m_align, rect, m_glyphsPositions);
    }

    g_drawPool.addTexturedCoordsBuffer(texture, m_textCoordsBuffer, color);
}

void CachedText::update()
{
    if (m_font)
        m_font->calculateGlyphsPositions(m_text, m_align, m_glyphsPositions, &m_textSize);
    m_textScreenCoords = Rect();
}

void CachedText::setText(std::string_view text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void CachedText::setFont(const BitmapFontPtr& font)
{
    if (font == m_font)
        return;
    m_font = font;
    update();
}

void CachedText::setAlign(Fw::AlignmentFlag align)
{
    if (align == m_align)
        return;
    m_align = align;
    update();
}
