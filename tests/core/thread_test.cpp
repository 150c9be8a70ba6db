// Thread indices: in order, one per thread, never negative however many threads come and go.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/thread.h"

TEST(ThreadId, StableWithinAThreadAndDistinctAcrossThreads)
{
    const int16_t mine = stdext::getThreadId();
    EXPECT_GE(mine, 0);
    EXPECT_EQ(stdext::getThreadId(), mine);

    constexpr int kThreads = 8;
    std::vector<int16_t> ids(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&ids, i] { ids[i] = stdext::getThreadId(); });
    for (std::thread& thread : threads)
        thread.join();
    std::set<int16_t> distinct(ids.begin(), ids.end());
    distinct.insert(mine);
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads + 1));
}

namespace {
int16_t threadIdOfNewThread()
{
    int16_t id = -1;
    std::thread([&id] { id = stdext::getThreadId(); }).join();
    return id;
}

// Starts the counter a little below the top of the range and then more threads than are left; exits
// 0 when every index was the next one in order until the largest, and the largest from then on.
[[noreturn]] void exhaustThreadIds()
{
    constexpr int kLeft = 50;
    constexpr int kExtraThreads = 100;
    const int16_t first = stdext::getThreadId();
    stdext::detail::setLastThreadIdForTesting(stdext::kMaxThreadId - kLeft);
    int16_t previous = stdext::kMaxThreadId - kLeft;
    bool ordered = true;
    for (int i = 0; i < kLeft + kExtraThreads; ++i) {
        const int16_t id = threadIdOfNewThread();
        const bool saturated = id == stdext::kMaxThreadId && previous == stdext::kMaxThreadId;
        ordered = ordered && id >= 0 && (id == previous + 1 || saturated);
        previous = id;
    }
    const bool ok = ordered && previous == stdext::kMaxThreadId && stdext::getThreadId() == first;
    std::_Exit(ok ? 0 : 1);
}
} // namespace

// Runs in a child process of its own: it uses up the counter. A wrapping 16-bit counter would hand out
// -32768 after 32767.
TEST(ThreadIdDeathTest, SaturatesInsteadOfWrappingNegative)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exhaustThreadIds(), testing::ExitedWithCode(0), "");
}
