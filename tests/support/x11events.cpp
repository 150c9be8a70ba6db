// The second X client of the window tests, on a connection of its own.
#include "support/x11events.h"

#include <chrono>
#include <cstring>

// Before Xlib, whose macros (None, KeyPress, ...) would rewrite names in these headers.
#include "core/eventdispatcher.h"
#include "platform/platformwindow.h"
#include "platform/x11/x11display.h"

#include <poll.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace x11test {

void initDispatchers()
{
    // Another test of the same process may have shut one down (as the program does at its end); a
    // dispatcher that still takes posts keeps what is queued in it.
    for (EventDispatcher* dispatcher : {&g_renderDispatcher, &g_dispatcher}) {
        if (dispatcher->getQueueCount() == 0 || dispatcher->isDisabled())
            dispatcher->init();
    }
}

// Runs the window's and the dispatcher's work on the calling thread. The condition is tested after
// each round, so even one that already holds costs a poll, and a maxPolls of 0 gives false without
// testing it.
bool pumpUntil(PlatformWindow& window, const std::function<bool()>& done, int maxPolls)
{
    for (int i = 0; i < maxPolls; ++i) {
        window.poll();
        g_dispatcher.poll();
        if (done())
            return true;
        // Makes maxPolls a lower bound on the wait in milliseconds: 2000 polls without success
        // take at least two seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

X11Client::X11Client() : X11Client(std::string()) {}

X11Client::X11Client(const std::string& displayName)
{
    XInitThreads();
    m_display = x11::openDisplay(displayName.empty() ? nullptr : displayName.c_str());
    // Never mapped, so it does not show. It is there to own the clipboard and to receive clipboard
    // replies. If the display did not open there is no window, and the other methods must not be
    // called.
    if (m_display)
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
}

X11Client::~X11Client()
{
    if (!m_display)
        return;
    XDestroyWindow(m_display, m_window);
    XCloseDisplay(m_display);
}

void X11Client::sync()
{
    // Waits until the server has handled every request sent so far. False keeps the events already
    // queued, such as a clipboard reply not yet collected.
    XSync(m_display, False);
}

unsigned long X11Client::atom(const std::string& name)
{
    // False creates an atom the server does not know yet, so a name used only here, such as
    // TEST_CLIPBOARD, needs no preparation.
    return XInternAtom(m_display, name.c_str(), False);
}

// Hands the event straight to the window. The server marks it as sent by a client, and neither the
// real key state nor the focus changes; fakeKey goes through the server's input instead.
void X11Client::sendKey(unsigned long window, unsigned long keySym, bool press, unsigned int state, unsigned long time)
{
    XEvent event{};
    event.xkey.type = press ? KeyPress : KeyRelease;
    event.xkey.display = m_display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(m_display);
    event.xkey.subwindow = None;
    event.xkey.time = time;
    event.xkey.state = state;
    // Events carry key codes, not symbols. A symbol that no key produces gives 0; mapSpareKeyCode
    // can put it on a key first.
    event.xkey.keycode = XKeysymToKeycode(m_display, keySym);
    event.xkey.same_screen = True;
    XSendEvent(m_display, window, False, press ? KeyPressMask : KeyReleaseMask, &event);
    // Pushes the request out without waiting for the server; call sync where the order against
    // another connection matters.
    XFlush(m_display);
}

void X11Client::sendButton(unsigned long window, unsigned int button, bool press, int x, int y, unsigned int state)
{
    XEvent event{};
    event.xbutton.type = press ? ButtonPress : ButtonRelease;
    event.xbutton.display = m_display;
    event.xbutton.window = window;
    event.xbutton.root = DefaultRootWindow(m_display);
    event.xbutton.x = x;
    event.xbutton.y = y;
    // Sent as given. In a real event it is the state just before the change, so a release of
    // button 1 has Button1Mask set and a press does not, and the caller has to pass it that way.
    event.xbutton.state = state;
    event.xbutton.button = button;
    event.xbutton.same_screen = True;
    XSendEvent(m_display, window, False, press ? ButtonPressMask : ButtonReleaseMask, &event);
    XFlush(m_display);
}

void X11Client::sendMotion(unsigned long window, int x, int y, unsigned int state)
{
    XEvent event{};
    event.xmotion.type = MotionNotify;
    event.xmotion.display = m_display;
    event.xmotion.window = window;
    event.xmotion.root = DefaultRootWindow(m_display);
    // Relative to the window; the event's root coordinates stay 0.
    event.xmotion.x = x;
    event.xmotion.y = y;
    event.xmotion.state = state;
    event.xmotion.same_screen = True;
    XSendEvent(m_display, window, False, PointerMotionMask, &event);
    XFlush(m_display);
}

void X11Client::sendFocus(unsigned long window, bool in)
{
    XEvent event{};
    event.xfocus.type = in ? FocusIn : FocusOut;
    event.xfocus.display = m_display;
    event.xfocus.window = window;
    // The mode and detail of a plain focus change between unrelated windows, not one caused by a
    // grab. Only the event is sent: the server's focus stays where it is, and focus() is what
    // moves it.
    event.xfocus.mode = NotifyNormal;
    event.xfocus.detail = NotifyNonlinear;
    XSendEvent(m_display, window, False, FocusChangeMask, &event);
    XFlush(m_display);
}

// The message a window manager sends when the user closes a window: a request that the program may
// act on, not a destruction of the window.
void X11Client::sendDeleteWindow(unsigned long window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = m_display;
    event.xclient.window = window;
    event.xclient.message_type = atom("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(atom("WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window, whatever
    // events it has selected.
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XFlush(m_display);
}

// Num Lock has no fixed modifier bit, so it is looked up in the server's map: eight rows of
// max_keypermod key codes, where the row number is the bit. Found in row 4, it gives 1 << 4 = 16,
// which is Mod2Mask.
unsigned int X11Client::numLockMask()
{
    const KeyCode numLock = XKeysymToKeycode(m_display, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(m_display);
    unsigned int mask = 0;
    // Unused slots of the map hold 0, so a keyboard without Num Lock, whose code is 0, would match
    // them; it skips the search and gets the mask 0.
    for (int modifier = 0; modifier < 8 && numLock != 0; ++modifier) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            if (map->modifiermap[modifier * map->max_keypermod + k] == numLock)
                mask = 1u << modifier;
        }
    }
    XFreeModifiermap(map);
    return mask;
}

// Searches only the direct children of the root window, so a window that a window manager has put
// inside a frame is not found. Children come in stacking order, lowest first, and the first match
// wins; 0 means none.
unsigned long X11Client::findTopLevel(const std::string& name)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
        return 0;
    unsigned long found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        // textProperty gives an empty string for a window without the property, so an empty name
        // matches the first unnamed window.
        if (textProperty(children[i], "WM_NAME") == name)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

unsigned long X11Client::findTopLevelOfProcess(unsigned long pid)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
        return 0;
    unsigned long found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        const std::vector<unsigned long> owner = cardinalProperty(children[i], "_NET_WM_PID");
        // A window without the property gives an empty list, so the size is checked before the
        // element is read.
        if (owner.size() == 1 && owner[0] == pid)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

// Puts a symbol on a key code that has none, so that a key event can carry it whatever the
// keyboard layout. The mapping belongs to the server and every client sees it, so the caller
// should give the code back with unmapKeyCode. Returns 0 when no code is free.
int X11Client::mapSpareKeyCode(unsigned long keySym)
{
    int minCode = 0;
    int maxCode = 0;
    XDisplayKeycodes(m_display, &minCode, &maxCode);
    int symsPerCode = 0;
    KeySym* map = XGetKeyboardMapping(m_display, static_cast<KeyCode>(minCode), maxCode - minCode + 1, &symsPerCode);
    int spare = 0;
    for (int code = maxCode; code >= minCode && spare == 0; --code) {
        bool empty = true;
        // The map holds symsPerCode entries for each code, starting at minCode. With minCode 8 and
        // 7 entries per code, code 10 starts at index 14. One entry in use is enough to rule a
        // code out.
        for (int i = 0; i < symsPerCode; ++i)
            empty = empty && map[(code - minCode) * symsPerCode + i] == NoSymbol;
        if (empty)
            spare = code;
    }
    XFree(map);
    if (spare == 0)
        return 0;
    KeySym sym = keySym;
    XChangeKeyboardMapping(m_display, spare, 1, &sym, 1);
    // When this returns, the server has the new mapping.
    XSync(m_display, False);
    return spare;
}

void X11Client::unmapKeyCode(int keyCode)
{
    KeySym none = NoSymbol;
    XChangeKeyboardMapping(m_display, keyCode, 1, &none, 1);
    XSync(m_display, False);
}

bool X11Client::hasXTest()
{
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    // fakeKey and fakeMotion need this extension, so a test should ask here first.
    return XTestQueryExtension(m_display, &eventBase, &errorBase, &major, &minor) == True;
}

void X11Client::focus(unsigned long window)
{
    // The window must be viewable, or the server answers with an error.
    XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
    XSync(m_display, False);
}

// The server treats this like a key on a real keyboard: it goes to whatever window has the focus
// and changes the modifier state. A press therefore needs its release, or the key stays down for
// later tests.
void X11Client::fakeKey(unsigned long keySym, bool press)
{
    XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, keySym), press ? True : False, CurrentTime);
    XSync(m_display, False);
}

// Moves the real pointer, in coordinates of the root window, and the server then sends the motion
// to the window under it.
void X11Client::fakeMotion(int rootX, int rootY)
{
    XTestFakeMotionEvent(m_display, DefaultScreen(m_display), rootX, rootY, CurrentTime);
    XSync(m_display, False);
}

void X11Client::setAtomListProperty(unsigned long window, const std::string& name, const std::vector<std::string>& atoms)
{
    std::vector<Atom> values;
    for (const std::string& a : atoms)
        values.push_back(atom(a));
    // Xlib takes items of format 32 as an array of longs, even where a long has 64 bits. Atom is
    // such a type, so the vector can be passed as it is. An empty list leaves the property present
    // but empty.
    XChangeProperty(m_display, window, atom(name), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
    XSync(m_display, False);
}

std::vector<std::string> X11Client::atomListProperty(unsigned long window, const std::string& name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::vector<std::string> names;
    // The limit counts 32-bit units, so at most 1024 atoms are read. A property of another type
    // reports no items and gives an empty list.
    if (XGetWindowProperty(m_display, window, atom(name), 0, 1024, False, XA_ATOM, &type, &format, &count, &remaining,
                           &data) == Success && data) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            char* text = XGetAtomName(m_display, atoms[i]);
            // An atom without a name still gets an entry, so positions match those in the
            // property.
            names.emplace_back(text ? text : "");
            if (text)
                XFree(text);
        }
    }
    // Xlib can hand back memory even when there are no items to read, so it is freed outside the
    // condition.
    if (data)
        XFree(data);
    return names;
}

std::vector<unsigned long> X11Client::cardinalProperty(unsigned long window, const std::string& name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    // Any type is accepted, so the format check is what keeps 8- or 16-bit data from being read as
    // longs.
    if (XGetWindowProperty(m_display, window, atom(name), 0, 1 << 20, False, AnyPropertyType, &type, &format, &count,
                           &remaining, &data) == Success && data && format == 32) {
        // Xlib hands 32-bit items over as longs, sign-extended.
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        // The mask removes the sign extension: with 64-bit longs a stored 0xFFFFFFFF arrives as
        // 0xFFFFFFFFFFFFFFFF and leaves as 4294967295.
        for (unsigned long i = 0; i < count; ++i)
            values.push_back(longs[i] & 0xFFFFFFFFul);
    }
    if (data)
        XFree(data);
    return values;
}

std::string X11Client::textProperty(unsigned long window, const std::string& name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::string text;
    // Any type is accepted, so both STRING and UTF8_STRING properties can be read. The limit is in
    // units of four bytes, 262144 bytes in all. For format 8 the count is in bytes, so zero bytes
    // inside the text are kept.
    if (XGetWindowProperty(m_display, window, atom(name), 0, 1 << 16, False, AnyPropertyType, &type, &format, &count,
                           &remaining, &data) == Success && data && format == 8)
        text.assign(reinterpret_cast<const char*>(data), count);
    if (data)
        XFree(data);
    return text;
}

Rect X11Client::geometry(unsigned long window)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(m_display, window, &attributes);
    int x = 0;
    int y = 0;
    Window child = 0;
    // The attributes give a position relative to the parent, which may be a window manager's
    // frame, so the window's own origin is translated instead. At 4,24 inside a frame at 100,50
    // the result is 104,74.
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

X11Client::Capture X11Client::capture(unsigned long window)
{
    Capture result;
    XWindowAttributes attributes{};
    // The server refuses an image of a window that is not viewable, so such a window gives an
    // empty capture.
    if (!XGetWindowAttributes(m_display, window, &attributes) || attributes.map_state != IsViewable)
        return result;
    XImage* image = XGetImage(m_display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return result;
    result.width = image->width;
    result.height = image->height;
    // Three bytes per pixel, row by row from the top without padding: pixel x, y starts at (y *
    // width + x) * 3.
    result.rgb.reserve(static_cast<size_t>(result.width) * static_cast<size_t>(result.height) * 3);
    // XGetPixel splits each pixel by the image's own masks, whatever the visual's layout.
    const auto shiftOf = [](unsigned long mask) {
        int shift = 0;
        // Counts the zero bits below the mask: 0xFF0000 gives 16 and 0x00FF00 gives 8. The test
        // for a zero mask keeps the loop from running forever.
        while (mask && !(mask & 1ul)) {
            mask >>= 1;
            ++shift;
        }
        return shift;
    };
    const int redShift = shiftOf(image->red_mask);
    const int greenShift = shiftOf(image->green_mask);
    const int blueShift = shiftOf(image->blue_mask);
    for (int y = 0; y < result.height; ++y)
        for (int x = 0; x < result.width; ++x) {
            // With 8-bit masks in red, green, blue order, 0x336699 is stored as 0x33, 0x66, 0x99.
            const unsigned long pixel = XGetPixel(image, x, y);
            result.rgb.push_back(static_cast<uint8_t>((pixel & image->red_mask) >> redShift));
            result.rgb.push_back(static_cast<uint8_t>((pixel & image->green_mask) >> greenShift));
            result.rgb.push_back(static_cast<uint8_t>((pixel & image->blue_mask) >> blueShift));
        }
    XDestroyImage(image);
    return result;
}

bool X11Client::isViewable(unsigned long window)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(m_display, window, &attributes);
    // Viewable means that the window and all its ancestors are mapped; it may still be covered by
    // others.
    return attributes.map_state == IsViewable;
}

void X11Client::coverScreen()
{
    const int screen = DefaultScreen(m_display);
    XSetWindowAttributes attributes{};
    // Keeps a window manager from framing, moving or resizing the cover, so it fills the whole
    // screen.
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(m_display, screen);
    const Window cover = XCreateWindow(m_display, DefaultRootWindow(m_display), 0, 0,
                                       static_cast<unsigned>(DisplayWidth(m_display, screen)),
                                       static_cast<unsigned>(DisplayHeight(m_display, screen)), 0, CopyFromParent,
                                       InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    // The window's id is not kept: the cover stays until this client's connection closes.
    XMapRaised(m_display, cover);
    XSync(m_display, False);
}

// Makes this client the clipboard's owner, though nothing in the class handles a SelectionRequest.
// Whoever asks for the text then gets neither an answer nor a refusal.
void X11Client::takeClipboardWithoutAnswering()
{
    XSetSelectionOwner(m_display, atom("CLIPBOARD"), m_window, CurrentTime);
    XSync(m_display, False);
}

void X11Client::requestClipboard()
{
    // Removes the text of an earlier request, so it cannot be taken for the new reply.
    XDeleteProperty(m_display, m_window, atom("TEST_CLIPBOARD"));
    // The owner writes the text into TEST_CLIPBOARD on this client's window and then sends a
    // SelectionNotify. Nothing waits for it here: the caller polls clipboardReplyReady, and can
    // pump its own window in between if that one is the owner.
    XConvertSelection(m_display, atom("CLIPBOARD"), atom("UTF8_STRING"), atom("TEST_CLIPBOARD"), m_window, CurrentTime);
    XFlush(m_display);
}

bool X11Client::clipboardReplyReady(std::string& utf8Text, bool& refused)
{
    XEvent event{};
    // Does not block, and leaves events of other types in the queue. Without a reply both output
    // parameters keep their values.
    if (!XCheckTypedWindowEvent(m_display, m_window, SelectionNotify, &event))
        return false;
    // A reply without a property means that the owner refused or that there is no owner; utf8Text
    // is then left as it was.
    refused = event.xselection.property == None;
    if (!refused)
        utf8Text = textProperty(m_window, "TEST_CLIPBOARD");
    return true;
}

X11ClipboardOwner::X11ClipboardOwner(std::string utf8Text) : m_text(std::move(utf8Text))
{
    XInitThreads();
    m_display = x11::openDisplay(nullptr);
    if (!m_display)
        return;
    m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(m_display, "CLIPBOARD", False);
    XSetSelectionOwner(m_display, clipboard, m_window, CurrentTime);
    // The request itself reports no result, so the owner is read back from the server.
    m_owning = XGetSelectionOwner(m_display, clipboard) == m_window;
    XSync(m_display, False);
    // Started last: the constructor is done with the connection, which the thread uses from here
    // until the destructor has joined it.
    m_thread = std::thread([this] { serve(); });
}

X11ClipboardOwner::~X11ClipboardOwner()
{
    m_stop = true;
    // The thread must be gone before its window and connection are. It sees the flag after its
    // current wait of at most about 5 ms. If the display did not open there is no thread to join.
    if (m_thread.joinable())
        m_thread.join();
    if (!m_display)
        return;
    XDestroyWindow(m_display, m_window);
    XCloseDisplay(m_display);
}

void X11ClipboardOwner::serve()
{
    const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    while (!m_stop) {
        // XNextEvent would block on an empty queue and miss m_stop, so it is called only while
        // events are pending. XPending also counts events Xlib has already read from the socket,
        // which the poll below would not notice.
        while (XPending(m_display) > 0) {
            XEvent event{};
            XNextEvent(m_display, &event);
            if (event.type != SelectionRequest)
                continue;
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            // Stands for a refusal, and stays so for any target other than UTF8_STRING, including
            // a request for the list of targets.
            reply.xselection.property = None;
            if (request.target == utf8) {
                // The text has to be in the property before the reply goes out, as the requestor
                // reads it on receiving the reply.
                XChangeProperty(m_display, request.requestor, request.property, utf8, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(m_text.data()), static_cast<int>(m_text.size()));
                reply.xselection.property = request.property;
            }
            XSendEvent(m_display, request.requestor, False, NoEventMask, &reply);
            XFlush(m_display);
        }
        // Sleeps until the server sends something, but for at most 5 ms, so that m_stop is checked
        // regularly.
        pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
        ::poll(&fd, 1, 5);
    }
}

} // namespace x11test
