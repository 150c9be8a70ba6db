// Style application: the computed "!" values, the "@" handlers and "&" fields, the key parsers in
// their order, the auto-focus rule of a widget's first style, and the base keys.

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include <absl/container/flat_hash_map.h>

#include <fmt/format.h>

#include "core/logger.h"
#include "core/stringutils.h"
#include "markup/qxmlexception.h"
#include "markup/qxmlnode.h"
#include "resources/scriptloader.h"
#include "script/luaeventcalls.h"
#include "script/luaexception.h"
#include "script/luainterface.h"
#include "ui/uianchorlayout.h"
#include "ui/uiboxlayout.h"
#include "ui/uidefinitions.h"
#include "ui/uigridlayout.h"
#include "ui/uimanager.h"
#include "ui/uistylekeyplan.h"
#include "ui/uiwidget.h"

namespace {

std::string chunkName(const QXMLNodePtr& node) { return fmt::format("@{}: [{}]", node->source(), node->tag()); }

UILayoutPtr createLayout(const std::string& type, const UIWidgetPtr& widget, const QXMLNodePtr& node)
{
    if (type == "horizontalBox")
        return UIHorizontalLayout::create(widget);
    if (type == "verticalBox")
        return UIVerticalLayout::create(widget);
    if (type == "grid")
        return UIGridLayout::create(widget);
    if (type == "anchor")
        return UIAnchorLayout::create(widget);
    throw QXMLException(node, "cannot determine layout type");
}

// The merge takes over the other node's tag and source; the style keeps its own.
void mergeKeepingName(QXMLNode& style, const QXMLNodePtr& other)
{
    const std::string tag = style.tag();
    const std::string source = style.source();
    style.merge(other);
    style.setTag(tag);
    style.setSource(source);
}

// A table style merged with a node that many widgets take, by the two nodes. Both are held, so no
// other node takes either address while its entry stands; neither changes, so an entry never goes
// stale. Past the bound the memo starts afresh.
struct MergedEntry
{
    QXMLNodePtr base;
    QXMLNodePtr other;
    QXMLNodePtr merged;
    bool stateBlocks = false;
};
constexpr size_t kMaxMergedStyles = 4096;

absl::flat_hash_map<std::pair<const QXMLNode*, const QXMLNode*>, MergedEntry>& mergedStyles()
{
    static absl::flat_hash_map<std::pair<const QXMLNode*, const QXMLNode*>, MergedEntry> memo;
    return memo;
}

} // namespace

void UIWidget::applyStyle(const QXMLNodePtr& styleNode)
{
    if (isDestroyed() || !styleNode || styleNode->size() == 0)
        return;
    // Scripts run by the keys may drop the last reference to this widget.
    const UIWidgetPtr self = static_self_cast();
    setFlag(FlagLoadingStyle, true);
    try {
        // The expressions are scripts, which may change the node: they walk a copy of its children,
        // made only when there is one to run (a planned node never has one).
        const auto computed = [](const QXMLNodePtr& node) { return !node->isNull() && node->tag().starts_with('!'); };
        const QXMLNodeList& all = styleNode->allChildren();
        const bool anyComputed = !keyPlanFor(styleNode) && std::any_of(all.begin(), all.end(), computed);
        for (const QXMLNodePtr& node : anyComputed ? styleNode->childrenSnapshot() : QXMLNodeSnapshot()) {
            if (!node->tag().starts_with('!'))
                continue;
            ScriptLoader::evalExpression("tostring(" + node->value() + ")", chunkName(node));
            std::string value = g_lua.popString();
            node->setTag(node->tag().substr(1));
            node->write(std::move(value));
        }
        onStyleApply(styleNode->tag(), styleNode);
        if (!isDestroyed())
            callLuaField<void>("onStyleApply", styleNode->tag(), styleNode);

        if (hasFlag(FlagFirstOnStyle) && !isDestroyed()) {
            const UIWidgetPtr parent = m_parent;
            if (parent && isFocusable() && isExplicitlyVisible() && isExplicitlyEnabled() &&
                ((!parent->getFocusedChild() && parent->getAutoFocusPolicy() == Fw::AutoFocusFirst) ||
                 parent->getAutoFocusPolicy() == Fw::AutoFocusLast))
                focus();
            setFlag(FlagFirstOnStyle, false);
        }
    } catch (const std::exception& e) {
        // Setters and casts throw standard exceptions too; Lua's own errors are not of this family
        // and pass on. Every widget made from one style fails the same way: the first one says so.
        if (g_ui.firstStyleFailure(e.what()))
            g_logger.traceError(fmt::format("failed to apply style to widget '{}': {}", m_id, e.what()));
    }
    setFlag(FlagLoadingStyle, false);
}

void UIWidget::mergeStyle(const QXMLNodePtr& styleNode)
{
    const UIWidgetPtr self = static_self_cast();
    applyStyle(styleNode);
    if (!m_style || !styleNode)
        return;
    ensureOwnStyle();
    mergeKeepingName(*m_style, styleNode);
    setFlag(FlagStyleHasStateBlocks, hasStateBlocks(*m_style));
    updateStyle();
}

void UIWidget::mergeSharedStyle(const QXMLNodePtr& styleNode, const UIStyleKeyPlan* plan)
{
    const UIWidgetPtr self = static_self_cast();
    {
        // The plan holds while this node is applied, as in takeStyle.
        struct PlanMark
        {
            const UIStyleKeyPlan*& slot;
            const UIStyleKeyPlan* const outer;
            ~PlanMark() { slot = outer; }
        } planMark{m_stylePlan, m_stylePlan};
        m_stylePlan = plan;
        applyStyle(styleNode);
    }
    if (!m_style || !styleNode)
        return;
    if (!hasFlag(FlagStyleShared)) {
        mergeKeepingName(*m_style, styleNode);
        setFlag(FlagStyleHasStateBlocks, hasStateBlocks(*m_style));
        updateStyle();
        return;
    }
    auto& memo = mergedStyles();
    const std::pair<const QXMLNode*, const QXMLNode*> key{m_style.get(), styleNode.get()};
    auto found = memo.find(key);
    if (found == memo.end()) {
        if (memo.size() >= kMaxMergedStyles)
            memo.clear();
        // What ensureOwnStyle and the merge leave in a widget's own copy.
        QXMLNodePtr merged = m_style->clone();
        merged->setSource(nullptr, -1);
        mergeKeepingName(*merged, styleNode);
        const bool stateBlocks = hasStateBlocks(*merged);
        found = memo.emplace(key, MergedEntry{m_style, styleNode, std::move(merged), stateBlocks}).first;
    }
    // Still shared: the widget copies it before changing it.
    m_style = found->second.merged;
    setFlag(FlagStyleHasStateBlocks, found->second.stateBlocks);
    updateStyle();
}

void UIWidget::onStyleApply(const std::string& styleName, const QXMLNodePtr& styleNode)
{
    (void)styleName;
    if (isDestroyed())
        return;
    const UIStyleKeyPlan* plan = keyPlanFor(styleNode);
    if (!plan || plan->hasId)
        if (const QXMLNodePtr idNode = styleNode->get("id"))
            setId(idNode->value());
    parseBaseStyle(styleNode);
    if (isDestroyed())
        return;
    parseImageStyle(styleNode);
    parseTextStyle(styleNode);
    parseCustomStyle(styleNode);
    repaint();
}

void UIWidget::parseBaseStyle(const QXMLNodePtr& styleNode)
{
    // The handlers, fields and setters run scripts: the walks go by position and hold the node they
    // apply.
    const QXMLNodeList& all = styleNode->allChildren();
    const UIStyleKeyPlan* plan = keyPlanFor(styleNode);
    for (size_t i = 0; (!plan || plan->hasHandlersOrFields) && i < all.size(); ++i) {
        if (isDestroyed())
            return;
        const char first = all[i]->tag().empty() ? '\0' : all[i]->tag().front();
        if (all[i]->isNull() || (first != '@' && first != '&'))
            continue;
        const QXMLNodePtr node = all[i];
        const std::string& tag = node->tag();
        if (tag.starts_with('@')) {
            if (!hasFlag(FlagFirstOnStyle))
                continue;
            ScriptLoader::compileFunction(node->value(), chunkName(node));
            setFieldByName(tag.substr(1));
        } else {
            std::string text = node->value();
            stdext::trimSpaces(text);
            if (text.empty())
                g_lua.pushNil();
            else if (text.front() == '#')
                g_lua.pushString(text);
            else
                ScriptLoader::evalExpression(text, chunkName(node));
            setFieldByName(tag.substr(1));
        }
    }

    if (plan) {
        // A planned node stays as it is, so its children need no holding.
        for (const UIStyleKeyPlan::PlannedKey& planned : plan->baseKeys)
            if (isDestroyed() || !runBaseKey(planned.key, all[planned.index]))
                return;
        return;
    }
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i]->isNull())
            continue;
        const QXMLNodePtr node = all[i];
        if (isDestroyed() || !applyBaseKey(node))
            return;
    }
}

void UIWidget::parseLayoutKey(const QXMLNodePtr& node)
{
    std::string type = node->value();
    if (type.empty())
        type = node->valueAt("type");
    if (!type.empty())
        setLayout(createLayout(type, static_self_cast(), node));
    if (!node->hasChildren())
        return;
    if (!m_layout) {
        // Nothing would receive the layout's keys; the rest of the style still applies.
        g_logger.warning("widget '{}' has no layout for the layout keys of '{}'", m_id, node->source());
        return;
    }
    m_layout->applyStyle(node);
}
