// Hands out the per-thread indices from one process-wide counter.
#include "core/thread.h"

#include <atomic>

namespace stdext {

namespace detail {

constinit thread_local int16_t t_threadId = -1;

namespace {
// Counter of the last index handed out; -1 before the first thread asks.
std::atomic<int16_t> g_lastThreadId{-1};
} // namespace

int16_t assignThreadId()
{
    // Saturating increment: each thread takes the value its own successful exchange produced, so two
    // threads never share an index below kMaxThreadId, and the counter never wraps past it.
    int16_t last = g_lastThreadId.load(std::memory_order_relaxed);
    int16_t next;
    do {
        if (last >= kMaxThreadId) {
            next = kMaxThreadId;
            break;
        }
        next = static_cast<int16_t>(last + 1);
    } while (!g_lastThreadId.compare_exchange_weak(last, next, std::memory_order_relaxed));
    t_threadId = next;
    return next;
}

void setLastThreadIdForTesting(int16_t lastId)
{
    g_lastThreadId.store(lastId, std::memory_order_relaxed);
}

} // namespace detail

} // namespace stdext
