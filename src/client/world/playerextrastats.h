// The local player's values that only the statistics and skills messages carry and nothing in the
// client reads back: kept so that a message repeating them raises nothing. Groups keep the server's
// wire order, which is the order their events pass them in.
#pragma once

#include <array>
#include <cstdint>
#include <tuple>
#include <utility>

struct PlayerExtraStats
{
    uint8_t blessingState = 0;
    uint16_t flatDamageHealing = 0;
    // Value and element.
    std::pair<uint16_t, uint8_t> attackInfo{};
    std::pair<double, uint8_t> convertedDamage{};
    std::array<double, 5> imbuements{};
    std::tuple<uint16_t, uint16_t, uint16_t, double, double, uint16_t> defenseInfo{};
    std::array<double, 3> forgeBonuses{};
};
