// A world object's handle on one of its own pending timer events. The event's callback holds a shared
// pointer to the object (a pending timer keeps it alive), so the object holds the event only weakly:
// a strong handle would make a cycle that outlives a dispatcher shut down before the event ran.
#pragma once

#include <memory>

template<typename T>
class EventRef
{
public:
    template<typename U>
    EventRef& operator=(const std::shared_ptr<U>& event)
    {
        m_event = event;
        return *this;
    }
    // Whether the dispatcher still holds the event (pending, or running right now).
    explicit operator bool() const { return !m_event.expired(); }
    // Only after a true test.
    std::shared_ptr<T> operator->() const { return m_event.lock(); }
    void reset() { m_event.reset(); }

private:
    std::weak_ptr<T> m_event;
};
