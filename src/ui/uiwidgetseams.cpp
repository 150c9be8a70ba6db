// The widget operations that the tree calls but the style and text layers own: minimal bodies that
// keep the tree's own bookkeeping right until those layers fill them in.
#include "ui/uiwidget.h"

#include "markup/qxmlnode.h"

void UIWidget::setStyle(const std::string& styleName) { (void)styleName; }

void UIWidget::setStyleFromNode(const QXMLNodePtr& styleNode) { m_style = styleNode; }

void UIWidget::mergeStyle(const QXMLNodePtr& styleNode) { (void)styleNode; }

void UIWidget::applyStyle(const QXMLNodePtr& styleNode) { (void)styleNode; }

std::string UIWidget::getTextEventAt(const Point& point) const
{
    (void)point;
    return {};
}
