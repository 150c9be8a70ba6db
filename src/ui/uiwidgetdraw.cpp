// Drawing of the widget tree into the current draw pool: clipping, rotation and opacity down the
// tree, and the widget's own background, icon, text and border (the image is in uiwidgetimage.cpp).
#include <cmath>

#include "core/eventdispatcher.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/texturemanager.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace {

// Sets the pool's draw order for one element and puts it back to the first bucket afterwards.
class DrawOrderScope
{
public:
    explicit DrawOrderScope(uint8_t order) { g_drawPool.setDrawOrder(static_cast<DrawOrder>(order)); }
    ~DrawOrderScope() { g_drawPool.resetDrawOrder(); }
    DrawOrderScope(const DrawOrderScope&) = delete;
    DrawOrderScope& operator=(const DrawOrderScope&) = delete;
};

constexpr float kDegreesToRadians = 0.017453292519943295f;
// Opacities and alphas at or below this are invisible and skip their drawing entirely.
constexpr float kInvisible = 0.003f;

} // namespace

void UIWidget::draw(const Rect& visibleRect, DrawPoolType drawPane)
{
    const bool clipping = isClipping();
    Rect oldClipRect;
    if (clipping) {
        oldClipRect = g_drawPool.getClipRect();
        g_drawPool.setClipRect(visibleRect);
    }
    const bool rotated = m_rotation != 0.0f;
    if (rotated) {
        g_drawPool.pushTransformMatrix();
        const Point center((m_rect.left() + m_rect.right()) / 2, (m_rect.top() + m_rect.bottom()) / 2);
        g_drawPool.rotate(center, m_rotation * kDegreesToRadians);
    }

    drawSelf(drawPane);

    if (!children().empty()) {
        if (clipping)
            g_drawPool.setClipRect(visibleRect.intersection(getPaddingRect()));
        drawChildren(visibleRect, drawPane);
    }

    if (rotated)
        g_drawPool.popTransformMatrix();
    if (clipping)
        g_drawPool.setClipRect(oldClipRect);
}

void UIWidget::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolType::FOREGROUND)
        return;
    if (m_backgroundColor.aF() > kInvisible)
        drawBackground(m_rect);
    drawImage(m_rect);
    drawIcon(m_rect);
    drawText(m_rect);
    drawBorder(m_rect);
}

void UIWidget::drawChildren(const Rect& visibleRect, DrawPoolType drawPane)
{
    for (const UIWidgetPtr& child : children()) {
        if (!child || !child->isExplicitlyVisible() || child->getOpacity() <= kInvisible)
            continue;
        if (child->getDisplay() == DisplayType::None || (!child->isOnHtml() && !child->getRect().isValid()))
            continue;
        Rect childVisibleRect = child->getRect().intersection(visibleRect);
        if (!childVisibleRect.isValid()) {
            if (m_overflow != OverflowType::Visible)
                continue;
            childVisibleRect = visibleRect;
        }

        // Opacity down a chain is the smallest on it, not a product.
        const float oldOpacity = g_drawPool.getOpacity();
        if (child->getOpacity() < oldOpacity)
            g_drawPool.setOpacity(child->getOpacity());

        child->draw(childVisibleRect, drawPane);

        if (g_ui.isDrawingDebugBoxes() && drawPane == DrawPoolType::FOREGROUND)
            g_drawPool.addBoundingRect(child->getRect(),
                                       child->hasState(Fw::FocusState) ? Color(255, 255, 0, 255)
                                                                       : Color(0, 255, 0, 255),
                                       1);
        g_drawPool.setOpacity(oldOpacity);
    }
}

void UIWidget::drawBackground(const Rect& screenCoords)
{
    if (m_backgroundColor.aF() <= 0.0f)
        return;
    Rect dest = screenCoords.translated(m_backgroundRect.topLeft());
    if (m_backgroundRect.isValid()) {
        dest.setRight(screenCoords.left() + m_backgroundRect.right());
        dest.setBottom(screenCoords.top() + m_backgroundRect.bottom());
    }
    const DrawOrderScope order(m_backgroundDrawOrder);
    g_drawPool.addFilledRect(dest, m_backgroundColor);
}

void UIWidget::drawBorder(const Rect& screenCoords)
{
    const DrawOrderScope order(m_borderDrawOrder);
    const Rect& r = screenCoords;
    if (m_borderWidth.top > 0)
        g_drawPool.addFilledRect(Rect::fromCoords(r.left(), r.top(), r.right(), r.top() + m_borderWidth.top - 1),
                                 m_borderColor.top);
    if (m_borderWidth.right > 0)
        g_drawPool.addFilledRect(
            Rect::fromCoords(r.right() - m_borderWidth.right + 1, r.top(), r.right(), r.bottom()), m_borderColor.right);
    if (m_borderWidth.bottom > 0)
        g_drawPool.addFilledRect(
            Rect::fromCoords(r.left(), r.bottom() - m_borderWidth.bottom + 1, r.right(), r.bottom()),
            m_borderColor.bottom);
    if (m_borderWidth.left > 0)
        g_drawPool.addFilledRect(Rect::fromCoords(r.left(), r.top(), r.left() + m_borderWidth.left - 1, r.bottom()),
                                 m_borderColor.left);
}

void UIWidget::drawIcon(const Rect& screenCoords)
{
    if (!m_icon)
        return;
    const Rect& r = screenCoords;
    Rect dest;
    if (m_iconRect.isValid()) {
        dest = Rect::fromCoords(r.left() + m_iconRect.left(), r.top() + m_iconRect.top(), r.left() + m_iconRect.right(),
                                r.top() + m_iconRect.bottom());
    } else {
        // Sizes one short of the pixel size, as the destination is built from inclusive edges.
        const int dw = m_iconClipRect.right() - m_iconClipRect.left();
        const int dh = m_iconClipRect.bottom() - m_iconClipRect.top();
        const int cx = (r.left() + r.right()) / 2 - dw / 2;
        const int cy = (r.top() + r.bottom()) / 2 - dh / 2;
        Point topLeft;
        switch (m_iconAlign) {
        case Fw::AlignNone:
        case Fw::AlignCenter: topLeft = {cx, cy}; break;
        case Fw::AlignTopLeft: topLeft = {r.left(), r.top()}; break;
        case Fw::AlignTopRight: topLeft = {r.right() - dw, r.top()}; break;
        case Fw::AlignBottomLeft: topLeft = {r.left(), r.bottom() - dh}; break;
        case Fw::AlignBottomRight: topLeft = {r.right() - dw, r.bottom() - dh}; break;
        case Fw::AlignTopCenter: topLeft = {cx, r.top()}; break;
        case Fw::AlignBottomCenter: topLeft = {cx, r.bottom() - dh}; break;
        case Fw::AlignLeftCenter: topLeft = {r.left(), cy}; break;
        case Fw::AlignRightCenter: topLeft = {r.right() - dw, cy}; break;
        default: break;
        }
        dest = Rect::fromCoords(topLeft.x, topLeft.y, topLeft.x + dw, topLeft.y + dh);
    }
    dest.translate(m_iconOffset);
    const DrawOrderScope order(m_iconDrawOrder);
    g_drawPool.addTexturedRect(dest, m_icon, m_iconClipRect, m_iconColor);
}

void UIWidget::drawText(const Rect& screenCoords)
{
    if (m_drawText.empty() || m_color.aF() == 0.0f || !m_font)
        return;
    // The rectangle is divided by the scale below: a scale a style or script set to 0, a negative
    // or a non-number value would give coordinates no integer holds.
    if (!(m_fontScale > 0.0f) || !std::isfinite(m_fontScale))
        return;
    const TexturePtr& texture = m_font->getTexture();

    // A move of the font texture in the pool's atlas invalidates the texture coordinates.
    const void* atlas = nullptr;
    Point atlasOffset;
    if (const DrawPool* pool = g_drawPool.getCurrentPool(); pool && texture && pool->getAtlas()) {
        DrawPoolAtlas::Placement placement;
        if (pool->getAtlas()->getReadyPlacement(*texture, placement)) {
            atlas = placement.layerTexture;
            atlasOffset = placement.offset;
        }
    }
    // Only the coordinates are redone: the layout may resize the widget and run scripts, which the
    // drawing (a pool worker) must never do.
    if (atlas != m_textCachedAtlas || atlasOffset != m_textCachedAtlasOffset) {
        m_textCachedAtlas = atlas;
        m_textCachedAtlasOffset = atlasOffset;
        forgetCachedText();
    }

    if (screenCoords != m_textCachedScreenCoords) {
        m_textCachedScreenCoords = screenCoords;
        Rect coords = screenCoords;
        Point offset = m_textOffset;
        if (m_fontScale != 1.0f) {
            // The pool scales everything by the font scale, so the rectangle is given unscaled.
            const float shrink = 1.0f - 1.0f / m_fontScale;
            const auto unscale = [shrink](int v) {
                const float value = static_cast<float>(v);
                return static_cast<int>(value - value * shrink);
            };
            coords = Rect::fromCoords(unscale(coords.left()), unscale(coords.top()), unscale(coords.right()),
                                      unscale(coords.bottom()));
            offset = Point(unscale(offset.x), unscale(offset.y));
        }
        coords.translate(offset);
        if (hasEventListener(EventTextClick | EventTextHover))
            computeTextEventRegions();
        if (m_drawColorRuns.empty()) {
            m_colorCoords.clear();
            m_font->fillTextCoords(*m_textCoordsBuffer, m_drawText, m_textSize, m_textAlign, coords,
                                   m_glyphsPositions);
        } else {
            m_textCoordsBuffer->clear();
            fillColoredTextCoords(coords);
        }
    }

    g_drawPool.scale(m_fontScale);
    {
        const DrawOrderScope order(m_textDrawOrder);
        if (m_drawColorRuns.empty())
            g_drawPool.addTexturedCoordsBuffer(texture, m_textCoordsBuffer, m_color);
        else
            for (const auto& [color, buffer] : m_colorCoords)
                g_drawPool.addTexturedCoordsBuffer(texture, buffer, color);
    }
    g_drawPool.scale(1.0f);
    if (!m_underlineCoords->isEmpty())
        g_drawPool.addTexturedCoordsBuffer(nullptr, m_underlineCoords, m_color);
}

// ---- Drawn properties ----

void UIWidget::setColor(const Color& color)
{
    if (color.rgba() == m_color.rgba())
        return;
    // Runs in the base colour follow the widget colour; runs of their own colour keep it.
    if (!m_colorRuns.empty()) {
        for (TextColorRuns* runs : {&m_colorRuns, &m_drawColorRuns})
            for (auto& run : *runs)
                if (run.second.rgba() == m_baseColor.rgba())
                    run.second = color;
        m_baseColor = color;
        m_colorCoords.clear();
        m_textCoordsBuffer->clear();
        forgetCachedText();
    }
    m_color = color;
    repaint();
}

void UIWidget::setBorderWidth(int width)
{
    m_borderWidth = {width, width, width, width};
    // The flex layout counts an item's border in its size.
    updateLayout();
    noteMarginOrBorderChange();
    repaint();
}

void UIWidget::setBorderWidthTop(int width)
{
    m_borderWidth.top = width;
    // A flex row counts an item's border in its size.
    if (isOnHtml()) {
        updateLayout();
        noteMarginOrBorderChange();
    }
    repaint();
}

void UIWidget::setBorderWidthRight(int width)
{
    m_borderWidth.right = width;
    // A flex row counts an item's border in its size.
    if (isOnHtml()) {
        updateLayout();
        noteMarginOrBorderChange();
    }
    repaint();
}

void UIWidget::setBorderWidthBottom(int width)
{
    m_borderWidth.bottom = width;
    // A flex row counts an item's border in its size.
    if (isOnHtml()) {
        updateLayout();
        noteMarginOrBorderChange();
    }
    repaint();
}

void UIWidget::setBorderWidthLeft(int width)
{
    m_borderWidth.left = width;
    // A flex row counts an item's border in its size.
    if (isOnHtml()) {
        updateLayout();
        noteMarginOrBorderChange();
    }
    repaint();
}

void UIWidget::setBorderColor(const Color& color)
{
    m_borderColor = {color, color, color, color};
    updateLayout();
    repaint();
}

void UIWidget::setBorderColorTop(const Color& color)
{
    m_borderColor.top = color;
    repaint();
}

void UIWidget::setBorderColorRight(const Color& color)
{
    m_borderColor.right = color;
    repaint();
}

void UIWidget::setBorderColorBottom(const Color& color)
{
    m_borderColor.bottom = color;
    repaint();
}

void UIWidget::setBorderColorLeft(const Color& color)
{
    m_borderColor.left = color;
    repaint();
}

void UIWidget::setIcon(const std::string& iconFile)
{
    const UIWidgetPtr self = static_self_cast();
    g_dispatcher.post([self, iconFile] {
        if (self->isDestroyed())
            return;
        self->setIconTexture(iconFile.empty() ? nullptr : g_textures.getTexture(iconFile));
    });
}

void UIWidget::setIconTexture(const TexturePtr& texture)
{
    m_icon = texture;
    if (m_icon && !m_iconClipRect.isValid())
        m_iconClipRect = Rect(0, 0, m_icon->getWidth(), m_icon->getHeight());
    repaint();
}

void UIWidget::setIconColor(const Color& color)
{
    m_iconColor = color;
    repaint();
}

void UIWidget::setIconOffset(const Point& offset)
{
    m_iconOffset = offset;
    repaint();
}

void UIWidget::setIconRect(const Rect& rect)
{
    m_iconRect = rect;
    repaint();
}

void UIWidget::setIconClip(const Rect& rect)
{
    m_iconClipRect = rect;
    repaint();
}

void UIWidget::setIconAlign(Fw::AlignmentFlag align)
{
    m_iconAlign = align;
    repaint();
}
