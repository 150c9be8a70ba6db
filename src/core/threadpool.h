// The process-wide pool of worker threads: the logic loop, frame preparation, texture and sound file
// loads, path searches, screenshots and other background work run on it.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

// Any thread may submit or post. Tasks run first-in-first-out on the workers; tasks may be move-only.
// terminate() runs on the main thread once nothing outside the pool posts any more (Application::
// terminate): it waits for every queued and running task, including tasks those tasks queue, and
// joins the workers. A task submitted after that starts a fresh set of workers, so a process may
// bring the application up again (tests do).
class ThreadPool
{
public:
    // Runs first on each worker of every set of workers started from now on, before any task; null for
    // nothing. The crash handler gives each worker its alternate signal stack this way, so a stack
    // overflow on a worker is reported like one on the main thread.
    using WorkerStart = void (*)();
    static void setWorkerStart(WorkerStart start);

    static constexpr std::size_t kMinWorkers = 2;
    static constexpr std::size_t kMaxWorkers = 12;

    // clamp(hardware threads - 1, 2, 12); 0 (unknown) gives 2. Computed on wide integers, so a machine
    // with more than 128 hardware threads still gets 12 workers.
    static std::size_t workerCountFor(unsigned hardwareThreads);
    static std::size_t defaultWorkerCount();

    explicit ThreadPool(std::size_t workerCount = defaultWorkerCount());
    ~ThreadPool();

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Queues a task; the future holds its result, or the exception it ended with.
    template<typename F>
    auto submit(F&& task) -> std::future<std::invoke_result_t<std::decay_t<F>>>
    {
        using Result = std::invoke_result_t<std::decay_t<F>>;
        std::packaged_task<Result()> packaged(std::forward<F>(task));
        std::future<Result> future = packaged.get_future();
        enqueue(std::move(packaged));
        return future;
    }

    // Queues a task nobody waits for; an exception escaping it is logged with the name and the
    // worker goes on with the next task.
    template<typename F>
    void post(std::string_view name, F&& task)
    {
        enqueue([name = std::string(name), task = std::forward<F>(task)]() mutable {
            try {
                task();
            } catch (const std::exception& e) {
                logTaskFailure(name, e.what());
            } catch (...) {
                logTaskFailure(name, "unknown exception");
            }
        });
    }

    // Waits until no task is queued or running, then joins the workers.
    void terminate();

    std::size_t getWorkerCount() const { return m_workerCount; }
    // Tasks being run by a worker at this moment (the logic loop counts while it runs).
    std::size_t getRunningTaskCount() const { return m_running.load(std::memory_order_acquire); }

private:
    // Posts under the lock, so that terminate never frees the pool under a poster's feet.
    template<typename H>
    void enqueue(H&& handler)
    {
        const std::lock_guard lock(m_mutex);
        if (!m_pool)
            startWorkers();
        boost::asio::post(*m_pool, [this, handler = std::forward<H>(handler)]() mutable {
            const RunningTask running(m_running);
            handler();
        });
    }
    // Under the lock: a fresh set of workers, each of which runs the worker start first.
    void startWorkers();
    // Counts one task for as long as it runs, however it ends.
    class RunningTask
    {
    public:
        explicit RunningTask(std::atomic<std::size_t>& count) : m_count(count)
        {
            m_count.fetch_add(1, std::memory_order_acq_rel);
        }
        ~RunningTask() { m_count.fetch_sub(1, std::memory_order_acq_rel); }
        RunningTask(const RunningTask&) = delete;
        RunningTask& operator=(const RunningTask&) = delete;

    private:
        std::atomic<std::size_t>& m_count;
    };
    static void logTaskFailure(std::string_view name, std::string_view what);

    std::size_t m_workerCount;
    std::mutex m_mutex;
    std::unique_ptr<boost::asio::thread_pool> m_pool;
    std::atomic<std::size_t> m_running{0};
};

extern ThreadPool g_threadPool;
