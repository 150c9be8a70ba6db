// The widget operations that the tree calls but the style and text layers own: minimal bodies that
// keep the tree's own bookkeeping right until those layers fill them in.
#include "ui/uiwidget.h"

#include "core/logger.h"
#include "markup/qxmlnode.h"
#include "ui/uimanager.h"

void UIWidget::setStyle(const std::string& styleName)
{
    const QXMLNodePtr found = g_ui.getStyle(styleName);
    if (!found) {
        g_logger.traceError(fmt::format("unable to retrieve style '{}': not a defined style", styleName));
        return;
    }
    setStyleFromNode(found->clone());
}

void UIWidget::setStyleFromNode(const QXMLNodePtr& styleNode)
{
    // Keys may run scripts that drop the last reference to this widget.
    const UIWidgetPtr self = static_self_cast();
    applyStyle(styleNode);
    m_style = styleNode;
    updateStyle();
}


std::string UIWidget::getTextEventAt(const Point& point) const
{
    (void)point;
    return {};
}
