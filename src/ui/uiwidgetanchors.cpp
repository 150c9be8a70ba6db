// The widget side of anchors: the operations that hand anchors to the parent's anchor layout, and the
// "anchors." keys of a style.
#include "ui/uiwidget.h"

#include <fmt/format.h>

#include "core/logger.h"
#include "core/stringutils.h"
#include "markup/qxmlexception.h"
#include "markup/qxmlnode.h"
#include "ui/uianchorlayout.h"

namespace {

constexpr std::string_view kAnchorsPrefix = "anchors.";
constexpr const char* kNoAnchor = "none";

void logNoAnchorLayout(const std::string& id)
{
    g_logger.traceError(fmt::format("cannot add anchors to widget '{}': the parent doesn't use anchors layout", id));
}

} // namespace

UIAnchorLayoutPtr UIWidget::getAnchoredLayout() const
{
    if (!m_parent || !m_parent->m_layout || !m_parent->m_layout->isUIAnchorLayout())
        return nullptr;
    return std::static_pointer_cast<UIAnchorLayout>(m_parent->m_layout);
}

bool UIWidget::hasAnchoredLayout() const { return static_cast<bool>(getAnchoredLayout()); }

void UIWidget::addAnchor(Fw::AnchorEdge anchoredEdge, const std::string& hookedWidgetId, Fw::AnchorEdge hookedEdge)
{
    if (isDestroyed())
        return;
    if (const UIAnchorLayoutPtr layout = getAnchoredLayout())
        layout->addAnchor(static_self_cast(), anchoredEdge, hookedWidgetId, hookedEdge);
    else
        logNoAnchorLayout(m_id);
}

void UIWidget::removeAnchor(Fw::AnchorEdge anchoredEdge) { addAnchor(anchoredEdge, kNoAnchor, Fw::AnchorNone); }

void UIWidget::centerIn(const std::string& hookedWidgetId)
{
    if (isDestroyed())
        return;
    if (const UIAnchorLayoutPtr layout = getAnchoredLayout())
        layout->centerIn(static_self_cast(), hookedWidgetId);
    else
        logNoAnchorLayout(m_id);
}

void UIWidget::fill(const std::string& hookedWidgetId)
{
    if (isDestroyed())
        return;
    if (const UIAnchorLayoutPtr layout = getAnchoredLayout())
        layout->fill(static_self_cast(), hookedWidgetId);
    else
        logNoAnchorLayout(m_id);
}

void UIWidget::breakAnchors()
{
    if (isDestroyed())
        return;
    if (const UIAnchorLayoutPtr layout = getAnchoredLayout())
        layout->removeAnchors(static_self_cast());
}

std::vector<int> UIWidget::getAnchors() const
{
    std::vector<int> edges;
    if (const UIAnchorLayoutPtr layout = getAnchoredLayout())
        if (const UIAnchorGroupPtr group = layout->getAnchorGroup(this))
            for (const UIAnchorPtr& anchor : group->getAnchors())
                edges.push_back(anchor->getAnchoredEdge());
    return edges;
}

int UIWidget::getAnchorType(Fw::AnchorEdge anchoredEdge) const
{
    if (const UIAnchorLayoutPtr layout = getAnchoredLayout())
        if (const UIAnchorGroupPtr group = layout->getAnchorGroup(this))
            if (const UIAnchorPtr anchor = group->getAnchor(anchoredEdge))
                return anchor->getHookedEdge();
    return Fw::AnchorNone;
}

void UIWidget::applyAnchorStyle(const QXMLNodePtr& node)
{
    if (!node || !node->tag().starts_with(kAnchorsPrefix))
        return;
    if (!m_parent) {
        // Later styles (state blocks) of a widget without parent simply have nothing to anchor to.
        if (hasFlag(FlagFirstOnStyle))
            throw QXMLException(node, "cannot create anchor, there is no parent widget!");
        return;
    }
    if (!m_parent->m_layout || !m_parent->m_layout->isUIAnchorLayout())
        throw QXMLException(node, "cannot create anchor, the parent widget doesn't use anchor layout!");

    const std::string word = node->tag().substr(kAnchorsPrefix.size());
    const std::string value = node->value();
    if (word == "fill") {
        fill(value);
        return;
    }
    if (word == "centerIn") {
        centerIn(value);
        return;
    }

    const Fw::AnchorEdge anchoredEdge = Fw::translateAnchorEdge(word);
    if (value == kNoAnchor) {
        removeAnchor(anchoredEdge);
        return;
    }
    const std::vector<std::string> parts = stdext::splitString(value, ".");
    if (parts.size() != 2)
        throw QXMLException(node, "invalid anchor description");
    if (anchoredEdge == Fw::AnchorNone)
        throw QXMLException(node, "invalid anchor edge");
    const Fw::AnchorEdge hookedEdge = Fw::translateAnchorEdge(parts[1]);
    if (hookedEdge == Fw::AnchorNone)
        throw QXMLException(node, "invalid anchor target edge");
    addAnchor(anchoredEdge, parts[0], hookedEdge);
}
