// Script interface of the program's time base (g_clock).
#include "core/clock.h"
#include "bindings/frameworkbindings.h"
#include "script/luainterface.h"

void frameworkbindings::registerClock()
{
    constexpr std::string_view t = "g_clock";
    Clock* const clock = &g_clock;
    g_lua.createGlobalTable(t);
    g_lua.bindScriptSingletonMethod(t, "micros", &Clock::micros, clock);
    g_lua.bindScriptSingletonMethod(t, "millis", &Clock::millis, clock);
    g_lua.bindGlobalTableFunction(t, "realMillis", luabinder::bind_fun(&Clock::realMillis));
    g_lua.bindGlobalTableFunction(t, "realMicros", luabinder::bind_fun(&Clock::realMicros));
    g_lua.bindScriptSingletonMethod(t, "seconds", &Clock::seconds, clock);
}
