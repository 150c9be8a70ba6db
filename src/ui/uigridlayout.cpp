// Placement pass of the grid layout and its style keys.
#include "ui/uigridlayout.h"

#include "core/eventdispatcher.h"
#include "markup/qxmlnode.h"

// Arranges a parent's visible children in a grid and maps style keys to the settings that steer
// it. Every setter stores its value and calls update, and internalUpdate does the placing: it
// settles the column count, then the spacing, then gives each child its rectangle. With flow on,
// the pass also writes the column and line counts back into the members the setters fill. Fitting
// the parent's height is left to a deferred event, outside the pass.
void UIGridLayout::applyStyle(const QXMLNodePtr& styleNode)
{
    // Keys apply in the order of the nodes, so a cell-width after a cell-size replaces just the
    // width. Other tags are ignored here.
    for (const QXMLNodePtr& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag == "cell-size")
            setCellSize(node->value<Size>());
        else if (tag == "cell-width")
            setCellWidth(node->value<int>());
        else if (tag == "cell-height")
            setCellHeight(node->value<int>());
        else if (tag == "cell-spacing")
            setCellSpacing(node->value<int>());
        else if (tag == "num-columns")
            setNumColumns(node->value<int>());
        else if (tag == "num-lines")
            setNumLines(node->value<int>());
        else if (tag == "fit-children")
            setFitChildren(node->value<bool>());
        else if (tag == "auto-spacing")
            setAutoSpacing(node->value<bool>());
        else if (tag == "flow")
            setFlow(node->value<bool>());
    }
}

void UIGridLayout::setCellSize(const Size& size)
{
    m_cellSize = size;
    update();
}

void UIGridLayout::setCellWidth(int width)
{
    m_cellSize.setWidth(width);
    update();
}

void UIGridLayout::setCellHeight(int height)
{
    m_cellSize.setHeight(height);
    update();
}

void UIGridLayout::setCellSpacing(int spacing)
{
    m_cellSpacing = static_cast<uint8_t>(spacing);
    update();
}

void UIGridLayout::setNumColumns(int columns)
{
    // A stored 0 is laid out as one column.
    m_numColumns = static_cast<uint8_t>(columns);
    update();
}

void UIGridLayout::setNumLines(int lines)
{
    // 0 means no limit on the children placed. With flow on, the next pass that fits at least one
    // column overwrites this value.
    m_numLines = static_cast<uint16_t>(lines);
    update();
}

void UIGridLayout::setAutoSpacing(bool autoSpacing)
{
    m_autoSpacing = autoSpacing;
    update();
}

void UIGridLayout::setFitChildren(bool fitChildren)
{
    m_fitChildren = fitChildren;
    update();
}

void UIGridLayout::setFlow(bool flow)
{
    m_flow = flow;
    update();
}

// Returns whether any child's setRect reported a change; a pending height change of the parent is
// not part of the result.
bool UIGridLayout::internalUpdate()
{
    const UIWidgetPtr parent = m_parentWidget.lock();
    if (!parent)
        return false;
    const Rect content = parent->getPaddingRect();
    const int availableWidth = content.width();
    const UIWidgetList children = parent->getChildren();
    const int cellWidth = m_cellSize.width();
    const int cellHeight = m_cellSize.height();

    int columns = m_numColumns;
    if (m_flow && cellWidth > 0) {
        // n cells need only n - 1 gaps, hence the spacing added to the width: 100 pixels with
        // cells of 16 and spacing 2 give 102 / 18 = 5 columns.
        columns = (availableWidth + m_cellSpacing) / (cellWidth + m_cellSpacing);
        if (columns < 1) {
            columns = 1;
        } else {
            m_numColumns = static_cast<uint8_t>(columns);
            const int all = static_cast<int>(children.size());
            // Rounds up, and counts hidden children too: 12 children in 5 columns make 3 lines.
            m_numLines = static_cast<uint16_t>((all + columns - 1) / columns);
        }
    } else if (columns == 0) {
        columns = 1;
    }

    int spacing = m_cellSpacing;
    // Spreads the leftover width over the gaps: (100 - 5 * 16) / 4 = 5. More than one column is
    // required, as the divisor is the number of gaps. The result also separates the rows.
    if (m_autoSpacing && columns > 1)
        spacing = (availableWidth - columns * cellWidth) / (columns - 1);

    const Point& offset = parent->getVirtualOffset();
    // The limit of a line count is taken from the stored settings; a flow pass just wrote them.
    const int limit = m_numLines != 0 ? m_numColumns * m_numLines : 0;
    bool changed = false;
    int usedHeight = 0;
    int index = 0;
    for (const UIWidgetPtr& child : children) {
        // A hidden child takes no cell, because index does not advance.
        if (!child->isExplicitlyVisible())
            continue;
        const int row = index / columns;
        const int column = index % columns;
        const int cellLeft = content.left() + column * (cellWidth + spacing);
        const int cellTop = content.top() + row * (cellHeight + spacing);
        Rect rect = Rect::fromCoords(cellLeft + child->getMarginLeft(), cellTop + child->getMarginTop(),
                                     cellLeft + cellWidth - child->getMarginRight() - 1,
                                     cellTop + cellHeight - child->getMarginBottom() - 1);
        // Subtracting the parent's virtual offset moves the whole grid with its scrolling.
        rect.translate(-offset.x, -offset.y);
        changed |= child->setRect(rect);
        // The bottom of the last row used, with no spacing after it: three rows of 16 with spacing
        // 2 give 2 * 18 + 16 = 52.
        usedHeight = row * (cellHeight + spacing) + cellHeight;
        ++index;
        // Children beyond the limit are not touched and keep their rectangles.
        if (limit != 0 && index >= limit)
            break;
    }

    const int extent = usedHeight + parent->getPaddingTop() + parent->getPaddingBottom();
    // With no visible child the extent is just the two paddings. The comparison stops further
    // events once the height fits.
    if (m_fitChildren && extent != parent->getHeight()) {
        g_dispatcher.deferEventEx("DeferEvent", [parent, extent] {
            // Read when the event runs, so a move of the parent in the meantime is kept and only
            // the height changes.
            Rect rect = parent->getRect();
            rect.setHeight(extent);
            parent->setRect(rect);
        });
    }
    return changed;
}
