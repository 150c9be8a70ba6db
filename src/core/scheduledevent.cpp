// Due times and cycles of scheduled events on the cached clock.
#include "core/scheduledevent.h"

#include "core/clock.h"

ScheduledEvent::ScheduledEvent(std::string_view name, EventCallback callback, int32_t delay, int32_t maxCycles)
    : Event(name, std::move(callback)), m_ticks(g_clock.millis() + static_cast<int64_t>(delay)), m_delay(delay),
      m_maxCycles(maxCycles)
{}

void ScheduledEvent::execute()
{
    // A call from inside the callback itself would run it again, recursively, without end.
    if (m_running)
        return;
    if (!m_canceled && m_callback && hasCyclesLeft()) {
        // A callback that throws still uses up its cycle, so a failing one-shot event is not retried.
        try {
            invokeCallback(true);
        } catch (...) {
            ++m_cyclesExecuted;
            throw;
        }
        ++m_cyclesExecuted;
        m_executed = true;
        return;
    }
    m_callback = nullptr;
    ++m_cyclesExecuted;
}

bool ScheduledEvent::nextCycle()
{
    if (!m_callback)
        return false;
    if (!m_canceled && hasCyclesLeft()) {
        advanceTicks();
        return true;
    }
    m_callback = nullptr;
    return false;
}

int ScheduledEvent::remainingTicks() const
{
    // Unsigned subtraction wraps without overflow; the cast back gives the signed distance.
    const auto now = static_cast<uint32_t>(g_clock.millis());
    return static_cast<int32_t>(static_cast<uint32_t>(m_ticks) - now);
}
