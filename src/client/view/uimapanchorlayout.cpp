// Position anchors: the hooked edge read from the minimap's tile rectangle.
#include "client/view/uimapanchorlayout.h"

#include "client/view/uiminimap.h"

// Places children of the minimap by map position: addPositionAnchor stores an anchor in the
// layout, and the anchor later answers with an edge of its position's tile rectangle. The minimap
// itself is the hooked widget, and the rectangle is read afresh on each query, so pan and zoom
// need no change to the anchor.
UIWidgetPtr UIPositionAnchor::getHookedWidget(const UIWidgetPtr& /*widget*/, const UIWidgetPtr& parentWidget)
{
    // The parent is the minimap, so the layout never has to place another widget first.
    return parentWidget;
}

int UIPositionAnchor::getHookedPoint(const UIWidgetPtr& hookedWidget, const UIWidgetPtr& /*parentWidget*/)
{
    const auto* minimap = dynamic_cast<const UIMinimap*>(hookedWidget.get());
    if (!minimap)
        return 0;
    const Rect rect = minimap->getTileRect(m_hookedPosition);
    // An inverted rectangle is how getTileRect says that the position has no tile to show.
    if (rect.right() < rect.left() || rect.bottom() < rect.top())
        return 0;
    switch (getHookedEdge()) {
    case Fw::AnchorTop:
        return rect.top();
    case Fw::AnchorBottom:
        return rect.bottom();
    case Fw::AnchorLeft:
        return rect.left();
    case Fw::AnchorRight:
        return rect.right();
    case Fw::AnchorVerticalCenter:
        // The difference is taken in 64 bits because the edges may lie at opposite ends of the int
        // range. From -10 to 21 the middle is -10 + 31 / 2 = 5.
        return static_cast<int>(rect.top() + (int64_t(rect.bottom()) - rect.top()) / 2);
    case Fw::AnchorHorizontalCenter:
        return static_cast<int>(rect.left() + (int64_t(rect.right()) - rect.left()) / 2);
    default:
        return 0;
    }
}

void UIMapAnchorLayout::addPositionAnchor(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge,
                                          const Position& hookedPosition, Fw::AnchorEdge hookedEdge)
{
    if (!anchoredWidget)
        return;
    addReadyAnchor(anchoredWidget, std::make_shared<UIPositionAnchor>(anchoredEdge, hookedPosition, hookedEdge));
}
