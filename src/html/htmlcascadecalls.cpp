// A small cascade behind the document build's calls: the sheets' declarations by state, inherited
// values passed down, inline styles winning in the style node.
#include "html/htmlcascadecalls.h"

#include <array>
#include <algorithm>

#include "core/stringutils.h"
#include "markup/qxmlnode.h"
#include "ui/uiwidget.h"

namespace htmlcascade {

namespace {

// Writes sheet and inline declarations into each node's style maps, then turns those maps into one
// markup node merged into the widget. The maps are styles, by state key with "styles" for the
// stateless values; inheritedStyles, the values an element passes on; and inlineStyle. Sheets and
// inline styles both hand inherited properties down through propagateInheritedStyle.
// applyStyleNode reads the maps as they stand, so the sheets, the ancestors' inline styles and the
// node's own must be written before it runs.
constexpr std::array<std::string_view, 21> kInherited = {
    "color",          "cursor",     "direction",    "font",        "font-family", "font-scale",
    "font-size",      "font-style", "font-variant", "font-weight", "letter-spacing", "line-height",
    "text-align",     "text-indent", "text-transform", "unicode-bidi", "white-space", "word-spacing",
    "writing-mode",   "hyphens",    "text-lang"};

std::string htmlIdOf(const HtmlNodePtr& node)
{
    const UIWidgetPtr widget = node->widget.lock();
    return widget ? widget->getHtmlId() : std::string();
}

// An important value already in the map stays, and the early return then also keeps the new value
// from the descendants. Otherwise the last write wins, so the order of rules matters. A rule for
// "*" alone is not passed down, since it matches the descendants itself.
void writeDeclaration(const HtmlNodePtr& node, const std::string& key, const css::Declaration& declaration, bool star)
{
    auto& values = node->styles[key];
    const auto it = values.find(declaration.property);
    if (it != values.end() && it->second.important)
        return;
    // The empty source marks the value as the node's own; inheritedSources leaves such entries
    // out.
    values[declaration.property] = {declaration.value, {}, declaration.important};
    if (!star && isInheritedProperty(declaration.property))
        propagateInheritedStyle(htmlIdOf(node), node, key, declaration.property, declaration.value);
}

} // namespace

bool isInheritedProperty(std::string_view name)
{
    // "*color" is looked up as "color", while "**color" keeps one star and is not found.
    if (name.starts_with('*'))
        name.remove_prefix(1);
    return std::find(kInherited.begin(), kInherited.end(), name) != kInherited.end();
}

void applyStyleSheet(const HtmlNodePtr& root, const css::StyleSheet& sheet)
{
    for (const css::Rule& rule : sheet.rules) {
        std::string joined;
        for (const std::string& selector : rule.selectors)
            joined += (joined.empty() ? "" : ",") + selector;
        const bool star = joined == "*";
        const bool stated = std::any_of(rule.stateSelectors.begin(), rule.stateSelectors.end(),
                                        [](const auto& list) { return !list.empty(); });
        for (const HtmlNodePtr& node : root->querySelectorAll(joined)) {
            // This test covers direct matches only: propagateInheritedStyle does not repeat it and
            // writes into widgetless nodes too.
            if (node->widget.expired() || node->processed)
                continue;
            if (!stated) {
                for (const css::Declaration& declaration : rule.declarations)
                    writeDeclaration(node, "styles", declaration, star);
                continue;
            }
            // A state named hover gives the key "$hover", or "$!hover" when negated.
            for (const auto& list : rule.stateSelectors)
                for (const css::StatePseudoClass& state : list)
                    for (const css::Declaration& declaration : rule.declarations)
                        writeDeclaration(node, "$" + std::string(state.negated ? "!" : "") + state.name, declaration,
                                         star);
        }
    }
}

void propagateInheritedStyle(const std::string& sourceId, const HtmlNodePtr& top, const std::string& stateKey,
                             const std::string& property, const std::string& value)
{
    // An explicit stack: documents may nest deeper than the call stack allows.
    std::vector<HtmlNode*> pending{top.get()};
    while (!pending.empty()) {
        HtmlNode* node = pending.back();
        pending.pop_back();
        // Elements remember what they pass on, so that seedFragmentNode can hand it to nodes built
        // later.
        if (node->isElement())
            node->inheritedStyles[stateKey][property] = value;
        for (const HtmlNodePtr& child : node->children) {
            auto& values = child->styles[stateKey];
            const auto it = values.find(property);
            // Not pushing the child spares its whole subtree: with body > div > span and an
            // important color on div, a color from body reaches neither div nor span.
            if (it != values.end() && it->second.important)
                continue;
            // Importance is not handed down, so a later rule can still replace the child's copy.
            values[property] = {value, sourceId, false};
            pending.push_back(child.get());
        }
    }
}

// "color : red; width: 10" gives color "red" and width "10". A piece without both a name and a
// value is skipped, and a repeated name keeps its last value.
void parseInlineStyle(const std::string& text, std::map<std::string, std::string>& values)
{
    for (std::string piece : stdext::splitString(text, ";")) {
        stdext::trimSpaces(piece);
        std::vector<std::string> pair = stdext::splitString(piece, ":");
        if (pair.size() < 2)
            continue;
        stdext::trimSpaces(pair[0]);
        stdext::trimSpaces(pair[1]);
        values[pair[0]] = pair[1];
    }
}

void applyInlineStyle(const UIWidgetPtr& widget, const HtmlNodePtr& node)
{
    const std::string text = node->getAttr("style");
    if (text.empty())
        return;
    parseInlineStyle(text, node->inlineStyle);
    // The node's own inline values stay out of its styles map; only the descendants receive them
    // there, as stateless values.
    for (const auto& [name, value] : node->inlineStyle)
        if (isInheritedProperty(name))
            propagateInheritedStyle(widget->getHtmlId(), node, "styles", name, value);
}

void applyStyleNode(const UIWidgetPtr& widget, const HtmlNodePtr& node)
{
    const QXMLNodePtr style = QXMLNode::create();
    std::map<std::string, std::string> merged;
    for (const auto& [key, values] : node->styles) {
        if (key == "styles") {
            for (const auto& [property, value] : values)
                merged[property] = value.value;
            continue;
        }
        const QXMLNodePtr block = QXMLNode::createWithTag(key);
        for (const auto& [property, value] : values) {
            const QXMLNodePtr entry = QXMLNode::createWithTag(property);
            entry->write(value.value);
            block->addChild(entry);
        }
        style->addChild(block);
    }
    // Inline values go in last and so replace sheet values of the same name: color "red" from a
    // sheet and "blue" inline leave one plain entry, "blue". State blocks are not touched by them.
    for (const auto& [name, value] : node->inlineStyle)
        merged[name] = value;
    for (const auto& [property, value] : merged) {
        const QXMLNodePtr entry = QXMLNode::createWithTag(property);
        entry->write(value);
        style->addChild(entry);
    }
    widget->mergeStyle(style);
}

std::map<std::string, std::string> inheritedSources(const HtmlNodePtr& node)
{
    std::map<std::string, std::string> sources;
    const auto found = node->styles.find("styles");
    if (found == node->styles.end())
        return sources;
    // An inline value hides the inherited one, so its property gets no source.
    for (const auto& [property, value] : found->second)
        if (isInheritedProperty(property) && !value.sourceId.empty() && !node->inlineStyle.contains(property))
            sources[property] = value.sourceId;
    return sources;
}

void seedFragmentNode(const HtmlNodePtr& child, const HtmlNodePtr& parentNode, const std::string& parentHtmlId)
{
    // inheritedStyles keeps no source ids, so each seeded value names the parent widget, even if a
    // higher ancestor first gave it.
    child->inheritedStyles = parentNode->inheritedStyles;
    for (const auto& [key, values] : child->inheritedStyles)
        for (const auto& [property, value] : values)
            child->styles[key][property] = {value, parentHtmlId, false};
}

} // namespace htmlcascade
