// Script interface of the logic thread's dispatcher (g_dispatcher): scripts post callbacks and keep
// the events the dispatcher made, to cancel them or read their state.
#include "core/eventdispatcher.h"
#include "bindings/frameworkbindings.h"
#include "script/luainterface.h"

void frameworkbindings::registerDispatcher()
{
    constexpr std::string_view t = "g_dispatcher";
    EventDispatcher* const dispatcher = &g_dispatcher;
    g_lua.createGlobalTable(t);
    g_lua.bindScriptSingletonMethod(t, "addEvent", &EventDispatcher::addEvent, dispatcher);
    g_lua.bindScriptSingletonMethod(t, "addEventEx", &EventDispatcher::addEventEx, dispatcher);
    g_lua.bindScriptSingletonMethod(t, "scheduleEvent", &EventDispatcher::scheduleEvent, dispatcher);
    g_lua.bindScriptSingletonMethod(t, "cycleEvent", &EventDispatcher::cycleEvent, dispatcher);
    g_lua.bindScriptSingletonMethod(t, "scheduleEventEx", &EventDispatcher::scheduleEventEx, dispatcher);
    g_lua.bindScriptSingletonMethod(t, "cycleEventEx", &EventDispatcher::cycleEventEx, dispatcher);
    g_lua.bindScriptSingletonMethod(t, "deferEvent", &EventDispatcher::deferEvent, dispatcher);
    g_lua.bindScriptSingletonMethod(t, "deferEventEx", &EventDispatcher::deferEventEx, dispatcher);
}
