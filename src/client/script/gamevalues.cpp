// Pushes of the session's records.
#include "client/script/gamevalues.h"

#include "script/luainterface.h"

namespace {

void setNumberField(const char* key, double value)
{
    g_lua.pushNumber(value);
    g_lua.setField(-2, key);
}

} // namespace

int pushScriptValue(const UnjustifiedPoints& points)
{
    // Keys set in the order scripts list them.
    g_lua.createTable(0, 7);
    setNumberField("killsDay", points.killsDay);
    setNumberField("killsDayRemaining", points.killsDayRemaining);
    setNumberField("killsWeek", points.killsWeek);
    setNumberField("killsWeekRemaining", points.killsWeekRemaining);
    setNumberField("killsMonth", points.killsMonth);
    setNumberField("killsMonthRemaining", points.killsMonthRemaining);
    setNumberField("skullTime", points.skullTime);
    return 1;
}
