// The task board's and the soulseal window's records as the server's messages give them to scripts.
// Bounty and weekly records are keyed integers (flags 0 or 1); shop offers are keyed texts.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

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

// The entries the static data gives the soulseal window, built once per list of races: each ordinary
// race with a category in list order, done false, and whether it is the first of its id (only that
// one is done when the player has the id).
struct SoulsealBase
{
    std::vector<SoulsealEntry> entries;
    std::vector<bool> firstOfId;
};

// The soulseal list as scripts receive it, made for each message without copying the static data's
// part: the base entries, done when `owned` holds their id and they are the first of it, then the
// entries of the player's ids that no base entry took (done true).
struct SoulsealList
{
    explicit SoulsealList(std::shared_ptr<const SoulsealBase> base) : base(std::move(base)) {}

    std::shared_ptr<const SoulsealBase> base;
    std::set<uint16_t> owned;
    std::vector<SoulsealEntry> others;

    size_t size() const { return (base ? base->entries.size() : 0) + others.size(); }
    // Whether the base entry at that index is done.
    bool isDone(size_t index) const { return base->firstOfId[index] && owned.contains(base->entries[index].raceId); }
    // Every entry, in the order scripts receive them.
    std::vector<SoulsealEntry> entries() const
    {
        std::vector<SoulsealEntry> all;
        all.reserve(size());
        for (size_t i = 0; base && i < base->entries.size(); ++i) {
            all.push_back(base->entries[i]);
            all.back().done = isDone(i);
        }
        all.insert(all.end(), others.begin(), others.end());
        return all;
    }
};
