// Which world object holds each attached widget, so that a widget is attached to at most one; the map
// owns the table and destroys every widget in it when it is cleaned.
#pragma once

#include <functional>
#include <memory>

#include <absl/container/flat_hash_map.h>

#include "client/world/worldwidget.h"

class AttachableObject;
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
    // The object that holds the widget, or none.
    AttachableObjectPtr getObject(const WorldWidgetPtr& widget) const;
    // Destroys every widget in the table and empties it (the map's clean).
    void clear();
    std::size_t size() const { return m_table.size(); }

    void setMapWidgetFinder(MapWidgetFinder finder) { m_findMapWidget = std::move(finder); }
    WorldWidgetPtr findMapWidget() const { return m_findMapWidget ? m_findMapWidget() : nullptr; }

private:
    absl::flat_hash_map<WorldWidgetPtr, AttachableObjectPtr> m_table;
    MapWidgetFinder m_findMapWidget;
};

// Until the map lands this is the one table; the map will own it then.
extern AttachedWidgets g_attachedWidgets;
