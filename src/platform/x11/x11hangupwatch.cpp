#include "x11hangupwatch.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <fcntl.h>

namespace x11 {

namespace {

enum class Woken { Connection, Wake, TimeOut };

// Waits for `events` on fd (ignored when fd is negative), for the wake pipe, or for the time-out.
Woken waitFor(int fd, short events, int wakeFd, int timeoutMs)
{
    pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(fds, 2, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || fds[1].revents != 0)
            return Woken::Wake;
        return ready == 0 ? Woken::TimeOut : Woken::Connection;
    }
}

} // namespace

bool X11HangUpWatch::start(int connectionFd, std::function<void()> onHangUp, std::chrono::milliseconds grace)
{
    stop();
    int wake[2];
    if (connectionFd < 0 || ::pipe2(wake, O_CLOEXEC) != 0)
        return false;
    m_wakeRead = wake[0];
    m_wakeWrite = wake[1];
    m_onHangUp = std::move(onHangUp);
    m_grace = grace;
    m_thread = std::thread([this, connectionFd] { run(connectionFd); });
    return true;
}

void X11HangUpWatch::stop()
{
    if (!m_thread.joinable())
        return;
    const char byte = 0;
    while (::write(m_wakeWrite, &byte, 1) < 0 && errno == EINTR) {
    }
    m_thread.join();
    ::close(m_wakeRead);
    ::close(m_wakeWrite);
    m_wakeRead = m_wakeWrite = -1;
}

void X11HangUpWatch::run(int connectionFd)
{
    // Only the hang-up is asked for: ordinary traffic on the connection never wakes this thread.
    if (waitFor(connectionFd, POLLRDHUP, m_wakeRead, -1) != Woken::Connection)
        return;
    // The usual path, an Xlib call that finds the loss, normally ends the process long before this.
    if (waitFor(-1, 0, m_wakeRead, static_cast<int>(m_grace.count())) == Woken::TimeOut)
        m_onHangUp();
}

} // namespace x11
