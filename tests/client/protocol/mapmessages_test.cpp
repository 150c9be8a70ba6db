// Map and tile messages through the dispatcher: the events of a full description on a new connection
// and after, floors checked before anything is applied, the slices of a step and tile changes.
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/world/creature.h"
#include "client/world/item.h"
#include "client/world/map.h"
#include "client/world/tile.h"
#include "creatureforms.h"
#include "support/gamesessionfixture.h"
#include "support/thingcatalogue.h"

namespace sessiontest {
namespace {

constexpr uint16_t kGround = 100;
constexpr uint16_t kOther = 101;

class MapMessageTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        g_things.init();
        auto& items = fillThingTypes(ThingCategoryItem, kOther);
        items[kGround]->setBit(ThingBitGround);
        g_map.init();
        run(R"lua(
for _, name in ipairs({ 'onTeleport', 'onMapKnown', 'onMapDescription' }) do
  g_game[name] = function(...)
    local parts = {}
    for i = 1, select('#', ...) do
      local v = select(i, ...)
      parts[#parts + 1] = type(v) == 'table' and (v.x .. ':' .. v.y .. ':' .. v.z) or tostring(v)
    end
    events[#events + 1] = name .. '(' .. table.concat(parts, ',') .. ')'
  end
end
)lua");
        setVersion(1100);
        protocol = attachEndpoint();
    }

    void TearDown() override
    {
        g_map.clean();
        g_things.editThingTypes(ThingCategoryItem).clear();
        protocol.reset();
        g_things.terminate();
        SessionTest::TearDown();
    }

    // Only the map's own events (the session's start and version events are not this test's).
    static std::vector<std::string> mapEvents()
    {
        std::vector<std::string> result;
        for (const std::string& event : events())
            if (event.rfind("onTeleport", 0) == 0 || event.rfind("onMap", 0) == 0)
                result.push_back(event);
        return result;
    }

    void dispatch(const WireWriter& wire)
    {
        protocol->dispatchMessage(message(wire));
        g_dispatcher.poll();
    }


    ProtocolGamePtr protocol;
};

WireWriter description(const Position& centre)
{
    WireWriter w;
    w.u8(0x64).u16(static_cast<uint16_t>(centre.x)).u16(static_cast<uint16_t>(centre.y)).u8(centre.z);
    // Floor 7 first: the rectangle's origin gets ground, its marker skips 255 tiles; every later
    // marker is read on a tile of its own and skips up to 255 more.
    int left = 18 * 14 * 8 - 1;
    int run = std::min(left, 255);
    w.u16(kGround).u16(static_cast<uint16_t>(0xFF00 + run));
    left -= run;
    while (left > 0) {
        run = std::min(left - 1, 255);
        w.u16(static_cast<uint16_t>(0xFF00 + run));
        left -= run + 1;
    }
    return w;
}

TEST_F(MapMessageTest, FullDescriptionOnANewConnectionAndAfter)
{
    auto local = std::make_shared<LocalPlayer>();
    local->setCreatureId(0x10000001);
    ProtocolGameTestAccess::setLocalPlayer(*protocol, local);
    const Position centre(1000, 1000, 7);
    protocol->dispatchMessage(message(description(centre)));
    EXPECT_EQ(g_map.getCentralPosition(), centre);
    ASSERT_TRUE(g_map.getTile(Position(1000 - 8, 1000 - 6, 7)));
    EXPECT_EQ(g_map.getTile(Position(1000 - 8, 1000 - 6, 7))->getThingCount(), 1);
    // "onTeleport" at once, after the tiles; the other two from the dispatcher.
    std::vector<std::string> seen = mapEvents();
    ASSERT_EQ(seen.size(), 1u) << ::testing::PrintToString(seen);
    EXPECT_EQ(seen[0].rfind("onTeleport(", 0), 0u) << seen[0];
    EXPECT_NE(seen[0].find("1000:1000:7"), std::string::npos) << seen[0];
    clearEvents();
    g_dispatcher.poll();
    EXPECT_EQ(mapEvents(), (std::vector<std::string>{"onMapKnown()", "onMapDescription()"}));
    EXPECT_TRUE(protocol->isMapKnown());
    EXPECT_EQ(local->getPosition(), centre);

    clearEvents();
    dispatch(description(Position(1001, 1000, 7)));
    seen = mapEvents();
    ASSERT_EQ(seen.size(), 2u) << ::testing::PrintToString(seen);
    EXPECT_EQ(seen[0].rfind("onTeleport(", 0), 0u);
    EXPECT_EQ(seen[1], "onMapDescription()");
}

// A local player with steps predicted ahead of the server.
class PreWalkingPlayer : public LocalPlayer
{
public:
    void predict(const Position& step) { m_preWalks.push_back(step); }
};

TEST_F(MapMessageTest, DescriptionEndsThePreWalkAndReportsItsLastStep)
{
    auto local = std::make_shared<PreWalkingPlayer>();
    local->setCreatureId(0x10000001);
    local->setPosition(Position(1000, 1000, 7));
    local->predict(Position(1001, 1000, 7));
    local->predict(Position(1002, 1000, 7));
    g_map.addCreature(local);
    ProtocolGameTestAccess::setLocalPlayer(*protocol, local);

    // The centre tile is entry 8 * 14 + 6 of floor 7 (x outer, y inner): the player stands there.
    const Position centre(1000, 1000, 7);
    WireWriter w;
    w.u8(0x64).u16(1000).u16(1000).u8(7);
    const int before = 8 * 14 + 6;
    w.u16(static_cast<uint16_t>(0xFF00 + before - 1));
    w.u16(kGround).u16(0x63).u32(0x10000001).u8(2).u8(0);
    int left = 18 * 14 * 8 - before - 1;
    int run = std::min(left, 255);
    w.u16(static_cast<uint16_t>(0xFF00 + run));
    left -= run;
    while (left > 0) {
        run = std::min(left - 1, 255);
        w.u16(static_cast<uint16_t>(0xFF00 + run));
        left -= run + 1;
    }
    clearEvents();
    dispatch(w);

    EXPECT_FALSE(local->isPreWalking());
    EXPECT_EQ(local->getPosition(), centre);
    ASSERT_TRUE(g_map.getTile(centre));
    EXPECT_EQ(g_map.getTile(centre)->getThing(1), local);
    const std::vector<std::string> seen = mapEvents();
    ASSERT_FALSE(seen.empty());
    // The old position is the last predicted step, not the server's last position.
    EXPECT_NE(seen[0].find(",1000:1000:7,1002:1000:7)"), std::string::npos) << seen[0];
}

TEST_F(MapMessageTest, FloorsPastTheDeepestFailBeforeAnythingIsApplied)
{
    g_map.setCentralPosition(Position(500, 500, 7));
    const int maxZ = g_gameConfig.getMapMaxZ();
    const std::pair<WireWriter, std::string> cases[] = {
        {WireWriter().u8(0x64).u16(600).u16(600).u8(200).u16(0xFF00), "0x64 at z 200"},
        {WireWriter().u8(0x4B).u16(600).u16(600).u8(7).u8(static_cast<uint8_t>(maxZ + 1)).u16(0xFF00), "0x4B floor"},
        {WireWriter().u8(0x4B).u16(600).u16(600).u8(static_cast<uint8_t>(maxZ + 1)).u8(7).u16(0xFF00), "0x4B centre"},
    };
    for (const auto& [wire, label] : cases) {
        clearEvents();
        dispatch(wire);
        EXPECT_EQ(g_map.getCentralPosition(), Position(500, 500, 7)) << label;
        EXPECT_TRUE(mapEvents().empty()) << label;
    }
    // A slice with no map yet (the invalid centre) fails too.
    g_map.setCentralPosition(Position());
    dispatch(WireWriter().u8(0x66).u16(kGround).u16(0xFF00));
    EXPECT_EQ(g_map.getCentralPosition(), Position());
}

TEST_F(MapMessageTest, SlicesDescribeTheirEdge)
{
    // Underground at 9 (range 2): floors 7..11 described; one column to the east at x = n.x + right.
    const Position old(300, 300, 9);
    g_map.setCentralPosition(old);
    const int range = g_gameConfig.getMapAwareUndergroundFloorRange();
    const int floors = std::min(9 + range, static_cast<int>(g_gameConfig.getMapMaxZ())) - (9 - range) + 1;
    WireWriter w;
    w.u8(0x66).u16(kGround).u16(static_cast<uint16_t>(0xFF00 + 14 * floors - 1));
    dispatch(w);
    EXPECT_EQ(g_map.getCentralPosition(), Position(301, 300, 9));
    // The first tile of the first floor (9 - range) is shifted by its offset range.
    const Position first(301 + 9 + range, 300 - 6 + range, static_cast<uint8_t>(9 - range));
    ASSERT_TRUE(g_map.getTile(first)) << first.x << "," << first.y;
    EXPECT_EQ(g_map.getTile(first)->getThingCount(), 1);

    // North: a row at the top of the new centre.
    WireWriter north;
    north.u8(0x65).u16(kGround).u16(static_cast<uint16_t>(0xFF00 + 18 * floors - 1));
    dispatch(north);
    EXPECT_EQ(g_map.getCentralPosition(), Position(301, 299, 9));
    const Position top(301 - 8 + range, 299 - 6 + range, static_cast<uint8_t>(9 - range));
    ASSERT_TRUE(g_map.getTile(top));
}

TEST_F(MapMessageTest, TileChanges)
{
    g_map.setCentralPosition(Position(100, 100, 7));
    const Position at(100, 100, 7);
    // 0x69 with a count after the tile: the count is dropped, the next opcode reads.
    dispatch(WireWriter().u8(0x69).u16(100).u16(100).u8(7).u16(kGround).u16(0xFF05));
    ASSERT_TRUE(g_map.getTile(at));
    EXPECT_EQ(g_map.getTile(at)->getThingCount(), 1);
    // 0x6A adds by stack priority.
    dispatch(WireWriter().u8(0x6A).u16(100).u16(100).u8(7).u16(kOther));
    EXPECT_EQ(g_map.getTile(at)->getThingCount(), 2);
    // 0x6B whose new thing fails leaves the tile as it was.
    const ThingPtr before = g_map.getTile(at)->getThing(1);
    dispatch(WireWriter().u8(0x6B).u16(100).u16(100).u8(7).u8(1).u16(0));
    EXPECT_EQ(g_map.getTile(at)->getThingCount(), 2);
    EXPECT_EQ(g_map.getTile(at)->getThing(1), before);
    // 0x6B transforms in place, 0x6C removes.
    dispatch(WireWriter().u8(0x6B).u16(100).u16(100).u8(7).u8(1).u16(kGround));
    EXPECT_NE(g_map.getTile(at)->getThing(1), before);
    EXPECT_EQ(g_map.getTile(at)->getThingCount(), 2);
    dispatch(WireWriter().u8(0x6C).u16(100).u16(100).u8(7).u8(1));
    EXPECT_EQ(g_map.getTile(at)->getThingCount(), 1);
}

TEST_F(MapMessageTest, AwareRangeHalves)
{
    run("function g_game.onMapChangeAwareRange(w, h) events[#events + 1] = 'range(' .. w .. ',' .. h .. ')' end");
    const std::tuple<int, int, AwareRange> cases[] = {
        {18, 14, {8, 6, 9, 7}}, {17, 13, {8, 6, 8, 6}}, {1, 1, {0, 0, 0, 0}}, {2, 3, {0, 1, 1, 1}},
    };
    for (const auto& [w, h, expected] : cases) {
        dispatch(WireWriter().u8(0x33).u8(static_cast<uint8_t>(w)).u8(static_cast<uint8_t>(h)));
        EXPECT_EQ(g_map.getAwareRange(), expected) << w << "x" << h;
    }
    const AwareRange before = g_map.getAwareRange();
    clearEvents();
    dispatch(WireWriter().u8(0x33).u8(0).u8(14));
    EXPECT_EQ(g_map.getAwareRange(), before) << "a zero width fails the message";
    for (const std::string& event : events())
        EXPECT_EQ(event.rfind("range(", 0), std::string::npos) << event;
}

TEST_F(MapMessageTest, FeatureFlagsStopAtAnInvalidNumber)
{
    dispatch(WireWriter().u8(0x43).u16(3).u8(50).u8(1).u8(137).u8(1).u8(51).u8(1));
    EXPECT_TRUE(g_game.getFeature(50)) << "pairs before the bad one are kept";
    EXPECT_FALSE(g_game.getFeature(51));
    dispatch(WireWriter().u8(0x43).u16(1).u8(50).u8(0));
    EXPECT_FALSE(g_game.getFeature(50));
}

TEST_F(MapMessageTest, FloorChanges)
{
    // Up from 8 to 7: floors 5 down to 0 with offsets 3 to 8, the centre moves to (x + 1, y + 1, 7).
    g_map.setCentralPosition(Position(200, 200, 8));
    WireWriter up;
    up.u8(0xBE);
    for (int floor = 5; floor >= 0; --floor)
        up.u16(kGround).u16(static_cast<uint16_t>(0xFF00 + 18 * 14 - 1));
    dispatch(up);
    EXPECT_EQ(g_map.getCentralPosition(), Position(201, 201, 7));
    for (int floor = 5; floor >= 0; --floor) {
        const int offset = 8 - floor;
        const TilePtr& tile = g_map.getTile(Position(200 - 8 + offset, 200 - 6 + offset, static_cast<uint8_t>(floor)));
        ASSERT_TRUE(tile) << floor;
        EXPECT_EQ(tile->getThingCount(), 1) << floor;
    }
    // Up from 6 to 5 describes nothing but still moves.
    g_map.setCentralPosition(Position(200, 200, 6));
    dispatch(WireWriter().u8(0xBE));
    EXPECT_EQ(g_map.getCentralPosition(), Position(201, 201, 5));
    // Up from floor 0 and down from the deepest floor are refused.
    g_map.setCentralPosition(Position(200, 200, 0));
    dispatch(WireWriter().u8(0xBE));
    EXPECT_EQ(g_map.getCentralPosition(), Position(200, 200, 0));
    const auto maxZ = static_cast<uint8_t>(g_gameConfig.getMapMaxZ());
    g_map.setCentralPosition(Position(200, 200, maxZ));
    dispatch(WireWriter().u8(0xBF));
    EXPECT_EQ(g_map.getCentralPosition(), Position(200, 200, maxZ));
    // Down to the underground floor: three floors with offsets -1, -2, -3.
    g_map.setCentralPosition(Position(200, 200, 7));
    WireWriter down;
    down.u8(0xBF);
    for (int floor = 8; floor <= 10; ++floor)
        down.u16(kGround).u16(static_cast<uint16_t>(0xFF00 + 18 * 14 - 1));
    dispatch(down);
    EXPECT_EQ(g_map.getCentralPosition(), Position(199, 199, 8));
    for (int floor = 8; floor <= 10; ++floor) {
        const int offset = 7 - floor;
        const TilePtr& tile = g_map.getTile(Position(200 - 8 + offset, 200 - 6 + offset, static_cast<uint8_t>(floor)));
        ASSERT_TRUE(tile) << floor;
        EXPECT_EQ(tile->getThingCount(), 1) << floor;
    }
}

TEST_F(MapMessageTest, CreatureMoveToAFloorPastTheDeepestIsRefused)
{
    g_map.setCentralPosition(Position(100, 100, 7));
    auto creature = std::make_shared<Creature>();
    creature->setCreatureId(0x40000001);
    g_map.addCreature(creature);
    g_map.addThing(Item::create(kGround), Position(100, 100, 7));
    g_map.addThing(creature, Position(100, 100, 7));
    dispatch(WireWriter().u8(0x6D).u16(0xFFFF).u32(0x40000001).u16(101).u16(100).u8(200));
    EXPECT_EQ(creature->getPosition(), Position(100, 100, 7)) << "it stays on its tile";
    ASSERT_TRUE(g_map.getTile(Position(100, 100, 7)));
    EXPECT_EQ(g_map.getTile(Position(100, 100, 7))->getThingCount(), 2);
    dispatch(WireWriter().u8(0x6D).u16(0xFFFF).u32(0x40000001).u16(101).u16(100).u8(7));
    EXPECT_EQ(creature->getPosition(), Position(101, 100, 7));
}

TEST_F(MapMessageTest, ATileDescribedAgainHoldsOnlyWhatTheNewDescriptionSays)
{
    fillThingTypes(ThingCategoryCreature, kCreatureFormLook);
    g_map.setCentralPosition(Position(100, 100, 7));
    const Position at(100, 100, 7);
    const Position beside(101, 100, 7);
    const auto describe = [&](const Position& pos, const std::vector<uint16_t>& items, const CreatureForm* form) {
        WireWriter w;
        w.u8(0x69).u16(static_cast<uint16_t>(pos.x)).u16(static_cast<uint16_t>(pos.y)).u8(pos.z);
        for (const uint16_t id : items)
            w.u16(id);
        if (form)
            writeCreature(w, *form);
        dispatch(w.u16(0xFF00));
    };
    CreatureForm rat;
    rat.id = 0x40000001;
    describe(at, {kGround}, &rat);
    describe(beside, {kGround, kOther}, nullptr);
    const CreaturePtr creature = g_map.getCreatureById(rat.id);
    ASSERT_TRUE(creature);
    ASSERT_EQ(g_map.getTile(at)->getThingCount(), 2);
    const ThingPtr oldGround = g_map.getTile(at)->getThing(0);
    EXPECT_FALSE(creature->isRemoved());

    // The creature is not in the new description: it leaves, and is told so once the handler ends.
    describe(at, {kOther}, nullptr);
    ASSERT_TRUE(g_map.getTile(at));
    EXPECT_EQ(g_map.getTile(at)->getThingCount(), 1);
    EXPECT_EQ(g_map.getTile(at)->getThing(0)->getId(), kOther);
    EXPECT_NE(g_map.getTile(at)->getThing(0), oldGround);
    EXPECT_EQ(g_map.getTile(at)->getThingStackPos(creature), -1);
    EXPECT_TRUE(creature->isRemoved());
    EXPECT_EQ(creature->getPosition(), Position()) << "the disappearance ran";

    // Described empty, the tile is gone; described with the known creature, it is back.
    describe(beside, {}, nullptr);
    EXPECT_EQ(g_map.getTile(beside), nullptr);
    rat.tag = 98;
    describe(beside, {kGround}, &rat);
    ASSERT_TRUE(g_map.getTile(beside));
    EXPECT_EQ(g_map.getTile(beside)->getThingStackPos(creature), 1);
    EXPECT_FALSE(creature->isRemoved());
    EXPECT_EQ(creature->getPosition(), beside);
}

} // namespace
} // namespace sessiontest
