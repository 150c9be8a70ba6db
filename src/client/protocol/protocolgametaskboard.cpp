// The server's side of the task board (bounty tasks with their talismans and preferred list, weekly
// tasks, the hunting-task shop) and of the soulseal window. Nothing is kept: each message becomes
// the records the scripts show, with the values the client derives (flags, difficulties, talisman
// values, remaining days, the races of the static data).
#include "client/protocol/protocolgame.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "client/game/game.h"
#include "client/game/taskboard.h"
#include "client/script/featurewindowvalues.h"
#include "client/things/thingtypemanager.h"
#include "client/world/localplayer.h"
#include "core/walltime.h"
#include "net/inputmessage.h"
#include "script/luainterface.h"
#include "core/exception.h"
#include "client/script/trackerevents.h"

namespace {

// The soulseal message carries the player's list of race ids (else an older layout, dropped).
constexpr uint8_t kFeatureSoulsealList = 134;
// From this client version the fifth kind of 0xBB carries one more byte.
constexpr uint16_t kClientLongerKindFive = 1285;

constexpr uint8_t kBountySubtype = 0;
constexpr uint8_t kWeeklySubtype = 1;
constexpr uint8_t kShopSubtype = 2;

constexpr uint8_t kTalismanPaths = 4;
constexpr uint8_t kRewardPath = 3;
constexpr uint8_t kMaxRarity = 2;
constexpr uint8_t kExtraTaskSlots = 9;
constexpr uint8_t kTaskSlots = 6;
constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kMostRemainingDays = 255;

// Offer types of the hunting-task shop whose value is a look, and the one priced per purchase.
constexpr uint8_t kOfferOutfit = 1;
constexpr uint8_t kOfferOutfitAddons = 2;
constexpr uint8_t kOfferWithExtra = 3;
constexpr uint8_t kOfferSlot = 4;
constexpr uint8_t kStatusBought = 4;

uint32_t flag(bool value) { return value ? 1 : 0; }

// The server counts difficulties from 0; the window shows 1 to 4.
uint32_t interfaceDifficulty(uint8_t byte)
{
    const auto next = static_cast<uint8_t>(byte + 1);
    return std::clamp<uint32_t>(next, 1, 4);
}

// The bonus a talisman path gives at a level: three paths in steps of 0.5% up to 50%, the reward
// path in steps of 1% up to 100%, both halving their step past their first levels.
uint32_t talismanValue(uint32_t level, uint8_t path)
{
    if (level == 0)
        return 0;
    if (path == kRewardPath)
        return std::min<uint32_t>(level <= 20 ? level * 100 : (level + 20) * 50, 10000);
    return std::min<uint32_t>(level <= 26 ? (level + 4) * 50 : (level + 34) * 25, 5000);
}

uint32_t talismanCap(uint8_t path) { return path == kRewardPath ? 180 : 166; }

// Whole days, rounded up, until the end time; 0 once it has passed. Counted in 64 bits: an end time
// far ahead must give the most days, not wrap to a few.
uint32_t remainingDays(uint32_t endTime)
{
    const int64_t now = stdext::unixSeconds();
    if (endTime == 0 || endTime <= now)
        return 0;
    return static_cast<uint32_t>(std::min((endTime - now + kSecondsPerDay - 1) / kSecondsPerDay, kMostRemainingDays));
}

TaskBoardRecord readBountyTask(InputMessage& msg)
{
    const uint8_t taskIndex = msg.getU8();
    const uint16_t raceId = msg.getU16();
    const uint16_t totalKills = msg.getU16();
    const uint32_t rewardXp = msg.getU32();
    const uint8_t rewardPoints = msg.getU8();
    const uint16_t currentKills = msg.getU16();
    const uint8_t state = msg.getU8();
    const uint8_t rarity = msg.getU8();
    return {{"taskIndex", taskIndex},
            {"raceId", raceId},
            {"currentKills", currentKills},
            {"totalKills", totalKills},
            {"rewardXp", rewardXp},
            {"rewardPoints", rewardPoints},
            {"rewardReroll", 1},
            {"rarity", std::min(rarity, kMaxRarity)},
            {"isActive", flag(state == 1 || state == 2)},
            {"isCompleted", flag(state == 3)}};
}

TaskBoardRecord readTalismanPath(InputMessage& msg, uint8_t path)
{
    const uint8_t level = msg.getU8();
    msg.getU8();
    const uint8_t activeUpgrade = msg.getU8();
    const uint16_t upgradeCost = msg.getU16();
    const uint32_t next = level < talismanCap(path) && upgradeCost != 0 ? talismanValue(level + 1u, path) : 0;
    return {{"currentValue", talismanValue(level, path)},
            {"nextValue", next},
            {"upgradeCost", upgradeCost},
            {"isActiveUpgrade", activeUpgrade}};
}

uint32_t killTaskState(uint32_t current, uint32_t total) { return flag(total != 0 && current >= total); }

TaskHuntingShopEntry readShopOffer(InputMessage& msg, uint8_t position)
{
    const uint8_t offerType = msg.getU8();
    std::string title;
    std::string description;
    uint32_t price = 0;
    uint32_t lookType = 0;
    uint32_t lookAddons = 0;
    uint32_t itemId = 0;
    uint32_t currentPurchases = 0;
    uint32_t nextCost = 0;
    bool bought = false;
    if (offerType == kOfferSlot) {
        const uint16_t purchases = msg.getU16();
        const uint32_t cost = msg.getU32();
        const uint8_t status = msg.getU8();
        price = nextCost = cost;
        currentPurchases = purchases == 0 ? 0 : purchases - 1u;
        bought = status == kStatusBought || cost == 0;
    } else {
        title = msg.getString();
        description = msg.getString();
        const uint32_t value = msg.getU32();
        if (offerType == kOfferOutfitAddons)
            lookAddons = msg.getU8();
        if (offerType == kOfferWithExtra)
            msg.getU32();
        price = msg.getU32();
        bought = msg.getU8() == kStatusBought;
        if (offerType == kOfferOutfit || offerType == kOfferOutfitAddons)
            lookType = value;
        else
            itemId = value;
    }
    const auto text = [](uint32_t value) { return std::to_string(value); };
    return {{"id", text(position)},
            {"offerType", text(offerType)},
            {"title", title},
            {"description", description},
            {"price", text(price)},
            {"bought", text(flag(bought))},
            {"lookType", text(lookType)},
            {"lookAddons", text(lookAddons)},
            {"itemId", text(itemId)},
            {"maxPurchases", "0"},
            {"currentPurchases", text(currentPurchases)},
            {"nextCost", text(nextCost)}};
}

SoulsealEntry soulsealOf(const RaceType& race, uint16_t id, bool done)
{
    SoulsealEntry entry;
    entry.raceId = id;
    entry.done = done;
    entry.name = race.name.empty() ? std::to_string(id) : race.name;
    entry.outfit.setCategory(race.outfit.category);
    entry.outfit.setId(race.outfit.type);
    entry.outfit.setAuxId(race.outfit.auxType);
    entry.outfit.setAddons(race.outfit.addons);
    entry.outfit.setHead(race.outfit.head);
    entry.outfit.setBody(race.outfit.body);
    entry.outfit.setLegs(race.outfit.legs);
    entry.outfit.setFeet(race.outfit.feet);
    if (race.hasCategory) {
        entry.category = static_cast<uint8_t>(std::min<uint32_t>(race.category, UINT8_MAX));
        entry.soulsealPoints = static_cast<uint16_t>(std::min<uint64_t>(10 * (uint64_t{race.category} + 1), UINT16_MAX));
    }
    return entry;
}

// What the static data gives the soulseal window and the preferred list, built again only when the
// races change: three bytes of soulseal message would otherwise cost one entry per race.
struct RaceDerived
{
    uint64_t revision = 0;
    std::shared_ptr<const SoulsealBase> soulseals;
    // The first race of each id, for the player's ids that no soulseal entry took.
    std::unordered_map<uint32_t, size_t> firstRace;
    std::unordered_set<uint16_t> soulsealIds;
    std::vector<uint16_t> preferable;
};

const RaceDerived& raceDerived()
{
    static RaceDerived derived;
    if (derived.revision == g_things.getRacesRevision())
        return derived;
    const std::vector<RaceType>& races = g_things.getRaces();
    auto base = std::make_shared<SoulsealBase>();
    derived.firstRace.clear();
    derived.soulsealIds.clear();
    std::set<uint16_t> preferable;
    for (size_t i = 0; i < races.size(); ++i) {
        const RaceType& race = races[i];
        derived.firstRace.try_emplace(race.raceId, i);
        if (race.boss || race.raceId < 1 || race.raceId > UINT16_MAX)
            continue;
        const auto id = static_cast<uint16_t>(race.raceId);
        preferable.insert(id);
        if (!race.hasCategory)
            continue;
        base->entries.push_back(soulsealOf(race, id, false));
        base->firstOfId.push_back(derived.soulsealIds.insert(id).second);
    }
    derived.soulseals = std::move(base);
    derived.preferable.assign(preferable.begin(), preferable.end());
    derived.revision = g_things.getRacesRevision();
    return derived;
}

// Each ordinary race with a category in list order, done when the player has it; then the player's
// ids no such race took, in ascending id, from any race of that id or from none.
SoulsealList soulsealEntries(std::set<uint16_t> owned)
{
    const RaceDerived& derived = raceDerived();
    SoulsealList list(derived.soulseals);
    for (const uint16_t id : owned) {
        if (derived.soulsealIds.contains(id))
            continue;
        const auto race = derived.firstRace.find(id);
        list.others.push_back(
            soulsealOf(race == derived.firstRace.end() ? RaceType{} : g_things.getRaces()[race->second], id, true));
    }
    list.owned = std::move(owned);
    return list;
}

} // namespace

void ProtocolGame::parseTaskBoardData(InputMessage& msg)
{
    const uint8_t subtype = msg.getU8();
    switch (subtype) {
        case kBountySubtype:
            parseBountyTaskData(msg);
            return;
        case kWeeklySubtype:
            parseWeeklyTaskData(msg);
            return;
        case kShopSubtype:
            parseTaskHuntingShopData(msg);
            return;
        default:
            throw stdext::exception("[ProtocolGame::parseTaskBoardData] Unknown subtype {}", static_cast<int>(subtype));
    }
}

void ProtocolGame::parseBountyTaskData(InputMessage& msg)
{
    std::vector<TaskBoardRecord> tasks;
    const uint8_t taskCount = msg.getU8();
    for (uint8_t i = 0; i < taskCount; ++i)
        tasks.push_back(readBountyTask(msg));
    const uint8_t rerollPoints = msg.getU8();
    const uint8_t dailyClaim = msg.getU8();
    const uint8_t difficulty = msg.getU8();
    std::vector<TaskBoardRecord> talismans;
    for (uint8_t path = 0; path < kTalismanPaths; ++path)
        talismans.push_back(readTalismanPath(msg, path));
    std::vector<TaskBoardRecord> slots;
    const uint8_t slotCount = msg.getU8();
    for (uint32_t slot = 1; slot <= slotCount; ++slot) {
        const uint8_t unlocked = msg.getU8();
        const uint16_t preferred = msg.getU16();
        const uint16_t unwanted = msg.getU16();
        slots.push_back(
            {{"slot", slot}, {"locked", flag(unlocked == 0)}, {"preferred", preferred}, {"unwanted", unwanted}, {"price", 0}});
    }
    const TaskBoardRecord summary = {
        {"rerollPoints", rerollPoints}, {"claimDaily", flag(dailyClaim == 0)}, {"difficulty", interfaceDifficulty(difficulty)}};
    gameevents::onBountyTaskData(summary, tasks, talismans);
    // The ordinary races' ids the preferred list can name: no bosses, ids that fit the wire's u16.
    gameevents::onBountyPreferredData(slots, uint32_t{0}, raceDerived().preferable);
}

void ProtocolGame::parseWeeklyTaskData(InputMessage& msg)
{
    const uint16_t overallTotal = msg.getU16();
    const uint16_t overallCurrent = msg.getU16();
    std::vector<TaskBoardRecord> kills;
    if (overallTotal != 0 || overallCurrent != 0) {
        kills.push_back({{"raceId", 0},
                         {"current", overallCurrent},
                         {"total", overallTotal},
                         {"state", killTaskState(overallCurrent, overallTotal)}});
    }
    const uint8_t killCount = msg.getU8();
    for (uint8_t i = 0; i < killCount; ++i) {
        const uint16_t raceId = msg.getU16();
        const uint16_t total = msg.getU16();
        const uint16_t current = msg.getU16();
        kills.push_back({{"raceId", raceId}, {"current", current}, {"total", total}, {"state", killTaskState(current, total)}});
    }
    std::vector<TaskBoardRecord> deliveries;
    const uint8_t deliveryCount = msg.getU8();
    for (uint8_t i = 0; i < deliveryCount; ++i) {
        const uint8_t slotIndex = msg.getU8();
        const uint16_t itemId = msg.getU16();
        msg.getU8();
        msg.getU8();
        const uint32_t total = msg.getU32();
        const uint32_t current = msg.getU32();
        const uint8_t claimed = msg.getU8();
        deliveries.push_back({{"slotIndex", slotIndex},
                              {"itemId", itemId},
                              {"current", current},
                              {"total", total},
                              {"claimed", claimed},
                              {"state", flag(claimed != 0 || killTaskState(current, total) != 0)}});
    }
    const uint8_t difficulty = msg.getU8();
    const uint32_t maxExperience = msg.getU32();
    const uint32_t maxDeliveryExperience = msg.getU32();
    const uint8_t completedKills = msg.getU8();
    const uint8_t completedDeliveries = msg.getU8();
    const uint8_t progressFinished = msg.getU8();
    const uint8_t unlockedDifficulty = msg.getU8();
    const uint32_t endTime = msg.getU32();
    const uint8_t extraSlot = msg.getU8();
    const uint32_t pointsEarned = msg.getU32();
    const uint32_t soulsealsEarned = msg.getU32();

    // An empty board (a player who has no weekly tasks yet) has no difficulty.
    const bool anyTask = overallTotal != 0 || overallCurrent != 0 || killCount != 0 || deliveryCount != 0 ||
                         progressFinished != 0;
    // A script-made endpoint has no player: its level is 0.
    const uint16_t level = m_localPlayer ? m_localPlayer->getLevel() : 0;
    const TaskBoardRecord summary = {{"difficulty", anyTask ? interfaceDifficulty(difficulty) : 0},
                                     {"currentPlayerLevel", level},
                                     {"remainingDays", remainingDays(endTime)},
                                     {"totalTaskSlots", extraSlot != 0 ? kExtraTaskSlots : kTaskSlots},
                                     {"maxExperience", maxExperience},
                                     {"maxDeliveryExperience", maxDeliveryExperience},
                                     {"completedKillTasks", completedKills},
                                     {"completedDeliveryTasks", completedDeliveries},
                                     {"pointsEarned", pointsEarned},
                                     {"soulsealsEarned", soulsealsEarned},
                                     {"extraSlot", flag(extraSlot != 0)},
                                     {"unlockedDifficulty", interfaceDifficulty(unlockedDifficulty)},
                                     {"weeklyProgressFinished", progressFinished}};
    gameevents::onWeeklyTaskData(summary, kills, deliveries);
}

void ProtocolGame::parseTaskHuntingShopData(InputMessage& msg)
{
    std::vector<TaskHuntingShopEntry> offers;
    const uint8_t count = msg.getU8();
    for (uint8_t i = 0; i < count; ++i)
        offers.push_back(readShopOffer(msg, i));
    gameevents::onTaskHuntingShopData(offers);
}

void ProtocolGame::parseSoulsealsData(InputMessage& msg)
{
    if (!g_game.getFeature(kFeatureSoulsealList)) {
        const uint16_t first = msg.getU16();
        for (uint16_t i = 0; i < first; ++i) {
            msg.getU16();
            msg.getU8();
        }
        const uint8_t second = msg.getU8();
        for (uint8_t i = 0; i < second; ++i) {
            msg.getU8();
            msg.getU8();
            msg.getU16();
            msg.getU16();
            msg.getU16();
            msg.getU16();
        }
        return;
    }
    std::set<uint16_t> owned;
    const uint16_t count = msg.getU16();
    for (uint16_t i = 0; i < count; ++i) {
        if (const uint16_t id = msg.getU16(); id != 0)
            owned.insert(id);
    }
    m_pendingSoulseals = std::make_shared<SoulsealList>(soulsealEntries(std::move(owned)));
}

void ProtocolGame::raisePendingSoulseals()
{
    if (!m_pendingSoulseals)
        return;
    const std::shared_ptr<SoulsealList> list = std::move(m_pendingSoulseals);
    m_pendingSoulseals.reset();
    // A hook that ended the session after the list was read: nothing more reaches the ended session.
    if (isDisconnected())
        return;
    gameevents::onSoulsealsData(*list);
}

void ProtocolGame::skipOpcodeBB(InputMessage& msg)
{
    msg.getU8();
    switch (msg.getU8()) {
        case 0:
            msg.getU8();
            break;
        case 2:
        case 3: {
            const uint16_t count = msg.getU16();
            for (uint16_t i = 0; i < count; ++i) {
                msg.getU16();
                msg.getU8();
            }
            break;
        }
        case 4:
            msg.getU16();
            msg.getU8();
            msg.getU16();
            msg.getU16();
            msg.getU8();
            break;
        case 5:
            msg.getU16();
            msg.getU8();
            msg.getU16();
            msg.getU16();
            if (g_game.getClientVersion() >= kClientLongerKindFive)
                msg.getU8();
            break;
        default:
            break;
    }
    msg.getU32();
}
