// Read-only queries over a widget's children, descendants and ancestors: by id, position, index,
// state and style name, and the rectangles derived from the geometry.
#include "ui/uiwidget.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

constexpr int clampToInt(int64_t value)
{
    // The limits are those of int, so the cast after the clamp keeps the value.
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

// Moves every edge inwards; edges are inclusive, so 0 to 99 with a padding of 10 becomes 10 to 89.
// Padding wider than the widget gives an inverted rectangle: 0 to 9 with 6 on both sides becomes 6
// to 3.
Rect UIWidget::getPaddingRect() const
{
    return Rect::fromCoords(clampToInt(int64_t(m_rect.left()) + m_paddingLeft),
                            clampToInt(int64_t(m_rect.top()) + m_paddingTop),
                            clampToInt(int64_t(m_rect.right()) - m_paddingRight),
                            clampToInt(int64_t(m_rect.bottom()) - m_paddingBottom));
}

// The counterpart outwards: margins lie outside the widget's rectangle, so they are added around
// it.
Rect UIWidget::getMarginRect() const
{
    return Rect::fromCoords(clampToInt(int64_t(m_rect.left()) - m_marginLeft),
                            clampToInt(int64_t(m_rect.top()) - m_marginTop),
                            clampToInt(int64_t(m_rect.right()) + m_marginRight),
                            clampToInt(int64_t(m_rect.bottom()) + m_marginBottom));
}

// Unites the margin rectangles of the visible children that have a valid rectangle, and makes the
// result at least as large as the padding area.
Rect UIWidget::getChildrenRect() const
{
    const Rect padding = getPaddingRect();
    Rect united;
    // Tells the first counted child apart: its rectangle must replace the default one, not be
    // united with it.
    bool counted = false;
    for (const UIWidgetPtr& child : children()) {
        if (!child->isExplicitlyVisible() || !child->getRect().isValid())
            continue;
        const Rect margin = child->getMarginRect();
        united = counted ? united.united(margin) : margin;
        counted = true;
    }
    if (!counted)
        return padding;
    // Only the sizes are compared. The united rectangle keeps its own corner and grows from there,
    // so children starting at 20 in a padding area 100 wide give 20 to 119.
    if (united.width() < padding.width())
        united.setWidth(padding.width());
    if (united.height() < padding.height())
        united.setHeight(padding.height());
    return united;
}

bool UIWidget::isChildLocked(const UIWidgetPtr& child) const
{
    // Compares by identity. A null child counts as not locked.
    return child && std::find(m_lockedChildren.begin(), m_lockedChildren.end(), child) != m_lockedChildren.end();
}

UIWidgetPtr UIWidget::getRootParent()
{
    // Climbs by raw pointer and takes a shared one only at the end. A widget without a parent is
    // its own root.
    UIWidget* node = this;
    while (node->m_parent)
        node = node->m_parent.get();
    return node->static_self_cast();
}

UIWidgetPtr UIWidget::getChildAfter(const UIWidgetPtr& relativeChild) const
{
    // The slot means something only for a child of this widget.
    if (!hasChild(relativeChild))
        return nullptr;
    const UIWidgetList& list = children();
    const size_t next = slotPosition(*relativeChild) + 1;
    // The last child has no successor and gives null.
    return next < list.size() ? list[next] : nullptr;
}

UIWidgetPtr UIWidget::getChildBefore(const UIWidgetPtr& relativeChild) const
{
    if (!hasChild(relativeChild))
        return nullptr;
    const UIWidgetList& list = children();
    const size_t position = slotPosition(*relativeChild);
    // The test keeps the first child from reaching for an index before the list.
    return position > 0 ? list[position - 1] : nullptr;
}

// Looks the id up among the direct children only. An entry can outlive the widget it named, so an
// empty one is refilled here, on demand.
UIWidgetPtr UIWidget::getChildById(const std::string& childId) const
{
    const auto it = m_childrenById.find(childId);
    if (it == m_childrenById.end())
        return nullptr;
    if (!it->second.widget) {
        // The child the entry named left; the last namesake takes the entry.
        const UIWidgetList& list = children();
        for (auto rit = list.rbegin(); rit != list.rend(); ++rit)
            if ((*rit)->getId() == childId) {
                // Stored in the map, so the next lookup needs no scan. If no child has the id, the
                // entry stays empty and null is returned.
                it->second.widget = *rit;
                break;
            }
    }
    return it->second.widget;
}

UIWidgetPtr UIWidget::getChildByPos(const Point& childPos) const
{
    // Children reaching beyond the padding area are not found by a point out there.
    if (!containsPaddingPoint(childPos))
        return nullptr;
    // Walks from the last child, which is drawn on top, so the one seen at the point wins. Phantom
    // children are not left out here.
    for (auto it = children().rbegin(); it != children().rend(); ++it)
        if ((*it)->isExplicitlyVisible() && (*it)->containsPoint(childPos))
            return *it;
    return nullptr;
}

UIWidgetPtr UIWidget::getChildByIndex(int index) const
{
    const int64_t count = static_cast<int64_t>(children().size());
    // Positive indexes count from 1, negative ones from the end. With three children, 1 gives
    // position 0, -1 gives 2 and -3 gives 0, while 4 and -4 fall outside and return null.
    const int64_t position = index > 0 ? int64_t(index) - 1 : int64_t(index) + count;
    if (index == 0 || position < 0 || position >= count)
        return nullptr;
    return children()[static_cast<size_t>(position)];
}

UIWidgetPtr UIWidget::getChildByState(int32_t state) const
{
    // The last match wins, and hidden children are considered too.
    for (auto it = children().rbegin(); it != children().rend(); ++it)
        if ((*it)->hasState(state))
            return *it;
    return nullptr;
}

UIWidgetPtr UIWidget::getChildByStyleName(const std::string& styleName) const
{
    for (auto it = children().rbegin(); it != children().rend(); ++it)
        if ((*it)->getStyleName() == styleName)
            return *it;
    return nullptr;
}

// Measures to the centres, not the edges, so a large child that covers the point may lose to a
// small one beside it. Without a visible child the result is null.
UIWidgetPtr UIWidget::getNearestChild(const Point& point) const
{
    UIWidgetPtr nearest;
    float best = std::numeric_limits<float>::max();
    for (const UIWidgetPtr& child : children()) {
        if (!child->isExplicitlyVisible())
            continue;
        // In 64 bits: far-apart coordinates would overflow the squares in int.
        const Point center = child->getCenter();
        const double dx = double(int64_t(center.x) - point.x);
        const double dy = double(int64_t(center.y) - point.y);
        const auto distance = static_cast<float>(std::sqrt(dx * dx + dy * dy));
        // Strictly less, so of two children at the same distance the earlier one is kept.
        if (distance < best) {
            best = distance;
            nearest = child;
        }
    }
    return nearest;
}

UIWidgetPtr UIWidget::recursiveGetChildById(const std::string& id) const
{
    // The direct children come first, so one of them wins over a deeper namesake. Below that the
    // search goes branch by branch: a deep match under the first child beats a shallower one under
    // the second.
    if (UIWidgetPtr child = getChildById(id))
        return child;
    for (const UIWidgetPtr& child : children())
        if (UIWidgetPtr found = child->recursiveGetChildById(id))
            return found;
    return nullptr;
}

UIWidgetPtr UIWidget::recursiveGetChildByPos(const Point& childPos, bool wantsPhantom) const
{
    // A clipping widget shows nothing outside its padding area, so nothing there can be hit.
    // Without clipping, children are searched even where they stick out of their parent.
    if (isClipping() && !containsPaddingPoint(childPos))
        return nullptr;
    for (auto it = children().rbegin(); it != children().rend(); ++it) {
        const UIWidgetPtr& child = *it;
        if (!child->isExplicitlyVisible())
            continue;
        // Descendants are asked before the child itself, since they lie on top of it. This also
        // holds for a phantom child, whose own children can still be found.
        if (UIWidgetPtr found = child->recursiveGetChildByPos(childPos, wantsPhantom))
            return found;
        // A phantom child lets the point through to the siblings beneath it.
        if (child->containsPoint(childPos) && (wantsPhantom || !child->isPhantom()))
            return child;
    }
    return nullptr;
}

UIWidgetPtr UIWidget::recursiveGetChildByState(int32_t state, bool wantsPhantom) const
{
    for (auto it = children().rbegin(); it != children().rend(); ++it) {
        const UIWidgetPtr& child = *it;
        // A child without the state closes its whole branch, so a descendant is found only if
        // every widget on the way down has the state too.
        if (!child->hasState(state))
            continue;
        if (UIWidgetPtr found = child->recursiveGetChildByState(state, wantsPhantom))
            return found;
        if (wantsPhantom || !child->isPhantom())
            return child;
    }
    return nullptr;
}

UIWidgetPtr UIWidget::backwardsGetWidgetById(const std::string& id)
{
    // Looks at the direct children of this widget, then of each ancestor. That reaches siblings
    // and ancestors, but not the root, which is nobody's child.
    for (UIWidget* node = this; node; node = node->m_parent.get())
        if (UIWidgetPtr found = node->getChildById(id))
            return found;
    return nullptr;
}

// Lists descendants before their parent: children A and C, with B inside A, give B, A, C. The
// widget itself is not included.
UIWidgetList UIWidget::recursiveGetChildren() const
{
    UIWidgetList result;
    for (const UIWidgetPtr& child : children()) {
        UIWidgetList below = child->recursiveGetChildren();
        result.insert(result.end(), below.begin(), below.end());
        result.push_back(child);
    }
    return result;
}

UIWidgetList UIWidget::recursiveGetChildrenByPos(const Point& childPos) const
{
    return recursiveGetChildrenHit(childPos, &UIWidget::containsPoint);
}

UIWidgetList UIWidget::recursiveGetChildrenByMarginPos(const Point& childPos) const
{
    return recursiveGetChildrenHit(childPos, &UIWidget::containsMarginPoint);
}

// The shared walk of the two position queries, which differ only in the member function passed as
// the hit test. Results run from the topmost branch down, descendants ahead of their parent.
UIWidgetList UIWidget::recursiveGetChildrenHit(const Point& childPos, bool (UIWidget::*hit)(const Point&) const) const
{
    UIWidgetList result;
    if (isClipping() && !containsPaddingPoint(childPos))
        return result;
    for (auto it = children().rbegin(); it != children().rend(); ++it) {
        const UIWidgetPtr& child = *it;
        // A hidden child takes its whole subtree out of the result.
        if (!child->isExplicitlyVisible())
            continue;
        UIWidgetList below = child->recursiveGetChildrenHit(childPos, hit);
        result.insert(result.end(), below.begin(), below.end());
        // Tested apart from the descendants, which are collected even when the child itself is not
        // hit.
        if (((*child).*hit)(childPos))
            result.push_back(child);
    }
    return result;
}

UIWidgetList UIWidget::recursiveGetChildrenByState(int32_t state) const
{
    UIWidgetList result;
    for (auto it = children().rbegin(); it != children().rend(); ++it) {
        const UIWidgetPtr& child = *it;
        // As in recursiveGetChildByState, the walk does not continue below a child without the
        // state.
        if (!child->hasState(state))
            continue;
        UIWidgetList below = child->recursiveGetChildrenByState(state);
        result.insert(result.end(), below.begin(), below.end());
        result.push_back(child);
    }
    return result;
}

// Unlike the state query, this one also descends into children that do not match. It runs in child
// order with the parent first: if A, B inside A, and C all match, the result is A, B, C.
UIWidgetList UIWidget::recursiveGetChildrenByStyleName(const std::string& styleName) const
{
    UIWidgetList result;
    for (const UIWidgetPtr& child : children()) {
        if (child->getStyleName() == styleName)
            result.push_back(child);
        UIWidgetList below = child->recursiveGetChildrenByStyleName(styleName);
        result.insert(result.end(), below.begin(), below.end());
    }
    return result;
}
