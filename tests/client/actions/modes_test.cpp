// The fight, chase, safe-fight and PVP mode setters: store, send all four current values, then raise;
// the stored value again does nothing.
#include <gtest/gtest.h>

#include "actioncase.h"

using namespace actiontest;

namespace {

using ModeActionsTest = OnlineSessionTest;

} // namespace

// At the game start the modes are fight 2, chase 0, safe fight on and PVP 0.
const ActionCase kModeCases[] = {
    {"FightMode", 1100, {}, [] { g_game.setFightMode(3); }, {0xA0, 0x03, 0x00, 0x01}, {"onFightModeChange(3)"}},
    {"ChaseMode", 1100, {}, [] { g_game.setChaseMode(1); }, {0xA0, 0x02, 0x01, 0x01}, {"onChaseModeChange(1)"}},
    {"SafeFight", 1100, {}, [] { g_game.setSafeFight(false); }, {0xA0, 0x02, 0x00, 0x00}, {"onSafeFightChange(false)"}},
    {"PvpMode", 1100, {kPvpMode}, [] { g_game.setPVPMode(2); }, {0xA0, 0x02, 0x00, 0x01, 0x02}, {"onPVPModeChange(2)"}},
    {"ChaseModeWithPvp", 1100, {kPvpMode}, [] { g_game.setChaseMode(1); }, {0xA0, 0x02, 0x01, 0x01, 0x00},
     {"onChaseModeChange(1)"}},
    // Without the fight-mode byte the change is still stored and raised.
    {"FightModeWithoutItsByte", 1334, {kPvpMode, kCombatModesWithoutFightMode}, [] { g_game.setFightMode(1); },
     {0xA0, 0x00, 0x01, 0x00}, {"onFightModeChange(1)"}},
};
INSTANTIATE_TEST_SUITE_P(Modes, ActionCaseTest, ::testing::ValuesIn(kModeCases), actionCaseName);

TEST_F(ModeActionsTest, EachMessageCarriesEveryCurrentValue)
{
    goOnline(1100, {Vsk::GamePVPMode});
    g_game.setFightMode(1);
    g_game.setChaseMode(1);
    g_game.setSafeFight(false);
    g_game.setPVPMode(3);
    g_game.setSafeFight(true);
    EXPECT_EQ(finishAfterStart(), (std::vector<Bytes>{{0xA0, 1, 0, 1, 0},
                                                      {0xA0, 1, 1, 1, 0},
                                                      {0xA0, 1, 1, 0, 0},
                                                      {0xA0, 1, 1, 0, 3},
                                                      {0xA0, 1, 1, 1, 3}}));
    EXPECT_EQ(events(), (std::vector<std::string>{"onFightModeChange(1)", "onChaseModeChange(1)",
                                                  "onSafeFightChange(false)", "onPVPModeChange(3)",
                                                  "onSafeFightChange(true)"}));
    EXPECT_EQ(g_game.getFightMode(), 1);
    EXPECT_EQ(g_game.getChaseMode(), 1);
    EXPECT_TRUE(g_game.isSafeFight());
    EXPECT_EQ(g_game.getPVPMode(), 3);
}

TEST_F(ModeActionsTest, TheStoredValueAgainDoesNothing)
{
    goOnline(1100, {Vsk::GamePVPMode});
    g_game.setFightMode(Game::kDefaultFightMode);
    g_game.setChaseMode(0);
    g_game.setSafeFight(true);
    g_game.setPVPMode(0);
    g_game.setFightMode(3);
    g_game.setFightMode(3);
    EXPECT_EQ(finishAfterStart(), (std::vector<Bytes>{{0xA0, 3, 0, 1, 0}}));
    EXPECT_EQ(events(), std::vector<std::string>{"onFightModeChange(3)"});
}

TEST_F(ModeActionsTest, PvpModeNeedsItsFeature)
{
    goOnline(1100);
    g_game.setPVPMode(2);
    EXPECT_EQ(g_game.getPVPMode(), 0);
    EXPECT_EQ(finishAfterStart(), std::vector<Bytes>{});
    EXPECT_EQ(events(), std::vector<std::string>{});
}

// The change is raised after the message went out: a handler that ends the session inside the event
// cannot take the message back.
TEST_F(ModeActionsTest, TheEventFollowsTheSend)
{
    goOnline(1100);
    run("function g_game.onChaseModeChange(mode) events[#events + 1] = 'chase' .. mode; g_logout() end");
    lua_pushcfunction(g_lua.getState(), [](lua_State*) -> int {
        g_game.forceLogout();
        return 0;
    });
    g_lua.setGlobal("g_logout");
    g_game.setChaseMode(2);
    EXPECT_FALSE(g_game.isOnline());
    finishScript();
    EXPECT_EQ(frames(), (std::vector<Bytes>{{0xA0, 0x02, 0x00, 0x01}, {0xA0, 0x02, 0x02, 0x01}}));
    EXPECT_EQ(events(), (std::vector<std::string>{"chase2", "onGameEnd()"}));
}
