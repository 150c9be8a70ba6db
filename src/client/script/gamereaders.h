// Script values read for the game's requests where a stray entry costs only that entry: the step list
// of a walk (values that are no numbers are left out; the generic list reader would refuse a list of
// directions whole) and the daily reward choices, item id -> count (an entry whose key or value is no
// number is left out; the generic map reader would refuse the table). Anything but a table is refused.
// Found by the call bodies through the types' own namespace.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "client/world/position.h"
#include "script/luainterface.h"

namespace gamescript {

// The directions in list order, each kept to its low 8 bits.
struct DirectionList
{
    std::vector<uint8_t> directions;
};

// Item id (low 16 bits) -> count (low 8 bits); of two keys that cut to one id the one visited last
// wins.
struct RewardChoices
{
    std::map<uint16_t, uint8_t> entries;
};

bool luavalue_cast(int index, DirectionList& list);
bool luavalue_cast(int index, RewardChoices& choices);

} // namespace gamescript

namespace luabinder {

// A refused value names the native form the request takes.
template<>
struct cast_error_type<gamescript::DirectionList>
{
    using type = std::vector<Vsk::Direction>;
};
template<>
struct cast_error_type<gamescript::RewardChoices>
{
    using type = std::map<uint16_t, uint8_t>;
};

} // namespace luabinder
