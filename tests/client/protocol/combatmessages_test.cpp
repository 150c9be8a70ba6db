// Combat, cooldown, walk and world messages: a table of (version, features, bytes) -> (bytes read,
// events), the target cancel against the attack sequence, the player's counters on an online session
// of the scripted server, and every message cut short.
#include <gtest/gtest.h>

#include "client/world/creature.h"
#include "support/gamesessionfixture.h"
#include "support/logmark.h"

using namespace sessiontest;

namespace {

// Feeds hand-built byte strings to the protocol dispatcher and compares the bytes read and the
// script events raised with expected values. Cases without a session attach an endpoint through
// prepare, dispatch, and detach it again. Cases that need a player go through goOnline, which
// leaves the server's script waiting on m_release, so a test can set up state before release lets
// the messages out. The Lua recorders append to the same list that events() returns and
// clearEvents() empties, so expected lists are exact and in order.
constexpr uint8_t kAttackSequence = 32;
constexpr uint8_t kPvpMode = 50;
constexpr uint8_t kUnjustified = 68;
constexpr uint8_t kU16Spells = 91;
constexpr uint8_t kModesWithoutFight = 136;

// The events of this family, recorded as the fixture records its own.
constexpr const char* kMoreEvents = R"lua(
for _, name in ipairs({ 'onSpellCooldown', 'onSpellGroupCooldown', 'onMultiUseCooldown',
    'onUnjustifiedPointsChange', 'onOpenPvpSituationsChange', 'onChangeWorldTime' }) do
  g_game[name] = function(...)
    local parts = {}
    for i = 1, select('#', ...) do
      local v = select(i, ...)
      if type(v) == 'table' then
        v = table.concat({ v.killsDay, v.killsDayRemaining, v.killsWeek, v.killsWeekRemaining, v.killsMonth,
                           v.killsMonthRemaining, v.skullTime }, ' ')
      end
      parts[#parts + 1] = tostring(v)
    end
    events[#events + 1] = name .. '(' .. table.concat(parts, ',') .. ')'
  end
end
)lua";

class CombatMessagesTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // The chunk assigns into the script's g_game as soon as it runs, so the base set-up has to
        // come first.
        run(kMoreEvents);
    }

    static ProtocolGamePtr prepare(uint16_t version, const std::vector<uint8_t>& features)
    {
        return attachEndpointAt(version, features);
    }

    // Logs in at 1098 with the features, goes online and leaves the server waiting for the test's
    // messages, which it sends when released.
    void goOnline(std::initializer_list<uint8_t> features, std::vector<Bytes> messages)
    {
        setVersion(1098, features);
        // The messages are moved into the script because it sends them after goOnline has
        // returned, when the parameter no longer exists.
        server.play({}, [this, messages = std::move(messages)](GameServerScript& s) {
            s.expectLogin(false);
            s.send(WireWriter().u8(0x17).u32(5).u16(50).u8(0).u8(0).u8(0).u8(0x0F));
            // The flag is the loop's only exit, so a test that calls goOnline must also call
            // release.
            while (!m_release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            for (const Bytes& m : messages)
                s.send(m);
            // Sent last, so its event shows that the messages before it were handled, including
            // those that raise nothing.
            s.send(WireWriter().u8(0xEF).u8(23).u8(59));
        });
        login(server.port());
        ASSERT_TRUE(pollUntil([] { return g_game.isOnline(); }));
        // Drops what going online raised; tests then see only the events of their own messages and
        // the marker.
        clearEvents();
    }

    // Lets the server send and waits for the closing world-time marker.
    void release()
    {
        m_release = true;
        ASSERT_TRUE(pollUntil([] {
            const auto all = events();
            return !all.empty() && all.back() == "onChangeWorldTime(23,59)";
        }));
        finishScript();
    }

    // Atomic because the test sets it while the server's script is reading it. GoogleTest builds a
    // new fixture for each test, so it starts false every time.
    std::atomic<bool> m_release{false};
};

struct Case
{
    const char* name;
    uint16_t version;
    std::vector<uint8_t> features;
    Bytes bytes;
    // Counts the opcode too: a bare 0xA3 is 1, and two 0xEF messages of three bytes are 6.
    int consumed;
    std::vector<std::string> events;
};

} // namespace

TEST_F(CombatMessagesTest, MessagesReadTheirFieldsAndRaiseTheirEvents)
{
    // Neighbouring rows differ in one version or feature, so a wrong condition shows up as a wrong
    // byte count. For 0xA3 the sequence adds four bytes and version 1530 another four: 1 + 4 + 4 =
    // 9. For 0xA7, feature 50 adds a fourth value, without which the PVP mode is reported as 0;
    // feature 136 removes the fight mode from the bytes, and the event reports 2. A safe-fight
    // byte other than 0, such as 7, reads as true.
    const std::vector<Case> cases = {
        {"0x9E at 1096 reads the trailer", 1096, {}, WireWriter().u8(0x9E).u8(3).u8(1).u8(2).u8(3).u8(9), 6, {}},
        {"0x9E at 1097 has none", 1097, {}, WireWriter().u8(0x9E).u8(3).u8(1).u8(2).u8(3), 5, {}},
        {"0xA3 plain", 1098, {}, WireWriter().u8(0xA3), 1, {}},
        {"0xA3 with sequence", 1098, {kAttackSequence}, WireWriter().u8(0xA3).u32(4), 5, {}},
        {"0xA3 at 1530 without sequence", 1530, {}, WireWriter().u8(0xA3).u32(0), 5, {}},
        {"0xA3 at 1530 with sequence", 1530, {kAttackSequence}, WireWriter().u8(0xA3).u32(4).u32(0), 9, {}},
        {"0xA4 u8 spell", 1098, {}, WireWriter().u8(0xA4).u8(200).u32(1500), 6, {"onSpellCooldown(200,1500)"}},
        {"0xA4 u16 spell", 1098, {kU16Spells}, WireWriter().u8(0xA4).u16(300).u32(70000), 7,
         {"onSpellCooldown(300,70000)"}},
        {"0xA5", 1098, {}, WireWriter().u8(0xA5).u8(2).u32(4294967295u), 6, {"onSpellGroupCooldown(2,4294967295)"}},
        {"0xA6", 1098, {}, WireWriter().u8(0xA6).u32(1000), 5, {"onMultiUseCooldown(1000)"}},
        {"0xA7 without 50", 1098, {}, WireWriter().u8(0xA7).u8(1).u8(1).u8(0), 4,
         {"onFightModeChange(1)", "onChaseModeChange(1)", "onSafeFightChange(false)", "onPVPModeChange(0)"}},
        {"0xA7 with 50", 1098, {kPvpMode}, WireWriter().u8(0xA7).u8(3).u8(0).u8(7).u8(2), 5,
         {"onFightModeChange(3)", "onChaseModeChange(0)", "onSafeFightChange(true)", "onPVPModeChange(2)"}},
        {"0xA7 with 136 keeps the fight mode", 1098, {kModesWithoutFight}, WireWriter().u8(0xA7).u8(1).u8(1).u8(3), 4,
         {"onFightModeChange(2)", "onChaseModeChange(1)", "onSafeFightChange(true)", "onPVPModeChange(3)"}},
        {"0xB7 offline stores nothing", 1098, {kUnjustified}, WireWriter().u8(0xB7).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(7),
         8, {}},
        {"0xB8 offline stores nothing", 1098, {}, WireWriter().u8(0xB8).u8(4), 2, {}},
        {"0xEF", 1098, {}, WireWriter().u8(0xEF).u8(12).u8(30), 3, {"onChangeWorldTime(12,30)"}},
        {"0xEF unchanged raises again", 1098, {}, WireWriter().u8(0xEF).u8(12).u8(30).u8(0xEF).u8(12).u8(30), 6,
         {"onChangeWorldTime(12,30)", "onChangeWorldTime(12,30)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The loop clears no events itself; the exact comparison below relies on each attachment
        // starting with an empty list.
        const ProtocolGamePtr protocol = prepare(c.version, c.features);
        const InputMessagePtr msg = message(c.bytes);
        protocol->dispatchMessage(msg);
        EXPECT_EQ(msg->getReadSize(), c.consumed);
        EXPECT_EQ(events(), c.events);
        detachEndpoint();
    }
    // The 0xB7 and 0xB8 rows carried values other than 0, so these defaults show that nothing was
    // stored without a session.
    EXPECT_EQ(g_game.getOpenPvpSituations(), 0);
    EXPECT_EQ(g_game.getUnjustifiedPoints(), UnjustifiedPoints{});
}

TEST_F(CombatMessagesTest, CancelTargetFollowsTheAttackSequence)
{
    std::vector<CreaturePtr> attacked;
    // Records each attack call and applies it to the game, so a cancel shows up both as a null
    // entry and as a cleared target. It holds the local vector by reference and may be called only
    // while this test runs.
    g_game.actionSeams().attack = [&](const CreaturePtr& creature) {
        attacked.push_back(creature);
        g_game.setAttackingCreature(creature);
    };
    auto target = std::make_shared<Creature>();
    // A new creature counts as removed until it appears, and a removed target would not be
    // cancelled.
    target->onAppear();
    ASSERT_FALSE(target->isRemoved());

    // No target: nothing is sent.
    ProtocolGamePtr protocol = prepare(1098, {});
    protocol->dispatchMessage(message(WireWriter().u8(0xA3)));
    EXPECT_TRUE(attacked.empty());

    // Without the sequence feature a live target is always cancelled.
    g_game.setAttackingCreature(target);
    // Setting the target can raise a change event of its own, which must not count towards the
    // single one expected below.
    clearEvents();
    protocol->dispatchMessage(message(WireWriter().u8(0xA3)));
    ASSERT_EQ(attacked.size(), 1u);
    EXPECT_EQ(attacked[0], nullptr);
    EXPECT_EQ(g_game.getAttackingCreature(), nullptr);
    ASSERT_EQ(events().size(), 1u);
    // rfind with start 0 matches only at the beginning, so this is a prefix test; the old
    // creature's printed form is left open.
    EXPECT_EQ(events()[0].rfind("onAttackingCreatureChange(nil,", 0), 0u) << events()[0];
    detachEndpoint();

    // With it, a stale sequence does nothing; the current one and 0 cancel.
    protocol = prepare(1098, {kAttackSequence});
    const uint32_t current = g_game.nextAttackSequence();
    g_game.setAttackingCreature(target);
    attacked.clear();
    // current + 7 differs from the number just handed out, so the cancel refers to another attack
    // and is ignored.
    protocol->dispatchMessage(message(WireWriter().u8(0xA3).u32(current + 7)));
    EXPECT_TRUE(attacked.empty());
    EXPECT_EQ(g_game.getAttackingCreature(), target);
    protocol->dispatchMessage(message(WireWriter().u8(0xA3).u32(current)));
    EXPECT_EQ(attacked.size(), 1u);
    EXPECT_EQ(g_game.getAttackingCreature(), nullptr);
    g_game.setAttackingCreature(target);
    protocol->dispatchMessage(message(WireWriter().u8(0xA3).u32(0)));
    // The list is not cleared between the two cancels, so the count runs on to 2 and must still be
    // 2 after the removed target below.
    EXPECT_EQ(attacked.size(), 2u);

    // A removed target (one that never appeared, or left the map) is left in place.
    const auto removed = std::make_shared<Creature>();
    ASSERT_TRUE(removed->isRemoved());
    g_game.setAttackingCreature(removed);
    protocol->dispatchMessage(message(WireWriter().u8(0xA3).u32(0)));
    EXPECT_EQ(attacked.size(), 2u);
    EXPECT_EQ(g_game.getAttackingCreature(), removed);
    // g_game outlives the test, so the target is taken back here.
    g_game.setAttackingCreature(nullptr);
    detachEndpoint();
}

TEST_F(CombatMessagesTest, UnjustifiedPointsAndPvpSituationsOnAnOnlineSession)
{
    const Bytes points = WireWriter().u8(0xB7).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(7);
    // Equal values in a row raise one event: five messages give three events, unlike 0xEF, which
    // raises on every repeat. The seven points all differ, so two swapped fields would be noticed.
    goOnline({kUnjustified}, {points, points, WireWriter().u8(0xB8).u8(3), WireWriter().u8(0xB8).u8(3),
                              WireWriter().u8(0xB8).u8(0)});
    release();
    EXPECT_EQ(events(), (std::vector<std::string>{"onUnjustifiedPointsChange(1 2 3 4 5 6 7)",
                                                  "onOpenPvpSituationsChange(3)", "onOpenPvpSituationsChange(0)",
                                                  "onChangeWorldTime(23,59)"}));
    EXPECT_EQ(g_game.getUnjustifiedPoints(), (UnjustifiedPoints{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(CombatMessagesTest, UnjustifiedPointsNeedTheFeatureAndALivePlayer)
{
    // The player is online and alive here, so the missing feature 68 is the only reason for the
    // points to stay at their defaults.
    goOnline({}, {WireWriter().u8(0xB7).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(7)});
    release();
    EXPECT_EQ(events(), (std::vector<std::string>{"onChangeWorldTime(23,59)"}));
    EXPECT_EQ(g_game.getUnjustifiedPoints(), UnjustifiedPoints{});
}

TEST_F(CombatMessagesTest, DeadPlayerGetsNoPvpSituations)
{
    goOnline({kUnjustified}, {WireWriter().u8(0xB8).u8(2), WireWriter().u8(0xB7).u8(1).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0)});
    // The server is still waiting, so the player is dead before either message arrives.
    g_game.setDead(true);
    release();
    EXPECT_EQ(events(), (std::vector<std::string>{"onChangeWorldTime(23,59)"}));
    EXPECT_EQ(g_game.getOpenPvpSituations(), 0);
}

TEST_F(CombatMessagesTest, CancelWalkTurnsThePlayerAndLocksWalking)
{
    goOnline({}, {WireWriter().u8(0xB5).u8(1), WireWriter().u8(0xB5).u8(9)});
    const LocalPlayerPtr player = g_game.getLocalPlayer();
    ASSERT_TRUE(player);
    g_lua.pushScriptObject(player);
    g_lua.setGlobal("player");
    // The handler is set on this player object before release, so both cancels find it.
    run("function player:onCancelWalk(direction) events[#events + 1] = 'onCancelWalk(' .. direction .. ')' end");
    release();
    EXPECT_EQ(events(), (std::vector<std::string>{"onCancelWalk(1)", "onCancelWalk(9)", "onChangeWorldTime(23,59)"}));
    // Direction 9 names no direction: the turn to 1 stays.
    EXPECT_EQ(player->getDirection(), 1);
    EXPECT_TRUE(player->isWalkLocked());
}

TEST_F(CombatMessagesTest, EveryMessageCutShortIsAParseErrorAndTheNextReadsNormally)
{
    // These are the full layouts for version 1530 with the features enabled below: 0xA3 carries
    // both numbers and 0xA4 a two-byte spell. Changing one side means changing the other.
    const std::vector<Bytes> messages = {
        WireWriter().u8(0x9E).u8(2).u8(1).u8(2),
        WireWriter().u8(0xA3).u32(1).u32(0),
        WireWriter().u8(0xA4).u16(1).u32(2),
        WireWriter().u8(0xA5).u8(1).u32(2),
        WireWriter().u8(0xA6).u32(2),
        WireWriter().u8(0xA7).u8(1).u8(1).u8(1).u8(1),
        WireWriter().u8(0xB5).u8(1),
        WireWriter().u8(0xB7).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(7),
        WireWriter().u8(0xB8).u8(1),
        WireWriter().u8(0xEF).u8(1).u8(2),
    };
    for (const Bytes& whole : messages) {
        // Starts at 1 so the opcode is present. The three bytes of 0xEF, for example, are cut to 1
        // and to 2.
        for (size_t length = 1; length < whole.size(); ++length) {
            SCOPED_TRACE(fmt::format("0x{:02X} cut to {}", whole[0], length));
            // Feature 68 is left out on purpose of the layout: 0xB7 reads its seven bytes with or
            // without it, so its cuts fail as well.
            const ProtocolGamePtr protocol = prepare(1530, {kAttackSequence, kU16Spells, kPvpMode});
            LogMark mark;
            const InputMessagePtr msg = message(Bytes(whole.begin(), whole.begin() + static_cast<long>(length)));
            protocol->dispatchMessage(msg);
            EXPECT_EQ(mark.count(Fw::LogError, "InputMessage eof reached"), 1);
            EXPECT_TRUE(events().empty());
            // 0xA7 cut to 4 bytes still holds a complete fight mode, so this holds only if the
            // handler reads every field before it applies the first.
            EXPECT_EQ(g_game.getFightMode(), Game::kDefaultFightMode);
            // The next message reads normally.
            const InputMessagePtr next = message(whole);
            protocol->dispatchMessage(next);
            EXPECT_EQ(next->getUnreadSize(), 0);
            detachEndpoint();
        }
    }
}
