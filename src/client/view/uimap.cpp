// The map widget: zoom, map rectangle, the pools it prepares, its frame and its pointer handling.
#include "client/view/uimap.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

#include "client/view/lightview.h"
#include "client/view/uiworldwidget.h"
#include "client/world/map.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/texturemanager.h"
#include "markup/qxmlnode.h"
#include "platform/platformwindow.h"

// Shows the world through a MapView that it creates, registers with g_map and takes out again on
// destruction. The zoom is the wanted visible height: updateVisibleDimension turns it and an
// aspect ratio into an odd width and height, which the view may refuse, and updateMapSize fits the
// map rectangle into the padding. These two call each other, and m_keepAspectRatio picks the
// direction: when it is on the dimension leads to the rectangle, when off the rectangle leads to
// the dimension, so the chain ends after one step. The draw method hands the view's work to the
// pools, and drawSelf opens the hole it is seen through. Pointer and key events end in the view,
// which holds the hovered position.
UIMap::UIMap()
{
    setDraggable(true);
    m_mapView = std::make_shared<MapView>();
    g_map.addMapView(m_mapView);
    m_zoom = static_cast<uint16_t>(m_mapView->getVisibleDimension().height());
    m_aspectRatio = static_cast<float>(m_mapView->getVisibleDimension().width()) /
                    static_cast<float>(m_mapView->getVisibleDimension().height());
    m_mapRect = Rect(Point(0, 0), Point(0, 0));
}

UIMap::~UIMap()
{
    g_map.removeMapView(m_mapView);
}

// ---- Pools ----

void UIMap::draw(DrawPoolType type)
{
    // The callbacks below capture this copy of the pointer by value, so the view lives as long as
    // they do, even if the widget goes first.
    const MapViewPtr view = m_mapView;
    switch (type) {
        case DrawPoolType::MAP: {
            // Only the view that draws owns the pools' scale and frame buffer.
            view->applyPoolSettings();
            g_drawPool.preDraw(
                DrawPoolType::MAP, [view] { view->drawFloors(); }, [view] { view->registerEvents(); }, view->getRect(),
                view->getSourceRect(),
                view->getClearColor());
            // This pool is prepared together with MAP and gets no callbacks here; a draw call for
            // it alone falls to the default case and does nothing.
            g_drawPool.preDraw(DrawPoolType::CREATURE_INFORMATION, nullptr, nullptr, Rect(), Rect(), Color::alpha);
            break;
        }
        case DrawPoolType::LIGHT:
            g_drawPool.preDraw(DrawPoolType::LIGHT, [view] { view->drawLights(); }, nullptr, Rect(), Rect(), Color::alpha);
            break;
        case DrawPoolType::FOREGROUND_MAP:
            g_drawPool.preDraw(DrawPoolType::FOREGROUND_MAP, [view] { view->drawTexts(); }, nullptr, Rect(), Rect(),
                               Color::alpha);
            break;
        default:
            break;
    }
}

void UIMap::drawSelf(DrawPoolType type)
{
    UIWidget::drawSelf(type);
    if (type != DrawPoolType::FOREGROUND)
        return;
    // The frame lies one pixel outside the map rectangle on each side, in the room updateMapSize
    // leaves by taking two pixels off the padding's width and height.
    const Rect frame(Point(m_mapRect.left() - 1, m_mapRect.top() - 1), Point(m_mapRect.right() + 1, m_mapRect.bottom() + 1));
    g_drawPool.addBoundingRect(frame, Color(0, 0, 0, 255), 1);
    // The hole and its two blend switches replay in this order: all three in draw order 0.
    g_drawPool.setDrawOrder(DrawOrder::FIRST);
    // With blending on, a transparent fill would leave the pixels under it as they are. With it
    // off, the fill overwrites them and makes the hole.
    g_drawPool.addAction([] { glDisable(GL_BLEND); });
    g_drawPool.addFilledRect(m_mapRect, Color::alpha);
    // Blending is switched on again at once, because the setting is global GL state and would
    // carry over to whatever is drawn next.
    g_drawPool.addAction([] { glEnable(GL_BLEND); });
    g_drawPool.resetDrawOrder();
}

// ---- Zoom and visible dimension ----

bool UIMap::setZoom(int zoom)
{
    const int previous = m_zoom;
    // With the default limits of 3 and 513, a zoom of 1 becomes 3 and 1000 becomes 513.
    m_zoom = static_cast<uint16_t>(zoom > m_maxZoomOut ? m_maxZoomOut : std::max<int>(zoom, m_maxZoomIn));
    // The view is asked for a height rounded up to odd, so zoom 10 counts as taken when the view
    // then reports 11.
    updateVisibleDimension();
    // The zoom stays only when the view took its dimension.
    if (m_mapView->getVisibleDimension().height() != m_zoom + (m_zoom % 2 == 0 ? 1 : 0))
        m_zoom = static_cast<uint16_t>(previous);
    return false;
}

bool UIMap::zoomIn()
{
    // Steps by 2, or by 1 when 2 would pass the limit: with a limit of 3, zoom 5 and zoom 4 both
    // go to 3, and at 3 the method returns false. The subtraction is done in int, so a small zoom
    // goes negative instead of wrapping.
    const int step = m_zoom - 2 >= m_maxZoomIn ? 2 : 1;
    if (m_zoom - step < m_maxZoomIn)
        return false;
    const uint16_t old = m_zoom;
    m_zoom = static_cast<uint16_t>(m_zoom - step);
    updateVisibleDimension();
    // The same test as in setZoom. A refused dimension puts the old zoom back and returns before
    // the script event.
    if (m_mapView->getVisibleDimension().height() != m_zoom + (m_zoom % 2 == 0 ? 1 : 0)) {
        m_zoom = old;
        return false;
    }
    // Scripts get the new zoom first and the old one second.
    callLuaField("onZoomChange", static_cast<int>(m_zoom), static_cast<int>(old));
    return true;
}

bool UIMap::zoomOut()
{
    // The mirror of zoomIn: with a limit of 513, zoom 511 and zoom 512 both go to 513.
    const int step = m_zoom + 2 <= m_maxZoomOut ? 2 : 1;
    if (m_zoom + step > m_maxZoomOut)
        return false;
    const uint16_t old = m_zoom;
    m_zoom = static_cast<uint16_t>(m_zoom + step);
    updateVisibleDimension();
    if (m_mapView->getVisibleDimension().height() != m_zoom + (m_zoom % 2 == 0 ? 1 : 0)) {
        m_zoom = old;
        return false;
    }
    callLuaField("onZoomChange", static_cast<int>(m_zoom), static_cast<int>(old));
    return true;
}

// Values are held to what 16 bits can store, so -5 becomes 0 and 70000 becomes 65535. The current
// zoom stays as it is; the limit counts from the next zoom call on.
void UIMap::setMaxZoomIn(int value)
{
    m_maxZoomIn = static_cast<uint16_t>(std::clamp(value, 0, 0xFFFF));
}

void UIMap::setMaxZoomOut(int value)
{
    m_maxZoomOut = static_cast<uint16_t>(std::clamp(value, 0, 0xFFFF));
}

void UIMap::setVisibleDimension(const Size& dimension)
{
    m_mapView->setVisibleDimension(dimension);
    // Only a dimension the view took gives the aspect (a refused height 0 would divide by zero).
    if (m_mapView->getVisibleDimension() == dimension)
        m_aspectRatio = static_cast<float>(dimension.width()) / static_cast<float>(dimension.height());
    if (m_keepAspectRatio)
        updateMapSize();
}

void UIMap::setLimitVisibleDimension(bool on)
{
    m_mapView->setLimitVisibleDimension(on);
    // The limit lives in the view and can change which dimensions it takes, so the current zoom is
    // offered again.
    updateVisibleDimension();
}

// Unlike the limit above, this flag stays in the widget: it decides whether updateVisibleDimension
// may take its aspect from the map rectangle.
void UIMap::setLimitVisibleRange(bool on)
{
    m_limitVisibleRange = on;
    updateVisibleDimension();
}

void UIMap::setKeepAspectRatio(bool on)
{
    m_keepAspectRatio = on;
    if (on) {
        // The ratio visible at this moment becomes the one to keep, not one stored earlier.
        const Size& visible = m_mapView->getVisibleDimension();
        if (visible.height() > 0)
            m_aspectRatio = static_cast<float>(visible.width()) / static_cast<float>(visible.height());
    }
    updateMapSize();
}

void UIMap::setDrawViewportEdge(bool on)
{
    m_mapView->setDrawViewportEdge(on);
    updateVisibleDimension();
}

void UIMap::setCrosshairTexture(const std::string& path)
{
    m_mapView->setCrosshairTexture(path.empty() ? nullptr : g_textures.getTexture(path));
}

// Needs both the view's own switch and an enabled light view; UIMapHandle reports the two
// separately.
bool UIMap::isDrawingLights() const
{
    return m_mapView->isDrawingLights() && m_mapView->getLightView()->isEnabled();
}

TilePtr UIMap::getTile(const Point& point) const
{
    return m_mapView->getClickableTile(m_mapView->getPositionFromPoint(point));
}

void UIMap::updateVisibleDimension()
{
    float aspect = m_aspectRatio;
    // The rectangle's shape is used only when neither flag fixes the aspect and the rectangle has
    // a height to divide by.
    if (!m_limitVisibleRange && m_mapRect.isValid() && !m_keepAspectRatio && m_mapRect.height() > 0)
        aspect = static_cast<float>(m_mapRect.width()) / static_cast<float>(m_mapRect.height());
    // Zoom 12 with an aspect of 1.5 gives 18, raised to 19, and a height of 13. An odd count has a
    // single middle tile.
    int width = static_cast<int>(std::trunc(m_zoom * aspect));
    if (width % 2 == 0)
        ++width;
    // The zoom methods repeat this rounding to find out whether the view took the height, so the
    // two must change together.
    int height = m_zoom;
    if (height % 2 == 0)
        ++height;
    m_mapView->setVisibleDimension(Size(width, height));
    if (m_keepAspectRatio)
        updateMapSize();
}

void UIMap::updateMapSize()
{
    const Rect padding = getPaddingRect();
    const int availableWidth = padding.width() - 2;
    const int availableHeight = padding.height() - 2;
    int mapWidth = availableWidth;
    int mapHeight = availableHeight;
    if (m_keepAspectRatio) {
        const int zoomedWidth = static_cast<int>(std::trunc(m_zoom * m_aspectRatio));
        // A zero in either value would divide by zero below; the map then fills the available
        // area.
        if (zoomedWidth != 0 && m_zoom != 0) {
            // Tries the full height first and falls back to the full width. In 800 by 600 with
            // zoom 10 and aspect 1.5, the width would be 600 * 15 / 10 = 900, so it becomes 800
            // and the height 800 * 10 / 15 = 533. The products are 64-bit so that they cannot
            // overflow an int.
            mapWidth = static_cast<int>(int64_t{availableHeight} * zoomedWidth / m_zoom);
            if (mapWidth > availableWidth) {
                mapWidth = availableWidth;
                mapHeight = static_cast<int>(int64_t{availableWidth} * m_zoom / zoomedWidth);
            }
        }
    }
    // Right and bottom edges are inclusive, hence the size minus one. A padding from 0 to 99
    // leaves a width of 98: 49 - 48 puts left at 1 and right at 98, one free pixel on each side.
    const int left = (padding.left() + padding.right()) / 2 - (mapWidth - 1) / 2;
    const int top = (padding.top() + padding.bottom()) / 2 - (mapHeight - 1) / 2;
    m_mapRect = Rect(Point(left, top), Point(left + mapWidth - 1, top + mapHeight - 1));

    const float density = MapView::displayDensity();
    // The same rectangle in display pixels, which UIMapHandle passes to the view's preLoad. At
    // density 2, left 1 and width 98 become 2 to 197.
    const int pixelLeft = static_cast<int>(left * density);
    const int pixelTop = static_cast<int>(top * density);
    m_mapRectInPixels = Rect(Point(pixelLeft, pixelTop), Point(pixelLeft - 1 + static_cast<int>(mapWidth * density),
                                                               pixelTop - 1 + static_cast<int>(mapHeight * density)));
    if (!m_keepAspectRatio)
        updateVisibleDimension();
}

// ---- Events ----

void UIMap::onStyleApply(const std::string& styleName, const QXMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    for (const QXMLNodePtr& node : styleNode->children()) {
        if (node && node->tag() == "draw-lights")
            setDrawLights(node->value<bool>());
    }
}

void UIMap::onGeometryChange(const Rect& oldRect, const Rect& newRect)
{
    UIWidget::onGeometryChange(oldRect, newRect);
    updateMapSize();
}

void UIMap::onHoverChange(bool hovered)
{
    UIWidget::onHoverChange(hovered);
    if (!hovered)
        resetCursor();
}

bool UIMap::onKeyDown(uint8_t keyCode, int32_t keyboardModifiers)
{
    // The view learns of Shift before the base class handles the key, so a handler run from there
    // finds the tile choice up to date.
    updateModifierHeld(keyboardModifiers);
    return UIWidget::onKeyDown(keyCode, keyboardModifiers);
}

bool UIMap::onKeyUp(uint8_t keyCode, int32_t keyboardModifiers)
{
    updateModifierHeld(keyboardModifiers);
    return UIWidget::onKeyUp(keyCode, keyboardModifiers);
}

void UIMap::updateModifierHeld(int32_t keyboardModifiers)
{
    m_mapView->updateModifierHeld((keyboardModifiers & Fw::KeyboardShiftModifier) != 0);
}

bool UIMap::onMouseMove(const Point& mousePos, const Point& mouseMoved)
{
    // Mouse events carry no modifiers; the window's state is the one held while the pointer moved.
    updateModifierHeld(g_window.getKeyboardModifiers());
    const Position pos = m_mapView->getPositionFromPoint(mousePos);
    // Off the map the move ends here with false, and the base class does not see it.
    if (pos.isInvalidMarker()) {
        if (isHovered())
            resetCursor();
        return false;
    }
    // The cursor is chosen again only when the pointer reaches another map position, not on each
    // pixel of movement.
    if (isHovered() && pos != m_mapView->getMousePosition()) {
        m_mapView->updateCursor(pos);
        m_mapView->setMousePosition(pos);
    }
    return UIWidget::onMouseMove(mousePos, mouseMoved);
}

void UIMap::resetCursor()
{
    m_mapView->resetCursor();
}

bool UIMapHandle::isLightViewActive() const
{
    return m_map->getMapView()->getLightView()->isEnabled();
}

std::shared_ptr<WorldWidget> UIMapHandle::asWorldWidget()
{
    return worldWidgetOf(m_map);
}

// Returns false and leaves the point untouched while the view cannot place anything yet.
bool UIMapHandle::mapToInterface(const Position& position, const Point& offset, Point& point) const
{
    const MapView& view = *m_map->getMapView();
    // Before its first frame the view has neither a rectangle nor a camera to place anything by.
    if (!view.getRect().isValid() || !Map::isOnMap(view.getPosInfo().camera))
        return false;
    point = view.mapPositionToWidgetPoint(position, offset);
    // The view answers in display pixels and the interface counts in units of the density: 300 at
    // density 1.5 becomes 200.
    const float density = MapView::displayDensity();
    if (density != 1.0f)
        point = Point(static_cast<int>(point.x / density), static_cast<int>(point.y / density));
    return true;
}
