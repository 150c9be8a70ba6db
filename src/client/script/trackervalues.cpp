// Pushes of the party analyzer's records.
#include "client/script/trackervalues.h"

#include "client/script/recordfields.h"
#include "script/luainterface.h"

// The four totals go through setWide because they are 64-bit amounts; the id and the highlight
// mark fit the ordinary set.
int pushScriptValue(const PartyMemberEntry& entry)
{
    g_lua.createTable(0, 6);
    recordfield::set("memberID", entry.memberID);
    recordfield::set("highlight", entry.highlight);
    recordfield::setWide("loot", entry.loot);
    recordfield::setWide("supply", entry.supply);
    recordfield::setWide("damage", entry.damage);
    recordfield::setWide("healing", entry.healing);
    return 1;
}

// memberID appears here and in PartyMemberEntry, which lets a script match a name to its totals
// across the two lists.
int pushScriptValue(const PartyMemberName& entry)
{
    g_lua.createTable(0, 2);
    recordfield::set("memberID", entry.memberID);
    recordfield::set("memberName", entry.memberName);
    return 1;
}
