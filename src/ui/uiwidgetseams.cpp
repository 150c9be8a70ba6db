// The widget operations that the tree calls but the input, state and style layers own: minimal
// bodies that keep the tree's own bookkeeping right until those layers fill them in.
#include "ui/uiwidget.h"

#include <algorithm>

#include "markup/qxmlnode.h"

void UIWidget::updateStates() {}

void UIWidget::updateChildrenIndexStates() {}

void UIWidget::focusChild(const UIWidgetPtr& child, uint8_t reason)
{
    if (isDestroyed())
        return;
    m_focusedChild = child;
    m_lastFocusReason = reason;
}

void UIWidget::focusPreviousChild(uint8_t reason, bool rotate)
{
    (void)reason;
    (void)rotate;
}

void UIWidget::unlockChild(const UIWidgetPtr& child)
{
    m_lockedChildren.erase(std::remove(m_lockedChildren.begin(), m_lockedChildren.end(), child),
                           m_lockedChildren.end());
}

void UIWidget::setVisible(bool visible)
{
    if (hasFlag(FlagVisible) == visible)
        return;
    setFlag(FlagVisible, visible);
    updateParentLayout();
    repaint();
}

void UIWidget::setEnabled(bool enabled) { setFlag(FlagEnabled, enabled); }

void UIWidget::setStyle(const std::string& styleName) { (void)styleName; }

void UIWidget::setStyleFromNode(const QXMLNodePtr& styleNode) { m_style = styleNode; }

void UIWidget::mergeStyle(const QXMLNodePtr& styleNode) { (void)styleNode; }
