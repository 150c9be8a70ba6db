// Anchor placement: resolving hooked widgets and points, and the pass that places every anchored
// child after the children it hooks to.
#include "ui/uianchorlayout.h"

#include <algorithm>
#include <limits>
#include <typeinfo>
#include <vector>

#include <fmt/format.h>

#include "core/eventdispatcher.h"
#include "core/logger.h"

namespace {

constexpr int clampToInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The rectangle being built for one widget, in 64 bits: margins and hooked points from styles can
// reach the ends of int.
struct WideRect
{
    int64_t left;
    int64_t top;
    int64_t right;
    int64_t bottom;
};

// Places one edge: the first anchor of an axis moves the widget keeping its size, a later one of the
// same axis stretches it.
void placeEdge(WideRect& rect, Fw::AnchorEdge edge, int64_t value, bool& verticalMoved, bool& horizontalMoved)
{
    switch (edge) {
    case Fw::AnchorTop:
        if (!verticalMoved) {
            rect.bottom += value - rect.top;
            verticalMoved = true;
        }
        rect.top = value;
        break;
    case Fw::AnchorBottom:
        if (!verticalMoved) {
            rect.top += value - rect.bottom;
            verticalMoved = true;
        }
        rect.bottom = value;
        break;
    case Fw::AnchorLeft:
        if (!horizontalMoved) {
            rect.right += value - rect.left;
            horizontalMoved = true;
        }
        rect.left = value;
        break;
    case Fw::AnchorRight:
        if (!horizontalMoved) {
            rect.left += value - rect.right;
            horizontalMoved = true;
        }
        rect.right = value;
        break;
    default:
        break;
    }
}

// ---- The terms of widgets built from HTML ----

// The inline boxes the line and run rules look at.
bool isInlineBox(const UIWidget& widget)
{
    return widget.getDisplay() == DisplayType::Inline || widget.getDisplay() == DisplayType::InlineBlock;
}

bool isAbsolute(const UIWidget& widget) { return widget.getPositionType() == PositionType::Absolute; }

// The boxes that stack in a block's flow, whose vertical margins meet those of their neighbours:
// a table, a flex row or a list item keeps its margin below it as a block does.
bool stacksAsBlock(const UIWidget& widget)
{
    return UIWidget::isBlockLevelDisplay(widget.getDisplay()) || widget.getDisplay() == DisplayType::Table;
}

// Two vertical margins that meet: both positive, the larger counts; otherwise they add up.
int64_t collapseMargins(int64_t own, int64_t other) { return own > 0 && other > 0 ? std::max(own, other) : own + other; }

struct InlineRun
{
    int64_t lineMargin = 0;
    int64_t runWidth = 0;
};

// The top margin a line keeps (the largest of its inline-blocks) and the width of the inline run a
// centred first box stands for.
InlineRun inlinePrePass(const UIWidgetPtr& widget, const UIWidgetPtr& parent)
{
    InlineRun run;
    if (!isInlineBox(*widget))
        return run;
    const UIWidgetPtr before = parent->getChildBefore(widget);
    const bool startsLine = !before || before->getDisplay() == DisplayType::Block;
    const bool centredRun = (Fw::alignsHorizontalCenter(parent->getTextAlign()) || parent->getJustifyItems() == 1) &&
                            (!before || !isInlineBox(*before));
    if (!startsLine && !centredRun)
        return run;
    const bool inlineBlock = widget->getDisplay() == DisplayType::InlineBlock;
    if (startsLine && inlineBlock)
        run.lineMargin = widget->getMarginTop();
    if (centredRun)
        run.runWidth = (int64_t(widget->getPaddingLeft()) + widget->getPaddingRight()) / 2;
    const UIWidgetList& siblings = parent->getChildren();
    const int index = parent->getChildIndex(widget);
    for (size_t i = index < 1 ? siblings.size() : size_t(index); i < siblings.size(); ++i) {
        const UIWidget& sibling = *siblings[i];
        if (!sibling.isInHtmlLayout() || isAbsolute(sibling) || !isInlineBox(sibling))
            break;
        if (centredRun)
            run.runWidth += int64_t(sibling.getWidth()) + sibling.getPaddingLeft() + sibling.getPaddingRight() +
                            sibling.getMarginLeft();
        if (startsLine && sibling.getDisplay() == DisplayType::InlineBlock)
            run.lineMargin = std::max<int64_t>(run.lineMargin, sibling.getMarginTop());
    }
    return run;
}

// The distance of an HTML widget's anchored edge from the hooked point. The offsets of an absolute
// widget are the ones its geometry resolved, each added once; its margins stay its own.
int64_t htmlEdgeTerm(Fw::AnchorEdge edge, const UIWidget& w, const UIWidget& hooked, bool hooksParent,
                     Fw::AnchorEdge hookedEdge, const InlineRun& run)
{
    const bool absolute = isAbsolute(w);
    const bool relative = w.getPositionType() == PositionType::Relative;
    int64_t m = 0;
    switch (edge) {
    case Fw::AnchorTop:
        m = w.getMarginTop();
        if (!hooksParent) {
            if (isInlineBox(w))
                m = run.lineMargin;
            else if (w.getFloat() != 0)
                m = int64_t(w.getMarginTop()) - hooked.getMarginTop();
            else if (stacksAsBlock(hooked))
                m = collapseMargins(w.getMarginTop(), hooked.getMarginBottom());
            if (hooked.getPositionType() == PositionType::Relative)
                m -= hooked.getOffsetPixels(Fw::AnchorTop);
        } else if (isInlineBox(w)) {
            m = run.lineMargin;
        }
        if (isInlineBox(w))
            m += int64_t(w.getLineHeight()) - hooked.getLineHeight();
        if (absolute || relative) {
            if (absolute && w.isOffsetSet(Fw::AnchorTop))
                m -= hooked.getPaddingTop();
            m += w.getOffsetPixels(Fw::AnchorTop);
        }
        return m + (hookedEdge != edge ? 1 : 0);
    case Fw::AnchorBottom:
        m = w.getMarginBottom();
        if (!hooksParent) {
            if (w.getFloat() != 0)
                m = int64_t(w.getMarginBottom()) - hooked.getMarginBottom();
            else if (w.getDisplay() == DisplayType::Inline)
                m = 0;
            else if (stacksAsBlock(hooked))
                m = collapseMargins(w.getMarginBottom(), hooked.getMarginTop());
            if (hooked.getPositionType() == PositionType::Relative)
                m += hooked.getOffsetPixels(Fw::AnchorBottom);
        }
        if (absolute && w.isOffsetSet(Fw::AnchorBottom))
            m += int64_t(w.getOffsetPixels(Fw::AnchorBottom)) - hooked.getPaddingBottom();
        else if (relative && !w.isOffsetSet(Fw::AnchorTop))
            m += w.getOffsetPixels(Fw::AnchorBottom);
        return m;
    case Fw::AnchorLeft:
        m = w.getMarginLeft();
        if (!hooksParent && isInlineBox(hooked))
            m += hooked.getMarginRight();
        if (absolute || relative) {
            if (absolute && w.isOffsetSet(Fw::AnchorLeft))
                m -= hooked.getPaddingLeft();
            m += w.getOffsetPixels(Fw::AnchorLeft);
        }
        return m + (hookedEdge != edge ? 1 : 0);
    case Fw::AnchorRight:
        m = w.getMarginRight();
        if (!hooksParent && isInlineBox(hooked))
            m += hooked.getMarginLeft();
        if (absolute && w.isOffsetSet(Fw::AnchorRight))
            m += int64_t(w.getOffsetPixels(Fw::AnchorRight)) - hooked.getPaddingRight();
        else if (relative && !w.isOffsetSet(Fw::AnchorLeft))
            m += w.getOffsetPixels(Fw::AnchorRight);
        return m + (hookedEdge != edge ? 1 : 0);
    default: return 0;
    }
}

} // namespace

// ---- Anchors ----

UIWidgetPtr UIAnchor::getHookedWidget(const UIWidgetPtr& widget, const UIWidgetPtr& parentWidget)
{
    if (!parentWidget)
        return nullptr;
    if (m_hookedWidgetId == "parent")
        return parentWidget;
    if (m_hookedWidgetId == "next")
        return parentWidget->getChildAfter(widget);
    if (m_hookedWidgetId == "prev")
        return parentWidget->getChildBefore(widget);
    return parentWidget->getChildById(m_hookedWidgetId);
}

int UIAnchor::getHookedPoint(const UIWidgetPtr& hookedWidget, const UIWidgetPtr& parentWidget)
{
    const bool hooksParent = hookedWidget == parentWidget;
    const Rect source = hooksParent ? parentWidget->getPaddingRect() : hookedWidget->getRect();
    const Point offset = hooksParent ? parentWidget->getVirtualOffset() : Point();
    int64_t point = 0;
    switch (m_hookedEdge) {
    case Fw::AnchorTop:
        point = int64_t(source.top()) - offset.y;
        break;
    case Fw::AnchorBottom:
        point = int64_t(source.bottom()) - offset.y;
        break;
    case Fw::AnchorLeft:
        point = int64_t(source.left()) - offset.x;
        break;
    case Fw::AnchorRight:
        point = int64_t(source.right()) - offset.x;
        break;
    case Fw::AnchorVerticalCenter:
        point = source.top() + (int64_t(source.bottom()) - source.top()) / 2 - offset.y;
        break;
    case Fw::AnchorHorizontalCenter:
        point = source.left() + (int64_t(source.right()) - source.left()) / 2 - offset.x;
        break;
    default:
        break;
    }
    return clampToInt(point);
}

UIAnchorPtr UIAnchorGroup::getAnchor(Fw::AnchorEdge anchoredEdge) const
{
    for (const UIAnchorPtr& anchor : m_anchors)
        if (anchor->getAnchoredEdge() == anchoredEdge)
            return anchor;
    return nullptr;
}

// ---- Groups ----

UIAnchorGroupPtr UIAnchorLayout::getAnchorGroup(const UIWidget* widget) const
{
    const auto it = m_groupIndex.find(widget);
    return it == m_groupIndex.end() ? nullptr : it->second->group;
}

void UIAnchorGroup::putAnchor(UIAnchorPtr anchor)
{
    for (UIAnchorPtr& held : m_anchors)
        if (held->getAnchoredEdge() == anchor->getAnchoredEdge()) {
            held = std::move(anchor);
            return;
        }
    m_anchors.push_back(std::move(anchor));
}

UIAnchorGroupPtr UIAnchorLayout::ensureGroup(const UIWidgetPtr& anchoredWidget)
{
    UIAnchorGroupPtr group = getAnchorGroup(anchoredWidget.get());
    if (!group) {
        group = std::make_shared<UIAnchorGroup>();
        m_groups.push_back({anchoredWidget, group});
        m_groupIndex.emplace(anchoredWidget.get(), std::prev(m_groups.end()));
    }
    return group;
}

void UIAnchorLayout::addReadyAnchor(const UIWidgetPtr& anchoredWidget, UIAnchorPtr anchor)
{
    if (!anchoredWidget || !anchor)
        return;
    const UIAnchorGroupPtr group = ensureGroup(anchoredWidget);
    indexAnchor(anchoredWidget, *group, *anchor);
    group->putAnchor(std::move(anchor));
    ++m_anchorRevision;
    update();
}

void UIAnchorLayout::indexAnchor(const UIWidgetPtr& anchoredWidget, UIAnchorGroup& group, const UIAnchor& anchor)
{
    if (m_opaque)
        return;
    const std::string& id = anchor.getHookedWidgetId();
    if (typeid(anchor) != typeid(UIAnchor) || id == "prev" || id == "next" ||
        anchoredWidget->getPositionType() == PositionType::Absolute) {
        m_opaque = true;
        m_hookersById.clear();
        m_parentEndHookers.clear();
        return;
    }
    if (id == "parent") {
        if (anchor.getHookedEdge() == Fw::AnchorBottom || anchor.getHookedEdge() == Fw::AnchorVerticalCenter)
            m_parentEndHookers.insert(anchoredWidget.get());
        return;
    }
    if (m_hookersById[id].insert(anchoredWidget.get()).second &&
        std::find(group.m_indexedIds.begin(), group.m_indexedIds.end(), id) == group.m_indexedIds.end())
        group.m_indexedIds.push_back(id);
}

void UIAnchorLayout::unindexHooker(const UIWidget& anchoredWidget, UIAnchorGroup& group)
{
    m_parentEndHookers.erase(&anchoredWidget);
    for (const std::string& id : group.m_indexedIds) {
        const auto it = m_hookersById.find(id);
        if (it == m_hookersById.end())
            continue;
        it->second.erase(&anchoredWidget);
        if (it->second.empty())
            m_hookersById.erase(it);
    }
    group.m_indexedIds.clear();
}

bool UIAnchorLayout::indexesHooker(const UIWidget* widget) const
{
    if (m_parentEndHookers.contains(widget))
        return true;
    for (const auto& [id, hookers] : m_hookersById)
        if (hookers.contains(widget))
            return true;
    return false;
}

std::vector<const UIWidget*> UIAnchorLayout::hookersOf(const UIWidget& widget)
{
    std::vector<const UIWidget*> hookers;
    const auto it = m_hookersById.find(widget.getId());
    if (it == m_hookersById.end())
        return hookers;
    for (auto h = it->second.begin(); h != it->second.end();) {
        const UIAnchorGroupPtr group = getAnchorGroup(*h);
        bool hooks = false;
        if (group && !group->m_removed)
            for (const UIAnchorPtr& anchor : group->getAnchors())
                hooks = hooks || anchor->getHookedWidgetId() == widget.getId();
        if (hooks) {
            hookers.push_back(*h);
            ++h;
        } else {
            it->second.erase(h++);
        }
    }
    if (it->second.empty())
        m_hookersById.erase(it);
    return hookers;
}

bool UIAnchorLayout::hooksParentEnd()
{
    if (m_opaque)
        return true;
    for (auto h = m_parentEndHookers.begin(); h != m_parentEndHookers.end();) {
        const UIAnchorGroupPtr group = getAnchorGroup(*h);
        bool hooks = false;
        if (group && !group->m_removed)
            for (const UIAnchorPtr& anchor : group->getAnchors())
                hooks = hooks || (anchor->getHookedWidgetId() == "parent" &&
                                  (anchor->getHookedEdge() == Fw::AnchorBottom ||
                                   anchor->getHookedEdge() == Fw::AnchorVerticalCenter));
        if (hooks)
            return true;
        m_parentEndHookers.erase(h++);
    }
    return false;
}

void UIAnchorLayout::childResized(const UIWidgetPtr& child)
{
    if (!child || !hasParentWidget() || isUpdateDisabled())
        return;
    if (m_opaque) {
        updateLater();
        return;
    }
    const uint64_t stamp = ++m_stamp;
    const auto [at, added] = m_changedAt.try_emplace(child.get(), m_changed.size());
    if (added || m_changed[at->second].widget.lock() != child) {
        at->second = m_changed.size();
        m_changed.push_back({child, stamp});
    } else {
        m_changed[at->second].at = stamp;
    }
    schedulePlaceChanged();
}

void UIAnchorLayout::updatesEnabled()
{
    if (!m_changed.empty())
        schedulePlaceChanged();
}

void UIAnchorLayout::schedulePlaceChanged()
{
    if (m_changedScheduled)
        return;
    m_changedScheduled = true;
    const auto self = std::static_pointer_cast<UIAnchorLayout>(shared_from_this());
    g_dispatcher.deferEvent([self] {
        self->m_changedScheduled = false;
        self->placeChanged();
    });
}

void UIAnchorLayout::placeChanged()
{
    const UIWidgetPtr parentWidget = m_parentWidget.lock();
    if (!parentWidget || m_changed.empty())
        return;
    // A script that disabled the updates may keep them so for many frames: the changes wait for
    // the enable instead of posting the placement again every round meanwhile.
    if (isUpdateDisabled())
        return;
    // As the whole pass does: after the HTML pass that places these children and reports them.
    if (UIWidget::isHtmlUpdateScheduled() || m_updating || m_inPass) {
        schedulePlaceChanged();
        return;
    }
    std::vector<ChangedChild> changed = std::exchange(m_changed, {});
    m_changedAt.clear();
    if (m_opaque) {
        update();
        return;
    }
    const auto self = weak_from_this().lock();
    bool overflow = false;
    {
        const PlacingPass pass(*this);
        // Each entry: a child to place, whether its hookers follow whatever it does (a child
        // reported changed moved already; one placed here is followed only when it moves), and the
        // stamp of the change it is placed for. A block placed since that change (the HTML pass
        // places a list's rows in order, each after the one it hooks to) stands where it belongs.
        struct Work
        {
            UIWidgetPtr widget;
            bool reported;
            uint64_t since;
        };
        std::vector<Work> work;
        for (const ChangedChild& entry : changed)
            if (UIWidgetPtr widget = entry.widget.lock())
                work.push_back({std::move(widget), true, entry.at});
        // A cycle of anchors would go round for ever; past this many placements the whole pass,
        // which places each child once, takes over.
        size_t budget = 4 * m_groups.size() + 16;
        for (size_t i = 0; i < work.size(); ++i) {
            if (budget-- == 0) {
                overflow = true;
                break;
            }
            const UIWidgetPtr widget = work[i].widget;
            if (widget->isDestroyed() || widget->getParent() != parentWidget)
                continue;
            const auto entry = m_groupIndex.find(widget.get());
            bool follow = work[i].reported;
            // The stamp its hookers are placed against: its reported change, or its move here.
            uint64_t changedAt = work[i].since;
            if (entry != m_groupIndex.end() && !entry->second->group->m_removed) {
                const UIAnchorGroupPtr group = entry->second->group;
                // A block's place follows what it hooks to alone; an inline box's, its whole line.
                if (group->m_placedAt > work[i].since && stacksAsBlock(*widget)) {
                    if (!follow)
                        continue;
                } else {
                    const Rect before = widget->getRect();
                    group->m_updated = false;
                    const UIWidgetPtr held = entry->second->widget;
                    updateWidget(held, group);
                    if (widget->getRect() != before) {
                        follow = true;
                        changedAt = group->m_placedAt;
                    }
                }
            }
            if (m_opaque) {
                overflow = true;
                break;
            }
            if (!follow)
                continue;
            for (const UIWidget* hooker : hookersOf(*widget)) {
                const auto found = m_groupIndex.find(hooker);
                if (found != m_groupIndex.end())
                    work.push_back({found->second->widget, false, changedAt});
            }
        }
    }
    if (overflow)
        updateLater();
    else
        parentWidget->onLayoutUpdate();
}

void UIAnchorLayout::addAnchor(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge,
                               const std::string& hookedWidgetId, Fw::AnchorEdge hookedEdge)
{
    if (!anchoredWidget)
        return;
    const UIAnchorGroupPtr group = ensureGroup(anchoredWidget);
    const UIAnchorPtr held = group->getAnchor(anchoredEdge);
    if (held) {
        // An anchor of another kind (hooked to a map position, say) is replaced, never renamed: a
        // renamed one would keep answering for its old hook.
        if (typeid(*held) == typeid(UIAnchor) && held->getHookedWidgetId() == hookedWidgetId &&
            held->getHookedEdge() == hookedEdge)
            return;
    } else if (hookedWidgetId == "none") {
        return;
    }
    addReadyAnchor(anchoredWidget, std::make_shared<UIAnchor>(anchoredEdge, hookedWidgetId, hookedEdge));
}

void UIAnchorLayout::removeAnchors(const UIWidgetPtr& anchoredWidget)
{
    const auto it = m_groupIndex.find(anchoredWidget.get());
    if (it == m_groupIndex.end())
        return;
    it->second->group->m_removed = true;
    unindexHooker(*anchoredWidget, *it->second->group);
    // During a pass the entry stays (marked) until the pass ends: the pass points into the list.
    if (!m_inPass)
        m_groups.erase(it->second);
    else
        m_groupsDropped = true;
    m_groupIndex.erase(it);
    ++m_anchorRevision;
    update();
}

void UIAnchorLayout::centerIn(const UIWidgetPtr& anchoredWidget, const std::string& hookedWidgetId)
{
    addAnchor(anchoredWidget, Fw::AnchorHorizontalCenter, hookedWidgetId, Fw::AnchorHorizontalCenter);
    addAnchor(anchoredWidget, Fw::AnchorVerticalCenter, hookedWidgetId, Fw::AnchorVerticalCenter);
}

void UIAnchorLayout::fill(const UIWidgetPtr& anchoredWidget, const std::string& hookedWidgetId)
{
    addAnchor(anchoredWidget, Fw::AnchorLeft, hookedWidgetId, Fw::AnchorLeft);
    addAnchor(anchoredWidget, Fw::AnchorRight, hookedWidgetId, Fw::AnchorRight);
    addAnchor(anchoredWidget, Fw::AnchorTop, hookedWidgetId, Fw::AnchorTop);
    addAnchor(anchoredWidget, Fw::AnchorBottom, hookedWidgetId, Fw::AnchorBottom);
}

void UIAnchorLayout::placeWidgetNow(const UIWidgetPtr& widget)
{
    if (!widget || !hasParentWidget() || isUpdateDisabled())
        return;
    const UIAnchorGroupPtr group = getAnchorGroup(widget.get());
    if (group && !m_updating && !m_inPass) {
        // The same guards as a pass: re-entrant updates are deferred, dropped groups kept until the end.
        const auto self = weak_from_this().lock();
        const PlacingPass pass(*this);
        // The entry's own widget reference: the frames point at it while handlers run.
        const auto entry = m_groupIndex.find(widget.get());
        group->m_updated = false;
        updateWidget(entry->second->widget, group);
        // The children hooked to this one follow it through childResized, when it moved.
        const UIWidgetPtr parent = m_parentWidget.lock();
        if (!m_opaque && parent && parent->isOnHtml())
            return;
    }
    updateLater();
}

void UIAnchorLayout::addWidget(const UIWidgetPtr& widget)
{
    // A child added to an HTML box has no anchors yet, and the HTML pass places it; the pass over
    // the others, whose "next" may have changed, waits for the dispatcher, so that a build of many
    // children costs one, and is left out where no child hooks to a neighbour by position.
    const UIWidgetPtr parent = m_parentWidget.lock();
    if (parent && parent->isOnHtml() && widget && !getAnchorGroup(widget.get())) {
        // Without "prev" and "next" anchors no other child hooks to the new one's place.
        if (m_opaque)
            updateLater();
        return;
    }
    update();
}

void UIAnchorLayout::removeWidget(const UIWidgetPtr& widget) { removeAnchors(widget); }

// ---- Placement ----

void UIAnchorLayout::endPass()
{
    m_inPass = false;
    // Only a pass that dropped groups pays for the walk over the list.
    if (m_groupsDropped) {
        m_groupsDropped = false;
        m_groups.remove_if([](const Entry& entry) { return entry.group->m_removed; });
    }
}

bool UIAnchorLayout::internalUpdate()
{
    // A child's setRect runs its own layout and handlers, which may add or drop anchors here or
    // destroy widgets. Dropped groups stay in the list, marked, until the pass is over, so the walk
    // and the placement can hold plain pointers into it; groups added meanwhile are appended.
    struct PassMark
    {
        UIAnchorLayout& layout;
        ~PassMark() { layout.endPass(); }
    } mark{*this};
    m_inPass = true;
    ++m_wholePasses;
    for (const Entry& entry : m_groups) {
        entry.group->m_updated = false;
        entry.group->m_placing = false;
    }
    bool changed = false;
    for (const Entry& entry : m_groups)
        if (!entry.group->m_removed && !entry.group->m_updated)
            changed = updateWidget(entry.widget, entry.group) || changed;
    return changed;
}

bool UIAnchorLayout::updateWidget(const UIWidgetPtr& widget, const UIAnchorGroupPtr& group)
{
    const UIWidgetPtr parentWidget = m_parentWidget.lock();
    if (!parentWidget)
        return false;

    // Hooked widgets are placed first; an explicit stack instead of recursion, since a long chain of
    // "prev" anchors would go as deep as the chain is long. The frames point into the group list,
    // whose entries outlive the pass.
    struct Frame
    {
        const UIWidgetPtr* widget;
        UIAnchorGroup* group;
        // Read by position from the live list: handlers of the pass may add or clear anchors.
        size_t next = 0;
        WideRect rect{};
        bool verticalMoved = false;
        bool horizontalMoved = false;
        InlineRun run{};
        // Looked up once per placement, for an absolute HTML widget.
        UIWidgetPtr containingBlock{};
    };
    const auto makeFrame = [&parentWidget](const UIWidgetPtr& w, UIAnchorGroup* g) {
        const Rect& r = w->getRect();
        g->m_placing = true;
        Frame frame{.widget = &w, .group = g, .rect = WideRect{r.left(), r.top(), r.right(), r.bottom()}};
        if (w->isOnHtml()) {
            frame.run = inlinePrePass(w, parentWidget);
            if (isAbsolute(*w))
                frame.containingBlock = w->getContainingBlock();
        }
        return frame;
    };

    std::vector<Frame> stack;
    stack.push_back(makeFrame(widget, group.get()));
    bool changed = false;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const std::vector<UIAnchorPtr>& anchors = frame.group->getAnchors();
        if (frame.next >= anchors.size()) {
            const Frame done = stack.back();
            stack.pop_back();
            done.group->m_placing = false;
            done.group->m_updated = true;
            WideRect box = done.rect;
            // A CSS box is never narrower than nothing: edges pulled past each other by offsets and
            // negative margins leave it empty where its leading edge is.
            if ((*done.widget)->isOnHtml()) {
                box.right = std::max(box.right, box.left - 1);
                box.bottom = std::max(box.bottom, box.top - 1);
            }
            const Rect placed = Rect::fromCoords(clampToInt(box.left), clampToInt(box.top), clampToInt(box.right),
                                                 clampToInt(box.bottom));
            changed = (*done.widget)->setRect(placed) || changed;
            // After the rectangle: the change it reports comes before this placement.
            done.group->m_placedAt = ++m_stamp;
            continue;
        }

        // Nothing runs handlers until this anchor is applied or a hooked widget is pushed, so the
        // anchor is used in place.
        UIAnchor* const anchor = anchors[frame.next].get();
        if (anchor->getHookedEdge() == Fw::AnchorNone) {
            ++frame.next;
            continue;
        }
        // An absolute HTML widget measures each side it has an offset for from its containing block.
        const UIWidgetPtr& anchoredWidget = *frame.widget;
        const Fw::AnchorEdge anchoredEdge = anchor->getAnchoredEdge();
        const bool sideEdge = anchoredEdge >= Fw::AnchorTop && anchoredEdge <= Fw::AnchorRight;
        const UIWidgetPtr& hookParent =
            frame.containingBlock && sideEdge && anchoredWidget->isOffsetSet(anchoredEdge) ? frame.containingBlock
                                                                                             : parentWidget;
        const UIWidgetPtr hooked = anchor->getHookedWidget(anchoredWidget, hookParent);
        if (!hooked) {
            ++frame.next;
            continue;
        }
        if (hooked != parentWidget) {
            const auto found = m_groupIndex.find(hooked.get());
            UIAnchorGroup* const hookedGroup = found == m_groupIndex.end() ? nullptr : found->second->group.get();
            if (hookedGroup && !hookedGroup->m_updated && !hookedGroup->m_removed) {
                if (hookedGroup->m_placing) {
                    // Met again while its own placement is still open further down the stack: a cycle.
                    // The widget that hooks it is placed from its current rectangle.
                    if (hookedGroup->m_cycleReportedAt != m_anchorRevision) {
                        hookedGroup->m_cycleReportedAt = m_anchorRevision;
                        g_logger.error(fmt::format(
                            "Child '{}' of parent widget '{}' is recursively anchored to itself, please fix this",
                            hooked->getId(), parentWidget->getId()));
                    }
                } else {
                    stack.push_back(makeFrame(found->second->widget, hookedGroup));
                    continue;
                }
            }
        }

        const int64_t point = anchor->getHookedPoint(hooked, hookParent);
        const UIWidgetPtr& placedWidget = *frame.widget;
        WideRect& rect = frame.rect;
        if (placedWidget->isOnHtml()) {
            const bool hooksParent = hooked == hookParent;
            if (sideEdge) {
                const int64_t m = htmlEdgeTerm(anchoredEdge, *placedWidget, *hooked, hooksParent,
                                               anchor->getHookedEdge(), frame.run);
                const bool towardsEnd = anchoredEdge == Fw::AnchorTop || anchoredEdge == Fw::AnchorLeft;
                placeEdge(rect, anchoredEdge, towardsEnd ? point + m : point - m, frame.verticalMoved,
                          frame.horizontalMoved);
                ++frame.next;
                continue;
            }
            if (anchoredEdge == Fw::AnchorHorizontalCenter && frame.run.runWidth > 0) {
                const int64_t width = rect.right - rect.left;
                rect.left = point - frame.run.runWidth / 2 - width / 2;
                rect.right = rect.left + width;
                frame.horizontalMoved = true;
                ++frame.next;
                continue;
            }
        }
        switch (anchoredEdge) {
        case Fw::AnchorTop:
            placeEdge(rect, Fw::AnchorTop, point + placedWidget->getMarginTop(), frame.verticalMoved,
                      frame.horizontalMoved);
            break;
        case Fw::AnchorBottom:
            placeEdge(rect, Fw::AnchorBottom, point - placedWidget->getMarginBottom(), frame.verticalMoved,
                      frame.horizontalMoved);
            break;
        case Fw::AnchorLeft:
            placeEdge(rect, Fw::AnchorLeft, point + placedWidget->getMarginLeft(), frame.verticalMoved,
                      frame.horizontalMoved);
            break;
        case Fw::AnchorRight:
            placeEdge(rect, Fw::AnchorRight, point - placedWidget->getMarginRight(), frame.verticalMoved,
                      frame.horizontalMoved);
            break;
        case Fw::AnchorVerticalCenter: {
            const int64_t height = rect.bottom - rect.top;
            rect.top = point + (int64_t(placedWidget->getMarginTop()) - placedWidget->getMarginBottom()) - height / 2;
            rect.bottom = rect.top + height;
            frame.verticalMoved = true;
            break;
        }
        case Fw::AnchorHorizontalCenter: {
            const int64_t width = rect.right - rect.left;
            rect.left = point + (int64_t(placedWidget->getMarginLeft()) - placedWidget->getMarginRight()) - width / 2;
            rect.right = rect.left + width;
            frame.horizontalMoved = true;
            break;
        }
        default:
            break;
        }
        ++frame.next;
    }
    return changed;
}
