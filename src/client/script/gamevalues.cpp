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

int pushScriptValue(const NpcChatWindowData& data)
{
    g_lua.createTable(0, 2);
    g_lua.createTable(static_cast<int>(data.npcIds.size()), 0);
    int index = 0;
    for (const uint32_t id : data.npcIds) {
        g_lua.pushNumber(id);
        g_lua.rawSeti(++index);
    }
    g_lua.setField(-2, "npcIds");
    g_lua.createTable(static_cast<int>(data.buttons.size()), 0);
    index = 0;
    for (const NpcChatWindowButton& button : data.buttons) {
        g_lua.createTable(0, 2);
        setNumberField("id", button.id);
        g_lua.pushString(button.text);
        g_lua.setField(-2, "text");
        g_lua.rawSeti(++index);
    }
    g_lua.setField(-2, "buttons");
    return 1;
}
