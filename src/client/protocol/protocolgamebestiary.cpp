// Bestiary, charm and bosstiary messages: the races and their overviews, one monster's data, the
// charms, the boss list, the boss slots, boss cooldowns and the cyclopedia tracker. Nothing of them is
// kept: each message becomes records read whole and then one event for the scripts. Every version
// test here compares the client version.
#include "client/protocol/protocolgame.h"

#include <tuple>
#include <vector>

#include "client/game/bestiaryrecords.h"
#include "client/game/game.h"
#include "client/script/bestiaryvalues.h"
#include "net/inputmessage.h"
#include "script/luainterface.h"
#include "client/script/trackerevents.h"
#include "client/script/characterevents.h"

namespace {

// Decodes bestiary and boss messages strictly in wire order: nothing marks where a field begins,
// so a value the client has no use for must still be read, or everything after it shifts. Version
// thresholds and flags read earlier in the same message decide which fields come next. getCharm
// and getBossSlot read the blocks that repeat inside the charm and boss slot messages. Results go
// straight to a gameevents call, except that a single monster's data passes through g_game and
// parseBosstiaryInfo reports nothing.
constexpr uint16_t kClientTrackerFlags = 1320;
constexpr uint16_t kClientAnimusMastery = 1340;
// Gates two things: the layout of the charm message, and the charm block that ends a monster's
// data, which is read only below this version.
constexpr uint16_t kClientNewCharms = 1410;
constexpr uint16_t kClientOccurrenceTrailer = 1530;
constexpr int kBosstiaryInfoValues = 18;

uint16_t client() { return g_game.getClientVersion(); }

// A boss slot: unlocked flag and boss id, then the slot's content when there is a boss in it.
void getBossSlot(InputMessage& msg, bool& unlocked, uint32_t& bossId, std::optional<BosstiarySlotEntry>& entry)
{
    unlocked = msg.getU8() != 0;
    bossId = msg.getU32();
    // The id is on the wire even for a locked slot, so both reads come before this test. A slot
    // without content takes 5 bytes, one with a boss 19, and the optional stays as the caller
    // passed it when there is none.
    if (!unlocked || bossId == 0)
        return;
    BosstiarySlotEntry& slot = entry.emplace();
    slot.bossRace = msg.getU8();
    slot.killCount = msg.getU32();
    slot.lootBonus = msg.getU16();
    slot.killBonus = msg.getU8();
    slot.bossRaceRepeat = msg.getU8();
    slot.removePrice = msg.getU32();
    slot.inactive = msg.getU8();
}

CharmEntry getCharm(InputMessage& msg)
{
    CharmEntry charm;
    charm.id = msg.getU8();
    if (client() >= kClientNewCharms) {
        charm.tier = msg.getU8();
        charm.unlocked = msg.getU8() == 1;
        // In this layout a locked charm ends after 3 bytes and an unlocked one after 9.
        if (charm.unlocked) {
            charm.asignedStatus = true;
            charm.raceId = msg.getU16();
            charm.removeRuneCost = msg.getU32();
        }
        return charm;
    }
    charm.name = msg.getString();
    charm.description = msg.getString();
    msg.getU8();
    charm.unlockPrice = msg.getU16();
    charm.unlocked = msg.getU8() == 1;
    // The older layout sends no tier, so it is derived from the unlocked flag: 1 or 0.
    charm.tier = charm.unlocked ? 1 : 0;
    if (!charm.unlocked) {
        // A locked charm still has a byte where an unlocked one has its assigned flag; leaving it
        // unread would make it the next charm's id.
        msg.getU8();
        return charm;
    }
    if (msg.getU8() != 0) {
        charm.asignedStatus = true;
        charm.raceId = msg.getU16();
        charm.removeRuneCost = msg.getU32();
    }
    return charm;
}

} // namespace

void ProtocolGame::parseBestiaryRaces(InputMessage& msg)
{
    std::vector<BestiaryRace> races;
    const uint16_t count = msg.getU16();
    for (uint16_t i = 0; i < count; ++i) {
        BestiaryRace& race = races.emplace_back();
        // The wire carries no race number: the position in the list is the number, starting at 0.
        race.race = static_cast<uint8_t>(i);
        race.bestClass = msg.getString();
        race.count = msg.getU16();
        race.unlockedCount = msg.getU16();
    }
    gameevents::onParseBestiaryRaces(races);
}

void ProtocolGame::parseBestiaryOverview(InputMessage& msg)
{
    const std::string name = msg.getString();
    std::vector<BestiaryOverviewMonster> monsters;
    const uint16_t count = msg.getU16();
    for (uint16_t i = 0; i < count; ++i) {
        BestiaryOverviewMonster& monster = monsters.emplace_back();
        monster.id = msg.getU16();
        // Sent for every monster, unlike the second dropped byte, which comes only with an
        // occurrence. From 1530 on, a monster at level 0 takes 6 bytes and one at a higher level
        // 8.
        if (client() >= kClientOccurrenceTrailer)
            msg.getU8();
        monster.currentLevel = msg.getU8();
        if (monster.currentLevel != 0) {
            monster.occurrence = msg.getU8();
            if (client() >= kClientOccurrenceTrailer)
                msg.getU8();
        }
        // Outside the level test: the bonus is sent for level 0 as well.
        if (client() >= kClientAnimusMastery)
            monster.creatureAnimusMasteryBonus = msg.getU16();
    }
    const uint16_t animusMasteryPoints = client() >= kClientAnimusMastery ? msg.getU16() : 0;
    gameevents::onParseBestiaryOverview(name, monsters, animusMasteryPoints);
}

void ProtocolGame::parseBestiaryMonsterData(InputMessage& msg)
{
    BestiaryMonsterData data;
    data.id = msg.getU16();
    data.className = msg.getString();
    data.currentLevel = msg.getU8();
    if (client() >= kClientAnimusMastery) {
        data.AnimusMasteryBonus = msg.getU16();
        data.AnimusMasteryPoints = msg.getU16();
    }
    data.killCounter = msg.getU32();
    data.thirdDifficulty = msg.getU16();
    data.secondUnlock = msg.getU16();
    data.lastProgressKillCount = msg.getU16();
    data.difficulty = msg.getU8();

    // A race not yet seen carries nothing more from this version on.
    if (client() < kClientOccurrenceTrailer || data.currentLevel != 0) {
        // Older clients get here at level 0 too, since for them the occurrence and the loot list
        // are always sent.
        data.ocorrence = msg.getU8();
        if (client() >= kClientOccurrenceTrailer)
            msg.getU8();

        const uint8_t lootCount = msg.getU8();
        for (uint8_t i = 0; i < lootCount; ++i) {
            BestiaryLootEntry& entry = data.loot.emplace_back();
            entry.itemId = msg.getU16();
            entry.diffculty = msg.getU8();
            entry.specialEvent = msg.getU8();
            // An entry with item id 0 ends here, without name or amount, but keeps its place in
            // the loot list.
            if (entry.itemId != 0) {
                entry.name = msg.getString();
                entry.amount = msg.getU8();
            }
        }

        // The level tests add up: level 1 brings only the loot, 2 adds these values, 3 also the
        // elements and the location, and 4 the charm block on clients below 1410.
        if (data.currentLevel > 1) {
            data.charmValue = msg.getU16();
            data.attackMode = msg.getU8();
            msg.getU8();
            data.maxHealth = msg.getU32();
            data.experience = msg.getU32();
            data.speed = msg.getU16();
            data.armor = msg.getU16();
            data.mitigation = msg.getDouble();
        }

        if (data.currentLevel > 2) {
            const uint8_t elements = msg.getU8();
            for (uint8_t i = 0; i < elements; ++i) {
                const uint8_t element = msg.getU8();
                // Keyed by the element byte, so if an element comes twice the later value stands.
                data.combat[element] = msg.getU16();
            }
            // The number only tells whether a location string follows; its value is not kept.
            if (msg.getU16() != 0)
                data.location = msg.getString();
        }

        if (client() < kClientNewCharms && data.currentLevel > 3) {
            // Read only to get past it, as nothing here reaches the record. The flag comes before
            // the dropped byte but decides about the four bytes after it, so it has to be
            // remembered.
            const bool hasCharm = msg.getU8() != 0;
            msg.getU8();
            if (hasCharm)
                msg.getU32();
        }
    }
    g_game.processUpdateBestiaryMonsterData(data);
}

void ProtocolGame::parseBestiaryCharmsData(InputMessage& msg)
{
    BestiaryCharmsData data;
    const bool newCharms = client() >= kClientNewCharms;
    // Only one of the two fields is on the wire, with a different width; the other keeps the
    // record's default.
    if (newCharms)
        data.resetAllCharmsCost = msg.getU64();
    else
        data.points = msg.getU32();

    const uint8_t count = msg.getU8();
    for (uint8_t i = 0; i < count; ++i)
        data.charms.push_back(getCharm(msg));

    // The byte is there on every version and must be read, though only the newer layout gives it a
    // meaning here.
    const uint8_t slots = msg.getU8();
    if (newCharms)
        data.availableCharmSlots = slots;

    const uint16_t finished = msg.getU16();
    // Ids are four bytes wide in the newer layout and two in the older, but are stored as 16 bits
    // either way.
    for (uint16_t i = 0; i < finished; ++i)
        data.finishedMonsters.push_back(newCharms ? static_cast<uint16_t>(msg.getU32()) : msg.getU16());
    gameevents::onUpdateBestiaryCharmsData(data);
}

void ProtocolGame::parseSendBosstiary(InputMessage& msg)
{
    std::vector<BosstiaryData> bosses;
    const uint16_t count = msg.getU16();
    for (uint16_t i = 0; i < count; ++i) {
        BosstiaryData& boss = bosses.emplace_back();
        boss.raceId = msg.getU32();
        boss.category = msg.getU8();
        boss.kills = msg.getU32();
        msg.getU8();
        // Makes an entry 11 bytes long instead of 10.
        if (client() >= kClientTrackerFlags)
            boss.isTrackerActived = msg.getU8();
    }
    gameevents::onParseSendBosstiary(bosses);
}

void ProtocolGame::parseBosstiarySlots(InputMessage& msg)
{
    BosstiarySlotsData data;
    data.playerPoints = msg.getU32();
    data.totalPointsNextBonus = msg.getU32();
    data.currentBonus = msg.getU16();
    data.nextBonus = msg.getU16();
    // Slots vary in length, so each can be found only by reading the one before it; the order of
    // these three calls is the wire order.
    getBossSlot(msg, data.isSlotOneUnlocked, data.bossIdSlotOne, data.slotOneData);
    getBossSlot(msg, data.isSlotTwoUnlocked, data.bossIdSlotTwo, data.slotTwoData);
    getBossSlot(msg, data.isTodaySlotUnlocked, data.boostedBossId, data.todaySlotData);
    data.bossesUnlocked = msg.getU8() != 0;
    if (data.bossesUnlocked) {
        const uint16_t count = msg.getU16();
        for (uint16_t i = 0; i < count; ++i) {
            // Read in its own statement because C++ leaves the evaluation order of function
            // arguments open; two reads in one call could swap id and category byte.
            const uint32_t bossId = msg.getU32();
            data.bossesUnlockedData.emplace_back(bossId, msg.getU8());
        }
    }
    gameevents::onParseBosstiarySlots(data);
}

void ProtocolGame::parseBosstiaryInfo(InputMessage& msg)
{
    // Takes 36 bytes off the message so that whatever follows is read from the right place.
    for (int i = 0; i < kBosstiaryInfoValues; ++i)
        msg.getU16();
}

void ProtocolGame::parseBossCooldown(InputMessage& msg)
{
    std::vector<BossCooldownEntry> cooldowns;
    const uint16_t count = msg.getU16();
    for (uint16_t i = 0; i < count; ++i) {
        BossCooldownEntry& entry = cooldowns.emplace_back();
        entry.bossRaceId = msg.getU32();
        entry.cooldownTime = msg.getU64();
    }
    gameevents::onBossCooldown(cooldowns);
}

void ProtocolGame::parseCyclopediaTracker(InputMessage& msg)
{
    // Older clients get no type byte, and the scripts then see type 0.
    const uint8_t type = client() >= kClientTrackerFlags ? msg.getU8() : 0;
    std::vector<std::tuple<uint16_t, uint32_t, uint16_t, uint16_t, uint16_t, uint8_t>> entries;
    const uint8_t count = msg.getU8();
    for (uint8_t i = 0; i < count; ++i) {
        const uint16_t first = msg.getU16();
        const uint32_t second = msg.getU32();
        const uint16_t third = msg.getU16();
        const uint16_t fourth = msg.getU16();
        const uint16_t fifth = msg.getU16();
        // The only read among the arguments; the other five are done above so that their order is
        // fixed.
        entries.emplace_back(first, second, third, fourth, fifth, msg.getU8());
    }
    gameevents::onParseCyclopediaTracker(type, entries);
}
