// The one native window of the program, seen through an interface that knows nothing of the windowing
// system: geometry, visibility, full screen, vertical sync, title, icon, clipboard, and the keyboard
// and mouse state that its input produces. The X11 + EGL implementation lives in platform/x11/.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/color.h"
#include "core/point.h"
#include "core/rect.h"
#include "core/size.h"
#include "platform/inputevent.h"
#include "platform/keys.h"

// Two 32-bit values written and read as one, so that a reader on another thread sees either the old
// or the new pair, never half of each.
class AtomicIntPair
{
public:
    constexpr AtomicIntPair(int32_t first, int32_t second) : m_bits(pack(first, second)) {}

    void store(int32_t first, int32_t second) { m_bits.store(pack(first, second), std::memory_order_relaxed); }
    int32_t first() const { return static_cast<int32_t>(static_cast<uint32_t>(load())); }
    int32_t second() const { return static_cast<int32_t>(static_cast<uint32_t>(load() >> 32)); }

    void storePoint(const Point& p) { store(p.x, p.y); }
    void storeSize(const Size& s) { store(s.width(), s.height()); }
    Point point() const
    {
        const uint64_t bits = load();
        return {static_cast<int32_t>(static_cast<uint32_t>(bits)), static_cast<int32_t>(static_cast<uint32_t>(bits >> 32))};
    }
    Size size() const
    {
        const Point p = point();
        return {p.x, p.y};
    }

private:
    static constexpr uint64_t pack(int32_t first, int32_t second)
    {
        return static_cast<uint64_t>(static_cast<uint32_t>(first)) | static_cast<uint64_t>(static_cast<uint32_t>(second)) << 32;
    }
    uint64_t load() const { return m_bits.load(std::memory_order_relaxed); }

    std::atomic<uint64_t> m_bits;
};

// Owned by the main thread: init, terminate, poll, swapBuffers and every posted change run there, and
// so do the callbacks. Any thread may call the getters (each value is one atomic, a stale read is
// fine) and the changing operations, which post their work to g_renderDispatcher and return at once
// (on the main thread the post runs at once). The display density is set from the logic thread.
class PlatformWindow
{
public:
    using OnCloseCallback = std::function<void()>;
    using OnResizeCallback = std::function<void(const Size&)>;
    using OnInputEventCallback = std::function<void(const InputEvent&)>;
    using OnConnectionLostCallback = std::function<void()>;

    static constexpr Size kDefaultSize{600, 480};
    // Sizes the window reports are kept within these bounds.
    static constexpr Size kMinReportedSize{32, 32};
    static constexpr Size kMaxReportedSize{7680, 4320};
    static constexpr uint8_t kDefaultKeyRepeatDelay = 30;
    // The key repeat is evaluated at most this often.
    static constexpr int64_t kKeyRepeatCheckInterval = 2;

    PlatformWindow();
    virtual ~PlatformWindow();

    PlatformWindow(const PlatformWindow&) = delete;
    PlatformWindow& operator=(const PlatformWindow&) = delete;

    // Main thread only. init leaves the window hidden with the GL context current.
    virtual void init() = 0;
    virtual void terminate() = 0;

    // Posted to the main thread. move places the client area's top-left corner; resize keeps that
    // corner and is ignored below the minimum size.
    virtual void move(const Point& pos) = 0;
    virtual void resize(const Size& size) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    // While hidden it only marks the window, so that the next show maximises it.
    virtual void maximize() = 0;

    // Main thread, once per render-loop iteration: key repeat, then the native events. Does nothing
    // on any other thread.
    virtual void poll() = 0;
    virtual void swapBuffers() = 0;

    virtual void showMouse() = 0;
    virtual void hideMouse() = 0;
    // Shows a fatal message to the user and returns when it has been acknowledged.
    virtual void displayFatalError(std::string_view /*message*/) {}

    // Cursor switching, posted. An id no cursor was created for is ignored.
    virtual void setMouseCursor(int cursorId) = 0;
    virtual void restoreMouseCursor() = 0;
    virtual void setSystemCursor(const std::string& /*name*/) {}

    // Latin-1 text.
    virtual void setTitle(const std::string& title) = 0;
    // Takes effect the next time the user drags the border; the current size is left alone.
    virtual void setMinimumSize(const Size& minimumSize) = 0;
    // The flag is stored at once; asking for the current state posts nothing.
    virtual void setFullscreen(bool fullscreen) = 0;
    // The flag is stored at once (the render loop reads it); the swap interval is posted.
    virtual void setVerticalSync(bool enable) = 0;
    // 8-bit RGBA pixels, rows top to bottom; anything but size.area() * 4 bytes is refused.
    virtual void setIcon(const Size& size, std::vector<uint8_t> rgbaPixels) = 0;
    // Latin-1 text.
    virtual void setClipboardText(const std::string& text) = 0;
    virtual void setTitleBarColor(const Color& /*color*/) {}

    // Any thread.
    virtual Size getDisplaySize() = 0;
    // Latin-1 text; "" when the clipboard holds no text.
    virtual std::string getClipboardText() = 0;
    virtual std::string getPlatformType() = 0;

    virtual void onDisplayDensityChange() {}

    Size getSize() const { return m_size.size(); }
    int getWidth() const { return m_size.first(); }
    int getHeight() const { return m_size.second(); }
    Point getPosition() const { return m_position.point(); }
    int getX() const { return m_position.first(); }
    int getY() const { return m_position.second(); }
    Size getUnmaximizedSize() const { return m_unmaximizedSize.size(); }
    Point getUnmaximizedPos() const { return m_unmaximizedPosition.point(); }
    Size getMinimumSize() const { return m_minimumSize.size(); }
    // Client area on the screen, right and bottom inclusive.
    Rect getClientRect() const { return {getPosition(), getSize()}; }

    int getDisplayWidth() { return getDisplaySize().width(); }
    int getDisplayHeight() { return getDisplaySize().height(); }

    bool isVisible() const { return m_visible.load(std::memory_order_relaxed); }
    bool isMaximized() const { return m_maximized.load(std::memory_order_relaxed); }
    bool isFullscreen() const { return m_fullscreen.load(std::memory_order_relaxed); }
    bool hasFocus() const { return m_focused.load(std::memory_order_relaxed); }
    bool isVerticalSync() const { return m_verticalSync.load(std::memory_order_relaxed); }
    float getDisplayDensity() const { return m_displayDensity.load(std::memory_order_relaxed); }
    // Calls onDisplayDensityChange when the value differs from the stored one.
    void setDisplayDensity(float density);

    Point getMousePosition() const { return m_mousePosition.point(); }
    int32_t getKeyboardModifiers() const { return m_keyboardModifiers.load(std::memory_order_relaxed); }
    // False for codes outside the key table.
    bool isKeyPressed(int keyCode) const;
    // Button 0 asks whether any button is down.
    bool isMouseButtonPressed(int button) const;
    // Repeat delay of one key in milliseconds (any thread); codes outside the key table are ignored.
    void setKeyDelay(int keyCode, uint8_t delay);
    // kDefaultKeyRepeatDelay for codes outside the key table.
    uint8_t getKeyDelay(int keyCode) const;

    void setOnClose(OnCloseCallback onClose) { m_onClose = std::move(onClose); }
    void setOnResize(OnResizeCallback onResize) { m_onResize = std::move(onResize); }
    void setOnInputEvent(OnInputEventCallback onInputEvent) { m_onInputEvent = std::move(onInputEvent); }
    // Called once, on whichever thread found it, when the connection to the display is gone for good
    // (the window killed by another client, the server ended). The process ends when it returns, so
    // it must neither wait for long nor use the window. Set before init, on the main thread.
    void setOnConnectionLost(OnConnectionLostCallback onLost) { m_onConnectionLost = std::move(onLost); }
    // Runs that callback; the implementation calls it, just before it ends the process.
    void notifyConnectionLost()
    {
        if (m_onConnectionLost)
            m_onConnectionLost();
    }
    // Listeners are called after every native event while a modifier is held, and after every key
    // event; they are never removed.
    void addKeyListener(OnInputEventCallback listener) { m_keyListeners.push_back(std::move(listener)); }

    // The translation of native input, called by the implementation on the main thread. Public so that
    // the key logic can be exercised without a windowing system.
    void handleKeyDown(Fw::Key key);
    void handleKeyUp(Fw::Key key);
    void releaseAllKeys();
    // Sends the repeats due at `now` (g_clock milliseconds).
    void updateKeyRepeat(int64_t now);
    // Latin-1 text typed by one key; each byte from 32 up is one KeyText event.
    void handleKeyText(std::string_view latin1Text);
    // Device-pixel position in the client area, limited to 0..width and 0..height.
    void handleMouseMove(const Point& devicePosition);
    void handleMousePress(Fw::MouseButton button);
    void handleMouseRelease(Fw::MouseButton button);
    void handleMouseWheel(Fw::MouseWheelDirection direction);

protected:
    struct KeyState
    {
        int64_t firstPressTime = 0;
        int64_t lastRepeatTime = 0;
        bool pressed = false;
    };

    // Posts native-window work to the main thread (runs at once when called there).
    static void postToMainThread(std::function<void()> work);
    static bool isMainThread();
    // Debug builds stop when a main-thread operation is called on another thread.
    static void assertMainThread();

    void setKeyboardModifiers(int32_t modifiers);
    // Called after each handled native event; `keyEvent` for key presses and releases.
    void notifyKeyListeners(bool keyEvent);
    // A new native client size; clamped, stored and announced when it changed or when forced.
    void handleNativeResize(const Size& nativeSize, bool force);
    void notifyClose();
    // While neither maximised nor full screen, the unmaximized geometry follows the current one.
    void updateUnmaximizedGeometry();

    void setVisibleFlag(bool visible) { m_visible.store(visible, std::memory_order_relaxed); }
    void setMaximizedFlag(bool maximized) { m_maximized.store(maximized, std::memory_order_relaxed); }
    void setFullscreenFlag(bool fullscreen) { m_fullscreen.store(fullscreen, std::memory_order_relaxed); }
    void setFocusedFlag(bool focused) { m_focused.store(focused, std::memory_order_relaxed); }
    void setVerticalSyncFlag(bool enable) { m_verticalSync.store(enable, std::memory_order_relaxed); }
    void storeSize(const Size& size) { m_size.storeSize(size); }
    void storePosition(const Point& pos) { m_position.storePoint(pos); }
    void storeMinimumSize(const Size& size) { m_minimumSize.storeSize(size); }
    void storeUnmaximizedGeometry(const Point& pos, const Size& size)
    {
        m_unmaximizedPosition.storePoint(pos);
        m_unmaximizedSize.storeSize(size);
    }

private:
    void sendInputEvent();
    void sendKeyEvent(Fw::InputEventType type, Fw::Key key);
    void releaseKey(int code);
    void releasePressedNumpadKeys();

    std::array<KeyState, Fw::kKeyCodeCount> m_keyStates{};
    // Mirror of the pressed flags for readers on other threads.
    std::array<std::atomic<bool>, Fw::kKeyCodeCount> m_keyPressed{};
    // Repeat delays in milliseconds: written by scripts on the logic thread, read by the key repeat.
    std::array<std::atomic<uint8_t>, Fw::kKeyCodeCount> m_keyRepeatDelays;
    int64_t m_lastKeyRepeatCheck;

    AtomicIntPair m_size{kDefaultSize.width(), kDefaultSize.height()};
    AtomicIntPair m_minimumSize{kDefaultSize.width(), kDefaultSize.height()};
    AtomicIntPair m_position{0, 0};
    AtomicIntPair m_unmaximizedSize{-1, -1};
    AtomicIntPair m_unmaximizedPosition{0, 0};

    InputEvent m_inputEvent;
    AtomicIntPair m_mousePosition{0, 0};
    std::atomic<int32_t> m_keyboardModifiers{0};
    std::atomic<int32_t> m_pressedMouseButtons{0};

    std::atomic<bool> m_visible{false};
    std::atomic<bool> m_focused{false};
    std::atomic<bool> m_fullscreen{false};
    std::atomic<bool> m_maximized{false};
    std::atomic<bool> m_verticalSync{false};
    std::atomic<float> m_displayDensity{1.0f};

    OnCloseCallback m_onClose;
    OnResizeCallback m_onResize;
    OnInputEventCallback m_onInputEvent;
    OnConnectionLostCallback m_onConnectionLost;
    std::vector<OnInputEventCallback> m_keyListeners;
};

extern PlatformWindow& g_window;
