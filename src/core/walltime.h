// The calendar time the game's windows count in (market days, task days, remaining days) and the
// uncached time since process start, read through one source that tests replace to hold both still.
#pragma once

#include <cstdint>

namespace stdext {

// Where the two readings come from. The default reads the system clock and stdext::millis().
// Implementations are called from any thread.
class TimeSource
{
public:
    virtual ~TimeSource() = default;
    // Seconds since 1970-01-01 00:00 UTC.
    virtual int64_t unixSeconds() const = 0;
    // Milliseconds since process start, read at the call (not the loop's cached g_clock).
    virtual int64_t processMillis() const = 0;
};

int64_t unixSeconds();
int64_t processMillis();

// The start of the current UTC day, in Unix seconds.
int64_t utcDayStart();

// Installs a source in place of the system one; null restores the system source. The caller keeps
// the source alive while installed. Meant for tests and replays, set before the readers run.
void setTimeSource(const TimeSource* source);

} // namespace stdext
