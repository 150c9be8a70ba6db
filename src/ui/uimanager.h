// The widget system (g_ui): the root widget "root" and the widgets that receive input. Input
// dispatch, style sheets and drawing join it from their own files.
#pragma once

#include <deque>
#include <string>

#include "core/scheduledevent.h"
#include "core/size.h"
#include "platform/inputevent.h"
#include "ui/uiwidget.h"

// Logic thread only (the main thread before and after the loops run).
class UIManager
{
public:
    // A plain root widget, position relative, id "root", made both input receivers.
    void init();
    // Destroys the root and releases every widget it still holds.
    void terminate();
    // The root keeps its top-left corner and takes the size.
    void resizeRoot(const Size& size);
    // Prepares the foreground UI pool's frame: the whole tree from the root (uimanagerrender.cpp).
    void render(DrawPoolType drawPane = DrawPoolType::FOREGROUND) const;
    // Outlines every drawn child in the foreground UI pool.
    void setDebugBoxesDrawing(bool enabled) { m_drawDebugBoxes = enabled; }
    bool isDrawingDebugBoxes() const { return m_drawDebugBoxes; }
    void onWidgetDestroy(const UIWidgetPtr& widget);

    // ==== Input dispatch (uiinputdispatch.cpp) ====
    // Routes one window event: keys down the keyboard receiver's focus chain, the mouse to the widgets
    // under the pointer below the mouse receiver (the wheel below the root).
    void inputEvent(const InputEvent& event);
    void updatePressedWidget(const UIWidgetPtr& newPressedWidget, const Point& clickPos, bool fireClicks);
    void updatePressedWidgets(const UIWidgetList& widgets, const Point& clickPos, bool fireClicks);
    // True when a drop or a drag start was accepted.
    bool updateDraggingWidget(const UIWidgetPtr& draggingWidget, const Point& clickPos);
    // Without `now`, one deferred recomputation however often it is asked for before the next poll.
    void updateHoveredWidget(bool now = false);
    void computeHoveredWidget();
    void updateHoveredText(bool now = false);
    void computeHoveredText();
    // Refreshes the hover when the pointer lies over the widget.
    void updateHoverForWidget(const UIWidgetPtr& widget);
    bool isMouseGrabbed() const { return m_mouseReceiver != m_rootWidget; }
    bool isKeyboardGrabbed() const { return m_keyboardReceiver != m_rootWidget; }
    const std::string& getHoveredText() const { return m_hoveredText; }
    const UIWidgetList& getHoveredWidgets() const { return m_hoveredWidgets; }
    const UIWidgetList& getPressedWidgets() const { return m_pressedWidgets; }
    // ==== End of input dispatch ====

    const UIWidgetPtr& getRootWidget() const { return m_rootWidget; }
    const UIWidgetPtr& getMouseReceiver() const { return m_mouseReceiver; }
    const UIWidgetPtr& getKeyboardReceiver() const { return m_keyboardReceiver; }
    void setMouseReceiver(const UIWidgetPtr& widget) { m_mouseReceiver = widget; }
    void setKeyboardReceiver(const UIWidgetPtr& widget) { m_keyboardReceiver = widget; }
    const UIWidgetPtr& getHoveredWidget() const { return m_hoveredWidget; }
    const UIWidgetPtr& getPressedWidget() const { return m_pressedWidget; }
    const UIWidgetPtr& getDraggingWidget() const { return m_draggingWidget; }

    static constexpr const char* kRootId = "root";

private:
    UIWidgetPtr m_rootWidget;
    UIWidgetPtr m_mouseReceiver;
    UIWidgetPtr m_keyboardReceiver;
    UIWidgetPtr m_draggingWidget;
    UIWidgetPtr m_hoveredWidget;
    UIWidgetPtr m_pressedWidget;
    bool m_drawDebugBoxes = false;

    // While modules reload themselves, destroyed widgets are checked a second later for owners that
    // keep them alive (uimanagerdestroy.cpp).
    void watchDestroyedWidget(const UIWidgetPtr& widget);
    void checkDestroyedWidgets();
    std::deque<UIWidgetPtr> m_destroyedWidgets;
    ScheduledEventPtr m_checkEvent;

    // Input dispatch: the hover and press chains of HTML documents and the pending recomputations.
    UIWidgetList m_hoveredWidgets;
    UIWidgetList m_pressedWidgets;
    std::string m_hoveredText;
    bool m_hoverUpdatePending = false;
    bool m_hoverTextUpdatePending = false;
};

extern UIManager g_ui;
