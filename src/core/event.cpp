// Running and cancelling events: a callback runs at most once and is freed as soon as it cannot run.
#include "core/event.h"

Event::~Event() = default;

void Event::invokeCallback(bool keep)
{
    m_running = true;
    try {
        m_callback();
    } catch (...) {
        // A failed run leaves the event as it was: callback kept unless it was canceled meanwhile.
        m_running = false;
        if (m_canceled)
            m_callback = nullptr;
        throw;
    }
    m_running = false;
    if (!keep || m_canceled)
        m_callback = nullptr;
}

void Event::execute()
{
    // A call from inside the callback itself would run it again, recursively, without end.
    if (m_running)
        return;
    if (!m_canceled && !m_executed && m_callback) {
        invokeCallback(true);
        m_executed = true;
    }
    m_callback = nullptr;
}

void Event::cancel()
{
    m_canceled = true;
    if (!m_running)
        m_callback = nullptr;
}
