// A small index per thread, handed out in order from 0 on each thread's first use. Dispatcher queues
// are chosen by it and the designated script thread is named by it.
#pragma once

#include <cstdint>
#include <limits>

namespace stdext {

// The largest index handed out. Indices never wrap: once the counter reaches this value every further
// new thread gets it too, so a late thread can never take the index of an early one (such as the
// logic thread's), and no index is ever negative.
inline constexpr int16_t kMaxThreadId = std::numeric_limits<int16_t>::max();

namespace detail {
// -1 until the thread first asks for its index.
extern constinit thread_local int16_t t_threadId;
int16_t assignThreadId();
// Sets the last index handed out, so that tests can reach the top of the range without starting
// tens of thousands of threads. Never called by the program.
void setLastThreadIdForTesting(int16_t lastId);
} // namespace detail

// The calling thread's index, 0..kMaxThreadId; after the first call of a thread one thread-local read.
inline int16_t getThreadId()
{
    const int16_t id = detail::t_threadId;
    return id >= 0 ? id : detail::assignThreadId();
}

} // namespace stdext
