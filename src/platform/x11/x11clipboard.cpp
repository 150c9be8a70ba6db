// The CLIPBOARD selection after the inter-client conventions: our text is offered as UTF8_STRING,
// STRING (Latin-1) and TEXT; other clients' text is asked for as UTF8_STRING, then as STRING.
#include "platform/x11/x11clipboard.h"

#include <chrono>

#include "core/stringutils.h"
#include "platform/x11/x11display.h"

#include <poll.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace x11 {
namespace {

// The property of our reader window that owners write their answer to.
constexpr const char* kTransferProperty = "VESKAR_CLIPBOARD";
// Item sizes in bits, as the X property calls count them: 8 for text bytes, 32 for lists of atoms.
constexpr int kPropertyFormat8 = 8;
constexpr int kPropertyFormat32 = 32;

// Passing False makes the server create a missing atom, so the result is usable even when no
// client has named it yet. Atoms belong to the server, not to a connection, which is why the
// CLIPBOARD atom interned on the window's connection also serves the reader connection.
Atom atom(Display* display, const char* name)
{
    return XInternAtom(display, name, False);
}

} // namespace

// Released by terminate only, like the window it belongs to.
X11Clipboard::~X11Clipboard() = default;

// Until this has run, setText does nothing and getText returns "", since both test m_display
// first.
void X11Clipboard::init(_XDisplay* display, unsigned long ownerWindow)
{
    m_display = display;
    m_owner = ownerWindow;
    m_clipboardAtom = atom(display, "CLIPBOARD");
}

void X11Clipboard::terminate()
{
    {
        // The two mutexes are taken one after the other, never together, here and in getText, so
        // no lock order has to be kept. Taking this one waits for a getText that is still using
        // the reader connection.
        std::lock_guard guard(m_readerMutex);
        if (m_readerDisplay) {
            XDestroyWindow(m_readerDisplay, m_readerWindow);
            XCloseDisplay(m_readerDisplay);
            m_readerDisplay = nullptr;
            m_readerWindow = 0;
        }
    }
    std::lock_guard guard(m_textMutex);
    m_ownText.clear();
    m_owning = false;
    m_display = nullptr;
    m_owner = 0;
}

void X11Clipboard::setText(const std::string& latin1Text)
{
    if (!m_display)
        return;
    // XSetSelectionOwner reports no failure, so the owner is read back. If another client holds
    // the selection by then, m_ownText stays empty and getText asks that client. Both server calls
    // come before the lock, so getText on another thread never waits for the round trip.
    XSetSelectionOwner(m_display, m_clipboardAtom, m_owner, CurrentTime);
    const bool owning = XGetSelectionOwner(m_display, m_clipboardAtom) == m_owner;
    std::lock_guard guard(m_textMutex);
    m_owning = owning;
    m_ownText = owning ? latin1Text : std::string();
}

bool X11Clipboard::handleEvent(_XEvent& event)
{
    // Requests for any selection are consumed here; answerRequest refuses those it cannot serve,
    // so that the requestor still gets a reply.
    if (event.type == SelectionRequest) {
        answerRequest(event);
        return true;
    }
    // Another client has taken the selection. Dropping m_owning sends the next getText through the
    // reader connection instead of returning our old text.
    if (event.type == SelectionClear && event.xselectionclear.selection == m_clipboardAtom) {
        std::lock_guard guard(m_textMutex);
        m_owning = false;
        m_ownText.clear();
        return true;
    }
    return false;
}

void X11Clipboard::answerRequest(_XEvent& event)
{
    const XSelectionRequestEvent& request = event.xselectionrequest;
    const Atom targets = atom(m_display, "TARGETS");
    const Atom utf8 = atom(m_display, "UTF8_STRING");
    const Atom text = atom(m_display, "TEXT");
    // Clients older than the conventions name no property: the target then serves as one.
    const Atom property = request.property != None ? request.property : request.target;

    // The text is copied under the lock so that the conversion and the server calls below run
    // without it.
    std::string offered;
    bool owning = false;
    {
        std::lock_guard guard(m_textMutex);
        owning = m_owning;
        offered = m_ownText;
    }

    // A text longer than one request would need the incremental transfer, which is not offered.
    const auto maxBytes = static_cast<std::size_t>(XMaxRequestSize(m_display)) * 4 - 64;
    // Stays false for a foreign selection, an unknown target, an oversized text or a lost
    // ownership; the reply then names no property.
    bool answered = false;
    if (owning && request.selection == m_clipboardAtom) {
        if (request.target == targets) {
            // Xlib takes format 32 data as an array of longs, which is what Atom is, and the
            // length counts items, here 4, not bytes.
            const Atom offers[] = {targets, utf8, XA_STRING, text};
            XChangeProperty(m_display, request.requestor, property, XA_ATOM, kPropertyFormat32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offers), static_cast<int>(std::size(offers)));
            answered = true;
        } else if (request.target == utf8 || request.target == text || request.target == XA_STRING) {
            // TEXT leaves the encoding to the owner, so it is answered as UTF8_STRING and the
            // property's type says so. Only STRING gets the stored Latin-1 bytes unchanged.
            const bool latin1 = request.target == XA_STRING;
            const std::string bytes = latin1 ? offered : stdext::latin1ToUtf8(offered);
            // XMaxRequestSize counts units of four bytes: a limit of 65535 allows 65535 * 4 - 64 =
            // 262076 bytes, the 64 leaving room for the request's own fields. The converted length
            // is what counts, since a Latin-1 character above 0x7F takes two bytes in UTF-8.
            if (bytes.size() <= maxBytes) {
                XChangeProperty(m_display, request.requestor, property, latin1 ? XA_STRING : utf8, kPropertyFormat8,
                                PropModeReplace, reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
                answered = true;
            }
        }
    }

    // Sent in every case, after the property is written, because the requestor reads the property
    // as soon as this event arrives. A property of None means refusal.
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = m_display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = answered ? property : None;
    reply.xselection.time = request.time;
    XSendEvent(m_display, request.requestor, False, NoEventMask, &reply);
    XFlush(m_display);
}

std::string X11Clipboard::getText()
{
    {
        std::lock_guard guard(m_textMutex);
        if (!m_display)
            return {};
        // Asking the server to hand our own text back to us would need our own event loop to answer.
        if (m_owning)
            return m_ownText;
    }

    // Held for the whole exchange: concurrent readers would share one window and one transfer
    // property and could take each other's answers.
    std::lock_guard guard(m_readerMutex);
    if (!ensureReader())
        return {};
    if (XGetSelectionOwner(m_readerDisplay, m_clipboardAtom) == None)
        return {};
    // An empty result stands for a refusal, a time-out or an unusable type alike, and each leads
    // to the second attempt. Every attempt has its own deadline.
    std::string result = readFrom(atom(m_readerDisplay, "UTF8_STRING"));
    if (result.empty())
        result = readFrom(XA_STRING);
    return result;
}

bool X11Clipboard::ensureReader()
{
    if (m_readerDisplay)
        return true;
    // The connection is opened on the first read and then kept. After a failure m_readerDisplay
    // stays null, so the next getText tries again. DisplayString leads to the same server the
    // window is on.
    m_readerDisplay = openDisplay(DisplayString(m_display));
    if (!m_readerDisplay)
        return false;
    // Never mapped: the window exists only to receive SelectionNotify and to hold the property the
    // owner writes.
    m_readerWindow = XCreateSimpleWindow(m_readerDisplay, DefaultRootWindow(m_readerDisplay), 0, 0, 1, 1, 0, 0, 0);
    return true;
}

std::string X11Clipboard::readFrom(unsigned long target)
{
    const Atom property = atom(m_readerDisplay, kTransferProperty);
    XConvertSelection(m_readerDisplay, m_clipboardAtom, target, property, m_readerWindow, CurrentTime);
    XFlush(m_readerDisplay);

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_replyTimeoutMs);
    XEvent event{};
    bool replied = false;
    while (!replied) {
        // Xlib's queue is emptied before polling, because an event already read into it would no
        // longer make the socket readable and poll would sleep through it.
        while (XCheckTypedWindowEvent(m_readerDisplay, m_readerWindow, SelectionNotify, &event)) {
            // An answer to an earlier request that timed out is not the one awaited.
            if (event.xselection.target == target) {
                replied = true;
                break;
            }
        }
        if (replied)
            break;
        // Recomputed on each round, so unrelated traffic or an interrupted poll cannot extend the
        // wait past the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return {};
        pollfd fd{ConnectionNumber(m_readerDisplay), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left));
    }
    if (event.xselection.property == None)
        return {};

    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // XGetWindowProperty takes its length in units of four bytes: 4 MiB / 4 = 1048576. A longer
    // text leaves remaining above 0 and is dropped whole, not cut.
    const long maxLongs = static_cast<long>(kMaxTextBytes / 4);
    const int status = XGetWindowProperty(m_readerDisplay, m_readerWindow, property, 0, maxLongs, True, AnyPropertyType,
                                          &type, &format, &count, &remaining, &data);
    std::string result;
    // An incremental transfer (type INCR) is refused: texts that large are not clipboard texts here.
    if (status == Success && data && format == kPropertyFormat8 && remaining == 0) {
        const std::string_view bytes(reinterpret_cast<const char*>(data), count);
        if (type == XA_STRING)
            result.assign(bytes);
        else if (type == atom(m_readerDisplay, "UTF8_STRING"))
            result = stdext::utf8ToLatin1(bytes);
    }
    // Xlib allocates the data even for a property that is rejected above, so it is freed on every
    // path.
    if (data)
        XFree(data);
    return result;
}

} // namespace x11
