// The window on X11 with an EGL surface: the Linux implementation of PlatformWindow.
#pragma once

#include <memory>

#include "platform/platformwindow.h"

union _XEvent;

namespace x11 {
struct WindowNative;
}

// Owned by the main thread like its interface. The Xlib and EGL objects live in a private record so
// that no windowing header reaches code that includes this one.
class X11Window : public PlatformWindow
{
public:
    static constexpr std::string_view kPlatformType = "X11-EGL";
    // The class part of the window's WM_CLASS.
    static constexpr std::string_view kWindowClass = "BASED_ON_MAREL_GAME_ENGINE";
    static constexpr std::string_view kFatalErrorTitle = "FATAL ERROR";

    X11Window();
    ~X11Window() override;

    void init() override;
    void terminate() override;
    void move(const Point& pos) override;
    void resize(const Size& size) override;
    void show() override;
    void hide() override;
    void maximize() override;
    void poll() override;
    void swapBuffers() override;
    void showMouse() override;
    void hideMouse() override;
    void displayFatalError(std::string_view message) override;
    void setMouseCursor(int cursorId) override;
    void restoreMouseCursor() override;
    void setTitle(const std::string& title) override;
    void setMinimumSize(const Size& minimumSize) override;
    void setFullscreen(bool fullscreen) override;
    void setVerticalSync(bool enable) override;
    void setIcon(const Size& size, std::vector<uint8_t> rgbaPixels) override;
    void setClipboardText(const std::string& text) override;
    Size getDisplaySize() override;
    std::string getClipboardText() override;
    std::string getPlatformType() override;

    // The X window id, 0 before init: lets tests and tools address the window from another connection.
    unsigned long getNativeWindow() const;
    // The client version of the GL context, 0 before init (3, or 2 when the driver offered no more).
    int getContextClientVersion() const;
    bool isContextConfigEs3() const;
    // How long getClipboardText waits for another client's answer.
    void setClipboardTimeout(int milliseconds);

private:
    // Posts work to the main thread that runs only while the display is open (a window terminated
    // meanwhile drops it).
    template<typename Work>
    void postWithDisplay(Work work);
    void processEvent(_XEvent& event);
    void onKeyPress(_XEvent& event);
    void onButton(unsigned int xButton, bool pressed);
    void onConfigure(int x, int y, int width, int height, bool fromWindowManager);
    void onFocus(bool focused);
    void onStateChange();

    std::unique_ptr<x11::WindowNative> m_native;
};
