// The records of the wheel window and the highscore page as the server sends them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

// A revealed gem of the wheel; the bonuses its type does not carry stay 0.
struct WheelGem
{
    uint16_t gemID = 0;
    uint8_t locked = 0;
    uint8_t gemDomain = 0;
    uint8_t gemType = 0;
    uint8_t lesserBonus = 0;
    uint8_t regularBonus = 0;
    uint8_t supremeBonus = 0;
};
static_assert(sizeof(WheelGem) == 8, "a gem is held packed in eight bytes");

// Everything of the wheel window after its six leading values. Scripts see it as seven arguments,
// one per member; a player who may not open the window sends none of it, and gets it empty.
struct WheelGemData
{
    std::vector<uint16_t> pointInvested;
    std::vector<uint16_t> scrolls;
    std::vector<uint16_t> activeGems;
    std::vector<WheelGem> revealedGems;
    // Position -> value.
    std::map<uint8_t, uint8_t> basicUpgraded;
    std::map<uint8_t, uint8_t> supremeUpgraded;
    int32_t last = 0;
};

// One line of the highscore page, in wire order: scripts see it as an array of these eight values.
using HighscoreEntry = std::tuple<uint32_t, std::string, std::string, uint8_t, std::string, uint16_t, uint8_t, uint64_t>;
