// Document operations on widgets, through the widget's node and the document manager.
#include "html/htmldom.h"

#include "html/htmlmanager.h"
#include "html/htmlnode.h"

namespace htmldom {

namespace {

// Resolves a widget to its HTML node and runs queries, insertions and removals through it. A null
// or destroyed widget, or one whose node is not an HtmlNode, yields null here, which the callers
// turn into an empty list, a null widget or a count of 0. insert, prepend and html all end in
// append, which builds the fragment into the widget's own document.
HtmlNodePtr nodeOf(const UIWidget* widget)
{
    return widget && !widget->isDestroyed() ? std::dynamic_pointer_cast<HtmlNode>(widget->getHtmlNode()) : nullptr;
}

} // namespace

std::vector<UIWidgetPtr> querySelectorAll(UIWidget* widget, const std::string& selectors)
{
    std::vector<UIWidgetPtr> widgets;
    const HtmlNodePtr node = nodeOf(widget);
    if (!node)
        return widgets;
    for (const HtmlNodePtr& match : node->querySelectorAll(selectors))
        if (UIWidgetPtr found = match->widget.lock())
            widgets.push_back(std::move(found));
    return widgets;
}

// Looks at the first matching node alone, so the result is null when that node has no widget.
UIWidgetPtr querySelector(UIWidget* widget, const std::string& selectors)
{
    const HtmlNodePtr node = nodeOf(widget);
    if (!node)
        return nullptr;
    const HtmlNodePtr match = node->querySelector(selectors);
    return match ? match->widget.lock() : nullptr;
}

UIWidgetPtr insert(UIWidget* widget, int32_t position, const std::string& fragment)
{
    // Checked before the insert index is set, so a widget that append would refuse is left
    // unchanged.
    if (!nodeOf(widget))
        return nullptr;
    widget->setInsertIndex(position);
    return append(widget, fragment);
}

UIWidgetPtr append(UIWidget* widget, const std::string& fragment)
{
    if (!nodeOf(widget))
        return nullptr;
    // Held: the build's handlers may drop every other reference to the widget.
    const UIWidgetPtr self = widget->static_self_cast();
    return g_html.createWidgetFromHTML(fragment, self, self->getHtmlDocumentId());
}

UIWidgetPtr prepend(UIWidget* widget, const std::string& fragment) { return insert(widget, 1, fragment); }

UIWidgetPtr html(UIWidget* widget, const std::string& fragment)
{
    if (!widget)
        return nullptr;
    const UIWidgetPtr self = widget->static_self_cast();
    self->destroyChildren();
    return append(self.get(), fragment);
}

uint32_t remove(UIWidget* widget, const std::string& selectors)
{
    if (!nodeOf(widget))
        return 0;
    // The list holds every match before the first destroy, so the query never walks a tree being
    // taken apart. Matches nested in one another each count: a div and a span inside it give 2.
    const std::vector<UIWidgetPtr> widgets = querySelectorAll(widget, selectors);
    for (const UIWidgetPtr& found : widgets)
        found->destroy();
    return static_cast<uint32_t>(widgets.size());
}

} // namespace htmldom
