// The program's time base: monotonic time since process start, cached once or twice per loop
// iteration so that everything running in one iteration sees the same instant.
#pragma once

#include <atomic>
#include <cstdint>

// Updated by the main and the logic loop, read from any thread. Each field is atomic on its own; the
// three are not one unit, so a reader may see micros of one update and millis of the previous one.
class Clock
{
public:
    // Refreshes the cached values from the steady clock.
    void update();
    // Sets the cached values to this instant instead: for code that drives time by hand (tests hold
    // the clock still and advance it); the next update() goes back to the steady clock.
    void setMicros(int64_t micros);

    // Cached values of the last update; all 0 before the first one.
    int64_t micros() const { return m_micros.load(std::memory_order_relaxed); }
    int64_t millis() const { return m_millis.load(std::memory_order_relaxed); }
    float seconds() const { return m_seconds.load(std::memory_order_relaxed); }

    // This very instant, not cached.
    static int64_t realMicros();
    static int64_t realMillis();

private:
    std::atomic<int64_t> m_micros{0};
    std::atomic<int64_t> m_millis{0};
    std::atomic<float> m_seconds{0.0f};
};

extern Clock g_clock;
