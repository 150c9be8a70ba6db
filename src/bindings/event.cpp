// Script interface of the dispatcher's events (Event, ScheduledEvent), the objects g_dispatcher hands
// back to the script that posted them.
#include "core/event.h"
#include "core/scheduledevent.h"
#include "bindings/frameworkbindings.h"
#include "script/luainterface.h"

void frameworkbindings::registerEvent()
{
    g_lua.registerScriptClass<Event>();
    g_lua.bindScriptMethod<Event>("cancel", &Event::cancel);
    g_lua.bindScriptMethod<Event>("execute", &Event::execute);
    g_lua.bindScriptMethod<Event>("isCanceled", &Event::isCanceled);
    g_lua.bindScriptMethod<Event>("isExecuted", &Event::isExecuted);
}

void frameworkbindings::registerScheduledEvent()
{
    g_lua.registerScriptClass<ScheduledEvent, Event>();
    g_lua.bindScriptMethod<ScheduledEvent>("nextCycle", &ScheduledEvent::nextCycle);
    g_lua.bindScriptMethod<ScheduledEvent>("ticks", &ScheduledEvent::ticks);
    g_lua.bindScriptMethod<ScheduledEvent>("remainingTicks", &ScheduledEvent::remainingTicks);
    g_lua.bindScriptMethod<ScheduledEvent>("delay", &ScheduledEvent::delay);
    g_lua.bindScriptMethod<ScheduledEvent>("cyclesExecuted", &ScheduledEvent::cyclesExecuted);
    g_lua.bindScriptMethod<ScheduledEvent>("maxCycles", &ScheduledEvent::maxCycles);
}
