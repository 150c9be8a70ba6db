// One monster's bestiary record as the server sends it: kill progress, loot and, as the player
// unlocks more of it, combat data and where the monster lives. Field names are the script keys.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct BestiaryLootEntry
{
    uint16_t itemId = 0;
    uint8_t diffculty = 0;
    uint8_t specialEvent = 0;
    std::string name;
    uint8_t amount = 0;
};

struct BestiaryMonsterData
{
    uint16_t id = 0;
    std::string className;
    uint8_t currentLevel = 0;
    uint16_t AnimusMasteryBonus = 0;
    uint16_t AnimusMasteryPoints = 0;
    uint32_t killCounter = 0;
    uint16_t thirdDifficulty = 0;
    uint16_t secondUnlock = 0;
    uint16_t lastProgressKillCount = 0;
    uint8_t difficulty = 0;
    uint8_t ocorrence = 0;
    std::vector<BestiaryLootEntry> loot;
    uint16_t charmValue = 0;
    uint8_t attackMode = 0;
    uint32_t maxHealth = 0;
    uint32_t experience = 0;
    uint16_t speed = 0;
    uint16_t armor = 0;
    double mitigation = 0;
    // Element to value; scripts see each element under its key + 1.
    std::map<uint8_t, uint16_t> combat;
    std::string location;
};
