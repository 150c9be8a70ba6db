// Walking, auto-walking, turning and stopping, decoded by the scripted game server, with the events
// in the order they are raised.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/world/creature.h"
#include "client/world/localplayer.h"
#include "client/world/position.h"
#include "onlinesession.h"
#include "support/logmark.h"

using namespace actiontest;

namespace {

// The walk events; the auto-walk's player shown as 'player' and its steps joined by spaces.
constexpr const char* kWalkRecorder = R"lua(
local function who(c) if c == nil then return 'nil' end return tostring(c:getId()) end
function g_game.onWalk(d) events[#events + 1] = 'walk(' .. d .. ')' end
function g_game.onForceWalk(d) events[#events + 1] = 'force(' .. d .. ')' end
function g_game.onAutoWalk(p, dirs)
  events[#events + 1] = 'auto(' .. (p and 'player' or 'nil') .. ',' .. table.concat(dirs, ' ') .. ')'
end
function g_game.onFollowingCreatureChange(c, p) events[#events + 1] = 'follow(' .. who(c) .. ',' .. who(p) .. ')' end
)lua";

class WalkTest : public OnlineSessionTest
{
protected:
    void goOnlineWithWalkEvents(uint16_t version = 1098)
    {
        g_lua.bindScriptMethod<Creature>("getId", &Creature::getId);
        goOnline(version);
        run(kWalkRecorder);
    }

    static CreaturePtr creatureOnMap(uint32_t id)
    {
        auto c = std::make_shared<Creature>();
        c->setCreatureId(id);
        c->onAppear();
        return c;
    }
};

Bytes path(std::initializer_list<uint8_t> bytes)
{
    // Sized first: GCC 12 takes an insert after a two-byte list for a write past it.
    Bytes body(2 + bytes.size());
    body[0] = 0x64;
    body[1] = static_cast<uint8_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), body.begin() + 2);
    return body;
}

} // namespace

TEST_F(WalkTest, WalkRaisesAroundTheStep)
{
    goOnlineWithWalkEvents();
    EXPECT_TRUE(g_game.walk(Vsk::North));
    EXPECT_FALSE(g_game.walk(Vsk::InvalidDirection));
    // Past the invalid direction: both events, no step.
    EXPECT_TRUE(g_game.walk(9));
    EXPECT_EQ(finishAfterStart(), std::vector<Bytes>{{0x65}});
    EXPECT_EQ(events(), (std::vector<std::string>{"walk(0)", "force(0)", "walk(9)", "force(9)"}));
}

TEST_F(WalkTest, StepAndTurnOpcodesByDirection)
{
    goOnlineWithWalkEvents();
    for (const int direction : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 255})
        g_game.forceWalk(static_cast<uint8_t>(direction));
    for (const int direction : {0, 1, 2, 3, 4, 7, 8, 255})
        g_game.turn(static_cast<uint8_t>(direction));
    EXPECT_EQ(finishAfterStart(), (std::vector<Bytes>{{0x65}, {0x66}, {0x67}, {0x68}, {0x6A}, {0x6B}, {0x6C}, {0x6D},
                                                      {0x6F}, {0x70}, {0x71}, {0x72}}));
    EXPECT_EQ(events(), (std::vector<std::string>{"force(0)", "force(1)", "force(2)", "force(3)", "force(4)", "force(5)",
                                                  "force(6)", "force(7)", "force(8)", "force(9)", "force(255)"}));
}

TEST_F(WalkTest, AutoWalkPathBytes)
{
    goOnlineWithWalkEvents();
    const Position start(100, 100, 7);
    g_game.autoWalk({Vsk::North, Vsk::East, Vsk::SouthWest}, start);
    // Every direction, then the ones past the table (path byte 0).
    g_game.autoWalk({0, 1, 2, 3, 4, 5, 6, 7}, start);
    g_game.autoWalk({8, 9, 255}, start);
    g_game.autoWalk({}, start);
    EXPECT_EQ(finishAfterStart(),
              (std::vector<Bytes>{path({3, 1, 6}), path({3, 1, 7, 5, 2, 8, 6, 4}), path({0, 0, 0})}));
    EXPECT_EQ(events(), (std::vector<std::string>{"auto(player,0 1 6)", "auto(player,0 1 2 3 4 5 6 7)",
                                                  "auto(player,8 9 255)"}));
}

TEST_F(WalkTest, AutoWalkPathLengthLimit)
{
    goOnlineWithWalkEvents();
    const CreaturePtr rat = creatureOnMap(0x10);
    g_game.follow(rat);
    clearEvents();
    const LogMark mark;
    g_game.autoWalk(std::vector<uint8_t>(128, Vsk::East), Position(100, 100, 7));
    const auto logged = mark.entries();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].message, "Auto walk path too great");
    EXPECT_EQ(logged[0].level, Fw::LogError);
    // Refused whole: the follow stays.
    EXPECT_EQ(g_game.getFollowingCreature(), rat);
    g_game.autoWalk(std::vector<uint8_t>(127, Vsk::East), Position(100, 100, 7));
    const std::vector<Bytes> frames = finishAfterStart();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1], (Bytes{0xA2, 0, 0, 0, 0}));
    EXPECT_EQ(frames[2].size(), 129u);
    EXPECT_EQ(frames[2][1], 0x7F);
    EXPECT_EQ(events().front(), "follow(nil,16)");
    EXPECT_EQ(events().size(), 2u);
}

TEST_F(WalkTest, StopCancelsAFollowOnTheMapFirst)
{
    goOnlineWithWalkEvents();
    const CreaturePtr rat = creatureOnMap(0x10);
    g_game.follow(rat);
    g_game.stop();
    EXPECT_FALSE(g_game.getFollowingCreature());
    // Gone from the map while followed (its disappearance cancels a follow set before): only the stop,
    // and the follow stays set.
    rat->onDisappear();
    pollOnce();
    ASSERT_TRUE(rat->isRemoved());
    g_game.follow(rat);
    clearEvents();
    g_game.stop();
    EXPECT_EQ(g_game.getFollowingCreature(), rat);
    EXPECT_EQ(finishAfterStart(), (std::vector<Bytes>{{0xA2, 0x10, 0, 0, 0}, {0xA2, 0, 0, 0, 0}, {0x69},
                                                      {0xA2, 0x10, 0, 0, 0}, {0x69}}));
    EXPECT_EQ(events(), std::vector<std::string>{});
}

TEST_F(WalkTest, AutoWalkWithoutAPreWalkStillRaisesAndSends)
{
    goOnlineWithWalkEvents();
    const LocalPlayerPtr player = g_game.getLocalPlayer();
    player->setPosition(Position(100, 100, 7));
    // No tile on the map, and an empty queue: nothing walked ahead.
    g_game.autoWalk({Vsk::North}, Position(100, 100, 7));
    EXPECT_FALSE(player->isPreWalking());
    // A queue whose last position is not the start.
    player->preWalk(Vsk::East);
    const std::size_t queued = player->getPrewalkQueue().size();
    g_game.autoWalk({Vsk::North}, Position(100, 100, 7));
    EXPECT_EQ(player->getPrewalkQueue().size(), queued);
    EXPECT_EQ(finishAfterStart(), (std::vector<Bytes>{path({3}), path({3})}));
    EXPECT_EQ(events(), (std::vector<std::string>{"auto(player,0)", "auto(player,0)"}));
}

// The follow cancel's handler logs out: the path is not sent on a protocol that went away.
TEST_F(WalkTest, ALogoutInsideTheFollowCancelSendsNoPath)
{
    goOnlineWithWalkEvents();
    g_game.follow(creatureOnMap(0x10));
    run("function g_game.onFollowingCreatureChange(c, p) g_logout() end");
    lua_pushcfunction(g_lua.getState(), [](lua_State*) -> int {
        g_game.forceLogout();
        return 0;
    });
    g_lua.setGlobal("g_logout");
    g_game.autoWalk({Vsk::North}, Position(100, 100, 7));
    EXPECT_FALSE(g_game.isOnline());
    finishScript();
    EXPECT_EQ(frames(), (std::vector<Bytes>{{0xA0, 0x02, 0x00, 0x01}, {0xA2, 0x10, 0, 0, 0}}));
}

TEST_F(WalkTest, AClosedGateStopsEveryWalkAction)
{
    goOnlineWithWalkEvents();
    g_game.setDead(true);
    EXPECT_FALSE(g_game.walk(Vsk::North));
    g_game.forceWalk(Vsk::North);
    g_game.autoWalk({Vsk::North}, Position(100, 100, 7));
    g_game.turn(Vsk::North);
    g_game.stop();
    g_game.setDead(false);
    EXPECT_EQ(finishAfterStart(), std::vector<Bytes>{});
    EXPECT_EQ(events(), std::vector<std::string>{});
}
