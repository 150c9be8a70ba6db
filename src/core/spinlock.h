// A one-byte spin lock for sections that only move a few pointers, where a mutex would cost more
// than the work it guards.
#pragma once

#include <atomic>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// Shared by the threads that take it; never held across a call that could block or take it again.
class SpinLock
{
public:
    void lock() noexcept
    {
        while (m_state.exchange(1, std::memory_order_seq_cst) != 0) {
            // Spin on plain loads so waiting threads do not keep stealing the cache line.
            while (m_state.load(std::memory_order_relaxed) != 0)
                pause();
        }
    }

    bool try_lock() noexcept { return m_state.exchange(1, std::memory_order_seq_cst) == 0; }

    void unlock() noexcept { m_state.store(0, std::memory_order_release); }

private:
    static void pause() noexcept
    {
#if defined(__x86_64__) || defined(__i386__)
        _mm_pause();
#endif
    }

    std::atomic<uint8_t> m_state{0};
};
