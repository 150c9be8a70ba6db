// One unit of work handed to an event dispatcher: a named callback the poster can cancel or query.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/luaobject.h"

using EventCallback = std::function<void()>;

// Run, cancelled and inspected on the thread that polls its dispatcher; a poster on another thread
// keeps its reference but must not cancel or run it concurrently with that thread.
class Event : public LuaObject
{
public:
    Event(std::string_view name, EventCallback callback) : m_name(name), m_callback(std::move(callback)) {}

    // Deferred events live by value in the dispatcher's lists; a copy or move carries the name, the
    // callback and both flags, never the script-side identity.
    Event(const Event& other)
        : LuaObject(other), m_name(other.m_name), m_callback(other.m_callback), m_canceled(other.m_canceled),
          m_executed(other.m_executed)
    {}
    Event(Event&& other) noexcept
        : LuaObject(), m_name(std::move(other.m_name)), m_callback(std::move(other.m_callback)),
          m_canceled(other.m_canceled), m_executed(other.m_executed)
    {}
    Event& operator=(const Event& other)
    {
        if (this != &other) {
            m_name = other.m_name;
            m_callback = other.m_callback;
            m_canceled = other.m_canceled;
            m_executed = other.m_executed;
        }
        return *this;
    }
    Event& operator=(Event&& other) noexcept
    {
        m_name = std::move(other.m_name);
        m_callback = std::move(other.m_callback);
        m_canceled = other.m_canceled;
        m_executed = other.m_executed;
        return *this;
    }
    ~Event() override;

    // Runs the callback once unless canceled; the callback is released afterwards either way. A
    // callback that throws leaves the event unexecuted with its callback kept, and the exception
    // goes on to the caller.
    virtual void execute();

    // Marks the event canceled and releases the callback; when called from inside the event's own
    // callback, the callback stays alive until it returns.
    void cancel();

    bool isCanceled() const { return m_canceled; }
    bool isExecuted() const { return m_executed; }
    bool hasCallback() const { return static_cast<bool>(m_callback); }
    const std::string& getName() const { return m_name; }

protected:
    // Calls the callback in place. A cancel() from inside it only marks the event, and the callable
    // is released here once it has returned, so the running closure is never destroyed under itself.
    // With keep set the callback stays for later runs unless it was canceled meanwhile.
    void invokeCallback(bool keep);

    std::string m_name;
    EventCallback m_callback;
    bool m_canceled = false;
    bool m_executed = false;
    bool m_running = false;
};

using EventPtr = std::shared_ptr<Event>;
