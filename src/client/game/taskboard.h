// The task board's and the soulseal window's records as the server's messages give them to scripts.
// Bounty and weekly records are keyed integers (flags 0 or 1); shop offers are keyed texts.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "client/world/outfit.h"

// One bounty task, talisman path, preferred slot, weekly kill or delivery task, or a summary.
using TaskBoardRecord = std::map<std::string, uint32_t>;
// One hunting-task shop offer: every value a decimal or plain text.
using TaskHuntingShopEntry = std::map<std::string, std::string>;

struct SoulsealEntry
{
    std::string name;
    uint16_t raceId = 0;
    uint16_t soulsealPoints = 0;
    uint8_t category = 0;
    bool done = false;
    Outfit outfit;
};
