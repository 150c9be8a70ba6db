// Map::findPath over map tiles and minimap records: statuses, costs, flags and bounds.
#include <gtest/gtest.h>

#include <climits>

#include "client/world/item.h"
#include "client/world/pathheap.h"
#include "pathfixture.h"

namespace worldtest {
namespace {

using Path = std::vector<Vsk::Direction>;

TEST(PathNeighbours, UnitStepsMatchTheAngleDirection)
{
    const Position from{50, 50, 7};
    for (const auto& step : pathfinding::kNeighbours) {
        const Position to{from.x + step.dx, from.y + step.dy, 7};
        EXPECT_EQ(step.direction, getDirectionFromPos(from, to)) << step.dx << "," << step.dy;
        EXPECT_EQ(pathfinding::unitStepDirection(from, to), step.direction);
    }
}

TEST(PathHeap, PopsInOrderAndSettlesTiesTowardsTheRightChild)
{
    struct Entry
    {
        float f;
        int id;
    };
    struct Key
    {
        float operator()(const Entry& e) const { return e.f; }
    };
    pathfinding::PathHeap<Entry, Key> heap;
    const float values[] = {5, 3, 8, 1, 9, 2, 7, 3, 3, 6};
    for (int i = 0; i < 10; ++i)
        heap.push({values[i], i});
    std::vector<float> popped;
    while (!heap.empty())
        popped.push_back(heap.pop().f);
    EXPECT_TRUE(std::is_sorted(popped.begin(), popped.end()));

    // Four equal entries: the root goes first and the hole moves to the right child, which comes next.
    pathfinding::PathHeap<Entry, Key> ties;
    for (int i = 0; i < 4; ++i)
        ties.push({1, i});
    std::vector<int> order;
    while (!ties.empty())
        order.push_back(ties.pop().id);
    EXPECT_EQ(order, (std::vector<int>{0, 2, 1, 3}));
}

TEST(PathHash, WrapsInThirtyTwoBits)
{
    EXPECT_EQ(pathfinding::positionHashValue(Position(1, 2, 3)), (1u * 8192u + 2u) * 16u + 3u);
    // From x = 16384 the product leaves the int range; unsigned it wraps.
    const uint32_t x = 40000;
    EXPECT_EQ(pathfinding::positionHashValue(Position(40000, 7, 7)), (x * 8192u + 7u) * 16u + 7u);
    const pathfinding::PositionHash hash;
    EXPECT_NE(hash(Position(40000, 7, 7)) & 0x7F, hash(Position(40000, 8, 7)) & 0x7F)
        << "neighbours differ in the low bits the maps read first";
}

class FindPathTest : public PathTest
{
protected:
    void SetUp() override
    {
        PathTest::SetUp();
        drawFloor({95, 95, 7}, {
                                   "..........",
                                   "..........",
                                   "..........",
                                   "..........",
                                   "..........",
                                   ".....#C...",
                                   "..........",
                               });
    }
};

TEST_F(FindPathTest, StatusTable)
{
    const Position wall{100, 100, 7};
    const Position creatureTile{101, 100, 7};
    struct Case
    {
        const char* what;
        Position start;
        Position goal;
        int complexity;
        int flags;
        Vsk::PathFindResult status;
    };
    const Case cases[] = {
        {"start is the goal, even a wall", wall, wall, 100, 0, Vsk::AT_GOAL},
        {"another floor", {96, 96, 7}, {96, 96, 6}, 100, 0, Vsk::OTHER_FLOOR},
        {"complexity 0: the start alone is too much", {96, 96, 7}, {98, 96, 7}, 0, 0, Vsk::TOO_COMPLEX},
        {"negative complexity", {96, 96, 7}, {98, 96, 7}, -5, 0, Vsk::TOO_COMPLEX},
        {"the smallest negative complexity", {96, 96, 7}, {98, 96, 7}, INT_MIN, 0, Vsk::TOO_COMPLEX},
        {"a wall goal before any expansion", {96, 96, 7}, wall, 0, 0, Vsk::NO_PATH},
        {"a goal held by a creature", {96, 96, 7}, creatureTile, 100, 0, Vsk::NO_PATH},
        {"the creature ignored", {96, 96, 7}, creatureTile, 100, IGNORE_CREATURES, Vsk::PATH_FOUND},
        {"a wall goal stays refused with allow-not-walkable", {96, 96, 7}, wall, 100, ALLOW_NOT_WALKABLE,
         Vsk::NO_PATH},
        {"an aware position without a tile", {96, 96, 7}, {96, 105, 7}, 100, 0, Vsk::NO_PATH},
        {"the largest complexity, open floor", {96, 96, 7}, {104, 96, 7}, INT_MAX, 0, Vsk::PATH_FOUND},
        {"unknown flag bits change nothing", {96, 96, 7}, {104, 96, 7}, 100, ~0x1F, Vsk::PATH_FOUND},
    };
    for (const Case& c : cases) {
        const auto [path, status] = g_map.findPath(c.start, c.goal, c.complexity, c.flags);
        EXPECT_EQ(status, c.status) << c.what;
        if (status == Vsk::PATH_FOUND) {
            EXPECT_EQ(walk(c.start, path), c.goal) << c.what;
        } else {
            EXPECT_TRUE(path.empty()) << c.what;
        }
    }
}

TEST_F(FindPathTest, DiagonalCostsThreeOrthogonalSteps)
{
    // 1.0 per orthogonal step on speed 100, 3.0 per diagonal: two orthogonal steps win.
    const auto [path, status] = g_map.findPath({100, 95, 7}, {101, 96, 7}, 100, 0);
    ASSERT_EQ(status, Vsk::PATH_FOUND);
    ASSERT_EQ(path.size(), 2u);
    for (Vsk::Direction d : path)
        EXPECT_LT(d, Vsk::NorthEast) << "no diagonal step";
    EXPECT_EQ(walk({100, 95, 7}, path), Position(101, 96, 7));
}

TEST_F(FindPathTest, ObstaclesShapeTheRoute)
{
    drawFloor({95, 101, 7}, {"FFFFFFFFFF"});
    const Position start{96, 100, 7};
    const Position goal{104, 100, 7};
    const auto [path, status] = g_map.findPath(start, goal, 1000, 0);
    ASSERT_EQ(status, Vsk::PATH_FOUND);
    Position at = start;
    for (Vsk::Direction d : path) {
        at = at.translatedToDirection(d);
        EXPECT_NE(at, Position(100, 100, 7)) << "through the wall";
        EXPECT_NE(at, Position(101, 100, 7)) << "through the creature";
    }
    EXPECT_EQ(at, goal);

    // Creatures allowed: the creature's tile may lie on the route; not walkable still refuses it
    // unless creatures are ignored as well.
    const auto viaCreature = g_map.findPath({101, 99, 7}, {101, 101, 7}, 1000, ALLOW_CREATURES | IGNORE_CREATURES);
    EXPECT_EQ(viaCreature.first, (Path{Vsk::South, Vsk::South}));
}

// Searches keep what they read of a tile block between calls: every kind of change must show in the
// next search, not only in a fresh map.
TEST_F(FindPathTest, EachSearchSeesTheMapAsItIsNow)
{
    // A row below the floor: the straight way east runs through `middle`, any other is longer.
    drawFloor({95, 102, 7}, {".. .."});
    const Position start{96, 102, 7};
    const Position goal{99, 102, 7};
    const Position middle{97, 102, 7};
    const ItemPtr ground = Item::create(kGroundItem);
    g_map.addThing(ground, middle, -1);
    const auto passesMiddle = [&](int flags = 0) {
        const auto [path, status] = g_map.findPath(start, goal, 1000, flags);
        if (status != Vsk::PATH_FOUND)
            return std::string("no path");
        Position at = start;
        for (Vsk::Direction d : path) {
            at = at.translatedToDirection(d);
            if (at == middle)
                return std::string("through");
        }
        return std::string("around");
    };
    ASSERT_EQ(passesMiddle(), "through");

    const ThingPtr wall = item(kWall);
    g_map.addThing(wall, middle, -1);
    EXPECT_EQ(passesMiddle(), "around") << "a wall added";
    g_map.removeThing(wall);
    EXPECT_EQ(passesMiddle(), "through") << "the wall removed";

    const CreaturePtr blocker = creature(900);
    g_map.addThing(blocker, middle, -1);
    EXPECT_EQ(passesMiddle(), "around") << "a creature stepped in";
    EXPECT_EQ(passesMiddle(IGNORE_CREATURES), "through") << "the same creature ignored";
    g_map.removeThing(blocker);
    EXPECT_EQ(passesMiddle(), "through") << "the creature gone";

    ground->setId(kNotPathable);
    EXPECT_EQ(passesMiddle(), "around") << "the ground item turned into a thing that is no ground";
    ground->setId(kGroundItem);
    EXPECT_EQ(passesMiddle(), "through");

    ground->setId(kFast);
    EXPECT_EQ(passesMiddle(), "through");
    g_things.editThingTypes(ThingCategoryItem)[kFast]->setGroundSpeed(60000);
    EXPECT_EQ(passesMiddle(), "around") << "its type made slow";

    g_map.cleanTile(middle);
    EXPECT_EQ(passesMiddle(ALLOW_NOT_WALKABLE), "around") << "the tile cleaned away";
    g_map.getOrCreateTile(middle);
    EXPECT_EQ(passesMiddle(ALLOW_NOT_WALKABLE), "through") << "an empty tile is pathable, a missing one not";
}

TEST_F(FindPathTest, ComplexityLimitAtTheBoundary)
{
    // Straight east 3 tiles on open ground: count the nodes it needs, then ask for one less.
    const Position start{96, 96, 7};
    const Position goal{99, 96, 7};
    int needed = 0;
    for (int c = 0; c < 100; ++c)
        if (g_map.findPath(start, goal, c, 0).second == Vsk::PATH_FOUND) {
            needed = c;
            break;
        }
    ASSERT_GT(needed, 0);
    EXPECT_EQ(g_map.findPath(start, goal, needed - 1, 0).second, Vsk::TOO_COMPLEX);
    const auto [path, status] = g_map.findPath(start, goal, needed, 0);
    EXPECT_EQ(status, Vsk::PATH_FOUND);
    EXPECT_EQ(path, (Path{Vsk::East, Vsk::East, Vsk::East}));
}

TEST_F(FindPathTest, MinimapBeyondTheAwareTiles)
{
    const Position start = kFar;
    const Position goal{kFar.x + 3, kFar.y, 7};
    // Unseen: the goal passes its test (not marked not walkable) but nothing may be entered.
    EXPECT_EQ(g_map.findPath(start, goal, 1000, 0).second, Vsk::NO_PATH);
    const auto unseen = g_map.findPath(start, goal, 1000, ALLOW_UNSEEN);
    EXPECT_EQ(unseen.second, Vsk::PATH_FOUND);
    EXPECT_EQ(unseen.first, (Path{Vsk::East, Vsk::East, Vsk::East}));

    // Seen records carry the walk on their own; a not-walkable record as goal refuses before all.
    drawMinimap({kFar.x, kFar.y, 7}, "....");
    EXPECT_EQ(g_map.findPath(start, goal, 1000, 0).first, (Path{Vsk::East, Vsk::East, Vsk::East}));
    drawMinimap({kFar.x + 3, kFar.y, 7}, "x");
    EXPECT_EQ(g_map.findPath(start, goal, 1000, ALLOW_UNSEEN | ALLOW_NOT_WALKABLE).second, Vsk::NO_PATH);
    drawMinimap({kFar.x + 3, kFar.y, 7}, ".");
    drawMinimap({kFar.x + 1, kFar.y, 7}, "p");
    const auto detour = g_map.findPath(start, goal, 1000, 0);
    EXPECT_EQ(detour.second, Vsk::NO_PATH) << "the only seen row is cut, the rest unseen";
    EXPECT_EQ(g_map.findPath(start, goal, 1000, ALLOW_NOT_PATHABLE).second, Vsk::PATH_FOUND);
}

TEST_F(FindPathTest, AnAreaHalfAwareAndHalfMinimapIsJudgedByEachSide)
{
    // The aware area ends at x 109, inside a stretch of 32 tiles the search judges at once: tiles
    // speak to the west of the edge, minimap records to the east of it.
    g_map.setAwareRange({8, 6, 9, 7});
    drawFloor({105, 100, 7}, {"....."});
    drawMinimap({110, 100, 7}, "....");
    // A record under an aware tile says nothing: the tile is ground.
    drawMinimap({107, 100, 7}, "x");
    const Path east(8, Vsk::East);
    EXPECT_EQ(g_map.findPath({105, 100, 7}, {113, 100, 7}, 1000, 0).first, east);
    // A wall record past the edge blocks; so does a wall tile before it.
    drawMinimap({111, 100, 7}, "x");
    EXPECT_EQ(g_map.findPath({105, 100, 7}, {113, 100, 7}, 1000, 0).second, Vsk::NO_PATH);
    drawMinimap({111, 100, 7}, ".");
    drawFloor({108, 100, 7}, {"#"});
    EXPECT_EQ(g_map.findPath({105, 100, 7}, {113, 100, 7}, 1000, 0).second, Vsk::NO_PATH);
}

TEST_F(FindPathTest, NoNeighbourBelowZeroOrAboveTheLastCoordinate)
{
    // Over the unseen plane at the corners of the coordinate range: no step leaves 0..0xFFFE.
    for (const Position corner : {Position(0, 0, 7), Position(0xFFFE, 0xFFFE, 7)}) {
        const Position goal{corner.x == 0 ? 2 : 0xFFFC, corner.y, 7};
        const auto [path, status] = g_map.findPath(corner, goal, 1000, ALLOW_UNSEEN);
        ASSERT_EQ(status, Vsk::PATH_FOUND);
        Position at = corner;
        for (Vsk::Direction d : path) {
            at = at.translatedToDirection(d);
            EXPECT_GE(at.x, 0);
            EXPECT_GE(at.y, 0);
            EXPECT_LE(at.x, 0xFFFE);
            EXPECT_LE(at.y, 0xFFFE);
        }
        EXPECT_EQ(at, goal);
    }
}

class FindPathCeilingTest : public PathTest
{
};

TEST_F(FindPathCeilingTest, HugeComplexityStopsAtTheNodeCeiling)
{
    // A reachable-looking goal walled in on the aware floor, approached through the endless unseen
    // plane: only the ceiling ends it.
    g_map.setCentralPosition({100, 100, 7});
    drawFloor({99, 99, 7}, {"###", "#.#", "###"});
    LogMark mark;
    const auto [path, status] = g_map.findPath({200, 200, 7}, {100, 100, 7}, INT_MAX, ALLOW_UNSEEN);
    EXPECT_EQ(status, Vsk::TOO_COMPLEX);
    EXPECT_TRUE(path.empty());
    EXPECT_TRUE(mark.has(Fw::LogWarning, "findPath: stopped at the limit of 1000000 nodes"));
}

} // namespace
} // namespace worldtest
