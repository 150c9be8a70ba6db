// Sheets into node style maps, inherited values down the tree, and node maps into widget styles.
#include "html/htmlcascade.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/logger.h"
#include "html/cssselector.h"
#include "html/htmlmanager.h"
#include "markup/qxmlnode.h"
#include "script/luaeventcalls.h"
#include "ui/uistylekeyplan.h"
#include "ui/uiwidget.h"

namespace htmlcascade {
namespace {

constexpr std::string_view kStylesKey = "styles";

constexpr std::array<std::string_view, 21> kInheritedProperties{
    "color",          "cursor",       "direction",   "font",        "font-family",    "font-scale",  "font-size",
    "font-style",     "font-variant", "font-weight", "letter-spacing", "line-height", "text-align",  "text-indent",
    "text-transform", "unicode-bidi", "white-space", "word-spacing", "writing-mode",   "hyphens",     "text-lang",
};

std::string stateKey(const css::StatePseudoClass& state)
{
    return (state.negated ? "$!" : "$") + state.name;
}

std::string joinSelectors(const std::vector<std::string>& selectors)
{
    std::string joined;
    for (const std::string& selector : selectors) {
        if (!joined.empty())
            joined += ',';
        joined += selector;
    }
    return joined;
}

bool hasStateSelectors(const css::Rule& rule)
{
    return std::any_of(rule.stateSelectors.begin(), rule.stateSelectors.end(),
                       [](const std::vector<css::StatePseudoClass>& list) { return !list.empty(); });
}

void writeDeclaration(const HtmlNodePtr& node, const std::string& htmlId, const std::string& key,
                      const css::Declaration& declaration, bool star, uint32_t order)
{
    std::map<std::string, HtmlStyleValue>& values = node->styles[key];
    const auto existing = values.find(declaration.property);
    if (existing != values.end() && existing->second.important)
        return;
    // A build writes the declarations in order, so only the nodes of a fragment, seeded with what
    // their parent passes down before their sheets, can hold a value of a later one.
    if (existing != values.end() && existing->second.order > order)
        return;
    values[declaration.property] = {declaration.value, {}, declaration.important, order};
    // A "*" rule reaches every node itself; passing its values down as well would only repeat them.
    if (!star && isInheritedProperty(declaration.property))
        propagateInheritedStyle(htmlId, node, key, declaration.property, declaration.value, order);
}

// The rule's declarations into every matched node that has a widget and is not processed yet; the
// first declaration has that order.
void writeRule(const css::Rule& rule, bool star, const std::vector<HtmlNodePtr>& matched, uint32_t order)
{
    const std::string plainKey(kStylesKey);
    const bool stateful = hasStateSelectors(rule);
    for (const HtmlNodePtr& node : matched) {
        const UIWidgetPtr widget = node ? node->widget.lock() : nullptr;
        if (!widget || node->processed)
            continue;
        const std::string htmlId = widget->getHtmlId();
        if (!stateful) {
            for (size_t i = 0; i < rule.declarations.size(); ++i)
                writeDeclaration(node, htmlId, plainKey, rule.declarations[i], star, order + uint32_t(i));
            continue;
        }
        // Every state block of the rule, whichever of its selectors matched.
        for (const std::vector<css::StatePseudoClass>& states : rule.stateSelectors) {
            for (const css::StatePseudoClass& state : states) {
                const std::string key = stateKey(state);
                for (size_t i = 0; i < rule.declarations.size(); ++i)
                    writeDeclaration(node, htmlId, key, rule.declarations[i], star, order + uint32_t(i));
            }
        }
    }
}

// The order after the rule's declarations: every rule counts them, written or not, so a
// declaration has the same order in every build the sheet is applied in.
uint32_t orderAfter(const css::Rule& rule, uint32_t order)
{
    const uint64_t next = uint64_t(order) + rule.declarations.size();
    return next >= kInlineOrder ? kInlineOrder - 1 : static_cast<uint32_t>(next);
}

// What selectAll over root gives for the selectors, restricted to the fresh nodes: piece by piece,
// each node once. Every fresh element stands in the index lists and walks a piece takes its
// candidates from, at its place in fresh's order; only an id lists a single element, the one its
// index holds.
std::vector<HtmlNodePtr> freshMatches(const HtmlNodePtr& root, const std::string& selectors,
                                      const std::vector<HtmlNodePtr>& fresh)
{
    std::vector<HtmlNodePtr> result;
    const std::vector<std::string> pieces = css::detail::splitQueryList(selectors);
    if (pieces.empty() || fresh.empty())
        return result;
    const css::detail::QueryScope hold(root.get());
    std::vector<bool> taken(fresh.size(), false);
    for (const std::string& piece : pieces) {
        const css::ParsedSelector& steps = css::detail::getParsedSelector(piece);
        if (steps.empty())
            continue;
        const css::CompoundSelector& subject = steps.front().compound;
        const bool byId = !subject.id.empty() && !css::detail::hasNodeTypePseudoClass(subject);
        const HtmlNodePtr holder = byId ? root->getElementById(subject.id) : nullptr;
        css::detail::SelectorMatcher matcher(steps);
        for (size_t i = 0; i < fresh.size(); ++i) {
            if (taken[i] || (byId && fresh[i] != holder) || !matcher.matches(fresh[i], 0))
                continue;
            taken[i] = true;
            result.push_back(fresh[i]);
        }
    }
    return result;
}

QXMLNodePtr keyNode(const std::string& tag, const std::string& value)
{
    QXMLNodePtr node = QXMLNode::create();
    node->setTag(tag);
    node->write(value);
    return node;
}

// Why the widget key the declaration becomes cannot read its value; empty when it can. The key is
// built exactly as the style node writes it.
// The verdicts are remembered: the rows of a list repeat one style attribute, and reading a colour
// text costs more than looking it up. Bounded; past the bound the memo starts afresh.
std::string unreadableReason(const std::string& property, const std::string& value)
{
    if (!UIWidget::hasStyleValueCheck(property))
        return {};
    static std::unordered_map<std::string, std::string> verdicts;
    constexpr size_t kMaxVerdicts = 4096;
    std::string key = property;
    key += '\0';
    key += value;
    if (const auto found = verdicts.find(key); found != verdicts.end())
        return found->second;
    std::string reason = UIWidget::styleValueError(keyNode(property, value));
    constexpr std::string_view kMarkupPrefix = "QXML error: ";
    if (reason.starts_with(kMarkupPrefix))
        reason.erase(0, kMarkupPrefix.size());
    // Long texts are not kept: the memo's bound is one of count and of size.
    constexpr size_t kMaxRememberedText = 256;
    if (key.size() > kMaxRememberedText)
        return reason;
    if (verdicts.size() >= kMaxVerdicts)
        verdicts.clear();
    verdicts.emplace(std::move(key), reason);
    return reason;
}

// A text as a message quotes it: a hostile sheet's megabyte value would make a megabyte line.
std::string quoted(std::string_view text)
{
    constexpr size_t kMaxQuoted = 120;
    if (text.size() <= kMaxQuoted)
        return std::string(text);
    return std::string(text.substr(0, kMaxQuoted)) + "...";
}

// A sheet full of bad values says so in this many lines and a count.
constexpr size_t kMaxDroppedLines = 50;

std::string declarationPlace(const SheetOrigin& origin, const css::Rule& rule, const css::Declaration& declaration)
{
    if (origin.styleElement)
        return fmt::format("{}, <style> rule '{}' (line {} of the element)", origin.name, quoted(rule.selectorText),
                           declaration.line);
    return fmt::format("{}:{}", origin.name, declaration.line);
}

} // namespace

css::StyleSheet readStyleSheet(const std::string& text, const SheetOrigin& origin)
{
    css::StyleSheet sheet = css::parse(text);
    size_t dropped = 0;
    for (css::Rule& rule : sheet.rules) {
        std::erase_if(rule.declarations, [&](const css::Declaration& declaration) {
            const std::string reason = unreadableReason(declaration.property, declaration.value);
            if (reason.empty())
                return false;
            if (++dropped <= kMaxDroppedLines)
                g_logger.warning("{}: '{}: {}' cannot be read ({}); the declaration is dropped",
                                 declarationPlace(origin, rule, declaration), quoted(declaration.property),
                                 quoted(declaration.value), reason);
            return true;
        });
    }
    if (dropped > kMaxDroppedLines)
        g_logger.warning("{}: {} more declarations that cannot be read are dropped", origin.name,
                         dropped - kMaxDroppedLines);
    return sheet;
}

RuleMatcher::RuleMatcher(HtmlNodePtr root)
    : m_root(std::move(root)), m_rootIsTop(m_root && m_root->indexesWholeTree()), m_inside(m_root.get())
{
}

std::vector<HtmlNodePtr> RuleMatcher::matches(const std::string& selectors)
{
    if (!m_root)
        return {};
    if (!m_rootIsTop)
        return m_root->querySelectorAll(selectors);
    return css::detail::selectAll(m_root, selectors, [this](const css::ParsedSelector& steps,
                                                            std::vector<HtmlNodePtr>& out) {
        // The candidates of the query's own collection, but for its fallbacks past an index that
        // holds no live element: every element of the tree is listed under its tag and classes, so
        // the fallback's candidates would all fail the subject's class or type test. The root's own
        // tag is never listed; a subject of that type still walks.
        const css::CompoundSelector& subject = steps.front().compound;
        const bool typed = !subject.tag.empty() && subject.tag != "*";
        if (css::detail::hasNodeTypePseudoClass(subject) || !subject.id.empty()) {
            css::detail::collectCandidates(m_root, steps, out);
        } else if (!subject.classes.empty()) {
            if (const auto it = m_root->classIndex.find(subject.classes.front()); it != m_root->classIndex.end())
                css::detail::takeIndexed(it->second, m_inside, out);
            if (typed)
                std::erase_if(out, [&subject](const HtmlNodePtr& found) { return found->tag != subject.tag; });
        } else if (typed) {
            const std::string tag = htmlLowered(subject.tag);
            if (const auto it = m_root->tagIndex.find(tag); it != m_root->tagIndex.end())
                css::detail::takeIndexed(it->second, m_inside, out);
            if (out.empty() && tag == "root")
                css::detail::collectCandidates(m_root, steps, out);
        } else {
            css::detail::collectCandidates(m_root, steps, out);
        }
    });
}

bool isInheritedProperty(std::string_view property)
{
    if (property.starts_with('*'))
        property.remove_prefix(1);
    return std::find(kInheritedProperties.begin(), kInheritedProperties.end(), property) != kInheritedProperties.end();
}

uint32_t applyStyleSheet(const HtmlNodePtr& root, const css::StyleSheet& sheet, uint32_t order)
{
    if (!root)
        return order;
    // Writing declarations edits no tree, so one matcher's memo serves the whole sheet.
    RuleMatcher matcher(root);
    for (const css::Rule& rule : sheet.rules) {
        const std::string joined = joinSelectors(rule.selectors);
        if (!joined.empty() && !rule.declarations.empty())
            writeRule(rule, joined == "*", matcher.matches(joined), order);
        order = orderAfter(rule, order);
    }
    return order;
}

std::vector<HtmlNodePtr> unstyledNodes(const HtmlNodePtr& top)
{
    std::vector<HtmlNodePtr> out;
    if (!top)
        return out;
    std::vector<HtmlNode*> pending{top.get()};
    while (!pending.empty()) {
        HtmlNode* node = pending.back();
        pending.pop_back();
        if (!node->processed && !node->widget.expired())
            out.push_back(node->shared_from_this());
        for (const HtmlNodePtr& child : node->children)
            pending.push_back(child.get());
    }
    return out;
}

uint32_t applyStyleSheetToFresh(const HtmlNodePtr& root, const css::StyleSheet& sheet,
                                const std::vector<HtmlNodePtr>& fresh, uint32_t order)
{
    if (!root)
        return order;
    for (const css::Rule& rule : sheet.rules) {
        const std::string joined = joinSelectors(rule.selectors);
        if (!joined.empty() && !rule.declarations.empty())
            writeRule(rule, joined == "*", freshMatches(root, joined, fresh), order);
        order = orderAfter(rule, order);
    }
    return order;
}

void propagateInheritedStyle(const std::string& sourceId, const HtmlNodePtr& node, const std::string& stateKey,
                             const std::string& property, const std::string& value, uint32_t order)
{
    if (!node)
        return;
    // Copies: the caller's texts may live in the maps this walk writes.
    const std::string source = sourceId;
    const std::string key = stateKey;
    const std::string name = property;
    const std::string text = value;

    if (node->isElement())
        node->inheritedStyles[key][name] = text;
    // Nothing edits the tree during the walk, so plain pointers stay valid; children are pushed in
    // reverse to be visited in document order, as a recursion would.
    std::vector<HtmlNode*> pending;
    const auto pushChildren = [&pending](const HtmlNode& parent) {
        for (auto it = parent.children.rbegin(); it != parent.children.rend(); ++it) {
            if (*it)
                pending.push_back(it->get());
        }
    };
    pushChildren(*node);
    while (!pending.empty()) {
        HtmlNode* child = pending.back();
        pending.pop_back();
        std::map<std::string, HtmlStyleValue>& values = child->styles[key];
        const auto existing = values.find(name);
        // A value a later declaration gave stands below too (a fragment seeded with it).
        if (existing != values.end() && (existing->second.important || existing->second.order > order))
            continue;
        values[name] = {text, source, false, order};
        if (child->isElement())
            child->inheritedStyles[key][name] = text;
        pushChildren(*child);
    }
}

namespace {

// The unreadable inline texts a page was told of, by document: rows built from one template repeat
// the same attribute, and one line says it for all of them. Bounded; past the bound it starts afresh.
bool firstOnPage(uint32_t documentId, const std::string& property, const std::string& value)
{
    static std::set<std::tuple<uint32_t, std::string, std::string>> told;
    constexpr size_t kMaxTold = 1024;
    if (told.size() >= kMaxTold)
        told.clear();
    return told.emplace(documentId, property, value).second;
}

void dropUnreadableInline(const UIWidgetPtr& widget, HtmlNode& node)
{
    for (auto it = node.inlineStyle.begin(); it != node.inlineStyle.end();) {
        const std::string reason = unreadableReason(it->first, it->second);
        if (reason.empty()) {
            ++it;
            continue;
        }
        const uint32_t documentId = widget ? widget->getHtmlDocumentId() : 0;
        if (firstOnPage(documentId, it->first, it->second)) {
            const HtmlDocumentPtr document = g_html.findDocument(documentId);
            g_logger.warning("{}, style attribute of <{}>: '{}: {}' cannot be read ({}); the declaration is "
                             "dropped, here and wherever the page repeats it",
                             document ? document->path : std::string("an HTML page"), node.tag, quoted(it->first),
                             quoted(it->second), reason);
        }
        it = node.inlineStyle.erase(it);
    }
}

} // namespace

void applyInlineStyle(const UIWidgetPtr& widget, const HtmlNodePtr& node)
{
    if (!node)
        return;
    const std::string attribute = node->getAttr("style");
    if (attribute.empty())
        return;
    HtmlNode::parseInlineStyle(attribute, node->inlineStyle);
    dropUnreadableInline(widget, *node);
    const std::string htmlId = widget ? widget->getHtmlId() : std::string();
    const std::string plainKey(kStylesKey);
    for (const auto& [name, value] : node->inlineStyle) {
        if (isInheritedProperty(name))
            propagateInheritedStyle(htmlId, node, plainKey, name, value, kInlineOrder);
    }
}

QXMLNodePtr buildStyleNode(const HtmlNode& node, MergedStyle& merged)
{
    merged.clear();
    QXMLNodePtr style = QXMLNode::create();
    for (const auto& [key, values] : node.styles) {
        if (key == kStylesKey) {
            for (const auto& [property, value] : values)
                merged[property] = value;
            continue;
        }
        QXMLNodePtr block = QXMLNode::create();
        block->setTag(key);
        for (const auto& [property, value] : values)
            block->addChild(keyNode(property, value.value));
        style->addChild(block);
    }
    // Inline values win over the node's sheet values, important ones included.
    for (const auto& [name, value] : node.inlineStyle)
        merged[name] = {value, {}, false};
    for (const auto& [property, value] : merged)
        style->addChild(keyNode(property, value.value));
    return style;
}

namespace {

void appendSized(std::string& out, std::string_view text)
{
    out += std::to_string(text.size());
    out += ':';
    out += text;
}

// Everything buildStyleNode writes, in the order it writes it: equal texts build equal nodes.
std::string styleNodeSignature(const HtmlNode& node, const MergedStyle& merged)
{
    std::string out;
    for (const auto& [key, values] : node.styles) {
        if (key == kStylesKey)
            continue;
        appendSized(out, key);
        out += std::to_string(values.size());
        out += ';';
        for (const auto& [property, value] : values) {
            appendSized(out, property);
            appendSized(out, value.value);
        }
    }
    out += '|';
    for (const auto& [property, value] : merged) {
        appendSized(out, property);
        appendSized(out, value.value);
    }
    return out;
}

// A node whose keys applying rewrites ("!" expressions) cannot be shared.
bool isAppliedUnchanged(const QXMLNode& style)
{
    for (const QXMLNodePtr& child : style.allChildren())
        if (child->tag().starts_with('!'))
            return false;
    return true;
}

// The style nodes of the computed styles met so far, with the plans of their keys: the rows of a
// list compute the same style, and one node serves them all. Nothing changes a shared node, so an
// entry never goes stale; past the bound the memo starts afresh.
struct SharedStyleNode
{
    QXMLNodePtr style;
    UIStyleKeyPlanPtr plan;
};
constexpr size_t kMaxSharedStyleNodes = 4096;

std::unordered_map<std::string, SharedStyleNode>& sharedStyleNodes()
{
    static std::unordered_map<std::string, SharedStyleNode> memo;
    return memo;
}

void fillMerged(const HtmlNode& node, MergedStyle& merged)
{
    merged.clear();
    if (const auto plain = node.styles.find(std::string(kStylesKey)); plain != node.styles.end())
        merged = plain->second;
    for (const auto& [name, value] : node.inlineStyle)
        merged[name] = {value, {}, false};
}

} // namespace

MergedStyle applyStyleNode(const UIWidgetPtr& widget, const HtmlNode& node)
{
    MergedStyle merged;
    if (!widget) {
        buildStyleNode(node, merged);
        return merged;
    }
    fillMerged(node, merged);
    std::string signature = styleNodeSignature(node, merged);
    auto& memo = sharedStyleNodes();
    auto found = memo.find(signature);
    if (found == memo.end()) {
        MergedStyle built;
        const QXMLNodePtr style = buildStyleNode(node, built);
        if (!isAppliedUnchanged(*style)) {
            widget->mergeStyle(style);
            return merged;
        }
        if (memo.size() >= kMaxSharedStyleNodes)
            memo.clear();
        found = memo.emplace(std::move(signature), SharedStyleNode{style, UIWidget::makeStyleKeyPlan(style)}).first;
    }
    // Held: a script run by the keys may start the memo afresh.
    const SharedStyleNode shared = found->second;
    widget->mergeSharedStyle(shared.style, shared.plan.get());
    return merged;
}

InheritedSources inheritedSources(const MergedStyle& merged)
{
    InheritedSources sources;
    for (const auto& [property, value] : merged) {
        if (!value.sourceId.empty() && isInheritedProperty(property))
            sources[property] = value.sourceId;
    }
    return sources;
}

void raiseInheritedSources(const UIWidgetPtr& widget, const MergedStyle& merged)
{
    if (!widget)
        return;
    widget->callLuaField<void>("__onHtmlProcessFinished", inheritedSources(merged));
}

void seedFragmentChild(const HtmlNodePtr& child, const UIWidgetPtr& parentWidget)
{
    if (!child)
        return;
    const std::shared_ptr<HtmlNode> parentNode =
        parentWidget ? std::dynamic_pointer_cast<HtmlNode>(parentWidget->getHtmlNode()) : nullptr;
    const auto inherited = parentNode ? parentNode->inheritedStyles : decltype(child->inheritedStyles){};
    const std::string htmlId = parentWidget ? parentWidget->getHtmlId() : std::string();
    // Where each value stands among the declarations: the parent holds it with the order of the
    // declaration that gave it, or as its own inline value, which passes down after every sheet.
    std::map<std::pair<std::string, std::string>, uint32_t> orders;
    for (const auto& [key, values] : inherited)
        for (const auto& [property, value] : values) {
            uint32_t order = 0;
            if (key == kStylesKey && parentNode->inlineStyle.contains(property)) {
                order = kInlineOrder;
            } else if (const auto held = parentNode->styles.find(key); held != parentNode->styles.end()) {
                if (const auto own = held->second.find(property); own != held->second.end() && own->second.value == value)
                    order = own->second.order;
            }
            orders[{key, property}] = order;
        }
    // Nothing edits the fragment during the walk.
    std::vector<HtmlNode*> pending{child.get()};
    while (!pending.empty()) {
        HtmlNode* node = pending.back();
        pending.pop_back();
        if (node == child.get() || node->isElement())
            node->inheritedStyles = inherited;
        for (const auto& [key, values] : inherited) {
            std::map<std::string, HtmlStyleValue>& styles = node->styles[key];
            for (const auto& [property, value] : values)
                styles[property] = {value, htmlId, false, orders[{key, property}]};
        }
        for (const HtmlNodePtr& below : node->children)
            if (below)
                pending.push_back(below.get());
    }
}

} // namespace htmlcascade
