// Pushes of the path flood's entries.
#include "client/script/pathvalues.h"

// Writes a flood entry as an array that scripts index by number, so these four positions must stay
// fixed.
int pushScriptValue(const PathFloodEntry& entry)
{
    g_lua.createTable(4, 0);
    g_lua.pushInteger(entry.cost);
    g_lua.rawSeti(1);
    g_lua.pushInteger(entry.steps);
    g_lua.rawSeti(2);
    g_lua.pushInteger(entry.direction);
    g_lua.rawSeti(3);
    g_lua.pushString(entry.parent);
    g_lua.rawSeti(4);
    return 1;
}
