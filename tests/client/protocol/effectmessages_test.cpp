// Effect and light messages through the dispatcher: the world light and its event, effect lists of
// every kind, single effects and missiles, the removal of an effect, the map view's shader, the walk
// lock and the values read and dropped. A trailing light message shows each one read its whole form.
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/world/effect.h"
#include "client/world/localplayer.h"
#include "client/world/map.h"
#include "client/world/mapviewrequests.h"
#include "client/world/tile.h"
#include "core/clock.h"
#include "support/gamesessionfixture.h"

namespace sessiontest {
namespace {

// The count is also the first id past the end, since fill makes ids 0 to count - 1, so the tests
// send kEffects and kMissiles themselves as ids with no type.
constexpr uint16_t kEffects = 6;   // valid effect ids 1 to 5
constexpr uint16_t kMissiles = 4;  // valid missile ids 1 to 3

// The map's side of a view: records what the messages ask of it.
class RecordingView : public MapViewRequests
{
public:
    void requestVisibleTilesCacheUpdate() override {}
    void setRefreshVisibleTiles() override {}
    void onTileCleaned(const Tile*) override {}
    void resetCoverageCache() override {}
    void stopFollowingCreature() override {}
    void updateModifierHeld(bool) override {}
    void addTextTile(const TilePtr&) override {}
    void removeTextTile(const TilePtr&) override {}
    // Counts the calls, not the changes: a light equal to the current one is counted too.
    void onWorldLightChange() override { ++lightUpdates; }
    void setShader(const std::string& name, float fadeIn, float fadeOut) override
    {
        shaders.push_back(name);
        // One sum stands for both fades, so an expected 0.0 means both were zero as long as
        // neither is negative.
        fades.push_back(fadeIn + fadeOut);
    }

    int lightUpdates = 0;
    std::vector<std::string> shaders;
    std::vector<float> fades;
};

// Each test builds a message with WireWriter, passes it to the attached endpoint, mostly through
// dispatchInStep, and then reads the outcome from g_map, a RecordingView or the event list. The
// things, the map and the game are globals shared with other tests, so SetUp fills them with a few
// made-up types and TearDown empties them again.
class EffectMessageTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        g_things.init();
        fill(ThingCategoryEffect, kEffects);
        fill(ThingCategoryMissile, kMissiles);
        g_map.init();
        // The new light is written before the old one, as intensity:colour: going from 10:20 to
        // 200:20 gives "light(200:20,10:20)". lightEvents relies on the "light(" prefix.
        run(R"lua(
function g_game.onWorldLightChange(new, old)
  events[#events + 1] = 'light(' .. new.intensity .. ':' .. new.color .. ',' .. old.intensity .. ':' .. old.color .. ')'
end
)lua");
        start(1100);
    }

    void TearDown() override
    {
        // The map is given its views by addView and must let go of them here, because it outlives
        // the fixture that owns them.
        for (const auto& view : views)
            g_map.removeMapView(view);
        // The tiles are emptied while the types of the effects and missiles on them still exist;
        // only then are the type lists cleared.
        g_map.clean();
        g_things.editThingTypes(ThingCategoryEffect).clear();
        g_things.editThingTypes(ThingCategoryMissile).clear();
        protocol.reset();
        g_things.terminate();
        SessionTest::TearDown();
    }

    // Makes a type's place in the list equal to its id, starting from 0. Whatever the list held
    // before is discarded.
    static void fill(ThingCategory category, uint16_t count)
    {
        auto& list = g_things.editThingTypes(category);
        list.clear();
        for (uint16_t id = 0; id < count; ++id) {
            auto type = std::make_shared<ThingType>();
            type->setIdentity(id, category);
            list.push_back(type);
        }
    }

    // Versions and features change only offline: the session ends and a new endpoint is attached.
    void start(uint16_t version, std::initializer_list<uint8_t> features = {})
    {
        // The first call, from SetUp, finds no endpoint and skips this. Later calls detach the old
        // endpoint before the disconnect, then reset the session, so the new version and features
        // are set on an offline game.
        if (protocol) {
            GameTestAccess::setProtocol(nullptr);
            g_game.processDisconnect();
            g_game.resetSessionState();
        }
        setVersion(version, features);
        protocol = attachEndpoint();
    }

    std::shared_ptr<RecordingView> addView()
    {
        auto view = std::make_shared<RecordingView>();
        // Kept here as well as in the map, so that TearDown can remove every view a test added.
        views.push_back(view);
        g_map.addMapView(view);
        return view;
    }

    // The message, then a light change to (intensity 77, colour 1): true when that arrived, so every
    // earlier form was read to its end.
    bool dispatchInStep(WireWriter wire)
    {
        // The light is reset first because an earlier call in the same test leaves it at 77:1, and
        // that old value would otherwise pass for the arrival of the new one.
        g_map.setLight(Light{0, 0});
        // If a handler reads one byte too many, it swallows 0x82 and 77 is taken as the opcode; if
        // it reads too few, the leftover is taken as an opcode. The writer is a copy, so the
        // caller's message is not extended.
        wire.u8(0x82).u8(77).u8(1);
        protocol->dispatchMessage(message(wire));
        return g_map.getLight() == Light{77, 1};
    }

    // Only the light events (the session's own start events are not this test's).
    static std::vector<std::string> lightEvents()
    {
        std::vector<std::string> result;
        for (const std::string& event : events())
            if (event.rfind("light(", 0) == 0)
                result.push_back(event);
        return result;
    }

    // Newest first, as the tile keeps them.
    static std::vector<uint16_t> effectIds(const Position& position)
    {
        // A missing tile and a tile without effects both give an empty list.
        std::vector<uint16_t> ids;
        if (const TilePtr tile = g_map.getTile(position))
            for (const ThingPtr& thing : tile->getEffects())
                ids.push_back(thing->getId());
        return ids;
    }

    // The map lists missiles by floor, so they are filtered by position here. That position is
    // where the missile starts, not where it lands.
    static std::vector<MissilePtr> missilesAt(const Position& position)
    {
        std::vector<MissilePtr> result;
        for (const ThingPtr& thing : g_map.getFloorMissiles(position.z))
            if (thing->getPosition() == position)
                result.push_back(std::static_pointer_cast<Missile>(thing));
        return result;
    }

    ProtocolGamePtr protocol;
    std::vector<MapViewRequestsPtr> views;
};

// Writes the opcode and a five-byte position (x and y as u16, z as u8); the callers append the
// remaining fields.
WireWriter at(uint8_t opcode, const Position& position)
{
    WireWriter w;
    w.u8(opcode).u16(static_cast<uint16_t>(position.x)).u16(static_cast<uint16_t>(position.y)).u8(position.z);
    return w;
}

TEST_F(EffectMessageTest, WorldLightUpdatesTheViewsAndAnnouncesOnlyAChange)
{
    const auto view = addView();
    g_map.setLight(Light{10, 20});
    // Zeroed after the setup so that only the updates caused by the messages are counted.
    view->lightUpdates = 0;
    clearEvents();

    protocol->dispatchMessage(message(WireWriter().u8(0x82).u8(10).u8(20)));
    EXPECT_EQ(view->lightUpdates, 1);
    EXPECT_TRUE(lightEvents().empty()) << ::testing::PrintToString(events());

    // Two changes in one message, first the intensity alone, then the colour alone. Each is
    // announced against the light just before it, and the view's count goes from 1 to 3.
    protocol->dispatchMessage(message(WireWriter().u8(0x82).u8(200).u8(20).u8(0x82).u8(200).u8(31)));
    EXPECT_EQ(view->lightUpdates, 3);
    EXPECT_EQ(g_map.getLight(), (Light{200, 31}));
    EXPECT_EQ(lightEvents(), (std::vector<std::string>{"light(200:20,10:20)", "light(200:31,200:20)"}));
}

TEST_F(EffectMessageTest, EffectListOfEveryKind)
{
    const Position here(100, 100, 7);
    struct Case
    {
        std::initializer_list<uint8_t> features;
        bool wide;
        bool source;
    };
    // The same list in three layouts: u8 ids, u16 ids with feature 105, and u16 ids plus a source
    // byte with 132 added.
    for (const Case& c : {Case{{}, false, false}, Case{{105}, true, false}, Case{{105, 132}, true, true}}) {
        start(1300, c.features);
        g_map.clean();
        // Writes an id in the width of the current case and returns the writer, so that the fields
        // after it can be chained.
        const auto id = [&](WireWriter& w, uint16_t value) -> WireWriter& {
            return c.wide ? w.u16(value) : w.u8(static_cast<uint8_t>(value));
        };
        WireWriter w = at(0x83, here);
        w.u8(1).u8(9).u8(2).u8(9);                                       // skipped
        id(w.u8(3), 2); if (c.source) w.u8(4);                           // effect 2
        // An entry with an invalid id must still be read to its last field, source byte included,
        // or the entries after it would be misread.
        id(w.u8(3), kEffects); if (c.source) w.u8(1);                    // invalid effect: dropped
        id(w.u8(4), 1).u8(2).u8(0); if (c.source) w.u8(2);               // missile to (102, 100)
        id(w.u8(4), kMissiles).u8(1).u8(1); if (c.source) w.u8(2);       // invalid missile: dropped
        // The offset is a signed byte, so -2 travels as 254. For this kind the list's position is
        // the target: the missile starts at x = 100 - 2 = 98 and flies two tiles in the positive
        // direction.
        id(w.u8(5), 3).u8(static_cast<uint8_t>(-2)).u8(0); if (c.source) w.u8(3); // missile from (98, 100)
        w.u8(6).u8(1).u16(2).u8(7).u8(1).u8(2).u16(3);                   // skipped
        w.u8(8).u8(200).u8(255);                                         // no payload
        id(w.u8(3), 5); if (c.source) w.u8(0);                           // effect 5
        // Kind 0 ends the list; the light opcode added by dispatchInStep comes right after it.
        w.u8(0);
        ASSERT_TRUE(dispatchInStep(w)) << c.wide << c.source;
        EXPECT_EQ(effectIds(here), (std::vector<uint16_t>{5, 2}));

        const auto outgoing = missilesAt(here);
        ASSERT_EQ(outgoing.size(), 1u);
        EXPECT_EQ(outgoing[0]->getId(), 1);
        // Deltas are in pixels, so two tiles are twice the sprite size.
        EXPECT_EQ(outgoing[0]->getDeltaX(), 2 * g_gameConfig.getSpriteSize());
        EXPECT_EQ(outgoing[0]->getSource(), c.source ? 2 : 0);
        const auto incoming = missilesAt(Position(98, 100, 7));
        ASSERT_EQ(incoming.size(), 1u);
        EXPECT_EQ(incoming[0]->getId(), 3);
        EXPECT_EQ(incoming[0]->getDeltaX(), 2 * g_gameConfig.getSpriteSize());
        EXPECT_EQ(incoming[0]->getSource(), c.source ? 3 : 0);
        if (c.source) {
            const TilePtr tile = g_map.getTile(here);
            // Effects are listed newest first, so index 1 is effect 2, which was sent with source
            // 4.
            EXPECT_EQ(std::static_pointer_cast<Effect>(tile->getEffects()[1])->getSource(), 4);
        }
    }
}

TEST_F(EffectMessageTest, SingleEffectBeforeTheEffectList)
{
    const Position here(50, 60, 7);
    struct Case
    {
        uint16_t version;
        std::initializer_list<uint8_t> features;
        // Holds the id already encoded, because its width differs between the cases.
        WireWriter id;
        std::vector<uint16_t> expected;
    };
    const Case cases[] = {
        {1100, {}, WireWriter().u8(3), {3}},
        {1100, {16}, WireWriter().u16(4), {4}},
        {740, {}, WireWriter().u8(3), {4}},            // old clients count from 0
        {1100, {}, WireWriter().u8(kEffects), {}},      // not an effect type
        {1100, {}, WireWriter().u8(0), {}},
    };
    for (const Case& c : cases) {
        start(c.version, c.features);
        g_map.clean();
        WireWriter w = at(0x83, here);
        w.bytes(c.id.data());
        // Also covers the ids that give no effect: they must be read even though nothing is added.
        ASSERT_TRUE(dispatchInStep(w)) << c.version;
        EXPECT_EQ(effectIds(here), c.expected) << c.version;
    }
}

TEST_F(EffectMessageTest, RemoveMagicEffectTakesTheFirstWithThatId)
{
    // From 1320 on, opcode 0x84 removes an effect; below that it is an animated text.
    start(1320);
    const Position here(70, 70, 7);
    protocol->dispatchMessage(message(at(0x83, here).u8(3).u8(2).u8(3).u8(3).u8(3).u8(2).u8(0)));
    ASSERT_EQ(effectIds(here), (std::vector<uint16_t>{2, 3, 2}));
    // The oldest effect, sent first. Removing the newest 2 leaves {3, 2}, while removing this one
    // would leave {2, 3}; the pointer also shows that the survivor is the same object.
    const ThingPtr last = g_map.getTile(here)->getEffects()[2];

    EXPECT_TRUE(dispatchInStep(at(0x84, here).u8(2)));
    ASSERT_EQ(effectIds(here), (std::vector<uint16_t>{3, 2}));
    EXPECT_EQ(g_map.getTile(here)->getEffects()[1], last);
    // No match, no tile, an invalid id: nothing removed, the message goes on.
    EXPECT_TRUE(dispatchInStep(at(0x84, here).u8(4)));
    EXPECT_TRUE(dispatchInStep(at(0x84, Position(10, 10, 7)).u8(2)));
    EXPECT_TRUE(dispatchInStep(at(0x84, here).u8(kEffects)));
    EXPECT_EQ(effectIds(here), (std::vector<uint16_t>{3, 2}));
}

TEST_F(EffectMessageTest, MissilesAndTheirKindForm)
{
    const Position from(30, 30, 7);
    WireWriter single = at(0x85, from);
    single.u16(33).u16(30).u8(7).u8(2);
    EXPECT_TRUE(dispatchInStep(single));
    ASSERT_EQ(missilesAt(from).size(), 1u);
    EXPECT_EQ(missilesAt(from)[0]->getDeltaX(), 3 * g_gameConfig.getSpriteSize());
    // The missile id is invalid, so the message is read whole and the count stays at 1.
    EXPECT_TRUE(dispatchInStep(at(0x85, from).u16(31).u16(30).u8(7).u8(kMissiles)));
    EXPECT_EQ(missilesAt(from).size(), 1u);

    // Feature 77 widens the missile id to u16. The count of 1 below also requires the missile of
    // the previous session to be gone.
    start(1100, {77});
    EXPECT_TRUE(dispatchInStep(at(0x85, from).u16(31).u16(30).u8(7).u16(3)));
    ASSERT_EQ(missilesAt(from).size(), 1u);
    EXPECT_EQ(missilesAt(from)[0]->getId(), 3);

    // With feature 95 the message is a kind and, for kinds 0 to 2, a u16.
    start(1100, {95});
    // Kind 3 has no value after it, so the next byte is already the following opcode.
    EXPECT_TRUE(dispatchInStep(WireWriter().u8(0x85).u8(3)));
    EXPECT_TRUE(dispatchInStep(WireWriter().u8(0x85).u8(0).u16(5)));
    EXPECT_TRUE(dispatchInStep(WireWriter().u8(0x85).u8(2).u16(5)));
    EXPECT_TRUE(dispatchInStep(WireWriter().u8(0xD9).u16(5)));
}

TEST_F(EffectMessageTest, AnimatedTextBelow1320IsReadWhole)
{
    // Uses the opcode that removes effects from 1320 on; here a u8 and a string follow the
    // position.
    start(1300);
    EXPECT_TRUE(dispatchInStep(at(0x84, Position(5, 5, 7)).u8(180).string("1234")));
}

TEST_F(EffectMessageTest, MapShaderGoesToTheFirstView)
{
    EXPECT_TRUE(dispatchInStep(WireWriter().u8(0x37).string("Map - Party")));  // no view: nothing
    // The order of adding matters: only the view added first is given the shader.
    const auto first = addView();
    const auto second = addView();
    EXPECT_TRUE(dispatchInStep(WireWriter().u8(0x37).string("Map - Party")));
    EXPECT_EQ(first->shaders, (std::vector<std::string>{"Map - Party"}));
    EXPECT_EQ(first->fades, (std::vector<float>{0.0f}));
    EXPECT_TRUE(second->shaders.empty());
}

TEST_F(EffectMessageTest, WalkLockKeepsTheLaterEnd)
{
    // Without a local player (a script-made session) the lock is read and dropped.
    EXPECT_TRUE(dispatchInStep(WireWriter().u8(0xB6).u16(500)));

    auto local = std::make_shared<LocalPlayer>();
    ProtocolGameTestAccess::setLocalPlayer(*protocol, local);
    // A minute is long enough for the lock to be still running at every check below, however
    // slowly the test runs.
    EXPECT_TRUE(dispatchInStep(WireWriter().u8(0xB6).u16(60000)));
    EXPECT_TRUE(local->isWalkLocked());
    // A lock of 0 would end at once, before the one already set, so it must not shorten it.
    EXPECT_TRUE(dispatchInStep(WireWriter().u8(0xB6).u16(0)));
    EXPECT_TRUE(local->isWalkLocked());
    EXPECT_FALSE(local->canWalk());
}

} // namespace
} // namespace sessiontest
