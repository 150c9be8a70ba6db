// Process start time point and the elapsed-time readings built on it.
#include "core/time.h"

namespace stdext {

steady_clock::time_point processStartTime()
{
    // A function-local static: initialised exactly once, by whichever comes first of the static
    // initialiser below or an earlier caller from another file's static initialisation.
    static const steady_clock::time_point start = steady_clock::now();
    return start;
}

namespace {
// Takes the start time before main even when nothing reads the clock during static initialisation.
[[maybe_unused]] const steady_clock::time_point g_startAtLoad = processStartTime();
} // namespace

int64_t micros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(steady_clock::now() - processStartTime()).count();
}

int64_t millis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - processStartTime()).count();
}

} // namespace stdext
