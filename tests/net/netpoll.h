// Drives the client side of network tests: Connection::poll, the clock and g_dispatcher, as the logic
// loop does.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "core/clock.h"
#include "core/eventdispatcher.h"
#include "net/connection.h"

inline void pollOnce()
{
    g_clock.update();
    Connection::poll();
    g_dispatcher.poll();
    Connection::poll();
}

// Polls until the condition holds or the time is up; the time only guards against a hang, it is never
// what a test checks.
inline bool pollUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        pollOnce();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// Polls for a while without a condition, for checks that something does not happen.
inline void pollFor(std::chrono::milliseconds duration)
{
    pollUntil([] { return false; }, duration);
}
