// Map::findEveryPath: the flood's entries, its options and the bad inputs scripts may give it; and
// a seeded random-grid property check of findPath and findEveryPath together.
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "core/exception.h"
#include "core/stringutils.h"
#include "pathfixture.h"

namespace worldtest {
namespace {

using Options = std::map<std::string, std::string>;

// Runs Map::findEveryPath with a start, a step limit and text options, and checks the map it
// returns, keyed by "x,y,z" text, mostly by its size. Before each fixture test SetUp draws a
// corridor whose one way on is east, so the number of entries tells how far the flood got: 1 is
// the start alone, 5 the whole row. Tests that redraw tiles change the floor for the searches
// after them, so the order of drawing and searching matters. The random test skips the corridor,
// draws its own floors, and checks findPath by walking its steps and the flood by following parent
// links.
class PathFloodTest : public PathTest
{
protected:
    void SetUp() override
    {
        // Runs first because it sets the item flags and the central position before any tile is
        // drawn.
        PathTest::SetUp();
        // A row of five from (96, 100) walled above and below.
        drawFloor({95, 99, 7}, {
                                   "#######",
                                   "#.....#",
                                   "#######",
                               });
    }
    // The west end of the row. Seven of its eight neighbours are walls, leaving only (97, 100) to
    // step to.
    static constexpr Position kStart{96, 100, 7};
};

TEST_F(PathFloodTest, MaxDistanceZeroIsTheStartAlone)
{
    // A limit of zero or below still yields the start's own entry, not an empty map. INT_MIN would
    // show arithmetic on the limit that overflows.
    for (int distance : {0, -1, INT_MIN}) {
        const auto result = g_map.findEveryPath(kStart, distance, {});
        ASSERT_EQ(result.size(), 1u) << distance;
        // The fields are cost, steps, direction and parent. The start has no step leading to it,
        // hence direction -1 and no parent.
        EXPECT_EQ(result.at("96,100,7"), (PathFloodEntry{0, 0, -1, ""}));
    }
}

TEST_F(PathFloodTest, EntriesAlongTheRow)
{
    // With no real step limit the flood has to end by running out of tiles to enter.
    const auto result = g_map.findEveryPath(kStart, INT_MAX, {});
    ASSERT_EQ(result.size(), 5u) << "walls and missing tiles refused";
    // Speed 100 per step, direction east (1), each the parent of the next.
    EXPECT_EQ(result.at("97,100,7"), (PathFloodEntry{100, 1, Vsk::East, "96,100,7"}));
    EXPECT_EQ(result.at("100,100,7"), (PathFloodEntry{400, 4, Vsk::East, "99,100,7"}));
    // Without costs each step counts 1, so the four steps to (100, 100) cost 4 instead of 400.
    const auto cheap = g_map.findEveryPath(kStart, 10, {{"ignoreCost", "1"}});
    EXPECT_EQ(cheap.at("100,100,7").cost, 4);
    const auto near = g_map.findEveryPath(kStart, 2, {});
    EXPECT_EQ(near.size(), 3u) << "two steps";
}

TEST_F(PathFloodTest, DestinationEndsTheFloodUnlessAMarginIsGiven)
{
    // The flood takes in 96, 97 and 98 and then ends, although the limit of 10 would have allowed
    // the whole row.
    const auto stopped = g_map.findEveryPath(kStart, 10, {{"destination", "98,100,7"}});
    EXPECT_TRUE(stopped.contains("98,100,7")) << "the destination's own entry is kept";
    EXPECT_FALSE(stopped.contains("99,100,7"));
    EXPECT_EQ(stopped.size(), 3u);

    // With a margin: up to the destination's steps + 4 (here 1 + 4 = 5 > the row), never past max distance.
    const auto margin = g_map.findEveryPath(kStart, 10, {{"destination", "97,100,7"}, {"marginMin", ""}});
    EXPECT_EQ(margin.size(), 5u);
    // The margin alone would allow 1 + 4 = 5 steps, but the limit of 2 wins and leaves 96, 97 and
    // 98.
    const auto capped = g_map.findEveryPath(kStart, 2, {{"destination", "97,100,7"}, {"marginMax", "0"}});
    EXPECT_EQ(capped.size(), 3u) << "max distance still holds";
    drawFloor({95, 101, 7}, {"#......"});
    drawFloor({101, 99, 7}, {"..", ".."});
    // The destination is the start itself, reached in 0 steps, so the margin allows 0 + 4 = 4
    // steps, far below the limit of 50.
    const auto marginSteps = g_map.findEveryPath(kStart, 50, {{"destination", "96,100,7"}, {"marginMin", "1"}});
    for (const auto& [text, entry] : marginSteps)
        EXPECT_LE(entry.steps, 4) << text;

    struct Ignored
    {
        const char* value;
    };
    // Wrong counts of numbers, a floor outside 0 to 255 and values just past either end of int are
    // ignored without an exception. Had "98,100" been taken as a destination on this floor, the
    // flood would have stopped at 3 entries, not 5.
    for (const char* value : {"98,100", "98,100,7,1", "98,100,256", "98,100,-1", "2147483648,100,7",
                              "98,-2147483649,7", "99999999999999999999999,100,7", ""}) {
        const auto flood = g_map.findEveryPath(kStart, 10, {{"destination", value}});
        EXPECT_EQ(flood.size(), 5u) << "\"" << value << "\" names no destination";
    }
}

TEST_F(PathFloodTest, SwitchesAreOffForZeroAndEmpty)
{
    // drawFloor only adds things to a tile, so the wall has to be cleaned away before open ground
    // is drawn.
    g_map.cleanTile({96, 99, 7});
    drawFloor({96, 99, 7}, {"."}); // a way up through the wall, then only walls
    for (const char* off : {"0", ""}) {
        const auto result = g_map.findEveryPath(kStart, 10, {{"ignoreNonWalkable", off}});
        // The row's five plus the opened (96, 99) make 6. A switch read as on would let the walls
        // in and give more.
        EXPECT_EQ(result.size(), 6u) << "\"" << off << "\"";
    }
    // Any other text is on, "false" included.
    for (const char* on : {"1", "false", "yes", " "}) {
        // One step is enough, since the wall at (95, 100) touches the start.
        const auto result = g_map.findEveryPath(kStart, 1, {{"ignoreNonWalkable", on}});
        EXPECT_TRUE(result.contains("95,100,7")) << "\"" << on << "\": the wall is entered";
    }
}

TEST_F(PathFloodTest, StairsAndNotPathableRefusedUnlessTheDestination)
{
    // The stairs fill the only open neighbour of the start, so refusing them cuts off the whole
    // row.
    drawFloor({97, 100, 7}, {"S"});
    drawFloor({99, 100, 7}, {"P"});
    const auto blocked = g_map.findEveryPath(kStart, 10, {});
    EXPECT_EQ(blocked.size(), 1u) << "stairs next to the start";
    const auto stairsGoal = g_map.findEveryPath(kStart, 10, {{"destination", "97,100,7"}});
    EXPECT_TRUE(stairsGoal.contains("97,100,7"));
    // Two separate rules refuse this tile, because the fixture's stairs item also carries the
    // not-pathable bit. Lifting one is not enough; the next search lifts both and also gets past
    // the item at (99, 100).
    const auto pastStairs = g_map.findEveryPath(kStart, 10, {{"ignoreStairs", "1"}});
    EXPECT_FALSE(pastStairs.contains("97,100,7")) << "stairs are not pathable as well";
    const auto both = g_map.findEveryPath(kStart, 10, {{"ignoreStairs", "1"}, {"ignoreNonPathable", "1"}});
    EXPECT_EQ(both.size(), 5u);
    const auto toNotPathable = g_map.findEveryPath(kStart, 10, {{"ignoreStairs", "1"}, {"ignoreNonPathable", "1"},
                                                                {"destination", "99,100,7"}});
    EXPECT_TRUE(toNotPathable.contains("99,100,7"));
    EXPECT_FALSE(toNotPathable.contains("100,100,7")) << "the destination ends it";

    // A not-walkable destination is refused without "ignoreNonWalkable".
    const auto wall = g_map.findEveryPath(kStart, 10, {{"destination", "96,99,7"}});
    EXPECT_FALSE(wall.contains("96,99,7"));
    const auto wallAllowed = g_map.findEveryPath(kStart, 1, {{"destination", "96,99,7"}, {"ignoreNonWalkable", "1"}});
    EXPECT_TRUE(wallAllowed.contains("96,99,7"));
}

TEST_F(PathFloodTest, CreaturesAndTheLastCreature)
{
    drawFloor({98, 100, 7}, {"C"});
    EXPECT_EQ(g_map.findEveryPath(kStart, 10, {}).size(), 2u) << "the creature blocks the row";
    EXPECT_EQ(g_map.findEveryPath(kStart, 10, {{"ignoreCreatures", "1"}}).size(), 5u);
    // The creature's tile gets an entry, reached in two steps of 100, but the flood does not go on
    // from it. "ignoreCreatures" above walks through instead and reaches all five.
    const auto last = g_map.findEveryPath(kStart, 10, {{"ignoreLastCreature", "1"}});
    ASSERT_TRUE(last.contains("98,100,7"));
    EXPECT_EQ(last.at("98,100,7"), (PathFloodEntry{100 + 100, 2, Vsk::East, "97,100,7"}));
    EXPECT_FALSE(last.contains("99,100,7")) << "never expanded";

    // A passable creature and the local player block nothing.
    g_map.cleanTile({98, 100, 7});
    drawFloor({98, 100, 7}, {"."});
    // Made here rather than by drawFloor, which hands no creature back to set passable. Its id 900
    // is also clear of those drawFloor gives, counted from 500.
    auto passable = creature(900);
    passable->setPassable(true);
    g_map.addThing(passable, {98, 100, 7}, -1);
    EXPECT_EQ(g_map.findEveryPath(kStart, 10, {}).size(), 5u);
}

TEST_F(PathFloodTest, DistanceLimitAndUnseenOptions)
{
    // Three numbers for a position and a fourth for the distance: 2 around x 96 keeps 96, 97 and
    // 98.
    const auto near = g_map.findEveryPath(kStart, 10, {{"maxDistanceFrom", "96,100,7,2"}});
    EXPECT_EQ(near.size(), 3u);
    // Each of these leaves the flood unlimited: a missing or zero distance, a floor above 255, a
    // position of 65535, 65535, 255, and a distance too large for int.
    for (const char* ignored : {"96,100,7", "96,100,7,0", "96,100,300,2", "65535,65535,255,2", "96,100,7,3000000000"}) {
        const auto all = g_map.findEveryPath(kStart, 10, {{"maxDistanceFrom", ignored}});
        EXPECT_EQ(all.size(), 5u) << ignored;
    }
    // Unknown positions (here beyond the walls, aware but without tiles) need "allowUnseen" and
    // "ignoreNonWalkable" and "ignoreNonPathable"; they cost 1000.
    const auto open = g_map.findEveryPath({kStart.x, kStart.y, 7}, 1,
                                          {{"allowUnseen", "1"}, {"ignoreNonWalkable", "1"}, {"ignoreNonPathable", "1"}});
    // The start plus its eight neighbours, seven of them walls that "ignoreNonWalkable" lets in.
    EXPECT_EQ(open.size(), 9u);

    // Far from the map: the minimap; with "allowOnlyVisibleTiles" it is unknown instead.
    drawMinimap(kFar, "...");
    EXPECT_EQ(g_map.findEveryPath(kFar, 10, {}).size(), 3u);
    // The start keeps its entry even when its own position counts as unknown; the two recorded
    // neighbours are lost.
    EXPECT_EQ(g_map.findEveryPath(kFar, 10, {{"allowOnlyVisibleTiles", "1"}}).size(), 1u);
    // The corner of the coordinate range has three neighbours.
    EXPECT_EQ(g_map.findEveryPath({0, 0, 7}, 1, {{"allowUnseen", "1"}}).size(), 4u);
}

TEST_F(PathFloodTest, NonIntegerPiecesRaiseTheSplitError)
{
    // Text that is not a plain integer throws, even a leading plus sign, whereas whole numbers out
    // of range are merely ignored, as the destination test shows.
    for (const char* key : {"destination", "maxDistanceFrom"})
        for (const char* value : {"1a", "1,2,x", "1.5,2,3", "+1,2,3"})
            EXPECT_THROW(g_map.findEveryPath(kStart, 10, {{key, value}}), stdext::exception) << key << "=" << value;
}

TEST_F(PathFloodTest, NodeCeilingOnTheUnseenPlane)
{
    LogMark mark;
    // Unseen positions go on in all directions and the step limit is INT_MAX, so the node ceiling
    // is what ends this search.
    const auto result = g_map.findEveryPath(kFar, INT_MAX, {{"allowUnseen", "1"}});
    // Hitting the ceiling returns what was found so far rather than nothing: with the 1000000
    // named in the warning, at least 500000 entries.
    EXPECT_GE(result.size(), static_cast<size_t>(pathfinding::kMaxSearchNodes) / 2);
    EXPECT_TRUE(mark.has(Fw::LogWarning, "findEveryPath: stopped at the limit of 1000000 nodes"));
}

// Random floors: every path findPath gives steps only where its rules allow and ends at the goal;
// every flood entry but the start's names a neighbouring parent that has an entry of its own.
TEST_F(PathTest, RandomGridProperties)
{
    // The fixed seed gives the same numbers on each run, so a failing round can be repeated.
    std::mt19937 rng(2112);
    const Position topLeft{93, 95, 7};
    constexpr int kSize = 12;
    for (int round = 0; round < 30; ++round) {
        // Creatures and tiles of the last round must go first, and the centre is set again before
        // the new floor is drawn.
        g_map.clean();
        g_map.init();
        g_map.setCentralPosition(kCentre);
        std::vector<std::string> rows(kSize, std::string(kSize, '.'));
        // Eight characters, matching the % 8 below: half the tiles are open ground, and wall,
        // not-pathable item, creature and no tile get an eighth each.
        const char kinds[] = "....#PC ";
        for (auto& row : rows)
            for (char& c : row)
                c = kinds[rng() % 8];
        drawFloor(topLeft, rows);
        const auto at = [&](const Position& p) { return rows[p.y - topLeft.y][p.x - topLeft.x]; };
        const auto randomPos = [&] {
            return Position(topLeft.x + static_cast<int>(rng() % kSize), topLeft.y + static_cast<int>(rng() % kSize), 7);
        };
        const Position start = randomPos();
        const Position goal = randomPos();
        // ALLOW_UNSEEN is masked out because the checks below demand that a path stays inside the
        // grid and crosses no missing tile.
        const int flags = static_cast<int>(rng() % 32) & ~ALLOW_UNSEEN;
        const auto [path, status] = g_map.findPath(start, goal, 10000, flags);
        if (status == Vsk::PATH_FOUND) {
            Position p = start;
            for (Vsk::Direction d : path) {
                p = p.translatedToDirection(d);
                // These bounds are asserted, not just expected, since at(p) would otherwise index
                // outside the rows.
                ASSERT_GE(p.x, topLeft.x);
                ASSERT_LT(p.x, topLeft.x + kSize);
                ASSERT_GE(p.y, topLeft.y);
                ASSERT_LT(p.y, topLeft.y + kSize);
                const char c = at(p);
                const bool walkable = c == '.' || c == 'P' || (c == 'C' && (flags & IGNORE_CREATURES));
                // The goal has looser rules than the tiles on the way: a 'P' goal needs no flag,
                // and ALLOW_NOT_WALKABLE admits even a wall or a missing tile.
                if (p == goal) {
                    EXPECT_TRUE(walkable || (flags & ALLOW_NOT_WALKABLE)) << "round " << round;
                    continue;
                }
                EXPECT_NE(c, ' ') << "round " << round << ": no tile";
                if (c == '#') {
                    EXPECT_TRUE(flags & ALLOW_NOT_WALKABLE) << "round " << round;
                }
                if (c == 'P') {
                    EXPECT_TRUE(flags & ALLOW_NOT_PATHABLE) << "round " << round;
                }
                if (c == 'C' && !(flags & IGNORE_CREATURES)) {
                    // A creature in the way that is not ignored takes both flags together; either
                    // one alone must not let the path through.
                    EXPECT_TRUE((flags & ALLOW_CREATURES) && (flags & ALLOW_NOT_WALKABLE)) << "round " << round;
                }
            }
            EXPECT_EQ(p, goal) << "round " << round;
        }

        Options options;
        if (rng() % 2)
            options["ignoreCreatures"] = "1";
        if (rng() % 2)
            options["ignoreNonPathable"] = "1";
        if (rng() % 2)
            options["ignoreLastCreature"] = "1";
        const auto flood = g_map.findEveryPath(start, 30, options);
        for (const auto& [text, entry] : flood) {
            // The start is left out of the parent checks: it names no parent, and its direction -1
            // would not survive the cast to uint8_t below.
            if (text == start.toString()) {
                EXPECT_EQ(entry, (PathFloodEntry{0, 0, -1, ""}));
                continue;
            }
            ASSERT_TRUE(flood.contains(entry.parent)) << text << " names " << entry.parent;
            const auto parent = stdext::splitToInts(entry.parent, ",");
            const auto self = stdext::splitToInts(text, ",");
            // At most one apart on both axes, and not the same text, means one of the eight
            // neighbours.
            EXPECT_LE(std::abs(parent[0] - self[0]), 1) << text;
            EXPECT_LE(std::abs(parent[1] - self[1]), 1) << text;
            EXPECT_NE(entry.parent, text);
            // The direction leads from the parent to the entry, not back: from 96,100,7 East gives
            // 97,100,7.
            EXPECT_EQ(Position(parent[0], parent[1], 7).translatedToDirection(static_cast<uint8_t>(entry.direction)),
                      Position(self[0], self[1], 7))
                << text;
        }
    }
}

} // namespace
} // namespace worldtest
