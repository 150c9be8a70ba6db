// The system time source and the installed-source switch.
#include "core/walltime.h"

#include <atomic>
#include <chrono>

#include "core/time.h"

namespace stdext {
namespace {

class SystemTimeSource final : public TimeSource
{
public:
    int64_t unixSeconds() const override
    {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    int64_t processMillis() const override { return stdext::millis(); }
};

const SystemTimeSource g_systemSource;
std::atomic<const TimeSource*> g_source{&g_systemSource};

} // namespace

int64_t unixSeconds()
{
    return g_source.load(std::memory_order_acquire)->unixSeconds();
}

int64_t processMillis()
{
    return g_source.load(std::memory_order_acquire)->processMillis();
}

int64_t utcDayStart()
{
    constexpr int64_t day = 86400;
    const int64_t now = unixSeconds();
    // Floor division, so instants before 1970 still land on their own day's start.
    const int64_t days = now >= 0 ? now / day : -((-now + day - 1) / day);
    return days * day;
}

void setTimeSource(const TimeSource* source)
{
    g_source.store(source ? source : &g_systemSource, std::memory_order_release);
}

} // namespace stdext
