// Attack, follow and cancelling both, decoded by the scripted game server, with the change events in
// the order they are raised.
#include <gtest/gtest.h>

#include "client/world/creature.h"
#include "onlinesession.h"

using namespace actiontest;

namespace {

// The change events with creatures shown by id.
constexpr const char* kCombatRecorder = R"lua(
local function who(c) if c == nil then return 'nil' end return tostring(c:getId()) end
function g_game.onAttackingCreatureChange(c, p) events[#events + 1] = 'attack(' .. who(c) .. ',' .. who(p) .. ')' end
function g_game.onFollowingCreatureChange(c, p) events[#events + 1] = 'follow(' .. who(c) .. ',' .. who(p) .. ')' end
function g_game.onCancelAttackAndFollow() events[#events + 1] = 'cancel()' end
)lua";

class CombatTest : public OnlineSessionTest
{
protected:
    void goOnlineWithCombatEvents(uint16_t version, std::initializer_list<uint8_t> features = {})
    {
        g_lua.bindScriptMethod<Creature>("getId", &Creature::getId);
        goOnline(version, features);
        run(kCombatRecorder);
    }

    // A creature that has appeared on the map (a creature not on it counts as removed).
    static CreaturePtr creature(uint32_t id)
    {
        auto c = std::make_shared<Creature>();
        c->setCreatureId(id);
        c->onAppear();
        return c;
    }
};

Bytes u32Message(uint8_t opcode, uint32_t id) { return WireWriter().u8(opcode).u32(id); }
Bytes u32Message(uint8_t opcode, uint32_t id, uint32_t sequence) { return WireWriter().u8(opcode).u32(id).u32(sequence); }

} // namespace

TEST_F(CombatTest, AttackingTheCurrentTargetCancelsIt)
{
    goOnlineWithCombatEvents(1098);
    const CreaturePtr rat = creature(0x10);
    g_game.attack(rat);
    g_game.attack(rat);
    g_game.attack(nullptr);
    EXPECT_EQ(finishAfterStart(), (std::vector<Bytes>{u32Message(0xA1, 0x10), u32Message(0xA1, 0), u32Message(0xA1, 0)}));
    EXPECT_EQ(events(), (std::vector<std::string>{"attack(16,nil)", "attack(nil,16)"}));
    EXPECT_FALSE(g_game.getAttackingCreature());
}

TEST_F(CombatTest, AttackingWhileFollowingCancelsTheFollowFirst)
{
    goOnlineWithCombatEvents(1098);
    const CreaturePtr rat = creature(0x10);
    const CreaturePtr wolf = creature(0x20);
    g_game.follow(rat);
    g_game.attack(wolf);
    g_game.follow(rat);
    EXPECT_EQ(finishAfterStart(), (std::vector<Bytes>{u32Message(0xA2, 0x10), u32Message(0xA2, 0), u32Message(0xA1, 0x20),
                                                      u32Message(0xA1, 0), u32Message(0xA2, 0x10)}));
    EXPECT_EQ(events(), (std::vector<std::string>{"follow(16,nil)", "follow(nil,16)", "attack(32,nil)", "attack(nil,32)",
                                                  "follow(16,nil)"}));
}

TEST_F(CombatTest, TheLocalPlayerIsNoTarget)
{
    goOnlineWithCombatEvents(1098);
    g_game.attack(g_game.getLocalPlayer());
    g_game.follow(g_game.getLocalPlayer());
    EXPECT_EQ(finishAfterStart(), std::vector<Bytes>{});
    EXPECT_EQ(events(), std::vector<std::string>{});
}

TEST_F(CombatTest, SequenceCountsUpBelowProtocol963)
{
    goOnlineWithCombatEvents(962, {Vsk::GameAttackSequence});
    const uint32_t start = g_game.getAttackSequence();
    g_game.attack(creature(0x10));
    g_game.follow(creature(0x20));
    g_game.attack(nullptr);
    const std::vector<Bytes> frames = finishAfterStart();
    EXPECT_EQ(frames, (std::vector<Bytes>{u32Message(0xA1, 0x10, start + 1), u32Message(0xA1, 0, start + 2),
                                          u32Message(0xA2, 0x20, start + 3), u32Message(0xA1, 0, start + 4)}));
}

TEST_F(CombatTest, SequenceTakesTheTargetsIdFromProtocol963)
{
    goOnlineWithCombatEvents(963, {Vsk::GameAttackSequence});
    g_game.attack(creature(0x10));
    g_game.follow(creature(0x20));
    g_game.follow(nullptr);
    EXPECT_EQ(finishAfterStart(),
              (std::vector<Bytes>{u32Message(0xA1, 0x10, 0x10), u32Message(0xA1, 0, 0x10), u32Message(0xA2, 0x20, 0x20),
                                  u32Message(0xA2, 0, 0x20)}));
}

TEST_F(CombatTest, CancelBothSendsThenRaises)
{
    goOnlineWithCombatEvents(1098);
    g_game.attack(creature(0x10));
    clearEvents();
    g_game.cancelAttackAndFollow();
    EXPECT_EQ(finishAfterStart(), (std::vector<Bytes>{u32Message(0xA1, 0x10), {0xBE}}));
    EXPECT_EQ(events(), (std::vector<std::string>{"attack(nil,16)", "cancel()"}));
}

TEST_F(CombatTest, TheSessionsCancelsGoThroughAttackAndFollow)
{
    goOnlineWithCombatEvents(1098);
    g_game.attack(creature(0x10));
    g_game.cancelAttack();
    g_game.cancelFollow();
    EXPECT_EQ(finishAfterStart(), (std::vector<Bytes>{u32Message(0xA1, 0x10), u32Message(0xA1, 0), u32Message(0xA2, 0)}));
}

// A handler that logs out inside the action: the message is not sent on a protocol that went away.
TEST_F(CombatTest, ALogoutInsideTheFollowCancelSendsNothingAfterIt)
{
    goOnlineWithCombatEvents(1098);
    g_game.follow(creature(0x10));
    run("function g_game.onFollowingCreatureChange(c, p) g_logout() end");
    lua_pushcfunction(g_lua.getState(), [](lua_State*) -> int {
        g_game.forceLogout();
        return 0;
    });
    g_lua.setGlobal("g_logout");
    g_game.attack(creature(0x20));
    EXPECT_FALSE(g_game.isOnline());
    EXPECT_FALSE(g_game.getProtocolGame());
    // The follow cancel's own message and the attack never went out.
    finishScript();
    EXPECT_EQ(frames(), (std::vector<Bytes>{{0xA0, 0x02, 0x00, 0x01}, u32Message(0xA2, 0x10)}));
}

// A creature that disappeared from the map but is still set is left in place by the other side's
// cancel and by cancelling both. (Its disappearance cancels a target set before it, so these are set
// after it.)
TEST_F(CombatTest, ARemovedCreatureIsLeftInPlace)
{
    goOnlineWithCombatEvents(1098);
    const CreaturePtr rat = creature(0x10);
    const CreaturePtr wolf = creature(0x20);
    rat->onDisappear();
    wolf->onDisappear();
    pollOnce();
    ASSERT_TRUE(rat->isRemoved());
    ASSERT_TRUE(wolf->isRemoved());
    g_game.follow(rat);
    clearEvents();
    g_game.attack(wolf);
    EXPECT_EQ(g_game.getFollowingCreature(), rat);
    g_game.cancelAttackAndFollow();
    EXPECT_EQ(g_game.getFollowingCreature(), rat);
    EXPECT_EQ(g_game.getAttackingCreature(), wolf);
    // Attacking the follow target while the attacked one is gone: no attack cancel goes out.
    clearEvents();
    g_game.follow(nullptr);
    g_game.attack(rat);
    EXPECT_EQ(finishAfterStart(), (std::vector<Bytes>{u32Message(0xA2, 0x10), u32Message(0xA1, 0x20), {0xBE},
                                                      u32Message(0xA2, 0), u32Message(0xA1, 0x10)}));
    EXPECT_EQ(events(), (std::vector<std::string>{"follow(nil,16)", "attack(16,32)"}));
}

// The attacked creature leaving the map ends the attack, as the player's cancel does; so does the
// followed one's.
TEST_F(CombatTest, ATargetThatDisappearsIsCancelled)
{
    goOnlineWithCombatEvents(1098);
    const CreaturePtr rat = creature(0x10);
    const CreaturePtr wolf = creature(0x20);
    g_game.attack(wolf);
    wolf->onDisappear();
    pollOnce();
    EXPECT_FALSE(g_game.getAttackingCreature());
    g_game.follow(rat);
    rat->onDisappear();
    pollOnce();
    EXPECT_FALSE(g_game.getFollowingCreature());
    EXPECT_EQ(finishAfterStart(), (std::vector<Bytes>{u32Message(0xA1, 0x20), u32Message(0xA1, 0),
                                                      u32Message(0xA2, 0x10), u32Message(0xA2, 0)}));
}

TEST_F(CombatTest, AClosedGateStopsCombatActions)
{
    goOnlineWithCombatEvents(1098);
    g_game.setDead(true);
    g_game.attack(creature(0x10));
    g_game.follow(creature(0x10));
    g_game.cancelAttackAndFollow();
    g_game.setDead(false);
    EXPECT_EQ(finishAfterStart(), std::vector<Bytes>{});
    EXPECT_EQ(events(), std::vector<std::string>{});
}
