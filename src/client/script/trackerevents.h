// The g_game events of the trackers and analyzers, the supply stash and quick-loot containers, the
// hunting tasks and soulseals, the blessings dialog, weapon proficiency and the wheel window. One
// raiser per event (see eventraiser.h); the wheel has one raiser per form of its message.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "client/script/eventraiser.h"
#include "client/script/featurewindowvalues.h"
#include "client/script/rewardvalues.h"
#include "client/script/trackervalues.h"
#include "client/script/wheelvalues.h"
#include "client/world/item.h"

namespace gameevents {
using namespace clientevents;

// The hunting-task tables: keyed tables written in ascending key order.
using TaskTable = std::map<std::string, uint32_t>;
using ShopOffer = std::map<std::string, std::string>;

// Trackers and analyzers.
inline void onSupplyTracker(U16 itemId) { raiseGame(__func__, itemId); }
inline void onImpactTracker(U8 type, U32 value, U8 extra, const Text& text) { raiseGame(__func__, type, value, extra, text); }
inline void onLootStats(const ItemPtr& item, const Text& text) { raiseGame(__func__, item, text); }
inline void onKillTracker(const Text& name, const Outfit& outfit, const std::vector<ItemPtr>& items)
{
    raiseGame(__func__, name, outfit, items);
}
inline void onPartyAnalyzer(U32 first, U32 second, U8 third, const std::vector<PartyMemberEntry>& members,
                            const std::vector<PartyMemberName>& names)
{
    raiseGame(__func__, first, second, third, members, names);
}
inline void onSupplyStashEnter(const std::vector<std::pair<uint16_t, uint32_t>>& entries) { raiseGame(__func__, entries); }
inline void onQuickLootContainers(Bool flag, const std::vector<std::tuple<uint8_t, uint16_t, uint16_t>>& containers)
{
    raiseGame(__func__, flag, containers);
}
inline void onParseCyclopediaTracker(U8 type,
                                     const std::vector<std::tuple<uint16_t, uint32_t, uint16_t, uint16_t, uint16_t, uint8_t>>& entries)
{
    raiseGame(__func__, type, entries);
}

// Hunting tasks and soulseals.
inline void onBountyTaskData(const TaskTable& board, const std::vector<TaskTable>& tasks, const std::vector<TaskTable>& upgrades)
{
    raiseGame(__func__, board, tasks, upgrades);
}
inline void onBountyPreferredData(const std::vector<TaskTable>& preferences, U32 value, const std::vector<uint16_t>& races)
{
    raiseGame(__func__, preferences, value, races);
}
inline void onWeeklyTaskData(const TaskTable& board, const std::vector<TaskTable>& kills, const std::vector<TaskTable>& deliveries)
{
    raiseGame(__func__, board, kills, deliveries);
}
inline void onTaskHuntingShopData(const std::vector<ShopOffer>& offers) { raiseGame(__func__, offers); }
inline void onSoulsealsData(const std::vector<SoulsealEntry>& entries) { raiseGame(__func__, entries); }
inline void onSoulsealsData(const SoulsealList& entries) { raiseGame(__func__, entries); }

// Blessings, proficiency and the wheel.
inline void onUpdateBlessDialog(const BlessDialogData& data) { raiseGame(__func__, data); }
inline void onWeaponProficiencyExperience(U16 itemId, U32 experience, Bool flag) { raiseGame(__func__, itemId, experience, flag); }
inline void onWeaponProficiency(U16 itemId, U32 experience, const std::vector<std::vector<uint8_t>>& perks, U16 last)
{
    raiseGame(__func__, itemId, experience, perks, last);
}
inline void onDestinyWheel(U32 playerId, U8 canView, U8 changeState, U8 vocationId, U16 points, U16 extraPoints,
                           const WheelGemData& data)
{
    raiseGame(__func__, playerId, canView, changeState, vocationId, points, extraPoints, data);
}
// The player may not open the window: four zeros in place of the window's values, the record empty.
inline void onDestinyWheel(U32 playerId, U8 canView)
{
    const int32_t none = 0;
    raiseGame(__func__, playerId, canView, none, none, none, none, WheelGemData{});
}

} // namespace gameevents
