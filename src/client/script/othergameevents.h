// The g_game events the client raises beyond the session's event tables: its own actions (auto-walk,
// use), the ping answer, connection errors, VIP state, the store's start, resource balances, the
// bestiary monster page and the market's offers. One raiser per event (see eventraiser.h).
#pragma once

#include <string>
#include <vector>

#include "client/script/eventraiser.h"
#include "client/script/gamevalues.h"
#include "client/world/localplayer.h"
#include "client/world/thing.h"

namespace gameevents {
using namespace clientevents;

inline void onAutoWalk(const LocalPlayerPtr& player, const std::vector<int>& directions) { raiseGame(__func__, player, directions); }
inline void onUse(const Position& position, U16 itemId, I32 stackPos, I32 subType) { raiseGame(__func__, position, itemId, stackPos, subType); }
inline void onUseWith(const Position& position, U16 itemId, const ThingPtr& target, I32 stackPos)
{
    raiseGame(__func__, position, itemId, target, stackPos);
}
inline void onPingBack(I64 ping) { raiseGame(__func__, ping); }
inline void onConnectionError(const Text& message, I32 code) { raiseGame(__func__, message, code); }
inline void onVipStateChange(U32 id, U32 status, const std::vector<uint8_t>& groups) { raiseGame(__func__, id, status, groups); }
inline void onStoreInit(const Text& url, U16 packageSize) { raiseGame(__func__, url, packageSize); }
inline void onResourcesBalanceChange(U64 value, U64 old, U8 type) { raiseGame(__func__, value, old, type); }
inline void onUpdateBestiaryMonsterData(const BestiaryMonsterData& data) { raiseGame(__func__, data); }
inline void onMarketReadOffer(U8 kind, U16 amount, U16 secondKey, U16 itemId, const Text& name, U64 price, U8 state,
                              U32 firstKey, U16 browseValue, U8 tier)
{
    raiseGame(__func__, kind, amount, secondKey, itemId, name, price, state, firstKey, browseValue, tier);
}

} // namespace gameevents
