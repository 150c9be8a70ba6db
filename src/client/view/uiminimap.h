// The minimap widget: the explored minimap blocks, or the satellite or static minimap pictures,
// around its own camera, floor and zoom; conversions between points and map positions; children
// kept on map positions through its map anchor layout.
#pragma once

#include <cstdint>
#include <memory>

#include "client/view/uimapanchorlayout.h"
#include "client/world/minimap.h"
#include "client/world/position.h"
#include "client/world/satellitemap.h"
#include "ui/uiwidget.h"

class UIMinimap;
using UIMinimapPtr = std::shared_ptr<UIMinimap>;

// Created, changed and destroyed on the logic thread; drawSelf runs on the pool worker that
// prepares the interface while the logic thread waits for it, and writes nothing of this widget.
class UIMinimap : public UIWidget
{
public:
    // Beyond these the scale (1 shifted by the zoom's magnitude) stops being a usable number.
    static constexpr int8_t kZoomLimit = 16;

    UIMinimap();
    ~UIMinimap() override;

    // The map anchor layout is installed here, on the logic thread, before any child can arrive.
    static UIMinimapPtr create();

    bool setZoom(int8_t zoom);
    bool zoomIn() { return setZoom(static_cast<int8_t>(m_zoom + 1)); }
    bool zoomOut() { return setZoom(static_cast<int8_t>(m_zoom - 1)); }
    // Scripts know the lower bound's setter by this name.
    void setMixZoom(int8_t zoom) { m_minZoom = zoom; }
    void setMaxZoom(int8_t zoom) { m_maxZoom = zoom; }
    int8_t getZoom() const { return m_zoom; }
    int8_t getMinZoom() const { return m_minZoom; }
    int8_t getMaxZoom() const { return m_maxZoom; }
    float getScale() const { return m_scale; }

    void setCameraPosition(const Position& position);
    const Position& getCameraPosition() const { return m_cameraPosition; }
    bool floorUp();
    bool floorDown();

    Point getTilePoint(const Position& position) const;
    Position getTilePosition(const Point& point) const;
    Rect getTileRect(const Position& position) const;

    void anchorPosition(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge, const Position& position,
                        Fw::AnchorEdge hookedEdge);
    void fillPosition(const UIWidgetPtr& anchoredWidget, const Position& position);
    void centerInPosition(const UIWidgetPtr& anchoredWidget, const Position& position);

    void setSatelliteMode(bool on);
    bool isSatelliteMode() const { return m_satelliteMode; }
    void setUseStaticMinimap(bool on);
    bool isUseStaticMinimap() const { return m_useStaticMinimap; }
    void setFloorSeparatorOpacity(float opacity);
    float getFloorSeparatorOpacity() const { return m_floorSeparatorOpacity; }

    void drawSelf(DrawPoolType drawPane) override;

protected:
    void onStyleApply(const std::string& styleName, const QXMLNodePtr& styleNode) override;
    virtual void onZoomChange(int8_t zoom, int8_t oldZoom);
    virtual void onCameraPositionChange(const Position& position, const Position& oldPosition);

private:
    // The layout the position calls act on; null, with a warning naming the call, when a style
    // gave the widget a layout of another kind.
    UIMapAnchorLayoutPtr mapLayout(const char* operation) const;
    void updateLayout();

    void drawBlocks(const Rect& area);
    // Satellite (true) or static minimap (false) chunks of the floors first..last, last drawn last.
    void drawChunks(const Rect& area, bool satellite);
    void drawChunkLevel(const Rect& area, bool satellite, int floor, int level, const Point& centre);

    Position m_cameraPosition;
    float m_scale = 1.0f;
    int8_t m_zoom = 0;
    int8_t m_minZoom = -5;
    int8_t m_maxZoom = 5;
    bool m_satelliteMode = false;
    bool m_useStaticMinimap = false;
    float m_floorSeparatorOpacity = 1.0f;
};
