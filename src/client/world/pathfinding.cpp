// Map::findPath and the asynchronous search of auto-walk, over what the client knows of a floor:
// the tiles the map is aware of and, beyond them, the minimap.
#include "client/world/pathfinding.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <exception>

#include "app/gameconfig.h"
#include "client/world/map.h"
#include "client/world/minimap.h"
#include "client/world/pathheap.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "core/threadpool.h"

namespace pathfinding {

namespace {
thread_local size_t t_findPathExpansions = 0;
}

size_t lastFindPathExpansions() { return t_findPathExpansions; }

Vsk::Direction unitStepDirection(const Position& from, const Position& to)
{
    const int64_t dx = static_cast<int64_t>(to.x) - from.x;
    const int64_t dy = static_cast<int64_t>(to.y) - from.y;
    for (const NeighbourStep& step : kNeighbours)
        if (step.dx == dx && step.dy == dy)
            return step.direction;
    return getDirectionFromPos(from, to);
}

} // namespace pathfinding

namespace {

using pathfinding::kNeighbours;
using pathfinding::NeighbourStep;
using pathfinding::PathHeap;

// A neighbour of pos one step away, false when it leaves the coordinate range.
bool neighbourOf(const Position& pos, const NeighbourStep& step, Position& out)
{
    const int64_t x = static_cast<int64_t>(pos.x) + step.dx;
    const int64_t y = static_cast<int64_t>(pos.y) + step.dy;
    if (x < 0 || y < 0 || x > pathfinding::kMaxCoord || y > pathfinding::kMaxCoord)
        return false;
    out = Position(static_cast<int32_t>(x), static_cast<int32_t>(y), pos.z);
    return true;
}

bool isDiagonal(const NeighbourStep& step) { return step.dx != 0 && step.dy != 0; }

double distance(const Position& a, const Position& b)
{
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

// What a search knows of one position.
struct Classified
{
    bool seen = false;
    bool creature = false;
    bool notWalkable = false;
    bool notPathable = false;
    float speed = 0.0f;
};

Classified fromMinimap(const MinimapTile& tile)
{
    Classified c;
    c.seen = (tile.flags & (MinimapTile::kSeen | MinimapTile::kNotPathable | MinimapTile::kNotWalkable)) != 0;
    c.notPathable = (tile.flags & MinimapTile::kNotPathable) != 0;
    c.notWalkable = (tile.flags & MinimapTile::kNotWalkable) != 0;
    c.speed = static_cast<float>(tile.speed) * 10.0f;
    return c;
}

// ---- findPath ----------------------------------------------------------------------------------

struct SearchNode
{
    float g = 0.0f;
    float f = 0.0f;
    Position position;
    SearchNode* previous = nullptr;
    Vsk::Direction direction = Vsk::InvalidDirection;
    // The tile's speed: a position with a node was accepted once and is judged the same again.
    float speed = 0.0f;
};

struct SearchEntry
{
    SearchNode* node;
    float f;
};

struct SearchEntryKey
{
    float operator()(const SearchEntry& entry) const { return entry.f; }
};

} // namespace

std::pair<std::vector<Vsk::Direction>, Vsk::PathFindResult> Map::findPath(const Position& start, const Position& goal,
                                                                        int maxComplexity, int flags)
{
    std::vector<Vsk::Direction> directions;
    if (start == goal)
        return {directions, Vsk::AT_GOAL};
    if (start.z != goal.z)
        return {directions, Vsk::OTHER_FLOOR};

    const bool ignoreCreatures = (flags & IGNORE_CREATURES) != 0;
    if (isAwareOfPosition(goal)) {
        const TilePtr& tile = getTile(goal);
        if (!tile || !tile->isWalkable(ignoreCreatures))
            return {directions, Vsk::NO_PATH};
    } else if (g_minimap.getTile(goal).flags & MinimapTile::kNotWalkable) {
        return {directions, Vsk::NO_PATH};
    }

    const auto classify = [&](const Position& pos) {
        if (!isAwareOfPosition(pos))
            return fromMinimap(g_minimap.getTile(pos));
        Classified c;
        c.seen = true;
        const TilePtr& tile = getTile(pos);
        if (!tile) {
            c.notWalkable = true;
            c.notPathable = true;
            c.speed = 100.0f;
            return c;
        }
        c.creature = tile->hasFlag(HAS_CREATURE) && !ignoreCreatures;
        c.notWalkable = !tile->isWalkable(ignoreCreatures);
        c.notPathable = tile->hasFlag(NOT_PATHABLE);
        c.speed = static_cast<float>(tile->getGroundSpeed());
        return c;
    };
    const auto enters = [&](const Position& pos, const Classified& c) {
        if (!c.seen)
            return (flags & ALLOW_UNSEEN) != 0;
        if (pos == goal)
            return !c.notWalkable || (flags & ALLOW_NOT_WALKABLE);
        if (c.creature && !(flags & ALLOW_CREATURES))
            return false;
        if (c.notPathable && !(flags & ALLOW_NOT_PATHABLE))
            return false;
        return !c.notWalkable || (flags & ALLOW_NOT_WALKABLE);
    };

    const size_t limit = static_cast<size_t>(std::clamp(maxComplexity, -1, pathfinding::kMaxSearchNodes) + 1);
    std::deque<SearchNode> arena;
    absl::flat_hash_map<Position, SearchNode*, pathfinding::PositionHash> nodes;
    PathHeap<SearchEntry, SearchEntryKey> heap;

    SearchNode* current = &arena.emplace_back();
    current->position = start;
    nodes.emplace(start, current);
    SearchNode* found = nullptr;
    Vsk::PathFindResult status = Vsk::NO_PATH;
    size_t expanded = 0;

    for (;;) {
        // limit is max complexity + 1: more than that many nodes ends it.
        if (nodes.size() >= limit) {
            if (maxComplexity > pathfinding::kMaxSearchNodes)
                g_logger.warning("findPath: stopped at the limit of {} nodes", pathfinding::kMaxSearchNodes);
            status = Vsk::TOO_COMPLEX;
            break;
        }
        if (current->position == goal && (!found || found->g > current->g))
            found = current;
        if (found && found->g <= current->f)
            break;

        ++expanded;
        for (const NeighbourStep& step : kNeighbours) {
            Position pos;
            if (!neighbourOf(current->position, step, pos))
                continue;
            // Nothing changes the map while the search runs, so a position keeps its verdict.
            auto it = nodes.find(pos);
            float speed;
            if (it != nodes.end()) {
                speed = it->second->speed;
            } else {
                const Classified c = classify(pos);
                if (!enters(pos, c))
                    continue;
                speed = c.speed;
            }
            const float g = speed * (isDiagonal(step) ? 0.03f : 0.01f) + current->g;
            if (it != nodes.end() && it->second->g <= g)
                continue;
            if (it == nodes.end()) {
                it = nodes.emplace(pos, &arena.emplace_back()).first;
                it->second->position = pos;
                it->second->speed = speed;
            }
            SearchNode* node = it->second;
            node->previous = current;
            node->g = g;
            node->f = static_cast<float>(static_cast<double>(g) + distance(pos, goal));
            node->direction = step.direction;
            heap.push({node, node->f});
        }

        if (heap.empty())
            break;
        current = heap.pop().node;
    }

    pathfinding::t_findPathExpansions = expanded;
    if (found) {
        for (const SearchNode* node = found; node->previous; node = node->previous)
            directions.push_back(node->direction);
        std::reverse(directions.begin(), directions.end());
        status = Vsk::PATH_FOUND;
    }
    return {directions, status};
}

// ---- the asynchronous search -------------------------------------------------------------------

namespace {

struct AsyncNode
{
    float cost = 0.0f;
    float f = 0.0f;
    Position position;
    AsyncNode* previous = nullptr;
    int unseenRun = 0;
};

struct AsyncNodeKey
{
    float operator()(const AsyncNode* node) const { return node->f; }
};

constexpr float kUnenteredF = 10000000.0f;
constexpr float kUnseenCost = 2000.0f;
constexpr int kMaxUnseenRun = 50;

PathFindResultPtr makeRecord(const Position& start, const Position& goal)
{
    auto result = std::make_shared<PathFindResult>();
    result->start = start;
    result->destination = goal;
    return result;
}

void deliver(PathFindCallback callback, PathFindResultPtr result)
{
    g_dispatcher.post([callback = std::move(callback), result = std::move(result)] { callback(result); });
}

} // namespace

PathSnapshotPtr Map::makePathSnapshot(const Position& start, const Position& goal)
{
    auto snapshot = std::make_shared<PathSnapshot>();
    snapshot->maxZ = g_gameConfig.getMapMaxZ();
    snapshot->diagonalFactor = static_cast<float>(g_gameConfig.getPlayerDiagonalWalkSpeed());
    if (start.z > snapshot->maxZ || start.z >= m_floors.size())
        return snapshot;
    for (const auto& [key, block] : m_floors[start.z].blocks)
        for (const TilePtr& tile : block->tiles()) {
            if (!tile || tile->getPosition() == start)
                continue;
            const bool enterable =
                (tile->isWalkable(false) && !tile->hasFlag(NOT_PATHABLE)) || tile->getPosition() == goal;
            snapshot->tiles.push_back(
                {static_cast<float>(tile->getGroundSpeed()), enterable ? kUnenteredF : 0.0f, tile->getPosition()});
        }
    return snapshot;
}

void Map::findPathAsync(const Position& start, const Position& goal, PathFindCallback callback)
{
    PathFindResultPtr result = makeRecord(start, goal);
    bool search = true;
    if (start == goal) {
        result->status = Vsk::AT_GOAL;
        search = false;
    } else if (start.z != goal.z) {
        search = false;
    } else if (isAwareOfPosition(goal)) {
        const TilePtr& tile = getTile(goal);
        search = tile && tile->isWalkable(false);
    } else {
        search = !(g_minimap.getTile(goal).flags & MinimapTile::kNotWalkable);
    }
    if (!search) {
        deliver(std::move(callback), std::move(result));
        return;
    }

    PathSnapshotPtr snapshot = makePathSnapshot(start, goal);
    g_threadPool.post("findPathAsync", [start, goal, snapshot = std::move(snapshot), callback = std::move(callback)]() mutable {
        PathFindResultPtr found;
        try {
            found = runPathSearch(start, goal, snapshot);
        } catch (...) {
            // Whatever failed, the caller waits for exactly one answer.
            found = makeRecord(start, goal);
        }
        snapshot.reset();
        deliver(std::move(callback), std::move(found));
    });
}

PathFindResultPtr Map::runPathSearch(const Position& start, const Position& goal, const PathSnapshotPtr& snapshot)
{
    PathFindResultPtr result = makeRecord(start, goal);
    const uint8_t maxZ = snapshot ? snapshot->maxZ : 15;
    const float diagonalFactor = snapshot ? snapshot->diagonalFactor : 1.0f;

    std::deque<AsyncNode> arena;
    // A null entry closes its position for the rest of the search.
    absl::flat_hash_map<Position, AsyncNode*, pathfinding::PositionHash> nodes;
    if (snapshot) {
        nodes.reserve(snapshot->tiles.size() + 1024);
        for (const PathSnapshotTile& tile : snapshot->tiles) {
            auto [it, inserted] = nodes.try_emplace(tile.position, nullptr);
            if (inserted)
                it->second = &arena.emplace_back(AsyncNode{tile.cost, tile.f, tile.position, nullptr, 0});
        }
    }
    AsyncNode* startNode = &arena.emplace_back(AsyncNode{1.0f, 0.0f, start, nullptr, 0});
    nodes[start] = startNode;

    PathHeap<AsyncNode*, AsyncNodeKey> heap;
    heap.push(startNode);
    const float reach = static_cast<float>(distance(start, goal)) + pathfinding::kAsyncDistanceSlack;

    AsyncNode* reached = nullptr;
    int budget = pathfinding::kAsyncBudget;
    for (;;) {
        if (--budget == 0)
            break;
        AsyncNode* current = heap.pop();
        if (current->position == goal) {
            reached = current;
            break;
        }
        if (!(distance(current->position, goal) > reach)) {
            for (const NeighbourStep& step : kNeighbours) {
                Position pos;
                if (!neighbourOf(current->position, step, pos))
                    continue;
                auto [it, inserted] = nodes.try_emplace(pos, nullptr);
                if (inserted) {
                    const MinimapTile tile = g_minimap.getTile(pos, maxZ);
                    constexpr uint8_t kClosing = MinimapTile::kNotPathable | MinimapTile::kNotWalkable | 8;
                    if (!(tile.flags & kClosing) || pos == goal) {
                        const bool seen = (tile.flags & MinimapTile::kSeen) != 0;
                        it->second = &arena.emplace_back(AsyncNode{seen ? static_cast<float>(tile.speed) * 10.0f : kUnseenCost,
                                                                   kUnenteredF, pos, current, seen ? 0 : 1});
                    }
                }
                AsyncNode* node = it->second;
                if (!node || node->unseenRun > kMaxUnseenRun)
                    continue;
                const float m = isDiagonal(step) ? diagonalFactor : 1.0f;
                const float h = std::max(static_cast<float>(distance(pos, goal)), 5.0f) * 50.0f;
                const float p = (h + node->cost) * m + current->f;
                if (p + 50.0f >= node->f)
                    continue;
                node->f = p;
                node->previous = current;
                if (node->unseenRun != 0)
                    node->unseenRun = current->unseenRun + 1;
                heap.push(node);
            }
        }
        if (heap.empty())
            break;
    }
    result->complexity = pathfinding::kAsyncBudget - budget;

    if (reached) {
        // A chain never holds more links than there are nodes; the bound only guards against a setup
        // factor that would let f fall along a route.
        size_t links = arena.size();
        for (const AsyncNode* node = reached; node != startNode && node->previous && links-- > 0; node = node->previous) {
            if (node->unseenRun > 0)
                result->path.clear();
            else
                result->path.push_back(pathfinding::unitStepDirection(node->previous->position, node->position));
        }
        std::reverse(result->path.begin(), result->path.end());
        result->status = Vsk::PATH_FOUND;
    }
    return result;
}
