// What an inspection of an item or of another character shows, in the order scripts receive it. The
// client keeps none of it: the records only carry one message's fields to the scripts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/world/outfit.h"

class Item;
using ItemPtr = std::shared_ptr<Item>;

// One key/value line of an inspection.
struct DescriptionPair
{
    std::string key;
    std::string value;
};

// One inspected item, or one equipment entry of a character (inspectionType then holds its slot).
struct ItemDetailData
{
    uint8_t inspectionType = 0;
    int32_t creatureId = 0;
    std::string name;
    ItemPtr item;
    std::vector<uint16_t> imbuements;
    std::vector<DescriptionPair> descriptions;
};

struct CharacterInspectionData
{
    // What an inspection of a character always says it is.
    static constexpr uint8_t kCharacterType = 3;

    uint8_t inspectionType = kCharacterType;
    int32_t creatureId = 0;
    std::vector<ItemDetailData> inventoryItems;
    std::string playerName;
    Outfit outfit;
    std::vector<DescriptionPair> playerDescriptions;
};
