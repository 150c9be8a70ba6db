// The server's side of the forge: its prices and rates, the items the player can fuse or transfer
// when the window opens, the result of one fusion or transfer, history pages and the closing of its
// windows. Nothing is kept; each message becomes one record for the scripts.
#include "client/protocol/protocolgame.h"

#include <cstdint>
#include <vector>

#include "client/game/forgedata.h"
#include "client/game/game.h"
#include "client/script/featurewindowvalues.h"
#include "net/inputmessage.h"
#include "script/luainterface.h"
#include "client/script/storeevents.h"

namespace {

// The forge data carries grades, prices and rates (else the rate block is skipped).
constexpr uint8_t kFeatureForgeRates = 93;
// The forge has convergence: its prices and dust bytes are present.
constexpr uint8_t kFeatureForgeConvergence = 119;
// From this client version the forge data ends at a dust byte, the rates being fixed.
constexpr uint16_t kClientFixedForgeRates = 1530;
// From this client version the dust level and cap are u16.
constexpr uint16_t kClientWideDust = 1316;

// The rates the newer forge data no longer carries.
constexpr uint8_t kFixedDustPercent = 20;
// Together with the values below, this fills the same ForgeConfigData fields that readRates takes
// from the wire, so scripts get one record form for either layout.
constexpr uint8_t kFixedDustToSliver = 3;
constexpr uint8_t kFixedSliverToCore = 50;
constexpr uint8_t kFixedDustPercentUpgrade = 75;
// Beyond the range of a u8, which is why the cap is held as u16.
constexpr uint16_t kFixedMaxDustCap = 325;
constexpr uint8_t kFixedNormalDustFusion = 100;
constexpr uint8_t kFixedConvergenceDustFusion = 130;
constexpr uint8_t kFixedNormalDustTransfer = 100;
constexpr uint8_t kFixedConvergenceDustTransfer = 160;
constexpr uint8_t kFixedFusionChanceBase = 50;
constexpr uint8_t kFixedFusionChanceImproved = 15;
constexpr uint8_t kFixedFusionReduceTierLoss = 50;
// Step and base turn the single dust byte into the maximum dust level: step * (byte + base).
constexpr uint16_t kDustLevelStep = 20;
constexpr uint16_t kDustLevelBase = 5;

// Bytes of the rate block a forge without the rates feature skips.
constexpr uint32_t kRateBlockBytes = 11;
// The dust level and the dust cap each grow from one byte to two.
constexpr uint32_t kWideDustExtraBytes = 2;
// One dust byte for convergence fusion and one for convergence transfer.
constexpr uint32_t kConvergenceExtraBytes = 2;

// The action type whose result carries one dropped byte and no bonus.
constexpr uint8_t kActionWithoutBonus = 1;
// This bonus is followed by one byte, the core count.
constexpr uint8_t kBonusCores = 2;
// Bonuses from here to the last one below, both included, are followed by an item id and a tier.
constexpr uint8_t kFirstBonusWithItem = 4;
constexpr uint8_t kLastBonusWithItem = 8;

bool feature(uint8_t number) { return g_game.getFeature(number); }

// A u8 count, then 9 bytes for each price: three prices take 28 bytes. A count of 0 gives an empty
// list.
std::vector<ForgeTierPrice> readTierPrices(InputMessage& msg)
{
    std::vector<ForgeTierPrice> prices;
    const uint8_t count = msg.getU8();
    for (uint8_t i = 0; i < count; ++i) {
        ForgeTierPrice price;
        price.tier = msg.getU8();
        price.price = msg.getU64();
        prices.push_back(price);
    }
    return prices;
}

std::vector<ForgeFusionGrade> readFusionGrades(InputMessage& msg)
{
    std::vector<ForgeFusionGrade> grades;
    const uint8_t count = msg.getU8();
    for (uint8_t i = 0; i < count; ++i) {
        ForgeFusionGrade grade;
        grade.tier = msg.getU8();
        grade.exaltedCores = msg.getU8();
        grades.push_back(grade);
    }
    return grades;
}

// Fusion prices come before transfer prices. Both lists have the same form, so swapping the reads
// would go unnoticed until the values are used.
void readConvergencePrices(InputMessage& msg, ForgeConfigData& data)
{
    data.convergenceFusionPrices = readTierPrices(msg);
    data.convergenceTransferPrices = readTierPrices(msg);
}

void setFixedRates(ForgeConfigData& data, uint8_t dust)
{
    data.dustPercent = kFixedDustPercent;
    data.dustToSliver = kFixedDustToSliver;
    data.sliverToCore = kFixedSliverToCore;
    data.dustPercentUpgrade = kFixedDustPercentUpgrade;
    // A dust byte of 0 gives 20 * (0 + 5) = 100 and 11 gives 320. The largest byte, 255, gives
    // 5200, which still fits the u16.
    data.maxDustLevel = static_cast<uint16_t>(kDustLevelStep * (dust + kDustLevelBase));
    data.maxDustCap = kFixedMaxDustCap;
    data.normalDustFusion = kFixedNormalDustFusion;
    data.convergenceDustFusion = kFixedConvergenceDustFusion;
    data.normalDustTransfer = kFixedNormalDustTransfer;
    data.convergenceDustTransfer = kFixedConvergenceDustTransfer;
    data.fusionChanceBase = kFixedFusionChanceBase;
    data.fusionChanceImproved = kFixedFusionChanceImproved;
    data.fusionReduceTierLoss = kFixedFusionReduceTierLoss;
}

// Reads 11 bytes, 2 more with wide dust and 2 more with convergence. The skip in parseForgeData
// must add up to the same length, so a field added here changes the byte constants too.
// hasConvergence has to be set before the call.
void readRates(InputMessage& msg, ForgeConfigData& data)
{
    const bool wide = g_game.getClientVersion() >= kClientWideDust;
    data.dustPercent = msg.getU8();
    data.dustToSliver = msg.getU8();
    data.sliverToCore = msg.getU8();
    data.dustPercentUpgrade = msg.getU8();
    data.maxDustLevel = wide ? msg.getU16() : msg.getU8();
    data.maxDustCap = wide ? msg.getU16() : msg.getU8();
    data.normalDustFusion = msg.getU8();
    // Without convergence the byte is absent from the wire and the field keeps its initial value.
    if (data.hasConvergence)
        data.convergenceDustFusion = msg.getU8();
    data.normalDustTransfer = msg.getU8();
    if (data.hasConvergence)
        data.convergenceDustTransfer = msg.getU8();
    data.fusionChanceBase = msg.getU8();
    data.fusionChanceImproved = msg.getU8();
    data.fusionReduceTierLoss = msg.getU8();
}

// Takes 5 bytes: id, tier, count. The reads are separate statements because their order is the
// wire order.
ForgeItemEntry readItemEntry(InputMessage& msg)
{
    ForgeItemEntry entry;
    entry.id = msg.getU16();
    entry.tier = msg.getU8();
    entry.count = msg.getU16();
    return entry;
}

// Counts are read one entry at a time: a count alone never sizes a list.
std::vector<ForgeTransferEntry> readTransfers(InputMessage& msg)
{
    std::vector<ForgeTransferEntry> transfers;
    // The number of transfers is a u8, but the donor and receiver counts inside each are u16.
    const uint8_t count = msg.getU8();
    for (uint8_t i = 0; i < count; ++i) {
        ForgeTransferEntry transfer;
        const uint16_t donors = msg.getU16();
        for (uint16_t d = 0; d < donors; ++d)
            transfer.donors.push_back(readItemEntry(msg));
        const uint16_t receivers = msg.getU16();
        for (uint16_t r = 0; r < receivers; ++r) {
            // A receiver has no tier on the wire, 4 bytes instead of 5, so readItemEntry cannot be
            // used and the tier keeps its initial value.
            ForgeItemEntry receiver;
            receiver.id = msg.getU16();
            receiver.count = msg.getU16();
            transfer.receivers.push_back(receiver);
        }
        transfers.push_back(std::move(transfer));
    }
    return transfers;
}

} // namespace

// Class prices come first in every layout; what follows depends on the client version and then on
// the features. Each branch must consume exactly its own layout, as the next opcode is read right
// after it.
void ProtocolGame::parseForgeData(InputMessage& msg)
{
    ForgeConfigData data;
    const uint8_t classCount = msg.getU8();
    for (uint8_t i = 0; i < classCount; ++i) {
        ForgeClassPrice price;
        price.classId = msg.getU8();
        price.tiers = readTierPrices(msg);
        data.classPrices.push_back(std::move(price));
    }
    // Set before the branches, since both readRates and the skip depend on it.
    data.hasConvergence = feature(kFeatureForgeConvergence);
    // Tested before the rates feature, which therefore has no say from this version on. Here the
    // convergence prices are read whether or not the convergence feature is set.
    if (g_game.getClientVersion() >= kClientFixedForgeRates) {
        data.fusionGrades = readFusionGrades(msg);
        readConvergencePrices(msg, data);
        // The byte after the prices is the last of this layout; every other rate is a constant.
        setFixedRates(data, msg.getU8());
    } else if (feature(kFeatureForgeRates)) {
        data.fusionGrades = readFusionGrades(msg);
        if (data.hasConvergence)
            readConvergencePrices(msg, data);
        readRates(msg, data);
    } else {
        // Without the rates feature the record carries just the class prices and the convergence
        // flag. A client at 1316 with convergence skips 11 + 2 + 2 = 15 bytes.
        uint32_t skipped = kRateBlockBytes;
        if (g_game.getClientVersion() >= kClientWideDust)
            skipped += kWideDustExtraBytes;
        if (data.hasConvergence)
            skipped += kConvergenceExtraBytes;
        msg.skipBytes(skipped);
    }
    gameevents::forgeData(data);
}

// Reads fusion items, convergence fusion groups, two transfer lists and the dust level, in that
// order. The scripts are told once, after the whole record is read.
void ProtocolGame::parseOpenForge(InputMessage& msg)
{
    ForgeOpenData data;
    const uint16_t fusionCount = msg.getU16();
    for (uint16_t i = 0; i < fusionCount; ++i) {
        // Each fusion item has a leading byte that is dropped, making it 6 bytes on the wire; the
        // items in the groups below have none.
        msg.getU8();
        data.fusionItems.push_back(readItemEntry(msg));
    }
    const uint16_t groupCount = msg.getU16();
    for (uint16_t i = 0; i < groupCount; ++i) {
        std::vector<ForgeItemEntry> group;
        // A group counts its items in a u8, while the number of groups is a u16. An empty group is
        // still added, so positions in the list match the message.
        const uint8_t count = msg.getU8();
        for (uint8_t j = 0; j < count; ++j)
            group.push_back(readItemEntry(msg));
        data.convergenceFusion.push_back(std::move(group));
    }
    data.transfers = readTransfers(msg);
    // Has the same form as the list before it; the order alone tells normal transfers from
    // convergence ones.
    data.convergenceTransfers = readTransfers(msg);
    data.dustLevel = msg.getU16();
    gameevents::onOpenForge(data);
}

// The page numbers go to the scripts as received, without a check of one against the other. The
// count passed on equals the number of entries, as each turn of the loop adds one.
void ProtocolGame::parseBrowseForgeHistory(InputMessage& msg)
{
    const uint16_t page = msg.getU16();
    const uint16_t lastPage = msg.getU16();
    const uint8_t count = msg.getU8();
    std::vector<ForgeHistoryEntry> entries;
    for (uint8_t i = 0; i < count; ++i) {
        ForgeHistoryEntry entry;
        entry.createdAt = msg.getU32();
        entry.actionType = msg.getU8();
        entry.description = msg.getString();
        entry.bonus = msg.getU8();
        entries.push_back(std::move(entry));
    }
    gameevents::onBrowseForgeHistory(page, lastPage, count, entries);
}

void ProtocolGame::parseCloseForgeCloseWindows(InputMessage&) { gameevents::onCloseForgeCloseWindows(); }

// The fixed part is read first; the action type and then the bonus decide how many bytes remain.
void ProtocolGame::parseForgeResultData(InputMessage& msg)
{
    ForgeResultData data;
    data.actionType = msg.getU8();
    // Only 1 counts as true; any other value is false, here and for success.
    data.convergence = msg.getU8() == 1;
    data.success = msg.getU8() == 1;
    data.leftItemId = msg.getU16();
    data.leftTier = msg.getU8();
    data.rightItemId = msg.getU16();
    data.rightTier = msg.getU8();
    if (data.actionType == kActionWithoutBonus) {
        // Dropped to keep the place in the message; the bonus keeps its initial value.
        msg.getU8();
    } else {
        // Bonuses 0, 1, 3 and those above 8 end the message here; the others have a payload.
        data.bonus = msg.getU8();
        if (data.bonus == kBonusCores) {
            data.coreCount = msg.getU8();
        } else if (data.bonus >= kFirstBonusWithItem && data.bonus <= kLastBonusWithItem) {
            // Replaces the left item and tier read above, so for bonuses 4 to 8 the scripts see
            // the bonus item in their place.
            data.leftItemId = msg.getU16();
            data.leftTier = msg.getU8();
        }
    }
    gameevents::forgeResultData(data);
}
