// The tile: its stacking order, overflow, flags, top-thing choices, walkability, timer, script
// events, coverage, and a seeded random run that checks the stack invariants after every step.
#include <gtest/gtest.h>

#include <random>

#include "mapfixture.h"

namespace {

using worldtest::MapTest;
using worldtest::OwnCreature;
using TileTest = MapTest;

// A Tile built directly with kPos stands alone; tests that need other positions, steps or floors
// take theirs from g_map, because those checks look tiles up in the map.
const Position kPos{100, 100, 7};

// Adds with stack position -1, which leaves the index to the tile's own ordering, then with 255, a
// too large index and a client version on each side of a change. The index returned for a thing
// shows where it landed.
TEST_F(TileTest, StackingOrder)
{
    Tile tile(kPos);
    auto ground1 = item(kGroundItem);
    auto ground2 = item(kGroundItem);
    // Grounds keep their order of arrival: ground1 stays at index 0 and ground2 gets 1, so the
    // first common item below starts at index 2.
    tile.addThing(ground1, -1);
    tile.addThing(ground2, -1);
    EXPECT_EQ(tile.getThingStackPos(ground2), 1) << "a second ground goes above the first";

    auto common1 = item(kPlainItem);
    auto common2 = item(kPlainItem);
    // common1 takes index 2 first; common2 is then inserted at the front of the common items and
    // pushes it to 3. Any later index check has to allow for that shift.
    tile.addThing(common1, -1);
    tile.addThing(common2, -1);
    EXPECT_EQ(tile.getThingStackPos(common2), 2) << "a second common item goes below the first";
    EXPECT_EQ(tile.getThingStackPos(common1), 3);

    auto viaAuto = item(kPlainItem);
    tile.addThing(viaAuto, Tile::kAutoStackPos);
    EXPECT_EQ(tile.getThingStackPos(viaAuto), 2) << "255 behaves as -1";

    // A given index beyond the end is cut to the number of things, so the item is appended and no
    // gap appears: min(7, 3) = 3.
    Tile small(kPos);
    for (int i = 0; i < 3; ++i)
        small.addThing(item(kGroundItem), -1);
    auto clipped = item(kPlainItem);
    small.addThing(clipped, 7);
    EXPECT_EQ(small.getThingStackPos(clipped), 3) << "7 on 3 things gives index 3";

    // The version decides how two creatures are ordered: at 853 the newer one goes in front at
    // index 1, at 854 it goes behind at index 2. The creature range is 1 to 2 either way, since it
    // covers both and starts after the ground.
    for (uint16_t version : {853, 854}) {
        m_tileGame->clientVersion = version;
        Tile t(kPos);
        t.addThing(item(kGroundItem), -1);
        auto older = creature(1);
        auto newer = creature(2);
        t.addThing(older, -1);
        t.addThing(newer, -1);
        EXPECT_EQ(t.getThingStackPos(newer), version == 853 ? 1 : 2) << version;
        EXPECT_EQ(t.getFirstCreatureIndex(), 1);
        EXPECT_EQ(t.getLastCreatureIndex(), 2);
    }
}

// The limit is applied after the insertion and takes out the thing that ends at index 10, not the
// last one. An insertion into 10 things drops nothing.
TEST_F(TileTest, OverflowDropsWhatEndsAtTheLimit)
{
    Tile tile(kPos);
    tile.addThing(item(kGroundItem), -1);
    for (int i = 0; i < 9; ++i)
        tile.addThing(item(kPlainItem), -1);
    // Fatal on purpose: the indices used below, 9 and 10, mean nothing unless the tile starts with
    // exactly 10 things.
    ASSERT_EQ(tile.getThingCount(), 10);
    tile.addThing(item(kPlainItem), -1);
    EXPECT_EQ(tile.getThingCount(), 11) << "10 + 1 keeps 11";

    // Held by value, so the thing outlives its removal from the tile and can still be asked for
    // its stack position.
    const ThingPtr atTen = tile.getThing(9);
    auto twelfth = item(kPlainItem);
    // The new item enters at index 1, so atTen moves from 9 to 10 and is dropped, and the old last
    // thing, pushed to 11, closes up to 10. That is 11 + 1 - 1 = 11 things.
    tile.addThing(twelfth, -1);
    EXPECT_EQ(tile.getThingCount(), 11);
    EXPECT_EQ(tile.getThingStackPos(atTen), -1) << "the thing pushed to index 10 is dropped";
    EXPECT_EQ(atTen->getStackPos(), -1);
    EXPECT_EQ(tile.getThingStackPos(twelfth), 1);

    // The new thing itself would land at index 10: it never enters, and never gets the position.
    auto late = item(kPlainItem);
    tile.addThing(late, 10);
    EXPECT_EQ(tile.getThingStackPos(late), -1);
    EXPECT_EQ(late->getPosition(), Position());
    EXPECT_EQ(tile.getThingCount(), 11);
}

// An item can raise several flags, so the same id stands in several rows, one flag in each. A
// missing flag is then reported by its own row.
TEST_F(TileTest, OneRowPerFlag)
{
    struct Case
    {
        uint16_t id;
        uint32_t flag;
    };
    const Case cases[] = {
        {kFullGround, FULL_GROUND},
        {kWall, NOT_WALKABLE},
        {kNotPathable, NOT_PATHABLE},
        {kTallWide, NOT_SINGLE_DIMENSION},
        {kWall, BLOCK_PROJECTILE},
        {kDisplaced, HAS_DISPLACEMENT},
        {kLamp, HAS_LIGHT},
        {kTallWide, TALL},
        {kTallWide, WIDE},
        {kTallWide, VERY_TALL},
        {kTallWide, VERY_WIDE},
        {kTallWide, LARGE_ITEM},
        {kHookEast, HOOK_EAST},
        {kHookSouth, HOOK_SOUTH},
        {kPlainItem, HAS_COMMON_ITEM},
        {kOnTopItem, HAS_TOP_ITEM},
        {kWall, HAS_BOTTOM_ITEM},
        {kBorderItem, HAS_SINGLE_GROUND_BORDER},
        {kLargeBorder, HAS_LARGE_GROUND_BORDER},
        {kIgnoreLook, HAS_IGNORE_LOOK},
        {kCorpse, HAS_LYING_CORPSE},
    };
    for (const Case& c : cases) {
        // A new tile for each row: flags gather over the things on a tile, so a shared one would
        // let an earlier row satisfy a later one.
        Tile tile(kPos);
        EXPECT_FALSE(tile.hasFlag(c.flag));
        tile.addThing(item(c.id), -1);
        EXPECT_TRUE(tile.hasFlag(c.flag)) << "item " << c.id << " flag " << std::hex << c.flag;
    }
    {
        Tile tile(kPos);
        tile.addThing(creature(1), -1);
        EXPECT_TRUE(tile.hasFlag(HAS_CREATURE));
        EXPECT_FALSE(tile.hasFlag(HAS_COMMON_ITEM));
    }
    {
        Tile tile(kPos);
        tile.addThing(item(kElevated), -1);
        EXPECT_FALSE(tile.hasFlag(ELEVATED_STACK)) << "the elevated item itself";
        // The explicit index 1 matters. With -1 the tile picks the place, and a newer common item
        // goes below an older one.
        tile.addThing(item(kPlainItem), 1);
        EXPECT_TRUE(tile.hasFlag(ELEVATED_STACK)) << "a thing above an elevated item";
    }
    {
        // Set before the corpse is added, because the flags are worked out while a thing is being
        // added.
        m_tileGame->features[81] = true;
        Tile tile(kPos);
        tile.addThing(item(kCorpse), -1);
        EXPECT_FALSE(tile.hasFlag(HAS_LYING_CORPSE)) << "feature 81 draws corpses as items";
    }
    {
        // Effects add only displacement and light.
        Tile tile(kPos);
        // Effects live in a list of their own: they take no stack index and do not count towards
        // the thing count, so a tile with only an effect counts 0 things.
        tile.addThing(effect(1), -1);
        EXPECT_EQ(tile.getFlags(), 0u);
        EXPECT_EQ(tile.getEffects().size(), 1u);
        EXPECT_EQ(tile.getThingCount(), 0);
    }
}

// Each choice walks the same stack with its own rules, so one stack can give a different thing for
// use, look, move and multi-use.
TEST_F(TileTest, TopThingChoices)
{
    Tile tile(kPos);
    EXPECT_EQ(tile.getTopThing(), nullptr);
    EXPECT_EQ(tile.getTopUseThing(), nullptr);

    // Only a ground and a splash: the use thing is the ground (the splash is skipped both ways).
    auto ground = item(kGroundItem);
    auto splash = item(kSplashItem);
    tile.addThing(ground, -1);
    tile.addThing(splash, -1);
    EXPECT_EQ(tile.getTopUseThing(), ground);
    EXPECT_EQ(tile.getTopThing(), splash) << "a splash is common from version 801";
    EXPECT_EQ(tile.getTopMultiUseThing(), ground) << "a splash above index 0 gives the thing below";

    auto wall = item(kWall);
    auto plain = item(kPlainItem);
    auto who = creature(5);
    // After these three adds the order by index is ground, wall, creature, plain, splash: the wall
    // belongs to the bottom class, and the newer common item goes in front of the splash. The top
    // thing is then the first common one, index 3, while look and multi-use stop at the creature,
    // index 2.
    tile.addThing(wall, -1);
    tile.addThing(who, -1);
    tile.addThing(plain, -1);
    EXPECT_EQ(tile.getTopThing(), plain);
    EXPECT_EQ(tile.getTopLookThing(), who) << "the first thing past the bottom class";
    EXPECT_EQ(tile.getTopMultiUseThing(), who);
    EXPECT_EQ(tile.getTopCreature(), who);
    EXPECT_EQ(tile.getCreatures(), std::vector<CreaturePtr>{who});
    EXPECT_EQ(tile.getGround(), ground);

    Tile moving(kPos);
    auto fixed = item(kNotMoveable);
    moving.addThing(item(kGroundItem), -1);
    moving.addThing(fixed, -1);
    EXPECT_EQ(moving.getTopMoveThing(), moving.getThing(0)) << "not moveable: the thing below";
    // The force-use item wins the use choice although a ground and a not moveable item share the
    // stack.
    auto force = item(kForceUse);
    moving.addThing(force, -1);
    EXPECT_EQ(moving.getTopUseThing(), force);

    Tile lookOnly(kPos);
    lookOnly.addThing(item(kIgnoreLook), -1);
    // The same ground object is still listed by the first tile, so nothing more is asked of that
    // tile from here on. Here the ground is of the bottom class and the other item is ignored by
    // look, so the search finds no match.
    lookOnly.addThing(ground, -1);
    EXPECT_EQ(lookOnly.getTopLookThing(), lookOnly.getThing(0)) << "index 0 as the fallback";
}

TEST_F(TileTest, LocalPlayerAndWalkersAsTopCreature)
{
    Tile tile(kPos);
    tile.addThing(item(kGroundItem), -1);
    auto player = creature<OwnCreature>(1);
    tile.addThing(player, -1);
    // The local player is only the fallback: it is returned while no other creature stands on the
    // tile.
    EXPECT_EQ(tile.getTopCreature(), player);
    auto other = creature(2);
    tile.addThing(other, -1);
    EXPECT_EQ(tile.getTopCreature(), other) << "another creature before the local player";

    // Check-around: a creature that stepped off this tile is found here until 75 % of its step.
    const TilePtr& here = g_map.getOrCreateTile(kPos);
    // This tile has to be in the map, not a local one: the search reaches the walker through the
    // neighbouring position, where it is already stacked.
    here->addThing(item(kGroundItem), -1);
    const Position east{101, 100, 7};
    g_map.getOrCreateTile(east)->addThing(item(kGroundItem), -1);
    auto walker = creature(3);
    g_map.addThing(walker, east, -1);
    walker->startStep(kPos, east, 400);
    // The walking code applies a passing creature's flags before it lists it.
    here->addThingFlags(walker);
    m_clock.advance(100);
    EXPECT_EQ(here->getTopCreature(true), walker);
    EXPECT_EQ(here->getTopCreature(false), nullptr) << "only with check-around";
    // The clock is now 100 + 200 = 300 ms into a 400 ms step, which is exactly 75 %, so the limit
    // itself no longer counts as being here.
    m_clock.advance(200);
    EXPECT_EQ(here->getTopCreature(true), nullptr);
    walker->startStep(kPos, east, 0);
    EXPECT_EQ(here->getTopCreature(true), nullptr) << "a step of duration 0 is finished";
}

// A ground is required in any case; creatures block unless they are passable, wear the invisible
// look without being players, or the caller passes true to ignore them.
TEST_F(TileTest, Walkability)
{
    Tile tile(kPos);
    EXPECT_FALSE(tile.isWalkable()) << "no ground";
    tile.addThing(item(kGroundItem), -1);
    EXPECT_TRUE(tile.isWalkable());
    auto blocker = creature(1);
    tile.addThing(blocker, -1);
    EXPECT_FALSE(tile.isWalkable());
    EXPECT_TRUE(tile.isWalkable(true));
    blocker->setPassable(true);
    EXPECT_TRUE(tile.isWalkable());

    Tile invisible(kPos);
    invisible.addThing(item(kGroundItem), -1);
    auto ghost = creature(2, kInvisibleLook, ThingCategoryEffect);
    invisible.addThing(ghost, -1);
    EXPECT_TRUE(invisible.isWalkable()) << "the invisible look does not block";
    Tile invisiblePlayer(kPos);
    invisiblePlayer.addThing(item(kGroundItem), -1);
    invisiblePlayer.addThing(creature<Player>(3, kInvisibleLook, ThingCategoryEffect), -1);
    EXPECT_FALSE(invisiblePlayer.isWalkable()) << "except for players";

    // The creature on this tile is passable by now and the argument ignores creatures as well, so
    // the wall alone makes the answer false.
    tile.addThing(item(kWall), -1);
    EXPECT_FALSE(tile.isWalkable(true));
    EXPECT_EQ(tile.getGroundSpeed(), 100);
    Tile bare(kPos);
    EXPECT_EQ(bare.getGroundSpeed(), 100) << "no ground";
    // A speed of 150 differs from the 100 given without a ground, which shows that the value is
    // read from the ground item.
    bare.addThing(item(kFullGround), -1);
    EXPECT_EQ(bare.getGroundSpeed(), 150);
}

TEST_F(TileTest, ElevationFollowsTheElevatedItems)
{
    Tile tile(kPos);
    tile.addThing(item(kGroundItem), -1);
    auto crate = item(kElevated);
    tile.addThing(crate, -1);
    // Each elevated item adds 16, so two make 32, held down to 24.
    tile.addThing(item(kElevated), -1);
    EXPECT_EQ(tile.getElevation(), 24) << "capped at max-elevation";
    EXPECT_TRUE(tile.hasElevation(2));
    // The height has to come from the items that remain: 16 for one crate. Subtracting from the
    // capped value would give 24 - 16 = 8.
    tile.removeThing(tile.getThing(1));
    EXPECT_EQ(tile.getElevation(), 16);
    auto walker = creature(9);
    // A walking creature that comes and goes must leave the count of elevated items alone;
    // otherwise the count would not reach 0 with the last crate below.
    tile.addWalkingCreature(walker);
    tile.removeWalkingCreature(walker);
    tile.removeThing(tile.getThing(1));
    EXPECT_EQ(tile.getElevatedItemCount(), 0);
    EXPECT_FALSE(tile.hasElevation(1));
    EXPECT_EQ(tile.getElevation(), 0);
}

TEST_F(TileTest, TimerLimit)
{
    Tile tile(kPos);
    LogMark mark;
    // The limit is inclusive: 300000 is accepted and 300001 refused.
    tile.setTimer(300000, Color::white);
    EXPECT_EQ(tile.getTimer(), 300000);
    m_clock.advance(1000);
    tile.setTimer(300001, Color::white);
    EXPECT_EQ(mark.count(Fw::LogWarning, "Max tile timer value is 300000 (300s)!"), 1);
    EXPECT_EQ(tile.getTimer(), 299000) << "the earlier timer stays";
    // The clock is far past the end here, 299000 - 400000, and the remaining time stops at 0
    // instead of turning negative.
    m_clock.advance(400000);
    EXPECT_EQ(tile.getTimer(), 0);
}

TEST_F(TileTest, ScriptEventsOnlyWhileSwitchedOn)
{
    // Shared ownership, unlike the local tiles of the other tests, since the Lua global holds the
    // tile too.
    auto tile = std::make_shared<Tile>(kPos);
    setGlobal("tile", tile);
    runLua("added, removed = 0, 0\n"
           "tile.onAddThing = function(self, thing) added = added + 1 end\n"
           "tile.onRemoveThing = function(self, thing) removed = removed + 1 end");
    auto thing = item(kPlainItem);
    tile->addThing(thing, -1);
    tile->removeThing(thing);
    EXPECT_EQ(luaGlobal("added"), "0");
    // The switch is read when a thing is added or removed, not when a handler is attached, so the
    // handlers set earlier start to work now.
    m_tileGame->tileEvents = true;
    tile->addThing(thing, -1);
    tile->addThing(effect(1), -1);
    EXPECT_EQ(luaGlobal("added"), "1") << "effects raise no event";
    tile->removeThing(thing);
    EXPECT_EQ(luaGlobal("removed"), "1");

    // A handler that adds back what a clean removes does not keep the clean going.
    runLua("tile.onRemoveThing = function(self, thing) removed = removed + 1; self:addThing(thing, -1) end");
    tile->addThing(thing, -1);
    // The count goes from 1 to 2, one call for the one item found. A clean that looped until the
    // tile was empty would never end with this handler.
    tile->clean();
    EXPECT_EQ(luaGlobal("removed"), "2");
    // The re-adding handler is still attached to the tile in the Lua global; with the switch off,
    // later removals do not run it.
    m_tileGame->tileEvents = false;
}

TEST_F(TileTest, CoverageFromUpperFloors)
{
    const Position lower{100, 100, 7};
    const TilePtr& tile = g_map.getOrCreateTile(lower);
    tile->addThing(item(kGroundItem), -1);
    EXPECT_FALSE(tile->isCovered(5));
    // A floor is drawn shifted by one tile for each level, so the tile over {100, 100, 7} on floor
    // 6 is {101, 101, 6}. The answer is cached per floor asked: 5 was asked before this ground
    // came, 6 was not.
    g_map.getOrCreateTile({101, 101, 6})->addThing(item(kFullGround), -1);
    EXPECT_FALSE(tile->isCovered(5)) << "the cached answer for floor 5";
    EXPECT_TRUE(tile->isCovered(6));
    EXPECT_FALSE(tile->isCovered(7)) << "the own floor";
    EXPECT_FALSE(tile->isCovered(200)) << "above max-z";
    const TilePtr& top = g_map.getOrCreateTile({100, 100, 0});
    EXPECT_FALSE(top->isCompletelyCovered(0, false)) << "floor 0";
    EXPECT_FALSE(tile->isCompletelyCovered(7, true)) << "f = own floor";
    // Complete cover takes the 2 x 2 block on the floor above; {101, 101, 6} already has its full
    // ground and is skipped.
    for (auto [x, y] : {std::pair{101, 101}, {102, 101}, {101, 102}, {102, 102}})
        if (!g_map.getTile({x, y, 6}))
            g_map.getOrCreateTile({x, y, 6})->addThing(item(kFullGround), -1);
    EXPECT_TRUE(tile->isCompletelyCovered(6, true));
}

TEST_F(TileTest, SeededRandomRunKeepsTheInvariants)
{
    // The fixed seed repeats the same run, but the standard leaves the algorithm of
    // uniform_int_distribution to the library, so a step number from a failure applies to builds
    // with the same one.
    std::mt19937 rng(1234);
    const uint16_t ids[] = {kGroundItem, kBorderItem, kWall, kOnTopItem, kPlainItem, kElevated,
                            kTallWide,   kLamp,       kSplashItem, kIgnoreLook};
    const TilePtr& tile = g_map.getOrCreateTile(kPos);
    std::vector<CreaturePtr> walkers;
    uint32_t nextId = 1;
    for (int step = 0; step < 2000; ++step) {
        const int action = std::uniform_int_distribution<int>(0, 9)(rng);
        const std::string where = "step " + std::to_string(step) + " action " + std::to_string(action);
        if (action <= 3) {
            // The range reaches past both ends of the valid indices: -2 and -1 below, 11 and 12
            // above the last index, 10.
            const int stackPos = std::uniform_int_distribution<int>(-2, 12)(rng);
            tile->addThing(item(ids[rng() % std::size(ids)]), stackPos);
        } else if (action == 4) {
            tile->addThing(creature(nextId++), std::uniform_int_distribution<int>(-1, 12)(rng));
        } else if (action <= 6 && !tile->isEmpty()) {
            // The isEmpty test in the condition keeps this remainder from dividing by zero. With
            // an empty tile, actions 5 and 6 fall through to the rare clean at the end of the
            // chain.
            tile->removeThing(tile->getThing(static_cast<int>(rng() % tile->getThingCount())));
        } else if (action == 7) {
            auto walker = creature(nextId++);
            walkers.push_back(walker);
            tile->addWalkingCreature(walker);
        } else if (action == 8 && !walkers.empty()) {
            // The list is not emptied by a clean, so walkers added before one are still taken off
            // the tile after it.
            tile->removeWalkingCreature(walkers.back());
            walkers.pop_back();
        } else if (rng() % 20 == 0) {
            tile->clean();
        }
        ASSERT_LE(tile->getThingCount(), 11) << where;
        expectInvariants(*tile, where);
        // Elevated items also leave by overflow and by a clean, not just by removal, and none of
        // these ways may leave a height behind.
        if (tile->getElevatedItemCount() == 0) {
            ASSERT_FALSE(tile->hasElevation(1)) << where;
        }
        for (const CreaturePtr& c : tile->getCreatures())
            ASSERT_TRUE(c->isCreature());
        // A fatal check inside the helper ends only the helper; without this test the run would go
        // on and repeat the failure for the remaining steps.
        if (HasFailure())
            return;
    }
}

} // namespace
