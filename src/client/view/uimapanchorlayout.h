// Anchors that hook a child of the minimap to a map position instead of a sibling: the child follows
// the position's tile rectangle as the minimap pans, zooms and changes floor.
#pragma once

#include <memory>

#include "client/world/position.h"
#include "ui/uianchorlayout.h"

// Hooked to the minimap itself, at an edge of the tile rectangle of its position. Logic thread.
class UIPositionAnchor : public UIAnchor
{
public:
    UIPositionAnchor(Fw::AnchorEdge anchoredEdge, const Position& hookedPosition, Fw::AnchorEdge hookedEdge)
        : UIAnchor(anchoredEdge, std::string(), hookedEdge), m_hookedPosition(hookedPosition)
    {}

    UIWidgetPtr getHookedWidget(const UIWidgetPtr& widget, const UIWidgetPtr& parentWidget) override;
    // The tile rectangle already follows the camera: no scroll offset is taken off.
    int getHookedPoint(const UIWidgetPtr& hookedWidget, const UIWidgetPtr& parentWidget) override;

    const Position& getHookedPosition() const { return m_hookedPosition; }

private:
    Position m_hookedPosition;
};

// The minimap's layout: the anchor layout plus anchors on map positions. Logic thread.
class UIMapAnchorLayout : public UIAnchorLayout
{
public:
    explicit UIMapAnchorLayout(UIWidgetPtr parentWidget) : UIAnchorLayout(std::move(parentWidget)) {}

    void addPositionAnchor(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge, const Position& hookedPosition,
                           Fw::AnchorEdge hookedEdge);
};
using UIMapAnchorLayoutPtr = std::shared_ptr<UIMapAnchorLayout>;
