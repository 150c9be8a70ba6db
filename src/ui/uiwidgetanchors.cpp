// The widget side of anchors: the operations that hand anchors to the parent's anchor layout, and the
// "anchors." keys of a style.
#include "ui/uiwidget.h"

#include <algorithm>
#include <typeinfo>
#include <utility>
#include <vector>

#include <absl/container/inlined_vector.h>
#include <fmt/format.h>

#include "core/logger.h"
#include "core/stringutils.h"
#include "markup/qxmlexception.h"
#include "markup/qxmlnode.h"
#include "ui/uianchorlayout.h"

namespace {

constexpr std::string_view kAnchorsPrefix = "anchors.";
// The same word serves as a style value and as a hooked widget id, so a removal travels through
// addAnchor like an ordinary anchor.
constexpr const char* kNoAnchor = "none";

// Reached whenever getAnchoredLayout gives null, so the same message also covers a widget without
// a parent.
void logNoAnchorLayout(const std::string& id)
{
    g_logger.traceError(fmt::format("cannot add anchors to widget '{}': the parent doesn't use anchors layout", id));
}

// A call of addAnchor held back while a widget's anchors are drafted.
struct DraftedAnchor
{
    Fw::AnchorEdge edge;
    // Held by value: the string addAnchor was given by reference may be gone when the calls are
    // replayed.
    std::string hookedWidgetId;
    Fw::AnchorEdge hookedEdge;
};

struct AnchorDraft
{
    const UIWidget* widget = nullptr;
    // A flow widget makes two to four anchors.
    absl::InlinedVector<DraftedAnchor, 4> calls;
};

// One per edge at most.
using DraftedAnchors = absl::InlinedVector<const DraftedAnchor*, 8>;

// The draft in progress; addAnchor holds back the calls for its widget alone.
AnchorDraft* g_anchorDraft = nullptr;

// The anchors the calls leave a widget that held none, by the anchor layout's own rules: one per
// edge, a later call on an edge taking the earlier one's place, "none" on an empty edge adding nothing.
DraftedAnchors anchorsOf(const absl::InlinedVector<DraftedAnchor, 4>& calls)
{
    // The result points into calls, so calls must outlive it and must not grow meanwhile.
    DraftedAnchors anchors;
    for (const DraftedAnchor& call : calls) {
        const auto held = std::find_if(anchors.begin(), anchors.end(),
                                       [&call](const DraftedAnchor* anchor) { return anchor->edge == call.edge; });
        if (held != anchors.end()) {
            // The replacement keeps the earlier call's position, which matters because
            // holdsExactly compares index by index. With top to a.bottom, left to a.left, then top
            // to b.bottom, the result is top to b.bottom, then left to a.left.
            if ((*held)->hookedWidgetId != call.hookedWidgetId || (*held)->hookedEdge != call.hookedEdge)
                *held = &call;
        } else if (call.hookedWidgetId != kNoAnchor) {
            anchors.push_back(&call);
        }
    }
    return anchors;
}

// Order counts: the same anchors in another sequence are reported as different.
bool holdsExactly(const UIAnchorGroup& group, const DraftedAnchors& anchors)
{
    const std::vector<UIAnchorPtr>& held = group.getAnchors();
    if (held.size() != anchors.size())
        return false;
    for (size_t i = 0; i < held.size(); ++i) {
        const UIAnchor& anchor = *held[i];
        // An anchor of a class derived from UIAnchor counts as different even when its edges and
        // id agree, since a drafted call describes only those three values.
        if (typeid(anchor) != typeid(UIAnchor) || anchor.getAnchoredEdge() != anchors[i]->edge ||
            anchor.getHookedEdge() != anchors[i]->hookedEdge || anchor.getHookedWidgetId() != anchors[i]->hookedWidgetId)
            return false;
    }
    return true;
}

} // namespace

// The static cast rests on the isUIAnchorLayout test before it; callers must expect null.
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
    if (g_anchorDraft && g_anchorDraft->widget == this) {
        g_anchorDraft->calls.push_back({anchoredEdge, hookedWidgetId, hookedEdge});
        return;
    }
    if (const UIAnchorLayoutPtr layout = getAnchoredLayout())
        layout->addAnchor(static_self_cast(), anchoredEdge, hookedWidgetId, hookedEdge);
    else
        logNoAnchorLayout(m_id);
}

// Lets makeHtmlAnchors run against a draft first, then touches the layout only if the outcome
// differs from what the widget's group already holds. Unchanged anchors are thus neither cleared
// nor added again.
void UIWidget::remakeHtmlAnchors()
{
    AnchorDraft draft{this, {}};
    {
        // The inner scope must end before the replay below; with the draft still open, addAnchor
        // would append to the very list being walked. Restoring in a destructor also covers an
        // exception from makeHtmlAnchors, and putting back the outer draft lets remakes nest.
        AnchorDraft* const outer = std::exchange(g_anchorDraft, &draft);
        struct Restore
        {
            AnchorDraft* outer;
            ~Restore() { g_anchorDraft = outer; }
        } restore{outer};
        makeHtmlAnchors();
    }
    if (isDestroyed())
        return;
    const UIAnchorLayoutPtr layout = getAnchoredLayout();
    const UIAnchorGroupPtr group = layout ? layout->getAnchorGroup(this) : nullptr;
    if (group && holdsExactly(*group, anchorsOf(draft.calls)))
        return;
    // anchorsOf assumes a widget that held none, so the replay must start from an empty group. If
    // top and left were held and only top is drafted, left would otherwise stay.
    if (group)
        group->clearAnchors();
    for (const DraftedAnchor& call : draft.calls)
        addAnchor(call.edge, call.hookedWidgetId, call.hookedEdge);
}

// Being an addAnchor call, a removal is held back by a draft too, and keeps its place among the
// other calls.
void UIWidget::removeAnchor(Fw::AnchorEdge anchoredEdge) { addAnchor(anchoredEdge, kNoAnchor, Fw::AnchorNone); }

// Goes straight to the layout even while a draft for this widget is open, unlike addAnchor; the
// same holds for fill.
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

// Without an anchor layout there is nothing to take away, so this stays silent where the adding
// operations log an error.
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

// Gives the edge hooked to on the other widget, not the widget's own; AnchorNone also stands for
// no layout, no group or no anchor on that edge.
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

    // "anchors.top" leaves "top".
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
    // Must come before the split: "none" has no dot and would be refused as an invalid
    // description.
    if (value == kNoAnchor) {
        removeAnchor(anchoredEdge);
        return;
    }
    // "prev.bottom" gives the id "prev" and the edge word "bottom"; a value without a dot, or with
    // an id that itself contains one, is refused.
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
