// g_paperdolls: the paper dolls scripts register by id. Creatures wear the registered objects
// themselves, so a change made through one wearer shows on every wearer of that id.
#pragma once

#include <cstdint>

#include <absl/container/flat_hash_map.h>

#include "client/world/paperdoll.h"

// Logic thread only. Failures are logged with the operation in the message and give none.
class PaperdollManager
{
public:
    PaperdollPtr registerPaperdoll(uint16_t id, uint16_t thingId);
    // The registered object, its creature type resolved on first use.
    PaperdollPtr getById(uint16_t id);
    void remove(uint16_t id) { m_paperdolls.erase(id); }
    void clear() { m_paperdolls.clear(); }

private:
    absl::flat_hash_map<uint16_t, PaperdollPtr> m_paperdolls;
};

extern PaperdollManager g_paperdolls;
