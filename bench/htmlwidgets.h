// Widgets that carry HTML nodes of their own, made by hand for the layout benchmarks: the layouts
// read the node, and the holder keeps every node as long as the widgets it made.
#pragma once

#include <string>
#include <vector>

#include "html/htmlnode.h"
#include "ui/uiwidget.h"

namespace benchhtml {

struct NodeHolder
{
    std::vector<HtmlNodePtr> nodes;

    UIWidgetPtr link(HtmlNodeType type = HtmlNodeType::Element, const std::string& tag = "div")
    {
        const HtmlNodePtr node = HtmlNode::create(type, tag);
        const UIWidgetPtr widget = UIWidget::create();
        widget->setHtmlNode(node);
        node->widget = widget;
        nodes.push_back(node);
        return widget;
    }
};

} // namespace benchhtml
