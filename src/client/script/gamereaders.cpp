// Readers of the game requests' lenient lists and maps.
#include "client/script/gamereaders.h"

namespace gamescript {

bool luavalue_cast(int index, DirectionList& list)
{
    index = luabinder::absoluteIndex(index);
    list.directions.clear();
    if (!g_lua.isTable(index))
        return false;
    luabinder::forEachTableEntry(index, [&list] {
        int64_t direction = 0;
        if (luabinder::readInteger(-1, direction))
            list.directions.push_back(static_cast<uint8_t>(direction));
        return true;
    });
    return true;
}

bool luavalue_cast(int index, RewardChoices& choices)
{
    index = luabinder::absoluteIndex(index);
    choices.entries.clear();
    if (!g_lua.isTable(index))
        return false;
    luabinder::forEachTableEntry(index, [&choices] {
        int64_t count = 0;
        if (!luabinder::readInteger(-1, count))
            return true;
        // The key is read from a copy: a conversion must not change the key the traversal goes on from.
        int64_t itemId = 0;
        g_lua.pushValue(-2);
        const bool keyRead = luabinder::readInteger(-1, itemId);
        g_lua.pop();
        if (keyRead)
            choices.entries[static_cast<uint16_t>(itemId)] = static_cast<uint8_t>(count);
        return true;
    });
    return true;
}

} // namespace gamescript
