// The records of the wheel window and the highscore page as the server sends them.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>

// A revealed gem of the wheel; the bonuses its type does not carry stay 0.
struct WheelGemData
{
    uint16_t gemID = 0;
    uint8_t locked = 0;
    uint8_t gemDomain = 0;
    uint8_t gemType = 0;
    uint8_t lesserBonus = 0;
    uint8_t regularBonus = 0;
    uint8_t supremeBonus = 0;
};
static_assert(sizeof(WheelGemData) == 8, "a gem is held packed in eight bytes");

// One line of the highscore page, in wire order: scripts see it as an array of these eight values.
using HighscoreEntry = std::tuple<uint32_t, std::string, std::string, uint8_t, std::string, uint16_t, uint8_t, uint64_t>;
