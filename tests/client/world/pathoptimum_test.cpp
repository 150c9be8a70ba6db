// Map::findPath on random aware floors larger than its pages, against a plain Dijkstra over the same
// floor as a dense array. Every tile costs at least speed 100, so the straight-line estimate never
// overshoots and the search's cost must be the cheapest one; each pair is searched both ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "pathfixture.h"

namespace worldtest {
namespace {

using pathfinding::kNeighbours;
using pathfinding::NeighbourStep;

class PathOptimumTest : public PathTest
{
protected:
    static constexpr uint16_t kSlow = 218; // ground, speed 250
    // Across page and block lines (multiples of 32) on both axes.
    static constexpr Position kTopLeft{62, 61, 7};
    static constexpr int kSide = 76;

    void SetUp() override
    {
        PathTest::SetUp();
        auto& items = g_things.editThingTypes(ThingCategoryItem);
        items[kSlow]->setBit(ThingBitGround);
        items[kSlow]->setGroundSpeed(250);
    }

    // Speeds per cell, 0 for a wall or a missing tile; drawn as map tiles too.
    std::vector<int> drawRandomFloor(std::mt19937& rng)
    {
        std::vector<int> speeds(kSide * kSide);
        for (int& speed : speeds) {
            const uint32_t roll = rng() % 100;
            speed = roll < 20 ? 0 : roll < 34 ? 150 : roll < 44 ? 250 : 100;
        }
        // A few long walls with two gaps each, so that some routes turn back on themselves.
        for (int wall = 0; wall < 3; ++wall) {
            const bool across = rng() % 2 == 0;
            const int line = static_cast<int>(rng() % kSide);
            const int gap = static_cast<int>(rng() % kSide);
            const int otherGap = static_cast<int>(rng() % kSide);
            for (int i = 0; i < kSide; ++i)
                if (i != gap && i != otherGap)
                    speeds[across ? line * kSide + i : i * kSide + line] = 0;
                else
                    speeds[across ? line * kSide + i : i * kSide + line] = 100;
        }
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const int speed = speeds[y * kSide + x];
                const Position pos(kTopLeft.x + x, kTopLeft.y + y, kTopLeft.z);
                // Walls are a wall item on ground or no tile at all, half each.
                if (speed == 0 && (x + y) % 2 == 0)
                    continue;
                g_map.addThing(item(speed == 150 ? kFullGround : speed == 250 ? kSlow : kGroundItem), pos, -1);
                if (speed == 0)
                    g_map.addThing(item(kWall), pos, -1);
            }
        return speeds;
    }

    static float stepCost(int speed, const NeighbourStep& step)
    {
        return static_cast<float>(speed) * (step.dx != 0 && step.dy != 0 ? 0.03f : 0.01f);
    }

    // The cheapest cost from one cell to another, infinite when there is no way.
    static float dijkstra(const std::vector<int>& speeds, int from, int to)
    {
        std::vector<float> cost(speeds.size(), std::numeric_limits<float>::infinity());
        using Item = std::pair<float, int>;
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
        cost[static_cast<size_t>(from)] = 0.0f;
        open.push({0.0f, from});
        while (!open.empty()) {
            const auto [c, at] = open.top();
            open.pop();
            if (at == to)
                return c;
            if (c > cost[static_cast<size_t>(at)])
                continue;
            for (const NeighbourStep& step : kNeighbours) {
                const int x = at % kSide + step.dx;
                const int y = at / kSide + step.dy;
                if (x < 0 || y < 0 || x >= kSide || y >= kSide || speeds[static_cast<size_t>(y * kSide + x)] == 0)
                    continue;
                const int next = y * kSide + x;
                const float reached = c + stepCost(speeds[static_cast<size_t>(next)], step);
                if (reached < cost[static_cast<size_t>(next)]) {
                    cost[static_cast<size_t>(next)] = reached;
                    open.push({reached, next});
                }
            }
        }
        return std::numeric_limits<float>::infinity();
    }

    static Position positionOf(int cell) { return {kTopLeft.x + cell % kSide, kTopLeft.y + cell / kSide, kTopLeft.z}; }
};

TEST_F(PathOptimumTest, RandomFloorsCostWhatTheFlatDijkstraDoesBothWays)
{
    int found = 0, refused = 0;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        std::mt19937 rng(seed * 7919u);
        g_map.clean();
        g_map.init();
        g_map.setAwareRange({kSide, kSide, kSide, kSide});
        g_map.setCentralPosition({kTopLeft.x + kSide / 2, kTopLeft.y + kSide / 2, kTopLeft.z});
        const std::vector<int> speeds = drawRandomFloor(rng);
        std::vector<int> open;
        for (int cell = 0; cell < kSide * kSide; ++cell)
            if (speeds[static_cast<size_t>(cell)] != 0)
                open.push_back(cell);
        for (int pair = 0; pair < 8; ++pair) {
            const int a = open[rng() % open.size()];
            const int b = open[rng() % open.size()];
            if (a == b)
                continue;
            for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
                const Position start = positionOf(from);
                const Position goal = positionOf(to);
                const std::string what = "seed " + std::to_string(seed) + " from " + start.toString() + " to " + goal.toString();
                const float expected = dijkstra(speeds, from, to);
                const auto [path, status] = g_map.findPath(start, goal, 100000, 0);
                if (expected == std::numeric_limits<float>::infinity()) {
                    EXPECT_EQ(status, Vsk::NO_PATH) << what;
                    ++refused;
                    continue;
                }
                ASSERT_EQ(status, Vsk::PATH_FOUND) << what;
                // Walk the path: every step enters an open tile, and the last one is the goal.
                float cost = 0.0f;
                int at = from;
                for (const Vsk::Direction d : path) {
                    const NeighbourStep& step = *std::find_if(std::begin(kNeighbours), std::end(kNeighbours),
                                                              [d](const NeighbourStep& s) { return s.direction == d; });
                    const int x = at % kSide + step.dx;
                    const int y = at / kSide + step.dy;
                    ASSERT_TRUE(x >= 0 && y >= 0 && x < kSide && y < kSide && speeds[static_cast<size_t>(y * kSide + x)] != 0)
                        << what;
                    at = y * kSide + x;
                    cost += stepCost(speeds[static_cast<size_t>(at)], step);
                }
                EXPECT_EQ(at, to) << what;
                EXPECT_EQ(cost, expected) << what;
                ++found;
            }
        }
    }
    // The table means something only when most pairs are joined and a few are not.
    EXPECT_GT(found, 300) << refused << " refused";
    EXPECT_GT(refused, 0);
}

} // namespace
} // namespace worldtest
