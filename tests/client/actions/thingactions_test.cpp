// Look, move, rotate, wrap, use, use with a target and the container requests, decoded by the
// scripted game server, with the events they raise.
#include <gtest/gtest.h>

#include "client/things/thingtypemanager.h"
#include "client/world/container.h"
#include "client/world/creature.h"
#include "client/world/item.h"
#include "client/world/localplayer.h"
#include "client/world/position.h"
#include "onlinesession.h"
#include "support/datwriter.h"
#include "support/logmark.h"

using namespace actiontest;

namespace {

// An open, unpaged backpack of 20 slots with the given id.
ContainerPtr openBackpack(int id)
{
    // The id is narrowed to a byte, so callers must stay within 0 to 255; 256 would turn into 0.
    return std::make_shared<Container>(static_cast<uint8_t>(id), 20, "bag", nullptr, false, true, false, 0, 0);
}

// An item as far as the actions ask: a client id, a position and a stack index.
class TestItem : public Thing
{
public:
    TestItem(uint16_t id, const Position& position, int16_t stackPos) : m_id(id)
    {
        setPosition(position);
        setStackPos(stackPos);
    }
    // The id is stored in 16 bits and widened here, so a test item cannot carry an id above 65535.
    uint32_t getId() const override { return m_id; }
    bool isItem() const override { return true; }
    // With no type behind it, the item needs no catalogue. The actions given a TestItem must
    // therefore get by on its id, position and stack index.
    ThingType* getThingType() const override { return nullptr; }

private:
    uint16_t m_id;
};

// The id set here reaches the server in messages that name a creature by its u32 id. Where a
// creature is looked at or moved by its place, 99 stands in the item id field instead.
CreaturePtr creature(uint32_t id, const Position& position, int16_t stackPos)
{
    auto c = std::make_shared<Creature>();
    c->setCreatureId(id);
    c->setPosition(position);
    c->setStackPos(stackPos);
    return c;
}

ThingPtr item(uint16_t id, const Position& position, int16_t stackPos)
{
    return std::make_shared<TestItem>(id, position, stackPos);
}

// The use events with the position as x:y:z and the target as "thing".
constexpr const char* kUseRecorder = R"lua(
local function pos(p) if p == nil then return 'nil' end return p.x .. ':' .. p.y .. ':' .. p.z end
function g_game.onUse(p, id, sp, i) events[#events + 1] = 'onUse(' .. pos(p) .. ',' .. id .. ',' .. sp .. ',' .. i .. ')' end
function g_game.onUseWith(p, id, t, sp)
  events[#events + 1] = 'onUseWith(' .. pos(p) .. ',' .. id .. ',' .. (t and 'thing' or 'nil') .. ',' .. sp .. ')'
end
)lua";

class ThingActionsTest : public OnlineSessionTest
{
protected:
    void goOnlineWithUseEvents(uint16_t version, std::initializer_list<uint8_t> features = {})
    {
        // onUseWith hands the target to the script, so the class has to be known to Lua, as a kind
        // of Thing, before an action raises the event with a TestItem.
        g_lua.registerScriptClass<TestItem, Thing>();
        goOnline(version, features);
        // Replaces the two use handlers with recorders. Tests that call goOnline directly do
        // without them.
        run(kUseRecorder);
    }
};

// In the expected bytes this tile reads 100, 0, 200, 0, 7: x and y as 16 bits, low byte first,
// then z in one byte.
const Position kTile(100, 200, 7);
const Position kInvalid; // (0xFFFF, 0xFFFF, 255)

} // namespace

// Both calls ask for a look by id, but at 960 the flag has no effect: each goes out as 0x8C with
// position, id and stack index. The creature's own id is absent, and the item's 0x0BCD is written
// as 0xCD, 0x0B.
TEST_F(ThingActionsTest, LookByIdNeedsProtocol961)
{
    goOnline(960);
    g_game.look(creature(0x01020304, kTile, 2), true);
    g_game.look(item(0x0BCD, kTile, 1), true);
    EXPECT_EQ(finishAfterStart(), (std::vector<Bytes>{
                                      {0x8C, 100, 0, 200, 0, 7, 99, 0, 2},
                                      {0x8C, 100, 0, 200, 0, 7, 0xCD, 0x0B, 1},
                                  }));
}

// At 961 the flag takes effect: true sends 0x8D with the creature's id, low byte first, and false
// keeps the message by position.
TEST_F(ThingActionsTest, LookAtProtocol961)
{
    goOnline(961);
    g_game.look(creature(0x01020304, kTile, 2), true);
    g_game.look(creature(0x01020304, kTile, 2), false);
    EXPECT_EQ(finishAfterStart(), (std::vector<Bytes>{
                                      {0x8D, 0x04, 0x03, 0x02, 0x01},
                                      {0x8C, 100, 0, 200, 0, 7, 99, 0, 2},
                                  }));
}

// A stack index of -1 is logged once as an error, yet the look is still sent, with 0xFF in the
// index byte.
TEST_F(ThingActionsTest, AThingWithoutStackIndexIsSentAs0xFF)
{
    goOnline(1098);
    LogMark mark;
    g_game.look(item(0x0102, kTile, -1));
    EXPECT_EQ(mark.count(Fw::LogError, "got a thing with invalid stackpos"), 1);
    EXPECT_EQ(finishAfterStart(), (std::vector<Bytes>{{0x8C, 100, 0, 200, 0, 7, 0x02, 0x01, 0xFF}}));
}

TEST_F(ThingActionsTest, MoveCountsAndTargets)
{
    goOnline(1098);
    const ThingPtr stone = item(0x0102, kTile, 1);
    const Position to(101, 200, 7);
    g_game.move(stone, to, 5);
    // Counts below one are raised to one: this and the -5 both arrive as 1.
    g_game.move(stone, to, 0);
    g_game.move(stone, to, -5);
    // 70000 is 0x11170, so the narrow count field holds 0x70.
    g_game.move(stone, to, 70000); // the low byte
    // The creature is moved by its place: 99 fills the id field and 77 does not appear in the
    // message.
    g_game.move(creature(77, kTile, 3), to, 1);
    g_game.move(stone, kTile, 3); // onto its own position: nothing
    // A count of zero sends nothing here, whereas move turns it into one. The next call, with 2,
    // goes to the item's own x and y with 254 as z.
    g_game.moveToParentContainer(stone, 0);
    g_game.moveToParentContainer(stone, 2);
    g_game.move(nullptr, to, 1);
    // Rotate writes the low 16 bits of the thing's own id even for a creature, 0x0B then 0x0A, and
    // not the 99 that move uses.
    g_game.rotate(creature(0x0A0B, kTile, 3));
    g_game.wrap(stone);
    EXPECT_EQ(finishAfterStart(), (std::vector<Bytes>{
                                      {0x78, 100, 0, 200, 0, 7, 0x02, 0x01, 1, 101, 0, 200, 0, 7, 5},
                                      {0x78, 100, 0, 200, 0, 7, 0x02, 0x01, 1, 101, 0, 200, 0, 7, 1},
                                      {0x78, 100, 0, 200, 0, 7, 0x02, 0x01, 1, 101, 0, 200, 0, 7, 1},
                                      {0x78, 100, 0, 200, 0, 7, 0x02, 0x01, 1, 101, 0, 200, 0, 7, 0x70},
                                      {0x78, 100, 0, 200, 0, 7, 99, 0, 3, 101, 0, 200, 0, 7, 1},
                                      {0x78, 100, 0, 200, 0, 7, 0x02, 0x01, 1, 100, 0, 200, 0, 254, 2},
                                      {0x85, 100, 0, 200, 0, 7, 0x0B, 0x0A, 3},
                                      {0x8B, 100, 0, 200, 0, 7, 0x02, 0x01, 1},
                                  }));
    EXPECT_EQ(events(), std::vector<std::string>{});
}

// The count 300 is 0x012C and now takes two bytes, 0x2C and 0x01, so the message grows by one byte
// against the moves above.
TEST_F(ThingActionsTest, MoveCountIsWideWithTheWideCountFeature)
{
    goOnline(1098, {Vsk::GameCountU16});
    g_game.move(item(0x0102, kTile, 1), Position(101, 200, 7), 300);
    EXPECT_EQ(finishAfterStart(),
              (std::vector<Bytes>{{0x78, 100, 0, 200, 0, 7, 0x02, 0x01, 1, 101, 0, 200, 0, 7, 0x2C, 0x01}}));
}

TEST_F(ThingActionsTest, UseTakesTheLowestFreeContainerIdAndRaisesOnUse)
{
    goOnlineWithUseEvents(1098);
    // The last byte of the message is the container id offered for the result. No container is
    // open yet, so it is 0; once 0 and 1 are taken, the next use offers 2.
    g_game.use(item(0x0102, kTile, 2));
    g_game.addContainer(0, openBackpack(0));
    g_game.addContainer(1, openBackpack(1));
    // Off the map an item's stack position is its z: 255 here.
    g_game.use(item(0x0102, kInvalid, 3));
    // A null item must add neither a message nor an event, which the two exact lists below check.
    g_game.use(nullptr);
    EXPECT_EQ(finishAfterStart(), (std::vector<Bytes>{
                                      {0x82, 100, 0, 200, 0, 7, 0x02, 0x01, 2, 0},
                                      {0x82, 0xFF, 0xFF, 0, 0, 0, 0x02, 0x01, 0xFF, 2},
                                  }));
    EXPECT_EQ(events(), (std::vector<std::string>{"onUse(100:200:7,258,2,0)", "onUse(65535:0:0,258,255,0)"}));
}

TEST_F(ThingActionsTest, UseWithACreatureOrAnotherThing)
{
    goOnlineWithUseEvents(1098);
    // An x of 0xFFFF marks a place off the map; y is 0x40 plus the container id, so 0x41 is
    // container 1, and z is the slot. The slot 4 goes out as the stack position in place of the
    // item's own index 0.
    const ThingPtr rune = item(0x0102, Position(0xFFFF, 0x41, 4), 0);
    // A creature target is named by its id under opcode 0x84. The item target in the next call
    // takes 0x83 and is described by position, id and stack index.
    g_game.useWith(rune, creature(0x01020304, kTile, 2));
    g_game.useWith(rune, item(0x0506, kTile, 1));
    // Only the position of the used item is rewritten to (0xFFFF, 0, 0); the target keeps its
    // tile.
    g_game.useWith(item(0x0102, kInvalid, 0), item(0x0506, kTile, 1));
    // Either side being null stops the action before the event as well as before the message.
    g_game.useWith(nullptr, item(0x0506, kTile, 1));
    g_game.useWith(rune, nullptr);
    EXPECT_EQ(finishAfterStart(), (std::vector<Bytes>{
                                      {0x84, 0xFF, 0xFF, 0x41, 0, 4, 0x02, 0x01, 4, 0x04, 0x03, 0x02, 0x01},
                                      {0x83, 0xFF, 0xFF, 0x41, 0, 4, 0x02, 0x01, 4, 100, 0, 200, 0, 7, 0x06, 0x05, 1},
                                      {0x83, 0xFF, 0xFF, 0, 0, 0, 0x02, 0x01, 0xFF, 100, 0, 200, 0, 7, 0x06, 0x05, 1},
                                  }));
    EXPECT_EQ(events(), (std::vector<std::string>{"onUseWith(65535:65:4,258,thing,4)",
                                                  "onUseWith(65535:65:4,258,thing,4)",
                                                  "onUseWith(65535:0:0,258,thing,255)"}));
}

TEST_F(ThingActionsTest, UseInventoryItemWithinTheCatalogue)
{
    testdat::Layout layout;
    layout.clientVersion = 1098;
    g_things.init();
    // The catalogue bytes are laid out for this version, so it is set before they are loaded.
    setVersion(1098);
    ASSERT_TRUE(g_things.loadDatFromMemory("memory.dat", testdat::plainCatalogue(layout, 3)));
    // The list is indexed by id and the catalogue holds three items from 100 on, so the size 103
    // is one past the last valid id, 102.
    const auto itemCount = static_cast<int>(g_things.getThingTypes(ThingCategoryItem).size());
    ASSERT_EQ(itemCount, 103);
    goOnlineWithUseEvents(1098);
    g_game.useInventoryItem(0);
    g_game.useInventoryItem(-5);
    // The first id past the catalogue is refused; 102, used last, is the highest one accepted.
    g_game.useInventoryItem(itemCount);
    g_game.useInventoryItem(70000);
    g_game.useInventoryItem(102);
    // An item chosen by type has no place of its own: the position is (0xFFFF, 0, 0) and the stack
    // position 0, followed by the free container id 0.
    EXPECT_EQ(finishAfterStart(), (std::vector<Bytes>{{0x82, 0xFF, 0xFF, 0, 0, 0, 102, 0, 0, 0}}));
    EXPECT_EQ(events(), (std::vector<std::string>{"onUse(65535:0:0,102,0,0)"}));
    g_things.terminate();
}

TEST_F(ThingActionsTest, OpenUsesThePreviousContainerOrTheLowestFreeId)
{
    goOnline(1098);
    const ThingPtr bag = item(0x0102, kTile, 1);
    // The return value is the id put into the message. Opening does not register a container by
    // itself, which is why the test adds containers 0 and 1 by hand.
    EXPECT_EQ(g_game.open(bag, nullptr), 0);
    g_game.addContainer(0, openBackpack(0));
    g_game.addContainer(1, openBackpack(1));
    EXPECT_EQ(g_game.open(bag, nullptr), 2);
    // A previous container lends its id even though it was not added to the game, so 5 is used
    // while 2 is still free.
    EXPECT_EQ(g_game.open(bag, openBackpack(5)), 5);
    // The invalid position goes out as it is here; an item off the map has its z as stack position.
    EXPECT_EQ(g_game.open(item(0x0102, kInvalid, 0), nullptr), 2);
    EXPECT_EQ(g_game.open(nullptr, nullptr), -1);
    // No id left that one byte holds.
    for (int id = 0; id <= 255; ++id)
        g_game.addContainer(id, openBackpack(id));
    // All 256 ids are taken now, so open fails with -1 and sends nothing.
    EXPECT_EQ(g_game.open(bag, nullptr), -1);
    // A separate object from the one the loop stored under 7: the three requests below carry
    // nothing but the id.
    const ContainerPtr seven = openBackpack(7);
    g_game.openParent(seven);
    g_game.close(seven);
    g_game.refreshContainer(seven);
    g_game.close(nullptr);
    EXPECT_EQ(finishAfterStart(), (std::vector<Bytes>{
                                      {0x82, 100, 0, 200, 0, 7, 0x02, 0x01, 1, 0},
                                      {0x82, 100, 0, 200, 0, 7, 0x02, 0x01, 1, 2},
                                      {0x82, 100, 0, 200, 0, 7, 0x02, 0x01, 1, 5},
                                      {0x82, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x01, 0xFF, 2},
                                      {0x88, 7},
                                      {0x87, 7},
                                      {0xCA, 7},
                                  }));
}

// With the gate closed every action here sends nothing, raises nothing, and open answers -1.
TEST_F(ThingActionsTest, AClosedGateStopsEveryAction)
{
    goOnlineWithUseEvents(1098);
    const ThingPtr stone = item(0x0102, kTile, 1);
    const ContainerPtr bag = openBackpack(3);
    // Kept so that the closers, which swap out the player or the session, can be undone after each
    // round.
    const LocalPlayerPtr player = g_game.getLocalPlayer();
    const ProtocolGamePtr session = g_game.getProtocolGame();
    // Four separate ways to close the gate: a dead player, no player, no session, and a new
    // session that was not connected. Each has to be enough by itself.
    const std::function<void()> closers[] = {
        [] { g_game.setDead(true); },
        [] { GameTestAccess::setLocalPlayer(nullptr); },
        [] { GameTestAccess::setProtocol(nullptr); },
        [] { GameTestAccess::setProtocol(ProtocolGame::create()); },
    };
    for (const auto& closeGate : closers) {
        closeGate();
        g_game.look(stone, true);
        g_game.move(stone, Position(1, 1, 7), 1);
        g_game.moveToParentContainer(stone, 1);
        g_game.rotate(stone);
        g_game.wrap(stone);
        g_game.use(stone);
        g_game.useWith(stone, stone);
        g_game.useInventoryItem(1);
        // The return value is checked too, since a caller could otherwise wait for a container
        // that was not requested.
        EXPECT_EQ(g_game.open(stone, nullptr), -1);
        g_game.openParent(bag);
        g_game.close(bag);
        g_game.refreshContainer(bag);
        // All three parts are restored whichever closer ran. A leftover from one round would keep
        // the gate closed and let the next round pass without testing its own condition. The real
        // session must also be back for the script to finish.
        g_game.setDead(false);
        GameTestAccess::setLocalPlayer(player);
        GameTestAccess::setProtocol(session);
    }
    EXPECT_EQ(finishAfterStart(), std::vector<Bytes>{});
    EXPECT_EQ(events(), std::vector<std::string>{});
}

namespace {

// A catalogue of items 100 to 102 at the version, the session online at it.
class InventoryUseTest : public ThingActionsTest
{
protected:
    // ASSERT_TRUE returns from the function it stands in, so this helper has to return void. The
    // version is set before the load for the layout to match, and the session starts last.
    void goOnlineWithCatalogue(uint16_t version)
    {
        testdat::Layout layout;
        layout.clientVersion = version;
        g_things.init();
        setVersion(version);
        ASSERT_TRUE(g_things.loadDatFromMemory("memory.dat", testdat::plainCatalogue(layout, 3)));
        goOnlineWithUseEvents(version);
    }
    void TearDown() override
    {
        // The session goes down first, while the item types that its items were created from are
        // still loaded.
        ThingActionsTest::TearDown();
        g_things.terminate();
    }

    // An item where the server's inventory and container messages put it.
    static ItemPtr placedItem(uint16_t id, const Position& position, uint8_t tier = 0)
    {
        // A real Item, not a TestItem, because the container lookup compares sub-type and tier as
        // well as the id.
        ItemPtr item = Item::create(id);
        item->setPosition(position);
        item->setTier(tier);
        return item;
    }
    static ContainerPtr backpackWith(int id, std::initializer_list<ItemPtr> items)
    {
        ContainerPtr bag = openBackpack(id);
        // The order of the list gives the slots, so the first item lands in slot 0 whatever
        // position it was created with.
        bag->onAddItems(std::vector<ContainerItemPtr>(items));
        return bag;
    }
};

} // namespace

TEST_F(InventoryUseTest, BelowClient780AConcreteItemIsUsed)
{
    goOnlineWithCatalogue(772);
    // An inventory item sits at (0xFFFF, slot, 0), so using it sends 5 as y and its z, 0, as stack
    // position.
    g_game.getLocalPlayer()->setInventoryItem(5, placedItem(100, Position(0xFFFF, 5, 0)));
    // The container puts each item at its slot: 101 at (0xFFFF, 0x43, 1). Only tier 0 is looked for.
    g_game.addContainer(3, backpackWith(3, {placedItem(102, Position(), 1), placedItem(101, Position())}));
    const CreaturePtr target = creature(0x01020304, kTile, 2);
    g_game.useInventoryItemWith(100, target);
    g_game.useInventoryItemWith(101, item(0x0506, kTile, 1));
    // Found nowhere (the 102 in the container is of tier 1): chosen by its type.
    g_game.useInventoryItemWith(102, target);
    g_game.useInventoryItemWith(100, nullptr);
    EXPECT_EQ(finishAfterStart(), (std::vector<Bytes>{
                                      {0x84, 0xFF, 0xFF, 5, 0, 0, 100, 0, 0, 0x04, 0x03, 0x02, 0x01},
                                      {0x83, 0xFF, 0xFF, 0x43, 0, 1, 101, 0, 1, 100, 0, 200, 0, 7, 0x06, 0x05, 1},
                                      {0x84, 0xFF, 0xFF, 0, 0, 0, 102, 0, 0, 0x04, 0x03, 0x02, 0x01},
                                  }));
    EXPECT_EQ(events(), (std::vector<std::string>{"onUseWith(65535:5:0,100,thing,0)", "onUseWith(65535:67:1,101,thing,1)",
                                                  "onUseWith(65535:0:0,102,thing,0)"}));
}

TEST_F(InventoryUseTest, FromClient780TheTypeAloneIsUsed)
{
    // The same equipped item as in the test above, one version step later: its slot 5 is ignored
    // and the message carries the placeless (0xFFFF, 0, 0).
    goOnlineWithCatalogue(780);
    g_game.getLocalPlayer()->setInventoryItem(5, placedItem(100, Position(0xFFFF, 5, 0)));
    g_game.useInventoryItemWith(100, item(0x0506, kTile, 1));
    EXPECT_EQ(finishAfterStart(),
              (std::vector<Bytes>{{0x83, 0xFF, 0xFF, 0, 0, 0, 100, 0, 0, 100, 0, 200, 0, 7, 0x06, 0x05, 1}}));
    EXPECT_EQ(events(), (std::vector<std::string>{"onUseWith(65535:0:0,100,thing,0)"}));
}

TEST_F(InventoryUseTest, FindItemInContainersMatchesIdSubTypeAndTier)
{
    goOnlineWithCatalogue(1098);
    const ItemPtr tierOne = placedItem(100, Position(0xFFFF, 0x47, 0), 1);
    // Shares its id with inTwo and is added first. The cases expect inTwo, which pins the search
    // to ascending container id and not to the order of adding.
    const ItemPtr inSeven = placedItem(101, Position(0xFFFF, 0x47, 1));
    const ItemPtr inTwo = placedItem(101, Position(0xFFFF, 0x42, 0));
    g_game.addContainer(7, backpackWith(7, {tierOne, inSeven}));
    // A null container between ids 2 and 7 must not end the search: tierOne in container 7 still
    // has to be found.
    g_game.addContainer(4, nullptr);
    g_game.addContainer(2, backpackWith(2, {inTwo}));
    struct Case
    {
        // Wider than an item id on the wire, so that 70000 can be asked for; it must match nothing
        // and not be cut down to 16 bits.
        uint32_t id;
        // A value of -1 accepts any sub-type, while 0 and above must match exactly. That is why
        // the 101 is found with 0 and not with 3.
        int subType;
        uint8_t tier;
        ItemPtr expected;
    };
    // Items that are neither fluids nor splashes report sub-type 0 from client 863 on.
    const Case cases[] = {
        {100, -1, 0, nullptr}, {100, -1, 1, tierOne}, {101, -1, 0, inTwo}, {101, 0, 0, inTwo},
        {101, 3, 0, nullptr},  {102, -1, 0, nullptr}, {70000, -1, 0, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(g_game.findItemInContainers(c.id, c.subType, c.tier), c.expected) << c.id << " " << c.subType;
    // A lookup: nothing sent.
    EXPECT_EQ(finishAfterStart(), std::vector<Bytes>{});
}
