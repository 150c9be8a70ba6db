// Which world object holds each attached widget (and each creature's information widget), so that a
// widget is attached to at most one; the map destroys every widget in it when it forgets its dynamic
// things, and the client moves them over the map before every frame. The table does not keep an
// owner alive: an owner takes its widgets out of it when it goes.
#pragma once

#include <functional>
#include <memory>

#include <absl/container/flat_hash_map.h>

#include "client/world/worldwidget.h"

class AttachableObject;
class MapWidget;
using AttachableObjectPtr = std::shared_ptr<AttachableObject>;

// Logic thread only.
class AttachedWidgets
{
public:
    // Finds the widget the map view shows, the parent of every attached widget (empty when none).
    using MapWidgetFinder = std::function<WorldWidgetPtr()>;

    bool isWidgetAttached(const WorldWidgetPtr& widget) const { return m_table.contains(widget); }
    // Adds the pair unless the widget is already present.
    void addAttachedWidgetToObject(const WorldWidgetPtr& widget, const AttachableObjectPtr& object);
    // Erases the entry, then destroys the widget unless it is destroyed already; false when absent.
    bool removeAttachedWidgetFromObject(const WorldWidgetPtr& widget);
    // Forgets the widget without destroying it (its destruction is under way elsewhere).
    void forget(const WorldWidgetPtr& widget) { m_table.erase(widget); }
    // The object that holds the widget, or none (also once the object is gone).
    AttachableObjectPtr getObject(const WorldWidgetPtr& widget) const;
    // Destroys every widget in the table and empties it (the map's clean).
    void clear();
    std::size_t size() const { return m_table.size(); }

    // Moves every widget that is neither destroyed nor hidden to its owner's tile as the map widget
    // shows it: the widget's top-left corner on the tile's, a creature's moved by its walk offset
    // and lifted by its elevation; the widget keeps its size. Widgets of owners off the map stay
    // where they are. True when any widget moved.
    bool placeOverMap(MapWidget& mapWidget);

    void setMapWidgetFinder(MapWidgetFinder finder) { m_findMapWidget = std::move(finder); }
    WorldWidgetPtr findMapWidget() const { return m_findMapWidget ? m_findMapWidget() : nullptr; }

private:
    absl::flat_hash_map<WorldWidgetPtr, std::weak_ptr<AttachableObject>> m_table;
    MapWidgetFinder m_findMapWidget;
};

// The one table of the world model.
extern AttachedWidgets g_attachedWidgets;
