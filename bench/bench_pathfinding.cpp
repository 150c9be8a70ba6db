// The path searches against baselines written here on a dense array with the same step costs
// (orthogonal 1.0, diagonal 3.0 on speed 100): an 8-connected BFS and a Dijkstra with
// std::priority_queue. Two floors: an open 512 × 512 one of speed 100 and a deterministic 257 × 257
// maze of one-tile corridors. Map::findPath runs over map tiles, Map::runPathSearch over a snapshot
// of the same floor. Counters: nodes expanded and nodes per second. Last, the logic thread's share
// of an asynchronous request (checks and snapshot of a full aware floor) against the search task.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "app/gameconfig.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/world/map.h"
#include "client/world/minimap.h"
#include "client/world/pathfinding.h"
#include "client/world/tile.h"
#include "core/logger.h"
#include "ratioreporter.h"

namespace {

// Builds each floor once as a Grid and derives from it the map tiles, the snapshot and the dense
// array, so that all searches solve the same problem between the same endpoints. The kind
// argument, 0 for open and 1 for maze, selects floor and endpoints throughout. g_map is shared
// state: BM_FindPath loads a grid into it, and the asynchronous benchmarks later replace that with
// an aware floor. Each loader remembers only its own work, so the benchmarks have to stay in this
// registration order. The main function pairs results by benchmark name to report their ratios.
constexpr uint16_t kGround = 1;
constexpr uint16_t kWall = 2;

class BenchItem : public Thing
{
public:
    explicit BenchItem(uint16_t id) { m_clientId = id; }
    bool isItem() const override { return true; }
    // Uses the id as an index into the catalogue, so setUpCatalogue must run before such an item
    // is added to a tile. The pointer is borrowed; the catalogue keeps ownership.
    ThingType* getThingType() const override { return g_things.getThingTypes(ThingCategoryItem)[m_clientId].get(); }
};

// A floor as a grid of open cells, placed at kOrigin.
struct Grid
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> open;
    // Cells are stored row by row. The range tests come first, so coordinates outside the grid
    // count as closed and never reach the array; the neighbour loops and snapshotOf rely on this.
    bool isOpen(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && open[y * width + x]; }
};

const Position kOrigin{1000, 1000, 7};

Grid openGrid()
{
    Grid g{512, 512, std::vector<uint8_t>(512 * 512, 1)};
    return g;
}

// Recursive backtracking over 128 × 128 cells, walls between: one-tile corridors, seed fixed.
Grid mazeGrid()
{
    constexpr int kCells = 128;
    // Cell (cx, cy) lies at grid position (2cx + 1, 2cy + 1), with a wall line between neighbours
    // and around the edge. Hence 2 * 128 + 1 = 257.
    Grid g{2 * kCells + 1, 2 * kCells + 1, std::vector<uint8_t>((2 * kCells + 1) * (2 * kCells + 1), 0)};
    // The standard fixes the output of mt19937 for a given seed. The plain remainder used below
    // keeps the maze equal across libraries, which a standard distribution would not guarantee.
    std::mt19937 rng(257);
    std::vector<uint8_t> visited(kCells * kCells, 0);
    // An explicit stack takes the place of recursion, whose depth could approach the 16,384 cells.
    std::vector<std::pair<int, int>> stack{{0, 0}};
    visited[0] = 1;
    g.open[1 * g.width + 1] = 1;
    const int dx[] = {1, -1, 0, 0};
    const int dy[] = {0, 0, 1, -1};
    while (!stack.empty()) {
        auto [cx, cy] = stack.back();
        int choices[4];
        int n = 0;
        for (int d = 0; d < 4; ++d) {
            const int nx = cx + dx[d];
            const int ny = cy + dy[d];
            if (nx >= 0 && ny >= 0 && nx < kCells && ny < kCells && !visited[ny * kCells + nx])
                choices[n++] = d;
        }
        // Dead end: step back to the previous cell and try its other neighbours. The loop ends
        // once the start cell has none left either, and by then every cell is visited.
        if (n == 0) {
            stack.pop_back();
            continue;
        }
        const int d = choices[rng() % n];
        const int nx = cx + dx[d];
        const int ny = cy + dy[d];
        visited[ny * kCells + nx] = 1;
        // Opens the wall between the two cells, then the new cell: going right from cell (0, 0)
        // opens (2, 1) and (3, 1). Since only unvisited cells are entered, the corridors form no
        // loops.
        g.open[(2 * cy + 1 + dy[d]) * g.width + 2 * cx + 1 + dx[d]] = 1;
        g.open[(2 * ny + 1) * g.width + 2 * nx + 1] = 1;
        stack.emplace_back(nx, ny);
    }
    return g;
}

void setUpCatalogue()
{
    static const bool done = [] {
        g_logger.setLevel(Fw::LogError);
        g_things.init();
        auto& items = g_things.editThingTypes(ThingCategoryItem);
        items.clear();
        // Ids equal positions in the vector because they are pushed in order from 0. Id 0 only
        // fills the first slot, so that kGround and kWall index their own types.
        for (uint16_t id = 0; id < 3; ++id) {
            auto type = std::make_shared<ThingType>();
            type->setIdentity(id, ThingCategoryItem);
            type->setSize(Size(1, 1));
            type->setGrid(1, 1, 1, 1, 1);
            items.push_back(type);
        }
        items[kGround]->setBit(ThingBitGround);
        items[kGround]->setGroundSpeed(100);
        items[kWall]->setBit(ThingBitOnBottom);
        items[kWall]->setBit(ThingBitNotWalkable);
        // Floors are numbered from 0, so the count is the highest floor plus one.
        g_minimap.setFloorCount(g_gameConfig.getMapMaxZ() + 1);
        return true;
    }();
    (void)done;
}

// The grid as map tiles around a centre that makes all of it aware; walls are positions without a
// tile (aware, not walkable).
void loadMap(const Grid& grid)
{
    // Has to come first, as the ground items added below look up their type in the catalogue.
    setUpCatalogue();
    g_map.clean();
    g_map.init();
    g_map.setAwareRange({grid.width, grid.height, grid.width, grid.height});
    // The aware range reaches a full grid width and height to each side of this centre, more than
    // the half needed to cover the grid.
    g_map.setCentralPosition({kOrigin.x + grid.width / 2, kOrigin.y + grid.height / 2, kOrigin.z});
    for (int y = 0; y < grid.height; ++y)
        for (int x = 0; x < grid.width; ++x)
            if (grid.isOpen(x, y))
                g_map.getOrCreateTile({kOrigin.x + x, kOrigin.y + y, kOrigin.z})->addThing(std::make_shared<BenchItem>(kGround), -1);
}

const Grid& gridFor(int kind)
{
    // Both grids are built on the first call and live until exit, so callers may keep the
    // reference.
    static const Grid open = openGrid();
    static const Grid maze = mazeGrid();
    return kind == 0 ? open : maze;
}

void useMap(int kind)
{
    // The library may call a benchmark function several times while it settles the iteration
    // count. Remembering the loaded kind avoids filling the map again on each call.
    static int loaded = -1;
    if (loaded != kind) {
        loadMap(gridFor(kind));
        loaded = kind;
    }
}

// Start and goal cells: on the open floor an auto-walk's distance apart (100 × 60 tiles, within the
// asynchronous search's budget); in the maze its opposite corners.
void endpointCells(int kind, int& sx, int& sy, int& tx, int& ty)
{
    const Grid& g = gridFor(kind);
    if (kind == 0) {
        sx = 200, sy = 200, tx = 300, ty = 260;
    } else {
        // Positions (1, 1) and (255, 255) are the first and last maze cells, which the generator
        // always opens.
        sx = 1, sy = 1, tx = g.width - 2, ty = g.height - 2;
    }
}

void endpoints(int kind, Position& start, Position& goal)
{
    int sx, sy, tx, ty;
    endpointCells(kind, sx, sy, tx, ty);
    start = {kOrigin.x + sx, kOrigin.y + sy, kOrigin.z};
    goal = {kOrigin.x + tx, kOrigin.y + ty, kOrigin.z};
}

PathSnapshotPtr snapshotOf(const Grid& grid)
{
    auto snapshot = std::make_shared<PathSnapshot>();
    snapshot->diagonalFactor = static_cast<float>(g_gameConfig.getPlayerDiagonalWalkSpeed());
    // Runs one cell beyond the grid on each side, where isOpen returns false, so the snapshot has
    // a closed border: 514 × 514 entries for the open floor.
    for (int y = -1; y <= grid.height; ++y)
        for (int x = -1; x <= grid.width; ++x)
            snapshot->tiles.push_back({100.0f, grid.isOpen(x, y) ? 10000000.0f : 0.0f,
                                       {kOrigin.x + x, kOrigin.y + y, kOrigin.z}});
    return snapshot;
}

void report(benchmark::State& state, int64_t expanded)
{
    state.counters["nodes"] = static_cast<double>(expanded);
    // kIsRate divides by the measured time, so the nodes of one iteration are first multiplied by
    // the iterations: 1000 nodes in 50 iterations over 0.5 s make 100,000 per second. This assumes
    // that every iteration expands equally many nodes, as identical searches do.
    state.counters["nodes_per_s"] =
        benchmark::Counter(static_cast<double>(expanded) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

const char* kindName(int kind) { return kind == 0 ? "open512" : "maze257"; }

void BM_FindPath(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    useMap(kind);
    Position start, goal;
    endpoints(kind, start, goal);
    int64_t expanded = 0;
    for (auto _ : state) {
        auto result = g_map.findPath(start, goal, 10000000, 0);
        if (result.second != Vsk::PATH_FOUND)
            state.SkipWithError("no path");
        benchmark::DoNotOptimize(result);
        // Read straight after the search, because it describes the latest findPath call.
        expanded = static_cast<int64_t>(pathfinding::lastFindPathExpansions());
    }
    state.SetLabel(kindName(kind));
    report(state, expanded);
}
BENCHMARK(BM_FindPath)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RunPathSearch(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    setUpCatalogue();
    // Made before the loop, so the timing covers the search alone. No map tiles are loaded for
    // this benchmark.
    const PathSnapshotPtr snapshot = snapshotOf(gridFor(kind));
    Position start, goal;
    endpoints(kind, start, goal);
    int64_t expanded = 0;
    for (auto _ : state) {
        PathFindResultPtr result = Map::runPathSearch(start, goal, snapshot);
        expanded = result->complexity;
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel(kindName(kind));
    report(state, expanded);
}
BENCHMARK(BM_RunPathSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ---- baselines on the dense array ----

constexpr int kDx[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
// Paired with kDx by index: entry 0 is the diagonal (-1, -1), entry 3 the straight step (0, -1).
constexpr int kDy[8] = {-1, 0, 1, -1, 1, -1, 0, 1};

// Ignores step costs and finds the path with the fewest steps: 100 on the open floor, where 60 of
// them are diagonal. It shows the cost per node without a priority queue.
void BM_BaselineBfs(benchmark::State& state)
{
    const Grid& g = gridFor(static_cast<int>(state.range(0)));
    int sx, sy, tx, ty;
    endpointCells(static_cast<int>(state.range(0)), sx, sy, tx, ty);
    std::vector<int> parent(g.open.size());
    // One slot per cell is enough, since a cell gets its parent when it is queued and is never
    // queued twice.
    std::vector<int> queue(g.open.size());
    int64_t expanded = 0;
    for (auto _ : state) {
        std::fill(parent.begin(), parent.end(), -1);
        size_t head = 0, tail = 0;
        queue[tail++] = sy * g.width + sx;
        // The start is its own parent, which marks it as visited; -1 means not reached.
        parent[sy * g.width + sx] = sy * g.width + sx;
        expanded = 0;
        while (head < tail) {
            const int at = queue[head++];
            ++expanded;
            if (at == ty * g.width + tx)
                break;
            // Undoes the row-by-row index: 133,420 on the open floor is x = 300, y = 260, the
            // goal.
            const int x = at % g.width, y = at / g.width;
            for (int d = 0; d < 8; ++d) {
                const int nx = x + kDx[d], ny = y + kDy[d];
                // isOpen must stand first, as it keeps the parent lookup inside the array.
                if (!g.isOpen(nx, ny) || parent[ny * g.width + nx] >= 0)
                    continue;
                parent[ny * g.width + nx] = at;
                queue[tail++] = ny * g.width + nx;
            }
        }
        benchmark::DoNotOptimize(parent.data());
    }
    state.SetLabel(kindName(static_cast<int>(state.range(0))));
    report(state, expanded);
}
BENCHMARK(BM_BaselineBfs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Keeps outdated queue entries instead of lowering their cost in place. A cell may therefore be
// queued several times, but only its cheapest entry is expanded and counted.
void BM_BaselineDijkstra(benchmark::State& state)
{
    const Grid& g = gridFor(static_cast<int>(state.range(0)));
    int sx, sy, tx, ty;
    endpointCells(static_cast<int>(state.range(0)), sx, sy, tx, ty);
    std::vector<float> dist(g.open.size());
    std::vector<int> parent(g.open.size());
    int64_t expanded = 0;
    using Item = std::pair<float, int>;
    for (auto _ : state) {
        std::fill(dist.begin(), dist.end(), 1e30f);
        // std::greater puts the smallest distance on top; equal distances are ordered by cell
        // index.
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
        dist[sy * g.width + sx] = 0;
        open.push({0.0f, sy * g.width + sx});
        expanded = 0;
        while (!open.empty()) {
            const auto [d, at] = open.top();
            open.pop();
            // A shorter way to this cell was found after this entry was pushed, so the entry is
            // outdated.
            if (d > dist[at])
                continue;
            ++expanded;
            // The test belongs here and not at the push: step costs are positive, so a distance is
            // final only once its cell is taken from the queue.
            if (at == ty * g.width + tx)
                break;
            const int x = at % g.width, y = at / g.width;
            for (int k = 0; k < 8; ++k) {
                const int nx = x + kDx[k], ny = y + kDy[k];
                if (!g.isOpen(nx, ny))
                    continue;
                // A diagonal costs more than the two straight steps it replaces, so the cheapest
                // open-floor path is 160 straight steps at cost 160, against 220 with 60
                // diagonals. The 3.0 is written out here, while snapshotOf takes its factor from
                // the game configuration; the comparison needs both to agree.
                const float nd = d + ((kDx[k] != 0 && kDy[k] != 0) ? 3.0f : 1.0f);
                const int n = ny * g.width + nx;
                // Strictly less, so that the many equally cheap routes across the open floor do
                // not queue a cell again.
                if (nd < dist[n]) {
                    dist[n] = nd;
                    parent[n] = at;
                    open.push({nd, n});
                }
            }
        }
        benchmark::DoNotOptimize(parent.data());
    }
    state.SetLabel(kindName(static_cast<int>(state.range(0))));
    report(state, expanded);
}
BENCHMARK(BM_BaselineDijkstra)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ---- the asynchronous request's two halves on a full aware floor ----

void useAwareFloor()
{
    // Done once and kept for all three asynchronous benchmarks. It clears g_map, including any
    // grid that useMap loaded.
    static const bool done = [] {
        setUpCatalogue();
        g_map.clean();
        g_map.init();
        g_map.resetAwareRange();
        g_map.setCentralPosition(kOrigin);
        const AwareRange r = g_map.getAwareRange();
        // Both ends are included, so the floor has left + right + 1 columns and top + bottom + 1
        // rows, with no gaps.
        for (int y = kOrigin.y - r.top; y <= kOrigin.y + r.bottom; ++y)
            for (int x = kOrigin.x - r.left; x <= kOrigin.x + r.right; ++x)
                g_map.getOrCreateTile({x, y, kOrigin.z})->addThing(std::make_shared<BenchItem>(kGround), -1);
        return true;
    }();
    (void)done;
}

Position awareGoal()
{
    // The far corner of the filled area. The range is read from g_map, so useAwareFloor has to run
    // before this.
    const AwareRange r = g_map.getAwareRange();
    return {kOrigin.x + r.right, kOrigin.y + r.bottom, kOrigin.z};
}

void BM_AsyncLogicThreadShare(benchmark::State& state)
{
    useAwareFloor();
    const Position goal = awareGoal();
    for (auto _ : state) {
        // The checks of findPathAsync, then its snapshot.
        const TilePtr& tile = g_map.getTile(goal);
        // The order of the checks matters: isWalkable is called only if the tile exists.
        benchmark::DoNotOptimize(g_map.isAwareOfPosition(goal) && tile && tile->isWalkable(false));
        benchmark::DoNotOptimize(g_map.makePathSnapshot(kOrigin, goal));
    }
}
BENCHMARK(BM_AsyncLogicThreadShare)->Unit(benchmark::kMicrosecond);

void BM_AsyncSearchTask(benchmark::State& state)
{
    useAwareFloor();
    const Position goal = awareGoal();
    // One snapshot serves all iterations; its cost belongs to BM_AsyncLogicThreadShare.
    const PathSnapshotPtr snapshot = g_map.makePathSnapshot(kOrigin, goal);
    for (auto _ : state)
        benchmark::DoNotOptimize(Map::runPathSearch(kOrigin, goal, snapshot));
}
BENCHMARK(BM_AsyncSearchTask)->Unit(benchmark::kMicrosecond);

// A click on the minimap: 60 × 30 tiles away over seen minimap records beyond the aware floor.
void BM_AsyncSearchTaskFar(benchmark::State& state)
{
    useAwareFloor();
    static const bool seen = [] {
        // Covers 128 × 128 positions, 936 to 1063 on both axes, and writes records only outside
        // the aware area, whose tiles stay as they are.
        for (int y = kOrigin.y - 64; y < kOrigin.y + 64; ++y)
            for (int x = kOrigin.x - 64; x < kOrigin.x + 64; ++x)
                if (!g_map.isAwareOfPosition({x, y, kOrigin.z}))
                    g_minimap.getBlock({x, y, kOrigin.z})->tileAt({x, y, kOrigin.z}) = {MinimapTile::kSeen, 0, 10};
        return true;
    }();
    (void)seen;
    // Position (1060, 1030) lies inside the square of records written above; a goal 64 or more
    // tiles to the right or down would fall outside it.
    const Position goal{kOrigin.x + 60, kOrigin.y + 30, kOrigin.z};
    const PathSnapshotPtr snapshot = g_map.makePathSnapshot(kOrigin, goal);
    int64_t passes = 0;
    for (auto _ : state) {
        PathFindResultPtr result = Map::runPathSearch(kOrigin, goal, snapshot);
        passes = result->complexity;
        benchmark::DoNotOptimize(result);
    }
    report(state, passes);
}
BENCHMARK(BM_AsyncSearchTaskFar)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The names must match the registered ones exactly, including the argument after the slash.
    // The first of each pair is compared with the second.
    RatioReporter reporter({
        {"BM_FindPath/0", "BM_BaselineDijkstra/0"},
        {"BM_FindPath/1", "BM_BaselineDijkstra/1"},
        {"BM_RunPathSearch/0", "BM_BaselineDijkstra/0"},
        {"BM_RunPathSearch/1", "BM_BaselineDijkstra/1"},
        {"BM_AsyncLogicThreadShare", "BM_AsyncSearchTask"},
        {"BM_AsyncLogicThreadShare", "BM_AsyncSearchTaskFar"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
