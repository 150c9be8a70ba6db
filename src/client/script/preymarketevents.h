// The g_game events of the prey slots, the market and the daily rewards. One raiser per event (see
// eventraiser.h); the market's entry has one raiser per form of its message.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "client/script/eventraiser.h"
#include "client/script/rewardvalues.h"

namespace gameevents {
using namespace clientevents;

// Prey: every event but the active one ends with the message's tail value and tail byte.
inline void onPreyLocked(U8 slot, U8 state, U32 tailValue, U8 tailByte) { raiseGame(__func__, slot, state, tailValue, tailByte); }
inline void onPreyInactive(U8 slot, U32 tailValue, U8 tailByte) { raiseGame(__func__, slot, tailValue, tailByte); }
inline void onPreyActive(U8 slot, const Text& name, const Outfit& outfit, U8 first, U16 second, U8 third, U16 fourth,
                         U32 last, U8 finalByte)
{
    // The ninth value is always 0.
    raiseGame(__func__, slot, name, outfit, first, second, third, fourth, last, uint8_t{0}, finalByte);
}
inline void onPreySelection(U8 slot, const std::vector<std::string>& names, const std::vector<Outfit>& outfits,
                            U32 tailValue, U8 tailByte)
{
    raiseGame(__func__, slot, names, outfits, tailValue, tailByte);
}
inline void onPreySelectionChangeMonster(U8 slot, const std::vector<std::string>& names, const std::vector<Outfit>& outfits,
                                         U8 first, U16 second, U8 third, U32 tailValue, U8 tailByte)
{
    raiseGame(__func__, slot, names, outfits, first, second, third, tailValue, tailByte);
}
inline void onPreyListSelection(U8 slot, const std::vector<uint16_t>& races, U32 tailValue, U8 tailByte)
{
    raiseGame(__func__, slot, races, tailValue, tailByte);
}
inline void onPreyWildcardSelection(U8 slot, const std::vector<uint16_t>& races, U32 tailValue, U8 tailByte)
{
    raiseGame(__func__, slot, races, tailValue, tailByte);
}
inline void onPreyFreeRerolls(U8 slot, U16 value) { raiseGame(__func__, slot, value); }
inline void onPreyTimeLeft(U8 slot, U16 timeLeft) { raiseGame(__func__, slot, timeLeft); }
inline void onPreyRerollPrice(U32 price, U8 first, U8 second) { raiseGame(__func__, price, first, second); }

// Market. A statistics entry of an item's detail: its six values in message order.
using MarketStatistics = std::vector<std::tuple<uint32_t, uint8_t, uint32_t, uint64_t, uint64_t, uint64_t>>;
using MarketOffer = std::tuple<uint8_t, uint16_t, uint16_t, uint16_t, uint64_t, uint8_t, uint32_t, uint16_t, uint8_t>;

// The tiered form: no balance or vocation in the message, both -1.
inline void onMarketEnter(const std::vector<std::tuple<uint16_t, uint8_t, uint16_t>>& items, U8 offerCount)
{
    raiseGame(__func__, items, offerCount, int32_t{-1}, int32_t{-1});
}
inline void onMarketEnter(const std::vector<std::tuple<uint16_t, uint16_t>>& items, U8 offerCount, U64 balance,
                          U8 vocation)
{
    raiseGame(__func__, items, offerCount, balance, vocation);
}
inline void onMarketDetail(U16 itemId, const std::map<int, std::string>& descriptions, const MarketStatistics& purchases,
                           const MarketStatistics& sales, U8 tier)
{
    raiseGame(__func__, itemId, descriptions, purchases, sales, tier);
}
inline void onMarketBrowse(const std::vector<MarketOffer>& offers, const std::vector<std::string>& names)
{
    raiseGame(__func__, offers, names);
}
inline void onMarketLeave() { raiseGame(__func__); }

// Rewards.
inline void onOpenRewardWall(U8 first, U32 second, U8 third, U8 state, const Text& text, U16 sixth, U32 seventh,
                             U16 eighth)
{
    raiseGame(__func__, first, second, third, state, text, sixth, seventh, eighth);
}
inline void onDailyReward(const DailyRewardData& data) { raiseGame(__func__, data); }
inline void onRewardHistory(const std::vector<std::tuple<uint32_t, bool, std::string, uint16_t>>& entries)
{
    raiseGame(__func__, entries);
}
inline void onDailyRewardCollectionState(U8 state) { raiseGame(__func__, state); }

} // namespace gameevents
