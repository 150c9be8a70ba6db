// The widget that shows the world: it owns a map view, fits the view's map rectangle into its padding
// rectangle, turns a zoom into the visible dimension, hands its pools to the map drawing, frames the
// map and lets it show through the interface layer, and forwards the pointer to the view.
#pragma once

#include <memory>
#include <string>

#include "client/clientservices.h"
#include "client/view/mapview.h"
#include "ui/uiwidget.h"

class UIMap;
using UIMapPtr = std::shared_ptr<UIMap>;

// Logic thread, like every widget; draw runs where the frame step for its pool runs.
class UIMap : public UIWidget
{
public:
    UIMap();
    ~UIMap() override;

    static UIMapPtr create() { return std::make_shared<UIMap>(); }

    // Records this map's part of one pool's frame.
    void draw(DrawPoolType type);
    using UIWidget::draw;

    void movePixels(int64_t dx, int64_t dy) { m_mapView->movePixels(dx, dy); }
    bool setZoom(int zoom);
    bool zoomIn();
    bool zoomOut();
    void setMaxZoomIn(int value);
    void setMaxZoomOut(int value);
    uint16_t getMaxZoomIn() const { return m_maxZoomIn; }
    uint16_t getMaxZoomOut() const { return m_maxZoomOut; }
    uint16_t getZoom() const { return m_zoom; }

    void followCreature(const CreaturePtr& creature) { m_mapView->followCreature(creature); }
    void setCameraPosition(const Position& position) { m_mapView->setCameraPosition(position); }
    void lockVisibleFloor(int floor) { m_mapView->lockFirstVisibleFloor(floor); }
    void unlockVisibleFloor() { m_mapView->unlockFirstVisibleFloor(); }
    void setVisibleDimension(const Size& dimension);
    void setFloorViewMode(int mode) { m_mapView->setFloorViewMode(mode); }
    void setDrawLights(bool on) { m_mapView->setDrawLights(on); }
    bool isDrawingLights() const;
    void setLimitVisibleDimension(bool on);
    void setLimitVisibleRange(bool on);
    bool isLimitVisibleRangeEnabled() const { return m_limitVisibleRange; }
    void setKeepAspectRatio(bool on);
    bool isKeepAspectRatioEnabled() const { return m_keepAspectRatio; }
    void setShader(const std::string& name, float fadeIn, float fadeOut) { m_mapView->setShader(name, fadeIn, fadeOut); }
    using UIWidget::setShader;
    void setDrawViewportEdge(bool on);
    void setCrosshairTexture(const std::string& path);

    Position getPosition(const Point& point) const { return m_mapView->getPositionFromPoint(point); }
    TilePtr getTile(const Point& point) const;

    const MapViewPtr& getMapView() const { return m_mapView; }
    const Rect& getMapRect() const { return m_mapRect; }
    const Rect& getMapRectInPixels() const { return m_mapRectInPixels; }
    float getAspectRatio() const { return m_aspectRatio; }

    // The map's part of the interface: the frame and the transparent hole the map shows through.
    void drawSelf(DrawPoolType type) override;

protected:
    void onStyleApply(const std::string& styleName, const QXMLNodePtr& styleNode) override;
    void onGeometryChange(const Rect& oldRect, const Rect& newRect) override;
    void onHoverChange(bool hovered) override;
    bool onMouseMove(const Point& mousePos, const Point& mouseMoved) override;
    bool onKeyDown(uint8_t keyCode, int32_t keyboardModifiers) override;
    bool onKeyUp(uint8_t keyCode, int32_t keyboardModifiers) override;

private:
    void updateVisibleDimension();
    void updateMapSize();
    void resetCursor();
    // Shift picks the clickable tile under the pointer instead of the top one; the cursor is chosen
    // again when that choice flips.
    void updateModifierHeld(int32_t keyboardModifiers);

    MapViewPtr m_mapView;
    Rect m_mapRect{0, 0, 0, 0};
    Rect m_mapRectInPixels;
    float m_aspectRatio = 0.0f;
    bool m_keepAspectRatio = true;
    bool m_limitVisibleRange = false;
    uint16_t m_maxZoomIn = 3;
    uint16_t m_maxZoomOut = 513;
    uint16_t m_zoom = 0;
};

// The client's handle on a map widget (the "gameMapPanel" the client draws).
class UIMapHandle : public MapWidget
{
public:
    explicit UIMapHandle(UIMapPtr map) : m_map(std::move(map)) {}
    bool isDestroyed() const override { return m_map->isDestroyed(); }
    void draw(DrawPoolType type) override { m_map->draw(type); }
    void updateMapView() override { m_map->getMapView()->preLoad(m_map->getMapRectInPixels()); }
    bool isDrawingLights() const override { return m_map->getMapView()->isDrawingLights(); }
    bool isLightViewActive() const override;
    std::shared_ptr<WorldWidget> asWorldWidget() override;
    bool mapToInterface(const Position& position, const Point& offset, Point& point) const override;
    const UIMapPtr& getMap() const { return m_map; }

private:
    UIMapPtr m_map;
};

// Registers UIMap for scripts and qxui files.
void registerMapWidget();
