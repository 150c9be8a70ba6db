// The party analyzer's records as the server sends them: one entry per member with its running
// totals, and the members' names, sent apart as they change less often.
#pragma once

#include <cstdint>
#include <string>

struct PartyMemberEntry
{
    uint32_t memberID = 0;
    uint8_t highlight = 0;
    uint64_t loot = 0;
    uint64_t supply = 0;
    uint64_t damage = 0;
    uint64_t healing = 0;
};

struct PartyMemberName
{
    uint32_t memberID = 0;
    std::string memberName;
};
