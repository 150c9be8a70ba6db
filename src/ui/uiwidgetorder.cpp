// The order of the children, which is also their drawing order (later children are drawn on top):
// lowering, raising, moving to an index and reordering the whole list.
#include "ui/uiwidget.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/logger.h"

void UIWidget::lowerChild(const UIWidgetPtr& child)
{
    if (isDestroyed() || !child)
        return;
    const auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.begin())
        return;
    if (it == m_children.end()) {
        g_logger.traceError("cannot find child");
        return;
    }
    m_children.erase(it);
    m_children.push_front(child);
    renumberChildren(0);
    updateChildrenIndexStates();
}

void UIWidget::raiseChild(const UIWidgetPtr& child)
{
    if (isDestroyed() || !child)
        return;
    const auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) {
        g_logger.traceError("cannot find child");
        return;
    }
    const size_t position = static_cast<size_t>(it - m_children.begin());
    m_children.erase(it);
    m_children.push_back(child);
    renumberChildren(position);
    updateChildrenIndexStates();
}

void UIWidget::lower()
{
    if (isDestroyed() || !m_parent)
        return;
    const UIWidgetPtr parent = m_parent;
    parent->lowerChild(static_self_cast());
}

void UIWidget::raise()
{
    if (isDestroyed() || !m_parent)
        return;
    const UIWidgetPtr parent = m_parent;
    parent->raiseChild(static_self_cast());
}

void UIWidget::moveChildToIndex(const UIWidgetPtr& child, int index)
{
    if (isDestroyed() || !child || index == child->m_childIndex)
        return;
    if (index < 1 || index > getChildCount()) {
        g_logger.traceError(fmt::format("moving {} to index {} on {}", child->getId(), index, m_id));
        return;
    }
    const auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) {
        g_logger.traceError("cannot find child");
        return;
    }
    const size_t oldPosition = static_cast<size_t>(it - m_children.begin());
    const size_t newPosition = static_cast<size_t>(index - 1);
    m_children.erase(it);
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(newPosition), child);
    renumberChildren(std::min(oldPosition, newPosition));
    updateChildrenIndexStates();
    updateLayout();
}

void UIWidget::reorderChildren(const std::vector<UIWidgetPtr>& children)
{
    if (children.size() != m_children.size()) {
        g_logger.error("Invalid parameter for reorderChildren");
        return;
    }
    // The list must be exactly the current children: anything else would leave widgets in the list
    // whose parent is another widget, or children nobody lists.
    UIWidgetList sortedNew(children.begin(), children.end());
    UIWidgetList sortedOld = m_children;
    std::sort(sortedNew.begin(), sortedNew.end());
    std::sort(sortedOld.begin(), sortedOld.end());
    if (sortedNew != sortedOld) {
        g_logger.error("Invalid parameter for reorderChildren");
        return;
    }
    m_children.assign(children.begin(), children.end());
    // Renumbered, so that the index queries keep reading the positions.
    renumberChildren(0);
    updateChildrenIndexStates();
    updateLayout();
}
