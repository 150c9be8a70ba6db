// Operations the tree calls that sit between it and the style and text layers: a style taken by name
// or node.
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
    // The state style is recomputed right after the keys, so a state change they make (the first
    // style's auto-focus, for one) needs no deferred recomputation of its own.
    const bool outerFollows = hasFlag(FlagStateStyleFollows);
    setFlag(FlagStateStyleFollows, true);
    applyStyle(styleNode);
    setFlag(FlagStateStyleFollows, outerFollows);
    m_style = styleNode;
    updateStyle();
}

