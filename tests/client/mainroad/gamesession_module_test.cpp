// The data/gamesession module plays a whole session against the scripted game server on 127.0.0.1,
// driven from scripts through GameSession alone: the login, the first map, a step, talk both ways and
// the logout, then the replay of its recording; and a session the server drops after the login, the
// step or the speech ends offline with one log line.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "client/things/spritemanager.h"
#include "client/things/thingtypemanager.h"
#include "client/world/map.h"
#include "resources/modulemanager.h"
#include "roadcatalogue.h"
#include "roadsession.h"
#include "roadwire.h"
#include "sessionmodule.h"
#include "sessionstage.h"
#include "support/gamesessionfixture.h"
#include "support/logmark.h"
#include "testpaths.h"

namespace mainroad {
namespace {

using namespace sessiontest;
using namespace std::chrono_literals;

class GameSessionModuleTest : public GameSessionStage, public ::testing::WithParamInterface<Road>
{
protected:
    const Road& road() const override { return GetParam(); }
};

TEST_P(GameSessionModuleTest, LogsInWalksTalksAndLogsOut)
{
    const Road& road = GetParam();
    const LogMark mark;
    server.play({.integrity = road.integrity}, [road](GameServerScript& s) { serve(s, road); });
    login();

    ASSERT_TRUE(pollUntil([] { return holds("g_game.isOnline()") && sessionHeard("onMapKnown()"); }, kStep))
        << server.failure() << ::testing::PrintToString(sessionEvents());
    EXPECT_TRUE(sessionHeard("onGameStart()")) << ::testing::PrintToString(sessionEvents());
    EXPECT_TRUE(holds("g_map.getTile({x = 100, y = 100, z = 7}):getTopCreature() == g_game.getLocalPlayer()"));
    EXPECT_TRUE(holds("g_map.getTile({x = 102, y = 101, z = 7}):getTopCreature():getName() == 'Rat'"));

    run("stepped = GameSession.step(0)");
    EXPECT_TRUE(holds("stepped"));
    ASSERT_TRUE(pollUntil(
        [] {
            return holds("g_map.getTile({x = 100, y = 99, z = 7}):getTopCreature() == g_game.getLocalPlayer()");
        },
        kStep))
        << server.failure();

    const int level = has(road, kFeatureSpeakerLevel) ? 12 : 0;
    const std::string talk = "onTalk(Rat," + std::to_string(level) + ",1," + kMonsterSays + ",0,102:101:7)";
    ASSERT_TRUE(pollUntil([&] { return sessionHeard(talk); }, kStep)) << ::testing::PrintToString(sessionEvents());
    run(std::string("GameSession.say('") + kPlayerSays + "')");

    run("GameSession.logout()");
    finishScript(kStep);
    ASSERT_TRUE(pollUntil([] { return !holds("g_game.isOnline()") && sessionHeard("onGameEnd()"); }, kStep))
        << ::testing::PrintToString(sessionEvents());
    EXPECT_EQ(mark.count(Fw::LogError, kLostLine), 0);

    // The recording of that session replayed, with no connection: the module hears the same game
    // start, arrival at the start and speech. The recording keeps the pace of a session that lasted a
    // few milliseconds, so the record, not the map, is what is checked.
    const Bytes receivedBefore = server.raw().received();
    run("GameSession.replay('" + std::string(kRecord) + "', { " + versionOptions() + " })");
    ASSERT_TRUE(pollUntil([&] { return sessionHeard(talk); }, kStep)) << ::testing::PrintToString(sessionEvents());
    EXPECT_TRUE(sessionHeard("onGameStart()")) << ::testing::PrintToString(sessionEvents());
    EXPECT_TRUE(holds("(function() for _, e in ipairs(GameSession.events) do "
                      "if e:find('^onTeleport%(.*,100:100:7,') then return true end end end)()"))
        << ::testing::PrintToString(sessionEvents());
    // The replay ends at the logout, or earlier where the recording ends first.
    run("GameSession.logout()");
    EXPECT_TRUE(sessionHeard("onGameEnd()")) << ::testing::PrintToString(sessionEvents());
    EXPECT_FALSE(holds("g_game.isOnline()"));
    EXPECT_EQ(server.raw().acceptedCount(), 1);
    EXPECT_EQ(server.raw().received(), receivedBefore);
    EXPECT_EQ(mark.count(Fw::LogError, kLostLine), 0);
    expectNoSecretLogged(mark);
}

// Where the server drops the connection: right after the first map, after confirming the step, or
// after the monster's speech.
enum class DropAt { Login, Step, Talk };

class GameSessionDropTest : public GameSessionStage, public ::testing::WithParamInterface<std::tuple<Road, DropAt>>
{
protected:
    const Road& road() const override { return std::get<0>(GetParam()); }
};

std::string dropName(const ::testing::TestParamInfo<std::tuple<Road, DropAt>>& info)
{
    static constexpr const char* kAt[] = {"AtLogin", "AtStep", "AtTalk"};
    return std::string(std::get<0>(info.param).name) + kAt[static_cast<int>(std::get<1>(info.param))];
}

TEST_P(GameSessionDropTest, DroppedSessionLogsOneLineAndEndsOffline)
{
    const Road road = std::get<0>(GetParam());
    const DropAt at = std::get<1>(GetParam());
    const LogMark mark;
    server.play({.integrity = road.integrity}, [road, at](GameServerScript& s) {
        serveLogin(s, road);
        if (at != DropAt::Login)
            confirmStepNorth(s, road);
        if (at == DropAt::Talk)
            sendMonsterTalk(s, road);
        s.drop();
    });
    login();
    ASSERT_TRUE(pollUntil([] { return sessionHeard("onGameStart()"); }, kStep)) << server.failure();
    if (at != DropAt::Login)
        run("GameSession.step(0)");
    finishScript(kStep);
    ASSERT_TRUE(pollUntil([] { return !holds("g_game.isOnline()") && sessionHeard("onGameEnd()"); }, kStep))
        << ::testing::PrintToString(sessionEvents());
    pollFor(200ms);
    EXPECT_EQ(mark.count(Fw::LogError, kLostLine), 1) << ::testing::PrintToString(sessionEvents());
    EXPECT_FALSE(holds("g_game.isOnline()"));
    // Once offline, the module's rows do nothing and raise nothing.
    EXPECT_FALSE(holds("GameSession.step(0)"));
    run("GameSession.say('anyone?') GameSession.logout()");
    EXPECT_EQ(mark.count(Fw::LogError, kLostLine), 1);
    expectNoSecretLogged(mark);
}

// A second module that listens to g_game for itself, as any interface module does: its handlers set
// when it loads, each event it hears noted in Other.heard.
constexpr const char* kOtherModule = "Module\n"
                                     "  name: other\n"
                                     "  description: Listens to the game for itself\n"
                                     "  author: tests\n"
                                     "  website: none\n"
                                     "  version: 1.0\n"
                                     "  scripts: [ other ]\n"
                                     "  @onLoad: Other.init()\n";
constexpr const char* kOtherScript =
    "Other = { heard = {} }\n"
    "function Other.onTalk(name, level, mode, text) table.insert(Other.heard, 'talk ' .. text) end\n"
    "function Other.onGameEnd() table.insert(Other.heard, 'end') end\n"
    "function Other.init() g_game.onTalk = Other.onTalk g_game.onGameEnd = Other.onGameEnd end\n";

// The session and its hand-over of g_game's handlers, in the first protocol.
class GameSessionSharingTest : public GameSessionStage
{
protected:
    const Road& road() const override { return roads().front(); }

    void loadOtherModule()
    {
        std::filesystem::create_directories("other");
        std::ofstream("other/other.qxmod") << kOtherModule;
        std::ofstream("other/other.lua") << kOtherScript;
        run("assert(g_modules.discoverModule('/other/other.qxmod')) g_modules.ensureModuleLoaded('other')");
        ASSERT_TRUE(holds("g_game.onTalk == Other.onTalk"));
    }

    // The whole session of serve(): login, step, the monster's speech, the answer and the logout.
    void playSession(const std::function<void()>& whileOnline = {})
    {
        server.play({.integrity = road().integrity}, [road = road()](GameServerScript& s) { serve(s, road); });
        login();
        ASSERT_TRUE(pollUntil([] { return holds("g_game.isOnline()") && sessionHeard("onMapKnown()"); }, kStep))
            << server.failure() << ::testing::PrintToString(sessionEvents());
        if (whileOnline)
            whileOnline();
        run("GameSession.step(0)");
        ASSERT_TRUE(pollUntil([] { return sessionHeard(talkEvent()); }, kStep)) << ::testing::PrintToString(sessionEvents());
        run(std::string("GameSession.say('") + kPlayerSays + "')");
        run("GameSession.logout()");
        finishScript(kStep);
        ASSERT_TRUE(pollUntil([] { return sessionHeard("onGameEnd()"); }, kStep)) << ::testing::PrintToString(sessionEvents());
    }

    static std::string talkEvent()
    {
        const int level = has(roads().front(), kFeatureSpeakerLevel) ? 12 : 0;
        return "onTalk(Rat," + std::to_string(level) + ",1," + kMonsterSays + ",0,102:101:7)";
    }
};

TEST_F(GameSessionSharingTest, AnotherModuleKeepsHearingItsEventsAndGetsItsHandlersBack)
{
    // The fixture's recorder listens to g_game as a module would, and so does the other module.
    run("recorded = { onLoginError = g_game.onLoginError, onPingBack = g_game.onPingBack }");
    ASSERT_TRUE(holds("recorded.onLoginError and recorded.onPingBack"));
    loadOtherModule();
    playSession([] {
        // A third listener that comes while the session plays and chains to what it finds.
        run("late = {} local under = g_game.onTalk "
            "g_game.onTalk = function(...) table.insert(late, (select(4, ...))) under(...) end lateTalk = g_game.onTalk");
    });
    EXPECT_TRUE(holds("Other.heard[1] == 'talk squeak squeak' and Other.heard[2] == 'end' and #Other.heard == 2"))
        << "the other module heard the speech and the game end once each";
    EXPECT_TRUE(holds("late[1] == 'squeak squeak' and #late == 1"));

    run("GameSession.terminate()");
    EXPECT_TRUE(holds("g_game.onGameEnd == Other.onGameEnd")) << "the handler the session found is back";
    EXPECT_TRUE(holds("g_game.onTalk == lateTalk")) << "a handler put over the session's stays";
    EXPECT_TRUE(holds("g_game.onLoginError == recorded.onLoginError and g_game.onPingBack == recorded.onPingBack"))
        << "the fixture's recorder is back as well";
    EXPECT_TRUE(holds("g_game.onWalk == nil and g_game.onCancelWalk == nil")) << "no handler was there: none is left";
    const std::vector<std::string> recorderHeard = events();
    EXPECT_NE(std::find(recorderHeard.begin(), recorderHeard.end(), "onGameStart()"), recorderHeard.end())
        << "the recorder heard the game start: " << ::testing::PrintToString(recorderHeard);
    // The session's handler under the late one now only passes events on.
    const size_t before = sessionEvents().size();
    run("g_game.onTalk('Rat', 0, 1, 'after', 0, {x = 1, y = 1, z = 7})");
    EXPECT_TRUE(holds("Other.heard[3] == 'talk after' and late[2] == 'after'"));
    EXPECT_EQ(sessionEvents().size(), before) << "a terminated session hears nothing";

    // The next session chains to what it finds again.
    run("g_game.onTalk = Other.onTalk Other.heard = {}");
    run("GameSession.replay('" + std::string(kRecord) + "', { " + versionOptions() + " })");
    ASSERT_TRUE(pollUntil([] { return sessionHeard(talkEvent()); }, kStep)) << ::testing::PrintToString(sessionEvents());
    EXPECT_TRUE(holds("Other.heard[1] == 'talk squeak squeak'"));
    run("GameSession.logout() GameSession.terminate()");
    EXPECT_TRUE(holds("g_game.onTalk == Other.onTalk and g_game.onGameEnd == Other.onGameEnd"));
}

TEST_F(GameSessionSharingTest, EventsKeepOnlyTheLatestHundred)
{
    playSession([] {
        // A long session's pings, through the handler g_game raises them on.
        run("for i = 1, 250 do g_game.onPingBack(i) end");
        EXPECT_EQ(sessionEvents().size(), 100u);
        EXPECT_EQ(sessionEvents().front(), "onPingBack(151)");
        EXPECT_EQ(sessionEvents().back(), "onPingBack(250)");
    });
    const std::vector<std::string> events = sessionEvents();
    EXPECT_EQ(events.size(), 100u);
    EXPECT_EQ(events.back(), "onGameEnd()") << "the newest stay";
    EXPECT_TRUE(sessionHeard(talkEvent()));
}

INSTANTIATE_TEST_SUITE_P(Protocols, GameSessionDropTest,
                         ::testing::Combine(::testing::ValuesIn(roads()),
                                            ::testing::Values(DropAt::Login, DropAt::Step, DropAt::Talk)),
                         dropName);

INSTANTIATE_TEST_SUITE_P(Protocols, GameSessionModuleTest, ::testing::ValuesIn(roads()),
                         [](const ::testing::TestParamInfo<Road>& info) { return std::string(info.param.name); });

} // namespace
} // namespace mainroad
