// Ending the process from the main thread and from pool tasks: the exit code always arrives, and the
// exit handlers run only where they cannot wait for the thread that runs them.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include "core/logger.h"
#include "core/processexit.h"
#include "core/threadpool.h"

namespace {

constexpr std::string_view kHandlersRan = "exit handlers ran";
// A child that hangs is ended by the alarm, which fails the expectation instead of the whole run.
constexpr unsigned kChildAlarmSeconds = 20;

void markExitHandlers()
{
    std::atexit([] { std::fprintf(stderr, "%s\n", kHandlersRan.data()); });
    alarm(kChildAlarmSeconds);
}

// Blocks a pool worker until the process ends.
void occupyAWorker()
{
    std::promise<void> started;
    std::future<void> running = started.get_future();
    g_threadPool.post("Busy", [&started] {
        started.set_value();
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    });
    running.wait();
}

class ProcessExitDeathTest : public ::testing::Test
{
protected:
    // Each child starts the test binary afresh, so its pool is its own.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ProcessExitDeathTest, OnTheMainThreadWithNoTaskRunningTheExitHandlersRun)
{
    EXPECT_TRUE(stdext::isMainThread());
    EXPECT_EXIT(
        {
            markExitHandlers();
            stdext::exitProcess(4);
        },
        ::testing::ExitedWithCode(4), ::testing::HasSubstr(std::string(kHandlersRan)));
}

TEST_F(ProcessExitDeathTest, FromAPoolTaskThatTheMainThreadWaitsForTheProcessEndsAtOnce)
{
    EXPECT_EXIT(
        {
            markExitHandlers();
            std::future<void> task = g_threadPool.submit([] {
                if (stdext::isMainThread())
                    std::_Exit(100);
                stdext::exitProcess(9);
            });
            // As the render loop waits for the logic loop.
            task.wait();
        },
        ::testing::ExitedWithCode(9), ::testing::Not(::testing::HasSubstr(std::string(kHandlersRan))));
}

TEST_F(ProcessExitDeathTest, OnTheMainThreadWhileATaskRunsTheProcessEndsAtOnce)
{
    EXPECT_EXIT(
        {
            markExitHandlers();
            occupyAWorker();
            stdext::exitProcess(6);
        },
        ::testing::ExitedWithCode(6), ::testing::Not(::testing::HasSubstr(std::string(kHandlersRan))));
}

TEST_F(ProcessExitDeathTest, AFatalMessageOnAPoolTaskEndsTheProcessWithMinusOne)
{
    EXPECT_EXIT(
        {
            markExitHandlers();
            std::future<void> task = g_threadPool.submit([] { g_logger.fatal("fatal on a task"); });
            task.wait();
        },
        ::testing::ExitedWithCode(255), ::testing::HasSubstr("fatal on a task"));
}

TEST(ThreadPoolRunningTest, RunningTasksAreCountedUntilTheyEndHoweverTheyEnd)
{
    ThreadPool pool(2);
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::promise<void> started;
    std::future<void> running = started.get_future();
    std::future<void> blocked = pool.submit([&] {
        started.set_value();
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
        throw std::runtime_error("ends with an exception");
    });
    running.wait();
    EXPECT_EQ(pool.getRunningTaskCount(), 1u);
    {
        const std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    EXPECT_THROW(blocked.get(), std::runtime_error);
    pool.terminate();
    EXPECT_EQ(pool.getRunningTaskCount(), 0u);
}

} // namespace
