// g_clock held still for a test and moved forward by hand, so timed behaviour is checked at exact
// instants instead of by sleeping. Nothing may call g_clock.update() while one is alive.
#pragma once

#include <cstdint>

#include "core/clock.h"

class ManualClock
{
public:
    // Starts at a round second well past 0, so "now minus a delay" stays positive.
    explicit ManualClock(int64_t startMillis = 1'000'000) : m_millis(startMillis) { apply(); }
    ~ManualClock() { g_clock.update(); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void advance(int64_t millis)
    {
        m_millis += millis;
        apply();
    }
    void set(int64_t millis)
    {
        m_millis = millis;
        apply();
    }
    int64_t millis() const { return m_millis; }

private:
    void apply() { g_clock.setMicros(m_millis * 1000); }

    int64_t m_millis;
};
