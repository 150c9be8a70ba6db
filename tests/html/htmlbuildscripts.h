// Shared by the HTML document tests and the build fuzzer: the qxui styles of the element kinds, the
// recording script hooks, and a checker of the node sync.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "html/htmlnode.h"
#include "ui/uiwidget.h"

namespace htmltest {

// Styles the element kinds ask for; "div" deliberately has none.
inline constexpr const char* kStyles = R"(UIHTML < UIWidget
QtCheckBox < UIWidget
CheckBox < UIWidget
TextEdit < UIWidget
MultilineTextEdit < UIWidget
HorizontalSeparator < UIWidget
QtComboBox < UIWidget
Panel < UIWidget
Boxed < UIWidget
  width: 40
)";

// The hooks every widget has, each appending "field|self id|argument|..." to the global calls;
// tables show their entries sorted, widgets their ids.
inline constexpr const char* kRecorder = R"(
calls = {}
local function describe(v)
  if type(v) == 'table' then
    local keys = {}
    for k in pairs(v) do table.insert(keys, tostring(k)) end
    table.sort(keys)
    local parts = {}
    for _, k in ipairs(keys) do table.insert(parts, k .. '=' .. tostring(v[k])) end
    return '{' .. table.concat(parts, ',') .. '}'
  elseif type(v) == 'userdata' then
    return v:getId()
  end
  return tostring(v)
end
function record(name, self, ...)
  local parts = {name, self:getId()}
  for i = 1, select('#', ...) do table.insert(parts, describe(select(i, ...))) end
  table.insert(calls, table.concat(parts, '|'))
end
for _, name in ipairs({'__scriptHtml', '__childFor', 'addOptionFromHtml', '__applyOrBindHtmlAttribute',
                       '__onHtmlProcessFinished', 'onCreateByHTML', 'onTextChange'}) do
  UIWidget[name] = function(self, ...) record(name, self, ...) end
end
groups = 0
UIRadioGroup = {}
function UIRadioGroup.create()
  groups = groups + 1
  local group = UIWidget.create()
  group:setId('group' .. groups)
  function group:addWidget(widget) record('addWidget', self, widget) end
  keptGroups = keptGroups or {}
  table.insert(keptGroups, group)
  return group
end
)";

// What breaks the node sync below top, empty when nothing does: the node children that have live
// widgets must be the nodes of the widget's children that stand under its node, in order.
inline std::string nodeSyncFault(const UIWidgetPtr& top)
{
    std::vector<UIWidgetPtr> pending{top};
    while (!pending.empty()) {
        const UIWidgetPtr widget = pending.back();
        pending.pop_back();
        const auto node = std::dynamic_pointer_cast<HtmlNode>(widget->getHtmlNode());
        std::vector<const HtmlNode*> fromWidgets;
        for (const UIWidgetPtr& child : widget->getChildren()) {
            pending.push_back(child);
            if (node && child->getHtmlNode()) {
                const auto childNode = std::dynamic_pointer_cast<HtmlNode>(child->getHtmlNode());
                if (childNode->getParent() == node)
                    fromWidgets.push_back(childNode.get());
            }
        }
        if (!node)
            continue;
        std::vector<const HtmlNode*> fromNodes;
        for (const HtmlNodePtr& child : node->children) {
            const UIWidgetPtr owner = child->widget.lock();
            if (!owner || owner->isDestroyed())
                continue;
            if (owner->getParent() != widget)
                return "node <" + child->tag + "> of '" + owner->getId() + "' stands under '" + widget->getId() +
                       "' but its widget does not";
            fromNodes.push_back(child.get());
        }
        if (fromNodes != fromWidgets)
            return "the node children of '" + widget->getId() + "' are not in the order of its widgets";
    }
    return {};
}

} // namespace htmltest
