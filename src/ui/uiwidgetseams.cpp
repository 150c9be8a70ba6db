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
    takeStyle(styleNode, false, nullptr);
}

void UIWidget::setSharedStyle(const QXMLNodePtr& style, const UIStyleKeyPlan* plan)
{
    takeStyle(style, true, plan);
}

void UIWidget::ensureOwnStyle()
{
    if (!hasFlag(FlagStyleShared))
        return;
    // What the widget would hold had it been made from a copy of the table's style merged with a node
    // carrying only the name: the name, and no source.
    m_style = m_style->clone();
    m_style->setSource(nullptr, -1);
    setFlag(FlagStyleShared, false);
}

void UIWidget::takeStyle(const QXMLNodePtr& styleNode, bool shared, const UIStyleKeyPlan* plan)
{
    // Keys may run scripts that drop the last reference to this widget.
    const UIWidgetPtr self = static_self_cast();
    // The state style is recomputed right after the keys, so a state change they make (the first
    // style's auto-focus, for one) needs no deferred recomputation of its own.
    // Restored on every way out: a script error passes through applyStyle, and a mark left behind
    // would lose the state changes of every later style load.
    struct FollowsMark
    {
        UIWidget& widget;
        const bool outer = widget.hasFlag(FlagStateStyleFollows);
        ~FollowsMark() { widget.setFlag(FlagStateStyleFollows, outer); }
    };
    // The plan holds while this style is applied; a style applied from inside (a script's) has none.
    struct PlanMark
    {
        UIWidget& widget;
        const UIStyleKeyPlan* const outer = widget.m_stylePlan;
        ~PlanMark() { widget.m_stylePlan = outer; }
    };
    {
        const FollowsMark mark{*this};
        const PlanMark planMark{*this};
        m_stylePlan = plan;
        setFlag(FlagStateStyleFollows, true);
        applyStyle(styleNode);
    }
    m_style = styleNode;
    setFlag(FlagStyleShared, shared && styleNode);
    setFlag(FlagStyleHasStateBlocks, styleNode && hasStateBlocks(*styleNode));
    updateStyle();
}

