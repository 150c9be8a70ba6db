// The records of the three path searches over one floor (to one goal, on the thread pool for
// auto-walk, and the flood to every reachable tile), and the small helpers they share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/world/position.h"

namespace Vsk {

enum PathFindResult : uint8_t
{
    PATH_FOUND = 0,
    AT_GOAL = 1,
    OTHER_FLOOR = 2,
    TOO_COMPLEX = 3,
    NO_PATH = 4,
};

} // namespace Vsk

// Bits of the flags argument of Map::findPath.
enum PathFindFlag : int
{
    ALLOW_UNSEEN = 1,
    ALLOW_CREATURES = 2,
    ALLOW_NOT_PATHABLE = 4,
    ALLOW_NOT_WALKABLE = 8,
    IGNORE_CREATURES = 16,
};

// The answer of one asynchronous search, made on the logic thread, filled by the search task and
// read by the callback back on the logic thread.
struct PathFindResult
{
    Vsk::PathFindResult status = Vsk::NO_PATH;
    std::vector<Vsk::Direction> path;
    int complexity = 0;
    Position start;
    Position destination;
};
using PathFindResultPtr = std::shared_ptr<PathFindResult>;
using PathFindCallback = std::function<void(const PathFindResultPtr&)>;

// One map tile of the start's floor as the asynchronous search sees it: entering it costs `cost`,
// and an f of 0 keeps the search from ever relaxing it (it may not be entered).
struct PathSnapshotTile
{
    float cost = 0.0f;
    float f = 0.0f;
    Position position;
};

// What the search task reads instead of the live map and the game setup: the tiles, and the two
// setup values copied on the logic thread (the setup may be re-read or torn down meanwhile).
struct PathSnapshot
{
    std::vector<PathSnapshotTile> tiles;
    uint8_t maxZ = 15;
    float diagonalFactor = 1.0f;
};
using PathSnapshotPtr = std::shared_ptr<PathSnapshot>;

// One position reached by Map::findEveryPath.
struct PathFloodEntry
{
    int cost = 0;
    int steps = 0;
    int direction = -1;
    std::string parent;

    bool operator==(const PathFloodEntry&) const = default;
};

namespace pathfinding {

// A script may ask for any complexity, and with unseen tiles allowed the plane has no end: no search
// on the logic thread keeps more nodes than this.
constexpr int kMaxSearchNodes = 1000000;
// The asynchronous search's passes, and how far beyond the straight distance a node may lie.
constexpr int kAsyncBudget = 50000;
constexpr float kAsyncDistanceSlack = 10000.0f;
// Neighbours past this coordinate are off the map, like negative ones.
constexpr int32_t kMaxCoord = 0xFFFE;

// (x × 8192 + y) × 16 + z in 32 bits: it wraps by design for large x.
inline uint32_t positionHashValue(const Position& pos)
{
    const uint32_t x = static_cast<uint32_t>(pos.x);
    const uint32_t y = static_cast<uint32_t>(pos.y);
    return (x * 8192u + y) * 16u + pos.z;
}

// The node maps' hasher: the value above spread over all bits. The open-addressing maps take their
// control bits from the low end, where the value holds only the floor and a few bits of y.
struct PositionHash
{
    size_t operator()(const Position& pos) const
    {
        const uint64_t spread = static_cast<uint64_t>(positionHashValue(pos)) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(spread ^ (spread >> 32));
    }
};

struct NeighbourStep
{
    int dx;
    int dy;
    Vsk::Direction direction;
};

// The eight unit steps in the searches' order (x outer, y inner), each with the direction
// getDirectionFromPos gives for it.
constexpr NeighbourStep kNeighbours[8] = {
    {-1, -1, Vsk::NorthWest}, {-1, 0, Vsk::West}, {-1, 1, Vsk::SouthWest}, {0, -1, Vsk::North},
    {0, 1, Vsk::South},       {1, -1, Vsk::NorthEast}, {1, 0, Vsk::East},  {1, 1, Vsk::SouthEast},
};

// How many passes the calling thread's last Map::findPath ran: entries taken from its open list, the
// start included, an older entry of a node already expanded with its present g as well (for
// benchmarks).
size_t lastFindPathExpansions();

// The direction of a step between neighbouring positions (as getDirectionFromPos gives it).
Vsk::Direction unitStepDirection(const Position& from, const Position& to);

} // namespace pathfinding
