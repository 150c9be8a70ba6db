// A whole session over a real socket on 127.0.0.1, once per protocol: the login packet checked by the
// scripted game server, the game start, the map drawn by the map widget and probed on screen, a step
// north confirmed by the server, talk both ways, the logout, and the recording of it all replayed
// without a server.
#include <GLES2/gl2.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "client/game/game.h"
#include "client/things/spritemanager.h"
#include "client/things/thingtypemanager.h"
#include "client/world/creature.h"
#include "client/world/item.h"
#include "client/world/localplayer.h"
#include "client/world/map.h"
#include "client/world/tile.h"
#include "net/packetrecorder.h"
#include "roadcatalogue.h"
#include "roadsession.h"
#include "roadwire.h"
#include "support/gamesessionfixture.h"
#include "support/mapwidgetstage.h"
#include "support/logmark.h"

namespace mainroad {
namespace {

using namespace sessiontest;
using namespace std::chrono_literals;
using glstage::readPixel;
using glstage::Rgba;

// How long the test waits for each step of the client and of the server, and how long the session
// rests between its steps so that the replay, which keeps the recorded pace, leaves room to probe.
struct Timeouts
{
    std::chrono::milliseconds step = 5s;
    std::chrono::milliseconds rest = 1000ms;
};
constexpr Timeouts kTimeouts;

constexpr const char* kRecord = "mainroad.rec";

// The map events, with positions as x:y:z.
constexpr const char* kMapRecorder = R"lua(
local function place(p) return p.x .. ':' .. p.y .. ':' .. p.z end
function g_game.onTeleport(player, to, from) events[#events + 1] = 'onTeleport(' .. place(to) .. ')' end
function g_game.onMapKnown() events[#events + 1] = 'onMapKnown()' end
function g_game.onTalk(name, level, mode, text, channel, pos)
  events[#events + 1] = 'onTalk(' .. name .. ',' .. level .. ',' .. mode .. ',' .. text .. ',' .. channel .. ','
    .. (pos and place(pos) or 'nil') .. ')'
end
)lua";

bool hasEvent(const std::vector<std::string>& events, const std::string& event)
{
    return std::find(events.begin(), events.end(), event) != events.end();
}


class MainRoadTest : public SessionTest, public ::testing::WithParamInterface<Road>, protected MapWidgetStage
{
protected:
    static void SetUpTestSuite() { glstage::initSharedGraphics(); }

    void SetUp() override
    {
        ASSERT_TRUE(GlContext::shared().isValid()) << GlContext::shared().error();
        SessionTest::SetUp();
        g_lua.registerScriptClass<Item, Thing>();
        run(kMapRecorder);

        const Road& road = GetParam();
        setVersion(road.version, {});
        for (const uint8_t feature : road.features)
            g_game.enableFeature(feature);
        useTestKey();

        g_things.init();
        g_map.init();
        writeCatalogue(road.version);
        ASSERT_TRUE(g_things.loadDat("/things"));
        ASSERT_TRUE(g_sprites.loadSpr("/things"));

        openStage();
    }

    void TearDown() override
    {
        closeStage();
        g_map.clean();
        g_sprites.unload();
        g_things.terminate();
        SessionTest::TearDown();
    }

    // The catalogue, written into the work folder (a resource search path) as things.dat and things.spr.
    static void writeCatalogue(uint16_t version)
    {
        const Catalogue catalogue = makeCatalogue(version);
        std::ofstream("things.dat", std::ios::binary) << catalogue.dat;
        std::ofstream("things.spr", std::ios::binary) << catalogue.spr;
    }

    // One frame of the map and its light.
    void drawFrame() { drawMapFrame(Rect(0, 0, 240, 176), true); }

    // The player at the centre, the monster where it stands relative to it, bare ground elsewhere.
    void probe(const Position& player, const std::string& when)
    {
        SCOPED_TRACE(when);
        map->followCreature(g_game.getLocalPlayer());
        drawFrame();
        EXPECT_EQ(map->getMapView()->getCameraPosition(), player);
        EXPECT_TRUE(tileIs(0, 0, kPlayerColour)) << "the player";
        EXPECT_TRUE(tileIs(kMonsterAt.x - player.x, kMonsterAt.y - player.y, kMonsterColour)) << "the monster";
        EXPECT_TRUE(tileIs(-2, -1, kGroundColour)) << "bare ground";
        EXPECT_TRUE(tileIs(3, 2, kGroundColour)) << "bare ground";
    }

    // What the first map shows: the local player at the centre, known, and the monster on its tile.
    void expectFirstMap()
    {
        const LocalPlayerPtr player = g_game.getLocalPlayer();
        ASSERT_TRUE(player);
        EXPECT_EQ(player->getId(), kPlayerId);
        EXPECT_TRUE(player->isKnown());
        EXPECT_EQ(player->getPosition(), kStart);
        EXPECT_EQ(g_map.getCentralPosition(), kStart);
        const TilePtr& centre = g_map.getTile(kStart);
        ASSERT_TRUE(centre);
        EXPECT_EQ(centre->getTopCreature(), player);
        const CreaturePtr monster = g_map.getCreatureById(kMonsterId);
        ASSERT_TRUE(monster);
        EXPECT_EQ(monster->getName(), "Rat");
        EXPECT_EQ(monster->getPosition(), kMonsterAt);
        const TilePtr& tile = g_map.getTile(kMonsterAt);
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->getTopCreature(), monster);
    }

    // After the step: one tile north, the centre with it, the new row of the slice on the map.
    void expectStepTaken()
    {
        const Position north(kStart.x, kStart.y - 1, kStart.z);
        const LocalPlayerPtr player = g_game.getLocalPlayer();
        ASSERT_TRUE(player);
        EXPECT_EQ(player->getPosition(), north);
        EXPECT_EQ(g_map.getCentralPosition(), north);
        EXPECT_EQ(g_map.getTile(north)->getTopCreature(), player);
        for (int x = north.x - kAwareLeft; x < north.x - kAwareLeft + kAwareWidth; ++x) {
            const TilePtr& tile = g_map.getTile(Position(x, north.y - kAwareTop, north.z));
            ASSERT_TRUE(tile) << "slice tile at x " << x;
            EXPECT_TRUE(tile->getGround()) << "slice tile at x " << x;
        }
    }

    // The "onTalk" the monster's speech raises: name, level, mode, text, channel 0 and its position.
    static std::string heardTalk(const Road& road)
    {
        const int level = has(road, kFeatureSpeakerLevel) ? 12 : 0;
        return "onTalk(Rat," + std::to_string(level) + ",1," + kMonsterSays + ",0,102:101:7)";
    }

    static bool atRest(const Position& position)
    {
        const LocalPlayerPtr player = g_game.getLocalPlayer();
        return player && player->getPosition() == position && !player->isWalking() &&
               g_map.getCentralPosition() == position;
    }

    // The server's whole side of the session.
    static void serve(GameServerScript& s, const Road& road)
    {
        s.setTimeout(kTimeouts.step);
        serveStart(s, road);
        serveStepTalkAndLogout(s, road);
    }
};

TEST_P(MainRoadTest, LoginMapWalkLogoutAndReplay)
{
    const Road& road = GetParam();
    const LogMark mark;
    server.play({.integrity = road.integrity}, [road](GameServerScript& s) { serve(s, road); });
    g_game.loginWorld(road.accountNames ? kAccountName : kAccountNumber, kPassword, kWorld, "127.0.0.1",
                      server.port(), kCharacter, kToken, kSessionKey, kRecord);

    // Logged in: the game started, the map arrived with the player on it.
    ASSERT_TRUE(pollUntil([] { return g_game.isOnline() && hasEvent(events(), "onMapKnown()"); }, kTimeouts.step))
        << server.failure();
    std::vector<std::string> seen = events();
    EXPECT_TRUE(hasEvent(seen, "onGameStart()")) << ::testing::PrintToString(seen);
    EXPECT_TRUE(hasEvent(seen, "onTeleport(100:100:7)")) << ::testing::PrintToString(seen);
    expectFirstMap();
    probe(kStart, "after login");

    // A step north, confirmed by the server.
    pollFor(kTimeouts.rest);
    EXPECT_TRUE(g_game.walk(Vsk::North));
    const Position north(kStart.x, kStart.y - 1, kStart.z);
    ASSERT_TRUE(pollUntil([&] { return atRest(north); }, kTimeouts.step)) << server.failure();
    expectStepTaken();
    probe(north, "after the step");

    // Talk both ways: the monster's speech arrives, the player's is checked by the server.
    const std::string talkEvent = heardTalk(road);
    ASSERT_TRUE(pollUntil([&] { return hasEvent(events(), talkEvent); }, kTimeouts.step))
        << ::testing::PrintToString(events()) << server.failure();
    g_game.talk(kPlayerSays);

    // Logged out: the server sees the logout and closes the connection.
    pollFor(kTimeouts.rest);
    clearEvents();
    std::weak_ptr<ProtocolGame> weakProtocol = g_game.getProtocolGame();
    g_game.safeLogout();
    finishScript(kTimeouts.step);
    ASSERT_TRUE(pollUntil([] { return !g_game.getProtocolGame(); }, kTimeouts.step));
    EXPECT_TRUE(hasEvent(events(), "onGameEnd()")) << ::testing::PrintToString(events());
    EXPECT_FALSE(g_game.isOnline());
    // Once the script values that held it are collected, nothing keeps the ended session's endpoint.
    lua_gc(g_lua.getState(), LUA_GCCOLLECT, 0);
    EXPECT_TRUE(weakProtocol.expired()) << weakProtocol.use_count();

    // The recording holds neither the password nor the account, in the clear or as hex.
    std::ifstream file(std::string(PacketRecorder::kRecordsDir) + "/" + kRecord, std::ios::binary);
    ASSERT_TRUE(file);
    std::stringstream recorded;
    recorded << file.rdbuf();
    const std::string record = recorded.str();
    EXPECT_FALSE(record.empty());
    const std::string account = road.accountNames ? kAccountName : kAccountNumber;
    for (const std::string& secret : {std::string(kPassword), account, std::string(kSessionKey), std::string(kToken)}) {
        EXPECT_EQ(record.find(secret), std::string::npos) << secret;
        EXPECT_EQ(record.find(hex(secret)), std::string::npos) << secret;
    }

    // The replay: the same map and the same probes, and no connection made to any server.
    const Bytes receivedBefore = server.raw().received();
    clearEvents();
    g_game.playRecord(kRecord);
    ASSERT_TRUE(pollUntil([] { return g_game.isOnline() && hasEvent(events(), "onMapKnown()"); }, kTimeouts.step))
        << ::testing::PrintToString(events());
    EXPECT_TRUE(hasEvent(events(), "onTeleport(100:100:7)")) << ::testing::PrintToString(events());
    expectFirstMap();
    probe(kStart, "replayed, after login");
    ASSERT_TRUE(pollUntil([&] { return atRest(north); }, kTimeouts.step)) << ::testing::PrintToString(events());
    expectStepTaken();
    probe(north, "replayed, after the step");
    ASSERT_TRUE(pollUntil([&] { return hasEvent(events(), talkEvent); }, kTimeouts.step))
        << ::testing::PrintToString(events());
    // Still replaying (the recorded session lasted until its logout): the forced logout ends it.
    ASSERT_TRUE(g_game.isOnline());
    clearEvents();
    g_game.forceLogout();
    EXPECT_EQ(events(), std::vector<std::string>{"onGameEnd()"});
    EXPECT_FALSE(g_game.isOnline());
    EXPECT_FALSE(g_game.getProtocolGame());
    pollFor(kTimeouts.rest);
    EXPECT_EQ(server.raw().acceptedCount(), 1);
    EXPECT_EQ(server.raw().received(), receivedBefore);

    // No log line of the whole road holds the password or the session key.
    const auto logged = mark.entries();
    for (const LogMessage& entry : logged)
        for (const char* secret : {kPassword, kSessionKey, kToken}) {
            EXPECT_EQ(entry.message.find(secret), std::string::npos) << entry.message;
            EXPECT_EQ(entry.message.find(hex(secret)), std::string::npos) << entry.message;
        }
}

INSTANTIATE_TEST_SUITE_P(Protocols, MainRoadTest, ::testing::ValuesIn(roads()),
                         [](const ::testing::TestParamInfo<Road>& info) { return std::string(info.param.name); });

} // namespace
} // namespace mainroad
