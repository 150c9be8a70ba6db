// Map::findEveryPath: a cost-ordered flood from one position that reports every position it
// reaches with its cost, steps, last direction and parent, steered by a table of text options.
#include <absl/container/flat_hash_map.h>

#include <charconv>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>

#include "app/gameconfig.h"
#include "client/world/map.h"
#include "client/world/minimap.h"
#include "client/world/pathfinding.h"
#include "client/world/pathheap.h"
#include "core/logger.h"
#include "core/stringutils.h"

namespace {

using pathfinding::kNeighbours;
using pathfinding::NeighbourStep;

// The search's record of one position: cost is what entering the tile adds before the diagonal
// factor, f the cheapest total found so far, previous and steps the route that gave that total.
struct FloodNode
{
    float cost = 0.0f;
    float f = 0.0f;
    Position position;
    FloodNode* previous = nullptr;
    int steps = 0;
};

// The key is read through the pointer, so when a node's f drops, all its entries in the heap
// change key together.
struct FloodNodeKey
{
    float operator()(const FloodNode* node) const { return node->f; }
};

// A new node starts here so that its first route wins the comparison. It is also a ceiling: a
// route costing this much or more never enters a node.
constexpr float kUnreachedF = 10000000.0f;
// Matters only if allowUnseen and the ignore options let the flood enter a position it has no tile
// for.
constexpr float kUnknownSpeed = 1000.0f;
// Added instead of the tile's own speed when ignoreLastCreature reports a creature's tile.
constexpr float kCreatureCost = 100.0f;
constexpr uint8_t kFirstStairColor = 210;
constexpr uint8_t kLastStairColor = 213;
// The default position, (65535, 65535, 255). Neighbours stop at kMaxCoord, one below, so none of
// them can match an unset destination.
const Position kNoPosition;

// A missing key, an empty value and "0" are off; any other text is on, "false" included.
bool isOn(const std::map<std::string, std::string>& options, const char* key)
{
    const auto it = options.find(key);
    return it != options.end() && !it->second.empty() && it->second != "0";
}

// The integers of a "," list as wide numbers, so that a value too large for its field reads as absent
// instead of wrapping. A piece that is no integer at all raises splitToInts' own error.
std::vector<int64_t> splitWide(const std::string& text)
{
    std::vector<int64_t> values;
    for (const std::string& piece : stdext::splitString(text, ",")) {
        const size_t digits = piece.starts_with('-') ? 1 : 0;
        bool integer = true;
        for (size_t i = digits; i < piece.size(); ++i)
            integer = integer && piece[i] >= '0' && piece[i] <= '9';
        if (!integer)
            stdext::splitToInts(piece, ",");
        // An empty piece or a lone minus has no digits and counts as 0; from_chars would report an
        // error for it and the maximum would be stored.
        if (digits == piece.size()) {
            values.push_back(0);
            continue;
        }
        int64_t value = 0;
        const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        // Beyond 64 bits is beyond every field as well.
        values.push_back(error == std::errc() ? value : std::numeric_limits<int64_t>::max());
    }
    return values;
}

bool fitsInt32(int64_t v) { return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max(); }

// Needs at least three values; both callers check the count first. A z of 256 gives nullopt rather
// than wrapping to floor 0.
std::optional<Position> positionOf(const std::vector<int64_t>& v)
{
    if (!fitsInt32(v[0]) || !fitsInt32(v[1]) || v[2] < 0 || v[2] > 255)
        return std::nullopt;
    return Position(static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), static_cast<uint8_t>(v[2]));
}

// Drops the fraction, 149.9 giving 149. The negated comparisons matter: NaN fails the first and
// returns the minimum, and INT_MAX as a float rounds up to 2^31, so what passes both fits the
// cast.
int truncated(float value)
{
    // A flood over a million expensive tiles may pass the int range; the cost saturates there.
    if (!(value > static_cast<float>(std::numeric_limits<int>::min())))
        return std::numeric_limits<int>::min();
    if (!(value < static_cast<float>(std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

struct FloodTile
{
    bool seen = false;
    bool notWalkable = false;
    bool notPathable = false;
    bool creature = false;
    uint8_t color = MinimapTile::kNoColor;
    float speed = 0.0f;
};

} // namespace

// A Dijkstra search: the heap yields the cheapest node, which is written to the result under its
// "x,y,z" text and then offers its eight neighbours a route. Following the parent texts from an
// entry leads back to the start, whose parent is empty.
absl::flat_hash_map<std::string, PathFloodEntry> Map::findEveryPath(const Position& start, int maxDistance,
                                                                    const std::map<std::string, std::string>& options)
{
    const bool ignoreLastCreature = isOn(options, "ignoreLastCreature");
    const bool ignoreCreatures = isOn(options, "ignoreCreatures");
    const bool ignoreNonPathable = isOn(options, "ignoreNonPathable");
    const bool ignoreNonWalkable = isOn(options, "ignoreNonWalkable");
    const bool ignoreStairs = isOn(options, "ignoreStairs");
    const bool ignoreCost = isOn(options, "ignoreCost");
    const bool allowUnseen = isOn(options, "allowUnseen");
    const bool onlyVisible = isOn(options, "allowOnlyVisibleTiles");
    // Only the presence of a margin key counts, so a value of "0" still turns the margin on.
    const bool margin = options.contains("marginMin") || options.contains("marginMax");

    // Stays unset unless the list has exactly three values in range; the flood then runs without a
    // target.
    Position destination = kNoPosition;
    if (const auto it = options.find("destination"); it != options.end()) {
        const std::vector<int64_t> values = splitWide(it->second);
        if (values.size() == 3)
            destination = positionOf(values).value_or(kNoPosition);
    }
    Position centre = kNoPosition;
    int64_t radius = 0;
    if (const auto it = options.find("maxDistanceFrom"); it != options.end()) {
        const std::vector<int64_t> values = splitWide(it->second);
        if (values.size() == 4 && fitsInt32(values[3])) {
            if (const auto pos = positionOf(values)) {
                centre = *pos;
                radius = values[3];
            }
        }
    }
    // A radius of 0 means no limit. A negative one does limit, and as no distance is below 0 it
    // refuses every neighbour.
    const bool limited = radius != 0 && centre != kNoPosition;
    const float diagonalFactor = static_cast<float>(g_gameConfig.getPlayerDiagonalWalkSpeed());

    // Picks the source by awareness: the live map tile if there is one, a closed unseen tile where
    // the map should know better or onlyVisible rules out the minimap, else the minimap.
    const auto classify = [&](const Position& pos) {
        FloodTile c;
        const bool aware = isAwareOfPosition(pos);
        if (aware) {
            if (const TilePtr& tile = getTile(pos)) {
                c.seen = true;
                c.notWalkable = tile->hasFlag(NOT_WALKABLE) || !tile->getGround();
                c.notPathable = tile->hasFlag(NOT_PATHABLE);
                c.color = tile->getMinimapColor();
                c.speed = static_cast<float>(tile->getGroundSpeed());
                for (const ThingPtr& thing : tile->getThings()) {
                    if (!thing->isCreature())
                        continue;
                    const auto* creature = static_cast<const Creature*>(thing.get());
                    // The local player and passable creatures do not block, so one other creature
                    // is enough to end the scan.
                    if (!creature->isPassable() && !creature->isLocalPlayer()) {
                        c.creature = true;
                        break;
                    }
                }
                return c;
            }
        }
        if (aware || onlyVisible) {
            c.notWalkable = true;
            c.notPathable = true;
            c.speed = kUnknownSpeed;
            return c;
        }
        const MinimapTile tile = g_minimap.getTile(pos);
        c.seen = (tile.flags & (MinimapTile::kSeen | MinimapTile::kNotPathable | MinimapTile::kNotWalkable)) != 0;
        c.notPathable = (tile.flags & MinimapTile::kNotPathable) != 0;
        c.notWalkable = (tile.flags & MinimapTile::kNotWalkable) != 0;
        c.color = tile.color;
        // Brings the minimap's stored speed to the scale of the ground speed used above: 15
        // becomes 150.
        c.speed = static_cast<float>(tile.speed) * 10.0f;
        return c;
    };
    const auto refused = [&](const Position& pos, const FloodTile& c) {
        if (!c.seen && !allowUnseen)
            return true;
        // Stairs are a subset of the tiles that are not pathable, so ignoreStairs lifts only this
        // test, and the next one still refuses them unless ignoreNonPathable is on too. The
        // destination is exempt from both, but not from the walkable test.
        const bool stairs = c.notPathable && c.color >= kFirstStairColor && c.color <= kLastStairColor;
        if (stairs && !ignoreStairs && pos != destination)
            return true;
        if (c.notPathable && !ignoreNonPathable && pos != destination)
            return true;
        if (c.notWalkable && !ignoreNonWalkable)
            return true;
        if (limited) {
            const double dx = static_cast<double>(pos.x) - centre.x;
            const double dy = static_cast<double>(pos.y) - centre.y;
            // Straight-line distance, border included: with radius 5 an offset of (3, 4) passes
            // and (4, 4), about 5.66, is refused.
            if (std::sqrt(dx * dx + dy * dy) > static_cast<double>(radius))
                return true;
        }
        return false;
    };

    absl::flat_hash_map<std::string, PathFloodEntry> result;
    // Nodes are linked by raw pointers from the map, the heap and each other. A deque keeps
    // elements in place as it grows at the end; a vector would move them.
    std::deque<FloodNode> arena;
    // A null entry: refused, or a creature's tile; never entered.
    absl::flat_hash_map<Position, FloodNode*, pathfinding::PositionHash> nodes;
    pathfinding::PathHeap<FloodNode*, FloodNodeKey> heap;

    // The start is never classified, so it is reported even if its own tile would be refused.
    FloodNode* startNode = &arena.emplace_back(FloodNode{1.0f, 0.0f, start, nullptr, 0});
    nodes.emplace(start, startNode);
    heap.push(startNode);
    int maxSteps = maxDistance;

    while (!heap.empty()) {
        FloodNode* current = heap.pop();
        const std::string text = current->position.toString();
        // The reference is good only until the result gains another key, which the creature branch
        // below may cause, so every field is set here. A node popped twice just rewrites its
        // entry.
        PathFloodEntry& entry = result[text];
        entry.cost = truncated(current->f);
        entry.steps = current->steps;
        entry.direction = current->previous
                              ? pathfinding::unitStepDirection(current->previous->position, current->position)
                              : -1;
        entry.parent = current->previous ? current->previous->position.toString() : std::string();

        // Without a margin the flood ends here. With one it goes on, capped at four steps past the
        // destination: reached in 10 steps with a maxDistance of 50, the cap becomes 14.
        if (current->position == destination) {
            if (!margin)
                break;
            maxSteps = std::min(maxSteps, current->steps + 4);
        }
        // A node at the cap is reported but not expanded; a maxDistance of 0 yields the start
        // alone. The steps counted are those of the cheapest route, not of the shortest.
        if (current->steps >= maxSteps)
            continue;
        // Refused positions count too, since they occupy the map. What was found so far is still
        // returned.
        if (nodes.size() > static_cast<size_t>(pathfinding::kMaxSearchNodes)) {
            g_logger.warning("findEveryPath: stopped at the limit of {} nodes", pathfinding::kMaxSearchNodes);
            break;
        }

        for (const NeighbourStep& step : kNeighbours) {
            // Widened so that a start at the edge of the 32-bit range cannot overflow before the
            // bounds test.
            const int64_t x = static_cast<int64_t>(current->position.x) + step.dx;
            const int64_t y = static_cast<int64_t>(current->position.y) + step.dy;
            if (x < 0 || y < 0 || x > pathfinding::kMaxCoord || y > pathfinding::kMaxCoord)
                continue;
            const Position pos(static_cast<int32_t>(x), static_cast<int32_t>(y), current->position.z);
            // Inserting null first means each position is judged once: if it is refused, the null
            // stays and later visits skip it.
            auto [it, inserted] = nodes.try_emplace(pos, nullptr);
            if (inserted) {
                const FloodTile c = classify(pos);
                if (refused(pos, c))
                    continue;
                // A blocking creature's tile never becomes a node, so nothing is reached through
                // it, and a destination under a creature never triggers the stop above. With
                // ignoreLastCreature it is reported once, from the first neighbour expanded: an f
                // of 300 gives a cost of 400.
                if (c.creature && !ignoreCreatures) {
                    if (ignoreLastCreature)
                        result[pos.toString()] = {truncated(current->f + kCreatureCost), current->steps + 1,
                                                  step.direction, text};
                    continue;
                }
                it->second = &arena.emplace_back(FloodNode{c.speed, kUnreachedF, pos, current, current->steps + 1});
            }
            FloodNode* node = it->second;
            if (!node)
                continue;
            const float m = step.dx != 0 && step.dy != 0 ? diagonalFactor : 1.0f;
            // The tile being entered sets the price: speed 150 with a diagonal factor of 3 costs
            // 450 diagonally. Under ignoreCost diagonals cost 1 as well, so f equals the step
            // count.
            const float stepCost = ignoreCost ? 1.0f : m * node->cost;
            const float f = stepCost + current->f;
            // On a tie the earlier route stays, which also keeps steps of zero cost from circling
            // for ever.
            if (f >= node->f)
                continue;
            // Must precede the push, which sifts by this value. An older entry of the node is not
            // removed and may be popped again later.
            node->f = f;
            node->previous = current;
            node->steps = current->steps + 1;
            heap.push(node);
        }
    }
    return result;
}
