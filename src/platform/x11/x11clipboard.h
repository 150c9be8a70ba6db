// The CLIPBOARD selection: offering our text to other clients and reading theirs.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

struct _XDisplay;
union _XEvent;

namespace x11 {

// The owner side (setText, the selection events) runs on the main thread with the window's
// connection. getText may run on any thread: it reads through a connection and a window of its own,
// so that waiting for the answer never competes with the main thread's event loop for events.
class X11Clipboard
{
public:
    // Longest clipboard text accepted from another client.
    static constexpr std::size_t kMaxTextBytes = 4 * 1024 * 1024;
    // How long getText waits for the owner's answer.
    static constexpr int kDefaultReplyTimeoutMs = 1000;

    X11Clipboard() = default;
    ~X11Clipboard();
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    void init(_XDisplay* display, unsigned long ownerWindow);
    void terminate();

    // Latin-1 text; takes the selection for the owner window.
    void setText(const std::string& latin1Text);
    // Latin-1 text; "" when nobody offers text or the owner does not answer in time.
    std::string getText();
    void setReplyTimeout(int milliseconds) { m_replyTimeoutMs = milliseconds; }

    // True when the event was a selection event and has been handled.
    bool handleEvent(_XEvent& event);

private:
    void answerRequest(_XEvent& event);
    bool ensureReader();
    std::string readFrom(unsigned long target);

    _XDisplay* m_display = nullptr;
    unsigned long m_owner = 0;
    unsigned long m_clipboardAtom = 0;

    // Guards the offered text: written on the main thread, read by getText on any thread.
    std::mutex m_textMutex;
    std::string m_ownText;
    bool m_owning = false;

    // Guards the reader connection, which one getText at a time uses.
    std::mutex m_readerMutex;
    _XDisplay* m_readerDisplay = nullptr;
    unsigned long m_readerWindow = 0;
    int m_replyTimeoutMs = kDefaultReplyTimeoutMs;
};

} // namespace x11
