// The process-wide worker pool over boost::asio::thread_pool.
#include "core/threadpool.h"

#include <algorithm>
#include <atomic>
#include <latch>
#include <thread>

#include "core/logger.h"

// Made before main, so that everything started during start-up finds its workers.
ThreadPool g_threadPool;

namespace {
std::atomic<ThreadPool::WorkerStart> s_workerStart{nullptr};
}

void ThreadPool::setWorkerStart(WorkerStart start)
{
    s_workerStart.store(start);
}

void ThreadPool::startWorkers()
{
    m_pool = std::make_unique<boost::asio::thread_pool>(m_workerCount);
    const WorkerStart start = s_workerStart.load();
    if (!start)
        return;
    // The pool offers no hook of its own, so the first tasks are one start per worker: none of them
    // returns before every worker holds one, hence each worker runs exactly one, before any other task.
    auto started = std::make_shared<std::latch>(static_cast<std::ptrdiff_t>(m_workerCount));
    for (std::size_t i = 0; i < m_workerCount; ++i)
        boost::asio::post(*m_pool, [start, started] {
            start();
            started->arrive_and_wait();
        });
}

std::size_t ThreadPool::workerCountFor(unsigned hardwareThreads)
{
    const long long wanted = static_cast<long long>(hardwareThreads) - 1;
    return static_cast<std::size_t>(
        std::clamp<long long>(wanted, static_cast<long long>(kMinWorkers), static_cast<long long>(kMaxWorkers)));
}

std::size_t ThreadPool::defaultWorkerCount()
{
    return workerCountFor(std::thread::hardware_concurrency());
}

ThreadPool::ThreadPool(std::size_t workerCount) : m_workerCount(std::max(workerCount, kMinWorkers)) {}

ThreadPool::~ThreadPool()
{
    terminate();
}

void ThreadPool::terminate()
{
    boost::asio::thread_pool* pool = nullptr;
    {
        const std::lock_guard lock(m_mutex);
        pool = m_pool.get();
    }
    if (!pool)
        return;
    // Without the lock: tasks still running may queue more work, which join waits for as well.
    pool->join();
    const std::lock_guard lock(m_mutex);
    m_pool.reset();
}

void ThreadPool::logTaskFailure(std::string_view name, std::string_view what)
{
    g_logger.error("Task '{}' failed: {}", name, what);
}
