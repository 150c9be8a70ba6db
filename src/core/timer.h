// Interval timer on the cached clock: measures in the milliseconds the loops see, not real time.
#pragma once

#include <cstdint>

#include "core/clock.h"

// Owned by whoever holds it; not synchronised. One made before main starts at 0, the clock's value
// until its first update.
class Timer
{
public:
    Timer() { restart(); }

    void restart()
    {
        m_start = g_clock.millis();
        m_stopped = false;
    }
    void stop() { m_stopped = true; }

    int64_t startTicks() const { return m_start; }
    int64_t ticksElapsed() const { return g_clock.millis() - m_start; }
    bool isStopped() const { return m_stopped; }

private:
    int64_t m_start = 0;
    bool m_stopped = false;
};
