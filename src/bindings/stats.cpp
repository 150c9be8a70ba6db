// Script interface of the statistics (g_stats): the timing reports and the pause switch.
#include "core/stats.h"
#include "bindings/frameworkbindings.h"
#include "script/luainterface.h"

// Builds the script table g_stats and binds each function to the one Stats object, so scripts read
// and reset the same figures the C++ code reaches through g_stats. The table is created before
// anything is bound into it.
void frameworkbindings::registerStats()
{
    constexpr std::string_view t = "g_stats";
    Stats* const stats = &g_stats;
    g_lua.createGlobalTable(t);
    g_lua.bindScriptSingletonMethod(t, "types", &Stats::types, stats);
    g_lua.bindScriptSingletonMethod(t, "get", &Stats::get, stats);
    // Three separate resets are exposed; resetSleepTime below is a fourth, bound on its own.
    g_lua.bindScriptSingletonMethod(t, "clear", &Stats::clear, stats);
    g_lua.bindScriptSingletonMethod(t, "clearSlow", &Stats::clearSlow, stats);
    g_lua.bindScriptSingletonMethod(t, "clearAll", &Stats::clearAll, stats);
    g_lua.bindScriptSingletonMethod(t, "pause", &Stats::pause, stats);
    g_lua.bindScriptSingletonMethod(t, "resume", &Stats::resume, stats);
    g_lua.bindScriptSingletonMethod(t, "resetSleepTime", &Stats::resetSleepTime, stats);
    g_lua.bindScriptSingletonMethod(t, "getSlow", &Stats::getSlow, stats);
    g_lua.bindScriptSingletonMethod(t, "getSleepTime", &Stats::getSleepTime, stats);
    g_lua.bindScriptSingletonMethod(t, "getWidgetsInfo", &Stats::getWidgetsInfo, stats);
}
