// One market offer as the browse message carries it, in the order of its fields on the wire; the
// first and second key together name the offer in the player's market requests.
#pragma once

#include <cstdint>
#include <string>

struct MarketOffer
{
    uint32_t firstKey = 0;
    uint16_t secondKey = 0;
    // 0 for an offer of the message's first list, 1 for the second.
    uint8_t kind = 0;
    uint16_t itemId = 0;
    uint16_t amount = 0;
    uint64_t price = 0;
    std::string name;
    uint8_t state = 0;
    // The browse value of the message the offer came in.
    uint16_t browseValue = 0;
    uint8_t tier = 0;
};
