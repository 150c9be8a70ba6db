// The server's side of the reward wall, the daily reward choices and their history, and the
// blessings dialog. Nothing is kept; each message becomes one record for the scripts.
#include "client/protocol/protocolgame.h"

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "client/game/game.h"
#include "client/game/rewarddata.h"
#include "client/script/rewardvalues.h"
#include "net/inputmessage.h"
#include "script/luainterface.h"
#include "client/script/trackerevents.h"
#include "client/script/preymarketevents.h"

namespace {

// The mode byte picks the layout that follows it. A mode other than these two has no fields here,
// so both item lists stay empty.
constexpr uint8_t kRedeemSelect = 1;
constexpr uint8_t kRedeemBundle = 2;

constexpr uint8_t kBundleItem = 1;
constexpr uint8_t kBundlePreyWildcards = 2;
constexpr uint8_t kBundleXpBoost = 3;

// Types past the known ones carry no fields: the next bundle item starts right after the type.
DailyRewardBundleItem readBundleItem(InputMessage& msg)
{
    DailyRewardBundleItem item;
    item.bundleType = msg.getU8();
    switch (item.bundleType) {
    case kBundleItem:
        item.itemId = msg.getU16();
        item.name = msg.getString();
        item.count = msg.getU8();
        break;
    case kBundlePreyWildcards:
        item.name = "Prey Wildcards";
        item.count = msg.getU8();
        break;
    // A boost travels without a name or a count: its u16 is kept in itemId, the name is supplied
    // here, and count keeps the default of DailyRewardBundleItem.
    case kBundleXpBoost:
        item.itemId = msg.getU16();
        item.name = "XP Boost";
        break;
    default:
        break;
    }
    return item;
}

} // namespace

// Reads one reward set, either a list to choose from or a fixed bundle. parseDailyReward calls it
// twice per day, so it must consume exactly one set or every later field shifts.
DailyRewardItems ProtocolGame::readDailyRewardItems(InputMessage& msg)
{
    DailyRewardItems items;
    items.redeemMode = msg.getU8();
    if (items.redeemMode == kRedeemSelect) {
        // Two separate numbers: the first is stored as itemsToSelect, the second is the length of
        // the list that follows.
        items.itemsToSelect = msg.getU8();
        const uint8_t count = msg.getU8();
        // The counter is as wide as the count. With 255 items it runs from 0 to 254 and stops at
        // 255, so it does not wrap.
        for (uint8_t i = 0; i < count; ++i) {
            DailyRewardSelectable item;
            item.itemId = msg.getU16();
            item.name = msg.getString();
            item.weight = msg.getU32();
            items.selectableItems.push_back(std::move(item));
        }
    } else if (items.redeemMode == kRedeemBundle) {
        const uint8_t count = msg.getU8();
        for (uint8_t i = 0; i < count; ++i)
            items.bundleItems.push_back(readBundleItem(msg));
    }
    return items;
}

// The fourth byte, d, selects between two layouts for the middle of the message. Both set e, while
// text is read only when d is nonzero and f only when it is zero; the unused one reaches the
// scripts empty or 0.
void ProtocolGame::parseOpenRewardWall(InputMessage& msg)
{
    const uint8_t a = msg.getU8();
    const uint32_t b = msg.getU32();
    const uint8_t c = msg.getU8();
    const uint8_t d = msg.getU8();
    std::string text;
    uint16_t e = 0;
    uint32_t f = 0;
    if (d != 0) {
        text = msg.getString();
        // A flag byte guards the u16: when it is zero no value follows and e stays 0.
        if (msg.getU8() != 0)
            e = msg.getU16();
    } else {
        msg.getU8();
        f = msg.getU32();
        e = msg.getU16();
    }
    // Common to both layouts, so each branch above must have consumed its part exactly.
    const uint16_t g = msg.getU16();
    gameevents::onOpenRewardWall(a, b, c, d, text, e, f, g);
}

void ProtocolGame::parseDailyReward(InputMessage& msg)
{
    DailyRewardData data;
    data.days = msg.getU8();
    // The free and the premium set alternate on the wire. For two days the order is free, premium,
    // free, premium, so the same index in both vectors means the same day.
    for (uint8_t day = 0; day < data.days; ++day) {
        data.freeRewards.push_back(readDailyRewardItems(msg));
        data.premiumRewards.push_back(readDailyRewardItems(msg));
    }
    const uint8_t bonuses = msg.getU8();
    for (uint8_t i = 0; i < bonuses; ++i) {
        DailyRewardBonus bonus;
        bonus.name = msg.getString();
        bonus.id = msg.getU8();
        data.bonuses.push_back(std::move(bonus));
    }
    data.maxUnlockableDragons = msg.getU8();
    gameevents::onDailyReward(data);
}

void ProtocolGame::parseRewardHistory(InputMessage& msg)
{
    // The tuple order is the wire order and also what the event receives, so a change here changes
    // the record handed to the scripts.
    std::vector<std::tuple<uint32_t, bool, std::string, uint16_t>> entries;
    const uint8_t count = msg.getU8();
    for (uint8_t i = 0; i < count; ++i) {
        const uint32_t time = msg.getU32();
        const bool flag = msg.getU8() != 0;
        std::string text = msg.getString();
        const uint16_t value = msg.getU16();
        entries.emplace_back(time, flag, std::move(text), value);
    }
    gameevents::onRewardHistory(entries);
}

void ProtocolGame::parseDailyRewardCollectionState(InputMessage& msg)
{
    gameevents::onDailyRewardCollectionState(msg.getU8());
}

void ProtocolGame::parseBlessDialog(InputMessage& msg)
{
    BlessDialogData data;
    data.totalBless = msg.getU8();
    // Each entry is four bytes, a u16 and two u8, so three blessings take twelve bytes after the
    // count.
    for (uint8_t i = 0; i < data.totalBless; ++i) {
        BlessEntry entry;
        entry.blessBitwise = msg.getU16();
        entry.playerBlessCount = msg.getU8();
        entry.store = msg.getU8();
        data.blesses.push_back(entry);
    }
    // Nine single bytes, stored through pointers listed in wire order. Reordering the list would
    // put values in the wrong fields without any error, since they all have the same type.
    for (uint8_t* value : {&data.premium, &data.promotion, &data.pvpMinXpLoss, &data.pvpMaxXpLoss, &data.pveExpLoss,
                           &data.equipPvpLoss, &data.equipPveLoss, &data.skull, &data.aol})
        *value = msg.getU8();
    const uint8_t logs = msg.getU8();
    for (uint8_t i = 0; i < logs; ++i) {
        BlessLogEntry entry;
        entry.timestamp = msg.getU32();
        entry.colorMessage = msg.getU8();
        entry.historyMessage = msg.getString();
        data.logs.push_back(std::move(entry));
    }
    gameevents::onUpdateBlessDialog(data);
}
