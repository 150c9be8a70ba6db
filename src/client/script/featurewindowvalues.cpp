// Pushes of the task board, forge and imbuing records.
#include "client/script/featurewindowvalues.h"

#include "client/script/worldvalues.h"
#include "client/world/item.h"
#include "script/luainterface.h"

namespace {

// Stores one value under a key of the table on top of the stack, and leaves that table on top
// again. The value's push must leave exactly one item; with more, the index below would no longer
// point at the table.
template<class T>
void setField(const char* key, const T& value)
{
    // The call is resolved per type. Records are found when the template is used, but numbers and
    // booleans only match overloads declared above this point, so the includes have to stay before
    // it.
    pushScriptValue(value);
    // After the push the value is at -1 and the table at -2; storing removes the value.
    g_lua.setField(-2, key);
}

} // namespace

namespace {

// Takes done as a parameter instead of reading entry.done, because the list form below works that
// flag out itself. Both forms share these six keys, so scripts see no difference between them.
void pushSoulseal(const SoulsealEntry& entry, bool done)
{
    g_lua.createTable(0, 6);
    setField("name", entry.name);
    setField("raceId", entry.raceId);
    setField("soulsealPoints", entry.soulsealPoints);
    setField("category", entry.category);
    setField("done", done);
    setField("outfit", entry.outfit);
}

} // namespace

int pushScriptValue(const SoulsealEntry& entry)
{
    pushSoulseal(entry, entry.done);
    return 1;
}

int pushScriptValue(const SoulsealList& list)
{
    g_lua.createTable(static_cast<int>(list.size()), 0);
    int index = 0;
    // base may be null, in which case the loop does not run and the array begins with the others.
    // The test comes first in the condition so that entries is never reached through a null base.
    for (size_t i = 0; list.base && i < list.base->entries.size(); ++i) {
        // The list's own isDone(i) decides here; the done field stored in the base entry is not
        // consulted.
        pushSoulseal(list.base->entries[i], list.isDone(i));
        // Lua arrays start at 1, hence the increment before use. The counter carries on into the
        // next loop: with 3 base entries and 2 others, the base fills 1 to 3 and the others 4 and
        // 5, without a gap.
        g_lua.rawSeti(++index);
    }
    for (const SoulsealEntry& entry : list.others) {
        // Entries in others count as done whatever their own flag says.
        pushSoulseal(entry, true);
        g_lua.rawSeti(++index);
    }
    return 1;
}

int pushScriptValue(const ForgeItemEntry& entry)
{
    g_lua.createTable(0, 3);
    setField("id", entry.id);
    setField("tier", entry.tier);
    setField("count", entry.count);
    return 1;
}

int pushScriptValue(const ForgeTierPrice& price)
{
    g_lua.createTable(0, 2);
    setField("tier", price.tier);
    setField("price", price.price);
    return 1;
}

int pushScriptValue(const ForgeClassPrice& price)
{
    g_lua.createTable(0, 2);
    // tiers is pushed as a nested value, so a class's prices stay grouped under its classId.
    setField("classId", price.classId);
    setField("tiers", price.tiers);
    return 1;
}

int pushScriptValue(const ForgeFusionGrade& grade)
{
    g_lua.createTable(0, 2);
    setField("tier", grade.tier);
    setField("exaltedCores", grade.exaltedCores);
    return 1;
}

int pushScriptValue(const ForgeTransferEntry& entry)
{
    g_lua.createTable(0, 2);
    setField("donors", entry.donors);
    setField("receivers", entry.receivers);
    return 1;
}

int pushScriptValue(const ForgeConfigData& data)
{
    g_lua.createTable(0, 18);
    setField("classPrices", data.classPrices);
    setField("fusionGrades", data.fusionGrades);
    setField("convergenceFusionPrices", data.convergenceFusionPrices);
    setField("convergenceTransferPrices", data.convergenceTransferPrices);
    setField("dustPercent", data.dustPercent);
    setField("dustToSliver", data.dustToSliver);
    setField("sliverToCore", data.sliverToCore);
    setField("dustPercentUpgrade", data.dustPercentUpgrade);
    setField("maxDustLevel", data.maxDustLevel);
    setField("maxDustCap", data.maxDustCap);
    setField("normalDustFusion", data.normalDustFusion);
    // Without convergence the key is left out and not set to 0, so a script reads nil. The same
    // test guards the transfer key below, and the table then has 16 keys instead of 18.
    if (data.hasConvergence)
        setField("convergenceDustFusion", data.convergenceDustFusion);
    setField("normalDustTransfer", data.normalDustTransfer);
    if (data.hasConvergence)
        setField("convergenceDustTransfer", data.convergenceDustTransfer);
    setField("fusionChanceBase", data.fusionChanceBase);
    setField("fusionChanceImproved", data.fusionChanceImproved);
    setField("fusionReduceTierLoss", data.fusionReduceTierLoss);
    // Set in both cases, so scripts can test this boolean before they read the two optional keys.
    setField("hasConvergence", data.hasConvergence);
    return 1;
}

int pushScriptValue(const ForgeOpenData& data)
{
    g_lua.createTable(0, 5);
    setField("fusionItems", data.fusionItems);
    setField("convergenceFusion", data.convergenceFusion);
    setField("transfers", data.transfers);
    setField("convergenceTransfers", data.convergenceTransfers);
    setField("dustLevel", data.dustLevel);
    return 1;
}

int pushScriptValue(const ForgeResultData& data)
{
    g_lua.createTable(0, 9);
    setField("actionType", data.actionType);
    setField("convergence", data.convergence);
    setField("success", data.success);
    setField("leftItemId", data.leftItemId);
    setField("leftTier", data.leftTier);
    setField("rightItemId", data.rightItemId);
    setField("rightTier", data.rightTier);
    setField("bonus", data.bonus);
    setField("coreCount", data.coreCount);
    return 1;
}

int pushScriptValue(const ForgeHistoryEntry& entry)
{
    g_lua.createTable(0, 4);
    setField("createdAt", entry.createdAt);
    setField("actionType", entry.actionType);
    setField("description", entry.description);
    setField("bonus", entry.bonus);
    return 1;
}

int pushScriptValue(const Imbuement& imbuement)
{
    g_lua.createTable(0, 11);
    setField("id", imbuement.id);
    setField("name", imbuement.name);
    setField("description", imbuement.description);
    setField("group", imbuement.group);
    setField("imageId", imbuement.imageId);
    setField("duration", imbuement.duration);
    setField("premiumOnly", imbuement.premiumOnly);
    // From here the new array lies on top of the imbuement's table, so each store goes into the
    // array until it is attached below.
    g_lua.createTable(static_cast<int>(imbuement.sources.size()), 0);
    int index = 0;
    for (const auto& [item, description] : imbuement.sources) {
        // Each source gets its own small table, stored at 1, 2 and so on in the order of sources.
        g_lua.createTable(0, 2);
        setField("item", item);
        setField("description", description);
        g_lua.rawSeti(++index);
    }
    // Has to come after the loop: the array is on top again and the imbuement's table is just
    // under it, so this attaches the one to the other and lets the next setField calls reach the
    // outer table.
    g_lua.setField(-2, "sources");
    setField("cost", imbuement.cost);
    setField("successRate", imbuement.successRate);
    setField("protectionCost", imbuement.protectionCost);
    return 1;
}

int pushScriptValue(const ImbuementTrackerEntry& entry)
{
    g_lua.createTable(0, 4);
    setField("slot", entry.slot);
    setField("totalSlots", entry.totalSlots);
    setField("item", entry.item);
    // Room is reserved for keys and not for an array, because the filled slots may leave gaps.
    g_lua.createTable(0, static_cast<int>(entry.slots.size()));
    for (const auto& [index, slot] : entry.slots) {
        g_lua.createTable(0, 5);
        setField("id", slot.id);
        setField("name", slot.name);
        setField("iconId", slot.iconId);
        setField("duration", slot.duration);
        setField("state", slot.state);
        // Slots count from 0 in the record and from 1 in Lua. With slots 0 and 2 filled, the keys
        // are 1 and 3 and key 2 is nil, so a script should walk the table with pairs or up to
        // totalSlots instead of relying on its length.
        g_lua.rawSeti(index + 1);
    }
    g_lua.setField(-2, "slots");
    return 1;
}
