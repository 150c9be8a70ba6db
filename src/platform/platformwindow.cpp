// The part of the window that is the same on every windowing system: its state, its callbacks, and the
// turning of translated key and mouse input into InputEvent notifications.
#include "platform/platformwindow.h"

#include <algorithm>
#include <cassert>

#include "core/clock.h"
#include "core/eventdispatcher.h"
#include "core/thread.h"

namespace {

// Input that is already translated updates the window's state and then goes out through one reused
// InputEvent, passed to the input callback during the call. Key state is held twice: m_keyStates
// carries the press and repeat times used by the handlers, while the atomic copies answer queries
// such as isKeyPressed. A press recorded by handleKeyDown repeats only as long as updateKeyRepeat
// keeps being called, and ends in releaseKey. State is stored before the callback runs, except
// that a mouse release clears its button bit later, on the logic thread.
constexpr int kMaxMouseButtonBit = 31;

} // namespace

PlatformWindow::PlatformWindow() : m_lastKeyRepeatCheck(g_clock.millis())
{
    for (std::atomic<uint8_t>& delay : m_keyRepeatDelays)
        delay.store(kDefaultKeyRepeatDelay, std::memory_order_relaxed);
}

PlatformWindow::~PlatformWindow() = default;

void PlatformWindow::postToMainThread(std::function<void()> work)
{
    g_renderDispatcher.post(std::move(work));
}

bool PlatformWindow::isMainThread()
{
    return stdext::getThreadId() == EventDispatcher::mainThreadId();
}

void PlatformWindow::assertMainThread()
{
    assert(isMainThread() && "window operation off the main thread");
}

void PlatformWindow::setDisplayDensity(float density)
{
    if (density == getDisplayDensity())
        return;
    // Stored before the hook runs, so that code called from it already reads the new density.
    m_displayDensity.store(density, std::memory_order_relaxed);
    onDisplayDensityChange();
}

bool PlatformWindow::isKeyPressed(int keyCode) const
{
    if (keyCode < 0 || keyCode >= Fw::kKeyCodeCount)
        return false;
    return m_keyPressed[keyCode].load(std::memory_order_relaxed);
}

bool PlatformWindow::isMouseButtonPressed(int button) const
{
    const int32_t mask = m_pressedMouseButtons.load(std::memory_order_relaxed);
    if (button == Fw::MouseNoButton)
        return mask != 0;
    // The mask has 32 bits, and shifting by a negative count or by more than 31 would be
    // undefined.
    if (button < 0 || button > kMaxMouseButtonBit)
        return false;
    return (mask & (1 << button)) != 0;
}

void PlatformWindow::setKeyDelay(int keyCode, uint8_t delay)
{
    if (keyCode < 0 || keyCode >= Fw::kKeyCodeCount)
        return;
    m_keyRepeatDelays[keyCode].store(delay, std::memory_order_relaxed);
}

uint8_t PlatformWindow::getKeyDelay(int keyCode) const
{
    if (keyCode < 0 || keyCode >= Fw::kKeyCodeCount)
        return kDefaultKeyRepeatDelay;
    return m_keyRepeatDelays[keyCode].load(std::memory_order_relaxed);
}

void PlatformWindow::setKeyboardModifiers(int32_t modifiers)
{
    // The record's copy travels with each event and is the one the key handlers update; the atomic
    // copy is for readers outside the event path.
    m_inputEvent.keyboardModifiers = modifiers;
    m_keyboardModifiers.store(modifiers, std::memory_order_relaxed);
}

void PlatformWindow::sendInputEvent()
{
    if (m_onInputEvent)
        m_onInputEvent(m_inputEvent);
}

void PlatformWindow::sendKeyEvent(Fw::InputEventType type, Fw::Key key)
{
    m_inputEvent.reset(type);
    m_inputEvent.keyCode = key;
    sendInputEvent();
}

void PlatformWindow::handleKeyDown(Fw::Key key)
{
    // Key is a uint8_t and can hold values up to 255, but the tables end at kKeyCodeCount, so this
    // check must precede the indexing.
    if (key == Fw::KeyUnknown || key >= Fw::kKeyCodeCount)
        return;
    if (Fw::isModifierKey(key)) {
        setKeyboardModifiers(m_inputEvent.keyboardModifiers | Fw::modifierBitsOf(key));
        return;
    }

    KeyState& state = m_keyStates[key];
    // The system's own repeats are ignored: keys repeat by updateKeyRepeat, per key delay.
    if (state.pressed)
        return;
    state.pressed = true;
    m_keyPressed[key].store(true, std::memory_order_relaxed);

    const int64_t now = g_clock.millis();
    // Both times start at the press, so the first repeat waits one key delay, just like the later
    // ones.
    state.firstPressTime = now;
    state.lastRepeatTime = now;
    if (!m_onInputEvent)
        return;
    // KeyDown is sent once per press, whereas KeyPress is sent here and again for each repeat.
    sendKeyEvent(Fw::InputEventType::KeyDown, key);
    sendKeyEvent(Fw::InputEventType::KeyPress, key);
}

void PlatformWindow::releaseKey(int code)
{
    KeyState& state = m_keyStates[code];
    // A release without a recorded press sends nothing. A key let go after releaseAllKeys
    // therefore produces no second KeyUp.
    if (!state.pressed)
        return;
    state.pressed = false;
    m_keyPressed[code].store(false, std::memory_order_relaxed);
    sendKeyEvent(Fw::InputEventType::KeyUp, static_cast<Fw::Key>(code));
}

void PlatformWindow::releasePressedNumpadKeys()
{
    for (int code = Fw::KeyNumpad0; code <= Fw::KeyNumpad9; ++code)
        releaseKey(code);
}

void PlatformWindow::handleKeyUp(Fw::Key key)
{
    if (key == Fw::KeyUnknown || key >= Fw::kKeyCodeCount)
        return;
    if (Fw::isModifierKey(key)) {
        // Control clears both of its bits: with Control and Shift held, 0x15 & ~0x11 leaves 0x04.
        setKeyboardModifiers(m_inputEvent.keyboardModifiers & ~Fw::modifierBitsOf(key));
        return;
    }
    // The keypad keys change meaning with NumLock, so the ones held must not outlive it.
    if (key == Fw::KeyNumLock)
        releasePressedNumpadKeys();
    releaseKey(key);
}

void PlatformWindow::releaseAllKeys()
{
    for (int code = 1; code < Fw::kKeyCodeCount; ++code) {
        if (!m_keyStates[code].pressed)
            continue;
        // NumLock's code is below the keypad's, so without this step its KeyUp would precede
        // theirs, unlike in handleKeyUp. The loop later finds those keys already released and
        // skips them.
        if (code == Fw::KeyNumLock)
            releasePressedNumpadKeys();
        releaseKey(code);
    }
    // Cleared last, so the KeyUp events above still carry the modifiers that were held. The mouse
    // buttons are dropped without a MouseRelease event.
    setKeyboardModifiers(Fw::KeyboardNoModifier);
    m_pressedMouseButtons.store(0, std::memory_order_relaxed);
}

void PlatformWindow::updateKeyRepeat(int64_t now)
{
    if (now - m_lastKeyRepeatCheck < kKeyRepeatCheckInterval)
        return;
    m_lastKeyRepeatCheck = now;

    for (int code = 0; code < Fw::kKeyCodeCount; ++code) {
        KeyState& state = m_keyStates[code];
        // With a delay of 100, a key pressed at 1000 repeats at the first check made at 1100 or
        // later.
        if (!state.pressed || now - state.lastRepeatTime < m_keyRepeatDelays[code].load(std::memory_order_relaxed))
            continue;
        if (m_onInputEvent) {
            m_inputEvent.reset(Fw::InputEventType::KeyPress);
            m_inputEvent.keyCode = static_cast<Fw::Key>(code);
            m_inputEvent.autoRepeatTicks = static_cast<int32_t>(now - state.firstPressTime);
            sendInputEvent();
        }
        // Set to the current time instead of being advanced by the delay, so a late check sends
        // one repeat per key rather than a burst to catch up.
        state.lastRepeatTime = now;
    }
}

void PlatformWindow::handleKeyText(std::string_view latin1Text)
{
    constexpr unsigned char kFirstPrintable = 32;
    constexpr unsigned char kDelete = 127;
    for (const char c : latin1Text) {
        // Where char is signed, Latin-1 bytes from 128 up are negative and would fail the
        // printable test; the cast turns -23 back into 233.
        const auto byte = static_cast<unsigned char>(c);
        // DEL is a control character: the Delete key types nothing.
        if (byte < kFirstPrintable || byte == kDelete)
            continue;
        m_inputEvent.reset(Fw::InputEventType::KeyText);
        m_inputEvent.keyText.assign(1, c);
        sendInputEvent();
    }
}

void PlatformWindow::handleMouseMove(const Point& devicePosition)
{
    // While a button is held the pointer is grabbed and may report positions outside the client area.
    const Size size = getSize();
    // The upper limit is inclusive, so a position may equal the width or height. At width 800 and
    // density 2, an x of 900 becomes 800 and then 400, and an x of -5 becomes 0.
    const int x = devicePosition.x < 0 ? 0 : std::min(devicePosition.x, size.width());
    const int y = devicePosition.y < 0 ? 0 : std::min(devicePosition.y, size.height());
    const float scale = 1.0f / getDisplayDensity();
    const Point position(static_cast<int>(static_cast<float>(x) * scale), static_cast<int>(static_cast<float>(y) * scale));

    m_inputEvent.reset(Fw::InputEventType::MouseMove);
    // The reset keeps the previous mouse position, so the movement has to be computed before the
    // next line overwrites it.
    m_inputEvent.mouseMoved = position - m_inputEvent.mousePosition;
    m_inputEvent.mousePosition = position;
    m_mousePosition.storePoint(position);
    sendInputEvent();
}

void PlatformWindow::handleMousePress(Fw::MouseButton button)
{
    m_inputEvent.reset(Fw::InputEventType::MousePress);
    m_inputEvent.mouseButton = button;
    m_pressedMouseButtons.fetch_or(1 << button, std::memory_order_relaxed);
    sendInputEvent();
}

void PlatformWindow::handleMouseRelease(Fw::MouseButton button)
{
    m_inputEvent.reset(Fw::InputEventType::MouseRelease);
    m_inputEvent.mouseButton = button;
    // Cleared on the logic thread, ahead of the input record posted there for the same release, so
    // that handlers of earlier input still see the button down.
    g_dispatcher.post([this, button] { m_pressedMouseButtons.fetch_and(~(1 << button), std::memory_order_relaxed); });
    sendInputEvent();
}

void PlatformWindow::handleMouseWheel(Fw::MouseWheelDirection direction)
{
    m_inputEvent.reset(Fw::InputEventType::MouseWheel);
    m_inputEvent.wheelDirection = direction;
    // The wheel leaves the pressed-button mask alone, so isMouseButtonPressed does not report the
    // middle button because of a turn.
    m_inputEvent.mouseButton = Fw::MouseMidButton;
    sendInputEvent();
}

void PlatformWindow::notifyKeyListeners(bool keyEvent)
{
    // Calls not flagged as key events reach the listeners only while some modifier is held.
    if (m_inputEvent.keyboardModifiers == Fw::KeyboardNoModifier && !keyEvent)
        return;
    for (const auto& listener : m_keyListeners)
        listener(m_inputEvent);
}

void PlatformWindow::handleNativeResize(const Size& nativeSize, bool force)
{
    // Clamping comes before the comparison, so two native sizes that clamp to the same value cause
    // one notification unless it is forced.
    const Size size(std::clamp(nativeSize.width(), kMinReportedSize.width(), kMaxReportedSize.width()),
                    std::clamp(nativeSize.height(), kMinReportedSize.height(), kMaxReportedSize.height()));
    if (!force && size == getSize())
        return;
    storeSize(size);
    if (m_onResize)
        m_onResize(size);
}

void PlatformWindow::notifyClose()
{
    if (m_onClose)
        m_onClose();
}

void PlatformWindow::updateUnmaximizedGeometry()
{
    // While maximized or fullscreen, the last normal position and size stay stored instead of
    // being overwritten by the enlarged ones.
    if (!isMaximized() && !isFullscreen())
        storeUnmaximizedGeometry(getPosition(), getSize());
}
