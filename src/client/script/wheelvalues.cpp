// Pushes of the wheel window's record.
#include "client/script/wheelvalues.h"

#include "client/script/recordfields.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

int pushScriptValue(const WheelGem& gem)
{
    g_lua.createTable(0, 7);
    recordfield::set("gemID", gem.gemID);
    recordfield::set("locked", gem.locked);
    recordfield::set("gemDomain", gem.gemDomain);
    recordfield::set("gemType", gem.gemType);
    recordfield::set("lesserBonus", gem.lesserBonus);
    recordfield::set("regularBonus", gem.regularBonus);
    recordfield::set("supremeBonus", gem.supremeBonus);
    return 1;
}

// Pushes the members side by side with no table around them, so their order here is the order of
// the event's arguments. After the six values onDestinyWheel passes first, they fill places 7 to
// 13. An empty record is still pushed member by member, which keeps those places in the form
// without a view.
int pushScriptValue(const WheelGemData& data)
{
    // Adds up what each writer reports, so the returned count matches what is really on the stack.
    int pushed = pushScriptValue(data.pointInvested);
    pushed += pushScriptValue(data.scrolls);
    pushed += pushScriptValue(data.activeGems);
    pushed += pushScriptValue(data.revealedGems);
    pushed += pushScriptValue(data.basicUpgraded);
    pushed += pushScriptValue(data.supremeUpgraded);
    pushed += pushScriptValue(data.last);
    return pushed;
}
