// Widgets from the nodes of a parsed document: the style a node asks for, the widget made under its
// parent, the attributes handed to the widget natively or to its script handlers, and radio groups.
#include <array>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "core/logger.h"
#include "core/stringutils.h"
#include "html/htmlcascade.h"
#include "html/htmlmanager.h"
#include "markup/qxmlnode.h"
#include "script/luainterface.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace {

// Builds widgets from a node subtree, then dresses them. The build walks the nodes depth first,
// makes at most one widget for each, ties node and widget together and records the widget in the
// build state. Dressing is a separate step for one such pair: inline style, text, merged style,
// radio group, attributes, in that order. Both can call into scripts, which may destroy widgets,
// so liveness is tested again after the calls and work on a dead widget stops.
constexpr std::string_view kFallbackStyle = "UIHTML";

// Used for img nodes only and matched on the whole name. Of the starred names just "*src" is
// listed, so "*width" stays as it is while "width" becomes "image-width".
constexpr std::array<std::pair<std::string_view, std::string_view>, 21> kImageAttributeNames = {{
    {"offset-x", "image-offset-x"},
    {"offset-y", "image-offset-y"},
    {"offset", "image-offset"},
    {"width", "image-width"},
    {"height", "image-height"},
    {"size", "image-size"},
    {"rect", "image-rect"},
    {"clip", "image-clip"},
    {"fixed-ratio", "image-fixed-ratio"},
    {"repeated", "image-repeated"},
    {"smooth", "image-smooth"},
    {"color", "image-color"},
    {"border-top", "image-border-top"},
    {"border-right", "image-border-right"},
    {"border-bottom", "image-border-bottom"},
    {"border-left", "image-border-left"},
    {"border", "image-border"},
    {"auto-resize", "image-auto-resize"},
    {"individual-animation", "image-individual-animation"},
    {"src", "image-source"},
    {"*src", "*image-source"},
}};

// Gives a name to look up, not a final style: createOneWidget uses kFallbackStyle when the lookup
// comes back empty. An input with no type, or with one other than checkbox and radio, counts as a
// text field.
std::string styleNameFor(const HtmlNode& node)
{
    if (node.tag == "input") {
        const std::string type = node.getAttr("type");
        return type == "checkbox" || type == "radio" ? "QtCheckBox" : "TextEdit";
    }
    if (node.tag == "textarea")
        return "MultilineTextEdit";
    if (node.tag == "hr")
        return "HorizontalSeparator";
    if (node.tag == "select")
        return "QtComboBox";
    return node.tag;
}

// The prefix tests cut wide: any name that begins with "on" is skipped, and "*for" covers
// "*for-finished" too. A node built under a parent without an HTML node still carries those two.
bool isSkippedAttribute(const std::string& name)
{
    return name.starts_with("on") || name.starts_with("*for") || name == "anchor" || name == "style" || name == "id";
}

// Holding a pointer keeps the object, not the widget: a destroyed one is still non-null, so both
// tests are needed.
bool isLive(const UIWidgetPtr& widget) { return widget && !widget->isDestroyed(); }

} // namespace

UIWidgetPtr HtmlManager::createWidgetForNode(const HtmlNodePtr& node, const UIWidgetPtr& parent, uint32_t documentId,
                                             const std::string& moduleName, std::vector<UIWidgetPtr>& created)
{
    const HtmlDocument* document = getDocument(documentId);
    // An unknown document id does not stop the build; source only names the document in log
    // messages.
    BuildState build{.documentId = documentId,
                     .moduleName = moduleName,
                     .source = document ? document->path : "HTML of document " + std::to_string(documentId)};
    UIWidgetPtr widget = buildSubtree(node, parent, build);
    // Appends to what the caller already has. After a build that hit the limit, this holds the
    // widgets made up to that point.
    created.insert(created.end(), build.created.begin(), build.created.end());
    return widget;
}

// Returns the widget of top, or null when top made none. A handler that runs later in the walk may
// already have destroyed it.
UIWidgetPtr HtmlManager::buildSubtree(const HtmlNodePtr& top, const UIWidgetPtr& topParent, BuildState& build)
{
    // An explicit stack in the order a recursion would visit: depth costs heap, not call stack.
    struct Step
    {
        HtmlNodePtr node;
        UIWidgetPtr parent;
        size_t depth;
    };
    std::vector<Step> pending{{top, topParent, 1}};
    UIWidgetPtr topWidget;
    while (!pending.empty()) {
        Step step = std::move(pending.back());
        pending.pop_back();
        // A handler of this build may have destroyed the parent: nothing more goes under it.
        if (!isLive(step.parent))
            continue;
        // Comments build nothing; any other node might, and none does once the build is full.
        const bool builds = step.node->isElement() || step.node->type == HtmlNodeType::Text;
        // With a limit of 3, three widgets are made and the next element or text node ends the
        // whole walk, even if that node would have made no widget.
        if (builds && build.created.size() >= m_buildWidgetLimit) {
            build.full = true;
            g_logger.error("[{}] {}: more than {} widgets to build; the rest is not built",
                           build.moduleName, build.source, m_buildWidgetLimit);
            break;
        }
        // The top node has depth 1, so a node at exactly kMaxBuildDepth still builds. Only the
        // deeper branch is dropped; its shallower neighbours go on, and the warning comes once per
        // build.
        if (step.depth > kMaxBuildDepth) {
            if (!build.depthWarned) {
                build.depthWarned = true;
                g_logger.warning("[{}] {}: HTML elements nested more than {} levels deep build no widget",
                                 build.moduleName, build.source, kMaxBuildDepth);
            }
            continue;
        }
        UIWidgetPtr widget = createOneWidget(step.node, step.parent, build);
        if (step.node == top)
            topWidget = widget;
        // Without a widget the branch ends here: the children of a "*for" node, or of an option
        // handed to its select, are not visited by this walk.
        if (!isLive(widget))
            continue;
        const std::vector<HtmlNodePtr>& children = step.node->children;
        // The stack returns the last push first, so children a, b, c are pushed as c, b, a. Then a
        // and its whole subtree are built before b.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back({*it, widget, step.depth + 1});
    }
    return topWidget;
}

UIWidgetPtr HtmlManager::createOneWidget(const HtmlNodePtr& node, const UIWidgetPtr& parent, BuildState& build)
{
    if (parent->getHtmlNode()) {
        if (const std::string forValue = node->getAttr("*for"); !forValue.empty()) {
            const std::string finished = node->getAttr("*for-finished");
            // Both values are read before the attributes go. The script receives this same node,
            // and with "*for" still on it, building it under this parent would call __childFor
            // again instead of making a widget.
            node->removeAttr("*for");
            node->removeAttr("*for-finished");
            const uint64_t count = static_cast<uint64_t>(parent->getChildCount());
            parent->callLuaField("__childFor", build.moduleName, forValue, HtmlMarkupArgument{node.get()}, count,
                                 finished);
            return nullptr;
        }
        const auto parentNode = std::dynamic_pointer_cast<HtmlNode>(parent->getHtmlNode());
        if (parentNode && parentNode->tag == "select") {
            parent->callLuaField("addOptionFromHtml", node->textContent(), node->getAttr("value"));
            return nullptr;
        }
    }
    if (node->type == HtmlNodeType::Comment || node->type == HtmlNodeType::Declaration)
        return nullptr;

    std::string styleName = g_ui.getStyleName(styleNameFor(*node));
    if (styleName.empty())
        styleName = kFallbackStyle;
    UIWidgetPtr widget = g_ui.createWidget(styleName, parent);
    if (!widget)
        return nullptr;
    build.created.push_back(widget);
    // The node's link is weak, so a node does not keep its widget alive; readers must lock it and
    // expect null.
    node->widget = widget;
    widget->setHtmlNode(node);
    widget->setHtmlDocumentId(build.documentId);
    widget->ensureUniqueHtmlId();
    // Into a page already laid out, it comes beside runs that collapsed their blanks against the
    // neighbours they had.
    widget->recollapseRunsBeside();
    if (node->type == HtmlNodeType::Text) {
        widget->setTextAlign(Fw::AlignTopLeft);
        widget->setFocusable(false);
        widget->setPhantom(true);
    }
    // For "{{ player.name }}" the parser leaves the text "player.name". Stored as "*text", it
    // reaches the script through applyAttributes like any other attribute.
    if (node->isExpression)
        node->attributes["*text"] = node->text;
    return widget;
}

void HtmlManager::applyNodeToWidget(const UIWidgetPtr& widget, const HtmlNodePtr& node,
                                    std::unordered_map<std::string, UIWidgetPtr>& radioGroups,
                                    const std::string& moduleName)
{
    htmlcascade::applyInlineStyle(widget, node);
    if (!node->text.empty())
        widget->setText(node->text);
    if (!isLive(widget))
        return;
    const htmlcascade::MergedStyle merged = htmlcascade::applyStyleNode(widget, *node);
    if (!isLive(widget))
        return;
    if (node->tag == "input" && node->getAttr("type") == "radio")
        attachRadioGroup(node, radioGroups);
    if (!isLive(widget))
        return;
    applyAttributes(widget, node, moduleName);
    if (!isLive(widget))
        return;
    htmlcascade::raiseInheritedSources(widget, merged);
    // Reached only if the widget outlived each step above; one destroyed on the way returns early
    // and leaves the flag untouched.
    node->processed = true;
}

void HtmlManager::applyAttributes(const UIWidgetPtr& widget, const HtmlNodePtr& node, const std::string& moduleName)
{
    // A copy: the handlers may change the node's attributes.
    const std::vector<std::pair<std::string, std::string>> attributes(node->attributes.begin(), node->attributes.end());
    const std::string styleName = widget->getStyleName();
    for (const auto& [name, value] : attributes) {
        if (!isLive(widget))
            return;
        const std::string handled = translateAttributeName(styleName, node->tag, name);
        if (isSkippedAttribute(handled))
            continue;
        // The value is read like inline CSS, and each property becomes a child of the layout node.
        // The map sorts by key, so "type: x; spacing: 4" adds spacing before type, whatever order
        // was written.
        if (handled == "layout") {
            std::map<std::string, std::string> entries;
            HtmlNode::parseInlineStyle(value, entries);
            const QXMLNodePtr layout = QXMLNode::createWithTag("layout");
            for (const auto& [key, entry] : entries) {
                const QXMLNodePtr child = QXMLNode::createWithTag(key);
                child->write(entry);
                layout->addChild(child);
            }
            const QXMLNodePtr style = QXMLNode::create();
            style->addChild(layout);
            widget->mergeStyle(style);
        } else if (handled == "class") {
            // Merged after the CSS style node, so the class styles win over the CSS values.
            for (const std::string& className : stdext::splitString(value, " "))
                if (const QXMLNodePtr style = g_ui.getStyle(className); style && isLive(widget))
                    widget->mergeStyle(style);
        } else {
            widget->callLuaField("__applyOrBindHtmlAttribute", handled, value,
                                 htmlcascade::isInheritedProperty(handled), moduleName, HtmlMarkupArgument{node.get()});
        }
    }
}

// The renames run in sequence on one result, and the img table sees the name the earlier steps
// left. The check for "value" looks at the widget's style name, not at the tag. A name that no
// step matches comes back unchanged.
std::string HtmlManager::translateAttributeName(const std::string& styleName, const std::string& tag,
                                                const std::string& name)
{
    std::string result = name;
    if (result == "*style")
        result = "*mergeStyle";
    else if (result == "*if")
        result = "*condition-if";
    if (styleName != "CheckBox" && styleName != "ComboBox") {
        if (result == "*value")
            result = "*text";
        else if (result == "value")
            result = "text";
    }
    if (tag == "img")
        for (const auto& [attribute, key] : kImageAttributeNames)
            if (result == attribute)
                return std::string(key);
    return result;
}

// The map carries groups from one input to the next: the first radio named "size" creates the
// group, the second finds it and joins. An input without a name joins no group.
void HtmlManager::attachRadioGroup(const HtmlNodePtr& node, std::unordered_map<std::string, UIWidgetPtr>& radioGroups)
{
    const std::string name = node->getAttr("name");
    if (name.empty())
        return;
    UIWidgetPtr group;
    // An entry whose group was destroyed counts as missing, and a new group replaces it under the
    // same name.
    if (const auto it = radioGroups.find(name); it != radioGroups.end() && isLive(it->second)) {
        group = it->second;
    } else {
        // A cast error of the result ends the build and reaches the script that started it.
        group = g_lua.callGlobalField<UIWidgetPtr>("UIRadioGroup", "create");
        // No widget stores nothing: the next input of that name asks again.
        if (!group) {
            radioGroups.erase(name);
            return;
        }
        radioGroups[name] = group;
    }
    // If the node's widget is gone, nothing is added, but the group stays in the map for later
    // inputs.
    if (const UIWidgetPtr widget = node->widget.lock())
        group->callLuaField("addWidget", widget);
}
