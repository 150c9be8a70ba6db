// A second X client for window tests: sends synthetic events to a window, reads its properties and
// geometry as other clients see them, and plays the other side of the clipboard.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/rect.h"

class PlatformWindow;
struct _XDisplay;

namespace x11test {

// Lets g_renderDispatcher and g_dispatcher take posts, setting up again one that an earlier test shut
// down; on the main thread the render posts run at once.
void initDispatchers();

// Polls the window (and runs what it posted to g_dispatcher) until done() holds; false when it still
// does not after maxPolls polls about a millisecond apart.
bool pumpUntil(PlatformWindow& window, const std::function<bool()>& done, int maxPolls = 3000);

// Owned by the test thread.
class X11Client
{
public:
    // On the display DISPLAY names, or on the one given (":N").
    X11Client();
    explicit X11Client(const std::string& displayName);
    ~X11Client();
    X11Client(const X11Client&) = delete;
    X11Client& operator=(const X11Client&) = delete;

    bool isOpen() const { return m_display != nullptr; }
    _XDisplay* display() const { return m_display; }
    // Waits until the server has handled everything this client sent.
    void sync();

    // Synthetic events as a window manager or input method would send them: the state is the X
    // modifier mask held before the event.
    void sendKey(unsigned long window, unsigned long keySym, bool press, unsigned int state = 0,
                 unsigned long time = 0);
    void sendButton(unsigned long window, unsigned int button, bool press, int x = 0, int y = 0,
                    unsigned int state = 0);
    void sendMotion(unsigned long window, int x, int y, unsigned int state = 0);
    void sendFocus(unsigned long window, bool in);
    void sendDeleteWindow(unsigned long window);
    // The modifier mask the server's NumLock key sets (0 when no modifier holds it).
    unsigned int numLockMask();

    // A top-level window whose WM_NAME is `name`; 0 when there is none.
    unsigned long findTopLevel(const std::string& name);
    // A top-level window whose _NET_WM_PID is `pid`; 0 when there is none.
    unsigned long findTopLevelOfProcess(unsigned long pid);

    // Gives a key symbol a keycode that had none, as a national layout would; 0 when none is free.
    int mapSpareKeyCode(unsigned long keySym);
    void unmapKeyCode(int keyCode);

    // Real input through the XTest extension, delivered to the focused window.
    bool hasXTest();
    void focus(unsigned long window);
    void fakeKey(unsigned long keySym, bool press);
    // Moves the real pointer to a point of the root window.
    void fakeMotion(int rootX, int rootY);

    // Writes a list of atoms by name, as a window manager writes the states of a window it manages.
    void setAtomListProperty(unsigned long window, const std::string& name, const std::vector<std::string>& atoms);
    std::vector<std::string> atomListProperty(unsigned long window, const std::string& name);
    std::vector<unsigned long> cardinalProperty(unsigned long window, const std::string& name);
    std::string textProperty(unsigned long window, const std::string& name);
    // The window's rectangle in root coordinates.
    Rect geometry(unsigned long window);
    // What the window shows now, as the server holds it: red, green, blue per pixel, row by row
    // (empty when the window cannot be read).
    struct Capture
    {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> rgb;
        std::array<int, 3> at(int x, int y) const
        {
            const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
            return {rgb[i], rgb[i + 1], rgb[i + 2]};
        }
    };
    Capture capture(unsigned long window);
    bool isViewable(unsigned long window);
    // A black window over the whole screen, above every other, as another test's window would stand
    // over the windows it covers; gone with the client.
    void coverScreen();

    // Owns the CLIPBOARD and never answers a request for it.
    void takeClipboardWithoutAnswering();
    // Asks the CLIPBOARD owner for UTF8_STRING; replyReady then says whether the answer came.
    void requestClipboard();
    bool clipboardReplyReady(std::string& utf8Text, bool& refused);

private:
    unsigned long atom(const std::string& name);

    _XDisplay* m_display = nullptr;
    unsigned long m_window = 0;
};

// Another application owning the CLIPBOARD with a UTF-8 text, answering requests on its own thread.
class X11ClipboardOwner
{
public:
    explicit X11ClipboardOwner(std::string utf8Text);
    ~X11ClipboardOwner();
    X11ClipboardOwner(const X11ClipboardOwner&) = delete;
    X11ClipboardOwner& operator=(const X11ClipboardOwner&) = delete;

    bool isOwning() const { return m_owning; }

private:
    void serve();

    std::string m_text;
    _XDisplay* m_display = nullptr;
    unsigned long m_window = 0;
    bool m_owning = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace x11test
