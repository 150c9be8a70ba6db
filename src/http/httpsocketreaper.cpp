// The reaper of ended websockets: one thread that joins them in the order they ended.
#include "http/httpsocketreaper.h"

#include "http/httpwebsocket.h"

void HttpSocketReaper::start()
{
    const std::lock_guard lock(m_mutex);
    if (m_running)
        return;
    m_running = true;
    m_stopping = false;
    m_thread = std::thread([this] { loop(); });
}

void HttpSocketReaper::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_running)
            return;
        m_stopping = true;
    }
    m_condition.notify_all();
    m_thread.join();
    const std::lock_guard lock(m_mutex);
    m_running = false;
}

void HttpSocketReaper::add(std::shared_ptr<HttpWebSocket> socket)
{
    {
        const std::lock_guard lock(m_mutex);
        // stop raises m_stopping under this same mutex, so a socket queued here is in the deque
        // before the loop can find it empty and leave.
        if (m_running && !m_stopping) {
            m_sockets.push_back(std::move(socket));
            m_condition.notify_one();
            return;
        }
    }
    socket->join();
}

void HttpSocketReaper::loop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_condition.wait(lock, [this] { return m_stopping || !m_sockets.empty(); });
        // A stop also ends the wait, but queued sockets come first: the thread leaves only once
        // the deque is empty.
        if (m_sockets.empty())
            return;
        auto socket = std::move(m_sockets.front());
        m_sockets.pop_front();
        // Joining can block, so add must be able to queue meanwhile. The reference goes before
        // relocking too, as it may be the last.
        lock.unlock();
        socket->join();
        socket.reset();
        lock.lock();
    }
}
