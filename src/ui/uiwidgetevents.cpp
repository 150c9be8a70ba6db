// The widget's event slots: each raises the script field of its name, and the mouse press and the
// click add the double-click detection and the clickable text spans.
#include "ui/uiwidget.h"

#include "core/eventdispatcher.h"
#include "graphics/paintershaderprogram.h"
#include "graphics/shadermanager.h"
#include "platform/inputevent.h"
#include "script/luainterface.h"
#include "ui/uilayout.h"

namespace {

// A second left press within this many milliseconds of the first is a double click.
constexpr int64_t kDoubleClickMillis = 200;

} // namespace

// focusChild calls this once m_focusedChild already names the new child: first on the child that
// gains the focus, then, with false, on the one that loses it.
void UIWidget::onFocusChange(bool focused, uint8_t reason) { callLuaField("onFocusChange", focused, int(reason)); }

// Raised on the parent, after both children have had their own onFocusChange. Either pointer may
// be null: the first when the focus is only taken away, the second when no child had it.
void UIWidget::onChildFocusChange(const UIWidgetPtr& focusedChild, const UIWidgetPtr& unfocusedChild, uint8_t reason)
{
    callLuaField("onChildFocusChange", focusedChild, unfocusedChild, int(reason));
}

void UIWidget::onHoverChange(bool hovered) { callLuaField("onHoverChange", hovered); }

bool UIWidget::onDragEnter(const Point& mousePos) { return callLuaField<bool>("onDragEnter", mousePos); }

bool UIWidget::onDragLeave(const UIWidgetPtr& droppedWidget, const Point& mousePos)
{
    return callLuaField<bool>("onDragLeave", droppedWidget, mousePos);
}

bool UIWidget::onDragMove(const Point& mousePos, const Point& mouseMoved)
{
    return callLuaField<bool>("onDragMove", mousePos, mouseMoved);
}

bool UIWidget::onDrop(const UIWidgetPtr& draggedWidget, const Point& mousePos)
{
    return callLuaField<bool>("onDrop", draggedWidget, mousePos);
}

bool UIWidget::onKeyText(const std::string& keyText) { return callLuaField<bool>("onKeyText", keyText); }

bool UIWidget::onKeyDown(uint8_t keyCode, int32_t keyboardModifiers)
{
    return callLuaField<bool>("onKeyDown", int(keyCode), keyboardModifiers);
}

bool UIWidget::onKeyPress(uint8_t keyCode, int32_t keyboardModifiers, int32_t autoRepeatTicks)
{
    return callLuaField<bool>("onKeyPress", int(keyCode), keyboardModifiers, autoRepeatTicks);
}

bool UIWidget::onKeyUp(uint8_t keyCode, int32_t keyboardModifiers)
{
    return callLuaField<bool>("onKeyUp", int(keyCode), keyboardModifiers);
}

bool UIWidget::onMousePress(const Point& mousePos, uint8_t button)
{
    if (button == Fw::MouseLeftButton) {
        // The time runs from the press that last restarted the timer. With presses at 0 and 200 ms
        // the second is a double click, since 200 is not above the limit; at 201 ms it counts as a
        // first press and restarts the timer.
        if (m_clickTimer.isStopped() || m_clickTimer.ticksElapsed() > kDoubleClickMillis) {
            m_clickTimer.restart();
        } else {
            // A handled double click keeps the timer running, so a third quick press is one again.
            if (onDoubleClick(mousePos))
                return true;
            // With the timer stopped, the next left press starts a new pair. This press goes on as
            // an ordinary one and still reaches onMousePress, which a handled double click skips.
            m_clickTimer.stop();
        }
        m_lastClickPosition = mousePos;
    }
    return callLuaField<bool>("onMousePress", mousePos, int(button));
}

bool UIWidget::onMouseRelease(const Point& mousePos, uint8_t button)
{
    return callLuaField<bool>("onMouseRelease", mousePos, int(button));
}

bool UIWidget::onMouseMove(const Point& mousePos, const Point& mouseMoved)
{
    return callLuaField<bool>("onMouseMove", mousePos, mouseMoved);
}

bool UIWidget::onMouseWheel(const Point& mousePos, uint8_t direction)
{
    return callLuaField<bool>("onMouseWheel", mousePos, int(direction));
}

bool UIWidget::onClick(const Point& mousePos)
{
    // Asking for the listener first spares widgets without one the search for the text under the
    // pointer.
    if (hasEventListener(EventTextClick)) {
        const std::string text = getTextEventAt(mousePos);
        if (!text.empty())
            callLuaField("onTextClick", text, mousePos);
    }
    // The span's handler has no say in the result: onClick runs after it either way, and its
    // answer alone is returned.
    return callLuaField<bool>("onClick", mousePos);
}

bool UIWidget::onDoubleClick(const Point& mousePos) { return callLuaField<bool>("onDoubleClick", mousePos); }

void UIWidget::onTextHoverChange(const std::string& text, bool hovered)
{
    callLuaField("onTextHoverChange", text, hovered);
}

void UIWidget::setShader(std::string_view name)
{
    if (name.empty()) {
        m_shader.reset();
        return;
    }
    // Looked up later, on the dispatcher's poll; an empty name given meanwhile is overtaken by it.
    const UIWidgetPtr self = static_self_cast();
    // The name is copied because the view's characters may be gone when the event runs, and the
    // captured pointer keeps the widget alive until then.
    g_dispatcher.addEventEx(EventDispatcher::kEventName, [self, shaderName = std::string(name)] {
        self->m_shader = g_shaders.getShader(shaderName);
    });
}

void UIWidget::disableUpdateTemporarily()
{
    // One hold at a time: further calls before the deferred event return here, so a single
    // disableUpdates is matched by a single enableUpdates.
    if (hasFlag(FlagLayoutHeldTemporarily) || !m_layout)
        return;
    setFlag(FlagLayoutHeldTemporarily, true);
    m_layout->disableUpdates();
    const UIWidgetPtr self = static_self_cast();
    g_dispatcher.deferEventEx(EventDispatcher::kDeferEventName, [self] {
        // The layout is tested again, as it may have been dropped since the event was queued.
        if (self->m_layout) {
            self->m_layout->enableUpdates();
            // Updates must be enabled before this, so that the layout can act on what changed
            // during the hold.
            self->updateLayout();
        }
        // Cleared last, and without a layout too, or no later call could hold the updates again.
        self->setFlag(FlagLayoutHeldTemporarily, false);
    });
}
