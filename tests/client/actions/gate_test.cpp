// The gate of every player action and the protocol actions send on, in each state a session passes.
#include <gtest/gtest.h>

#include <atomic>

#include "onlinesession.h"

using namespace actiontest;

namespace {

using ActionGateTest = OnlineSessionTest;

} // namespace

TEST_F(ActionGateTest, ClosedWhileOfflineOrLoggingIn)
{
    EXPECT_FALSE(g_game.isActionAllowed());
    EXPECT_FALSE(g_game.connectedProtocol());

    // A connected protocol and a local player, but no game start yet.
    setVersion(1098);
    server.play({}, [](GameServerScript& s) { s.expectLogin(false); });
    login(server.port());
    ASSERT_TRUE(pollUntil([] { return g_game.getProtocolGame()->isLoginSent(); }));
    EXPECT_TRUE(g_game.getLocalPlayer());
    EXPECT_TRUE(g_game.connectedProtocol());
    EXPECT_FALSE(g_game.isActionAllowed());
    finishScript();
    g_game.cancelLogin();
}

TEST_F(ActionGateTest, EachConditionFailingAloneClosesIt)
{
    goOnline(1098);
    ASSERT_TRUE(g_game.isActionAllowed());
    const ProtocolGamePtr session = g_game.getProtocolGame();
    EXPECT_EQ(g_game.connectedProtocol(), session);

    g_game.setDead(true);
    EXPECT_FALSE(g_game.isActionAllowed());
    g_game.setDead(false);
    EXPECT_TRUE(g_game.isActionAllowed());

    const LocalPlayerPtr player = g_game.getLocalPlayer();
    GameTestAccess::setLocalPlayer(nullptr);
    EXPECT_FALSE(g_game.isActionAllowed());
    GameTestAccess::setLocalPlayer(player);

    GameTestAccess::setProtocol(nullptr);
    EXPECT_FALSE(g_game.isActionAllowed());
    EXPECT_FALSE(g_game.connectedProtocol());

    // A protocol that never connected.
    GameTestAccess::setProtocol(ProtocolGame::create());
    EXPECT_FALSE(g_game.isActionAllowed());
    EXPECT_FALSE(g_game.connectedProtocol());

    GameTestAccess::setProtocol(session);
    EXPECT_TRUE(g_game.isActionAllowed());
    // Only the game start's combat modes reached the server.
    EXPECT_EQ(finish().size(), 1u);
    EXPECT_EQ(events(), std::vector<std::string>{});
}

TEST_F(ActionGateTest, ClosedOnceTheServerDropsTheConnection)
{
    setVersion(1098);
    // The drop waits until the test has seen the session online.
    std::atomic<bool> seenOnline{false};
    server.play({}, [&seenOnline](GameServerScript& s) {
        s.expectLogin(false);
        s.send(WireWriter().u8(0x17).u32(kPlayerId).u16(50).u8(0).u8(0).u8(0).u8(0x0F));
        s.expectFrame();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!seenOnline && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        s.drop();
    });
    login(server.port());
    const bool online = pollUntil([] { return g_game.isOnline(); });
    EXPECT_TRUE(g_game.isActionAllowed());
    seenOnline = true;
    ASSERT_TRUE(online);
    ASSERT_TRUE(pollUntil([] { return !g_game.getProtocolGame(); }));
    EXPECT_FALSE(g_game.isActionAllowed());
    EXPECT_FALSE(g_game.connectedProtocol());
    finishScript();
}
