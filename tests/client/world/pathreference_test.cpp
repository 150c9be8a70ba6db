// Map::findPath and the asynchronous search against plain reference searches on random floors: one
// node object per position in a hash map, written straight from the rules, and the same open list.
// Both must agree on the status, the path, its cost and the passes run.
#include <gtest/gtest.h>

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <sstream>

#include "app/gameconfig.h"
#include "client/world/pathheap.h"
#include "pathfixture.h"

namespace worldtest {
namespace {

using Path = std::vector<Vsk::Direction>;
using pathfinding::kNeighbours;
using pathfinding::NeighbourStep;

// Coordinates are widened to double before the subtraction, so far-apart positions cannot overflow
// int32_t. The floor plays no part in the result.
double distance(const Position& a, const Position& b)
{
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The sums are made in 64 bits, so a position at the end of the int range is rejected instead of
// wrapping back into the map. On false, out keeps its old value and must not be read; on true it
// lies on the same floor as pos.
bool neighbourOf(const Position& pos, const NeighbourStep& step, Position& out)
{
    const int64_t x = static_cast<int64_t>(pos.x) + step.dx;
    const int64_t y = static_cast<int64_t>(pos.y) + step.dy;
    if (x < 0 || y < 0 || x > pathfinding::kMaxCoord || y > pathfinding::kMaxCoord)
        return false;
    out = Position(static_cast<int32_t>(x), static_cast<int32_t>(y), pos.z);
    return true;
}

// ---- findPath, as the rules read ----

struct Verdict
{
    bool enters = false;
    float speed = 0.0f;
};

// Tells whether a step may enter pos and at what ground speed. The cases go in order: an unseen
// tile is decided by ALLOW_UNSEEN alone, even when it is the goal; the goal is then asked about
// walkability but not about creatures or the not-pathable mark; any other tile must pass all three
// tests.
Verdict judge(const Position& pos, const Position& goal, int flags)
{
    const bool ignoreCreatures = (flags & IGNORE_CREATURES) != 0;
    // These defaults are the answer for positions inside the awareness, which always count as
    // seen, so ALLOW_UNSEEN has no say over them.
    bool seen = true, creature = false, notWalkable = false, notPathable = false;
    float speed = 100.0f;
    if (!g_map.isAwareOfPosition(pos)) {
        const MinimapTile tile = g_minimap.getTile(pos);
        // A minimap record marked as blocking counts as known even without kSeen, so it is judged
        // by its blocking flags and not let through by ALLOW_UNSEEN.
        seen = (tile.flags & (MinimapTile::kSeen | MinimapTile::kNotPathable | MinimapTile::kNotWalkable)) != 0;
        notPathable = (tile.flags & MinimapTile::kNotPathable) != 0;
        notWalkable = (tile.flags & MinimapTile::kNotWalkable) != 0;
        // The minimap speed is scaled by ten to the unit of getGroundSpeed: a stored 15 compares
        // with a ground speed of 150.
        speed = static_cast<float>(tile.speed) * 10.0f;
    } else if (const TilePtr& tile = g_map.getTile(pos)) {
        creature = tile->hasFlag(HAS_CREATURE) && !ignoreCreatures;
        notWalkable = !tile->isWalkable(ignoreCreatures);
        notPathable = tile->hasFlag(NOT_PATHABLE);
        speed = static_cast<float>(tile->getGroundSpeed());
    } else {
        // Within the awareness a missing tile is a known hole. As a step on the way it needs both
        // ALLOW_NOT_WALKABLE and ALLOW_NOT_PATHABLE, and it then costs the default speed of 100.
        notWalkable = notPathable = true;
    }
    bool enters;
    if (!seen)
        enters = (flags & ALLOW_UNSEEN) != 0;
    else if (pos == goal)
        enters = !notWalkable || (flags & ALLOW_NOT_WALKABLE);
    else
        enters = !(creature && !(flags & ALLOW_CREATURES)) && !(notPathable && !(flags & ALLOW_NOT_PATHABLE)) &&
                 (!notWalkable || (flags & ALLOW_NOT_WALKABLE));
    return {enters, speed};
}

// At speed 100 a straight step adds 1.0 and a diagonal one 3.0, so two straight steps around a
// corner (2.0) beat the diagonal when both tiles are open. Costs are later compared with exact
// float equality, so the order of these operations is part of the result.
float stepCost(float speed, const NeighbourStep& step, float from)
{
    return speed * (step.dx != 0 && step.dy != 0 ? 0.03f : 0.01f) + from;
}

// Result of either plain search. A search that stops early returns the defaults: NO_PATH, an empty
// path and cost 0. The complexity is filled by the asynchronous reference alone.
struct Reference
{
    Path path;
    Vsk::PathFindResult status = Vsk::NO_PATH;
    float cost = 0.0f;
    int complexity = 0;
};

Reference referenceFindPath(const Position& start, const Position& goal, int maxComplexity, int flags)
{
    Reference r;
    // Equal positions are asked first; after that a differing floor ends the search, so all nodes
    // below share one floor.
    if (start == goal || start.z != goal.z) {
        r.status = start == goal ? Vsk::AT_GOAL : Vsk::OTHER_FLOOR;
        return r;
    }
    // The goal is checked before any step is made, and ALLOW_NOT_WALKABLE is not consulted here: a
    // blocked goal, or a missing tile inside the awareness, gives NO_PATH whatever that flag says.
    if (g_map.isAwareOfPosition(goal)) {
        const TilePtr& tile = g_map.getTile(goal);
        if (!tile || !tile->isWalkable((flags & IGNORE_CREATURES) != 0))
            return r;
    } else if (g_minimap.getTile(goal).flags & MinimapTile::kNotWalkable) {
        return r;
    }
    struct Node
    {
        float g = 0, f = 0;
        Position position;
        Node* previous = nullptr;
        Vsk::Direction direction = Vsk::InvalidDirection;
    };
    // The entry carries the f it was pushed with. When a node is improved later, its older entry
    // keeps its key and its place in the heap, and the node is pushed again with the lower f.
    struct Entry
    {
        Node* node;
        float f;
    };
    struct Key
    {
        float operator()(const Entry& e) const { return e.f; }
    };
    // A deque does not move its elements when it grows at the end, so the pointers held by the
    // map, the heap and the previous links stay valid. A vector would break them.
    std::deque<Node> arena;
    absl::flat_hash_map<Position, Node*, pathfinding::PositionHash> nodes;
    pathfinding::PathHeap<Entry, Key> heap;
    Node* current = &arena.emplace_back();
    current->position = start;
    nodes[start] = current;
    Node* found = nullptr;
    for (;;) {
        // The limit counts distinct positions reached, the start included, not passes: with a
        // limit of 0 the start alone (1 > 0) ends in TOO_COMPLEX. The check comes before the goal
        // test, so a goal popped after the limit was passed is not accepted.
        if (static_cast<int64_t>(nodes.size()) > maxComplexity) {
            r.status = Vsk::TOO_COMPLEX;
            break;
        }
        if (current->position == goal && (!found || found->g > current->g))
            found = current;
        // The goal lies at distance 0 from itself, so its f equals its g and the pass that takes
        // it from the heap also ends the search.
        if (found && found->g <= current->f)
            break;
        for (const NeighbourStep& step : kNeighbours) {
            Position pos;
            if (!neighbourOf(current->position, step, pos))
                continue;
            const Verdict v = judge(pos, goal, flags);
            if (!v.enters)
                continue;
            const float g = stepCost(v.speed, step, current->g);
            auto it = nodes.find(pos);
            // An equal cost does not replace the earlier way. Ties therefore go to whichever
            // neighbour came first in kNeighbours, and changing <= to < could change the path
            // without changing its cost.
            if (it != nodes.end() && it->second->g <= g)
                continue;
            // A position keeps one node for the whole search. An improvement rewrites that node in
            // place, so nodes already linked to it follow the new way back.
            Node* node = it != nodes.end() ? it->second : nodes[pos] = &arena.emplace_back();
            node->position = pos;
            node->previous = current;
            node->g = g;
            // The sum is made in double and rounded to float once. Rounding the distance first
            // could give another f, and with it another order of pops.
            node->f = static_cast<float>(static_cast<double>(g) + distance(pos, goal));
            node->direction = step.direction;
            heap.push({node, node->f});
        }
        if (heap.empty())
            break;
        current = heap.pop().node;
    }
    if (found) {
        // The start is the one node without a previous, so the walk back stops there and adds no
        // direction for it.
        for (const Node* node = found; node->previous; node = node->previous)
            r.path.push_back(node->direction);
        std::reverse(r.path.begin(), r.path.end());
        r.status = Vsk::PATH_FOUND;
        r.cost = found->g;
    }
    return r;
}

// The cost findPath's rules give a path, step by step.
float costOf(const Position& start, const Position& goal, const Path& path, int flags)
{
    // Adding from the start forward repeats the additions of the search in the same order, which
    // is what allows an exact comparison of floats. An empty path costs 0, the same as a Reference
    // without a path.
    float g = 0.0f;
    Position at = start;
    for (const Vsk::Direction d : path) {
        // The result is dereferenced without a check for the end, so each direction in the path
        // must be one that kNeighbours lists.
        const auto step = std::find_if(std::begin(kNeighbours), std::end(kNeighbours),
                                       [d](const NeighbourStep& s) { return s.direction == d; });
        at = Position(at.x + step->dx, at.y + step->dy, at.z);
        g = stepCost(judge(at, goal, flags).speed, *step, g);
    }
    return g;
}

// ---- the asynchronous search, as the rules read ----

Reference referenceRunPathSearch(const Position& start, const Position& goal, const PathSnapshot& snapshot)
{
    // A position maps to a null pointer when the minimap blocks it, so a key being present does
    // not mean there is a node. An unseenRun of 0 marks a known tile; above 0 it counts the unseen
    // tiles in a row up to this one.
    struct Node
    {
        float cost = 0, f = 0;
        Position position;
        Node* previous = nullptr;
        int unseenRun = 0;
    };
    // The key is read through the node, so lowering a node's f also changes the key of entries
    // already in the heap. The order of pops then depends on how the heap moves its entries, and
    // another heap could give another path.
    struct Key
    {
        float operator()(const Node* n) const { return n->f; }
    };
    std::deque<Node> arena;
    absl::flat_hash_map<Position, Node*, pathfinding::PositionHash> nodes;
    // The first snapshot tile for a position wins; later duplicates are ignored.
    for (const PathSnapshotTile& tile : snapshot.tiles)
        if (!nodes.contains(tile.position))
            nodes[tile.position] = &arena.emplace_back(Node{tile.cost, tile.f, tile.position, nullptr, 0});
    // This replaces any snapshot tile at the start. With f at 0 no way back to it can be cheaper,
    // so it never gets a previous and the walk back can end here.
    Node* startNode = &arena.emplace_back(Node{1.0f, 0.0f, start, nullptr, 0});
    nodes[start] = startNode;
    pathfinding::PathHeap<Node*, Key> heap;
    heap.push(startNode);
    // Nodes further from the goal than this are still popped and counted, but their neighbours are
    // not looked at.
    const float reach = static_cast<float>(distance(start, goal)) + 10000.0f;
    Node* reached = nullptr;
    int budget = 50000;
    // The decrement comes before the test, so at most 49999 nodes are popped, and a search that
    // runs out reports 50000. Start equal to goal ends in the first pass with complexity 1, cost 0
    // and an empty path.
    while (--budget != 0) {
        Node* n = heap.pop();
        if (n->position == goal) {
            reached = n;
            break;
        }
        if (distance(n->position, goal) <= reach) {
            for (const NeighbourStep& step : kNeighbours) {
                Position pos;
                if (!neighbourOf(n->position, step, pos))
                    continue;
                // A position outside the snapshot is looked up in the minimap once and the answer
                // is kept, null included. The goal is exempt from the blocking flags, so it always
                // gets a node.
                if (!nodes.contains(pos)) {
                    const MinimapTile tile = g_minimap.getTile(pos, snapshot.maxZ);
                    const bool seen = (tile.flags & MinimapTile::kSeen) != 0;
                    nodes[pos] = (tile.flags & (2 | 4 | 8)) && pos != goal
                                     ? nullptr
                                     : &arena.emplace_back(Node{seen ? tile.speed * 10.0f : 2000.0f, 10000000.0f, pos, n, seen ? 0 : 1});
                }
                Node* p = nodes[pos];
                // The count tested is the one p already has from an earlier visit, not the one it
                // would get from n.
                if (!p || p->unseenRun > 50)
                    continue;
                const float m = step.dx != 0 && step.dy != 0 ? snapshot.diagonalFactor : 1.0f;
                // The distance counts as at least 5 tiles, so h never falls below 250, even on the
                // goal itself.
                const float h = std::max(static_cast<float>(distance(pos, goal)), 5.0f) * 50.0f;
                // The estimate of each step stays in the sum. From the start, a straight step to a
                // tile of cost 150 that lies 20 tiles from the goal gives (1000 + 150) * 1 + 0 =
                // 1150.
                const float f = (h + p->cost) * m + n->f;
                // A new way must be better by more than 50: 1150 replaces an f of 1201 but not one
                // of 1200.
                if (f + 50.0f >= p->f)
                    continue;
                p->f = f;
                p->previous = n;
                // Known tiles stay at 0, so the first unseen tile after a known one gets 1, the
                // next 2, and so on.
                if (p->unseenRun != 0)
                    p->unseenRun = n->unseenRun + 1;
                heap.push(p);
            }
        }
        if (heap.empty())
            break;
    }
    Reference r;
    r.complexity = 50000 - budget;
    if (reached) {
        for (const Node* node = reached; node != startNode; node = node->previous) {
            // An unseen tile throws away the steps collected so far, which are the ones nearer the
            // goal. What remains leads from the start to the last known tile before the first
            // unseen one: for known, unseen, known, goal it is a single step. The path is empty
            // when the very first tile is unseen.
            if (node->unseenRun > 0)
                r.path.clear();
            else
                r.path.push_back(getDirectionFromPos(node->previous->position, node->position));
        }
        std::reverse(r.path.begin(), r.path.end());
        r.status = Vsk::PATH_FOUND;
        r.cost = reached->f;
    }
    return r;
}

// Paths are compared as text so that a failed check prints the directions of both.
std::string show(const Path& path)
{
    std::ostringstream out;
    for (const Vsk::Direction d : path)
        out << static_cast<int>(d) << ' ';
    return out.str();
}

// A floor of random tiles over the aware area and around it (tiles outside the awareness are judged
// from the minimap by findPath but are in the snapshot), and random minimap records over all of it.
class PathReferenceTest : public PathTest
{
protected:
    static constexpr Position kTopLeft{84, 86, 7};
    static constexpr int kWidth = 34;
    static constexpr int kHeight = 30;

    void drawRandomFloor(std::mt19937& rng)
    {
        // Repeated characters are weights: half of the sixteen are '.', so about half of the floor
        // is drawn with it. The records below work the same way, with '?' at two in eight.
        const std::string tiles = "........FF#PSC  ";
        const std::string records = "....xp??";
        std::vector<std::string> rows;
        for (int y = 0; y < kHeight; ++y) {
            std::string row, minimap;
            for (int x = 0; x < kWidth; ++x) {
                row += tiles[rng() % tiles.size()];
                minimap += records[rng() % records.size()];
            }
            rows.push_back(row);
            // The records start two columns left of the tiles and four fixed ones follow them, so
            // they cover x 82 to 119 over tiles at 84 to 117.
            drawMinimap({kTopLeft.x - 2, kTopLeft.y + y, 7}, minimap + "....");
        }
        drawFloor(kTopLeft, rows);
    }

    // Gives x from 80 to 121 and y from 82 to 119, so either end may lie outside the drawn floor.
    // The braces fix the order of the two draws, x before y, which keeps a seed repeatable.
    Position randomPosition(std::mt19937& rng)
    {
        return {kTopLeft.x - 4 + static_cast<int>(rng() % (kWidth + 8)), kTopLeft.y - 4 + static_cast<int>(rng() % (kHeight + 8)), 7};
    }
};

TEST_F(PathReferenceTest, RandomFloorsAgreeWithThePlainSearches)
{
    const int flagSets[] = {0, ALLOW_UNSEEN, ALLOW_CREATURES | IGNORE_CREATURES, ALLOW_NOT_PATHABLE | ALLOW_UNSEEN,
                            ALLOW_NOT_WALKABLE, 0x1F};
    int found = 0, asyncFound = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        // The standard fixes the output of mt19937, so the seed named in a failure message
        // rebuilds the same floor and the same pairs.
        std::mt19937 rng(seed);
        g_map.clean();
        g_map.init();
        g_map.setCentralPosition(kCentre);
        g_minimap.clean();
        drawRandomFloor(rng);
        for (int pair = 0; pair < 25; ++pair) {
            const Position start = randomPosition(rng);
            const Position goal = randomPosition(rng);
            const int flags = flagSets[rng() % std::size(flagSets)];
            // Every fifth pair gets a limit from 0 to 199 so that the TOO_COMPLEX end is compared
            // too.
            const int complexity = pair % 5 == 0 ? static_cast<int>(rng() % 200) : 100000;
            const std::string what = "seed " + std::to_string(seed) + " from " + start.toString() + " to " + goal.toString() +
                                     " flags " + std::to_string(flags) + " complexity " + std::to_string(complexity);

            const Reference expected = referenceFindPath(start, goal, complexity, flags);
            const auto [path, status] = g_map.findPath(start, goal, complexity, flags);
            EXPECT_EQ(status, expected.status) << what;
            EXPECT_EQ(show(path), show(expected.path)) << what;
            EXPECT_EQ(costOf(start, goal, path, flags), expected.cost) << what;
            found += status == Vsk::PATH_FOUND;

            // Both searches get the same snapshot, and runPathSearch is called directly, so its
            // result is there without waiting.
            const PathSnapshotPtr snapshot = g_map.makePathSnapshot(start, goal);
            const Reference expectedAsync = referenceRunPathSearch(start, goal, *snapshot);
            const PathFindResultPtr async = Map::runPathSearch(start, goal, snapshot);
            EXPECT_EQ(async->status, expectedAsync.status) << what;
            EXPECT_EQ(show(async->path), show(expectedAsync.path)) << what;
            EXPECT_EQ(async->complexity, expectedAsync.complexity) << what;
            // PATH_FOUND can come with an empty path when the way begins on an unseen tile; such
            // results are not counted as real paths.
            asyncFound += async->status == Vsk::PATH_FOUND && !async->path.empty();
        }
    }
    // The table means something only when both searches find real paths on these floors.
    EXPECT_GT(found, 60);
    EXPECT_GT(asyncFound, 60);
}

} // namespace
} // namespace worldtest
