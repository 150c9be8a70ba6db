// Push of the wheel's revealed gems.
#include "client/script/wheelvalues.h"

#include "client/script/recordfields.h"
#include "script/luainterface.h"

int pushScriptValue(const WheelGemData& gem)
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
