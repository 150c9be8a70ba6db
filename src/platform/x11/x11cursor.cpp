// Colour cursors through Xcursor (one native cursor per animation frame), the cursor font's system
// cursors, and the switching and animation of the window's cursor.
#include "platform/x11/x11cursor.h"

#include <algorithm>
#include <array>

#include "core/clock.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "platform/x11/x11display.h"
#include "platform/x11/x11window.h"

// Xlib's macros last, after every header they would break.
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>

namespace x11 {

namespace {

constexpr std::size_t kBytesPerPixel = 4;

// One accepted name and the cursor font glyph it selects; several names may share a glyph.
struct SystemCursorName
{
    std::string_view name;
    unsigned int shape;
};

// systemShape compares names exactly, case included: "hand" gives XC_hand2, while "Hand" matches
// nothing and falls back to XC_left_ptr.
constexpr std::array kSystemCursors{
    SystemCursorName{"arrow", XC_left_ptr},
    SystemCursorName{"default", XC_left_ptr},
    SystemCursorName{"horizontal", XC_sb_h_double_arrow},
    SystemCursorName{"sizewe", XC_sb_h_double_arrow},
    SystemCursorName{"vertical", XC_sb_v_double_arrow},
    SystemCursorName{"sizens", XC_sb_v_double_arrow},
    SystemCursorName{"diagonal1", XC_bottom_right_corner},
    SystemCursorName{"sizenwse", XC_bottom_right_corner},
    SystemCursorName{"diagonal2", XC_bottom_left_corner},
    SystemCursorName{"sizenesw", XC_bottom_left_corner},
    SystemCursorName{"move", XC_fleur},
    SystemCursorName{"sizeall", XC_fleur},
    SystemCursorName{"text", XC_xterm},
    SystemCursorName{"ibeam", XC_xterm},
    SystemCursorName{"textselect", XC_xterm},
    SystemCursorName{"hand", XC_hand2},
    SystemCursorName{"pointer", XC_hand2},
    SystemCursorName{"link", XC_hand2},
    SystemCursorName{"linkselect", XC_hand2},
    SystemCursorName{"cross", XC_crosshair},
    SystemCursorName{"precision", XC_crosshair},
    SystemCursorName{"precisionselect", XC_crosshair},
    SystemCursorName{"wait", XC_watch},
    SystemCursorName{"hourglass", XC_watch},
    SystemCursorName{"no", XC_X_cursor},
    SystemCursorName{"forbidden", XC_X_cursor},
    SystemCursorName{"unavailable", XC_X_cursor},
    SystemCursorName{"help", XC_question_arrow},
    SystemCursorName{"appstarting", XC_watch},
    SystemCursorName{"uparrow", XC_sb_up_arrow},
};

// Xcursor takes premultiplied ARGB.
XcursorPixel toArgb(const uint8_t* rgba)
{
    // Adding 127 before dividing rounds to nearest. For the RGBA bytes 200, 100, 0, 128 red
    // becomes (25600 + 127) / 255 = 100 and green (12800 + 127) / 255 = 50, so the pixel is
    // 0x80643200.
    const uint32_t a = rgba[3];
    const auto premultiply = [a](uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | premultiply(rgba[0]) << 16 | premultiply(rgba[1]) << 8 | premultiply(rgba[2]);
}

// One native cursor of a frame; 0 when the frame is unusable or the server refused it.
Cursor createFrameCursor(Display* display, const CursorFrame& frame, const Point& hotSpot)
{
    const Size& size = frame.size;
    // The buffer must match the size exactly, or the copy below would read past its end: a 32 x 32
    // frame needs 32 * 32 * 4 = 4096 bytes.
    if (size.width() <= 0 || size.height() <= 0 ||
        frame.pixels.size() != static_cast<std::size_t>(size.area()) * kBytesPerPixel)
        return 0;
    XcursorImage* image = XcursorImageCreate(size.width(), size.height());
    if (!image)
        return 0;
    // The server refuses a hot spot outside the picture.
    image->xhot = static_cast<XcursorDim>(std::clamp(hotSpot.x, 0, size.width() - 1));
    image->yhot = static_cast<XcursorDim>(std::clamp(hotSpot.y, 0, size.height() - 1));
    // XcursorUInt is unsigned, so a negative delay would turn into a huge one. The animation
    // itself goes by the delays kept in the record, not by this field.
    image->delay = static_cast<XcursorUInt>(std::max(frame.delay, 0));
    const std::size_t count = static_cast<std::size_t>(size.area());
    for (std::size_t i = 0; i < count; ++i)
        image->pixels[i] = toArgb(&frame.pixels[i * kBytesPerPixel]);
    // The cursor lives in the server from here on, so the client-side image can be destroyed
    // whether or not loading worked.
    const Cursor cursor = XcursorImageLoadCursor(display, image);
    XcursorImageDestroy(image);
    return cursor;
}

} // namespace

X11CursorList::X11CursorList(_XDisplay* display, unsigned long window) : m_display(display), m_window(window) {}

X11CursorList::~X11CursorList()
{
    // Sends requests on the caller's connection, which must therefore still be open when the list
    // is destroyed.
    clear();
}

unsigned int X11CursorList::systemShape(std::string_view name)
{
    for (const SystemCursorName& entry : kSystemCursors)
        if (entry.name == name)
            return entry.shape;
    return XC_left_ptr;
}

// All or nothing: either every frame gets a native cursor and the record is stored, or nothing is
// kept and the result is -1. The id returned is the record's index, and it stays valid until
// clear, since records are only appended.
int X11CursorList::create(const std::vector<CursorFrame>& frames, const Point& hotSpot)
{
    AnimatedCursor record;
    for (const CursorFrame& frame : frames) {
        const Cursor cursor = m_display ? createFrameCursor(m_display, frame, hotSpot) : 0;
        if (!cursor) {
            // The record is not in the list yet, so clear would never find the cursors already
            // made for it.
            for (const unsigned long made : record.frames)
                XFreeCursor(m_display, made);
            g_logger.error("Failed to create colored cursor");
            return -1;
        }
        record.frames.push_back(cursor);
        // Pushed together with the cursor, so both vectors share one index; update looks up a
        // frame's delay that way.
        record.delays.push_back(frame.delay);
    }
    // No stored record is ever empty, which set relies on when it takes the front frame.
    if (record.frames.empty()) {
        g_logger.error("Failed to create colored cursor");
        return -1;
    }
    // Locked only now, so the slow work with the server does not hold up switching on the main
    // thread.
    std::lock_guard lock(m_mutex);
    m_cursors.push_back(std::move(record));
    return static_cast<int>(m_cursors.size() - 1);
}

std::size_t X11CursorList::size() const
{
    std::lock_guard lock(m_mutex);
    return m_cursors.size();
}

// Called with m_mutex held. A cursor of 0 removes the window's own cursor, and the parent's shows
// instead. The flush is needed because the request could otherwise sit in Xlib's output buffer.
void X11CursorList::define(unsigned long cursor)
{
    if (cursor)
        XDefineCursor(m_display, m_window, cursor);
    else
        XUndefineCursor(m_display, m_window);
    XFlush(m_display);
}

void X11CursorList::set(int cursorId, int64_t now)
{
    std::lock_guard lock(m_mutex);
    // An unknown id leaves the cursor shown now untouched.
    if (cursorId < 0 || static_cast<std::size_t>(cursorId) >= m_cursors.size())
        return;
    const AnimatedCursor& record = m_cursors[static_cast<std::size_t>(cursorId)];
    m_currentIndex = cursorId;
    m_currentFrame = 0;
    m_currentCursor = record.frames.front();
    // Starts the first frame's delay. A single frame needs no time, as update returns before
    // reading it.
    if (record.frames.size() > 1)
        m_frameTime = now;
    define(m_currentCursor);
}

void X11CursorList::restore()
{
    std::lock_guard lock(m_mutex);
    if (!m_currentCursor)
        return;
    m_currentCursor = 0;
    // An index of -1 stops update from putting the next animation frame over the default cursor.
    m_currentIndex = -1;
    define(0);
}

void X11CursorList::setSystem(const std::string& name)
{
    std::lock_guard lock(m_mutex);
    const unsigned int shape = systemShape(name);
    const Cursor cursor = XCreateFontCursor(m_display, shape);
    if (!cursor)
        return;
    // The list holds one cursor between calls: with A in it, B is appended, then A is freed. A may
    // still be on the window at that moment; the server keeps a freed cursor until nothing refers
    // to it, and define then replaces it.
    m_systemCursors.push_back(cursor);
    // Earlier system cursors are no longer shown; free them rather than keep one per call.
    while (m_systemCursors.size() > 1) {
        XFreeCursor(m_display, m_systemCursors.front());
        m_systemCursors.erase(m_systemCursors.begin());
    }
    m_currentCursor = cursor;
    // System cursors have no record in m_cursors, so the index is cleared, which also ends a
    // running animation.
    m_currentIndex = -1;
    define(cursor);
}

void X11CursorList::update(int64_t now)
{
    std::lock_guard lock(m_mutex);
    if (m_currentIndex < 0 || static_cast<std::size_t>(m_currentIndex) >= m_cursors.size())
        return;
    const AnimatedCursor& record = m_cursors[static_cast<std::size_t>(m_currentIndex)];
    // With a delay of 100 and the frame shown at 1000, a call at 1090 does nothing and one at 1100
    // moves on.
    if (record.frames.size() < 2 || now - m_frameTime < record.delays[static_cast<std::size_t>(m_currentFrame)])
        return;
    // Counted from now, not from when the frame was due: a late call advances one frame only and
    // skips none to catch up. After the last frame the modulo returns to frame 0.
    m_frameTime = now;
    m_currentFrame = (m_currentFrame + 1) % static_cast<int>(record.frames.size());
    m_currentCursor = record.frames[static_cast<std::size_t>(m_currentFrame)];
    define(m_currentCursor);
}

void X11CursorList::clear()
{
    std::lock_guard lock(m_mutex);
    if (m_display && m_window && m_currentCursor)
        XUndefineCursor(m_display, m_window);
    for (const AnimatedCursor& record : m_cursors)
        for (const unsigned long cursor : record.frames)
            XFreeCursor(m_display, cursor);
    for (const unsigned long cursor : m_systemCursors)
        XFreeCursor(m_display, cursor);
    // Ids handed out earlier are void from here, and the next create starts again at 0.
    m_cursors.clear();
    m_systemCursors.clear();
    m_currentCursor = 0;
    m_currentIndex = -1;
    m_currentFrame = 0;
    if (m_display)
        XFlush(m_display);
}

// --- The backend of g_mouse ---------------------------------------------------------------------

X11CursorBackend::~X11CursorBackend() = default;

// Builds the list on first use and returns null while there is no X11 window or no connection.
// That failure is not remembered, so a later call tries again. The lock covers the whole set-up,
// so two threads cannot open two connections.
X11CursorList* X11CursorBackend::list()
{
    std::lock_guard lock(m_mutex);
    if (m_list)
        return m_list.get();
    const auto* window = dynamic_cast<const X11Window*>(&g_window);
    const unsigned long nativeWindow = window ? window->getNativeWindow() : 0;
    if (!nativeWindow)
        return nullptr;
    // A connection of our own: the window's connection is private to it.
    m_display = openDisplay(nullptr);
    if (!m_display)
        return nullptr;
    m_list = std::make_unique<X11CursorList>(m_display, nativeWindow);
    return m_list.get();
}

int X11CursorBackend::createMouseCursor(const std::vector<CursorFrame>& frames, const Point& hotSpot)
{
    X11CursorList* cursors = list();
    if (!cursors) {
        g_logger.error("Failed to create colored cursor");
        return -1;
    }
    return cursors->create(frames, hotSpot);
}

void X11CursorBackend::setMouseCursor(int cursorId)
{
    // The clock is read when the event runs, not when it is posted, so time spent in the queue is
    // not taken off the first frame's delay.
    g_renderDispatcher.post([this, cursorId] {
        if (X11CursorList* cursors = list()) {
            cursors->set(cursorId, g_clock.millis());
            startAnimation();
        }
    });
}

void X11CursorBackend::restoreMouseCursor()
{
    g_renderDispatcher.post([this] {
        if (X11CursorList* cursors = list())
            cursors->restore();
    });
}

void X11CursorBackend::setSystemCursor(const std::string& name)
{
    // The name is captured by value because the caller's string may be gone when the event runs.
    g_renderDispatcher.post([this, name] {
        if (X11CursorList* cursors = list())
            cursors->setSystem(name);
    });
}

void X11CursorBackend::startAnimation()
{
    // Main thread only, like every caller.
    if (m_animating)
        return;
    // Set once and never cleared: a single cycle event serves all later cursors. It ticks every 10
    // ms, so a frame with a delay of 25 shown on a tick changes on the third one after it, at 30
    // ms.
    m_animating = true;
    g_renderDispatcher.cycleEvent(
        [this] {
            // Uses m_list directly, not list(), so a tick after terminate finds null and does not
            // open a new connection. Holding the lock through update keeps the list from being
            // destroyed meanwhile.
            std::lock_guard lock(m_mutex);
            if (m_list)
                m_list->update(g_clock.millis());
        },
        kAnimationCheckInterval);
}

void X11CursorBackend::terminate()
{
    std::lock_guard lock(m_mutex);
    // The list goes first, because its destructor frees the cursors through the connection closed
    // next.
    m_list.reset();
    if (m_display)
        XCloseDisplay(m_display);
    m_display = nullptr;
}

X11CursorBackend& cursorBackend()
{
    // Constructed on the first call, and the same object is returned from then on.
    static X11CursorBackend backend;
    return backend;
}

} // namespace x11
