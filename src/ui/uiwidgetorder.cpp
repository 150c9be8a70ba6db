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
    closeChildHoles();
    const auto it = std::find(m_childSlots.begin(), m_childSlots.end(), child);
    if (it == m_childSlots.begin())
        return;
    if (it == m_childSlots.end()) {
        g_logger.traceError("cannot find child");
        return;
    }
    m_childSlots.erase(it);
    m_childSlots.push_front(child);
    renumberChildren(0);
    noteChildEdit(child, true);
    updateChildrenIndexStates();
    placeChildHtmlNode(child);
}

void UIWidget::raiseChild(const UIWidgetPtr& child)
{
    if (isDestroyed() || !child)
        return;
    closeChildHoles();
    const auto it = std::find(m_childSlots.begin(), m_childSlots.end(), child);
    if (it == m_childSlots.end()) {
        g_logger.traceError("cannot find child");
        return;
    }
    const size_t position = static_cast<size_t>(it - m_childSlots.begin());
    m_childSlots.erase(it);
    m_childSlots.push_back(child);
    renumberChildren(position);
    noteChildEdit(child, true);
    updateChildrenIndexStates();
    placeChildHtmlNode(child);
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
    if (isDestroyed() || !child || index == getChildIndex(child))
        return;
    if (index < 1 || index > getChildCount()) {
        g_logger.traceError(fmt::format("moving {} to index {} on {}", child->getId(), index, m_id));
        return;
    }
    closeChildHoles();
    const auto it = std::find(m_childSlots.begin(), m_childSlots.end(), child);
    if (it == m_childSlots.end()) {
        g_logger.traceError("cannot find child");
        return;
    }
    const size_t oldPosition = static_cast<size_t>(it - m_childSlots.begin());
    const size_t newPosition = static_cast<size_t>(index - 1);
    m_childSlots.erase(it);
    m_childSlots.insert(m_childSlots.begin() + static_cast<std::ptrdiff_t>(newPosition), child);
    renumberChildren(std::min(oldPosition, newPosition));
    noteChildEdit(child, true);
    updateChildrenIndexStates();
    placeChildHtmlNode(child);
    updateLayout();
}

void UIWidget::reorderChildren(const std::vector<UIWidgetPtr>& children)
{
    closeChildHoles();
    if (children.size() != m_childSlots.size()) {
        g_logger.error("Invalid parameter for reorderChildren");
        return;
    }
    // The list must be exactly the current children: anything else would leave widgets in the list
    // whose parent is another widget, or children nobody lists.
    UIWidgetList sortedNew(children.begin(), children.end());
    UIWidgetList sortedOld = m_childSlots;
    std::sort(sortedNew.begin(), sortedNew.end());
    std::sort(sortedOld.begin(), sortedOld.end());
    if (sortedNew != sortedOld) {
        g_logger.error("Invalid parameter for reorderChildren");
        return;
    }
    m_childSlots.assign(children.begin(), children.end());
    // Renumbered, so that the index queries keep reading the positions.
    renumberChildren(0);
    // A new order of the same children re-sizes the content-sized ancestors but moves no anchor.
    if (!m_childSlots.empty())
        noteChildEdit(m_childSlots.front(), false);
    updateChildrenIndexStates();
    // Each node moved to the end in widget order: the nodes that have no widget (comments, elements
    // handed to scripts) stay in the tree, ahead of them, instead of being cleared away.
    if (const UIHtmlNodePtr node = m_htmlNode) {
        const UIWidgetList ordered = m_childSlots;
        for (const UIWidgetPtr& child : ordered)
            if (child->m_htmlNode && hasChild(child))
                node->placeHtmlChild(child->m_htmlNode, nullptr);
    }
    updateLayout();
}
