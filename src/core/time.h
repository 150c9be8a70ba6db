// Monotonic time since the process started: the base of the clock, the timers and the statistics.
#pragma once

#include <chrono>
#include <cstdint>

namespace stdext {

using steady_clock = std::chrono::steady_clock;

// The instant the process started. A static initialiser takes it before main; a static initialiser of
// another file that runs earlier takes it on its first call instead, so it is never read unset.
steady_clock::time_point processStartTime();

// Elapsed time since processStartTime() on the monotonic clock, truncated toward zero.
int64_t micros();
int64_t millis();

// A stopwatch counting from its last restart, in microseconds since process start. Owned by whoever
// holds it; not synchronised.
class timer
{
public:
    timer() { restart(); }

    void restart() { m_start = micros(); }
    int64_t elapsed_millis() const { return (micros() - m_start) / 1000; }
    int64_t elapsed_micros() const { return micros() - m_start; }

private:
    int64_t m_start = 0;
};

} // namespace stdext
