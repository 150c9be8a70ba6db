// Map::findPath and the asynchronous search of auto-walk, over what the client knows of a floor:
// the tiles the map is aware of and, beyond them, the minimap.
#include "client/world/pathfinding.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>

#include "app/gameconfig.h"
#include "client/things/thingtypemanager.h"
#include "client/world/map.h"
#include "client/world/minimap.h"
#include "client/world/pathgrid.h"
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

// The states of the asynchronous search's cells.
enum CellState : uint8_t
{
    kUntouched = 0, // a new page's zero
    kClosed = 1,    // an empty entry: the position is shut for the rest of the search
    kNode = 2,
};

// Index into kNeighbours of the step that led to a node; the start has none.
constexpr uint8_t kNoStep = 8;

// What findPath knows of a position. A page is judged whole when the search first reaches it, so
// no cell of a page it holds is left unjudged.
enum SearchState : uint8_t
{
    kRefused = 0,
    kEnterable = 1, // judged enterable, no node yet
    kOpen = 2,      // a node whose present g has not been expanded yet
    // A node expanded with its present g. Popping it again (an older entry of it) would only find
    // every neighbour at least as cheap as this g makes it, so its neighbours are not looked at.
    kExpanded = 3,
};

// A node of findPath, in place in its position's cell. The previous node is the cell one step back
// along `step`, so the path is read from the steps alone. f is the node's f as it is now (its
// latest entry's), 0 for the start.
struct SearchCell
{
    float g;
    float f;
    // The tile's speed (a whole number below 65,536 from any source): a position with a node was
    // accepted once and is judged the same again.
    uint16_t speed;
    SearchState state;
    uint8_t step;
};

// Pages are numbered as they are made, so an open-list entry names its cell in one number: the
// page's number above the cell's index in it.
struct SearchPageData
{
    uint32_t index;
};

constexpr int kCellBits = 10;
// Only the neighbours of expanded nodes make pages, at most four around each, and a node is expanded
// only while there are at most kMaxSearchNodes of them: the page numbers fit beside the cell index.
static_assert(4 * static_cast<uint64_t>(pathfinding::kMaxSearchNodes) + 1 < (uint64_t{1} << (32 - kCellBits)));

struct SearchEntry
{
    float f;
    uint32_t cell;
};

struct SearchEntryKey
{
    float operator()(const SearchEntry& entry) const { return entry.f; }
};

// Cell offsets of the eight steps inside one page, in kNeighbours' order.
template <int kShift>
constexpr std::array<int32_t, 8> cellOffsets()
{
    std::array<int32_t, 8> offsets{};
    for (size_t k = 0; k < 8; ++k)
        offsets[k] = kNeighbours[k].dy * (1 << kShift) + kNeighbours[k].dx;
    return offsets;
}

} // namespace

const TileBlock::WalkSummary& TileBlock::walkSummary() const
{
    const uint64_t tileRevision = Tile::changeRevision();
    const uint64_t typeRevision = g_things.getListRevision();
    if (m_walkSummary && m_walkSummary->tileRevision == tileRevision && m_walkSummary->typeRevision == typeRevision)
        return *m_walkSummary;
    if (!m_walkSummary)
        m_walkSummary = std::make_unique<WalkSummary>();
    WalkSummary& summary = *m_walkSummary;
    // The tiles lie apart on the heap: each is asked for a few steps ahead of the one read.
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < m_tiles.size(); ++i) {
        if (i + kAhead < m_tiles.size())
            if (const Tile* ahead = m_tiles[i + kAhead].get())
                __builtin_prefetch(ahead);
        const Tile* tile = m_tiles[i].get();
        if (!tile) {
            summary.cells[i] = WalkSummary::kNotWalkable | WalkSummary::kNotPathable | 100;
            continue;
        }
        uint32_t code = tile->getGroundSpeed();
        if (tile->hasFlag(HAS_CREATURE))
            code |= WalkSummary::kHasCreature;
        // Without creatures the walk question has one answer, with or without them ignored.
        if (!tile->isWalkable(true))
            code |= WalkSummary::kNotWalkable;
        if (tile->hasFlag(NOT_PATHABLE))
            code |= WalkSummary::kNotPathable;
        summary.cells[i] = code;
    }
    summary.tileRevision = tileRevision;
    summary.typeRevision = typeRevision;
    return summary;
}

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

    // fillPage judges every cell of a page it is given, and nothing else reads a new page first.
    using Grid = pathfinding::PathGrid<SearchCell, SearchPageData, false>;
    static_assert(Grid::kSize * Grid::kSize == 1 << kCellBits);
    constexpr int kSide = Grid::kSize;
    const auto classifyTile = [&](const Tile* tile) {
        Classified c;
        c.seen = true;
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
    const auto judge = [&](SearchCell& cell, const Position& pos, const Classified& c) {
        if (enters(pos, c)) {
            cell.state = kEnterable;
            cell.speed = static_cast<uint16_t>(c.speed);
        } else {
            cell.state = kRefused;
        }
    };
    // Nothing changes the map while the search runs, so a position keeps its verdict, and a page is
    // judged whole when the search first reaches it, from its tile block's walk summary: one small
    // array in memory order, where the tiles themselves lie apart on the heap.
    using Summary = TileBlock::WalkSummary;
    const auto classifyCode = [&](uint32_t code, const Tile* tile) {
        if (code & Summary::kHasCreature)
            return classifyTile(tile);
        Classified c;
        c.seen = true;
        c.notWalkable = (code & Summary::kNotWalkable) != 0;
        c.notPathable = (code & Summary::kNotPathable) != 0;
        c.speed = static_cast<float>(code & Summary::kSpeedMask);
        return c;
    };
    // A seen tile without creatures, other than the goal, is refused for exactly these bits.
    const uint32_t refusing = ((flags & ALLOW_NOT_PATHABLE) ? 0u : Summary::kNotPathable) |
                              ((flags & ALLOW_NOT_WALKABLE) ? 0u : Summary::kNotWalkable);
    std::vector<Grid::Page*> pages;
    const auto fillPage = [&](Grid::Page& page) {
        page.data.index = static_cast<uint32_t>(pages.size());
        pages.push_back(&page);
        const int32_t left = page.column * kSide;
        const int32_t top = page.row * kSide;
        const Position corner(left, top, start.z);
        // The aware area is a rectangle on every floor, so two aware corners make a whole page aware.
        const bool wholeAware = isAwareOfPosition(corner) &&
                                isAwareOfPosition(Position(left + kSide - 1, top + kSide - 1, start.z));
        // A page lies on exactly one tile block: both are 32-tile squares on the same grid.
        const TileBlock* block = findBlock(corner);
        const Summary* summary = block ? &block->walkSummary() : nullptr;
        const auto judgeOne = [&](int i) {
            const Position pos(left + (i & (kSide - 1)), top + (i >> Grid::kShift), start.z);
            SearchCell& cell = page.cells[static_cast<size_t>(i)];
            if (!(wholeAware || isAwareOfPosition(pos)))
                judge(cell, pos, fromMinimap(g_minimap.getTile(pos)));
            else if (summary)
                judge(cell, pos, classifyCode(summary->cells[static_cast<size_t>(i)], block->tiles()[static_cast<size_t>(i)].get()));
            else
                judge(cell, pos, classifyTile(nullptr));
        };
        if (!(wholeAware && summary)) {
            for (int i = 0; i < kSide * kSide; ++i)
                judgeOne(i);
            return;
        }
        // Most blocks hold no creature: one sweep tells, and the verdicts then follow from the bits.
        uint32_t anyCode = 0;
        for (const uint32_t code : summary->cells)
            anyCode |= code;
        static_assert(kRefused == 0 && kEnterable == 1);
        for (int i = 0; i < kSide * kSide; ++i) {
            const uint32_t code = summary->cells[static_cast<size_t>(i)];
            SearchCell& cell = page.cells[static_cast<size_t>(i)];
            cell.speed = static_cast<uint16_t>(code & Summary::kSpeedMask);
            cell.state = static_cast<SearchState>((code & refusing) == 0);
        }
        if (anyCode & Summary::kHasCreature)
            for (int i = 0; i < kSide * kSide; ++i)
                if (summary->cells[static_cast<size_t>(i)] & Summary::kHasCreature)
                    judgeOne(i);
        // The goal has rules of its own.
        if (goal.x >> Grid::kShift == page.column && goal.y >> Grid::kShift == page.row)
            judgeOne(((goal.y & (kSide - 1)) << Grid::kShift) | (goal.x & (kSide - 1)));
    };

    const size_t limit = static_cast<size_t>(std::clamp(maxComplexity, -1, pathfinding::kMaxSearchNodes) + 1);
    Grid grid;
    PathHeap<SearchEntry, SearchEntryKey, true> heap;
    heap.reserve(1024);
    pages.reserve(64);

    Grid::Page* currentPage = &grid.pageOf(start.x, start.y, fillPage);
    uint32_t currentIndex = static_cast<uint32_t>(((start.y & (kSide - 1)) << Grid::kShift) | (start.x & (kSide - 1)));
    SearchCell* current = &currentPage->cells[currentIndex];
    *current = {0.0f, 0.0f, 0, kOpen, kNoStep};
    int32_t currentX = start.x;
    int32_t currentY = start.y;
    size_t nodeCount = 1;
    SearchCell* found = nullptr;
    Position foundPos;
    Vsk::PathFindResult status = Vsk::NO_PATH;
    size_t passes = 0;

    // The page of (x, y): most often the one a walk was already on.
    const auto pageNear = [&](Grid::Page* near, int32_t x, int32_t y) __attribute__((always_inline)) {
        if (x >> Grid::kShift == near->column && y >> Grid::kShift == near->row)
            return near;
        return &grid.pageOf(x, y, fillPage);
    };
    const auto cellIndex = [](int32_t x, int32_t y) {
        return static_cast<uint32_t>(((y & (kSide - 1)) << Grid::kShift) | (x & (kSide - 1)));
    };
    // Relaxes a neighbour one step k from the current node (of cost fromG); toGoal is the goal's
    // position less the neighbour's, whole numbers held exactly.
    const auto relax = [&](SearchCell& cell, uint32_t page, uint32_t index, double toGoalX, double toGoalY, uint8_t k,
                           float fromG) __attribute__((always_inline)) {
        if (cell.state == kRefused)
            return;
        const float g = static_cast<float>(cell.speed) * (isDiagonal(kNeighbours[k]) ? 0.03f : 0.01f) + fromG;
        if (cell.state >= kOpen && cell.g <= g)
            return;
        if (cell.state == kEnterable)
            ++nodeCount;
        cell.state = kOpen;
        cell.step = k;
        cell.g = g;
        const float f = static_cast<float>(static_cast<double>(g) + std::sqrt(toGoalX * toGoalX + toGoalY * toGoalY));
        cell.f = f;
        heap.push({f, (page << kCellBits) | index});
    };
    static constexpr std::array<int32_t, 8> kOffsets = cellOffsets<Grid::kShift>();

    for (;;) {
        // limit is max complexity + 1: more than that many nodes ends it.
        if (nodeCount >= limit) {
            if (maxComplexity > pathfinding::kMaxSearchNodes)
                g_logger.warning("findPath: stopped at the limit of {} nodes", pathfinding::kMaxSearchNodes);
            status = Vsk::TOO_COMPLEX;
            break;
        }
        if (currentX == goal.x && currentY == goal.y && (!found || found->g > current->g)) {
            found = current;
            foundPos = Position(currentX, currentY, start.z);
        }
        if (found && found->g <= current->f)
            break;

        ++passes;
        if (current->state == kOpen) {
            current->state = kExpanded;
            const float currentG = current->g;
            const int32_t cellX = currentX & (kSide - 1);
            const int32_t cellY = currentY & (kSide - 1);
            // Away from its page's edges and the ends of the coordinates, every neighbour is a cell of
            // the same page at a fixed offset.
            const bool inside = static_cast<uint32_t>(cellX - 1) < kSide - 2 && static_cast<uint32_t>(cellY - 1) < kSide - 2 &&
                                static_cast<uint32_t>(currentX - 1) < pathfinding::kMaxCoord - 1 &&
                                static_cast<uint32_t>(currentY - 1) < pathfinding::kMaxCoord - 1;
            if (inside) [[likely]] {
                const uint32_t pageIndex = currentPage->data.index;
                const double towardX = static_cast<double>(goal.x) - currentX;
                const double towardY = static_cast<double>(goal.y) - currentY;
#pragma GCC unroll 8
                for (uint8_t k = 0; k < 8; ++k) {
                    const uint32_t index = static_cast<uint32_t>(static_cast<int32_t>(currentIndex) + kOffsets[k]);
                    relax(currentPage->cells[index], pageIndex, index, towardX - kNeighbours[k].dx, towardY - kNeighbours[k].dy, k,
                          currentG);
                }
            } else {
                const Position currentPos(currentX, currentY, start.z);
                for (uint8_t k = 0; k < 8; ++k) {
                    Position pos;
                    if (!neighbourOf(currentPos, kNeighbours[k], pos))
                        continue;
                    Grid::Page& page = *pageNear(currentPage, pos.x, pos.y);
                    const uint32_t index = cellIndex(pos.x, pos.y);
                    relax(page.cells[index], page.data.index, index, static_cast<double>(goal.x) - pos.x,
                          static_cast<double>(goal.y) - pos.y, k, currentG);
                }
            }
        }

        if (heap.empty())
            break;
        const SearchEntry next = heap.pop();
        currentPage = pages[next.cell >> kCellBits];
        currentIndex = next.cell & ((1u << kCellBits) - 1);
        current = &currentPage->cells[currentIndex];
        currentX = currentPage->column * kSide + static_cast<int32_t>(currentIndex & (kSide - 1));
        currentY = currentPage->row * kSide + static_cast<int32_t>(currentIndex >> Grid::kShift);
    }

    pathfinding::t_findPathExpansions = passes;
    if (found) {
        int32_t x = foundPos.x;
        int32_t y = foundPos.y;
        Grid::Page* page = &grid.pageOf(x, y, fillPage);
        for (const SearchCell* cell = found; cell->step != kNoStep; cell = &page->cells[cellIndex(x, y)]) {
            const NeighbourStep& step = kNeighbours[cell->step];
            directions.push_back(step.direction);
            x -= step.dx;
            y -= step.dy;
            page = pageNear(page, x, y);
        }
        std::reverse(directions.begin(), directions.end());
        status = Vsk::PATH_FOUND;
    }
    return {directions, status};
}

// ---- the asynchronous search -------------------------------------------------------------------

namespace {

// A node of the asynchronous search in its position's cell; the previous node is one step back along
// `step`. A closed cell is the empty entry that shuts its position for the rest of the search.
struct AsyncCell
{
    float cost;
    float f;
    int32_t unseenRun;
    CellState state;
    uint8_t step;
};

// Entries are the nodes themselves: the heap orders them by their f as it is now.
struct AsyncEntry
{
    AsyncCell* cell;
    int32_t x;
    int32_t y;
};

struct AsyncEntryKey
{
    float operator()(const AsyncEntry& entry) const { return entry.cell->f; }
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

    // Every node the search has is on the start's floor, so cells are keyed by x and y alone.
    pathfinding::PathGrid<AsyncCell> grid;
    // As many nodes as were ever made (a replaced one included): the longest chain there can be.
    size_t nodeCount = 0;
    if (snapshot) {
        for (const PathSnapshotTile& tile : snapshot->tiles) {
            if (tile.position.z != start.z)
                continue;
            AsyncCell& cell = grid.at(tile.position.x, tile.position.y);
            if (cell.state == kUntouched) {
                cell = {tile.cost, tile.f, 0, kNode, kNoStep};
                ++nodeCount;
            }
        }
    }
    AsyncCell& startCell = grid.at(start.x, start.y);
    startCell = {1.0f, 0.0f, 0, kNode, kNoStep};
    ++nodeCount;

    PathHeap<AsyncEntry, AsyncEntryKey> heap;
    heap.push({&startCell, start.x, start.y});
    const float reach = static_cast<float>(distance(start, goal)) + pathfinding::kAsyncDistanceSlack;

    AsyncCell* reached = nullptr;
    int budget = pathfinding::kAsyncBudget;
    for (;;) {
        if (--budget == 0)
            break;
        const AsyncEntry entry = heap.pop();
        AsyncCell* current = entry.cell;
        const Position currentPos(entry.x, entry.y, start.z);
        if (currentPos == goal) {
            reached = current;
            break;
        }
        if (!(distance(currentPos, goal) > reach)) {
            for (uint8_t k = 0; k < 8; ++k) {
                const NeighbourStep& step = kNeighbours[k];
                Position pos;
                if (!neighbourOf(currentPos, step, pos))
                    continue;
                AsyncCell& cell = grid.at(pos.x, pos.y);
                if (cell.state == kUntouched) {
                    const MinimapTile tile = g_minimap.getTile(pos, maxZ);
                    constexpr uint8_t kClosing = MinimapTile::kNotPathable | MinimapTile::kNotWalkable | 8;
                    if (!(tile.flags & kClosing) || pos == goal) {
                        const bool seen = (tile.flags & MinimapTile::kSeen) != 0;
                        cell = {seen ? static_cast<float>(tile.speed) * 10.0f : kUnseenCost, kUnenteredF, seen ? 0 : 1, kNode, k};
                        ++nodeCount;
                    } else {
                        cell.state = kClosed;
                    }
                }
                if (cell.state != kNode || cell.unseenRun > kMaxUnseenRun)
                    continue;
                const float m = isDiagonal(step) ? diagonalFactor : 1.0f;
                const float h = std::max(static_cast<float>(distance(pos, goal)), 5.0f) * 50.0f;
                const float p = (h + cell.cost) * m + current->f;
                if (p + 50.0f >= cell.f)
                    continue;
                cell.f = p;
                cell.step = k;
                if (cell.unseenRun != 0)
                    cell.unseenRun = current->unseenRun + 1;
                heap.push({&cell, pos.x, pos.y});
            }
        }
        if (heap.empty())
            break;
    }
    result->complexity = pathfinding::kAsyncBudget - budget;

    if (reached) {
        // A chain never holds more links than there are nodes; the bound only guards against a setup
        // factor that would let f fall along a route.
        size_t links = nodeCount;
        Position pos = goal;
        for (const AsyncCell* cell = reached; pos != start && cell->step != kNoStep && links-- > 0;
             cell = &grid.at(pos.x, pos.y)) {
            const NeighbourStep& step = kNeighbours[cell->step];
            if (cell->unseenRun > 0)
                result->path.clear();
            else
                result->path.push_back(step.direction);
            pos.x -= step.dx;
            pos.y -= step.dy;
        }
        std::reverse(result->path.begin(), result->path.end());
        result->status = Vsk::PATH_FOUND;
    }
    return result;
}
