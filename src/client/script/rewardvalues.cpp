// Pushes of the reward wall's and the blessings dialog's records.
#include "client/script/rewardvalues.h"

#include "client/script/recordfields.h"
#include "script/luainterface.h"

using recordfield::set;

// Turns the reward and blessing records into keyed Lua tables. Each overload creates a table, lets
// recordfield::set push and store one field at a time, and returns 1 for the table it leaves on
// the stack. Nested records and lists take the same path, because set calls pushScriptValue for
// whatever type the field has, so a new field type needs an overload of its own.
int pushScriptValue(const DailyRewardSelectable& item)
{
    // The second argument only reserves room for keyed fields; a count that is too low costs a
    // resize, not a lost field.
    g_lua.createTable(0, 3);
    set("itemId", item.itemId);
    set("name", item.name);
    set("weight", item.weight);
    return 1;
}

int pushScriptValue(const DailyRewardBundleItem& item)
{
    g_lua.createTable(0, 4);
    set("bundleType", item.bundleType);
    set("itemId", item.itemId);
    set("name", item.name);
    set("count", item.count);
    return 1;
}

// While set stores a list, this table waits directly beneath it on the stack, so each nested push
// must leave exactly one value.
int pushScriptValue(const DailyRewardItems& items)
{
    g_lua.createTable(0, 4);
    set("redeemMode", items.redeemMode);
    set("itemsToSelect", items.itemsToSelect);
    set("selectableItems", items.selectableItems);
    set("bundleItems", items.bundleItems);
    return 1;
}

int pushScriptValue(const DailyRewardBonus& bonus)
{
    g_lua.createTable(0, 2);
    set("name", bonus.name);
    set("id", bonus.id);
    return 1;
}

// The keys are what scripts look up, so renaming a struct member is harmless only while the string
// stays the same.
int pushScriptValue(const DailyRewardData& data)
{
    g_lua.createTable(0, 5);
    set("days", data.days);
    set("freeRewards", data.freeRewards);
    set("premiumRewards", data.premiumRewards);
    set("bonuses", data.bonuses);
    set("maxUnlockableDragons", data.maxUnlockableDragons);
    return 1;
}

int pushScriptValue(const BlessEntry& entry)
{
    g_lua.createTable(0, 3);
    set("blessBitwise", entry.blessBitwise);
    set("playerBlessCount", entry.playerBlessCount);
    set("store", entry.store);
    return 1;
}

int pushScriptValue(const BlessLogEntry& entry)
{
    g_lua.createTable(0, 3);
    set("timestamp", entry.timestamp);
    set("colorMessage", entry.colorMessage);
    set("historyMessage", entry.historyMessage);
    return 1;
}

// Fields are written without conditions, so scripts find all twelve keys.
int pushScriptValue(const BlessDialogData& data)
{
    g_lua.createTable(0, 12);
    set("totalBless", data.totalBless);
    set("blesses", data.blesses);
    set("premium", data.premium);
    set("promotion", data.promotion);
    set("pvpMinXpLoss", data.pvpMinXpLoss);
    set("pvpMaxXpLoss", data.pvpMaxXpLoss);
    set("pveExpLoss", data.pveExpLoss);
    set("equipPvpLoss", data.equipPvpLoss);
    set("equipPveLoss", data.equipPveLoss);
    set("skull", data.skull);
    set("aol", data.aol);
    set("logs", data.logs);
    return 1;
}
