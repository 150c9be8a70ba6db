// The attached-widget table and the placement of its widgets over the map.
#include "client/world/attachedwidgets.h"

#include <utility>
#include <vector>

#include "client/clientservices.h"
#include "client/world/attachableobject.h"
#include "client/world/creature.h"
#include "client/world/map.h"
#include "client/world/tile.h"

namespace {

// The map position of the owner's tile and how far the owner is drawn from the tile's corner, in
// sprite pixels; false for an owner that is not on the map (an item in a container).
bool anchorOf(AttachableObject& owner, Position& position, Point& offset)
{
    offset = Point(0, 0);
    if (owner.isTile()) {
        position = static_cast<Tile&>(owner).getPosition();
    } else if (owner.isThing()) {
        auto& thing = static_cast<Thing&>(owner);
        position = thing.getPosition();
        if (thing.isCreature()) {
            auto& creature = static_cast<Creature&>(thing);
            const int lift = creature.getDrawElevation();
            offset += creature.getWalkOffset() - Point(lift, lift);
        }
    } else {
        return false;
    }
    return Map::isOnMap(position);
}

} // namespace

AttachedWidgets g_attachedWidgets;

void AttachedWidgets::addAttachedWidgetToObject(const WorldWidgetPtr& widget, const AttachableObjectPtr& object)
{
    m_table.try_emplace(widget, object);
}

bool AttachedWidgets::removeAttachedWidgetFromObject(const WorldWidgetPtr& widget)
{
    const auto it = m_table.find(widget);
    if (it == m_table.end())
        return false;
    // Erased first: the widget's destroy callbacks may come back to this table.
    const WorldWidgetPtr held = it->first;
    m_table.erase(it);
    if (!held->isDestroyed())
        held->destroy();
    return true;
}

AttachableObjectPtr AttachedWidgets::getObject(const WorldWidgetPtr& widget) const
{
    const auto it = m_table.find(widget);
    return it == m_table.end() ? nullptr : it->second.lock();
}

void AttachedWidgets::clear()
{
    // Moved out first: destroy callbacks that run meanwhile find the table already empty.
    auto table = std::move(m_table);
    m_table.clear();
    for (auto& [widget, object] : table)
        if (!widget->isDestroyed())
            widget->destroy();
}

bool AttachedWidgets::placeOverMap(MapWidget& mapWidget)
{
    if (m_table.empty())
        return false;
    // A copy: moving a widget runs its geometry handlers, which may attach or detach widgets.
    const std::vector<std::pair<WorldWidgetPtr, std::weak_ptr<AttachableObject>>> entries(m_table.begin(), m_table.end());
    bool moved = false;
    for (const auto& [widget, weakOwner] : entries) {
        const AttachableObjectPtr owner = weakOwner.lock();
        if (!owner || widget->isDestroyed() || !widget->isVisible())
            continue;
        Position position;
        Point offset;
        if (!anchorOf(*owner, position, offset))
            continue;
        Point corner;
        if (!mapWidget.mapToInterface(position, offset, corner))
            return moved;
        if (widget->setRect(Rect(corner, widget->getRect().size())))
            moved = true;
    }
    return moved;
}
