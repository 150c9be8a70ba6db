// The watch thread of one HTTP exchange: wakes every few milliseconds, reads the kernel's counters of
// the connection (for the size of the response head and the speed of the exchange), and stops the
// client when a limit is crossed or its owner wants it stopped.
#include "http/transferwatch.h"

#include <cstddef>

#include <fcntl.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int duplicateSocket(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

std::atomic<TransferWatch::Duplicate> g_duplicate{&duplicateSocket};

} // namespace

void TransferWatch::setDuplicate(Duplicate duplicate) { g_duplicate = duplicate ? duplicate : &duplicateSocket; }

TransferWatch::TransferWatch(Limits limits, std::function<void()> stop, std::function<bool()> stopWanted)
    : m_limits(limits), m_stop(std::move(stop)), m_stopWanted(std::move(stopWanted))
{
    // The exchange starts with nothing moved: connecting counts against the first window too.
    m_samples.push_back({Clock::now(), 0});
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
    if (m_fd >= 0)
        m_movedBefore += movedBytes(m_fd);
    closeSocket();
    m_fd = g_duplicate.load()(fd);
    m_headRead = false;
    const bool wasBlind = m_blind;
    m_blind = m_fd < 0;
    // Counted again after a connection that could not be: its time is no time without bytes.
    if (wasBlind && !m_blind)
        m_samples.assign(1, {Clock::now(), m_movedBefore});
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

uint64_t TransferWatch::movedBytes(int fd)
{
    tcp_info info{};
    socklen_t length = sizeof(info);
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 ||
        length < offsetof(tcp_info, tcpi_bytes_received) + sizeof(info.tcpi_bytes_received))
        return 0;
    return info.tcpi_bytes_received + info.tcpi_bytes_acked;
}

bool TransferWatch::tooSlow(Clock::time_point now)
{
    const auto window = m_limits.lowSpeed.window;
    if (window <= std::chrono::milliseconds::zero() || m_blind)
        return false;
    const uint64_t moved = m_movedBefore + (m_fd >= 0 ? movedBytes(m_fd) : 0);
    if (now - m_samples.back().when >= window / 16)
        m_samples.push_back({now, moved});
    // Keep the newest sample at or before the window's start: measured from it, the window is at most
    // a sixteenth longer than asked, never shorter, so a transfer at the limit's speed is never cut.
    while (m_samples.size() > 1 && m_samples[1].when <= now - window)
        m_samples.pop_front();
    const Sample& start = m_samples.front();
    return now - start.when >= window && moved - start.moved < m_limits.lowSpeed.bytes;
}

void TransferWatch::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, kTick, [this] { return m_done; })) {
        if (m_breach == Breach::None) {
            const auto now = Clock::now();
            if (now >= m_limits.deadline || tooSlow(now))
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
