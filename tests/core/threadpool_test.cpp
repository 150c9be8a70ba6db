// The process-wide worker pool: worker counts, results and failures of tasks, terminate, and what
// runs first on every worker.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "core/logger.h"
#include "core/threadpool.h"
#include "support/logmark.h"

namespace {

TEST(ThreadPoolTest, WorkerCountIsHardwareLessOneWithinTwoAndTwelve)
{
    // One less than the hardware count, held between 2 and 12: 4 gives 3, 13 gives 12, and 1 is
    // raised from 0 to 2. Zero is what the standard library reports for an unknown count, and
    // subtracting from it must not wrap around.
    const std::pair<unsigned, std::size_t> cases[] = {
        {0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 3}, {8, 7}, {13, 12}, {64, 12},
        // Beyond 127 hardware threads a signed 8-bit count would go negative and give 2.
        {200, 12}, {256, 12},
    };
    for (const auto& [hardware, workers] : cases)
        EXPECT_EQ(ThreadPool::workerCountFor(hardware), workers) << hardware << " hardware threads";
    EXPECT_GE(g_threadPool.getWorkerCount(), ThreadPool::kMinWorkers) << "the logic loop and a frame task need two";
}

TEST(ThreadPoolTest, SubmitRunsMoveOnlyTasksAndFuturesCarryResultsAndExceptions)
{
    ThreadPool pool(2);
    auto owned = std::make_unique<int>(41);
    // The closure owns a unique_ptr and cannot be copied, so submit has to move it all the way to
    // the worker.
    std::future<int> value = pool.submit([owned = std::move(owned)] { return *owned + 1; });
    std::future<void> failure = pool.submit([] { throw std::runtime_error("task failed"); });
    EXPECT_EQ(value.get(), 42);
    EXPECT_THROW(failure.get(), std::runtime_error);
    pool.terminate();
}

TEST(ThreadPoolTest, APostedTaskThatThrowsIsLoggedAndTheWorkersGoOn)
{
    ThreadPool pool(2);
    // Taken before the task is posted, so the entries read later include its message.
    const LogMark mark;
    pool.post("Failing", [] { throw std::runtime_error("broken"); });
    // Waits for the posted task, which has no future of its own to wait on. Only then is the log
    // complete.
    pool.terminate();
    bool logged = false;
    for (const LogMessage& entry : mark.entries())
        logged = logged || entry.message == "Task 'Failing' failed: broken";
    EXPECT_TRUE(logged);
    EXPECT_EQ(pool.submit([] { return 7; }).get(), 7) << "a failed task must not take a worker with it";
    pool.terminate();
}

TEST(ThreadPoolTest, TerminateWaitsForQueuedTasksAndTheTasksTheyQueue)
{
    ThreadPool pool(2);
    std::atomic<int> done{0};
    std::promise<void> gate;
    // Both blockers wait on the same gate, so each holds a copy of a shared future.
    std::shared_future<void> opened = gate.get_future().share();
    // Both workers block until the gate opens, so everything below is still queued at terminate.
    for (int i = 0; i < 2; ++i)
        pool.post("Blocker", [opened, &done] {
            opened.wait();
            ++done;
        });
    // Each task posts another one from a worker, possibly while terminate is already waiting.
    // Those children must run as well.
    for (int i = 0; i < 20; ++i)
        pool.post("Queued", [&pool, &done] {
            ++done;
            pool.post("Child", [&done] { ++done; });
        });
    // Terminate blocks this thread until the blockers end, so the gate has to be opened from
    // another one.
    std::thread opener([&gate] { gate.set_value(); });
    pool.terminate();
    opener.join();
    EXPECT_EQ(done.load(), 2 + 20 + 20);
    EXPECT_EQ(pool.submit([] { return 1; }).get(), 1) << "after terminate a new task starts fresh workers";
    pool.terminate();
}

// The crash handler's way of giving every worker its alternate signal stack.
thread_local bool t_started = false;
// Counts over all workers and is therefore atomic, while the flag above belongs to one thread
// each.
std::atomic<int> g_starts{0};

void markStarted()
{
    t_started = true;
    ++g_starts;
}

TEST(ThreadPoolTest, EachWorkerRunsTheWorkerStartOnceBeforeAnyTask)
{
    // Set before the pool exists, so no worker can start without it.
    ThreadPool::setWorkerStart(&markStarted);
    g_starts = 0;
    ThreadPool pool(3);
    std::vector<std::future<bool>> seen;
    for (int i = 0; i < 50; ++i)
        seen.push_back(pool.submit([] { return t_started; }));
    for (auto& started : seen)
        EXPECT_TRUE(started.get());
    pool.terminate();
    // Read after terminate, when no worker is still starting.
    EXPECT_EQ(g_starts.load(), 3) << "one start per worker";

    EXPECT_TRUE(pool.submit([] { return t_started; }).get()) << "workers started again run it too";
    pool.terminate();
    // The restarted pool has three new threads, whose flags began as false: 3 + 3 starts.
    EXPECT_EQ(g_starts.load(), 6);

    // The start function is static and would otherwise stay in force for other pools after this
    // test.
    ThreadPool::setWorkerStart(nullptr);
    EXPECT_FALSE(pool.submit([] { return t_started; }).get()) << "without a start nothing runs first";
    pool.terminate();
    EXPECT_EQ(g_starts.load(), 6);
}

} // namespace
