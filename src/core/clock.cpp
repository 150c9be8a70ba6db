// The cached clock, counted from the process start time shared with stdext::micros.
#include "core/clock.h"

#include "core/time.h"

Clock g_clock;

namespace {
constexpr double kSecondsPerMicro = 0.000001;
} // namespace

void Clock::update()
{
    // Both loops update: millis and seconds are derived from a fresh read of micros, so at worst they
    // lag one update behind it, and each field on its own is always whole.
    m_micros.exchange(stdext::micros(), std::memory_order_relaxed);
    m_millis.exchange(m_micros.load(std::memory_order_relaxed) / 1000, std::memory_order_relaxed);
    m_seconds.exchange(static_cast<float>(static_cast<double>(m_micros.load(std::memory_order_relaxed)) * kSecondsPerMicro),
                       std::memory_order_relaxed);
}

void Clock::setMicros(int64_t micros)
{
    m_micros.store(micros, std::memory_order_relaxed);
    m_millis.store(micros / 1000, std::memory_order_relaxed);
    m_seconds.store(static_cast<float>(static_cast<double>(micros) * kSecondsPerMicro), std::memory_order_relaxed);
}

int64_t Clock::realMicros() { return stdext::micros(); }

int64_t Clock::realMillis() { return stdext::millis(); }
