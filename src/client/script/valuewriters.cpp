// The client's value writers.
#include "client/script/valuewriters.h"

// Only the table is left on the stack, hence the returned count of 1.
int pushScriptValue(const Light& light)
{
    g_lua.createTable(0, 2);
    g_lua.pushInteger(light.color);
    g_lua.setField(-2, "color");
    g_lua.pushInteger(light.intensity);
    g_lua.setField(-2, "intensity");
    return 1;
}
