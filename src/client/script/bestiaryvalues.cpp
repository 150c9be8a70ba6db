// Pushes of the bestiary's, the charms' and the bosstiary's records.
#include "client/script/bestiaryvalues.h"

#include "client/script/recordfields.h"

using namespace recordfield;

// Like each push here, leaves one new table on the Lua stack and returns 1, the number of values
// pushed.
int pushScriptValue(const BestiaryRace& race)
{
    // Room for four keyed fields and no array part. The number is a size hint, to be kept in step
    // with the fields below.
    g_lua.createTable(0, 4);
    set("race", race.race);
    set("bestClass", race.bestClass);
    set("count", race.count);
    set("unlockedCount", race.unlockedCount);
    return 1;
}

int pushScriptValue(const BestiaryOverviewMonster& monster)
{
    g_lua.createTable(0, 4);
    set("id", monster.id);
    set("currentLevel", monster.currentLevel);
    set("occurrence", monster.occurrence);
    set("creatureAnimusMasteryBonus", monster.creatureAnimusMasteryBonus);
    return 1;
}

// The key strings are what scripts index by, so a key renamed here reads as nil in a script that
// still uses the old one.
int pushScriptValue(const CharmEntry& charm)
{
    g_lua.createTable(0, 10);
    set("id", charm.id);
    set("name", charm.name);
    set("description", charm.description);
    set("unlockPrice", charm.unlockPrice);
    set("unlocked", charm.unlocked);
    set("asignedStatus", charm.asignedStatus);
    set("raceId", charm.raceId);
    setSigned("removeRuneCost", charm.removeRuneCost);
    set("availableCharmSlots", charm.availableCharmSlots);
    set("tier", charm.tier);
    return 1;
}

int pushScriptValue(const BestiaryCharmsData& data)
{
    g_lua.createTable(0, 5);
    set("points", data.points);
    setWide("resetAllCharmsCost", data.resetAllCharmsCost);
    set("availableCharmSlots", data.availableCharmSlots);
    set("charms", data.charms);
    set("finishedMonsters", data.finishedMonsters);
    return 1;
}

int pushScriptValue(const BosstiaryData& boss)
{
    g_lua.createTable(0, 4);
    setSigned("raceId", boss.raceId);
    set("category", boss.category);
    setSigned("kills", boss.kills);
    set("isTrackerActived", boss.isTrackerActived);
    return 1;
}

int pushScriptValue(const BosstiarySlotEntry& entry)
{
    g_lua.createTable(0, 7);
    set("bossRace", entry.bossRace);
    setSigned("killCount", entry.killCount);
    set("lootBonus", entry.lootBonus);
    set("killBonus", entry.killBonus);
    set("bossRaceRepeat", entry.bossRaceRepeat);
    setSigned("removePrice", entry.removePrice);
    set("inactive", entry.inactive);
    return 1;
}

namespace {

// An empty slot writes no key at all, so a script sees nil rather than a table of zeros.
void setSlot(const char* key, const std::optional<BosstiarySlotEntry>& entry)
{
    if (entry)
        set(key, *entry);
}

} // namespace

int pushScriptValue(const BosstiarySlotsData& data)
{
    // Fifteen counts the three optional slot tables too; with all of them empty, twelve keys are
    // set.
    g_lua.createTable(0, 15);
    setSigned("playerPoints", data.playerPoints);
    setSigned("totalPointsNextBonus", data.totalPointsNextBonus);
    set("currentBonus", data.currentBonus);
    set("nextBonus", data.nextBonus);
    set("isSlotOneUnlocked", data.isSlotOneUnlocked);
    setSigned("bossIdSlotOne", data.bossIdSlotOne);
    // Depends only on whether the entry is present, not on the unlocked flag, which is written
    // either way. Scripts need to test the entry itself for nil.
    setSlot("slotOneData", data.slotOneData);
    set("isSlotTwoUnlocked", data.isSlotTwoUnlocked);
    set("bossIdSlotTwo", data.bossIdSlotTwo);
    setSlot("slotTwoData", data.slotTwoData);
    set("isTodaySlotUnlocked", data.isTodaySlotUnlocked);
    set("boostedBossId", data.boostedBossId);
    setSlot("todaySlotData", data.todaySlotData);
    set("bossesUnlocked", data.bossesUnlocked);
    // The list now lies above the record's table on the stack, and each boss's table goes on top
    // of the list in turn.
    g_lua.createTable(static_cast<int>(data.bossesUnlockedData.size()), 0);
    int index = 0;
    for (const auto& [bossId, bossRace] : data.bossesUnlockedData) {
        g_lua.createTable(0, 2);
        setSigned("bossId", bossId);
        set("bossRace", bossRace);
        // Lua arrays start at 1, hence the increment before use: two bosses land at 1 and 2.
        // Storing an entry takes it off the stack, which leaves the list on top for the next one.
        g_lua.rawSeti(++index);
    }
    // With the list on top, -2 is the record's table. Storing the list pops it and leaves the
    // record as the single result. With no bosses the field is an empty table, not nil.
    g_lua.setField(-2, "bossesUnlockedData");
    return 1;
}

// Has no optional part: both fields are written on every call.
int pushScriptValue(const BossCooldownEntry& entry)
{
    g_lua.createTable(0, 2);
    setSigned("bossRaceId", entry.bossRaceId);
    setWide("cooldownTime", entry.cooldownTime);
    return 1;
}
