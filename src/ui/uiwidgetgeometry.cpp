// Widget geometry: the rectangle with its limits and its coalesced change notification, moves, CSS
// lengths of the width and height, layout updates, and the property setters with their effects.
#include "ui/uiwidget.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/eventdispatcher.h"
#include "core/stringutils.h"
#include "graphics/drawpoolmanager.h"
#include "platform/platformwindow.h"
#include "script/luainterface.h"
#include "ui/uianchorlayout.h"
#include "ui/uihtmlmeasure.h"
#include "ui/uihtmltable.h"
#include "ui/uimanager.h"

namespace {

constexpr int clampToInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A rectangle from its top-left corner and size, the far edges computed without overflow.
Rect rectFromSize(int left, int top, int64_t width, int64_t height)
{
    return Rect::fromCoords(left, top, clampToInt(int64_t(left) + width - 1), clampToInt(int64_t(top) + height - 1));
}

int64_t rectWidth(const Rect& rect) { return int64_t(rect.right()) - rect.left() + 1; }
int64_t rectHeight(const Rect& rect) { return int64_t(rect.bottom()) - rect.top() + 1; }

// What a changed child asks of its parent's layout, outside a flex run (which places it itself): a
// child of an HTML box (one being built too) changes the places of itself and of the children hooked
// to it, not of every child; any other layout runs its deferred pass.
void askParentLayout(UIWidget& child)
{
    const UIWidgetPtr parent = child.getParent();
    if (!parent || parent->isInFlexLayout())
        return;
    // The layout stays alive through the call, whatever its handlers replace.
    if (const UILayoutPtr parentLayout = parent->getLayout()) {
        if (parent->isOnHtml() && parentLayout->isUIAnchorLayout())
            std::static_pointer_cast<UIAnchorLayout>(parentLayout)->childResized(child.static_self_cast());
        else
            parentLayout->updateLater();
    }
}

} // namespace

void UIWidget::repaint() { g_drawPool.repaint(DrawPoolType::FOREGROUND); }

// ---- The rectangle ----

bool UIWidget::setRect(const Rect& requested)
{
    Rect rect = requested;
    if (m_minSize != Size(-1, -1) || m_maxSize != Size(-1, -1)) {
        const int64_t minWidth = std::max(0, m_minSize.width());
        const int64_t minHeight = std::max(0, m_minSize.height());
        const int64_t maxWidth = m_maxSize.width() < 0 ? std::numeric_limits<int>::max() : m_maxSize.width();
        const int64_t maxHeight = m_maxSize.height() < 0 ? std::numeric_limits<int>::max() : m_maxSize.height();
        const int64_t width = std::min(std::max(rectWidth(requested), minWidth), maxWidth);
        const int64_t height = std::min(std::max(rectHeight(requested), minHeight), maxHeight);
        rect = rectFromSize(requested.left(), requested.top(), width, height);
    }

    if (!isOnHtml()) {
        if (m_widthSpec.mode == SizeMode::Px)
            m_widthSpec.value = clampToInt(rectWidth(rect));
        if (m_heightSpec.mode == SizeMode::Px)
            m_heightSpec.value = clampToInt(rectHeight(rect));
    }

    if (rect == m_rect)
        return false;

    // While moves wait for their deferred pass, the rectangle before the first of them is the one
    // the listeners last heard of.
    const Rect oldRect = hasFlag(FlagMovePending) ? m_moveOrigin : m_rect;
    const Rect previous = m_rect;
    m_rect = rect;
    if (rectWidth(rect) != rectWidth(previous) || rectHeight(rect) != rectHeight(previous)) {
        noteTablePartResized(*this);
        if (isOnHtml())
            forgetHtmlMeasure(*this, true);
    }

    // A flex run places the children itself; outside one, a plain move of a laid-out container
    // carries its subtree along.
    const bool flexContainer = isFlexDisplay(m_display);
    const bool sameSize = rectWidth(rect) == rectWidth(previous) && rectHeight(rect) == rectHeight(previous);
    const Point offset(clampToInt(int64_t(rect.left()) - previous.left()), clampToInt(int64_t(rect.top()) - previous.top()));
    if (isOnHtml() && flexContainer && !m_inFlexLayout && (!m_parent || !m_parent->m_inFlexLayout) && sameSize)
        shiftDescendants(offset);
    // A row of a list moved by a change above it keeps its content where it stands in it: the
    // subtree goes along, and nothing in it is laid out again.
    bool carried = false;
    if (isOnHtml() && !flexContainer && sameSize && hasChildren() && carriesDescendants()) {
        shiftDescendants(offset, true);
        carried = true;
    }

    // An HTML box that only grew or shrank downwards leaves its children where they stand, save
    // those tied to its bottom or middle: the HTML pass resizes a list with every row it measures,
    // and the one deferred pass of its layout that follows places those.
    // A moved or resized HTML child tells its box's anchor layout which child changed, so that the
    // layout places that child and those hooked to it, not every child.
    const bool heightOnly = isOnHtml() && rect.topLeft() == previous.topLeft() && rectWidth(rect) == rectWidth(previous);
    if (isOnHtml())
        reportHtmlResize(heightOnly, carried);
    else
        updateLayout();
    if (isOnHtml() && rectHeight(rect) != rectHeight(previous))
        replaceBlockAfterLine();

    if (!hasFlag(FlagGeometryNotificationPending)) {
        setFlag(FlagGeometryNotificationPending, true);
        const UIWidgetPtr self = static_self_cast();
        g_dispatcher.deferEventEx(EventDispatcher::kDeferEventName,
                                  [self, oldRect] { self->runGeometryNotification(oldRect); });
    }
    return true;
}

bool UIWidget::carriesDescendants() const
{
    if (m_plainChildren > 0)
        return false;
    std::vector<const UIWidget*> stack{this};
    while (!stack.empty()) {
        const UIWidget* widget = stack.back();
        stack.pop_back();
        for (const UIWidgetPtr& child : widget->children()) {
            if (!child || child->isDestroyed())
                continue;
            if (!child->isOnHtml() || child->m_plainChildren > 0 || child->m_positionType == PositionType::Absolute)
                return false;
            if (child->hasChildren())
                stack.push_back(child.get());
        }
    }
    return true;
}

void UIWidget::shiftDescendants(const Point& offset, bool placedOnly)
{
    if (offset.x == 0 && offset.y == 0)
        return;
    const auto shifted = [&offset](const Rect& rect) {
        return Rect::fromCoords(clampToInt(int64_t(rect.left()) + offset.x), clampToInt(int64_t(rect.top()) + offset.y),
                                clampToInt(int64_t(rect.right()) + offset.x),
                                clampToInt(int64_t(rect.bottom()) + offset.y));
    };
    // An explicit stack: the subtree may be deeper than the call stack would like.
    std::vector<UIWidget*> stack{this};
    while (!stack.empty()) {
        UIWidget* widget = stack.back();
        stack.pop_back();
        for (const UIWidgetPtr& child : widget->children()) {
            if (!child || child->isDestroyed() || (placedOnly && child->m_display == DisplayType::None))
                continue;
            const Rect before = child->hasFlag(FlagMovePending) ? child->m_moveOrigin : child->m_rect;
            child->m_rect = shifted(child->m_rect);
            // The glyphs are placed from the rectangle at the next draw.
            child->forgetCachedText();
            if (!child->hasFlag(FlagGeometryNotificationPending)) {
                child->setFlag(FlagGeometryNotificationPending, true);
                g_dispatcher.deferEventEx(EventDispatcher::kDeferEventName,
                                          [child, before] { child->runGeometryNotification(before); });
            }
            if (child->hasChildren())
                stack.push_back(child.get());
        }
    }
    repaint();
}

void UIWidget::runGeometryNotification(const Rect& oldRect)
{
    // A new HTML widget the pass is still to size or place (a row just appended, sized at its
    // parent's corner by a pixel width of its sheet) is told once the pass has put it where it
    // shows: where it stood meanwhile was never drawn, and a pointer there would make the whole page
    // be asked what lies under it.
    if (!oldRect.isValid() && isOnHtml() && !isDestroyed() && hasFlag(FlagHtmlLayoutDirty | FlagHtmlSizeDirty) &&
        isHtmlUpdateScheduled()) {
        const UIWidgetPtr self = static_self_cast();
        g_dispatcher.deferEventEx(EventDispatcher::kDeferEventName, [self, oldRect] { self->runGeometryNotification(oldRect); });
        return;
    }
    setFlag(FlagGeometryNotificationPending, false);
    if (m_rect == oldRect)
        return;
    const Rect newRect = m_rect;
    // What lies under the pointer changes only with a widget that comes onto it or leaves it: a
    // list growing under the pointer keeps every row where it was, and asking again would search
    // all of them. A clipping widget also cuts what its children show, so any change of one the
    // pointer touches asks again.
    const Point mousePos = g_window.getMousePosition();
    const bool coversNow = newRect.contains(mousePos);
    const bool coveredBefore = oldRect.contains(mousePos);
    if (coversNow != coveredBefore || (isClipping() && (coversNow || coveredBefore)))
        g_ui.updateHoveredWidget(false);
    if (newRect.width() != oldRect.width())
        callLuaField("onWidthChange", newRect.width(), oldRect.width());
    if (newRect.height() != oldRect.height())
        callLuaField("onHeightChange", newRect.height(), oldRect.height());
    callLuaField("onResize", oldRect, newRect);
    onGeometryChange(oldRect, newRect);
}

void UIWidget::resize(int width, int height) { setRect(rectFromSize(m_rect.left(), m_rect.top(), width, height)); }

void UIWidget::setWidthPx(int width) { setRect(rectFromSize(m_rect.left(), m_rect.top(), width, rectHeight(m_rect))); }

void UIWidget::setHeightPx(int height) { setRect(rectFromSize(m_rect.left(), m_rect.top(), rectWidth(m_rect), height)); }

Point UIWidget::getCenter() const
{
    return {clampToInt((int64_t(m_rect.left()) + m_rect.right()) / 2),
            clampToInt((int64_t(m_rect.top()) + m_rect.bottom()) / 2)};
}

void UIWidget::move(int x, int y)
{
    if (x == m_rect.left() && y == m_rect.top())
        return;
    if (!hasFlag(FlagMovePending)) {
        setFlag(FlagMovePending, true);
        m_moveOrigin = m_rect;
        const UIWidgetPtr self = static_self_cast();
        g_dispatcher.deferEventEx(EventDispatcher::kDeferEventName, [self] {
            // The rectangle goes back to where the moves started, so the one setRect below runs the
            // layout and reports the whole move against the rectangle the listeners last heard of.
            const Rect target = self->m_rect;
            self->m_rect = self->m_moveOrigin;
            self->setRect(target);
            self->setFlag(FlagMovePending, false);
        });
    }
    m_rect = rectFromSize(x, y, rectWidth(m_rect), rectHeight(m_rect));
}

// ---- Limits ----

void UIWidget::setMinWidth(int width)
{
    m_minSize.setWidth(width);
    setRect(m_rect);
}

void UIWidget::setMaxWidth(int width)
{
    m_maxSize.setWidth(width);
    setRect(m_rect);
}

void UIWidget::setMinHeight(int height)
{
    m_minSize.setHeight(height);
    setRect(m_rect);
}

void UIWidget::setMaxHeight(int height)
{
    m_maxSize.setHeight(height);
    setRect(m_rect);
}

void UIWidget::setMinSize(const Size& size)
{
    m_minSize = size;
    setRect(m_rect);
}

void UIWidget::setMaxSize(const Size& size)
{
    m_maxSize = size;
    setRect(m_rect);
}

// ---- CSS lengths ----

SizeMode UIWidget::parseSizeUnit(std::string_view text)
{
    if (text == "auto")
        return SizeMode::Auto;
    if (text == "fit-content")
        return SizeMode::FitContent;
    if (text.ends_with("px"))
        return SizeMode::Px;
    if (text.ends_with("em"))
        return SizeMode::Em;
    if (text.ends_with("%"))
        return SizeMode::Percent;
    return SizeMode::Px;
}

SizeSpec UIWidget::readCssLength(std::string& text)
{
    stdext::trimSpaces(text);
    stdext::toLowerCase(text);
    SizeSpec sizeSpec;
    sizeSpec.mode = parseSizeUnit(text);
    std::string_view number = text;
    if (text.ends_with("px") || text.ends_with("em"))
        number.remove_suffix(2);
    else if (text.ends_with("%"))
        number.remove_suffix(1);
    sizeSpec.value = clampToInt(stdext::toNumber(number));
    return sizeSpec;
}

void UIWidget::setSizeFromCss(Axis axis, const std::string& cssLength)
{
    std::string text = cssLength;
    const SizeSpec length = readCssLength(text);
    applySizeMode(axis, length.mode, length.value);
    // The widget may have lost its node to a handler the size change reached.
    if (const UIHtmlNodePtr node = m_htmlNode)
        node->writeStyle("styles", axis == Axis::Width ? "width" : "height", text);
}

void UIWidget::applySizeMode(Axis axis, SizeMode mode, int value)
{
    // The parent's measure reads the mode and the size of each of its children.
    recheckHtmlContentRunAt(*this);
    if (m_positionType == PositionType::Absolute && mode == SizeMode::Auto)
        mode = SizeMode::FitContent;

    SizeSpec sizeSpec;
    sizeSpec.mode = mode;
    sizeSpec.value = value;
    sizeSpec.resolved = -1;
    sizeSpec.generation = 0;
    bool appliedAtOnce = false;
    switch (mode) {
    case SizeMode::Auto:
        if (axis == Axis::Width && isBlockLevelDisplay(m_display)) {
            sizeSpec.pending = static_cast<bool>(m_parent);
        } else {
            sizeSpec.mode = SizeMode::FitContent;
            sizeSpec.pending = true;
        }
        break;
    case SizeMode::FitContent:
        sizeSpec.pending = true;
        break;
    case SizeMode::Percent:
        sizeSpec.pending = m_display != DisplayType::Inline;
        break;
    case SizeMode::Px:
    case SizeMode::Em: {
        // An em length is applied like pixels of the same number: nothing converts it by a font size.
        const int64_t padding = !isOnHtml() ? 0
                                : axis == Axis::Width ? int64_t(m_paddingLeft) + m_paddingRight
                                                      : int64_t(m_paddingTop) + m_paddingBottom;
        // A negative length ("-40px") would turn the rectangle inside out.
        const int size = clampToInt(std::max<int64_t>(0, int64_t(value) + padding));
        sizeSpec.resolved = value;
        sizeSpec.value = size;
        sizeSpec.pending = false;
        (axis == Axis::Width ? m_widthSpec : m_heightSpec) = sizeSpec;
        const int widthBefore = m_rect.width();
        if (axis == Axis::Width)
            setWidthPx(size);
        else
            setHeightPx(size);
        if (isOnHtml() && m_rect.width() != widthBefore && !isDestroyed()) {
            markWidthFollowersDue();
            // A flex item's lines wrap at its new width too: the height its content gives is
            // measured again when its container lays it out, which places the items beside it anew.
            if (axis == Axis::Width && m_parent && isFlexDisplay(m_parent->m_display) &&
                m_positionType != PositionType::Absolute && m_heightSpec.mode == SizeMode::FitContent && !isDestroyed()) {
                m_heightSpec.pending = true;
                m_heightSpec.generation = 0;
            }
        }
        appliedAtOnce = true;
        break;
    }
    }
    // setRect records the applied pixel size on a plain widget; the requested one is what the size
    // record keeps.
    (axis == Axis::Width ? m_widthSpec : m_heightSpec) = sizeSpec;

    if (!isOnHtml() || isDestroyed())
        return;
    const bool flexContainer = isFlexDisplay(m_display);
    if (sizeSpec.pending || (appliedAtOnce && flexContainer))
        scheduleHtmlUpdate(FlagHtmlSizeDirty);
    // An item's size is its flex container's to lay out with the items beside it, whatever size
    // the container has itself.
    if (m_parent && isFlexDisplay(m_parent->m_display) && m_positionType != PositionType::Absolute)
        m_parent->scheduleHtmlUpdate(FlagHtmlSizeDirty);
    if (isDestroyed())
        return;
    noteMeasuredChange(true);
}

// ---- Layout ----

void UIWidget::bindRectToParent()
{
    if (isDestroyed())
        return;
    Rect rect = m_rect;
    if (m_parent)
        rect.bind(m_parent->getPaddingRect());
    setRect(rect);
}

void UIWidget::updateLayout()
{
    if (isDestroyed())
        return;
    noteFlowChange();
    if (isOnHtml())
        forgetHtmlMeasure(*this);
    // The layouts stay alive through the update, whatever its handlers replace.
    if (const UILayoutPtr layout = m_layout)
        layout->invalidate();
    askParentLayout(*this);
}

void UIWidget::reportHtmlResize(bool heightOnly, bool carried)
{
    if (isDestroyed())
        return;
    noteFlowMove();
    // A measure reads sizes, not places: setRect forgot the measures a new size outdates, and a box
    // that only moved keeps its own and its ancestors'.
    if (const UILayoutPtr layout = m_layout) {
        if (!layout->isUIAnchorLayout())
            layout->invalidate();
        else if (carried) {
            // Its children went along with the move.
        } else if (!heightOnly)
            layout->update();
        else if (std::static_pointer_cast<UIAnchorLayout>(layout)->hooksParentEnd())
            layout->updateLater();
    }
    askParentLayout(*this);
}

void UIWidget::updateParentLayout()
{
    if (isDestroyed())
        return;
    noteFlowChange();
    if (isOnHtml())
        forgetHtmlMeasure(*this);
    if (const UIWidgetPtr parent = m_parent)
        parent->updateLayout();
    else
        updateLayout();
}

void UIWidget::noteShownOrHidden()
{
    if (isDestroyed())
        return;
    noteFlowChange();
    forgetHtmlMeasure(*this);
    const UIWidgetPtr parent = m_parent;
    if (!parent)
        return;
    parent->noteFlowChange();
    // In a flow of blocks the HTML pass anchors this child and the siblings after it anew, each
    // placed from the one before it: a pass over all the parent's children would place every row
    // of a long list once more for each handler that hides some.
    const bool flow = isFlowDisplay(parent->m_display);
    if (const UILayoutPtr layout = parent->m_layout) {
        const bool placedByPass =
            flow && layout->isUIAnchorLayout() && std::static_pointer_cast<UIAnchorLayout>(layout)->hooksById();
        if (!placedByPass)
            layout->updateLater();
    }
    if (parent->m_parent && !parent->m_parent->m_inFlexLayout)
        if (const UILayoutPtr parentLayout = parent->m_parent->m_layout)
            parentLayout->updateLater();
}

void UIWidget::runPendingParentLayout() const
{
    if (!m_parent || isDestroyed())
        return;
    if (const UILayoutPtr layout = m_parent->m_layout)
        layout->updateIfPending();
}

void UIWidget::updateAnchorsNow()
{
    if (isDestroyed())
        return;
    if (const UIAnchorLayoutPtr layout = getAnchoredLayout())
        if (const UIAnchorGroupPtr group = layout->getAnchorGroup(this))
            group->clearAnchors();
}

void UIWidget::setVirtualOffset(const Point& offset)
{
    m_virtualOffset = offset;
    if (const UILayoutPtr layout = m_layout)
        layout->update();
}

void UIWidget::setFixedSize(bool fixed)
{
    setFlag(FlagFixedSize, fixed);
    updateParentLayout();
}

bool UIWidget::isAnchored() const
{
    // Anchored means placed by the parent's layout: a widget with anchors there, or any child of a
    // box or grid layout.
    if (!m_parent || !m_parent->m_layout)
        return false;
    const UILayoutPtr& layout = m_parent->m_layout;
    if (layout->isUIBoxLayout() || layout->isUIGridLayout())
        return true;
    if (!layout->isUIAnchorLayout())
        return false;
    const UIAnchorGroupPtr group = std::static_pointer_cast<UIAnchorLayout>(layout)->getAnchorGroup(this);
    return group && !group->getAnchors().empty();
}

// ---- Event slots ----

void UIWidget::onGeometryChange(const Rect& oldRect, const Rect& newRect)
{
    if (hasFlag(FlagTextWrap) && oldRect.size() != newRect.size())
        updateText();
    // HTML boxes are placed by their layouts, which let a negative margin or an overflowing
    // size reach out of the parent; pulling them back in when the parent moves would undo the
    // placement until the next pass placed them again.
    // The cheap tests first, and the children to bind collected before binding any: binding runs
    // layouts whose handlers may edit the children, and a long HTML list has none to bind.
    std::vector<UIWidgetPtr> unbound;
    if (m_plainChildren > 0)
        for (const UIWidgetPtr& child : children())
            if (!child->isOnHtml() && !child->hasState(Fw::HiddenState) && !child->isAnchored())
                unbound.push_back(child);
    for (const UIWidgetPtr& child : unbound)
        child->bindRectToParent();
    callLuaField("onGeometryChange", newRect, oldRect);
    repaint();
}

void UIWidget::onLayoutUpdate() { callLuaField("onLayoutUpdate"); }

void UIWidget::onVisibilityChange(bool visible)
{
    if (!isAnchored())
        bindRectToParent();
    callLuaField("onVisibilityChange", visible);
}

// ---- Properties ----

void UIWidget::setBackgroundColor(const Color& color)
{
    m_backgroundColor = color;
    repaint();
}

void UIWidget::setBackgroundOffsetX(int x)
{
    m_backgroundRect.setLeft(x);
    repaint();
}

void UIWidget::setBackgroundOffsetY(int y)
{
    m_backgroundRect.setTop(y);
    repaint();
}

void UIWidget::setBackgroundOffset(const Point& offset)
{
    // The far edges move with the corner; clamped, as a style may give any corner to any rectangle.
    m_backgroundRect = Rect::fromCoords(offset.x, offset.y,
                                        clampToInt(int64_t(m_backgroundRect.right()) - m_backgroundRect.left() + offset.x),
                                        clampToInt(int64_t(m_backgroundRect.bottom()) - m_backgroundRect.top() + offset.y));
    repaint();
}

void UIWidget::setBackgroundWidth(int width)
{
    m_backgroundRect.setRight(clampToInt(int64_t(m_backgroundRect.left()) + width - 1));
    repaint();
}

void UIWidget::setBackgroundHeight(int height)
{
    m_backgroundRect.setBottom(clampToInt(int64_t(m_backgroundRect.top()) + height - 1));
    repaint();
}

void UIWidget::setBackgroundSize(const Size& size)
{
    m_backgroundRect.setRight(clampToInt(int64_t(m_backgroundRect.left()) + size.width() - 1));
    m_backgroundRect.setBottom(clampToInt(int64_t(m_backgroundRect.top()) + size.height() - 1));
    repaint();
}

void UIWidget::setBackgroundRect(const Rect& rect)
{
    m_backgroundRect = rect;
    repaint();
}

void UIWidget::setMarginTop(int margin)
{
    m_marginTop = margin;
    m_marginTopAuto = false;
    updateParentLayout();
    noteMarginOrBorderChange();
    noteTablePartRestyled(*this);
}

void UIWidget::setMarginRight(int margin)
{
    m_marginRight = margin;
    m_marginRightAuto = false;
    updateParentLayout();
    noteMarginOrBorderChange();
    noteTablePartRestyled(*this);
}

void UIWidget::setMarginBottom(int margin)
{
    m_marginBottom = margin;
    m_marginBottomAuto = false;
    updateParentLayout();
    noteMarginOrBorderChange();
    noteTablePartRestyled(*this);
}

void UIWidget::setMarginLeft(int margin)
{
    m_marginLeft = margin;
    m_marginLeftAuto = false;
    updateParentLayout();
    noteMarginOrBorderChange();
    noteTablePartRestyled(*this);
}

void UIWidget::setMarginTopAuto()
{
    m_marginTopAuto = true;
    updateParentLayout();
    noteMarginOrBorderChange();
}

void UIWidget::setMarginBottomAuto()
{
    m_marginBottomAuto = true;
    updateParentLayout();
    noteMarginOrBorderChange();
}

void UIWidget::setMarginLeftAuto()
{
    m_marginLeftAuto = true;
    updateParentLayout();
    noteMarginOrBorderChange();
}

void UIWidget::setMarginRightAuto()
{
    m_marginRightAuto = true;
    updateParentLayout();
    noteMarginOrBorderChange();
}

namespace {

// An HTML pixel size holds its axis's padding as it was when the size was given; styles apply in
// name order, so a padding given with it often comes later. The size is given again with the new
// padding when it still holds exactly the old one, so width and height count padding alike. A size
// the content gives is measured again.
void carryPadding(UIWidget& widget, UIWidget::Axis axis, int64_t oldPadding, int64_t newPadding)
{
    const SizeSpec& sizeSpec = axis == UIWidget::Axis::Width ? widget.getWidthSpec() : widget.getHeightSpec();
    // A size its content gives holds the padding too: once resolved, it is measured again with the
    // new one, as a box loaded with that padding is. One still waiting for its measure takes it then.
    if (sizeSpec.mode == SizeMode::FitContent) {
        if (oldPadding != newPadding && widget.isOnHtml() && !sizeSpec.pending && sizeSpec.resolved >= 0)
            widget.applySizeMode(axis, sizeSpec.mode, sizeSpec.value);
        return;
    }
    const bool pixels = sizeSpec.mode == SizeMode::Px || sizeSpec.mode == SizeMode::Em;
    if (oldPadding == newPadding || !widget.isOnHtml() || !pixels || sizeSpec.resolved < 0 ||
        int64_t(sizeSpec.value) != std::max<int64_t>(0, int64_t(sizeSpec.resolved) + oldPadding))
        return;
    widget.applySizeMode(axis, sizeSpec.mode, sizeSpec.resolved);
}

// The children of an HTML box are as wide as the room inside its paddings, or wrap at it: a block
// that took its width from that room takes it again, as when the box itself changes width.
void resizeChildrenToPadding(UIWidget& widget, int64_t oldPadding, int64_t newPadding)
{
    if (oldPadding == newPadding || !widget.isOnHtml())
        return;
    widget.markWidthFollowersDue();
    if (widget.isDestroyed())
        return;
    for (const UIWidgetPtr& child : widget.getChildren())
        if (child)
            child->scheduleHtmlUpdate(UIWidget::FlagHtmlSizeDirty);
}

} // namespace

void UIWidget::setPaddingTop(int padding)
{
    const int64_t old = int64_t(m_paddingTop) + m_paddingBottom;
    m_paddingTop = padding;
    carryPadding(*this, Axis::Height, old, int64_t(m_paddingTop) + m_paddingBottom);
    updateLayout();
    noteMarginOrBorderChange();
    noteTablePartRestyled(*this);
}

void UIWidget::setPaddingRight(int padding)
{
    const int64_t old = int64_t(m_paddingLeft) + m_paddingRight;
    m_paddingRight = padding;
    carryPadding(*this, Axis::Width, old, int64_t(m_paddingLeft) + m_paddingRight);
    resizeChildrenToPadding(*this, old, int64_t(m_paddingLeft) + m_paddingRight);
    updateLayout();
    noteMarginOrBorderChange();
    noteTablePartRestyled(*this);
}

void UIWidget::setPaddingBottom(int padding)
{
    const int64_t old = int64_t(m_paddingTop) + m_paddingBottom;
    m_paddingBottom = padding;
    carryPadding(*this, Axis::Height, old, int64_t(m_paddingTop) + m_paddingBottom);
    updateLayout();
    noteMarginOrBorderChange();
    noteTablePartRestyled(*this);
}

void UIWidget::setPaddingLeft(int padding)
{
    const int64_t old = int64_t(m_paddingLeft) + m_paddingRight;
    m_paddingLeft = padding;
    carryPadding(*this, Axis::Width, old, int64_t(m_paddingLeft) + m_paddingRight);
    resizeChildrenToPadding(*this, old, int64_t(m_paddingLeft) + m_paddingRight);
    updateLayout();
    noteMarginOrBorderChange();
    noteTablePartRestyled(*this);
}

void UIWidget::setOpacity(float opacity)
{
    // A NaN would pass every clamp and reach the painter.
    if (!std::isfinite(opacity))
        return;
    m_opacity = std::clamp(opacity, 0.0f, 1.0f);
    repaint();
}

void UIWidget::setRotation(float degrees)
{
    if (!std::isfinite(degrees))
        return;
    m_rotation = degrees;
    repaint();
}

void UIWidget::setClipping(bool clipping) { setFlag(FlagClipping, clipping); }

bool UIWidget::isClipping() const { return hasFlag(FlagClipping); }

void UIWidget::setPositionType(PositionType type)
{
    m_positionType = type;
    noteFlowChange();
    if (type == PositionType::Absolute) {
        // A pixel size that was never given (-1) is not one to apply.
        const auto reapply = [this](Axis axis, const SizeSpec& sizeSpec) {
            const bool pixels = sizeSpec.mode == SizeMode::Px || sizeSpec.mode == SizeMode::Em;
            if (!pixels || sizeSpec.value >= 0)
                applySizeMode(axis, sizeSpec.mode, sizeSpec.value);
        };
        reapply(Axis::Width, m_widthSpec);
        reapply(Axis::Height, m_heightSpec);
    }
    // Leaving or joining the flow changes what the content-sized ancestors measure.
    noteMeasuredChange(false);
}
