// Script forms of the path searches' answers: the search to one goal gives its directions and its
// status as two results, and each position the flood reaches an array {cost, steps, direction,
// previous position text}. Include this wherever a search is bound, so every binding of the search's
// answer spreads it alike.
#pragma once

#include <utility>
#include <vector>

#include "client/world/pathfinding.h"
#include "script/luainterface.h"

namespace luabinder {

template<>
struct spread_result<std::pair<std::vector<Vsk::Direction>, Vsk::PathFindResult>> : std::true_type {};

} // namespace luabinder

int pushScriptValue(const PathFloodEntry& entry);
