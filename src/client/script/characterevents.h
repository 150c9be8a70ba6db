// The g_game events of the character information pages, item and character inspection, the
// bestiary and charms, the bosstiary and the highscores. One raiser per event (see eventraiser.h).
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "client/script/bestiaryvalues.h"
#include "client/script/cyclopediavalues.h"
#include "client/script/eventraiser.h"
#include "client/script/gamevalues.h"

namespace gameevents {
using namespace clientevents;

// {skill or element id, value} pairs of the character pages, in message order.
using IdValuePairs = std::vector<std::tuple<uint8_t, uint16_t>>;
// A highscore entry, its eight values in message order.
using HighscoreEntry = std::tuple<uint32_t, std::string, std::string, uint8_t, std::string, uint16_t, uint8_t, uint64_t>;

// Character information.
inline void onParseCyclopediaCharacterGeneralStats(const GeneralStatsData& data,
                                                   const std::vector<std::vector<uint16_t>>& skills,
                                                   const IdValuePairs& pairs)
{
    // `__func__` is the bare name of the enclosing function, so this call looks for the g_game
    // field "onParseCyclopediaCharacterGeneralStats". Renaming a raiser here therefore renames the
    // handler it reaches, and the scripts have to change with it.
    raiseGame(__func__, data, skills, pairs);
}
// mitigation has to be a double: a float or an integer does not compile. additionalSkills,
// forgeSkills and elements share one type, however, so swapping them compiles and only shows up as
// wrong values in the script.
inline void onParseCyclopediaCharacterCombatStats(const CombatStatsData& data, F64 mitigation,
                                                  const IdValuePairs& additionalSkills, const IdValuePairs& forgeSkills,
                                                  const std::vector<uint16_t>& values, const IdValuePairs& elements,
                                                  const std::vector<std::tuple<uint16_t, uint16_t>>& perfectShots)
{
    raiseGame(__func__, data, mitigation, additionalSkills, forgeSkills, values, elements, perfectShots);
}
// The handler gets one argument, a list whose entries are {timestamp, cause} tables.
inline void onCyclopediaCharacterRecentDeaths(const std::vector<RecentDeathEntry>& deaths) { raiseGame(__func__, deaths); }
inline void onCyclopediaCharacterRecentKills(const std::vector<RecentPvpKillEntry>& kills) { raiseGame(__func__, kills); }
inline void onUpdateCyclopediaCharacterItemSummary(const ItemSummaryData& data) { raiseGame(__func__, data); }
// One record goes in, but its push leaves four values, so the handler receives the colour table,
// the outfits, the mounts and the third list as separate arguments.
inline void onParseCyclopediaCharacterAppearances(const AppearancesData& data) { raiseGame(__func__, data); }
// The exact types catch some mix-ups: a bool given for a U8, or the reverse, does not compile. The
// two U32 values, the four U8 values and the two flags are told apart by position alone, so their
// order is the contract with the handler.
inline void onParseCyclopediaStoreSummary(U32 first, U32 second, const std::vector<std::tuple<std::string, uint8_t>>& named,
                                          U8 third, U8 fourth, Bool flag, U8 fifth, Bool secondFlag, U8 sixth,
                                          const std::vector<uint16_t>& values,
                                          const std::vector<std::tuple<uint16_t, std::string, uint8_t>>& entries)
{
    raiseGame(__func__, first, second, named, third, fourth, flag, fifth, secondFlag, sixth, values, entries);
}
// Takes the same record type as onParseCharacterInspection below; only the function called decides
// which handler runs.
inline void onParseCyclopediaCharacterInspection(const CharacterInspectionData& data) { raiseGame(__func__, data); }
inline void onParseCyclopediaCharacterBadges(U8 first, U8 second, U8 third, const Text& title,
                                             const std::vector<std::tuple<uint32_t, std::string>>& badges)
{
    raiseGame(__func__, first, second, third, title, badges);
}
inline void onCyclopediaCharacterOffenceStats(const OffenceStatsData& data) { raiseGame(__func__, data); }
inline void onCyclopediaCharacterDefenceStats(const DefenceStatsData& data) { raiseGame(__func__, data); }
inline void onCyclopediaCharacterMiscStats(const MiscStatsData& data) { raiseGame(__func__, data); }

// Inspection, bestiary, bosstiary and highscores.
inline void onParseCharacterInspection(const CharacterInspectionData& data) { raiseGame(__func__, data); }
inline void onParseItemDetail(const ItemDetailData& data) { raiseGame(__func__, data); }
// A bare literal such as 1 is an int and is rejected for both parameters; a caller writes
// `uint32_t{1}` or `uint8_t{1}`.
inline void onInspectionState(U32 id, U8 state) { raiseGame(__func__, id, state); }
inline void onParseBestiaryRaces(const std::vector<BestiaryRace>& races) { raiseGame(__func__, races); }
inline void onParseBestiaryOverview(const Text& name, const std::vector<BestiaryOverviewMonster>& monsters,
                                    U16 animusMasteryPoints)
{
    raiseGame(__func__, name, monsters, animusMasteryPoints);
}
inline void onUpdateBestiaryCharmsData(const BestiaryCharmsData& data) { raiseGame(__func__, data); }
inline void onParseSendBosstiary(const std::vector<BosstiaryData>& bosses) { raiseGame(__func__, bosses); }
inline void onParseBosstiarySlots(const BosstiarySlotsData& data) { raiseGame(__func__, data); }
inline void onBossCooldown(const std::vector<BossCooldownEntry>& cooldowns) { raiseGame(__func__, cooldowns); }
// Vocation ids are 32-bit and category ids 8-bit, so those two lists cannot be exchanged by
// accident. page and pages are both U16, world and category both texts, and first and second both
// U8, so the compiler does not notice a swap within these pairs.
inline void onProcessHighscores(const Text& world, const Text& category, U8 first, U8 second,
                                const std::vector<std::tuple<uint32_t, std::string>>& vocations,
                                const std::vector<std::tuple<uint8_t, std::string>>& categories, U16 page, U16 pages,
                                const std::vector<HighscoreEntry>& entries, U32 timestamp)
{
    raiseGame(__func__, world, category, first, second, vocations, categories, page, pages, entries, timestamp);
}

} // namespace gameevents
