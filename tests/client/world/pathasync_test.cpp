// The asynchronous search of auto-walk: the checks and the snapshot on the logic thread, the search
// on the real thread pool, the answer through the real g_dispatcher.
#include <gtest/gtest.h>

#include <absl/container/flat_hash_map.h>

#include <map>
#include <random>

#include "pathfixture.h"

namespace worldtest {
namespace {

using Path = std::vector<Vsk::Direction>;

class PathAsyncTest : public PathTest
{
};

TEST_F(PathAsyncTest, AnswersWithoutSearchingExactlyOnce)
{
    drawFloor({95, 95, 7}, {"...", ".#.", "..."});
    struct Case
    {
        const char* what;
        Position start;
        Position goal;
        Vsk::PathFindResult status;
    };
    const Case cases[] = {
        {"the start is the goal", {95, 95, 7}, {95, 95, 7}, Vsk::AT_GOAL},
        {"another floor", {95, 95, 7}, {95, 95, 6}, Vsk::NO_PATH},
        {"a wall goal", {95, 95, 7}, {96, 96, 7}, Vsk::NO_PATH},
        {"an aware goal without a tile", {95, 95, 7}, {99, 95, 7}, Vsk::NO_PATH},
    };
    for (const Case& c : cases) {
        const auto answers = searchAsync(c.start, c.goal);
        ASSERT_EQ(answers.size(), 1u) << c.what;
        EXPECT_EQ(answers[0]->status, c.status) << c.what;
        EXPECT_EQ(answers[0]->complexity, 0) << c.what;
        EXPECT_TRUE(answers[0]->path.empty()) << c.what;
        EXPECT_EQ(answers[0]->start, c.start) << c.what;
        EXPECT_EQ(answers[0]->destination, c.goal) << c.what;
    }
}

TEST_F(PathAsyncTest, SnapshotTilesThatMayNotBeEnteredStayOffThePath)
{
    // Walled in: the straight row holds a not-pathable item and a creature; the goal itself is not
    // pathable, which only the goal may be.
    drawFloor({94, 96, 7}, {
                               "##########",
                               "#........#",
                               "#..P..C.P#",
                               "#........#",
                               "##########",
                           });
    const Position start{95, 98, 7};
    const Position goal{102, 98, 7};
    const auto answers = searchAsync(start, goal);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]->status, Vsk::PATH_FOUND);
    EXPECT_GT(answers[0]->complexity, 0);
    Position at = start;
    for (Vsk::Direction d : answers[0]->path) {
        at = at.translatedToDirection(d);
        EXPECT_NE(at, Position(97, 98, 7)) << "not pathable";
        EXPECT_NE(at, Position(100, 98, 7)) << "a creature";
    }
    EXPECT_EQ(at, goal);
}

TEST_F(PathAsyncTest, UnseenFirstStepGivesAnEmptyPath)
{
    const auto answers = searchAsync(kFar, {kFar.x + 2, kFar.y, 7});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]->status, Vsk::PATH_FOUND);
    EXPECT_TRUE(answers[0]->path.empty());

    // Seen for two steps, then unseen: the path stops before the first unseen tile.
    drawMinimap(kFar, "...");
    const auto partial = searchAsync(kFar, {kFar.x + 5, kFar.y, 7});
    ASSERT_EQ(partial.size(), 1u);
    EXPECT_EQ(partial[0]->status, Vsk::PATH_FOUND);
    EXPECT_EQ(partial[0]->path, (Path{Vsk::East, Vsk::East}));
}

TEST_F(PathAsyncTest, SpentBudgetAnswersNoPath)
{
    // A wide seen field; the goal in its middle is ringed by not-walkable records.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            setMinimap({kFar.x + x, kFar.y + y, 7}, {MinimapTile::kSeen, 0, 10});
    const Position goal{kFar.x + 150, kFar.y + 150, 7};
    for (const auto& step : pathfinding::kNeighbours)
        setMinimap({goal.x + step.dx, goal.y + step.dy, 7}, {MinimapTile::kSeen | MinimapTile::kNotWalkable, 0, 10});
    const auto answers = searchAsync({kFar.x + 10, kFar.y + 10, 7}, goal);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]->status, Vsk::NO_PATH);
    EXPECT_EQ(answers[0]->complexity, pathfinding::kAsyncBudget) << "49,999 pops and the pass that found the budget spent";
    EXPECT_TRUE(answers[0]->path.empty());
}

// Two lanes from S = (10, 10) down to G = (10, 14), everything else closed: lane A straight down
// x = 10, lane B one column east (in diagonally, out diagonally). Which lane the search takes tells
// which entering cost is lower.
class PathCostTest : public PathTest
{
protected:
    static constexpr Position kStart{10, 10, 7};
    static constexpr Position kGoal{10, 14, 7};

    // laneA / laneB: the snapshot's entering cost of the lane's tiles, or < 0 to leave them out of the
    // snapshot (the minimap speaks for them).
    PathFindResultPtr search(float laneA, float laneB)
    {
        auto snapshot = std::make_shared<PathSnapshot>();
        snapshot->diagonalFactor = 1.0f;
        for (int y = kStart.y - 1; y <= kGoal.y + 1; ++y)
            for (int x = kStart.x - 1; x <= kStart.x + 2; ++x) {
                const Position pos(x, y, 7);
                const bool inLane = y > kStart.y && y < kGoal.y && (x == kStart.x || x == kStart.x + 1);
                if (pos == kStart)
                    continue;
                if (pos == kGoal) {
                    snapshot->tiles.push_back({100.0f, 10000000.0f, pos});
                } else if (inLane) {
                    const float cost = x == kStart.x ? laneA : laneB;
                    if (cost >= 0)
                        snapshot->tiles.push_back({cost, 10000000.0f, pos});
                } else {
                    snapshot->tiles.push_back({100.0f, 0.0f, pos});
                }
            }
        return Map::runPathSearch(kStart, kGoal, snapshot);
    }
    const Path laneA{Vsk::South, Vsk::South, Vsk::South, Vsk::South};
    const Path laneB{Vsk::SouthEast, Vsk::South, Vsk::South, Vsk::SouthWest};
};

TEST_F(PathCostTest, EnteringCosts)
{
    // Snapshot tiles cost their ground speed.
    EXPECT_EQ(search(100, 130)->path, laneA);
    EXPECT_EQ(search(100, 70)->path, laneB);
    // A seen minimap record of speed byte 10 costs 100.
    for (int y = kStart.y + 1; y < kGoal.y; ++y)
        setMinimap({kStart.x, y, 7}, {MinimapTile::kSeen, 0, 10});
    EXPECT_EQ(search(-1, 130)->path, laneA);
    EXPECT_EQ(search(-1, 70)->path, laneB);
    // An unseen one costs 2,000; a route through it stops before it (here: at once).
    g_minimap.clean();
    EXPECT_EQ(search(-1, 1970)->path, laneB);
    const PathFindResultPtr unseen = search(-1, 2030);
    EXPECT_EQ(unseen->status, Vsk::PATH_FOUND);
    EXPECT_TRUE(unseen->path.empty());
    // A closed snapshot tile (f 0) is never relaxed, whatever it costs.
    EXPECT_EQ(search(1, -2)->status, Vsk::PATH_FOUND);
}

TEST_F(PathCostTest, NoSnapshotMeansTheMinimapAlone)
{
    const PathFindResultPtr result = Map::runPathSearch({0, 0, 7}, {0, 2, 7}, nullptr);
    EXPECT_EQ(result->status, Vsk::PATH_FOUND);
    EXPECT_TRUE(result->path.empty()) << "unseen all the way";
}

// Searches on the pool while the logic thread changes tiles and minimap records: every answer is a
// walk over its own snapshot. Run under ThreadSanitizer as well (label tsan).
class PathStressTest : public PathTest
{
};

TEST_F(PathStressTest, SearchesWhileTheMapChanges)
{
    drawFloor({92, 94, 7}, std::vector<std::string>(14, std::string(18, '.')));
    std::mt19937 rng(21);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    struct Request
    {
        Position start;
        PathSnapshotPtr snapshot;
    };
    std::map<int, Request> requests;
    auto answers = std::make_shared<std::map<int, PathFindResultPtr>>();
    constexpr int kSearches = 60;
    for (int i = 0; i < kSearches; ++i) {
        // Change a few tiles and a few minimap records between requests.
        for (int k = 0; k < 4; ++k) {
            const Position pos(pick(93, 108), pick(95, 106), 7);
            const TilePtr& tile = g_map.getTile(pos);
            if (tile && tile->getThingCount() > 1)
                g_map.cleanTile(pos);
            if (!g_map.getTile(pos))
                g_map.addThing(item(kGroundItem), pos, -1);
            else
                g_map.addThing(item(pick(0, 1) ? kWall : kNotPathable), pos, -1);
            const Position far(pick(110, 140), pick(95, 106), 7);
            g_minimap.updateTile(far, pick(0, 1) ? g_map.getTile(pos) : nullptr);
        }
        const Position start(pick(93, 108), pick(95, 106), 7);
        const Position goal(pick(93, 140), pick(95, 106), 7);
        requests[i] = {start, g_map.makePathSnapshot(start, goal)};
        g_map.findPathAsync(start, goal, [answers, i](const PathFindResultPtr& r) { (*answers)[i] = r; });
        g_dispatcher.poll();
    }
    ASSERT_TRUE(pollUntil([&] { return answers->size() == kSearches; }));

    for (const auto& [i, result] : *answers) {
        const Request& request = requests[i];
        absl::flat_hash_map<Position, float, pathfinding::PositionHash> snapshot;
        for (const PathSnapshotTile& tile : request.snapshot->tiles)
            snapshot.emplace(tile.position, tile.f);
        Position at = request.start;
        for (Vsk::Direction d : result->path) {
            ASSERT_LT(d, Vsk::InvalidDirection);
            at = at.translatedToDirection(d);
            const auto it = snapshot.find(at);
            EXPECT_TRUE(it == snapshot.end() || it->second > 0.0f || at == result->destination)
                << "search " << i << " stepped on a closed tile " << at.toString();
        }
        if (result->status != Vsk::PATH_FOUND) {
            EXPECT_TRUE(result->path.empty());
        }
    }
}

} // namespace
} // namespace worldtest
