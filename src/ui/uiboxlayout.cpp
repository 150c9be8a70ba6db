// Placement passes of the vertical and horizontal box layouts and their style keys.
#include "ui/uiboxlayout.h"

#include <algorithm>
#include <limits>

#include "core/eventdispatcher.h"
#include "markup/qxmlnode.h"
#include "text/alignment.h"

void UIBoxLayout::applyStyle(const QXMLNodePtr& styleNode)
{
    for (const QXMLNodePtr& node : styleNode->children()) {
        if (node->tag() == "spacing")
            setSpacing(node->value<int>());
        else if (node->tag() == "fit-children")
            setFitChildren(node->value<bool>());
    }
}

void UIBoxLayout::fitParentLater(int extent, bool vertical)
{
    const UIWidgetPtr parent = m_parentWidget.lock();
    if (!m_fitChildren || !parent)
        return;
    if (extent == (vertical ? parent->getHeight() : parent->getWidth()))
        return;
    // The event holds the parent: a resize that outlives the widget's last other owner still runs
    // on a live object (a destroyed one simply takes the new rectangle).
    g_dispatcher.deferEventEx("DeferEvent", [parent, extent, vertical] {
        Rect rect = parent->getRect();
        if (vertical)
            rect.setHeight(extent);
        else
            rect.setWidth(extent);
        parent->setRect(rect);
    });
}

void UIVerticalLayout::applyStyle(const QXMLNodePtr& styleNode)
{
    UIBoxLayout::applyStyle(styleNode);
    for (const QXMLNodePtr& node : styleNode->children())
        if (node->tag() == "align-bottom")
            setAlignBottom(node->value<bool>());
}

bool UIVerticalLayout::internalUpdate()
{
    const UIWidgetPtr parent = m_parentWidget.lock();
    if (!parent)
        return false;
    const Rect content = parent->getPaddingRect();
    const int availableWidth = content.width();
    const Point& offset = parent->getVirtualOffset();
    bool changed = false;
    int cursorY = m_alignBottom ? content.bottom() : content.top();
    int measured = 0;

    // A copy: a geometry handler may reorder or drop children while the pass runs.
    const UIWidgetList children = parent->getChildren();
    const auto placeChild = [&](const UIWidgetPtr& child) {
        if (!child->isExplicitlyVisible())
            return;
        const Rect current = child->getRect();
        const int lead = m_alignBottom ? -(current.height() + child->getMarginBottom()) : child->getMarginTop();
        cursorY += lead;
        measured += lead;

        int width = current.width();
        int x = 0;
        if (child->isFixedSize()) {
            if (child->getTextAlign() & Fw::AlignLeft)
                x = content.left() + child->getMarginLeft();
            else
                x = content.left() +
                    std::max(0, (availableWidth - width - child->getMarginLeft() - child->getMarginRight()) / 2);
        } else {
            width = availableWidth - child->getMarginLeft() - child->getMarginRight();
            x = content.left() + (child->getMarginLeft() + child->getMarginRight()) / 2;
        }
        Rect rect(x, cursorY, width, current.height());
        rect.translate(-offset.x, -offset.y);
        changed |= child->setRect(rect);

        const int trail = m_alignBottom ? -child->getMarginTop() - m_spacing
                                        : child->getMarginBottom() + child->getHeight() + m_spacing;
        cursorY += trail;
        measured += trail;
    };
    if (m_alignBottom)
        std::for_each(children.rbegin(), children.rend(), placeChild);
    else
        std::for_each(children.begin(), children.end(), placeChild);

    // Both directions measure the same extent: margins, sizes and the spacing between neighbours
    // (with no visible child, minus one spacing).
    const int extent = m_alignBottom ? -measured - m_spacing : measured - m_spacing;
    fitParentLater(extent + parent->getPaddingTop() + parent->getPaddingBottom(), true);
    return changed;
}

void UIHorizontalLayout::applyStyle(const QXMLNodePtr& styleNode)
{
    UIBoxLayout::applyStyle(styleNode);
    for (const QXMLNodePtr& node : styleNode->children())
        if (node->tag() == "align-right")
            setAlignRight(node->value<bool>());
}

bool UIHorizontalLayout::internalUpdate()
{
    const UIWidgetPtr parent = m_parentWidget.lock();
    if (!parent)
        return false;
    const Rect content = parent->getPaddingRect();
    const int availableHeight = content.height();
    const Point& offset = parent->getVirtualOffset();
    bool changed = false;
    int cursorX = m_alignRight ? content.right() : content.left();
    int measured = 0;

    const UIWidgetList children = parent->getChildren();
    const auto placeChild = [&](const UIWidgetPtr& child) {
        if (!child->isExplicitlyVisible())
            return;
        const Rect current = child->getRect();
        const int lead = m_alignRight ? -(current.width() + child->getMarginRight()) : child->getMarginLeft();
        cursorX += lead;
        measured += lead;

        int height = current.height();
        int y = 0;
        if (child->isFixedSize()) {
            const uint32_t align = child->getTextAlign();
            if (align & Fw::AlignTop)
                y = content.top() + child->getMarginTop();
            else if (align & Fw::AlignBottom)
                y = std::max(content.top(), content.bottom() - height - child->getMarginBottom());
            else
                y = content.top() +
                    std::max(0, (availableHeight - height - child->getMarginTop() - child->getMarginBottom()) / 2);
        } else {
            height = availableHeight - child->getMarginTop() - child->getMarginBottom();
            y = content.top() + (child->getMarginTop() + child->getMarginBottom()) / 2;
        }
        Rect rect(cursorX, y, current.width(), height);
        rect.translate(-offset.x, -offset.y);
        changed |= child->setRect(rect);

        const int trail = m_alignRight ? -child->getMarginLeft() - m_spacing
                                       : child->getMarginRight() + child->getWidth() + m_spacing;
        cursorX += trail;
        measured += trail;
    };
    if (m_alignRight)
        std::for_each(children.rbegin(), children.rend(), placeChild);
    else
        std::for_each(children.begin(), children.end(), placeChild);

    const int extent = m_alignRight ? -measured - m_spacing : measured - m_spacing;
    fitParentLater(extent + parent->getPaddingLeft() + parent->getPaddingRight(), false);
    return changed;
}

void applyTableRowCellWidths(UIWidget& row, const std::vector<int64_t>& columnWidths)
{
    size_t column = 0;
    // A copy: a resized cell's handlers may edit the row.
    const UIWidgetList cells = row.getChildren();
    for (const UIWidgetPtr& cell : cells) {
        if (column >= columnWidths.size())
            break;
        if (cell->getDisplay() != DisplayType::TableCell)
            continue;
        const int64_t width = std::max<int64_t>(
            0, columnWidths[column++] - cell->getPaddingLeft() - cell->getPaddingRight());
        cell->setWidthPx(static_cast<int>(std::min<int64_t>(width, std::numeric_limits<int>::max())));
    }
}
