// The bestiary's, the charms' and the bosstiary's records as the server sends them, each handed to the
// scripts whole: nothing of them is kept by the client. Field names are the script keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct BestiaryRace
{
    // The entry's place in the message, not a wire field: it wraps after 255 as scripts expect.
    uint8_t race = 0;
    std::string bestClass;
    uint16_t count = 0;
    uint16_t unlockedCount = 0;
};

struct BestiaryOverviewMonster
{
    uint16_t id = 0;
    uint8_t currentLevel = 0;
    uint8_t occurrence = 0;
    uint16_t creatureAnimusMasteryBonus = 0;
};

struct CharmEntry
{
    uint8_t id = 0;
    std::string name;
    std::string description;
    uint16_t unlockPrice = 0;
    bool unlocked = false;
    bool asignedStatus = false;
    uint16_t raceId = 0;
    uint32_t removeRuneCost = 0;
    // No message fills it; scripts still find the key.
    uint8_t availableCharmSlots = 0;
    uint8_t tier = 0;
};

struct BestiaryCharmsData
{
    uint64_t resetAllCharmsCost = 0;
    uint8_t availableCharmSlots = 0;
    uint32_t points = 0;
    std::vector<CharmEntry> charms;
    std::vector<uint16_t> finishedMonsters;
};

struct BosstiaryData
{
    uint32_t raceId = 0;
    uint8_t category = 0;
    uint32_t kills = 0;
    uint8_t isTrackerActived = 0;
};

struct BosstiarySlotEntry
{
    uint8_t bossRace = 0;
    uint32_t killCount = 0;
    uint16_t lootBonus = 0;
    uint8_t killBonus = 0;
    uint8_t bossRaceRepeat = 0;
    uint32_t removePrice = 0;
    uint8_t inactive = 0;
};

struct BosstiarySlotsData
{
    uint32_t playerPoints = 0;
    uint32_t totalPointsNextBonus = 0;
    uint16_t currentBonus = 0;
    uint16_t nextBonus = 0;
    bool isSlotOneUnlocked = false;
    uint32_t bossIdSlotOne = 0;
    std::optional<BosstiarySlotEntry> slotOneData;
    bool isSlotTwoUnlocked = false;
    uint32_t bossIdSlotTwo = 0;
    std::optional<BosstiarySlotEntry> slotTwoData;
    bool isTodaySlotUnlocked = false;
    uint32_t boostedBossId = 0;
    std::optional<BosstiarySlotEntry> todaySlotData;
    bool bossesUnlocked = false;
    // Boss id and boss race.
    std::vector<std::pair<uint32_t, uint8_t>> bossesUnlockedData;
};

struct BossCooldownEntry
{
    uint32_t bossRaceId = 0;
    uint64_t cooldownTime = 0;
};
