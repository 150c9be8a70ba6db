// Auto-walk with the real asynchronous search, the real g_dispatcher and the manual clock: the
// requests, the answers, the retries after refused steps and the stop.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/world/autowalk.h"
#include "client/world/localplayer.h"
#include "pathfixture.h"

namespace worldtest {
namespace {

using Path = std::vector<Vsk::Direction>;

// The game's auto-walk and stop messages, recorded.
class WalkGame : public TileGame
{
public:
    using TileGame::TileGame;
    void autoWalk(const std::vector<Vsk::Direction>& directions, const Position& start) override
    {
        walks.push_back({directions, start});
    }
    void stop() override { ++stops; }

    struct Walk
    {
        Path directions;
        Position start;
    };
    std::vector<Walk> walks;
    int stops = 0;
};

// The local player as auto-walk sees it; cancelWalk does what the player's walk cancellation does
// about auto-walk.
class TestWalker : public AutoWalkPlayer, public std::enable_shared_from_this<TestWalker>
{
public:
    Position getServerPosition() const override { return serverPosition; }
    void lockWalk(uint16_t milliseconds) override { walkLock = std::max(walkLock, g_clock.millis() + milliseconds); }
    void onAutoWalkFail(uint8_t status) override { events.push_back("onAutoWalkFail " + std::to_string(status)); }
    std::shared_ptr<void> autoWalkOwner() override { return shared_from_this(); }

    void cancelWalk()
    {
        lockWalk(250);
        if (!autoWalk.retryAutoWalk())
            events.push_back("onCancelWalk");
    }

    Position serverPosition;
    int64_t walkLock = 0;
    std::vector<std::string> events;
    AutoWalk autoWalk{*this};
};

class AutoWalkTest : public PathTest
{
protected:
    void SetUp() override
    {
        PathTest::SetUp();
        m_walkGame->clientVersion = 1100;
        g_client.setGame(m_walkGame);
        m_walker->serverPosition = kFar;
        drawMinimap(kFar, "....");
    }
    void TearDown() override
    {
        m_walker.reset();
        PathTest::TearDown();
    }

    // Runs every search and every answer (and what they start in turn) to the end.
    static void settle()
    {
        for (int i = 0; i < 4; ++i) {
            g_threadPool.terminate();
            g_dispatcher.poll();
        }
    }
    void advance(int64_t millis)
    {
        m_clock.advance(millis);
        settle();
    }
    static Position east(int steps) { return {kFar.x + steps, kFar.y, kFar.z}; }

    std::shared_ptr<WalkGame> m_walkGame = std::make_shared<WalkGame>(m_log);
    std::shared_ptr<TestWalker> m_walker = std::make_shared<TestWalker>();
    AutoWalk& autoWalk() { return m_walker->autoWalk; }
};

TEST_F(AutoWalkTest, ToItsOwnPositionNothingHappens)
{
    EXPECT_TRUE(autoWalk().autoWalk(kFar));
    EXPECT_FALSE(autoWalk().isAutoWalking());
    EXPECT_EQ(m_walker->walkLock, 0);
    settle();
    EXPECT_TRUE(m_walkGame->walks.empty());
    EXPECT_TRUE(m_walker->events.empty());
}

TEST_F(AutoWalkTest, AFoundPathIsSentFromTheStart)
{
    EXPECT_TRUE(autoWalk().autoWalk(east(3)));
    EXPECT_TRUE(autoWalk().isAutoWalking());
    EXPECT_EQ(m_walker->walkLock, m_clock.millis() + 250);
    settle();
    ASSERT_EQ(m_walkGame->walks.size(), 1u);
    EXPECT_EQ(m_walkGame->walks[0].directions, (Path{Vsk::East, Vsk::East, Vsk::East}));
    EXPECT_EQ(m_walkGame->walks[0].start, kFar);
    EXPECT_TRUE(autoWalk().isAutoWalking()) << "until the player arrives";
}

TEST_F(AutoWalkTest, OnlyTheNewestRequestIsAnswered)
{
    autoWalk().autoWalk(east(3));
    autoWalk().autoWalk(east(2));
    settle();
    ASSERT_EQ(m_walkGame->walks.size(), 1u);
    EXPECT_EQ(m_walkGame->walks[0].directions, (Path{Vsk::East, Vsk::East}));

    // A stop between two requests for one destination: the answer from before the stop is dropped.
    autoWalk().autoWalk(east(3));
    autoWalk().stopAutoWalk();
    autoWalk().autoWalk(east(3));
    settle();
    EXPECT_EQ(m_walkGame->walks.size(), 2u);
    // The same destination asked again later walks again.
    autoWalk().autoWalk(east(3));
    settle();
    EXPECT_EQ(m_walkGame->walks.size(), 3u);

    // The game's reset drops what was asked before it.
    autoWalk().autoWalk(east(3));
    autoWalk().reset();
    settle();
    EXPECT_EQ(m_walkGame->walks.size(), 3u);
    EXPECT_FALSE(autoWalk().isAutoWalking());
}

TEST_F(AutoWalkTest, LongPathsAreCutTo127Steps)
{
    drawMinimap(kFar, std::string(201, '.'));
    autoWalk().autoWalk(east(200));
    settle();
    ASSERT_EQ(m_walkGame->walks.size(), 1u);
    EXPECT_EQ(m_walkGame->walks[0].directions, Path(127, Vsk::East));
}

TEST_F(AutoWalkTest, AMovedStartIsSearchedAgain)
{
    autoWalk().autoWalk(east(3));
    m_walker->serverPosition = east(1);
    settle();
    ASSERT_EQ(m_walkGame->walks.size(), 1u);
    EXPECT_EQ(m_walkGame->walks[0].start, east(1));
    EXPECT_EQ(m_walkGame->walks[0].directions, (Path{Vsk::East, Vsk::East}));
}

TEST_F(AutoWalkTest, RefusedStepsRetryFourTimesThenEnd)
{
    autoWalk().autoWalk(east(3));
    settle();
    ASSERT_EQ(m_walkGame->walks.size(), 1u);

    m_walker->cancelWalk();
    EXPECT_EQ(m_walkGame->stops, 1);
    EXPECT_EQ(autoWalk().getRetries(), 1);
    advance(199);
    EXPECT_EQ(m_walkGame->walks.size(), 1u) << "not before 200 ms";
    advance(1);
    EXPECT_EQ(m_walkGame->walks.size(), 2u);

    for (int i = 0; i < 3; ++i) {
        m_walker->cancelWalk();
        advance(200);
    }
    EXPECT_EQ(autoWalk().getRetries(), 4);
    EXPECT_EQ(m_walkGame->walks.size(), 5u);
    EXPECT_TRUE(m_walker->events.empty());
    m_walker->cancelWalk();
    EXPECT_EQ(m_walker->events, (std::vector<std::string>{"onCancelWalk"}));
    EXPECT_FALSE(autoWalk().isAutoWalking());
    EXPECT_EQ(m_walkGame->stops, 5);

    // A step the server makes ends the retry phase.
    autoWalk().resetRetries();
    autoWalk().autoWalk(east(3), true);
    settle();
    m_walker->cancelWalk();
    EXPECT_EQ(autoWalk().getRetries(), 1);
}

// The real player's cancellation of a refused step: while its auto-walk may retry, the step is
// retried 200 ms later and nothing is announced; past the retries the player turns, "onCancelWalk"
// is raised and the destination is dropped.
TEST_F(AutoWalkTest, ThePlayersRefusedStepsRetryItsAutoWalkBeforeCancellingIt)
{
    g_lua.registerScriptClass<Creature, Thing>();
    g_lua.registerScriptClass<LocalPlayer, Creature>();
    const auto player = std::make_shared<LocalPlayer>();
    player->setDirection(Vsk::South);
    player->setPosition(kFar);
    setGlobal("player", player);
    runLua("events = ''\n"
           "player.onCancelWalk = function(self, d) events = events .. 'cancel ' .. d .. ';' end");

    ASSERT_TRUE(player->autoWalk(east(3)));
    settle();
    ASSERT_EQ(m_walkGame->walks.size(), 1u);
    for (int retry = 1; retry <= 4; ++retry) {
        player->cancelWalk(Vsk::West);
        EXPECT_TRUE(player->isWalkLocked());
        EXPECT_TRUE(player->isAutoWalking()) << retry;
        advance(199);
        EXPECT_EQ(m_walkGame->walks.size(), static_cast<size_t>(retry)) << "not before 200 ms";
        advance(1);
        EXPECT_EQ(m_walkGame->walks.size(), static_cast<size_t>(retry + 1));
    }
    EXPECT_EQ(player->getDirection(), Vsk::South);
    EXPECT_EQ(luaGlobal("events"), "");

    player->cancelWalk(Vsk::West);
    EXPECT_FALSE(player->isAutoWalking());
    EXPECT_EQ(player->getDirection(), Vsk::West);
    EXPECT_EQ(luaGlobal("events"), "cancel 3;");
    advance(1000);
    EXPECT_EQ(m_walkGame->walks.size(), 5u) << "no retry after the destination was dropped";
}

TEST_F(AutoWalkTest, RefusalsFasterThanRetriesLeaveNoneBehind)
{
    autoWalk().autoWalk(east(3));
    settle();
    for (int i = 0; i < 5; ++i)
        m_walker->cancelWalk();
    EXPECT_EQ(m_walker->events, (std::vector<std::string>{"onCancelWalk"}));
    advance(1000);
    EXPECT_EQ(m_walkGame->walks.size(), 1u) << "the last scheduled retry went with the walk";
    EXPECT_FALSE(autoWalk().isAutoWalking());
}

TEST_F(AutoWalkTest, FailedSearchInARetryPhaseTriesAgain)
{
    autoWalk().autoWalk(east(3));
    settle();
    m_walker->cancelWalk();
    m_walker->cancelWalk();
    ASSERT_EQ(autoWalk().getRetries(), 2);
    setMinimap(east(3), {MinimapTile::kSeen | MinimapTile::kNotWalkable, 0, 10});
    advance(200);
    EXPECT_TRUE(m_walker->events.empty()) << "no failure event during a retry phase";
    EXPECT_TRUE(autoWalk().isAutoWalking());
    setMinimap(east(3), {MinimapTile::kSeen, 0, 10});
    advance(399);
    EXPECT_EQ(m_walkGame->walks.size(), 1u) << "100 × 2 + 200 ms";
    advance(1);
    EXPECT_EQ(m_walkGame->walks.size(), 2u);
    EXPECT_EQ(autoWalk().getRetries(), 2) << "the counter is left alone";
}

TEST_F(AutoWalkTest, StopCancelsAPendingRetry)
{
    autoWalk().autoWalk(east(3));
    settle();
    m_walker->cancelWalk();
    autoWalk().stopAutoWalk();
    advance(1000);
    EXPECT_EQ(m_walkGame->walks.size(), 1u);
    EXPECT_FALSE(autoWalk().isAutoWalking());
    EXPECT_FALSE(autoWalk().retryAutoWalk()) << "nothing to retry";
    EXPECT_EQ(m_walkGame->stops, 1);
}

TEST_F(AutoWalkTest, FailuresOutsideARetryPhaseEndTheWalk)
{
    setMinimap(east(3), {MinimapTile::kSeen | MinimapTile::kNotWalkable, 0, 10});
    autoWalk().autoWalk(east(3));
    settle();
    EXPECT_EQ(m_walker->events, (std::vector<std::string>{"onAutoWalkFail 4"}));
    EXPECT_FALSE(autoWalk().isAutoWalking());

    // Found, but the first step is unseen: an empty path.
    m_walker->events.clear();
    autoWalk().autoWalk({kFar.x, kFar.y + 2, 7});
    settle();
    EXPECT_EQ(m_walker->events, (std::vector<std::string>{"onAutoWalkFail 0"}));
    EXPECT_FALSE(autoWalk().isAutoWalking());
    EXPECT_TRUE(m_walkGame->walks.empty());
}

TEST_F(AutoWalkTest, APendingRetryOutlivesNoPlayer)
{
    autoWalk().autoWalk(east(3));
    settle();
    m_walker->cancelWalk();
    m_walker.reset();
    advance(1000);
    EXPECT_EQ(m_walkGame->walks.size(), 1u);
}

// The real local player: its walk cancellation retries while auto-walking, a server step ends the
// retry phase, and arriving stops auto-walking.
TEST_F(AutoWalkTest, TheLocalPlayerWalksRetriesAndArrivesThroughItsAutoWalk)
{
    const auto player = std::make_shared<LocalPlayer>();
    player->setPosition(kFar);
    EXPECT_TRUE(player->autoWalk(east(3)));
    EXPECT_TRUE(player->isAutoWalking());
    EXPECT_TRUE(player->isWalkLocked());
    settle();
    ASSERT_EQ(m_walkGame->walks.size(), 1u);
    EXPECT_EQ(m_walkGame->walks[0].start, kFar);

    // A refused step schedules a retry instead of ending the walk.
    player->cancelWalk();
    EXPECT_TRUE(player->isAutoWalking());
    advance(1000);
    EXPECT_EQ(m_walkGame->walks.size(), 2u) << "the retry searched and walked again";

    // Arriving where auto-walk was going ends it.
    player->onPositionChange(east(3), east(2));
    EXPECT_FALSE(player->isAutoWalking());
    player->resetAutoWalk();
    EXPECT_FALSE(player->retryAutoWalk());
}

} // namespace
} // namespace worldtest
