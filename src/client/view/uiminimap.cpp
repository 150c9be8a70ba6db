// The minimap widget's state: zoom, camera and floors, the conversions between points and map
// positions, the position anchors and the style keys.
#include "client/view/uiminimap.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/gameconfig.h"
#include "core/logger.h"
#include "markup/qxmlnode.h"

namespace {

// Saturates instead of wrapping, so an edge far outside the widget stays on its own side.
int clampToInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int32_t truncToInt32(double value)
{
    // Only NaN differs from itself. It has to be caught here, since converting it, or a value out
    // of range, to an integer is undefined.
    if (!(value == value))
        return 0;
    return static_cast<int32_t>(std::clamp(value, double(std::numeric_limits<int32_t>::min()),
                                           double(std::numeric_limits<int32_t>::max())));
}

} // namespace

UIMinimap::UIMinimap() = default;
UIMinimap::~UIMinimap() = default;

// The layout needs a shared pointer to its widget, which does not exist yet inside the
// constructor, so it is attached here. A minimap built without this method does not get the map
// layout from it.
UIMinimapPtr UIMinimap::create()
{
    auto minimap = std::make_shared<UIMinimap>();
    minimap->setLayout(std::make_shared<UIMapAnchorLayout>(minimap));
    return minimap;
}

// Asking for the current zoom succeeds without an event. A zoom outside the limits returns false
// and changes nothing.
bool UIMinimap::setZoom(int8_t zoom)
{
    if (zoom == m_zoom)
        return true;
    if (zoom < m_minZoom || zoom > m_maxZoom || zoom < -kZoomLimit || zoom > kZoomLimit)
        return false;
    const int8_t old = m_zoom;
    m_zoom = zoom;
    // Each zoom step doubles or halves the scale: zoom 3 gives 8, zoom -2 gives 1/4.
    const auto power = static_cast<float>(1u << (zoom < 0 ? -zoom : zoom));
    m_scale = zoom < 0 ? 1.0f / power : power;
    // Position anchors read the tile rectangle through m_scale, so the layout is updated after the
    // scale is set and before the script hears of the change.
    updateLayout();
    onZoomChange(zoom, old);
    return true;
}

void UIMinimap::setCameraPosition(const Position& position)
{
    // An unchanged position costs no layout pass and raises no event.
    if (position == m_cameraPosition)
        return;
    const Position old = m_cameraPosition;
    m_cameraPosition = position;
    updateLayout();
    onCameraPositionChange(position, old);
}

bool UIMinimap::floorUp()
{
    // Going up lowers z. The sum is done in int, so floor 0 gives -1 and is refused instead of
    // wrapping to 255.
    const int floor = int(m_cameraPosition.z) - 1;
    if (floor < 0 || floor > g_gameConfig.getMapMaxZ())
        return false;
    setCameraPosition(Position(m_cameraPosition.x, m_cameraPosition.y, static_cast<uint8_t>(floor)));
    return true;
}

bool UIMinimap::floorDown()
{
    const int floor = int(m_cameraPosition.z) + 1;
    if (floor < 0 || floor > g_gameConfig.getMapMaxZ())
        return false;
    setCameraPosition(Position(m_cameraPosition.x, m_cameraPosition.y, static_cast<uint8_t>(floor)));
    return true;
}

void UIMinimap::updateLayout()
{
    if (const UILayoutPtr& layout = getLayout())
        layout->update();
}

void UIMinimap::onZoomChange(int8_t zoom, int8_t oldZoom)
{
    callLuaField("onZoomChange", static_cast<int>(zoom), static_cast<int>(oldZoom));
}

void UIMinimap::onCameraPositionChange(const Position& position, const Position& oldPosition)
{
    callLuaField("onCameraPositionChange", position, oldPosition);
}

// ---- Conversions ----

Point UIMinimap::getTilePoint(const Position& position) const
{
    return Minimap::getTilePoint(position, getPaddingRect(), m_cameraPosition, m_scale);
}

Position UIMinimap::getTilePosition(const Point& point) const
{
    const Rect area = getPaddingRect();
    MinimapGeometry g;
    // When no geometry can be computed for this area, camera and scale, the result is a default
    // Position.
    if (!MinimapGeometry::compute(area, m_cameraPosition, m_scale, g))
        return {};
    // The point's distance from the area's corner, shifted by half the overflow, is scaled to
    // whole map units and counted from the map's left edge. Doubles keep extreme points from
    // overflowing before truncToInt32 clamps them.
    const double x = double(g.mapLeft) + std::trunc(double(int64_t(point.x) - area.left() + g.halfOverflowX) * g.inverse);
    const double y = double(g.mapTop) + std::trunc(double(int64_t(point.y) - area.top() + g.halfOverflowY) * g.inverse);
    return {truncToInt32(x), truncToInt32(y), m_cameraPosition.z};
}

Rect UIMinimap::getTileRect(const Position& position) const
{
    const Rect area = getPaddingRect();
    // An empty area or a position on another floor gives an inverted rectangle, which
    // UIPositionAnchor tests for.
    if (area.isEmpty() || position.z != m_cameraPosition.z)
        return Rect::fromCoords(0, 0, -1, -1);
    const Point centre = getTilePoint(position);
    // With a sprite size of 32 at scale 0.25 the side is 8, so the rectangle runs from 3 before
    // the centre to 4 after it. A side cut to 0 puts right one below left, which also reads as no
    // tile.
    const auto side = static_cast<int64_t>(static_cast<double>(g_gameConfig.getSpriteSize()) * m_scale);
    const int64_t left = int64_t(centre.x) - (side - 1) / 2;
    const int64_t top = int64_t(centre.y) - (side - 1) / 2;
    return Rect::fromCoords(clampToInt(left), clampToInt(top), clampToInt(left + side - 1), clampToInt(top + side - 1));
}

// ---- Position anchors ----

UIMapAnchorLayoutPtr UIMinimap::mapLayout(const char* operation) const
{
    // The layout can be of another kind, so the cast may fail. The warning is given here with the
    // caller's name, and callers only test for null.
    auto layout = std::dynamic_pointer_cast<UIMapAnchorLayout>(getLayout());
    if (!layout)
        g_logger.warning("UIMinimap::{}: widget '{}' has no map anchor layout, the position is not anchored", operation,
                         getId());
    return layout;
}

void UIMinimap::anchorPosition(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge, const Position& position,
                               Fw::AnchorEdge hookedEdge)
{
    if (const auto layout = mapLayout("anchorPosition"))
        layout->addPositionAnchor(anchoredWidget, anchoredEdge, position, hookedEdge);
}

// Hooking all four edges gives the child the tile's size as well as its place, so it grows and
// shrinks with the zoom.
void UIMinimap::fillPosition(const UIWidgetPtr& anchoredWidget, const Position& position)
{
    const auto layout = mapLayout("fillPosition");
    if (!layout)
        return;
    layout->addPositionAnchor(anchoredWidget, Fw::AnchorLeft, position, Fw::AnchorLeft);
    layout->addPositionAnchor(anchoredWidget, Fw::AnchorRight, position, Fw::AnchorRight);
    layout->addPositionAnchor(anchoredWidget, Fw::AnchorTop, position, Fw::AnchorTop);
    layout->addPositionAnchor(anchoredWidget, Fw::AnchorBottom, position, Fw::AnchorBottom);
}

// Only the two centres are hooked, so the child's size does not come from the tile.
void UIMinimap::centerInPosition(const UIWidgetPtr& anchoredWidget, const Position& position)
{
    const auto layout = mapLayout("centerInPosition");
    if (!layout)
        return;
    layout->addPositionAnchor(anchoredWidget, Fw::AnchorHorizontalCenter, position, Fw::AnchorHorizontalCenter);
    layout->addPositionAnchor(anchoredWidget, Fw::AnchorVerticalCenter, position, Fw::AnchorVerticalCenter);
}

// ---- Picture sources ----

void UIMinimap::setSatelliteMode(bool on)
{
    if (on == m_satelliteMode)
        return;
    m_satelliteMode = on;
    repaint();
}

void UIMinimap::setUseStaticMinimap(bool on)
{
    if (on == m_useStaticMinimap)
        return;
    m_useStaticMinimap = on;
    repaint();
}

void UIMinimap::setFloorSeparatorOpacity(float opacity)
{
    // NaN is sorted out first: it would pass through the clamp, and since it never equals the
    // stored value, each call would repaint. An opacity of 2.5 becomes 1.
    const float clamped = std::isnan(opacity) ? 0.0f : std::clamp(opacity, 0.0f, 1.0f);
    if (clamped == m_floorSeparatorOpacity)
        return;
    m_floorSeparatorOpacity = clamped;
    repaint();
}

// ---- Style ----

void UIMinimap::onStyleApply(const std::string& styleName, const QXMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    // Keys take effect in their order in the node. A zoom is checked against the limits held at
    // that moment, so a wider max-zoom or min-zoom has to stand before the zoom that needs it.
    for (const QXMLNodePtr& node : styleNode->children()) {
        if (!node)
            continue;
        const std::string& tag = node->tag();
        if (tag == "zoom")
            setZoom(static_cast<int8_t>(node->value<int>()));
        else if (tag == "max-zoom")
            setMaxZoom(static_cast<int8_t>(node->value<int>()));
        else if (tag == "min-zoom")
            setMixZoom(static_cast<int8_t>(node->value<int>()));
    }
}
