// The window on X11: creation with an EGL-compatible visual, the event loop, geometry and window
// states after the window-manager conventions (emulated when no window manager runs), title, icon,
// clipboard and the translation of X input into the window's input events.
// Every project header comes before Xlib's, whose macros (None, KeyPress, Status, ...) would rewrite
// names in them.
#include "platform/x11/x11window.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <string>

#include "core/clock.h"
#include "core/exception.h"
#include "core/logger.h"
#include "core/processexit.h"
#include "core/statstimer.h"
#include "core/stringutils.h"
#include "platform/x11/eglcontext.h"
#include "platform/x11/x11clipboard.h"
#include "platform/x11/x11hangupwatch.h"
#include "platform/x11/x11display.h"
#include "platform/x11/x11keytable.h"
#include "platform/x11/x11messagebox.h"

#include <unistd.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

X11Window s_x11Window;

} // namespace

PlatformWindow& g_window = s_x11Window;

namespace x11 {
namespace {

// The atoms the window uses, interned in one round trip; the order is that of enum AtomId.
constexpr std::array kAtomNames = {
    "WM_PROTOCOLS",
    "WM_DELETE_WINDOW",
    "_NET_WM_STATE",
    "_NET_WM_STATE_MAXIMIZED_VERT",
    "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_ICON",
    "_NET_WM_NAME",
    "_NET_WM_PID",
    "_NET_SUPPORTING_WM_CHECK",
    "UTF8_STRING",
};

enum AtomId : std::size_t
{
    AtomWmProtocols,
    AtomWmDeleteWindow,
    AtomNetWmState,
    AtomNetWmStateMaximizedVert,
    AtomNetWmStateMaximizedHorz,
    AtomNetWmStateFullscreen,
    AtomNetWmIcon,
    AtomNetWmName,
    AtomNetWmPid,
    AtomNetSupportingWmCheck,
    AtomUtf8String,
    AtomCount
};
static_assert(AtomCount == kAtomNames.size());

// _NET_WM_STATE client message actions.
constexpr long kNetWmStateRemove = 0;
constexpr long kNetWmStateAdd = 1;
// Source indication of a normal application in _NET_WM_STATE requests.
constexpr long kSourceApplication = 1;

constexpr long kEventMask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            StructureNotifyMask | FocusChangeMask | PropertyChangeMask | ExposureMask;

// What one X pointer button means. Buttons 4 to 7 are wheel clicks; only the vertical ones count.
struct ButtonMeaning
{
    Fw::MouseButton button;
    Fw::MouseWheelDirection wheel;
};

constexpr std::array<ButtonMeaning, 10> kButtonMeanings = {{
    {Fw::MouseNoButton, Fw::MouseNoWheel},    // 0: none
    {Fw::MouseLeftButton, Fw::MouseNoWheel},  // 1
    {Fw::MouseMidButton, Fw::MouseNoWheel},   // 2
    {Fw::MouseRightButton, Fw::MouseNoWheel}, // 3
    {Fw::MouseNoButton, Fw::MouseWheelUp},    // 4
    {Fw::MouseNoButton, Fw::MouseWheelDown},  // 5
    {Fw::MouseNoButton, Fw::MouseNoWheel},    // 6: wheel left
    {Fw::MouseNoButton, Fw::MouseNoWheel},    // 7: wheel right
    {Fw::MouseXButton1, Fw::MouseNoWheel},    // 8: back
    {Fw::MouseXButton2, Fw::MouseNoWheel},    // 9: forward
}};

ButtonMeaning meaningOf(unsigned int xButton)
{
    return xButton < kButtonMeanings.size() ? kButtonMeanings[xButton] : kButtonMeanings[0];
}

// X modifier masks and the modifier bits they stand for.
struct ModifierMask
{
    unsigned int mask;
    int32_t bits;
};

constexpr ModifierMask kModifierMasks[] = {
    {ControlMask, Fw::kKeyboardCtrlBits},
    {ShiftMask, Fw::KeyboardShiftModifier},
    {Mod1Mask, Fw::KeyboardAltModifier},
    {Mod4Mask, Fw::KeyboardMetaModifier},
};

int32_t modifiersOf(unsigned int state)
{
    int32_t bits = Fw::KeyboardNoModifier;
    for (const ModifierMask& m : kModifierMasks) {
        if (state & m.mask)
            bits |= m.bits;
    }
    return bits;
}

constexpr std::size_t kTextBufferSize = 64;
constexpr unsigned long kIconHeaderLongs = 2;

[[noreturn]] void fail(const std::string& message)
{
    g_logger.fatal(message);
    throw stdext::exception(message);
}

// Xlib's default handler ends the process on any protocol error, such as a request about a window
// another client has just destroyed; such an error only fails that request.
int logXError(Display* display, XErrorEvent* error)
{
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof(text));
    g_logger.error("X error: {} (request {}.{})", text, static_cast<int>(error->request_code),
                   static_cast<int>(error->minor_code));
    return 0;
}

// As Xlib's own handler ends the process.
constexpr int kConnectionLostExitCode = 1;
std::atomic<bool> s_connectionLost{false};

// Logs the loss, lets the application say its last words and ends the process at once. False when
// another thread has already taken that on.
bool endForLostConnection(Display* display)
{
    if (s_connectionLost.exchange(true))
        return false;
    const char* name = display ? DisplayString(display) : nullptr;
    g_logger.logNow(Fw::LogError, fmt::format("Lost the connection to the X server '{}'", name ? name : ""));
    g_window.notifyConnectionLost();
    stdext::quickExit(kConnectionLostExitCode);
}

// Xlib's own handler prints to standard error and calls exit(), whose handlers wait for the loops
// that nobody stops any more. Xlib calls this on the thread whose call found the loss; it must not
// return.
int onConnectionLost(Display* display)
{
    endForLostConnection(display);
    // Another thread found it first and is ending the process; this one must not touch Xlib again.
    for (;;)
        ::pause();
}

} // namespace

struct WindowNative
{
    Display* display = nullptr;
    int screen = 0;
    Window root = 0;
    Window window = 0;
    Colormap colormap = 0;
    XIM inputMethod = nullptr;
    XIC inputContext = nullptr;
    std::array<Atom, AtomCount> atoms{};

    Cursor invisibleCursor = 0;
    Cursor currentCursor = 0;
    // Cursors made by the cursor layer; an id is an index here.
    std::vector<Cursor> cursors;

    bool hidden = true;
    bool detectableAutoRepeat = false;
    // Last size the server reported, also while the window is hidden.
    Size nativeSize = PlatformWindow::kDefaultSize;
    // Geometry to return to when maximised or full screen ends, when no window manager does it.
    bool hasSavedGeometry = false;
    Point savedPosition;
    Size savedSize;

    EglContext egl;
    X11Clipboard clipboard;
    X11HangUpWatch hangUpWatch;

    Atom atom(AtomId id) const { return atoms[id]; }
};

} // namespace x11

using x11::WindowNative;

X11Window::X11Window() : m_native(std::make_unique<WindowNative>())
{
    // Before any other Xlib call of the process: the clipboard reader and the main thread share Xlib.
    XInitThreads();
}

// The native objects are released by terminate only: at process exit the destructor may run on
// whichever thread called exit, and the drivers must not be entered from there.
X11Window::~X11Window() = default;

unsigned long X11Window::getNativeWindow() const
{
    return m_native->window;
}

int X11Window::getContextClientVersion() const
{
    return m_native->egl.getDescription().clientVersion;
}

bool X11Window::isContextConfigEs3() const
{
    return m_native->egl.getDescription().es3Config;
}

void X11Window::setClipboardTimeout(int milliseconds)
{
    m_native->clipboard.setReplyTimeout(milliseconds);
}

namespace {

// The hints the window manager reads: where we asked to be, that the position is the client area's
// (static gravity), and the smallest size the user may drag to.
void updateSizeHints(WindowNative& n, const Point& position, const Size& minimumSize)
{
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = PMinSize | PWinGravity | PPosition | USPosition;
    hints->x = position.x;
    hints->y = position.y;
    hints->min_width = minimumSize.width();
    hints->min_height = minimumSize.height();
    hints->win_gravity = StaticGravity;
    XSetWMNormalHints(n.display, n.window, hints);
    XFree(hints);
}

XVisualInfo makeTrueColorTemplate(int screen, int depth)
{
    XVisualInfo info{};
    info.screen = screen;
    info.depth = depth;
    info.c_class = TrueColor;
    return info;
}

void createInputContext(WindowNative& n)
{
    n.inputMethod = XOpenIM(n.display, nullptr, nullptr, nullptr);
    if (!n.inputMethod)
        return;
    n.inputContext = XCreateIC(n.inputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                               n.window, XNFocusWindow, n.window, nullptr);
    if (!n.inputContext) {
        XCloseIM(n.inputMethod);
        n.inputMethod = nullptr;
        return;
    }
    long filterMask = 0;
    XGetICValues(n.inputContext, XNFilterEvents, &filterMask, nullptr);
    XSelectInput(n.display, n.window, x11::kEventMask | filterMask);
}

Cursor createInvisibleCursor(WindowNative& n)
{
    const char empty[1] = {0};
    Pixmap pixmap = XCreateBitmapFromData(n.display, n.window, empty, 1, 1);
    XColor black{};
    Cursor cursor = XCreatePixmapCursor(n.display, pixmap, pixmap, &black, &black, 0, 0);
    XFreePixmap(n.display, pixmap);
    return cursor;
}

bool windowManagerRuns(WindowNative& n)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(n.display, n.root, n.atom(x11::AtomNetSupportingWmCheck), 0, 1, False,
                                          XA_WINDOW, &type, &format, &count, &remaining, &data);
    const bool runs = status == Success && data && count == 1 && *reinterpret_cast<Window*>(data) != None;
    if (data)
        XFree(data);
    return runs;
}

// The state atoms our flags stand for; written directly while the window is unmapped (and whenever no
// window manager runs), as the conventions ask.
void writeStateProperty(WindowNative& n, bool maximized, bool fullscreen)
{
    std::vector<Atom> states;
    if (maximized) {
        states.push_back(n.atom(x11::AtomNetWmStateMaximizedVert));
        states.push_back(n.atom(x11::AtomNetWmStateMaximizedHorz));
    }
    if (fullscreen)
        states.push_back(n.atom(x11::AtomNetWmStateFullscreen));
    XChangeProperty(n.display, n.window, n.atom(x11::AtomNetWmState), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
}

// Asks a running window manager to add or remove up to two states of the mapped window.
void requestState(WindowNative& n, bool add, Atom first, Atom second)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = n.window;
    event.xclient.message_type = n.atom(x11::AtomNetWmState);
    event.xclient.format = 32;
    event.xclient.data.l[0] = add ? x11::kNetWmStateAdd : x11::kNetWmStateRemove;
    event.xclient.data.l[1] = static_cast<long>(first);
    event.xclient.data.l[2] = static_cast<long>(second);
    event.xclient.data.l[3] = x11::kSourceApplication;
    XSendEvent(n.display, n.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

std::vector<Atom> readStateProperty(WindowNative& n)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    constexpr long kMaxStates = 64;
    std::vector<Atom> states;
    if (XGetWindowProperty(n.display, n.window, n.atom(x11::AtomNetWmState), 0, kMaxStates, False, XA_ATOM, &type,
                           &format, &count, &remaining, &data) == Success && data && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        states.assign(atoms, atoms + count);
    }
    if (data)
        XFree(data);
    return states;
}

std::string untilFirstZero(const std::string& text)
{
    return text.substr(0, text.find('\0'));
}

} // namespace

void X11Window::init()
{
    assertMainThread();
    XInitThreads();
    WindowNative& n = *m_native;
    n.display = x11::openDisplay(nullptr);
    if (!n.display)
        x11::fail("Unable to open X display");
    XSetErrorHandler(x11::logXError);
    XSetIOErrorHandler(x11::onConnectionLost);
    if (!n.hangUpWatch.start(ConnectionNumber(n.display),
                             [connection = n.display] { x11::endForLostConnection(connection); }))
        g_logger.warning("Unable to watch the X connection: a server that goes away may not be noticed");
    n.screen = DefaultScreen(n.display);
    n.root = RootWindow(n.display, n.screen);
    XInternAtoms(n.display, const_cast<char**>(x11::kAtomNames.data()), static_cast<int>(x11::kAtomNames.size()), False,
                 n.atoms.data());

    // Key releases of held keys would otherwise come with every repeat.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(n.display, True, &supported);
    n.detectableAutoRepeat = supported == True;

    const unsigned long visualId = n.egl.chooseConfig(n.display);
    XVisualInfo visualTemplate{};
    visualTemplate.visualid = visualId;
    int visualCount = 0;
    XVisualInfo* visual = XGetVisualInfo(n.display, VisualIDMask, &visualTemplate, &visualCount);
    if (!visual || visualCount < 1) {
        // A configuration without a native visual renders into any true-colour one of its depth.
        visual = XGetVisualInfo(n.display, VisualScreenMask | VisualDepthMask | VisualClassMask,
                                &(visualTemplate = makeTrueColorTemplate(n.screen, DefaultDepth(n.display, n.screen))),
                                &visualCount);
    }
    if (!visual || visualCount < 1)
        x11::fail("Unable to create window");

    const Size size = getSize();
    const Size display = getDisplaySize();
    const Point position(static_cast<int>((display.width() - size.width()) * 0.5),
                         static_cast<int>((display.height() - size.height()) * 0.5));
    storePosition(position);
    updateUnmaximizedGeometry();

    n.colormap = XCreateColormap(n.display, n.root, visual->visual, AllocNone);
    XSetWindowAttributes attributes{};
    attributes.colormap = n.colormap;
    attributes.background_pixel = WhitePixel(n.display, n.screen);
    attributes.border_pixel = 0;
    attributes.event_mask = x11::kEventMask;
    n.window = XCreateWindow(n.display, n.root, position.x, position.y, static_cast<unsigned>(size.width()),
                             static_cast<unsigned>(size.height()), 0, visual->depth, InputOutput, visual->visual,
                             CWColormap | CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
    XFree(visual);
    if (!n.window)
        x11::fail("Unable to create window");
    n.nativeSize = size;

    Atom deleteWindow = n.atom(x11::AtomWmDeleteWindow);
    XSetWMProtocols(n.display, n.window, &deleteWindow, 1);
    const std::string windowClass(kWindowClass);
    std::string instanceName = "veskar";
    XClassHint classHint{instanceName.data(), const_cast<char*>(windowClass.c_str())};
    XSetClassHint(n.display, n.window, &classHint);
    const long pid = getpid();
    XChangeProperty(n.display, n.window, n.atom(x11::AtomNetWmPid), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    updateSizeHints(n, position, getMinimumSize());
    createInputContext(n);
    n.invisibleCursor = createInvisibleCursor(n);

    n.egl.create(n.window);
    n.clipboard.init(n.display, n.window);
    n.hidden = true;
    XFlush(n.display);
}

void X11Window::terminate()
{
    WindowNative& n = *m_native;
    if (!n.display)
        return;
    assertMainThread();
    XUndefineCursor(n.display, n.window);
    for (const Cursor cursor : n.cursors)
        XFreeCursor(n.display, cursor);
    n.cursors.clear();
    n.currentCursor = 0;
    if (n.invisibleCursor)
        XFreeCursor(n.display, n.invisibleCursor);
    n.invisibleCursor = 0;

    n.egl.terminate();
    n.clipboard.terminate();
    if (n.inputContext)
        XDestroyIC(n.inputContext);
    if (n.inputMethod)
        XCloseIM(n.inputMethod);
    n.inputContext = nullptr;
    n.inputMethod = nullptr;

    XDestroyWindow(n.display, n.window);
    XFreeColormap(n.display, n.colormap);
    n.hangUpWatch.stop();
    XCloseDisplay(n.display);
    n.display = nullptr;
    n.window = 0;
    n.colormap = 0;
    n.hidden = true;
    setVisibleFlag(false);
    setFocusedFlag(false);
}

// --- Posted operations -------------------------------------------------------------------------------

template<typename Work>
void X11Window::postWithDisplay(Work work)
{
    postToMainThread([this, work = std::move(work)] {
        if (m_native->display)
            work(*m_native);
    });
}

void X11Window::move(const Point& pos)
{
    postWithDisplay([this, pos](WindowNative& n) {
        updateSizeHints(n, pos, getMinimumSize());
        XMoveWindow(n.display, n.window, pos.x, pos.y);
        XFlush(n.display);
    });
}

void X11Window::resize(const Size& size)
{
    postWithDisplay([this, size](WindowNative& n) {
        const Size minimum = getMinimumSize();
        if (size.width() < minimum.width() || size.height() < minimum.height())
            return;
        XResizeWindow(n.display, n.window, static_cast<unsigned>(size.width()), static_cast<unsigned>(size.height()));
        XFlush(n.display);
    });
}

namespace {

// Without a window manager nobody acts on the states: the window takes the whole display while
// maximised or full screen and gets its earlier geometry back afterwards.
void emulateStateGeometry(WindowNative& n, bool special, const Point& position, const Size& displaySize)
{
    if (special) {
        if (!n.hasSavedGeometry) {
            n.hasSavedGeometry = true;
            n.savedPosition = position;
            n.savedSize = n.nativeSize;
        }
        XMoveResizeWindow(n.display, n.window, 0, 0, static_cast<unsigned>(displaySize.width()),
                          static_cast<unsigned>(displaySize.height()));
    } else if (n.hasSavedGeometry) {
        n.hasSavedGeometry = false;
        XMoveResizeWindow(n.display, n.window, n.savedPosition.x, n.savedPosition.y,
                          static_cast<unsigned>(n.savedSize.width()), static_cast<unsigned>(n.savedSize.height()));
    }
}

} // namespace

void X11Window::show()
{
    postWithDisplay([this](WindowNative& n) {
        n.hidden = false;
        // The states of an unmapped window are ours to write; the window manager reads them at mapping.
        writeStateProperty(n, isMaximized(), isFullscreen());
        if (!windowManagerRuns(n))
            emulateStateGeometry(n, isMaximized() || isFullscreen(), getPosition(), getDisplaySize());
        XMapRaised(n.display, n.window);
        XFlush(n.display);
    });
}

void X11Window::hide()
{
    postWithDisplay([](WindowNative& n) {
        n.hidden = true;
        XWithdrawWindow(n.display, n.window, n.screen);
        XFlush(n.display);
    });
}

void X11Window::maximize()
{
    postWithDisplay([this](WindowNative& n) {
        if (n.hidden) {
            setMaximizedFlag(true);
            return;
        }
        if (windowManagerRuns(n)) {
            requestState(n, true, n.atom(x11::AtomNetWmStateMaximizedVert), n.atom(x11::AtomNetWmStateMaximizedHorz));
        } else {
            setMaximizedFlag(true);
            writeStateProperty(n, true, isFullscreen());
            emulateStateGeometry(n, true, getPosition(), getDisplaySize());
        }
        XFlush(n.display);
    });
}

void X11Window::setFullscreen(bool fullscreen)
{
    if (fullscreen == isFullscreen())
        return;
    setFullscreenFlag(fullscreen);
    postWithDisplay([this, fullscreen](WindowNative& n) {
        if (!n.hidden && windowManagerRuns(n)) {
            requestState(n, fullscreen, n.atom(x11::AtomNetWmStateFullscreen), None);
        } else {
            writeStateProperty(n, isMaximized(), fullscreen);
            if (!n.hidden)
                emulateStateGeometry(n, isMaximized() || fullscreen, getPosition(), getDisplaySize());
        }
        XFlush(n.display);
    });
}

void X11Window::setVerticalSync(bool enable)
{
    setVerticalSyncFlag(enable);
    postToMainThread([this, enable] { m_native->egl.setSwapInterval(enable ? 1 : 0); });
}

void X11Window::setTitle(const std::string& title)
{
    postWithDisplay([title = untilFirstZero(title)](WindowNative& n) {
        // WM_NAME is Latin-1 by definition; _NET_WM_NAME is what current window managers show.
        XStoreName(n.display, n.window, title.c_str());
        const std::string utf8 = stdext::latin1ToUtf8(title);
        XChangeProperty(n.display, n.window, n.atom(x11::AtomNetWmName), n.atom(x11::AtomUtf8String), 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(utf8.data()),
                        static_cast<int>(utf8.size()));
        XFlush(n.display);
    });
}

void X11Window::setMinimumSize(const Size& minimumSize)
{
    postToMainThread([this, minimumSize] {
        storeMinimumSize(minimumSize);
        WindowNative& n = *m_native;
        if (!n.display)
            return;
        updateSizeHints(n, getPosition(), minimumSize);
        XFlush(n.display);
    });
}

void X11Window::setIcon(const Size& size, std::vector<uint8_t> rgbaPixels)
{
    postWithDisplay([size, pixels = std::move(rgbaPixels)](WindowNative& n) {
        constexpr std::size_t kBytesPerPixel = 4;
        if (size.isEmpty() || pixels.size() != static_cast<std::size_t>(size.area()) * kBytesPerPixel) {
            g_logger.traceError("The app icon must have 4 channels");
            return;
        }
        const std::size_t pixelCount = static_cast<std::size_t>(size.area());
        const std::size_t longs = x11::kIconHeaderLongs + pixelCount;
        if (longs > static_cast<std::size_t>(XExtendedMaxRequestSize(n.display) > 0 ? XExtendedMaxRequestSize(n.display)
                                                                                    : XMaxRequestSize(n.display))) {
            g_logger.traceError("The app icon is too large");
            return;
        }
        // Width, height, then one ARGB value per pixel; format-32 data travels as longs in Xlib.
        std::vector<unsigned long> icon(longs);
        icon[0] = static_cast<unsigned long>(size.width());
        icon[1] = static_cast<unsigned long>(size.height());
        for (std::size_t i = 0; i < pixelCount; ++i) {
            const uint8_t* p = &pixels[i * kBytesPerPixel];
            icon[x11::kIconHeaderLongs + i] = static_cast<unsigned long>(p[3]) << 24 | static_cast<unsigned long>(p[0]) << 16 |
                                         static_cast<unsigned long>(p[1]) << 8 | p[2];
        }
        XChangeProperty(n.display, n.window, n.atom(x11::AtomNetWmIcon), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(icon.data()), static_cast<int>(icon.size()));
        XFlush(n.display);
    });
}

void X11Window::setClipboardText(const std::string& text)
{
    postToMainThread([this, text] { m_native->clipboard.setText(text); });
}

void X11Window::setMouseCursor(int cursorId)
{
    postToMainThread([this, cursorId] {
        WindowNative& n = *m_native;
        if (!n.display || cursorId < 0 || static_cast<std::size_t>(cursorId) >= n.cursors.size())
            return;
        n.currentCursor = n.cursors[static_cast<std::size_t>(cursorId)];
        XDefineCursor(n.display, n.window, n.currentCursor);
        XFlush(n.display);
    });
}

void X11Window::restoreMouseCursor()
{
    postToMainThread([this] {
        WindowNative& n = *m_native;
        if (!n.display || !n.currentCursor)
            return;
        n.currentCursor = 0;
        XUndefineCursor(n.display, n.window);
        XFlush(n.display);
    });
}

// --- Direct operations -------------------------------------------------------------------------------

void X11Window::swapBuffers()
{
    assertMainThread();
    m_native->egl.swapBuffers();
}

void X11Window::showMouse()
{
    WindowNative& n = *m_native;
    if (!n.display)
        return;
    if (n.currentCursor)
        XDefineCursor(n.display, n.window, n.currentCursor);
    else
        XUndefineCursor(n.display, n.window);
    XFlush(n.display);
}

void X11Window::hideMouse()
{
    WindowNative& n = *m_native;
    if (!n.display)
        return;
    XDefineCursor(n.display, n.window, n.invisibleCursor);
    XFlush(n.display);
}

void X11Window::displayFatalError(std::string_view message)
{
    if (x11::showMessageBox(kFatalErrorTitle, message))
        return;
    // Without a display the standard error stream is the message box.
    const std::string utf8 = stdext::latin1ToUtf8(message);
    std::fprintf(stderr, "%s: %s\n", std::string(kFatalErrorTitle).c_str(), utf8.c_str());
    std::fflush(stderr);
}

Size X11Window::getDisplaySize()
{
    WindowNative& n = *m_native;
    if (!n.display)
        return {};
    return {DisplayWidth(n.display, n.screen), DisplayHeight(n.display, n.screen)};
}

std::string X11Window::getClipboardText()
{
    return m_native->clipboard.getText();
}

std::string X11Window::getPlatformType()
{
    return std::string(kPlatformType);
}

// --- Event loop --------------------------------------------------------------------------------------

namespace {

// The symbol that names a key is its unshifted one, so that Shift+1 is still the key 1. Only the
// keypad depends on the lock state: NumLock decides whether it moves or types digits.
Fw::Key translateKey(XKeyEvent& key)
{
    const KeySym unshifted = XLookupKeysym(&key, 0);
    if (!IsKeypadKey(unshifted))
        return x11::translateKeySym(unshifted);
    KeySym effective = NoSymbol;
    XLookupString(&key, nullptr, 0, &effective, nullptr);
    return x11::translateKeySym(effective);
}

// The Latin-1 text one key press types.
std::string typedText(WindowNative& n, XKeyEvent& key)
{
    std::array<char, x11::kTextBufferSize> buffer{};
    if (n.inputContext) {
        Status status = 0;
        const int length = Xutf8LookupString(n.inputContext, &key, buffer.data(), static_cast<int>(buffer.size()),
                                             nullptr, &status);
        if ((status != XLookupChars && status != XLookupBoth) || length <= 0)
            return {};
        return stdext::utf8ToLatin1(std::string_view(buffer.data(), static_cast<std::size_t>(length)));
    }
    // Without an input method XLookupString gives Latin-1 itself.
    const int length = XLookupString(&key, buffer.data(), static_cast<int>(buffer.size()), nullptr, nullptr);
    return length > 0 ? std::string(buffer.data(), static_cast<std::size_t>(length)) : std::string();
}

// Without detectable auto-repeat a held key sends release and press pairs with one time stamp.
bool isRepeatRelease(WindowNative& n, const XKeyEvent& release)
{
    if (n.detectableAutoRepeat || XEventsQueued(n.display, QueuedAfterReading) == 0)
        return false;
    XEvent next{};
    XPeekEvent(n.display, &next);
    return next.type == KeyPress && next.xkey.keycode == release.keycode && next.xkey.time == release.time;
}

bool isFollowedByMotion(WindowNative& n)
{
    if (XEventsQueued(n.display, QueuedAlready) == 0)
        return false;
    XEvent next{};
    XPeekEvent(n.display, &next);
    return next.type == MotionNotify && next.xmotion.window == n.window;
}

bool hasModifierState(int type)
{
    return type == KeyPress || type == KeyRelease || type == ButtonPress || type == ButtonRelease || type == MotionNotify;
}

unsigned int modifierStateOf(const XEvent& event)
{
    switch (event.type) {
        case KeyPress:
        case KeyRelease: return event.xkey.state;
        case ButtonPress:
        case ButtonRelease: return event.xbutton.state;
        default: return event.xmotion.state;
    }
}

} // namespace

void X11Window::poll()
{
    // Scripts can reach poll from the logic thread; the main thread's own poll comes soon enough.
    if (!isMainThread())
        return;
    StatsTimer zone(Fw::StatsPolling, "PollWindow");
    updateKeyRepeat(g_clock.millis());

    WindowNative& n = *m_native;
    if (n.display) {
        while (XPending(n.display) > 0) {
            XEvent event{};
            XNextEvent(n.display, &event);
            processEvent(event);
        }
    }
    updateUnmaximizedGeometry();
}

void X11Window::processEvent(XEvent& event)
{
    WindowNative& n = *m_native;
    // The input method takes what belongs to a compose sequence.
    if (XFilterEvent(&event, None))
        return;
    if (event.type == MappingNotify) {
        // Keys were remapped: Xlib's copy of the keyboard map must follow.
        XRefreshKeyboardMapping(&event.xmapping);
        return;
    }
    if (n.clipboard.handleEvent(event) || event.xany.window != n.window)
        return;

    if (hasModifierState(event.type))
        setKeyboardModifiers(x11::modifiersOf(modifierStateOf(event)));

    bool keyEvent = false;
    switch (event.type) {
        case KeyPress:
            keyEvent = true;
            onKeyPress(event);
            break;
        case KeyRelease:
            keyEvent = true;
            if (!isRepeatRelease(n, event.xkey))
                handleKeyUp(translateKey(event.xkey));
            break;
        case ButtonPress: onButton(event.xbutton.button, true); break;
        case ButtonRelease: onButton(event.xbutton.button, false); break;
        case MotionNotify:
            // Only the latest of the moves already queued matters; its mouseMoved covers them all.
            if (isFollowedByMotion(n))
                return;
            handleMouseMove({event.xmotion.x, event.xmotion.y});
            break;
        case ConfigureNotify: onConfigure(event.xconfigure.x, event.xconfigure.y, event.xconfigure.width,
                                          event.xconfigure.height, event.xconfigure.send_event != 0); break;
        case MapNotify:
            setVisibleFlag(true);
            if (!n.egl.makeCurrent())
                x11::fail("Unable to make current EGL context");
            handleNativeResize(n.nativeSize, true);
            break;
        case UnmapNotify: setVisibleFlag(false); break;
        case FocusIn:
        case FocusOut:
            if (event.xfocus.detail == NotifyPointer)
                return;
            onFocus(event.type == FocusIn);
            break;
        case ClientMessage:
            if (event.xclient.message_type == n.atom(x11::AtomWmProtocols) &&
                static_cast<Atom>(event.xclient.data.l[0]) == n.atom(x11::AtomWmDeleteWindow))
                notifyClose();
            break;
        case PropertyNotify:
            if (event.xproperty.atom == n.atom(x11::AtomNetWmState))
                onStateChange();
            break;
        default: return;
    }
    notifyKeyListeners(keyEvent);
}

void X11Window::onKeyPress(XEvent& event)
{
    WindowNative& n = *m_native;
    XKeyEvent& key = event.xkey;
    const Fw::Key code = translateKey(key);
    // Alt+F4 asks to close, as window managers make it do; it is no key input.
    if (code == Fw::KeyF4 && (key.state & Mod1Mask)) {
        notifyClose();
        return;
    }
    handleKeyDown(code);
    handleKeyText(typedText(n, key));
}

void X11Window::onButton(unsigned int xButton, bool pressed)
{
    const x11::ButtonMeaning meaning = x11::meaningOf(xButton);
    if (meaning.wheel != Fw::MouseNoWheel) {
        if (pressed)
            handleMouseWheel(meaning.wheel);
        return;
    }
    if (meaning.button == Fw::MouseNoButton)
        return;
    // X grabs the pointer for the window from press to release, so no capture is needed.
    if (pressed)
        handleMousePress(meaning.button);
    else
        handleMouseRelease(meaning.button);
}

void X11Window::onConfigure(int x, int y, int width, int height, bool fromWindowManager)
{
    WindowNative& n = *m_native;
    n.nativeSize = Size(width, height);
    // A real event gives the position relative to the parent, which is the frame under a window
    // manager; only a synthetic one from the window manager is in root coordinates.
    Point position(x, y);
    if (!fromWindowManager) {
        Window child = 0;
        XTranslateCoordinates(n.display, n.window, n.root, 0, 0, &position.x, &position.y, &child);
    }
    storePosition(position);
    if (isVisible())
        handleNativeResize(n.nativeSize, false);
}

void X11Window::onFocus(bool focused)
{
    WindowNative& n = *m_native;
    setFocusedFlag(focused);
    if (n.inputContext) {
        if (focused)
            XSetICFocus(n.inputContext);
        else
            XUnsetICFocus(n.inputContext);
    }
    releaseAllKeys();
}

void X11Window::onStateChange()
{
    WindowNative& n = *m_native;
    const std::vector<Atom> states = readStateProperty(n);
    const auto has = [&states](Atom atom) { return std::find(states.begin(), states.end(), atom) != states.end(); };
    const bool maximized = has(n.atom(x11::AtomNetWmStateMaximizedVert)) && has(n.atom(x11::AtomNetWmStateMaximizedHorz));
    // While hidden the property holds only what we wrote for the next mapping.
    if (n.hidden || maximized == isMaximized())
        return;
    setMaximizedFlag(maximized);
    // Leaving the maximised state is announced even when the size happens to be the same.
    if (isVisible())
        handleNativeResize(n.nativeSize, true);
}
