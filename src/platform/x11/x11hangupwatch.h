// Watches the X server's socket for the server going away, for the case no Xlib call notices it.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace x11 {

// Xlib reports a lost server only to a thread that calls into it. A thread that is inside the graphics
// driver when the server dies may never come back: the driver's image upload loops on a connection
// whose largest request has become zero. This thread sees the hang-up on the socket itself and, when
// nobody has acted on it within the grace time, calls onHangUp, which must end the process.
class X11HangUpWatch
{
public:
    static constexpr std::chrono::milliseconds kDefaultGrace{1000};

    X11HangUpWatch() = default;
    ~X11HangUpWatch() { stop(); }
    X11HangUpWatch(const X11HangUpWatch&) = delete;
    X11HangUpWatch& operator=(const X11HangUpWatch&) = delete;

    // connectionFd stays open until stop() has returned. False when the watch could not start.
    bool start(int connectionFd, std::function<void()> onHangUp, std::chrono::milliseconds grace = kDefaultGrace);
    void stop();

private:
    void run(int connectionFd);

    std::function<void()> m_onHangUp;
    std::chrono::milliseconds m_grace{kDefaultGrace};
    // Written once by stop() to wake the thread.
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::thread m_thread;
};

} // namespace x11
