// The forge window's records: its prices and rates, the items the player can fuse or transfer, the
// result of one fusion or transfer and a page of its history. Field names are the script keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ForgeItemEntry
{
    uint16_t id = 0;
    uint8_t tier = 0;
    uint16_t count = 0;
};

struct ForgeTierPrice
{
    uint8_t tier = 0;
    uint64_t price = 0;
};

struct ForgeClassPrice
{
    uint8_t classId = 0;
    std::vector<ForgeTierPrice> tiers;
};

struct ForgeFusionGrade
{
    uint8_t tier = 0;
    uint8_t exaltedCores = 0;
};

struct ForgeTransferEntry
{
    std::vector<ForgeItemEntry> donors;
    // Tier 0: the server names receivers by type and count only.
    std::vector<ForgeItemEntry> receivers;
};

struct ForgeConfigData
{
    std::vector<ForgeClassPrice> classPrices;
    std::vector<ForgeFusionGrade> fusionGrades;
    std::vector<ForgeTierPrice> convergenceFusionPrices;
    std::vector<ForgeTierPrice> convergenceTransferPrices;
    uint8_t dustPercent = 0;
    uint8_t dustToSliver = 0;
    uint8_t sliverToCore = 0;
    uint8_t dustPercentUpgrade = 0;
    uint16_t maxDustLevel = 0;
    uint16_t maxDustCap = 0;
    uint8_t normalDustFusion = 0;
    uint8_t convergenceDustFusion = 0;
    uint8_t normalDustTransfer = 0;
    uint8_t convergenceDustTransfer = 0;
    uint8_t fusionChanceBase = 0;
    uint8_t fusionChanceImproved = 0;
    uint8_t fusionReduceTierLoss = 0;
    bool hasConvergence = false;
};

struct ForgeOpenData
{
    std::vector<ForgeItemEntry> fusionItems;
    std::vector<std::vector<ForgeItemEntry>> convergenceFusion;
    std::vector<ForgeTransferEntry> transfers;
    std::vector<ForgeTransferEntry> convergenceTransfers;
    uint16_t dustLevel = 0;
};

struct ForgeResultData
{
    uint8_t actionType = 0;
    bool convergence = false;
    bool success = false;
    uint16_t leftItemId = 0;
    uint8_t leftTier = 0;
    uint16_t rightItemId = 0;
    uint8_t rightTier = 0;
    uint8_t bonus = 0;
    uint8_t coreCount = 0;
};

struct ForgeHistoryEntry
{
    uint32_t createdAt = 0;
    uint8_t actionType = 0;
    std::string description;
    uint8_t bonus = 0;
};
