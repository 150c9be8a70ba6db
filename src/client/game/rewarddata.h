// The reward wall's daily choices and the blessings dialog, as the server sends them for the
// scripts to show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DailyRewardSelectable
{
    uint16_t itemId = 0;
    std::string name;
    uint32_t weight = 0;
};

struct DailyRewardBundleItem
{
    uint8_t bundleType = 0;
    uint16_t itemId = 0;
    std::string name;
    uint8_t count = 0;
};

// One reward choice of one day: items to pick from (redeem mode 1) or a fixed bundle (mode 2).
struct DailyRewardItems
{
    uint8_t redeemMode = 0;
    uint8_t itemsToSelect = 0;
    std::vector<DailyRewardSelectable> selectableItems;
    std::vector<DailyRewardBundleItem> bundleItems;
};

struct DailyRewardBonus
{
    std::string name;
    uint8_t id = 0;
};

struct DailyRewardData
{
    uint8_t days = 0;
    std::vector<DailyRewardItems> freeRewards;
    std::vector<DailyRewardItems> premiumRewards;
    std::vector<DailyRewardBonus> bonuses;
    uint8_t maxUnlockableDragons = 0;
};

struct BlessEntry
{
    uint16_t blessBitwise = 0;
    uint8_t playerBlessCount = 0;
    uint8_t store = 0;
};

struct BlessLogEntry
{
    uint32_t timestamp = 0;
    uint8_t colorMessage = 0;
    std::string historyMessage;
};

struct BlessDialogData
{
    uint8_t totalBless = 0;
    std::vector<BlessEntry> blesses;
    uint8_t premium = 0;
    uint8_t promotion = 0;
    uint8_t pvpMinXpLoss = 0;
    uint8_t pvpMaxXpLoss = 0;
    uint8_t pveExpLoss = 0;
    uint8_t equipPvpLoss = 0;
    uint8_t equipPveLoss = 0;
    uint8_t skull = 0;
    uint8_t aol = 0;
    std::vector<BlessLogEntry> logs;
};
