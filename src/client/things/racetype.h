// One creature race of the static data: its id, name, look and where it came from.
#pragma once

#include <cstdint>
#include <string>

#include "client/things/thingattr.h"

// The look of a race as the static data gives it: the creature category with a look type, addons and
// colour indices, or an item look (auxType) with none of them. The world model's outfit takes these
// numbers; its colours follow from the indices.
struct RaceLook
{
    ThingCategory category = ThingInvalidCategory;
    uint16_t type = 0;
    uint16_t auxType = 0;
    uint8_t addons = 0;
    uint8_t head = 0;
    uint8_t body = 0;
    uint8_t legs = 0;
    uint8_t feet = 0;

    bool operator==(const RaceLook&) const = default;
};

// A plain value, copied out to scripts and the protocol.
struct RaceType
{
    uint32_t raceId = 0;
    uint32_t category = 0;
    std::string name;
    RaceLook outfit;
    bool hasCategory = false;
    bool boss = false;
};
