// Raising script events from native code: handlers stored on global tables (g_app.onRun) and on
// script objects (widget.onClick). Each raise checks the thread, times itself in the statistics
// ("Owner:field", kind 4), finds the handler, pushes the arguments and calls LuaInterface::invokeHandlers.
// Whatever a handler does (fail, return any number of values, replace itself or its table, drop the
// last reference to its object), the raiser gets its answer back and the stack as it was.
//
// A raiser that uses its object after the event holds its own reference to it: the event keeps the
// object alive only while the handlers run.
//
// Included by script/luainterface.h, which is the header to include.
#include "script/luainterface.h"

#ifndef VESKAR_SCRIPT_LUAEVENTCALLS_H
#define VESKAR_SCRIPT_LUAEVENTCALLS_H

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include <absl/strings/string_view.h>

#include "core/logger.h"
#include "core/stats.h"
#include "core/statstimer.h"

namespace luabinder {

// The profiling key "owner:field".
inline std::string statsKey(std::string_view owner, std::string_view field)
{
    std::string key;
    key.reserve(owner.size() + 1 + field.size());
    key.append(owner).append(":").append(field);
    return key;
}

// Result of an object event body that never reached the script (no state, no stack room): it found
// out nothing about the handler, so the handler cache learns nothing from it.
inline constexpr int kEventNotRaised = -2;

// Logged when the script stack has no room for an event's arguments: the event is dropped.
inline constexpr std::string_view kNoStackRoom = "{}:{}: no room on the lua stack for the event, it is dropped";

// Puts the stack top back where it was on every way out of an event call, exceptions included,
// unless the call hands its results to the caller.
class StackTopGuard
{
public:
    StackTopGuard() : m_top(g_lua.getTop()) {}
    ~StackTopGuard()
    {
        if (m_restore)
            g_lua.setTop(m_top);
    }
    StackTopGuard(const StackTopGuard&) = delete;
    StackTopGuard& operator=(const StackTopGuard&) = delete;

    void keepResults() { m_restore = false; }

private:
    int m_top;
    bool m_restore = true;
};

// One level of running events for a scope; entered() is false when the event was refused as too deep.
class EventDepthGuard
{
public:
    EventDepthGuard(std::string_view owner, std::string_view field) : m_entered(g_lua.enterEvent(owner, field)) {}
    // An object's class name is looked up only for the overflow message: most events have room.
    template<class Object>
        requires requires(const Object& object) { object.getClassName(); }
    EventDepthGuard(const Object& owner, std::string_view field)
        : m_entered(g_lua.enterEvent(g_lua.hasEventRoom() ? std::string() : owner.getClassName(), field))
    {
    }
    ~EventDepthGuard()
    {
        if (m_entered)
            g_lua.leaveEvent();
    }
    EventDepthGuard(const EventDepthGuard&) = delete;
    EventDepthGuard& operator=(const EventDepthGuard&) = delete;

    bool entered() const { return m_entered; }

private:
    bool m_entered;
};

template<class T>
struct IsScriptObjectPointer : std::false_type
{
};
template<ScriptObject T>
struct IsScriptObjectPointer<std::shared_ptr<T>> : std::true_type
{
};

// The last of `results` values read as R (R's default when there is none), all of them popped. A
// boolean takes the value's truth; an object result that is neither nil nor an object of R's class
// raises the cast error, after the results are gone; other kinds read as their default when the value
// does not convert.
template<class R>
R takeResult(int results)
{
    R result{};
    if (results <= 0)
        return result;
    if constexpr (std::is_same_v<R, bool>) {
        result = g_lua.toBoolean(-1);
    } else if constexpr (IsScriptObjectPointer<R>::value) {
        if (!luavalue_cast(-1, result)) {
            const std::string type = g_lua.getValueTypeName(-1);
            g_lua.pop(results);
            throw LuaBadValueCastException(type, stdext::typeDisplayName<R>());
        }
    } else if (!luavalue_cast(-1, result)) {
        result = R{};
    }
    g_lua.pop(results);
    return result;
}

// A widget's answer to an input event: the truth of the handler's first result, as a script reads
// `local handled = handler(...)` (false without one); all of `results` values are popped.
inline bool takeFirstTruth(int results)
{
    if (results <= 0)
        return false;
    const bool handled = g_lua.toBoolean(-results);
    g_lua.pop(results);
    return handled;
}

} // namespace luabinder

template<typename... T>
int LuaInterface::luaCallGlobalField(std::string_view global, std::string_view field, const T&... args)
{
    const luabinder::EventDepthGuard depth(global, field);
    if (!depth.entered()) [[unlikely]]
        return 0;
    StatsTimer timer(Fw::StatsScriptCalls, g_stats.isPaused() ? std::string() : luabinder::statsKey(global, field));
    luabinder::StackTopGuard guard;
    if (!reserveEventStack(static_cast<int>(sizeof...(T)))) [[unlikely]] {
        g_logger.error(luabinder::kNoStackRoom, global, field);
        return 0;
    }
    if (!pushGlobalHandler(global, field)) {
        // The lookup left the stack as it found it; most raises end here.
        guard.keepResults();
        return 0;
    }
    const int pushed = luabinder::pushArguments(args...);
    const int results = invokeHandlers(pushed, -1);
    guard.keepResults();
    return results;
}

template<typename R, typename... T>
R LuaInterface::callGlobalField(std::string_view global, std::string_view field, const T&... args)
{
    if (!isOwnerThread()) {
        g_logger.warning("CallGlobalField({}, {}) is being called outside the context of the lua call.", global,
                         field);
        return R();
    }
    if (!isInitialized())
        return R();
    const int results = luaCallGlobalField(global, field, args...);
    if constexpr (std::is_void_v<R>) {
        if (results > 0)
            pop(results);
    } else {
        return luabinder::takeResult<R>(results);
    }
}

template<typename... T>
int LuaObject::raiseScriptEvent(const LuaObjectPtr& self, std::string_view field, const T&... args)
{
    if (!g_lua.isInitialized())
        return luabinder::kEventNotRaised;
    const luabinder::EventDepthGuard depth(*this, field);
    if (!depth.entered()) [[unlikely]]
        return luabinder::kEventNotRaised;
    StatsTimer timer(Fw::StatsScriptCalls,
                     g_stats.isPaused() ? std::string() : luabinder::statsKey(getClassName(), field));
    luabinder::StackTopGuard guard;
    // The object counts as one more argument.
    if (!g_lua.reserveEventStack(static_cast<int>(sizeof...(T)) + 1)) [[unlikely]] {
        g_logger.error(luabinder::kNoStackRoom, getClassName(), field);
        return luabinder::kEventNotRaised;
    }
    // Most objects have no handler for most events: that is found out without a userdata to collect.
    if (g_lua.isObjectFieldAbsent(*self, field))
        return -1;
    g_lua.pushScriptObject(self);
    g_lua.pushString(field);
    g_lua.getTable(-2);
    if (g_lua.isNil())
        return -1;
    g_lua.insert(-2);
    const int pushed = luabinder::pushArguments(args...);
    const int results = g_lua.invokeHandlers(pushed + 1, -1);
    guard.keepResults();
    return results;
}

inline LuaObjectPtr LuaObject::lockForScriptEvent()
{
    LuaObjectPtr self = weak_from_this().lock();
    if (!self) [[unlikely]]
        g_logger.warning("({}):luaCallLuaField: Calling lua during object construction is not allowed.",
                         getClassName());
    return self;
}

template<typename... T>
int LuaObject::luaCallLuaField(std::string_view field, const T&... args)
{
    if (!g_lua.isOwnerThread()) {
        g_logger.warning("LuaCallLuaField({}) is being called outside the context of the lua call.", field);
        return 0;
    }
    // Keeps the object alive for the whole call, whatever the handler drops.
    const LuaObjectPtr self = lockForScriptEvent();
    if (!self)
        return -1;
    const int results = raiseScriptEvent(self, field, args...);
    return results == luabinder::kEventNotRaised ? -1 : results;
}

template<typename R, typename... T>
R LuaObject::callLuaField(std::string_view field, const T&... args)
{
    if constexpr (std::is_void_v<R>) {
        // The thread check comes before the cache is read or written.
        if (!g_lua.isOwnerThread()) {
            g_logger.warning("LuaCallLuaField({}) is being called outside the context of the lua call.", field);
            return;
        }
        // A new object has learnt nothing yet: its empty cache is not worth hashing the name for.
        const auto entry = m_fieldPresence.empty() ? m_fieldPresence.end()
                                                   : m_fieldPresence.find(absl::string_view(field.data(), field.size()));
        if (entry != m_fieldPresence.end() && !entry->second)
            return;
        const bool known = entry != m_fieldPresence.end();
        // What the class lacks, a new object of it lacks too: no owner lock, no event level, no timing.
        if (!known && g_lua.isFieldKnownAbsent(*this, field))
            return;
        // Held across the cache write too: a handler may drop every other reference to the object.
        // Nothing is learnt while the object has no owner: its style may still add the handler.
        const LuaObjectPtr self = lockForScriptEvent();
        if (!self)
            return;
        const int results = raiseScriptEvent(self, field, args...);
        if (results == luabinder::kEventNotRaised)
            return;
        if (results > 0)
            g_lua.pop(results);
        // A handler may have assigned the field meanwhile; the entry it made stays as it is.
        if (!known)
            m_fieldPresence.try_emplace(std::string(field), results >= 0);
    } else if constexpr (std::is_same_v<R, bool>) {
        return luabinder::takeFirstTruth(luaCallLuaField(field, args...));
    } else {
        const int results = luaCallLuaField(field, args...);
        return luabinder::takeResult<R>(results);
    }
}

#endif // VESKAR_SCRIPT_LUAEVENTCALLS_H
