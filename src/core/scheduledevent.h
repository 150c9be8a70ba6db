// An event that falls due at a time on the cached clock, once or again every delay.
#pragma once

#include <cstdint>
#include <memory>

#include "core/event.h"

// Same thread rules as Event: run, cancelled and inspected on its dispatcher's polling thread.
class ScheduledEvent : public Event
{
public:
    // maxCycles 1 runs once (a scheduled event); 0 runs until canceled (a cycle event).
    ScheduledEvent(std::string_view name, EventCallback callback, int32_t delay, int32_t maxCycles);

    // Runs the callback while cycles remain and keeps it for later cycles. Every call counts as a
    // cycle, also one that finds nothing to run or whose callback throws, so a failing one-shot
    // event is never retried.
    void execute() override;

    // Moves the due time forward by delay when another cycle may run; otherwise releases the callback.
    bool nextCycle();

    // Low 32 bits of the due time, and the wrap-safe distance to it from the current clock.
    int ticks() const { return static_cast<int32_t>(static_cast<uint32_t>(m_ticks)); }
    int remainingTicks() const;

    // Full due time in clock milliseconds; the dispatcher orders by it, so ordering survives the
    // wrap of the 32-bit values.
    int64_t dueTicks() const { return m_ticks; }
    void advanceTicks() { m_ticks += m_delay; }

    int delay() const { return m_delay; }
    int cyclesExecuted() const { return m_cyclesExecuted; }
    int maxCycles() const { return m_maxCycles; }

    // True while another run is allowed by the cycle count.
    bool hasCyclesLeft() const { return m_maxCycles == 0 || m_cyclesExecuted < m_maxCycles; }

private:
    int64_t m_ticks;
    int32_t m_delay;
    int32_t m_maxCycles;
    int32_t m_cyclesExecuted = 0;
};

using ScheduledEventPtr = std::shared_ptr<ScheduledEvent>;
