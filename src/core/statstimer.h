// A statistics zone: measures the time from its construction to its destruction and adds it to
// g_stats under its kind and name.
#pragma once

#include <chrono>
#include <memory>
#include <string_view>

#include "core/stats.h"

// Lives on the stack of the thread that opened it. While collection is paused, opening a zone is one
// atomic load and closing it one pointer test: nothing is allocated or copied.
class StatsTimer
{
public:
    StatsTimer(int kind, std::string_view name, std::string_view description = {}) : m_kind(kind)
    {
        if (!g_stats.isPaused()) [[unlikely]]
            start(name, description);
    }
    ~StatsTimer()
    {
        if (m_call) [[unlikely]]
            finish();
    }

    StatsTimer(const StatsTimer&) = delete;
    StatsTimer& operator=(const StatsTimer&) = delete;

private:
    void start(std::string_view name, std::string_view description);
    void finish();

    int m_kind;
    std::unique_ptr<StatsCall> m_call;
    std::chrono::steady_clock::time_point m_start;
};
