// The node edits the widget tree makes so that the nodes of HTML widgets follow their widgets.
#include <algorithm>

#include "html/htmlnode.h"

namespace {

HtmlNodePtr asHtmlNode(const UIHtmlNodePtr& node)
{
    return std::dynamic_pointer_cast<HtmlNode>(node);
}

} // namespace

void HtmlNode::placeHtmlChild(const UIHtmlNodePtr& given, const UIHtmlNodePtr& givenBefore)
{
    const HtmlNodePtr child = asHtmlNode(given);
    if (!child)
        return;
    const HtmlNodePtr before = asHtmlNode(givenBefore);
    // Already in place among the nodes that have widgets: moving it would only reorder it against
    // text and comment nodes and give its widget a new HTML id.
    const auto current = std::find(children.begin(), children.end(), child);
    if (current != children.end()) {
        const auto next = std::find_if(current + 1, children.end(),
                                       [](const HtmlNodePtr& node) { return !node->widget.expired(); });
        if (next == children.end() ? !before : *next == before)
            return;
    }
    size_t index = children.size();
    if (before && before != child) {
        const auto it = std::find(children.begin(), children.end(), before);
        if (it != children.end())
            index = static_cast<size_t>(it - children.begin());
    }
    // Counted after the child leaves its place, when it stood before the target.
    if (current != children.end() && static_cast<size_t>(current - children.begin()) < index)
        --index;
    insertChild(child, index);
}

void HtmlNode::removeHtmlChild(const UIHtmlNodePtr& child)
{
    if (const HtmlNodePtr node = asHtmlNode(child))
        removeChild(node);
}

void HtmlNode::detachHtml()
{
    // Held: the parent's list may hold the last owner of this node.
    const HtmlNodePtr self = shared_from_this();
    if (const HtmlNodePtr up = parent.lock())
        up->removeChild(self);
}

bool HtmlNode::startsWithExpression() const
{
    return !children.empty() && children.front()->type == HtmlNodeType::Text && children.front()->isExpression;
}
