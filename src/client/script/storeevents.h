// The g_game events of the in-game store, the forge and the imbuement windows. One raiser per event
// (see eventraiser.h); "forgeData" and "forgeResultData" keep their names without "on".
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "client/script/eventraiser.h"
#include "client/script/featurewindowvalues.h"
#include "client/script/gamevalues.h"
#include "client/world/item.h"

namespace gameevents {
using namespace clientevents;

// An imbuement slot of the item window: the imbuement and two 32-bit values, keyed by slot.
using ImbuementSlots = std::map<int, std::tuple<Imbuement, uint32_t, uint32_t>>;

// Store.
inline void onParseStoreGetCategories(const std::vector<StoreCategory>& categories) { raiseGame(__func__, categories); }
// __func__ is the first argument, so a raiser's own name is the string raiseGame receives.
// Renaming one of these functions changes that string without any compile error.
inline void onParseStoreCreateHome(const StoreData& data) { raiseGame(__func__, data); }
inline void onParseStoreCreateProducts(const StoreData& data) { raiseGame(__func__, data); }
inline void onParseStoreGetCoin(U32 coins, U32 second) { raiseGame(__func__, coins, second); }
inline void onParseStoreGetPurchaseStatus(const Text& message) { raiseGame(__func__, message); }
// Tuple members have no names, so their order is the contract with whoever reads the event: the
// two uint8_t members could be swapped and still compile. The third member is the signed one.
inline void onParseStoreGetHistory(U32 page, U32 pages,
                                   const std::vector<std::tuple<uint32_t, uint8_t, int32_t, uint8_t, std::string>>& entries)
{
    raiseGame(__func__, page, pages, entries);
}
inline void onParseStoreError(const Text& message, U8 type) { raiseGame(__func__, message, type); }
inline void onParseStoreOfferDescriptions(U32 offerId, const Text& description) { raiseGame(__func__, offerId, description); }

// Forge.
inline void forgeData(const ForgeConfigData& data) { raiseGame(__func__, data); }
inline void onOpenForge(const ForgeOpenData& data) { raiseGame(__func__, data); }
// The count travels as an argument of its own and isn't compared with entries.size() here, so the
// caller must pass both in agreement.
inline void onBrowseForgeHistory(U16 page, U16 lastPage, U8 count, const std::vector<ForgeHistoryEntry>& entries)
{
    raiseGame(__func__, page, lastPage, count, entries);
}
inline void forgeResultData(const ForgeResultData& data) { raiseGame(__func__, data); }
inline void onCloseForgeCloseWindows() { raiseGame(__func__); }

// Imbuements.
inline void onOpenImbuementWindow(U16 itemId, U32 value) { raiseGame(__func__, itemId, value); }
// Being a std::map, the slots are held in ascending key order, and a slot without an entry is
// simply missing. That is why slotCount goes along separately: the map's size tells only how many
// entries there are.
inline void onImbuementItem(U16 itemId, U8 tier, U8 slotCount, const ImbuementSlots& slots,
                            const std::vector<Imbuement>& imbuements, const std::vector<ItemPtr>& items)
{
    raiseGame(__func__, itemId, tier, slotCount, slots, imbuements, items);
}
// Takes the same two lists that end onImbuementItem's arguments, but no item id, tier or slots.
inline void onImbuementScroll(const std::vector<Imbuement>& imbuements, const std::vector<ItemPtr>& items)
{
    raiseGame(__func__, imbuements, items);
}
// Carries nothing but its name, like onCloseForgeCloseWindows.
inline void onCloseImbuementWindow() { raiseGame(__func__); }
inline void onUpdateImbuementTracker(const std::vector<ImbuementTrackerEntry>& entries) { raiseGame(__func__, entries); }

} // namespace gameevents
