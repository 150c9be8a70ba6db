// A time source held at given instants for the length of a scope, so code reading the calendar or
// the uncached process time sees exact values.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/walltime.h"

class FixedTime final : public stdext::TimeSource
{
public:
    explicit FixedTime(int64_t unixSeconds, int64_t processMillis = 1'000'000)
        : m_unixSeconds(unixSeconds), m_processMillis(processMillis)
    {
        stdext::setTimeSource(this);
    }
    ~FixedTime() override { stdext::setTimeSource(nullptr); }
    FixedTime(const FixedTime&) = delete;
    FixedTime& operator=(const FixedTime&) = delete;

    void setUnixSeconds(int64_t value) { m_unixSeconds = value; }
    void setProcessMillis(int64_t value) { m_processMillis = value; }
    void advanceMillis(int64_t value) { m_processMillis += value; }

    int64_t unixSeconds() const override { return m_unixSeconds; }
    int64_t processMillis() const override { return m_processMillis; }

private:
    std::atomic<int64_t> m_unixSeconds;
    std::atomic<int64_t> m_processMillis;
};
