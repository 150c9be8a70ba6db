// The world service the client's start-up and shut-down drive: it reaches the real map and minimap.
#include <gtest/gtest.h>

#include "client/world/worldservice.h"
#include "support/fakemapviewrequests.h"
#include "mapfixture.h"
#include "platform/keys.h"

namespace {

using worldtest::MapTest;
using WorldServiceTest = MapTest;

// Drives MapWorldService and checks each effect on g_map and g_minimap directly. The steps build
// on one another: floors must exist before tiles can be placed, the central position must be set
// before the aware range means anything, and the ground tile laid on floor 2 at the start is still
// needed when tile blocks are cleared near the end.
TEST_F(WorldServiceTest, StartUpAndShutDownReachTheMapAndMinimap)
{
    MapWorldService world;
    world.setFloorCount(3);
    EXPECT_EQ(g_map.getFloorCount(), 3u);
    g_map.addThing(item(kGroundItem), {100, 100, 2}, -1);
    EXPECT_NE(g_map.getTile({100, 100, 2}), nullptr);
    EXPECT_EQ(g_map.getTile({100, 100, 5}), nullptr) << "no floor record, no tile";
    // Floors count from 0, so reaching the highest one takes getMapMaxZ() + 1 records; a count of
    // 3 gave floors 0 to 2 only.
    world.setFloorCount(g_gameConfig.getMapMaxZ() + 1);
    EXPECT_NE(g_map.getTile({100, 100, 2}), nullptr) << "growing keeps the floors there";

    g_map.setCentralPosition({100, 100, 7});
    auto near = creature(3);
    auto far = creature(4);
    g_map.addCreature(near);
    g_map.addCreature(far);
    g_map.addThing(near, {101, 100, 7}, -1);
    g_map.addThing(far, {105, 100, 7}, -1);
    // Measured from the centre at x 100, near is 1 tile away and far is 5, so the new range keeps
    // the first and loses the second on whichever side it counts.
    world.setAwareRange({2, 2, 3, 3});
    EXPECT_EQ(g_map.getAwareRange(), (AwareRange{2, 2, 3, 3}));
    EXPECT_EQ(far->getStackPos(), -1) << "the new range drops what lies outside it";
    // Nothing else was put on that tile, so a creature still standing there has stack position 0;
    // −1 means it is on no tile.
    EXPECT_EQ(near->getStackPos(), 0);
    world.removeUnawareThings();
    EXPECT_EQ(near->getStackPos(), 0);

    world.cleanDynamicThings();
    EXPECT_EQ(g_map.getCreatureById(3), nullptr);
    EXPECT_EQ(near->getStackPos(), -1);

    g_map.addThing(item(kGroundItem), {100, 100, 7}, -1);
    g_map.addThing(item(kGroundItem), {100, 100, 8}, -1);
    // Clears the given floor and those with lower numbers: floors 7 and 2 lose their tiles and 8
    // keeps its own.
    world.clearTileBlocks(7);
    EXPECT_EQ(g_map.getTile({100, 100, 7}), nullptr);
    EXPECT_EQ(g_map.getTile({100, 100, 2}), nullptr);
    EXPECT_NE(g_map.getTile({100, 100, 8}), nullptr) << "floors above the given one stay";
    world.clearTileBlocks(255);
    EXPECT_EQ(g_map.getTile({100, 100, 8}), nullptr) << "a floor past the map's last is clipped";

    world.setMinimapFloorCount(g_gameConfig.getMapMaxZ() + 1);
    ASSERT_NE(g_minimap.getBlock({100, 100, 7}), nullptr);
    // The block has to be present before the cleaning, or the last check would pass without
    // proving anything.
    EXPECT_TRUE(g_minimap.hasBlock({100, 100, 7}));
    world.cleanMinimap();
    EXPECT_FALSE(g_minimap.hasBlock({100, 100, 7}));
}

TEST_F(WorldServiceTest, ShiftChangesReachEveryMapView)
{
    MapWorldService world;
    auto first = std::make_shared<FakeMapViewRequests>();
    auto second = std::make_shared<FakeMapViewRequests>();
    g_map.addMapView(first);
    g_map.addMapView(second);

    InputEvent event;
    event.keyboardModifiers = Fw::KeyboardCtrlModifier;
    world.onKeyEvent(event);
    EXPECT_EQ(first->count("updateCursor"), 0) << "other modifiers leave the cursor";
    event.keyboardModifiers = Fw::KeyboardShiftModifier;
    world.onKeyEvent(event);
    // The same modifiers are sent twice on purpose: the service passes on a change of the Shift
    // state, not each key event.
    world.onKeyEvent(event);
    EXPECT_EQ(first->count("updateCursor"), 1) << "only a change counts";
    EXPECT_EQ(second->count("updateCursor"), 1);
    // Releasing Shift is a change too, so the count goes from 1 to 2.
    event.keyboardModifiers = 0;
    world.onKeyEvent(event);
    EXPECT_EQ(first->count("updateCursor"), 2);

    // g_map outlives the test, so the views are taken out and the modifiers reset; otherwise a
    // later test would start with foreign views or a remembered key state.
    g_map.removeMapView(first);
    g_map.removeMapView(second);
    g_map.onKeyboardModifiers(0);
}

} // namespace
