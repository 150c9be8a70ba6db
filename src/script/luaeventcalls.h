// Raising script events from native code: handlers stored on global tables (g_app.onRun) and on
// script objects (widget.onClick). Each raise checks the thread, times itself in the statistics
// ("Owner:field", kind 4), finds the handler, pushes the arguments and calls LuaInterface::invokeHandlers.
//
// Included by script/luainterface.h, which is the header to include.
#include "script/luainterface.h"

#ifndef VESKAR_SCRIPT_LUAEVENTCALLS_H
#define VESKAR_SCRIPT_LUAEVENTCALLS_H

#include <string>
#include <string_view>
#include <type_traits>

#include <absl/strings/string_view.h>

#include "core/logger.h"
#include "core/stats.h"
#include "core/statstimer.h"

namespace luabinder {

// The profiling key "owner:field"; empty while statistics are paused (the zone records nothing then).
inline std::string statsKey(std::string_view owner, std::string_view field)
{
    std::string key;
    key.reserve(owner.size() + 1 + field.size());
    key.append(owner).append(":").append(field);
    return key;
}

// The top of `results` values read as R (R's default when there is none or it does not read); all of
// them are popped.
template<class R>
R takeResult(int results)
{
    R result{};
    if (results > 0) {
        if constexpr (std::is_same_v<R, bool>)
            result = g_lua.toBoolean(-1);
        else if (!luavalue_cast(-1, result))
            result = R{};
        g_lua.pop(results);
    }
    return result;
}

} // namespace luabinder

template<typename... T>
int LuaInterface::luaCallGlobalField(std::string_view global, std::string_view field, const T&... args)
{
    StatsTimer timer(Fw::StatsScriptCalls, g_stats.isPaused() ? std::string() : luabinder::statsKey(global, field));
    pushString(global);
    getTable(LUA_GLOBALSINDEX);
    // Only tables and userdata can hold a field; any other global is no handler.
    const int ownerType = getType(-1);
    if (ownerType != LUA_TTABLE && ownerType != LUA_TUSERDATA) {
        pop();
        return 0;
    }
    pushString(field);
    getTable(-2);
    remove(-2);
    if (isNil()) {
        pop();
        return 0;
    }
    const int pushed = luabinder::pushArguments(args...);
    return invokeHandlers(pushed, -1);
}

template<typename R, typename... T>
R LuaInterface::callGlobalField(std::string_view global, std::string_view field, const T&... args)
{
    if (!isOnLuaThread()) {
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
int LuaObject::luaCallLuaField(std::string_view field, const T&... args)
{
    if (!LuaInterface::isOnLuaThread()) {
        g_logger.warning("LuaCallLuaField({}) is being called outside the context of the lua call.", field);
        return 0;
    }
    if (!g_lua.isInitialized())
        return -1;
    // Keeps the object alive for the whole call, whatever the handler drops.
    const LuaObjectPtr self = weak_from_this().lock();
    if (!self) {
        g_logger.warning("({}):luaCallLuaField: Calling lua during object construction is not allowed.",
                         getClassName());
        return -1;
    }
    StatsTimer timer(Fw::StatsScriptCalls,
                     g_stats.isPaused() ? std::string() : luabinder::statsKey(getClassName(), field));
    g_lua.pushScriptObject(self);
    g_lua.pushString(field);
    g_lua.getTable(-2);
    if (g_lua.isNil()) {
        g_lua.pop(2);
        return -1;
    }
    g_lua.insert(-2);
    const int pushed = luabinder::pushArguments(args...);
    return g_lua.invokeHandlers(pushed + 1, -1);
}

template<typename R, typename... T>
R LuaObject::callLuaField(std::string_view field, const T&... args)
{
    if constexpr (std::is_void_v<R>) {
        // The thread check comes before the cache is read or written.
        if (!LuaInterface::isOnLuaThread()) {
            g_logger.warning("LuaCallLuaField({}) is being called outside the context of the lua call.", field);
            return;
        }
        const auto entry = m_fieldPresence.find(absl::string_view(field.data(), field.size()));
        if (entry != m_fieldPresence.end() && !entry->second)
            return;
        const bool known = entry != m_fieldPresence.end();
        // Nothing is learnt about the handler while the object has no owner yet.
        if (!known && weak_from_this().expired()) {
            luaCallLuaField(field, args...);
            return;
        }
        const int results = luaCallLuaField(field, args...);
        // A handler may have assigned fields meanwhile; an entry made by it stays as it is.
        if (!known)
            m_fieldPresence.try_emplace(std::string(field), results >= 0);
        if (results > 0)
            g_lua.pop(results);
    } else {
        const int results = luaCallLuaField(field, args...);
        return luabinder::takeResult<R>(results);
    }
}

#endif // VESKAR_SCRIPT_LUAEVENTCALLS_H
