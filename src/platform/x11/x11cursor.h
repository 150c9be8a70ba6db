// Colour and system cursors on X11: animated cursor records built with Xcursor, the switch between
// them and their animation, and the backend that gives the window's cursor list to g_mouse.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mouse.h"

struct _XDisplay;

namespace x11 {

// The cursor list of one X window. Records are appended on any thread and read on the main thread
// under one lock; switching and the animation run on the main thread. Xlib types stay in the .cpp.
class X11CursorList
{
public:
    // The display connection and the window stay owned by the caller and outlive the list.
    X11CursorList(_XDisplay* display, unsigned long window);
    ~X11CursorList();
    X11CursorList(const X11CursorList&) = delete;
    X11CursorList& operator=(const X11CursorList&) = delete;

    // -1 (with "Failed to create colored cursor" logged) when a frame cannot be made.
    int create(const std::vector<CursorFrame>& frames, const Point& hotSpot);
    // Main thread. `now` is g_clock milliseconds.
    void set(int cursorId, int64_t now);
    void restore();
    void setSystem(const std::string& name);
    // Main thread: shows the next frame of an animated cursor once the current one's delay has passed.
    void update(int64_t now);
    // Frees every native cursor; the list is empty afterwards.
    void clear();

    std::size_t size() const;
    int getCurrentIndex() const { return m_currentIndex; }
    int getCurrentFrame() const { return m_currentFrame; }
    // The native cursor shown now, 0 for the default arrow.
    unsigned long getCurrentCursor() const { return m_currentCursor; }

    // The X cursor font shape of a system cursor name (the arrow for unknown names).
    static unsigned int systemShape(std::string_view name);

private:
    struct AnimatedCursor
    {
        std::vector<unsigned long> frames;
        std::vector<int> delays;
    };

    void define(unsigned long cursor);

    _XDisplay* m_display;
    unsigned long m_window;
    mutable std::mutex m_mutex;
    std::vector<AnimatedCursor> m_cursors;
    std::vector<unsigned long> m_systemCursors;
    unsigned long m_currentCursor = 0;
    int m_currentIndex = -1;
    int m_currentFrame = 0;
    int64_t m_frameTime = 0;
};

// The backend g_mouse uses by default: a cursor list over the program's window (g_window), on a
// display connection of its own; switching is posted to g_renderDispatcher and the animation runs
// there too. Cursors cannot be made before the window exists.
class X11CursorBackend : public CursorBackend
{
public:
    // How often the main thread looks at an animated cursor, milliseconds.
    static constexpr int32_t kAnimationCheckInterval = 10;

    X11CursorBackend() = default;
    ~X11CursorBackend() override;

    int createMouseCursor(const std::vector<CursorFrame>& frames, const Point& hotSpot) override;
    void setMouseCursor(int cursorId) override;
    void restoreMouseCursor() override;
    void setSystemCursor(const std::string& name) override;

    // Frees the cursors and closes the connection (shut-down, main thread).
    void terminate();

private:
    X11CursorList* list();
    void startAnimation();

    std::mutex m_mutex;
    _XDisplay* m_display = nullptr;
    std::unique_ptr<X11CursorList> m_list;
    bool m_animating = false;
};

X11CursorBackend& cursorBackend();

} // namespace x11
