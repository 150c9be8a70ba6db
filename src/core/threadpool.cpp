// The process-wide worker pool over boost::asio::thread_pool.
#include "core/threadpool.h"

#include <algorithm>
#include <thread>

#include "core/logger.h"

// Made before main, so that everything started during start-up finds its workers.
ThreadPool g_threadPool;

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
