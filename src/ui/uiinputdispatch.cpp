// Input dispatch: the window's events routed through the widget tree, and the pressed, dragging and
// hovered widgets and the hovered text span kept up to date on the way. Every walk over a list of
// widgets holds shared pointers, so a widget a handler destroys stays valid until the walk ends.
#include <algorithm>
#include <utility>

#include <absl/container/flat_hash_set.h>

#include "core/eventdispatcher.h"
#include "platform/platformwindow.h"
#include "ui/uimanager.h"

namespace {

// A press followed by this much movement (squared, in pixels) starts dragging a draggable widget.
constexpr double kDragThresholdSquared = 16.0;

// The widgets of a hover chain, for membership tests: before its first layout pass every widget of a
// new page stands at the same place, so a chain can hold the whole page.
absl::flat_hash_set<const UIWidget*> membersOf(const UIWidgetList& list)
{
    absl::flat_hash_set<const UIWidget*> members;
    members.reserve(list.size());
    for (const UIWidgetPtr& widget : list)
        members.insert(widget.get());
    return members;
}

} // namespace

// ---- Widget walks ----

namespace {

// The children that carry the focus chain further down, in child order.
UIWidgetList focusedChildren(const UIWidgetList& children)
{
    // The list is filtered in full before a handler runs, so a child that loses focus, or is
    // hidden, while an earlier sibling handles the key is still offered it. The copies also let a
    // handler edit the parent's children during the walk.
    UIWidgetList focused;
    for (const UIWidgetPtr& child : children)
        if (child->isExplicitlyEnabled() && child->isExplicitlyVisible() && child->isFocused())
            focused.push_back(child);
    return focused;
}

} // namespace

// Key text goes down the focus chain first and is offered on the way back up: the deepest focused
// widget hears it first, and a false there passes it to the next focused sibling and then to the
// parent. The first true ends the walk at every level.
bool UIWidget::propagateOnKeyText(const std::string& keyText)
{
    for (const UIWidgetPtr& child : focusedChildren(children()))
        if (child->propagateOnKeyText(keyText))
            return true;
    return onKeyText(keyText);
}

bool UIWidget::propagateOnKeyDown(uint8_t keyCode, int32_t keyboardModifiers)
{
    for (const UIWidgetPtr& child : focusedChildren(children()))
        if (child->propagateOnKeyDown(keyCode, keyboardModifiers))
            return true;
    return onKeyDown(keyCode, keyboardModifiers);
}

bool UIWidget::propagateOnKeyPress(uint8_t keyCode, int32_t keyboardModifiers, int32_t autoRepeatTicks)
{
    for (const UIWidgetPtr& child : focusedChildren(children()))
        if (child->propagateOnKeyPress(keyCode, keyboardModifiers, autoRepeatTicks))
            return true;
    // Each widget holds back repeats that come sooner than its own delay.
    if (autoRepeatTicks != 0 && autoRepeatTicks < int32_t(m_autoRepeatDelay))
        return false;
    // Ticks of zero always get here. With a delay of 500, ticks of 300 return false above, which
    // reads as not handled, so the parent still goes on and tests the repeat against its own
    // delay.
    return onKeyPress(keyCode, keyboardModifiers, autoRepeatTicks);
}

bool UIWidget::propagateOnKeyUp(uint8_t keyCode, int32_t keyboardModifiers)
{
    for (const UIWidgetPtr& child : focusedChildren(children()))
        if (child->propagateOnKeyUp(keyCode, keyboardModifiers))
            return true;
    return onKeyUp(keyCode, keyboardModifiers);
}

// Collects the widgets under the pointer without calling their event handlers; inputEvent then
// offers the event along the list. The result does not say whether anything was added: true means
// that the siblings below this widget are hidden from the event.
bool UIWidget::propagateOnMouseEvent(const Point& mousePos, UIWidgetList& widgetList, bool checkContainment)
{
    // A clipping widget cuts off its whole subtree here, and itself too, even when
    // checkContainment is false.
    if (isClipping() && !containsPaddingPoint(mousePos))
        return false;

    bool found = false;
    // Read in place: collecting the widgets under the pointer calls no handler that could edit the
    // children, and a copy at every level cost an allocation per widget of a long list.
    const UIWidgetList& children = this->children();
    // Later children are asked first. A phantom child may add itself and still return false, in
    // which case the siblings before it are asked as well and can join the same list.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const UIWidgetPtr& child = *it;
        if (!child->isExplicitlyEnabled() || !child->isExplicitlyVisible())
            continue;
        if (child->propagateOnMouseEvent(mousePos, widgetList, true)) {
            found = true;
            break;
        }
    }

    // Without clipping, a child may take the point outside its parent's rectangle: the parent
    // stays off the list but passes the result on. The widget a walk starts from skips this test
    // and is listed wherever the pointer is.
    if (checkContainment && !containsPoint(mousePos))
        return found;
    // Added after its descendants, so a walk from the front of the list reaches inner widgets
    // before the ones around them.
    widgetList.push_back(static_self_cast());
    // Phantom and HTML widgets take the event without hiding the siblings below them.
    if ((!isPhantom() && !isOnHtml()) || isDraggable())
        return true;
    // A phantom or HTML widget hides the siblings below it only when one of its children did.
    return found;
}

// Unlike the walk for presses, nothing hides anything here: overlapping siblings that contain the
// pointer are all collected, in child order, each after its own descendants.
bool UIWidget::propagateOnMouseMove(const Point& mousePos, const Point& mouseMoved, UIWidgetList& widgetList)
{
    if (containsPaddingPoint(mousePos)) {
        const UIWidgetList children = this->children();
        for (const UIWidgetPtr& child : children)
            if (child->isExplicitlyEnabled() && child->isExplicitlyVisible() && child->containsPoint(mousePos))
                child->propagateOnMouseMove(mousePos, mouseMoved, widgetList);
    }
    // The widget is listed even when the pointer is outside its padding area; only its children
    // are left out then.
    widgetList.push_back(static_self_cast());
    return true;
}

// ---- Dispatch ----

void UIManager::inputEvent(const InputEvent& event)
{
    const Point& mousePos = event.mousePosition;
    switch (event.type) {
    case Fw::InputEventType::KeyText:
        // The local copy keeps the receiver alive for the whole walk, even if a handler replaces
        // m_keyboardReceiver.
        if (const UIWidgetPtr receiver = m_keyboardReceiver)
            receiver->propagateOnKeyText(event.keyText);
        break;
    case Fw::InputEventType::KeyDown:
        if (const UIWidgetPtr receiver = m_keyboardReceiver)
            receiver->propagateOnKeyDown(event.keyCode, event.keyboardModifiers);
        break;
    case Fw::InputEventType::KeyPress:
        if (const UIWidgetPtr receiver = m_keyboardReceiver)
            receiver->propagateOnKeyPress(event.keyCode, event.keyboardModifiers, event.autoRepeatTicks);
        break;
    case Fw::InputEventType::KeyUp:
        if (const UIWidgetPtr receiver = m_keyboardReceiver)
            receiver->propagateOnKeyUp(event.keyCode, event.keyboardModifiers);
        break;
    case Fw::InputEventType::MousePress: {
        const UIWidgetPtr receiver = m_mouseReceiver;
        if (!receiver)
            break;
        UIWidgetList widgets;
        // Collected before the pressed widget changes, so handlers run by that change do not alter
        // who hears this press.
        receiver->propagateOnMouseEvent(mousePos, widgets, false);

        // Only the left button changes what is pressed. Under a hidden receiver nothing becomes
        // pressed, though the collected widgets still hear the press.
        if (event.mouseButton == Fw::MouseLeftButton && !receiver->isHidden()) {
            UIWidgetPtr pressed = receiver->recursiveGetChildByPos(mousePos, false);
            // Read before a disabled widget is dropped: a disabled HTML widget must still take the
            // list path, where the empty list releases whatever chain was pressed before.
            const bool onHtml = pressed && pressed->isOnHtml();
            if (pressed && pressed->isDisabled())
                pressed.reset();
            if (onHtml)
                updatePressedWidgets(pressed ? widgets : UIWidgetList(), mousePos, true);
            else
                updatePressedWidget(pressed, mousePos, true);
        }

        // Focus is offered just before each press handler, so widgets behind the one that takes
        // the press are not focused by it.
        for (const UIWidgetPtr& widget : widgets) {
            widget->focusByMouse();
            if (widget->onMousePress(mousePos, event.mouseButton))
                break;
        }
        break;
    }
    case Fw::InputEventType::MouseRelease: {
        bool dropped = false;
        // An accepted drop uses up the release: no widget gets onMouseRelease, and the pressed
        // widget is let go without a click.
        if (m_draggingWidget && event.mouseButton == Fw::MouseLeftButton)
            dropped = updateDraggingWidget(nullptr, mousePos);

        if (!dropped) {
            UIWidgetList widgets;
            if (const UIWidgetPtr receiver = m_mouseReceiver)
                receiver->propagateOnMouseEvent(mousePos, widgets, false);
            // The pressed widget hears of the release first, wherever the pointer went.
            if (const UIWidgetPtr pressed = m_pressedWidget) {
                // Taken out of its place before it goes to the front, so that it hears the release
                // once.
                widgets.erase(std::remove(widgets.begin(), widgets.end(), pressed), widgets.end());
                widgets.push_front(pressed);
            }
            for (const UIWidgetPtr& widget : widgets)
                if (widget->onMouseRelease(mousePos, event.mouseButton))
                    break;
        }

        if (m_pressedWidget && event.mouseButton == Fw::MouseLeftButton) {
            // An HTML press marked a whole chain, which only the list version releases. Both run
            // after the release handlers, so onMouseRelease comes before onClick.
            if (m_pressedWidget->isOnHtml())
                updatePressedWidgets({}, mousePos, !dropped);
            else
                updatePressedWidget(nullptr, mousePos, !dropped);
        }
        break;
    }
    case Fw::InputEventType::MouseMove: {
        if (const UIWidgetPtr pressed = m_pressedWidget;
            pressed && pressed->isDraggable() && pressed != m_draggingWidget) {
            const Point delta = mousePos - pressed->getLastClickPosition();
            // Squared in 64 bits so that large offsets cannot overflow. A move of (3, 2) gives 9 +
            // 4 = 13 and stays a press; (4, 0) gives 16 and starts the drag.
            const double distance = double(int64_t(delta.x) * delta.x + int64_t(delta.y) * delta.y);
            // The drag starts from where the pointer was before this move, since onDragMove below
            // then reports the move itself. If onDragEnter refuses, nothing is being dragged and
            // the next move tries again.
            if (distance >= kDragThresholdSquared)
                updateDraggingWidget(pressed, mousePos - event.mouseMoved);
        }

        computeHoveredWidget();
        // Needed even when the hovered widget stays the same, because the pointer may have crossed
        // from one text span to another inside it.
        if (m_hoveredWidget)
            computeHoveredText();

        // The dragged widget, then the pressed one, then those under the pointer are offered the
        // move; a true from either of the first two leaves the switch.
        if (const UIWidgetPtr dragging = m_draggingWidget)
            if (dragging->onDragMove(mousePos, event.mouseMoved))
                break;
        if (const UIWidgetPtr pressed = m_pressedWidget)
            if (pressed->onMouseMove(mousePos, event.mouseMoved))
                break;

        UIWidgetList widgets;
        if (const UIWidgetPtr receiver = m_mouseReceiver)
            receiver->propagateOnMouseMove(mousePos, event.mouseMoved, widgets);
        for (const UIWidgetPtr& widget : widgets)
            if (widget->onMouseMove(mousePos, event.mouseMoved))
                break;
        break;
    }
    case Fw::InputEventType::MouseWheel: {
        // The root, not the mouse receiver: a grab does not capture the wheel.
        const UIWidgetPtr root = m_rootWidget;
        if (!root)
            break;
        UIWidgetList widgets;
        root->propagateOnMouseEvent(mousePos, widgets, false);
        for (const UIWidgetPtr& widget : widgets)
            if (widget->onMouseWheel(mousePos, event.wheelDirection))
                break;
        break;
    }
    default:
        break;
    }
}

// ---- Pressed and dragging widgets ----

void UIManager::updatePressedWidget(const UIWidgetPtr& newPressedWidget, const Point& clickPos, bool fireClicks)
{
    const UIWidgetPtr oldPressed = m_pressedWidget;
    const UIWidgetPtr newPressed = newPressedWidget;
    // Set before onClick and updateState run, so code they reach already sees the new pressed
    // widget.
    m_pressedWidget = newPressed;

    // Letting go outside the widget gives no click, nor does a widget disabled since the press.
    if (fireClicks && oldPressed && !oldPressed->isDisabled() && oldPressed->containsPoint(clickPos))
        oldPressed->onClick(clickPos);

    if (newPressed)
        newPressed->updateState(Fw::PressedState);
    if (oldPressed)
        oldPressed->updateState(Fw::PressedState);
}

void UIManager::updatePressedWidgets(const UIWidgetList& widgets, const Point& clickPos, bool fireClicks)
{
    const UIWidgetList oldPressed = std::move(m_pressedWidgets);
    m_pressedWidgets = widgets;
    // A separate copy, so a nested call that replaces the member cannot disturb the loop below.
    const UIWidgetList newPressed = m_pressedWidgets;
    // The front is the first widget collected, so it stands for the chain wherever a single
    // pressed widget is asked for.
    m_pressedWidget = newPressed.empty() ? nullptr : newPressed.front();

    for (const UIWidgetPtr& widget : newPressed)
        if (!widget->isDisabled())
            widget->updateState(Fw::PressedState, true);

    // Walked from the back, outer widgets before inner ones. No click stops the walk: each enabled
    // widget that contains the point gets its own, and the pressed state is cleared even where no
    // click fires.
    for (auto it = oldPressed.rbegin(); it != oldPressed.rend(); ++it) {
        const UIWidgetPtr& widget = *it;
        if (fireClicks && !widget->isDisabled() && widget->containsPoint(clickPos))
            widget->onClick(clickPos);
        widget->updateState(Fw::PressedState, false);
    }
}

bool UIManager::updateDraggingWidget(const UIWidgetPtr& draggingWidget, const Point& clickPos)
{
    // The member stays empty while the drop handlers run, so they see no drag in progress.
    const UIWidgetPtr oldDragging = std::move(m_draggingWidget);
    m_draggingWidget.reset();
    const UIWidgetPtr newDragging = draggingWidget;
    bool accepted = false;

    if (oldDragging) {
        UIWidgetPtr dropTarget;
        // At (0, 0) no target is looked for, and onDragLeave gets a null target, as it does when
        // every onDrop returns false.
        if (clickPos != Point(0, 0) && m_rootWidget) {
            const UIWidgetList targets = m_rootWidget->recursiveGetChildrenByPos(clickPos);
            for (const UIWidgetPtr& target : targets) {
                if (target->onDrop(oldDragging, clickPos)) {
                    dropTarget = target;
                    break;
                }
            }
        }
        // The old widget's onDragLeave decides the result, not the target's onDrop; the release
        // handling relies on this value.
        accepted = oldDragging->onDragLeave(dropTarget, clickPos);
        oldDragging->updateState(Fw::DraggingState);
    }

    // The widget counts as dragged only once onDragEnter agrees.
    if (newDragging && newDragging->onDragEnter(clickPos)) {
        m_draggingWidget = newDragging;
        newDragging->updateState(Fw::DraggingState);
        accepted = true;
    }
    return accepted;
}

// ---- Hover ----

void UIManager::updateHoveredWidget(bool now)
{
    if (now) {
        computeHoveredWidget();
        return;
    }
    if (m_hoverUpdatePending)
        return;
    // Further requests until the deferred run are folded into it. The lambda holds a bare this, so
    // the manager must still exist when it runs.
    m_hoverUpdatePending = true;
    g_dispatcher.deferEventEx(EventDispatcher::kDeferEventName, [this] { computeHoveredWidget(); });
}

void UIManager::computeHoveredWidget()
{
    const UIWidgetPtr root = m_rootWidget;
    if (!root)
        return;
    m_hoverUpdatePending = false;

    const Point mousePos = g_window.getMousePosition();
    UIWidgetPtr hovered = root->recursiveGetChildByPos(mousePos, false);

    if (hovered && hovered->isOnHtml()) {
        // An HTML document's whole chain under the pointer carries the hover state.
        UIWidgetList chain;
        if (const UIWidgetPtr receiver = m_mouseReceiver)
            receiver->propagateOnMouseEvent(mousePos, chain, false);
        const UIWidgetList oldChain = std::move(m_hoveredWidgets);
        m_hoveredWidgets = chain;
        // Raw addresses are enough for comparing, since both lists keep their widgets alive until
        // the block ends.
        const absl::flat_hash_set<const UIWidget*> inChain = membersOf(chain);
        const absl::flat_hash_set<const UIWidget*> inOldChain = membersOf(oldChain);
        // Only the difference between the chains is told. Going from {c, b, a} to {d, b, a}, c
        // loses the hover and d gains it, while b and a hear nothing.
        for (auto it = oldChain.rbegin(); it != oldChain.rend(); ++it) {
            if (inChain.contains(it->get()))
                continue;
            (*it)->updateState(Fw::HoverState, false);
            (*it)->onHoverChange(false);
        }
        for (const UIWidgetPtr& widget : chain) {
            if (widget->isDisabled() || inOldChain.contains(widget.get()))
                continue;
            widget->updateState(Fw::HoverState, true);
            widget->onHoverChange(true);
        }
    }

    // A disabled widget is never the hovered widget.
    if (hovered && hovered->isDisabled())
        hovered.reset();
    // Comes after the chain update, because the chain can change while its innermost widget stays
    // the same.
    if (hovered == m_hoveredWidget)
        return;

    const UIWidgetPtr oldHovered = m_hoveredWidget;
    m_hoveredWidget = hovered;
    if (oldHovered) {
        // The HTML chain's hover bits are the chain's business: computing them here would clear them.
        if (!oldHovered->isOnHtml())
            oldHovered->updateState(Fw::HoverState);
        oldHovered->onHoverChange(false);
        if (oldHovered->hasEventListener(UIWidget::EventTextHover) && !m_hoveredText.empty()) {
            // Ends the old widget's span here, as computeHoveredText only talks to the current
            // one. The explicit clear matters because a moved-from string has no guaranteed
            // content.
            const std::string text = std::move(m_hoveredText);
            m_hoveredText.clear();
            oldHovered->onTextHoverChange(text, false);
        }
    }
    if (hovered) {
        if (!hovered->isOnHtml())
            hovered->updateState(Fw::HoverState);
        hovered->onHoverChange(true);
    }
}

void UIManager::updateHoveredText(bool now)
{
    if (!m_hoveredWidget)
        return;
    if (now) {
        computeHoveredText();
        return;
    }
    if (m_hoverTextUpdatePending)
        return;
    m_hoverTextUpdatePending = true;
    g_dispatcher.deferEventEx(EventDispatcher::kDeferEventName, [this] { computeHoveredText(); });
}

void UIManager::computeHoveredText()
{
    // Cleared first: a hovered widget gone by the time the deferred run comes must not leave the mark
    // set, which would refuse every later request.
    m_hoverTextUpdatePending = false;
    const UIWidgetPtr hovered = m_hoveredWidget;
    if (!m_rootWidget || !hovered)
        return;

    // Stays empty without a listener, which counts below as being over no span.
    std::string text;
    if (hovered->hasEventListener(UIWidget::EventTextHover))
        text = hovered->getTextEventAt(g_window.getMousePosition());
    if (text == m_hoveredText)
        return;
    // The member is replaced before the handlers run. Going from span "x" to "y" reports x false,
    // then y true; neighbouring spans with equal text count as one.
    const std::string oldText = std::exchange(m_hoveredText, text);
    if (!oldText.empty())
        hovered->onTextHoverChange(oldText, false);
    if (!text.empty())
        hovered->onTextHoverChange(text, true);
}

void UIManager::updateHoverForWidget(const UIWidgetPtr& widget)
{
    // For a widget that changes under a resting pointer: one elsewhere asks for no update. Both
    // updates are deferred, so many calls cost one run of each.
    if (!widget || !widget->containsPoint(g_window.getMousePosition()))
        return;
    updateHoveredWidget(false);
    updateHoveredText(false);
}
