// The attached-widget table.
#include "client/world/attachedwidgets.h"

#include <vector>

#include "client/world/attachableobject.h"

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
    return it == m_table.end() ? nullptr : it->second;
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
