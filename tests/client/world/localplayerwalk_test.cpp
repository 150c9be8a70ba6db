// The local player's walking ahead of the server: how many steps it may take, the pre-walk queue
// confirmed or dropped by the server, the correction timer, a creature stepping onto the predicted
// tile, and the refused directions. Every timer runs on the manual clock.
#include <algorithm>

#include "client/world/localplayer.h"
#include "mapfixture.h"

namespace worldtest {
namespace {

// Plays both sides of walking: the tests call preWalk as the player's input and walk or
// setPosition as the server's answer, then compare the queue of predicted positions, the locks and
// the script events. PlayerGame supplies the ping and the step limit as plain fields and records
// the response time the player reports, starting at -5 so that a reported 0 is noticed. The
// fixture installs it as the client's game before the player is created and placed. Timers fire
// only inside advance(), which moves the clock and then polls.
class PlayerGame : public TileGame
{
public:
    using TileGame::TileGame;
    int getPing() const override { return ping; }
    int getWalkMaxSteps() const override { return maxSteps; }
    void setWalkResponseTime(int millis) override { responseTime = millis; }
    int ping = -1;
    int maxSteps = 1;
    int responseTime = -5;
};

class LocalPlayerWalkTest : public MapTest
{
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        g_lua.registerScriptClass<Creature, Thing>();
        g_lua.registerScriptClass<LocalPlayer, Creature>();
        g_client.setGame(m_game2);
        m_game2->clientVersion = 1100;
        g_map.setCentralPosition(kHere);
        m_player = std::make_shared<LocalPlayer>();
        m_player->setCreatureId(1);
        Outfit outfit;
        outfit.setCategory(ThingCategoryCreature);
        outfit.setId(kCreatureLook);
        m_player->setOutfit(outfit);
        m_player->setHealthPercent(100);
        m_player->setSpeed(220);
        g_map.addThing(m_player, kHere);
        advance(0);
        setGlobal("player", m_player);
        runLua("events = ''\n"
               "player.onCancelWalk = function(self, d) events = events .. 'cancel ' .. d .. ';' end\n"
               "player.onWalkFinish = function(self) events = events .. 'finish;' end");
    }
    // With 0 it only polls, which runs work already queued, such as what placing a creature on the
    // map leaves behind.
    void advance(int ms)
    {
        m_clock.advance(ms);
        g_dispatcher.poll();
    }

    static constexpr Position kHere{100, 100, 7};
    std::shared_ptr<PlayerGame> m_game2 = std::make_shared<PlayerGame>(m_log);
    LocalPlayerPtr m_player;
};

TEST_F(LocalPlayerWalkTest, WalkMaxStepsCountsTheQueue)
{
    const int step = m_player->getStepDuration(false, Vsk::InvalidDirection);
    ASSERT_GT(step, 0);
    advance(step);
    EXPECT_TRUE(m_player->canWalk());
    ASSERT_TRUE(m_player->preWalk(Vsk::North));
    EXPECT_FALSE(m_player->canWalk()) << "mid-step";
    // The duration is asked for again instead of reusing step, because a queued step can change
    // the result; one more millisecond puts the time past its end.
    advance(m_player->getStepDuration(false, Vsk::InvalidDirection) + 1);
    // The correction may have dropped the queue meanwhile: keep a ping long enough for the test.
    EXPECT_TRUE(m_player->canWalk()) << "one queued step, its duration passed";

    advance(1000);
    ASSERT_FALSE(m_player->isPreWalking()) << "the correction dropped the unconfirmed step";
    // The correction waits for the ping or the step, whichever is longer, plus 100 ms: 900 + 100 =
    // 1000. Both steps thus stay queued while one step's duration passes.
    m_game2->ping = 900;
    m_player->preWalk(Vsk::North);
    m_player->preWalk(Vsk::North);
    advance(m_player->getStepDuration(false, Vsk::InvalidDirection) + 1);
    ASSERT_EQ(m_player->getPrewalkQueue().size(), 2u);
    EXPECT_FALSE(m_player->canWalk()) << "two queued steps are more than 1";

    m_game2->maxSteps = 0;
    EXPECT_FALSE(m_player->canWalk()) << "max steps 0: the prediction differs from the server position";
}

TEST_F(LocalPlayerWalkTest, ServerStepsConfirmOrDropThePredictions)
{
    m_game2->ping = 900;
    m_player->preWalk(Vsk::North);
    m_player->preWalk(Vsk::East);
    // Each prediction starts from the one before it: north of 100,100 is 100,99, and east of that
    // is 101,99. getPosition answers with the newest.
    EXPECT_EQ(m_player->getPrewalkQueue(), (std::deque<Position>{{100, 99, 7}, {101, 99, 7}}));
    EXPECT_EQ(m_player->getPosition(), Position(101, 99, 7));
    EXPECT_TRUE(m_player->isPreWalking());

    // The target equals the front of the queue, so this step was already shown and only leaves the
    // queue; no server walk starts.
    m_player->walk(kHere, Position(100, 99, 7));
    EXPECT_EQ(m_player->getPrewalkQueue(), (std::deque<Position>{{101, 99, 7}})) << "the oldest confirmed";
    EXPECT_FALSE(m_player->isServerWalking());

    // The front is now 101,99 and the server says 99,99. The remaining prediction is void, and the
    // step is walked as the server's.
    m_player->walk(Position(100, 99, 7), Position(99, 99, 7));
    EXPECT_TRUE(m_player->getPrewalkQueue().empty()) << "a step elsewhere drops every prediction";
    EXPECT_TRUE(m_player->isServerWalking());
    EXPECT_EQ(m_player->getLastStepFromPosition(), Position(100, 99, 7)) << "walked from the server's old position";
}

// Position changes find their handler on every raise: one given through the fields table (made by a
// plain field first) after a move without any, which the handler cache would remember, is called, new position
// first; the player's own pre-walk step raises it, and the server's move while that step is pending
// raises nothing.
TEST_F(LocalPlayerWalkTest, PositionChangesFindAHandlerGivenThroughTheFieldsTable)
{
    const auto creature = std::make_shared<Creature>();
    setGlobal("creature", creature);
    // These moves happen before any handler exists. If a missing handler were remembered from
    // here, the assignments through the fields table would go unnoticed, as they do not pass
    // through the object itself.
    creature->setPosition(Position(50, 50, 7));
    m_player->setPosition(Position(100, 101, 7));
    runLua("moves = ''\n"
           "local function record(self, new, old)\n"
           "  moves = moves .. self:getClassName() .. ' ' .. new.x .. ',' .. new.y .. '<' .. old.x .. ',' .. old.y .. ';'\n"
           "end\n"
           "creature.tag, player.tag = 1, 1\n"
           "creature:getFieldsTable().onPositionChange = record\n"
           "player:getFieldsTable().onPositionChange = record");

    creature->setPosition(Position(51, 50, 7));
    m_player->setPosition(kHere);
    EXPECT_EQ(luaGlobal("moves"), "Creature 51,50<50,50;LocalPlayer 100,100<100,101;");

    runLua("moves = ''");
    m_player->preWalk(Vsk::North);
    EXPECT_EQ(luaGlobal("moves"), "LocalPlayer 100,99<100,100;") << "the pre-walk step raises it";
    m_player->setPosition(Position(100, 98, 7));
    EXPECT_EQ(luaGlobal("moves"), "LocalPlayer 100,99<100,100;") << "nothing while the step is pending";
}

TEST_F(LocalPlayerWalkTest, CorrectionDelay)
{
    struct Case
    {
        uint16_t speed;
        int ping;
    };
    for (const Case& c : {Case{220, 40}, Case{80, 40}, Case{220, -1}}) {
        m_player->setSpeed(c.speed);
        m_game2->ping = c.ping;
        // Put back to -5 for each case, so the 0 expected below must come from this case's
        // correction.
        m_game2->responseTime = -5;
        m_player->preWalk(Vsk::South);
        // The step as the correction measured it, with the queued step counted.
        const int step = m_player->getStepDuration(false, Vsk::InvalidDirection);
        // A ping of -1 never wins, so the step decides. For example, a step of 300 with ping 40
        // gives 400 ms, and one of 950 is capped at 1000.
        const int delay = std::min(std::max(c.ping, step) + 100, 1000);
        advance(delay - 1);
        EXPECT_TRUE(m_player->isPreWalking()) << c.speed << " step " << step;
        advance(1);
        EXPECT_FALSE(m_player->isPreWalking()) << c.speed << " step " << step;
        EXPECT_EQ(m_game2->responseTime, 0);
        // The override returns the predicted position and Thing's version the server's; with the
        // queue dropped they agree again.
        EXPECT_EQ(m_player->getPosition(), m_player->Thing::getPosition());
        // Ends the step and lets leftover timers run out, so the next case starts from a standing
        // player.
        m_player->stopWalk();
        advance(2000);
    }
}

TEST_F(LocalPlayerWalkTest, ACreatureOnThePredictedTileCancelsTheStep)
{
    // Holds the correction back for 1000 ms. The loop below covers at most 40 × 16 = 640 ms, so
    // the cancelled step cannot be the correction's doing.
    m_game2->ping = 900;
    auto other = creature(2);
    other->setSpeed(220);
    g_map.addThing(other, Position(100, 98, 7));
    advance(0);
    m_player->preWalk(Vsk::North);
    other->walk(Position(100, 98, 7), Position(100, 99, 7));
    other->setPosition(Position(100, 99, 7));
    // Stops at the first event, so the lock has barely begun when it is checked.
    for (int i = 0; i < 40 && luaGlobal("events").empty(); ++i)
        advance(16);
    // The step finishes before it is cancelled. The 8 handed to the script is no direction:
    // preWalk refuses that value.
    EXPECT_EQ(luaGlobal("events"), "finish;cancel 8;");
    EXPECT_FALSE(m_player->isWalking()) << "the step was ended";
    EXPECT_TRUE(m_player->isWalkLocked());
    advance(250);
    EXPECT_FALSE(m_player->isWalkLocked()) << "locked for 250 ms";
}

TEST_F(LocalPlayerWalkTest, LocksAndRefusedDirections)
{
    m_player->lockWalk(300);
    // Ends at 100 ms, before the first lock's 300, and must not shorten it; the check at 200 ms
    // lies between the two.
    m_player->lockWalk(100);
    advance(200);
    EXPECT_TRUE(m_player->isWalkLocked()) << "the later time stays";
    EXPECT_FALSE(m_player->canWalk());
    m_player->unlockWalk();
    EXPECT_FALSE(m_player->isWalkLocked());

    for (uint8_t bad : {uint8_t(8), uint8_t(9), uint8_t(255)}) {
        LogMark mark;
        EXPECT_FALSE(m_player->preWalk(bad));
        // Cast to int because a uint8_t would be printed as a character.
        EXPECT_EQ(mark.count(Fw::LogError, "invalid direction"), 1) << int(bad);
    }
    EXPECT_FALSE(m_player->isPreWalking());

    m_player->setHealthPercent(0);
    EXPECT_FALSE(m_player->canWalk(true)) << "the dead do not walk";
}

} // namespace
} // namespace worldtest
