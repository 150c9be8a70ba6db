// The map: tile lookups and their limits, slot sharing, adds and removes by kind, the central
// position, the unaware sweep, awareness, spectators, patterns and line of sight.
#include <gtest/gtest.h>

#include <optional>

#include "mapfixture.h"

namespace {

using worldtest::MapTest;
using worldtest::OwnCreature;

TEST_F(MapTest, LookupsOffTheMapAreEmpty)
{
    // Each position breaks one limit while its other coordinates are valid: x is 0xFFFF, y is
    // below 0, and z 16 lies above the highest floor.
    const Position off[] = {{0xFFFF, 0, 7}, {0, -1, 7}, {100, 100, 16}};
    for (const Position& pos : off) {
        EXPECT_EQ(g_map.getOrCreateTile(pos), nullptr) << pos.x << "," << pos.y << "," << int(pos.z);
        EXPECT_EQ(g_map.getTile(pos), nullptr);
    }
    // Asking for floor -1 gives the tiles of all floors, so an empty list also shows that the
    // refused getOrCreateTile calls left nothing behind.
    EXPECT_TRUE(g_map.getTiles(-1).empty());
}

TEST_F(MapTest, PositionsOneThousandTwentyFourRowsApartShareASlot)
{
    const Position a{100, 100, 7};
    // The rows differ by 1124 − 100 = 1024 while x and z are equal, which makes both positions
    // fall on the same slot.
    const Position b{100, 1124, 7};
    auto first = item(kGroundItem);
    g_map.addThing(first, a, -1);
    // A lookup must compare the stored tile's position with the one asked for. Without that check
    // b would be answered with the tile of a.
    EXPECT_EQ(g_map.getTile(b), nullptr) << "the slot holds another position's tile";
    auto second = item(kGroundItem);
    // Adding at b takes the slot over. The tile of a is dropped, and its item must be detached
    // too, or it would keep a stack position in a tile that is gone.
    g_map.addThing(second, b, -1);
    ASSERT_NE(g_map.getTile(b), nullptr);
    EXPECT_EQ(g_map.getTile(b)->getPosition(), b);
    EXPECT_EQ(second->getPosition(), b);
    EXPECT_EQ(g_map.getTile(a), nullptr);
    EXPECT_EQ(first->getStackPos(), -1) << "the replaced tile let its things go";
}

TEST_F(MapTest, AddsByKind)
{
    const Position pos{100, 100, 7};
    // The item is refused before a tile is made for it, so the lookup still finds nothing.
    g_map.addThing(item(0), pos, -1);
    EXPECT_EQ(g_map.getTile(pos), nullptr) << "an item with id 0";

    // Missiles are kept in a list per floor and not in a tile. The missile gets its position, yet
    // no tile appears, and the second remove fails because the list no longer holds it.
    auto shot = missile(1);
    g_map.addThing(shot, pos, -1);
    EXPECT_EQ(g_map.getTile(pos), nullptr);
    EXPECT_EQ(g_map.getFloorMissiles(7).size(), 1u);
    EXPECT_EQ(shot->getPosition(), pos);
    EXPECT_TRUE(g_map.removeThing(shot));
    EXPECT_FALSE(g_map.removeThing(shot));

    // With floating effects off, an effect needs ground below it. The tile is still created and
    // only the effect is turned away, so the test expects a tile with an empty effect list.
    g_map.setFloatingEffect(false);
    g_map.addThing(effect(1), pos, -1);
    ASSERT_NE(g_map.getTile(pos), nullptr);
    EXPECT_TRUE(g_map.getTile(pos)->getEffects().empty()) << "no ground under the effect";
    g_map.setFloatingEffect(true);
    g_map.addThing(effect(1), pos, -1);
    EXPECT_EQ(g_map.getTile(pos)->getEffects().size(), 1u);

    auto thing = item(kPlainItem);
    g_map.addThing(thing, pos, -1);
    // The effect was added first but takes no place in the stack, so the item gets index 0.
    EXPECT_EQ(g_map.getThing(pos, 0), thing);
    // The stack holds one thing, so index 5 matches nothing and the call reports false instead of
    // removing a neighbour.
    EXPECT_FALSE(g_map.removeThingByPos(pos, 5));
    EXPECT_TRUE(g_map.removeThingByPos(pos, 0));
    // Floor 7 holds the only tile. The value -1 stands for all floors, while 16 and 200 are no
    // floor at all and give an empty list.
    EXPECT_EQ(g_map.getTiles(7).size(), 1u);
    EXPECT_EQ(g_map.getTiles(-1).size(), 1u);
    EXPECT_TRUE(g_map.getTiles(16).empty());
    EXPECT_TRUE(g_map.getTiles(200).empty()) << "200 is above max-z, not all floors";
}

TEST_F(MapTest, CleanTileKeepsATileWithAttachedEffects)
{
    const Position pos{100, 100, 7};
    g_map.addThing(item(kGroundItem), pos, -1);
    // With nothing but a ground item the whole tile goes. Below, the same call must keep the tile
    // object because an effect is attached to it.
    g_map.cleanTile(pos);
    EXPECT_EQ(g_map.getTile(pos), nullptr);
    g_map.addThing(item(kGroundItem), pos, -1);
    g_map.addThing(effect(1), pos, -1);
    g_map.cleanTile(pos);
    ASSERT_NE(g_map.getTile(pos), nullptr) << "the effect list stays";
    EXPECT_TRUE(g_map.getTile(pos)->isEmpty());
}

TEST_F(MapTest, CreaturesById)
{
    auto c = creature(7);
    g_map.addCreature(c);
    EXPECT_EQ(g_map.getCreatureById(7), c);
    // Id 0 must leave the known creatures as they are, which the lookup of 7 confirms.
    g_map.removeCreatureById(0);
    EXPECT_EQ(g_map.getCreatureById(7), c);
    g_map.removeCreatureById(7);
    EXPECT_EQ(g_map.getCreatureById(7), nullptr);
}

TEST_F(MapTest, CentralPositionSweepsTheUnaware)
{
    g_map.setCentralPosition({100, 100, 7});
    const Position near{105, 100, 7};
    // The default range reaches 9 columns to the right, so 105 is inside it and 120 is outside.
    const Position far{120, 100, 7};
    auto walker = creature(4);
    g_map.addCreature(walker);
    g_map.addThing(item(kGroundItem), near, -1);
    g_map.addThing(item(kGroundItem), far, -1);
    // Adding does not check awareness: both the tile and the creature are accepted 20 columns away
    // and stay until a sweep.
    g_map.addThing(walker, far, -1);

    // The sweep runs on a change of centre only. This is why the steps below alternate between x
    // 100 and 101; repeating a value would test nothing.
    g_map.setCentralPosition({100, 100, 7});
    EXPECT_NE(g_map.getTile(far), nullptr) << "the same position does nothing";

    m_tileGame->features[72] = true;
    // Feature 72 spares the tiles but not the creatures on them. The walker loses its stack
    // position while its entry in the id table remains.
    g_map.setCentralPosition({101, 100, 7});
    EXPECT_NE(g_map.getTile(far), nullptr) << "feature 72 keeps the tiles";
    EXPECT_EQ(walker->getStackPos(), -1) << "the unaware creature left its tile";
    EXPECT_EQ(g_map.getCreatureById(4), walker) << "and stays known";

    m_tileGame->features.erase(72);
    m_tileGame->features[125] = true;
    // Four times 9 columns is 36, and the far tile is 20 away, so it survives this sweep.
    g_map.setCentralPosition({100, 100, 7});
    EXPECT_NE(g_map.getTile(far), nullptr) << "feature 125 sweeps four times the range";
    m_tileGame->features.erase(125);
    // Back at the plain range the far tile is 120 − 101 = 19 columns away, past the limit of 9,
    // and goes. The near one is 4 away and stays.
    g_map.setCentralPosition({101, 100, 7});
    EXPECT_EQ(g_map.getTile(far), nullptr);
    EXPECT_NE(g_map.getTile(near), nullptr);
}

TEST_F(MapTest, AwarenessAcrossFloors)
{
    g_map.setCentralPosition({100, 100, 7});
    const AwareRange own = g_map.getAwareRange();
    // The values run left, top, right, bottom, so from (100, 100) the window spans x 92 to 109 and
    // y 94 to 107, both ends included.
    EXPECT_EQ(own, (AwareRange{8, 6, 9, 7}));
    EXPECT_FALSE(g_map.isAwareOfPosition({100, 100, 8})) << "below the sea floor's window";
    // A caller's own range sees every floor (equal values count as the map's: this one differs).
    const AwareRange wider{8, 6, 10, 7};
    EXPECT_TRUE(g_map.isAwareOfPosition({108, 106, 8}, wider)) << "shifted to (109, 107, 7)";
    // One floor below the centre adds 1 to x and y. The right edge is 100 + 10 = 110, so 108 fits
    // as 109 while 110 becomes 111 and falls out.
    EXPECT_FALSE(g_map.isAwareOfPosition({110, 100, 8}, wider)) << "shifted to (111, 101, 7)";
    // Floor 5 is compared as (x − 2, y − 2).
    EXPECT_TRUE(g_map.isAwareOfPosition({94, 96, 5}));
    // 93 − 2 = 91 is one short of the left edge 100 − 8 = 92, whereas 94 above lands exactly on
    // it.
    EXPECT_FALSE(g_map.isAwareOfPosition({93, 96, 5}));

    // With the centre underground the floor window is two floors either way, 7 to 11. A position
    // on floor 11 gains 2 in x and y, so 107 reaches the right edge 109 and 108 passes it.
    g_map.setCentralPosition({100, 100, 9});
    EXPECT_TRUE(g_map.isAwareOfPosition({107, 105, 11})) << "compared as (109, 107)";
    EXPECT_FALSE(g_map.isAwareOfPosition({108, 105, 11}));
    EXPECT_TRUE(g_map.isAwareOfPosition({109, 107, 9}));
    EXPECT_FALSE(g_map.isAwareOfPosition({100, 100, 6})) << "outside the window 7..11";
    EXPECT_FALSE(g_map.isAwareOfPosition({100, 100, 12}));
}

TEST_F(MapTest, SpectatorsInRangeAndPattern)
{
    const Position centre{100, 100, 7};
    g_map.setCentralPosition(centre);
    auto a = creature(1);
    auto b = creature(2);
    auto c = creature(3);
    g_map.addThing(a, {99, 99, 7}, -1);
    g_map.addThing(b, {100, 101, 7}, -1);
    g_map.addThing(c, {100, 100, 6}, -1);
    // A creature in two stacks (during replacement) is listed once.
    g_map.getOrCreateTile({101, 101, 7})->addThing(a, -1);
    // Gives the first tile something that is not a creature at the front of its stack, which the
    // searches have to step over.
    g_map.getOrCreateTile({99, 99, 7})->addThing(item(kPlainItem), 0);

    // The expected order is the scan order: rows from top to bottom, so a at y 99 precedes b at y
    // 101. With several floors, c on floor 6 comes before both.
    EXPECT_EQ(g_map.getSpectatorsInRange(centre, false, 1, 1), (std::vector<CreaturePtr>{a, b}));
    EXPECT_EQ(g_map.getSpectatorsInRange(centre, true, 1, 1), (std::vector<CreaturePtr>{c, a, b}));
    // Only the downward reach is 1, so the area is the centre cell and the one below it, where b
    // stands.
    EXPECT_EQ(g_map.getSpectatorsInRangeEx(centre, false, 0, 0, 0, 1), (std::vector<CreaturePtr>{b}));
    EXPECT_EQ(g_map.getSpectatorsInRange({0, 0, 7}, false, 100000, 100000).size(), 2u) << "clipped to the map";

    g_map.addThing(creature(4), {100, 100, 7}, -1);
    // N marks a cell that counts only when facing north. Creature 4 stands there, so it is missing
    // here and is the third result in the northern call.
    const auto ring = g_map.getSpectatorsByPattern(centre, "111\n1N1\n111", Vsk::South);
    EXPECT_EQ(ring, (std::vector<CreaturePtr>{a, b})) << "the centre cell is off facing south";
    // Windows line ends must read the same as plain ones, otherwise the carriage return would
    // count as a cell and widen the rows.
    EXPECT_EQ(g_map.getSpectatorsByPattern(centre, "111\r\n1N1\r\n111", Vsk::North).size(), 3u);

    LogMark mark;
    // A pattern is laid around its middle cell, and an even width or height has none.
    EXPECT_TRUE(g_map.getSpectatorsByPattern(centre, "11\n11", Vsk::South).empty());
    EXPECT_EQ(mark.count(Fw::LogError,
                         "Invalid pattern for getSpectatorsByPattern, width and height should be odd (height: 2 width: 2)"),
              1);
    // Rows of unequal length form no rectangle, so this fails with a message of its own that
    // quotes the pattern.
    EXPECT_TRUE(g_map.getSpectatorsByPattern(centre, "111\n11", Vsk::South).empty());
    // The pattern is the caller's text: its line break is shown, it starts no line.
    EXPECT_EQ(mark.count(Fw::LogError, "Invalid pattern for getSpectatorsByPattern: 111\\n11"), 1);
}

TEST_F(MapTest, SightWalksTheLine)
{
    const Position from{100, 100, 7};
    const Position to{103, 101, 7};
    EXPECT_TRUE(g_map.isSightClear(from, to));
    // Exactly (101, 100), (102, 101) and (103, 101) are examined.
    for (int x = 99; x <= 104; ++x) {
        // One wall at a time is put on each cell around the line. Over 3 columns the line climbs 1
        // row: y is about 100.3 at x 101 and 100.7 at x 102, hence rows 100 and 101. A wall on the
        // start does not block, one on the target does.
        for (int y = 99; y <= 102; ++y) {
            const Position pos{x, y, 7};
            g_map.addThing(item(kWall), pos, -1);
            const bool examined = pos == Position(101, 100, 7) || pos == Position(102, 101, 7) || pos == to;
            EXPECT_EQ(g_map.isSightClear(from, to), !examined) << x << "," << y;
            // The wall must go before the next cell is tried, or an earlier blocking wall would
            // decide every later result.
            g_map.cleanTile(pos);
        }
    }
    EXPECT_TRUE(g_map.isLookPossible(from) == false) << "no tile";
    g_map.addThing(item(kGroundItem), from, -1);
    EXPECT_TRUE(g_map.isLookPossible(from));

    const Position upper{100, 100, 6};
    // The lower position already has ground and sight is still clear. What matters between the
    // floors is the upper tile, which does not exist yet.
    EXPECT_TRUE(g_map.isSightClear(upper, {100, 100, 7}));
    g_map.addThing(item(kGroundItem), upper, -1);
    EXPECT_FALSE(g_map.isSightClear({100, 100, 7}, upper)) << "the upper floor's tile must be empty";

    EXPECT_FALSE(g_map.isSightClear({-5000000, 0, 7}, {100, 100, 7})) << "off the map, no walk";
    // With differences of 60000 and 30000, twice their product is 3,600,000,000, above the
    // 2,147,483,647 a signed 32-bit int can hold.
    EXPECT_TRUE(g_map.isSightClear({0, 0, 7}, {60000, 30000, 7})) << "64-bit error terms";
}

TEST_F(MapTest, CanShootFromThePlayer)
{
    const Position target{103, 100, 7};
    const TilePtr& tile = g_map.getOrCreateTile(target);
    EXPECT_FALSE(tile->canShoot(5)) << "no local player";
    auto player = creature<OwnCreature>(1);
    g_map.setLocalPlayer(player);
    g_map.addThing(player, {100, 100, 7}, -1);
    // The player is 103 − 100 = 3 columns away: within 5, beyond 2. A distance of 0 means no
    // limit.
    EXPECT_TRUE(tile->canShoot(5));
    EXPECT_FALSE(tile->canShoot(2));
    EXPECT_TRUE(tile->canShoot(0));
}

TEST_F(MapTest, FindItemsByIdGivesEveryTileThatHoldsOne)
{
    const Position a{100, 100, 7};
    // The three positions differ widely in column and floor, so the search has to cover the whole
    // map and not just the surroundings of one point.
    const Position b{140, 100, 7};
    const Position c{100, 100, 3};
    auto firstAtA = item(kPlainItem);
    g_map.addThing(item(kGroundItem), a, -1);
    g_map.addThing(firstAtA, a, -1);
    g_map.addThing(item(kPlainItem), a, -1);
    g_map.addThing(item(kPlainItem), b, -1);
    g_map.addThing(item(kPlainItem), c, -1);
    g_map.addThing(creature(5), b, -1);

    for (uint32_t maximum : {0u, 1u, 100u}) {
        const auto found = g_map.findItemsById(kPlainItem, maximum);
        EXPECT_EQ(found.size(), 3u) << "the maximum never hides a tile: " << maximum;
        ASSERT_TRUE(found.contains(a));
        EXPECT_EQ(found.at(a)->getStackPos(), 1) << "the first in stack order";
        EXPECT_TRUE(found.contains(b));
        EXPECT_TRUE(found.contains(c));
    }
    EXPECT_TRUE(g_map.findItemsById(kWall, 5).empty());
}

// A local player that counts its appear and disappear calls and whose pre-walk goal is set by the
// test.
class CountingPlayer : public Creature
{
public:
    bool isLocalPlayer() const override { return true; }
    // Without a goal the answer is the current position, the same as having no pre-walk under way.
    Position getLastPrewalkingPosition() const override { return prewalkTo ? *prewalkTo : m_position; }
    void onAppear() override { ++appeared; }
    void onDisappear() override { ++disappeared; }

    std::optional<Position> prewalkTo;
    int appeared = 0;
    int disappeared = 0;
};

TEST_F(MapTest, CentralPositionForcesAStrayPlayerThere)
{
    // The centre change only queues work on g_dispatcher, and poll runs it. Here it runs with no
    // local player set and must cope.
    g_map.setCentralPosition({101, 100, 7});
    g_dispatcher.poll();
    EXPECT_EQ(g_map.getLocalPlayer(), nullptr) << "no player, nothing to do";

    auto player = std::make_shared<CountingPlayer>();
    player->setCreatureId(1);
    g_map.setLocalPlayer(player);
    g_map.addThing(player, {100, 100, 7}, -1);
    // Clears whatever the add above counted, so the later check for 0 covers only the centre
    // changes.
    player->appeared = 0;

    g_map.setCentralPosition({100, 101, 7});
    g_dispatcher.poll();
    EXPECT_EQ(player->getPosition(), Position(100, 100, 7)) << "in its tile's stack: left alone";

    // Taking the player out of its tile makes it a stray: it keeps a position, set again below,
    // but stands in no stack.
    ASSERT_TRUE(g_map.removeThing(player));
    player->setPosition({100, 100, 7});
    player->disappeared = 0;
    player->prewalkTo = Position{100, 102, 7};
    g_map.setCentralPosition({100, 102, 7});
    g_dispatcher.poll();
    EXPECT_EQ(player->getPosition(), Position(100, 100, 7)) << "the pre-walk already goes to the centre";
    EXPECT_EQ(player->appeared, 0);

    // Now the player is in no stack and its pre-walk answer is its own position, which differs
    // from the centre, so nothing holds the forced move back.
    player->prewalkTo.reset();
    g_map.setCentralPosition({102, 102, 7});
    EXPECT_EQ(player->getPosition(), Position(100, 100, 7)) << "only once the event runs";
    g_dispatcher.poll();
    EXPECT_EQ(player->getPosition(), Position(102, 102, 7));
    // The move is one disappearance followed by one appearance, with no extra notifications.
    EXPECT_EQ(player->disappeared, 1);
    EXPECT_EQ(player->appeared, 1);
}

} // namespace
