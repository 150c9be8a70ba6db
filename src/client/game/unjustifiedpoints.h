// The unjustified-kill counters the server reports, in the order of their script keys.
#pragma once

#include <cstdint>

struct UnjustifiedPoints
{
    uint8_t killsDay = 0;
    uint8_t killsDayRemaining = 0;
    uint8_t killsWeek = 0;
    uint8_t killsWeekRemaining = 0;
    uint8_t killsMonth = 0;
    uint8_t killsMonthRemaining = 0;
    uint8_t skullTime = 0;

    bool operator==(const UnjustifiedPoints&) const = default;
};
