// The imbuing window's records: one imbuement with the items it costs, and one tracked item with
// the imbuements in its slots.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Item;
using ItemPtr = std::shared_ptr<Item>;

struct Imbuement
{
    uint32_t id = 0;
    std::string name;
    std::string description;
    std::string group;
    // The group as the newer wire form names it; scripts see the group's text only.
    uint8_t groupIndex = 0;
    uint16_t imageId = 0;
    uint32_t duration = 0;
    bool premiumOnly = false;
    // Each source: the item it takes (with its count) and the text shown with it.
    std::vector<std::pair<ItemPtr, std::string>> sources;
    uint32_t cost = 0;
    uint8_t successRate = 0;
    uint32_t protectionCost = 0;
};

struct ImbuementTrackerSlot
{
    uint8_t id = 0;
    std::string name;
    uint16_t iconId = 0;
    uint32_t duration = 0;
    bool state = false;
};

struct ImbuementTrackerEntry
{
    uint8_t slot = 0;
    uint8_t totalSlots = 0;
    ItemPtr item;
    // Only the filled slots, by slot index.
    std::map<uint8_t, ImbuementTrackerSlot> slots;
};
