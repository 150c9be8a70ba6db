// Pushes of the session's records.
#include "client/script/gamevalues.h"

#include <string>

#include "client/script/worldvalues.h"
#include "client/world/item.h"
#include "script/luainterface.h"

namespace {

void setNumberField(const char* key, double value)
{
    g_lua.pushNumber(value);
    g_lua.setField(-2, key);
}

// Counters the server sends as u32 that scripts read as signed 32-bit numbers (all ones is -1).
void setSignedField(const char* key, uint32_t value)
{
    g_lua.pushInteger(static_cast<int32_t>(value));
    g_lua.setField(-2, key);
}

void setStringField(const char* key, const std::string& value)
{
    g_lua.pushString(value);
    g_lua.setField(-2, key);
}

void setDescriptionsField(const char* key, const std::vector<DescriptionPair>& descriptions)
{
    g_lua.createTable(static_cast<int>(descriptions.size()), 0);
    int index = 0;
    for (const DescriptionPair& pair : descriptions) {
        g_lua.createTable(0, 2);
        setStringField("key", pair.key);
        setStringField("value", pair.value);
        g_lua.rawSeti(++index);
    }
    g_lua.setField(-2, key);
}

void pushItemDetail(const ItemDetailData& data, const char* typeKey, bool withId)
{
    g_lua.createTable(0, 6);
    setNumberField(typeKey, data.inspectionType);
    if (withId) {
        g_lua.pushInteger(data.creatureId);
        g_lua.setField(-2, "creatureId");
    }
    setStringField("name", data.name);
    pushScriptValue(data.item);
    g_lua.setField(-2, "item");
    pushScriptValue(data.imbuements);
    g_lua.setField(-2, "imbuements");
    setDescriptionsField("descriptions", data.descriptions);
}

constexpr int kCharmLevel = 1;
constexpr int kCombatLevel = 2;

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

int pushScriptValue(const VipEntry& entry)
{
    g_lua.createTable(6, 0);
    int i = 0;
    pushScriptValue(entry.name);
    g_lua.rawSeti(++i);
    pushScriptValue(entry.status);
    g_lua.rawSeti(++i);
    pushScriptValue(entry.description);
    g_lua.rawSeti(++i);
    pushScriptValue(entry.iconId);
    g_lua.rawSeti(++i);
    pushScriptValue(entry.notifyLogin);
    g_lua.rawSeti(++i);
    pushScriptValue(entry.groupIds);
    g_lua.rawSeti(++i);
    return 1;
}

int pushScriptValue(const BestiaryMonsterData& data)
{
    g_lua.createTable(0, 21);
    setNumberField("id", data.id);
    setStringField("class", data.className);
    setNumberField("currentLevel", data.currentLevel);
    setNumberField("AnimusMasteryPoints", data.AnimusMasteryPoints);
    setNumberField("AnimusMasteryBonus", data.AnimusMasteryBonus);
    setSignedField("killCounter", data.killCounter);
    setNumberField("thirdDifficulty", data.thirdDifficulty);
    setNumberField("secondUnlock", data.secondUnlock);
    setNumberField("lastProgressKillCount", data.lastProgressKillCount);
    setNumberField("difficulty", data.difficulty);
    setNumberField("ocorrence", data.ocorrence);

    g_lua.createTable(static_cast<int>(data.loot.size()), 0);
    int index = 0;
    for (const BestiaryLootEntry& entry : data.loot) {
        g_lua.createTable(0, 5);
        setNumberField("itemId", entry.itemId);
        setNumberField("diffculty", entry.diffculty);
        setNumberField("specialEvent", entry.specialEvent);
        setStringField("name", entry.name);
        setNumberField("amount", entry.amount);
        g_lua.rawSeti(++index);
    }
    g_lua.setField(-2, "loot");

    if (data.currentLevel > kCharmLevel) {
        setNumberField("charmValue", data.charmValue);
        setNumberField("attackMode", data.attackMode);
        setSignedField("maxHealth", data.maxHealth);
        setSignedField("experience", data.experience);
        setNumberField("speed", data.speed);
        setNumberField("armor", data.armor);
        setNumberField("mitigation", data.mitigation);
    }
    if (data.currentLevel > kCombatLevel) {
        g_lua.createTable(0, static_cast<int>(data.combat.size()));
        for (const auto& [element, value] : data.combat) {
            g_lua.pushInteger(value);
            g_lua.rawSeti(element + 1);
        }
        g_lua.setField(-2, "combat");
        setStringField("location", data.location);
    }
    return 1;
}

int pushScriptValue(const ItemDetailData& data)
{
    pushItemDetail(data, "inspectionType", true);
    return 1;
}

int pushScriptValue(const CharacterInspectionData& data)
{
    g_lua.createTable(0, 6);
    setNumberField("inspectionType", data.inspectionType);
    g_lua.pushInteger(data.creatureId);
    g_lua.setField(-2, "creatureId");
    g_lua.createTable(static_cast<int>(data.inventoryItems.size()), 0);
    int index = 0;
    for (const ItemDetailData& entry : data.inventoryItems) {
        pushItemDetail(entry, "slot", false);
        g_lua.rawSeti(++index);
    }
    g_lua.setField(-2, "inventoryItems");
    setStringField("playerName", data.playerName);
    pushScriptValue(data.outfit);
    g_lua.setField(-2, "outfit");
    setDescriptionsField("playerDescriptions", data.playerDescriptions);
    return 1;
}
