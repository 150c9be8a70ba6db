// Focus within a parent and its chain to the root, the lock list that leaves one child enabled, the
// mouse and keyboard grabs, and the state setters whose changes ripple into focus and layout.
#include "ui/uiwidget.h"

#include <algorithm>
#include <vector>

#include "core/logger.h"
#include "script/luainterface.h"
#include "ui/uimanager.h"

bool UIWidget::isEligibleForFocus() const
{
    // The child's own enabled flag: a child of a disabled widget can still take the focus.
    return hasFlag(FlagFocusable) && hasFlag(FlagEnabled) && !hasState(Fw::HiddenState);
}

void UIWidget::focusChild(const UIWidgetPtr& child, uint8_t reason)
{
    if (isDestroyed() || child == m_focusedChild)
        return;
    if (child && !hasChild(child)) {
        g_logger.error("Attempt to focus an unknown child in a UIWidget");
        return;
    }

    // Held here: the handlers below may drop the widgets from the tree.
    const UIWidgetPtr self = static_self_cast();
    const UIWidgetPtr oldFocused = m_focusedChild;
    m_focusedChild = child;

    if (child) {
        child->m_lastFocusReason = reason;
        child->updateState(Fw::FocusState);
        child->updateState(Fw::ActiveState);
        child->onFocusChange(true, reason);
    }
    if (oldFocused) {
        oldFocused->m_lastFocusReason = reason;
        oldFocused->updateState(Fw::FocusState);
        oldFocused->updateState(Fw::ActiveState);
        oldFocused->onFocusChange(false, reason);
    }
    onChildFocusChange(child, oldFocused, reason);
}

void UIWidget::focusNextChild(uint8_t reason, bool rotate)
{
    if (!isDestroyed())
        focusFirstEligible(false, reason, rotate);
}

void UIWidget::focusPreviousChild(uint8_t reason, bool rotate)
{
    if (!isDestroyed())
        focusFirstEligible(true, reason, rotate);
}

void UIWidget::focusFirstEligible(bool backwards, uint8_t reason, bool rotate)
{
    // No handler runs before the choice is made, so the walk reads the children in place; the
    // chosen child is held before its focus handlers may reorder or drop children.
    const UIWidgetList& list = children();
    const size_t count = list.size();
    if (count == 0)
        return;
    const auto at = [&](size_t step) -> const UIWidgetPtr& { return list[backwards ? count - 1 - step : step]; };
    size_t first = 0;
    size_t steps = count;
    if (hasChild(m_focusedChild)) {
        const size_t position = slotPosition(*m_focusedChild);
        const size_t focused = backwards ? count - 1 - position : position;
        first = focused + 1;
        steps = rotate ? count - 1 : count - 1 - focused;
    }
    for (size_t i = 0; i < steps; ++i) {
        const UIWidgetPtr& candidate = at((first + i) % count);
        if (candidate != m_focusedChild && candidate->isEligibleForFocus()) {
            const UIWidgetPtr chosen = candidate;
            focusChild(chosen, reason);
            return;
        }
    }
}

void UIWidget::focus()
{
    if (isDestroyed() || !isFocusable() || !m_parent)
        return;
    const UIWidgetPtr parent = m_parent;
    parent->focusChild(static_self_cast(), Fw::ActiveFocusReason);
}

void UIWidget::focusByMouse()
{
    if (isDestroyed() || !m_parent)
        return;
    // Every focusable widget on the way to the root becomes its parent's focused child.
    for (UIWidgetPtr node = static_self_cast(); node && node->m_parent; node = node->m_parent) {
        const UIWidgetPtr parent = node->m_parent;
        if (node->isFocusable())
            parent->focusChild(node, Fw::MouseFocusReason);
        if (node->m_parent != parent)
            break;
    }
}

// ---- Locking ----

void UIWidget::enableChildrenForLock(const UIWidgetPtr& lock)
{
    const UIWidgetList children = this->children();
    for (const UIWidgetPtr& child : children)
        child->setEnabled(!lock || child == lock);
}

void UIWidget::lockChild(const UIWidgetPtr& child)
{
    if (isDestroyed() || !child)
        return;
    if (!hasChild(child)) {
        g_logger.traceError("cannot find child");
        return;
    }
    const UIWidgetPtr self = static_self_cast();
    if (isChildLocked(child))
        unlockChild(child);
    enableChildrenForLock(child);
    m_lockedChildren.push_front(child);
    if (child->isFocusable())
        focusChild(child, Fw::ActiveFocusReason);
}

void UIWidget::unlockChild(const UIWidgetPtr& child)
{
    if (isDestroyed() || !child)
        return;
    if (!hasChild(child)) {
        g_logger.traceError("cannot find child");
        return;
    }
    const auto it = std::find(m_lockedChildren.begin(), m_lockedChildren.end(), child);
    if (it == m_lockedChildren.end())
        return;
    const UIWidgetPtr self = static_self_cast();
    m_lockedChildren.erase(it);

    // The most recent remaining lock takes over.
    const UIWidgetPtr newLock = m_lockedChildren.empty() ? nullptr : m_lockedChildren.front();
    enableChildrenForLock(newLock);
    if (newLock && newLock->isFocusable())
        focusChild(newLock, Fw::ActiveFocusReason);
}

void UIWidget::lock()
{
    if (isDestroyed() || !m_parent)
        return;
    const UIWidgetPtr parent = m_parent;
    parent->lockChild(static_self_cast());
}

void UIWidget::unlock()
{
    if (isDestroyed() || !m_parent)
        return;
    const UIWidgetPtr parent = m_parent;
    parent->unlockChild(static_self_cast());
}

// ---- Grabs ----

void UIWidget::grabMouse()
{
    if (!isDestroyed())
        g_ui.setMouseReceiver(static_self_cast());
}

void UIWidget::ungrabMouse()
{
    if (g_ui.getMouseReceiver().get() == this)
        g_ui.setMouseReceiver(g_ui.getRootWidget());
}

void UIWidget::grabKeyboard()
{
    if (!isDestroyed())
        g_ui.setKeyboardReceiver(static_self_cast());
}

void UIWidget::ungrabKeyboard()
{
    if (g_ui.getKeyboardReceiver().get() == this)
        g_ui.setKeyboardReceiver(g_ui.getRootWidget());
}

// ---- State setters ----

void UIWidget::setEnabled(bool enabled)
{
    if (hasFlag(FlagEnabled) == enabled)
        return;
    const UIWidgetPtr self = static_self_cast();
    setFlag(FlagEnabled, enabled);
    updateState(Fw::DisabledState);
    updateState(Fw::ActiveState);
    callLuaField("onEnabled", enabled);
}

void UIWidget::setVisible(bool visible)
{
    if (hasFlag(FlagVisible) == visible)
        return;
    // An HTML widget of display none stays hidden whatever its visibility, as in CSS: shown, it
    // would be drawn where its last placement left it, over the boxes that took its place.
    // Leaving none shows it.
    if (visible && m_display == DisplayType::None && isOnHtml())
        return;
    const UIWidgetPtr self = static_self_cast();
    setFlag(FlagVisible, visible);
    // A hidden widget gives the focus to the sibling before it.
    if (!visible && hasState(Fw::FocusState) && m_parent) {
        const UIWidgetPtr parent = m_parent;
        parent->focusPreviousChild(Fw::ActiveFocusReason, true);
    }
    // An HTML child is placed again by the HTML pass (marked below), which runs the parent's
    // layout once for every change made before it.
    if (isOnHtml() && m_parent && m_parent->isOnHtml()) {
        noteShownOrHidden();
        scheduleHtmlUpdate(FlagHtmlLayoutDirty);
    } else {
        updateParentLayout();
    }
    updateState(Fw::ActiveState);
    updateState(Fw::HiddenState);
    g_ui.updateHoverForWidget(self);
    repaint();
    // A shown or hidden child changes the content size of its parent and the places of its siblings.
    noteMeasuredChange(true);
}

void UIWidget::setFocusable(bool focusable)
{
    if (hasFlag(FlagFocusable) == focusable)
        return;
    const UIWidgetPtr self = static_self_cast();
    setFlag(FlagFocusable, focusable);
    if (!m_parent)
        return;
    const UIWidgetPtr parent = m_parent;
    if (focusable && !parent->m_focusedChild && parent->m_autoFocusPolicy != Fw::AutoFocusNone)
        focus();
    else if (!focusable && hasState(Fw::FocusState))
        parent->focusPreviousChild(Fw::ActiveFocusReason, true);
}
