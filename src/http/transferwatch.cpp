// The watch thread of one HTTP exchange: wakes every few milliseconds, reads the kernel's counters of
// the connection while the response head is being read, and stops the client when a limit is crossed
// or its owner wants it stopped.
#include "http/transferwatch.h"

#include <cstddef>

#include <fcntl.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

TransferWatch::TransferWatch(Limits limits, std::function<void()> stop, std::function<bool()> stopWanted)
    : m_limits(limits), m_stop(std::move(stop)), m_stopWanted(std::move(stopWanted))
{
    m_thread = std::thread([this] { run(); });
}

TransferWatch::~TransferWatch()
{
    {
        const std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_wake.notify_all();
    m_thread.join();
    closeSocket();
}

void TransferWatch::closeSocket()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void TransferWatch::watchSocket(int fd)
{
    const std::lock_guard lock(m_mutex);
    closeSocket();
    m_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    m_headRead = false;
}

void TransferWatch::headRead()
{
    const std::lock_guard lock(m_mutex);
    m_headRead = true;
}

bool TransferWatch::failedInLongHead()
{
    const std::lock_guard lock(m_mutex);
    return m_fd >= 0 && !m_headRead && consumedBytes(m_fd) > kLibraryHeaderLine;
}

uint64_t TransferWatch::consumedBytes(int fd)
{
    tcp_info info{};
    socklen_t length = sizeof(info);
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
        length < offsetof(tcp_info, tcpi_bytes_received) + sizeof(info.tcpi_bytes_received))
        return 0;
    // Read after the total: bytes arriving in between only lower the figure, never raise it.
    int queued = 0;
    if (::ioctl(fd, SIOCINQ, &queued) != 0 || queued < 0)
        queued = 0;
    const uint64_t received = info.tcpi_bytes_received;
    return received > static_cast<uint64_t>(queued) ? received - static_cast<uint64_t>(queued) : 0;
}

void TransferWatch::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, kTick, [this] { return m_done; })) {
        if (m_breach == Breach::None) {
            if (Clock::now() >= m_limits.deadline)
                m_breach = Breach::TimedOut;
            else if (m_fd >= 0 && !m_headRead && consumedBytes(m_fd) > m_limits.maxHeadBytes)
                m_breach = Breach::HeadTooLarge;
        }
        if (m_breach != Breach::None || m_stopWanted()) {
            // The stop takes the client's own lock: never call it while holding ours, which the
            // performing thread takes from inside the client.
            lock.unlock();
            m_stop();
            lock.lock();
        }
    }
}
