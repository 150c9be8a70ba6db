// Session and login messages as one table of (version, features, bytes) -> (bytes read, events), and
// the same messages cut short.
#include <gtest/gtest.h>

#include "client/world/speedformula.h"
#include "support/gamesessionfixture.h"
#include "support/logmark.h"

using namespace sessiontest;

namespace {

class SessionMessagesTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        run("extended = {}");
    }

    // A session endpoint with a local player, at the version with the features.
    ProtocolGamePtr prepare(uint16_t version, const std::vector<uint8_t>& features)
    {
        // Both versions pass through 0, so two cases in a row with the same version still cause a
        // change each time. Features are enabled afterwards, on top of what the version change
        // leaves.
        g_game.setProtocolVersion(0);
        g_game.setClientVersion(0);
        g_game.setProtocolVersion(version);
        g_game.setClientVersion(version);
        for (const uint8_t feature : features)
            g_game.enableFeature(feature);
        // Every call makes a new endpoint and a new player, so nothing a message wrote to the
        // previous ones carries over.
        auto protocol = attachEndpoint();
        player = std::make_shared<LocalPlayer>();
        ProtocolGameTestAccess::setLocalPlayer(*protocol, player);
        g_lua.pushScriptObject(protocol);
        g_lua.setGlobal("protocol");
        // The handler is set on this endpoint's own object, so it has to be installed again for
        // each one. It appends to the same events table in the same text form as the other events,
        // which lets a case compare them in one list.
        run("function protocol:onExtendedOpcode(opcode, buffer) "
            "events[#events + 1] = 'onExtendedOpcode(' .. opcode .. ',' .. buffer .. ')' end");
        // Anything recorded during the set-up is dropped, so a test sees only the events of its
        // own messages.
        clearEvents();
        return protocol;
    }

    // Kept by the fixture so that a test can check what a message changed on the player; prepare
    // replaces it.
    LocalPlayerPtr player;
};

// One row of the table: the endpoint's set-up, the bytes to dispatch, and the exact outcome.
struct Case
{
    const char* name;
    uint16_t version;
    std::vector<uint8_t> features;
    Bytes bytes;
    // Counts the opcode byte too: 0x0A with a u32, a u16 and a u8 is 1 + 4 + 2 + 1 = 8.
    int consumed;
    std::vector<std::string> events;
};

// The part of the login message common to the versions tested, 1 + 4 + 2 = 7 bytes. The tail holds
// what depends on version and features: nothing at 1053 without the bug report byte, one skipped
// byte at 1054, and at 1058 the bug report byte plus two skipped ones.
Bytes loginMessage(std::initializer_list<uint8_t> tail = {})
{
    WireWriter w;
    w.u8(0x17).u32(0x10203040).u16(75);
    for (const uint8_t b : tail)
        w.u8(b);
    return w;
}

} // namespace

TEST_F(SessionMessagesTest, MessagesReadTheirFieldsAndRaiseTheirEvents)
{
    // Decides how 0x0A is read: without this feature it is a full login message, with it a single
    // byte that raises onPendingGame.
    constexpr uint8_t f35 = Vsk::GameEnterGameOnlyOnEnter;
    // Versions next to a format change are paired to pin the boundary. GM actions take 32 bytes at
    // 839, 23 at 845 and 20 at 860, while at 1200 a string is read and no event raised. After a
    // login error, 1523 swallows one more byte if there is one, even when it is 0x18. The store
    // login at 1281 adds up as 10 for the login, 10 for the string, 2 for the u16 and 2 single
    // bytes, 24 in all. A scaled double takes 5 bytes, so the speed formula login is 7 + 15 + 1 =
    // 23.
    std::vector<Case> cases = {
        {"0x0A as login without 35", 1053, {}, WireWriter().u8(0x0A).u32(9).u16(40).u8(1), 8, {"onLogin()"}},
        {"0x0A pending with 35", 1053, {f35}, WireWriter().u8(0x0A), 1, {"onPendingGame()"}},
        {"login, no bug byte, 1053", 1053, {Vsk::GameNoBugReport}, loginMessage(), 7, {"onLogin()"}},
        {"login 1054 skips a byte", 1054, {Vsk::GameNoBugReport}, loginMessage({9}), 8, {"onLogin()"}},
        {"login 1058 reads two", 1058, {}, loginMessage({1, 9, 9}), 10, {"onLogin()"}},
        {"login with store and tournament at 1281", 1281, {Vsk::GameIngameStore, Vsk::GameTournamentPackets, f35},
         WireWriter().bytes(loginMessage({1, 9, 9})).string("http://s").u16(25).u8(1).u8(7), 24,
         {"onStoreInit(http://s,25)", "onLogin()"}},
        {"login with speed formula", 1053, {Vsk::GameNewSpeedLaw},
         WireWriter().bytes(loginMessage()).doubleValue(3, 857360).doubleValue(3, 261290).doubleValue(3, -4795001).u8(0), 23,
         {"onLogin()"}},
        {"GM actions 839", 839, {}, WireWriter().u8(0x0B).zeros(31).u8(1), 33,
         {"onGMActions({0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1})"}},
        {"GM actions 845", 845, {}, WireWriter().u8(0x0B).zeros(22).u8(1), 24,
         {"onGMActions({0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1})"}},
        {"GM actions 860", 860, {}, WireWriter().u8(0x0B).u8(5).zeros(19), 21,
         {"onGMActions({5,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0})"}},
        {"GM actions 1200 string", 1200, {}, WireWriter().u8(0x0B).string("abc"), 6, {}},
        {"enter game", 1098, {f35}, WireWriter().u8(0x0F), 1, {"onEnterGame()", "onGameStart()"}},
        {"update needed", 1098, {}, WireWriter().u8(0x11).string("1.2"), 6, {"onUpdateNeeded(1.2)"}},
        {"login error 1522", 1522, {}, WireWriter().u8(0x14).string("no").u8(0x18).u8(1), 7,
         {"onLoginError(no)", "onSessionEnd(1)"}},
        {"login error 1523 with byte", 1523, {}, WireWriter().u8(0x14).string("no").u8(0x18).u8(0x18).u8(2), 8,
         {"onLoginError(no)", "onSessionEnd(2)"}},
        {"login error 1523 without byte", 1523, {}, WireWriter().u8(0x14).string("no"), 5, {"onLoginError(no)"}},
        {"login advice", 1098, {}, WireWriter().u8(0x15).string("hi"), 5, {"onLoginAdvice(hi)"}},
        {"login wait", 1098, {}, WireWriter().u8(0x16).string("w").u8(12), 5, {"onLoginWait(w,12)"}},
        {"session end", 1098, {}, WireWriter().u8(0x18).u8(3), 2, {"onSessionEnd(3)"}},
        {"0x19 drops two", 1098, {}, WireWriter().u8(0x19).u8(1).u8(2), 3, {}},
        {"report bugs", 1098, {}, WireWriter().u8(0x1A).u8(1), 2, {}},
        {"ping with 24", 1098, {Vsk::GameClientPing}, WireWriter().u8(0x1D), 1, {"onPing()"}},
        {"ping without 24", 1098, {}, WireWriter().u8(0x1E), 1, {"onPing()"}},
        {"ping back without 24", 1098, {}, WireWriter().u8(0x1D), 1, {}},
        {"death type 1 with penalty feature", 1098, {Vsk::GameDeathType, Vsk::GamePenalityOnDeath},
         WireWriter().u8(0x28).u8(1), 2, {"onDeath(1,100)"}},
        {"death type 0 with penalty", 1098, {Vsk::GameDeathType, Vsk::GamePenalityOnDeath},
         WireWriter().u8(0x28).u8(0).u8(40), 3, {"onDeath(0,40)"}},
        {"death at 1281", 1281, {f35}, WireWriter().u8(0x28).u8(0), 2, {"onDeath(0,100)"}},
        {"extended opcode 0", 1098, {}, WireWriter().u8(0x32).u8(0).string("any"), 7, {}},
        {"extended opcode 1", 1098, {}, WireWriter().u8(0x32).u8(1).string("buf"), 7, {"onExtendedOpcode(1,buf)"}},
        {"server error", 1098, {f35}, WireWriter().u8(0xED).u8(4).string("bad"), 7, {"onServerError(4,bad)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProtocolGamePtr protocol = prepare(c.version, c.features);
        const InputMessagePtr msg = message(c.bytes);
        protocol->dispatchMessage(msg);
        // The read size is checked apart from the events, because several messages raise none and
        // a wrong length would otherwise go unnoticed.
        EXPECT_EQ(msg->getReadSize(), c.consumed);
        EXPECT_EQ(events(), c.events);
        // g_game is shared by all the rows, and some of them log in, start the game or kill the
        // player. The endpoint is detached and the session state reset so that the next row does
        // not inherit this.
        GameTestAccess::setProtocol(nullptr);
        g_game.resetSessionState();
    }
}

// Checks the state left behind rather than the events. Messages follow one another on the same
// endpoint until a different version or feature set is needed.
TEST_F(SessionMessagesTest, MessagesChangeTheSession)
{
    ProtocolGamePtr protocol = prepare(1053, {});
    protocol->dispatchMessage(message(WireWriter().u8(0x17).u32(77).u16(40).u8(1)));
    EXPECT_EQ(player->getId(), 77u);
    EXPECT_EQ(g_game.getServerBeat(), 40);
    EXPECT_TRUE(g_game.canReportBugs());

    // At 1053 the message has 20 action bytes. Only the first and last are set, so a list that is
    // shifted or too short fails the comparison.
    protocol->dispatchMessage(message(WireWriter().u8(0x0B).u8(3).zeros(18).u8(9)));
    const std::vector<uint8_t> expected = [] {
        std::vector<uint8_t> v(20, 0);
        v[0] = 3;
        v[19] = 9;
        return v;
    }();
    EXPECT_EQ(g_game.getGMActions(), expected);
    EXPECT_EQ(events().back(), "onGMActions({3,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,9})");

    // From 1200 the string changes nothing.
    protocol = prepare(1200, {});
    // A preset value tells "left alone" from "cleared": had the string emptied the list, the check
    // below would fail.
    g_game.setGMActions({1, 2});
    protocol->dispatchMessage(message(WireWriter().u8(0x0B).string("x")));
    EXPECT_EQ(g_game.getGMActions(), (std::vector<uint8_t>{1, 2}));

    protocol->dispatchMessage(message(WireWriter().u8(0x1A).u8(0)));
    EXPECT_FALSE(g_game.canReportBugs());

    // Checked before and after, so that the switch can only come from the message between:
    // extended opcode 0 turns the extended opcodes on and raises no event for its buffer.
    EXPECT_FALSE(protocol->isExtendedOpcodesEnabled());
    protocol->dispatchMessage(message(WireWriter().u8(0x32).u8(0).string("")));
    EXPECT_TRUE(protocol->isExtendedOpcodesEnabled());

    // No death features were passed to prepare, so the opcode alone is a whole message.
    protocol->dispatchMessage(message(WireWriter().u8(0x28)));
    EXPECT_TRUE(g_game.isDead());

    // GameNoBugReport removes the trailing byte, so the message ends with the third double.
    protocol = prepare(1053, {Vsk::GameNewSpeedLaw, Vsk::GameNoBugReport});
    protocol->dispatchMessage(
        message(WireWriter().bytes(loginMessage()).doubleValue(3, 857360).doubleValue(3, 261290).doubleValue(3, -4795001)));
    // Each double is sent as a number of decimals and a scaled integer: 3 and 857360 give 857360 /
    // 1000 = 857.36. The third value is negative, which checks that the sign survives.
    EXPECT_DOUBLE_EQ(SpeedFormula::a, 857.36);
    EXPECT_DOUBLE_EQ(SpeedFormula::b, 261.29);
    EXPECT_DOUBLE_EQ(SpeedFormula::c, -4795.001);
    // These values belong to no object of the fixture and would outlive the test, so they are set
    // back by hand.
    SpeedFormula::a = SpeedFormula::b = SpeedFormula::c = 0;
}

TEST_F(SessionMessagesTest, MessagesWithoutALocalPlayerLogAndGoOn)
{
    ProtocolGamePtr protocol = prepare(1053, {});
    // prepare has just attached a player; it is taken away again to get a session without one.
    ProtocolGameTestAccess::setLocalPlayer(*protocol, nullptr);
    LogMark mark;
    // Four messages in one buffer: 0x17, 0x1B, 0x28 and the session end. The last is reached only
    // if each one before it still reads all its bytes without a player. The three expected
    // warnings match the three messages ahead of the session end.
    const InputMessagePtr msg =
        message(WireWriter().u8(0x17).u32(77).u16(40).u8(1).u8(0x1B).u8(0x28).u8(0x18).u8(5));
    protocol->dispatchMessage(msg);
    EXPECT_EQ(msg->getUnreadSize(), 0);
    EXPECT_EQ(events(), (std::vector<std::string>{"onLogin()", "onDeath(0,100)", "onSessionEnd(5)"}));
    EXPECT_EQ(mark.count(Fw::LogWarning, "without a local player"), 3);
}

TEST_F(SessionMessagesTest, EveryMessageCutOneByteShortIsAParseErrorWithoutReadingPast)
{
    // Each message ends in a byte its handler needs, so losing it must fail. That is why 0x28 has
    // type 0, which is followed by a penalty byte, where type 1 would already be complete after
    // the type.
    const std::vector<Bytes> messages = {
        WireWriter().u8(0x17).u32(9).u16(40).u8(1),
        WireWriter().u8(0x0B).zeros(32),
        WireWriter().u8(0x11).string("x"),
        WireWriter().u8(0x14).string("x"),
        WireWriter().u8(0x15).string("x"),
        WireWriter().u8(0x16).string("x").u8(1),
        WireWriter().u8(0x18).u8(1),
        WireWriter().u8(0x19).u8(1).u8(2),
        WireWriter().u8(0x1A).u8(1),
        WireWriter().u8(0x1F).u32(1).u8(2),
        WireWriter().u8(0x28).u8(0).u8(2),
        WireWriter().u8(0x32).u8(1).string("x"),
        WireWriter().u8(0xED).u8(1).string("x"),
    };
    for (const Bytes& whole : messages) {
        SCOPED_TRACE(fmt::format("0x{:02X}", whole[0]));
        // One set-up serves all the messages: 839 gives 0x0B its 32 action bytes, and the death
        // features make 0x28 read a type and a penalty.
        const ProtocolGamePtr protocol = prepare(839, {Vsk::GameDeathType, Vsk::GamePenalityOnDeath,
                                                       Vsk::GameChallengeOnLogin, Vsk::GameEnterGameOnlyOnEnter});
        LogMark mark;
        // For a message ending in the string "x", the cut leaves a length of 1 with no character
        // behind it.
        const Bytes cut(whole.begin(), whole.end() - 1);
        const InputMessagePtr msg = message(cut);
        protocol->dispatchMessage(msg);
        // The reader must stop within the bytes it was given, report the end once, and raise no
        // event from a half-read message.
        EXPECT_LE(msg->getReadSize(), static_cast<int>(cut.size()));
        EXPECT_EQ(mark.count(Fw::LogError, "InputMessage eof reached"), 1);
        EXPECT_TRUE(events().empty());
        GameTestAccess::setProtocol(nullptr);
    }
}

TEST_F(SessionMessagesTest, FirstMessageChecks)
{
    // sizeCheck turns the feature on, and dispatched says whether the message is expected to get
    // past the check.
    struct FirstCase
    {
        const char* name;
        uint16_t version;
        bool sizeCheck;
        Bytes bytes;
        bool dispatched;
    };
    // With the size check, the leading u16 must equal the bytes after it: 2 matches 0x18 and 1,
    // while 5 does not, and a single byte cannot hold the size at all. At 1405 one byte is skipped
    // whatever its value, even with the feature on, so only an empty message fails there.
    const FirstCase cases[] = {
        {"empty first message at 1405", 1405, false, {}, false},
        {"1405 skips one byte", 1405, false, WireWriter().u8(0x07).u8(0x18).u8(1), true},
        {"size check matches", 1098, true, WireWriter().u16(2).u8(0x18).u8(1), true},
        {"size check mismatch", 1098, true, WireWriter().u16(5).u8(0x18).u8(1), false},
        {"too short for the size check", 1098, true, WireWriter().u8(1), false},
        {"1405 makes no size check", 1405, true, WireWriter().u8(0).u8(0x18).u8(1), true},
    };
    for (const FirstCase& c : cases) {
        SCOPED_TRACE(c.name);
        // This pointer keeps the endpoint alive after g_game has let go of it, so the counter can
        // still be read when a check fails.
        const ProtocolGamePtr protocol =
            prepare(c.version, c.sizeCheck ? std::vector<uint8_t>{Vsk::GameMessageSizeCheck} : std::vector<uint8_t>{});
        LogMark mark;
        // Goes through receive rather than dispatchMessage, since the check on the first message
        // happens before dispatch.
        ProtocolGameTestAccess::receive(*protocol, message(c.bytes));
        // A first message that fails its check ends the session as a lost connection does.
        if (c.dispatched)
            EXPECT_EQ(events().size(), 1u);
        else
            EXPECT_EQ(events(), std::vector<std::string>{"onConnectionError(Bad message," +
                                                         std::to_string(Protocol::badMessageError().value()) + ")"});
        EXPECT_EQ(g_game.getProtocolGame() == nullptr, !c.dispatched);
        EXPECT_EQ(mark.count(Fw::LogError, "invalid message size"), c.dispatched ? 0 : 1);
        // A rejected message is counted as received too.
        EXPECT_EQ(protocol->getReceivedMessages(), 1u);
        // Only the first message is checked.
        if (c.dispatched) {
            clearEvents();
            // This message has neither a size nor a byte to skip. If the check ran again, 0x18
            // would be lost as the skipped byte or taken as part of a size that does not match,
            // and the event would not appear.
            ProtocolGameTestAccess::receive(*protocol, message(WireWriter().u8(0x18).u8(2)));
            EXPECT_EQ(events(), std::vector<std::string>{"onSessionEnd(2)"});
        }
        GameTestAccess::setProtocol(nullptr);
    }
}
