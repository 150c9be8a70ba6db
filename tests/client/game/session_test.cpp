// The session's life against the scripted game server: logging in, logging out, pings, the connection
// check, disconnects and resets, replaying a recording.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "client/world/item.h"
#include "client/world/map.h"
#include "support/gamesessionfixture.h"
#include "support/logmark.h"

using namespace sessiontest;
using namespace std::chrono_literals;

namespace {

// Plays whole client sessions through the global g_game while a script lambda acts as the server
// on the other end of the connection. A test usually hands its script to loginAndWait, polls until
// the client reaches a state, calls finishScript and then reads what the script stored in captured
// locals. Raised Lua events gather in one list read by events(), which tests empty before the
// stretch they compare. Frames are compared byte for byte, and timed silences show that something
// was not sent. Other tests need no server and call g_game, its containers or the map directly.
class GameSessionTest : public SessionTest
{
protected:
    // Logs in at 1098 (no world line, plain frames) and waits for the login packet.
    void loginAndWait(std::initializer_list<uint8_t> features, ScriptedGameServer::Script rest)
    {
        setVersion(1098, features);
        // Setting a version raises events of its own, so the list is emptied here and later
        // comparisons begin with the login.
        clearEvents();
        // The closure owns rest because the script can still be running after this method returns.
        // Locals that a test captures by reference must outlive the script too, which is why tests
        // call finishScript before reading them.
        server.play({}, [rest = std::move(rest)](GameServerScript& s) {
            s.expectLogin(false);
            rest(s);
        });
        login(server.port());
    }

    static std::vector<std::string> without(std::vector<std::string> all, const std::string& name)
    {
        // rfind(name, 0) == 0 matches only at the start, so "onSessionEnd" removes
        // "onSessionEnd(1)" whatever its argument is. The list comes in by value, and the caller's
        // copy keeps its entries.
        std::erase_if(all, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
        return all;
    }
};

} // namespace

TEST_F(GameSessionTest, LoginChecksAndASecondLoginKeepsTheFirst)
{
    // No version has been set, so login refuses. This call checks the exception type and the next
    // one its text; neither may leave a protocol object behind.
    EXPECT_THROW(login(server.port()), stdext::exception);
    try {
        login(server.port());
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Must set a valid game protocol version before logging.");
    }
    EXPECT_FALSE(g_game.getProtocolGame());

    loginAndWait({}, [](GameServerScript&) {});
    // Held so that the check after the refused login can compare identity: the same object must
    // still be there, not a new one in its place.
    const ProtocolGamePtr first = g_game.getProtocolGame();
    ASSERT_TRUE(first);
    EXPECT_TRUE(g_game.isLogging());
    try {
        login(server.port());
        // Without this line a login that did not throw would skip the catch block and pass
        // unnoticed.
        ADD_FAILURE() << "a second login went through";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Unable to login into a world while already online or logging.");
    }
    EXPECT_EQ(g_game.getProtocolGame(), first);
    EXPECT_EQ(g_game.getCharacterName(), "Hero");
    EXPECT_EQ(g_game.getWorldName(), "Veskaria");
    ASSERT_TRUE(g_game.getLocalPlayer());
    EXPECT_EQ(g_game.getLocalPlayer()->getName(), "Hero");
    finishScript();
}

TEST_F(GameSessionTest, LogoutsWhileLoggingInAndOnline)
{
    Bytes afterLogin;
    loginAndWait({}, [&](GameServerScript& s) { afterLogin = s.expectFrame(); });
    // Cancelling before the login packet is out would leave the script waiting in expectLogin, so
    // the test waits for it here.
    ASSERT_TRUE(pollUntil([] { return g_game.getProtocolGame()->isLoginSent(); }));
    // Not online yet: these do nothing.
    g_game.forceLogout();
    g_game.safeLogout();
    EXPECT_TRUE(g_game.isLogging());
    // Unlike the two logouts above, this acts during the login: the protocol object is gone at
    // once, yet the 0x14 frame still reaches the server.
    g_game.cancelLogin();
    EXPECT_FALSE(g_game.getProtocolGame());
    finishScript();
    EXPECT_EQ(afterLogin, Bytes{0x14});
}

TEST_F(GameSessionTest, GameStartAndServerClosingTheConnection)
{
    loginAndWait({}, [](GameServerScript& s) {
        // One frame holds two messages: 0x17 carries the player id 5 and the server beat 50, and
        // 0x0F enters the game.
        s.send(WireWriter().u8(0x17).u32(5).u16(50).u8(0).u8(0).u8(0).u8(0x0F));
        // The pause leaves the client time to be seen online; with an immediate drop the poll for
        // isOnline could miss that state.
        std::this_thread::sleep_for(100ms);
        s.drop();
    });
    ASSERT_TRUE(pollUntil([] { return g_game.isOnline(); }));
    EXPECT_EQ(g_game.getLocalPlayer()->getId(), 5u);
    ASSERT_TRUE(pollUntil([] { return !g_game.getProtocolGame(); }));
    finishScript();
    const auto raised = events();
    // The server closing the connection counts as a normal end: onGameEnd comes last and no
    // onConnectionError appears.
    EXPECT_EQ(raised, (std::vector<std::string>{"onLogin()", "onEnterGame()", "onGameStart()", "onGameEnd()"}));
    EXPECT_FALSE(g_game.isOnline());
    EXPECT_EQ(g_game.getWorldName(), "");
    EXPECT_EQ(g_game.getCharacterName(), "");
}

TEST_F(GameSessionTest, PendingGameAndServerPingsAreAnsweredOnTheConnection)
{
    std::vector<Bytes> answers;
    loginAndWait({Vsk::GameEnterGameOnlyOnEnter, Vsk::GameClientPing}, [&](GameServerScript& s) {
        // Two pending messages share a frame, and each must get an answer of its own, hence two
        // expectFrame calls for 0x0F.
        s.send(WireWriter().u8(0x0A).u8(0x0A));
        answers.push_back(s.expectFrame());
        answers.push_back(s.expectFrame());
        // The server's ping 0x1D is answered with 0x1E. In the client's own ping cycle the same
        // two codes run the other way.
        s.send(WireWriter().u8(0x1D));
        answers.push_back(s.expectFrame());
    });
    finishScript();
    EXPECT_EQ(answers, (std::vector<Bytes>{{0x0F}, {0x0F}, {0x1E}}));
    EXPECT_EQ(events(), (std::vector<std::string>{"onPendingGame()", "onPendingGame()", "onPing()"}));
}

TEST_F(GameSessionTest, PingCycleMeasuresAndWaitsForEachAnswer)
{
    // With a delay of 10 ms about ten pings would fit into the 100 ms silence below, so silence
    // there shows that the cycle waits for its answer.
    g_game.setPingDelay(10);
    std::vector<Bytes> pings;
    loginAndWait({Vsk::GameClientPing}, [&](GameServerScript& s) {
        s.send(WireWriter().u8(0x0F));
        s.expectFrame(); // the combat modes of the game start
        pings.push_back(s.expectFrame());
        // No second ping while the first is unanswered.
        s.expectSilence(100ms);
        // This answer releases the second ping; the counters then stand at two sent and one
        // received.
        s.send(WireWriter().u8(0x1E));
        pings.push_back(s.expectFrame());
        // The answer and an extra one: the counters disagree from then on, and no ping goes out.
        s.send(WireWriter().u8(0x1E).u8(0x1E));
        s.expectSilence(150ms);
    });
    LogMark mark;
    finishScript();
    EXPECT_EQ(pings, (std::vector<Bytes>{{0x1D}, {0x1D}}));
    EXPECT_EQ(g_game.getPingsSent(), 2u);
    // One answer to the first ping plus two to the second make three. Only the third exceeds the
    // two pings sent, so the error is logged once.
    EXPECT_EQ(g_game.getPingsReceived(), 3u);
    EXPECT_EQ(mark.count(Fw::LogError, "Got an invalid ping from server"), 1);
    const auto raised = events();
    // Matched by its beginning because the argument is a measured time that differs from run to
    // run.
    EXPECT_TRUE(std::any_of(raised.begin(), raised.end(), [](const std::string& e) { return e.rfind("onPingBack(", 0) == 0; }));
    EXPECT_GE(g_game.getPing(), 0);
}

TEST_F(GameSessionTest, NoPingWithoutThePingFeatures)
{
    g_game.setPingDelay(10);
    loginAndWait({}, [](GameServerScript& s) {
        s.send(WireWriter().u8(0x0F));
        s.expectFrame(); // the combat modes of the game start
        // Twenty times the ping delay, so a cycle that ran without the feature would show up here.
        s.expectSilence(200ms);
    });
    finishScript();
    EXPECT_TRUE(g_game.isOnline());
    EXPECT_EQ(g_game.getPingsSent(), 0u);
}

TEST_F(GameSessionTest, ExtendedPingNeedsExtendedOpcodes)
{
    g_game.setPingDelay(10);
    Bytes ping;
    LogMark mark;
    loginAndWait({Vsk::GameExtendedClientPing}, [&](GameServerScript& s) {
        s.send(WireWriter().u8(0x0F));
        s.expectFrame(); // the combat modes of the game start
        s.expectSilence(100ms);
        // Extended opcode 0 from the server enables extended opcodes; until then the client cannot
        // send its ping.
        s.send(WireWriter().u8(0x32).u8(0).string(""));
        // The first ping counted without going out: its answer comes as extended opcode 2.
        s.send(WireWriter().u8(0x32).u8(2).string(""));
        ping = s.expectFrame();
    });
    finishScript();
    // One line, although the silence lasts ten ping delays: the failed attempt counts as sent, so
    // the cycle waits for an answer instead of trying again.
    EXPECT_EQ(mark.count(Fw::LogError, "Unable to send extended opcode 2, extended opcodes are not enabled"), 1);
    EXPECT_EQ(ping, (WireWriter().u8(0x32).u8(2).u16(0).data()));
}

TEST_F(GameSessionTest, ConnectionFailingIsRaisedOnceEachWay)
{
    g_game.setConnectionCheckTiming(10, 150);
    // Atomic because the test sets it while the script is looping on it.
    std::atomic<bool> resume{false};
    loginAndWait({}, [&](GameServerScript& s) {
        s.send(WireWriter().u8(0x0F));
        // Keeps the connection open but silent, which is what makes the client report a failing
        // connection.
        while (!resume)
            std::this_thread::sleep_for(1ms);
        s.send(WireWriter().u8(0x18).u8(1));
    });
    ASSERT_TRUE(pollUntil([] { return g_game.isOnline(); }));
    ASSERT_TRUE(pollUntil([] { return g_game.isConnectionFailing(); }));
    // Stays in the failing state for many checks; if each check raised the event, the exact list
    // below would hold it more than once.
    pollFor(100ms);
    resume = true;
    ASSERT_TRUE(pollUntil([] { return !g_game.isConnectionFailing(); }));
    pollFor(50ms);
    finishScript();
    // The 0x18 message that ends the silence raises onSessionEnd as well, which is not the subject
    // here, so it is filtered out.
    EXPECT_EQ(without(events(), "onSessionEnd"),
              (std::vector<std::string>{"onEnterGame()", "onGameStart()", "onConnectionFailing(true)",
                                        "onConnectionFailing(false)"}));
}

TEST_F(GameSessionTest, DisconnectWhileFailingEndsTheGameThenRevokesTheFailure)
{
    g_game.setConnectionCheckTiming(10, 100);
    loginAndWait({}, [](GameServerScript& s) { s.send(WireWriter().u8(0x0F)); });
    ASSERT_TRUE(pollUntil([] { return g_game.isConnectionFailing(); }));
    clearEvents();
    g_game.forceLogout();
    finishScript();
    // The order matters to listeners: the game end arrives first, and the failure is revoked after
    // it even though no message came from the server.
    EXPECT_EQ(events(), (std::vector<std::string>{"onGameEnd()", "onConnectionFailing(false)"}));
    EXPECT_FALSE(g_game.isConnectionFailing());
}

TEST_F(GameSessionTest, ConnectionErrorOtherThanEndOfStreamIsRaised)
{
    setVersion(1098);
    clearEvents();
    // Nothing listens there once the server is gone: the connect is refused.
    uint16_t port = 0;
    {
        FakeGameServer gone;
        port = gone.port();
    }
    login(port);
    ASSERT_TRUE(pollUntil([] { return !g_game.getProtocolGame(); }));
    const auto raised = events();
    // Exactly one event: the game never started, so no onGameEnd accompanies the error.
    ASSERT_EQ(raised.size(), 1u);
    // Only the beginning is compared, since the error's details can differ between systems.
    EXPECT_EQ(raised[0].rfind("onConnectionError(", 0), 0u) << raised[0];
}

TEST_F(GameSessionTest, ResetClosesContainersAndFreesTheirIds)
{
    EXPECT_EQ(g_game.nextFreeContainerId(), 0);
    EXPECT_FALSE(g_game.getContainer(3));
    const auto first = std::make_shared<Container>(0, 20, "bag", nullptr, false, true, false, 0, 0);
    const auto second = std::make_shared<Container>(2, 20, "bag", nullptr, false, true, false, 0, 0);
    g_game.addContainer(0, first);
    g_game.addContainer(2, second);
    // Ids 0 and 2 are taken, so the lowest gap, 1, is handed out rather than 3.
    EXPECT_EQ(g_game.nextFreeContainerId(), 1);
    // Makes the first container reachable from Lua so that onClose can be set on that one object.
    // The second gets no handler, which is why both end up closed but only one event is noted.
    g_lua.pushScriptObject(first);
    g_lua.setGlobal("container");
    run("function container:onClose() events[#events + 1] = 'onClose' end");
    g_game.resetSessionState();
    EXPECT_TRUE(first->isClosed());
    EXPECT_TRUE(second->isClosed());
    EXPECT_EQ(events(), std::vector<std::string>{"onClose"});
    EXPECT_TRUE(g_game.getContainers().empty());
}

// A thing in a container place finds its open container through the game service; an id the session
// has not opened gives none and opens no entry for it.
TEST_F(GameSessionTest, AThingFindsItsContainerAndItsTileThroughTheSession)
{
    const auto bag = std::make_shared<Container>(3, 20, "bag", nullptr, false, true, false, 0, 0);
    g_game.addContainer(3, bag);
    const ItemPtr inBag = Item::create(100);
    // An x of 0xFFFF marks a place off the map. In y the bit 0x40 means a container and the low
    // bits its id, so 0x40 | 3 is 0x43, container 3; z is the slot, returned as the stack position
    // 5.
    inBag->setPosition(Position(0xFFFF, 0x40 | 3, 5));
    EXPECT_EQ(inBag->getParentContainer(), bag);
    EXPECT_EQ(inBag->getStackPos(), 5);
    EXPECT_EQ(inBag->getTile(), nullptr) << "a container place is no map position";

    const ItemPtr inUnknown = Item::create(100);
    inUnknown->setPosition(Position(0xFFFF, 0x40 | 7, 0));
    EXPECT_EQ(inUnknown->getParentContainer(), nullptr);
    EXPECT_EQ(g_game.getContainers().size(), 1u) << "looking up an unknown id opens no entry";
    const ItemPtr inventory = Item::create(100);
    // The y value is 3 without the 0x40 bit. Container 3 is open, so ignoring that bit would
    // wrongly find the bag.
    inventory->setPosition(Position(0xFFFF, 3, 0));
    EXPECT_EQ(inventory->getParentContainer(), nullptr) << "an inventory slot is no container place";

    g_map.init();
    const Position pos(100, 100, 7);
    const auto onMap = std::make_shared<Creature>();
    g_map.addThing(onMap, pos);
    ASSERT_NE(g_map.getTile(pos), nullptr);
    EXPECT_EQ(onMap->getTile(), g_map.getTile(pos));
    EXPECT_EQ(onMap->getParentContainer(), nullptr);
    const auto nowhere = std::make_shared<Creature>();
    // Setting a position alone, without addThing, creates no tile, so the lookup finds nothing.
    nowhere->setPosition(Position(100, 101, 7));
    EXPECT_EQ(nowhere->getTile(), nullptr) << "no tile there";
    // g_map is global, so the tile and creature placed here are removed before other tests use it.
    g_map.clean();
}

// The world model reads the session through the game service: the server's beat times every step,
// the typing mark goes out on the connection, the inventory counts sum the open containers.
TEST_F(GameSessionTest, TheGameServiceAnswersWithTheSessionsState)
{
    // Fetched once before the login and kept: the same pointer must follow the session as it comes
    // online and ends.
    GameService* service = g_client.getGame();
    ASSERT_NE(service, nullptr);
    EXPECT_FALSE(service->isProtocolConnected());
    EXPECT_FALSE(service->hasLocalPlayer());

    std::vector<Bytes> frames;
    loginAndWait({}, [&](GameServerScript& s) {
        // The u16 after the player id is the beat, 75 here, which getServerBeat returns below.
        s.send(WireWriter().u8(0x17).u32(5).u16(75).u8(0).u8(0).u8(0).u8(0x0F));
        // The session may send its own messages first (combat modes); the typing mark ends the script.
        for (int i = 0; i < 4; ++i) {
            frames.push_back(s.expectFrame());
            if (frames.back() == Bytes{0x38, 0x01})
                break;
        }
    });
    ASSERT_TRUE(pollUntil([] { return g_game.isOnline(); }));
    EXPECT_EQ(service->getServerBeat(), 75);
    EXPECT_TRUE(service->hasLocalPlayer());
    EXPECT_TRUE(service->isProtocolConnected());
    EXPECT_FALSE(service->isDead());
    EXPECT_EQ(service->getWalkMaxSteps(), g_game.getWalkMaxSteps());
    service->setWalkResponseTime(120);
    EXPECT_EQ(service->getWalkResponseTime(), 120);

    const auto bag = std::make_shared<Container>(1, 20, "bag", nullptr, false, true, false, 0, 0);
    g_game.addContainer(1, bag);
    // An id may hold a null container; the service leaves it out, so its list has just the bag.
    g_game.addContainer(4, nullptr);
    EXPECT_EQ(service->getContainers(), std::vector<std::shared_ptr<Container>>{bag});

    service->sendMessage({});
    service->sendMessage({0x38, 0x01});
    finishScript();
    // Guards the back() call below, which needs at least one frame.
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back(), (Bytes{0x38, 0x01}));

    g_game.forceLogout();
    ASSERT_TRUE(pollUntil([] { return !g_game.getProtocolGame(); }));
    EXPECT_FALSE(service->isProtocolConnected());
    // No connection is left to carry this; the call must simply return.
    service->sendMessage({0x38, 0x00});
}

TEST_F(GameSessionTest, RecordingAndReplay)
{
    const TempDir tmp;
    const auto& dir = tmp.path();
    std::filesystem::create_directories(dir / "records");
    // Record paths are relative to the working directory, so recording and replay both stay inside
    // the temporary folder.
    const ScopedCurrentPath inDir(dir);

    // An empty recordTo records nothing; a name records the session.
    g_game.setPingDelay(10);
    setVersion(1098);
    server.play({}, [](GameServerScript& s) {
        s.expectLogin(false);
        // Sent as the bytes 18 06, which the recording must hold in hex as "1806".
        s.send(WireWriter().u8(0x18).u8(6));
    });
    g_game.loginWorld("1", "pw", "W", "127.0.0.1", server.port(), "Hero", "", "", "session.rec");
    finishScript();
    pollFor(50ms);
    g_game.processDisconnect();
    // The recorder writes out when the endpoint goes (the script state may hold it until collected).
    run("collectgarbage()");
    pollFor(20ms);
    std::ifstream recorded(dir / "records" / "session.rec");
    std::string text((std::istreambuf_iterator<char>(recorded)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("< "), std::string::npos) << text;
    EXPECT_NE(text.find("1806"), std::string::npos) << text;

    // A replay delivers the recorded messages and ends at the end of the file without an error event.
    {
        std::ofstream replay(dir / "records" / "replay.rec");
        // Each line has "<" for a received message, its time and its bytes in hex: 0f enters the
        // game at 0, and 1807 at 5 raises onSessionEnd(7).
        replay << "< 0 0f\n< 5 1807\n";
    }
    clearEvents();
    g_game.setPingDelay(Game::kDefaultPingDelay);
    g_game.playRecord("replay.rec");
    EXPECT_EQ(g_game.getCharacterName(), "Player");
    EXPECT_EQ(g_game.getWorldName(), "Record");
    ASSERT_TRUE(pollUntil([] { return !g_game.getProtocolGame(); }));
    EXPECT_EQ(events(), (std::vector<std::string>{"onEnterGame()", "onGameStart()", "onSessionEnd(7)", "onGameEnd()"}));
}

TEST_F(GameSessionTest, ChangeMapAwareRangeNeedsTheFeatureAndAnOnlineSession)
{
    Bytes sent;
    loginAndWait({Vsk::GameChangeMapAwareRange}, [&](GameServerScript& s) {
        s.send(WireWriter().u8(0x0F));
        s.expectFrame(); // the combat modes of the game start
        sent = s.expectFrame();
    });
    // The session is not online yet, so this must send nothing. A frame with 9 and 7 would come
    // before the one with 11 and 8 and break the comparison.
    g_game.changeMapAwareRange(9, 7);
    ASSERT_TRUE(pollUntil([] { return g_game.isOnline(); }));
    g_game.changeMapAwareRange(11, 8);
    finishScript();
    EXPECT_EQ(sent, (Bytes{0x33, 11, 8}));
}

TEST_F(GameSessionTest, FormatCreatureNameAndModes)
{
    EXPECT_EQ(g_game.formatCreatureName("old man"), "old man");
    g_game.setClientVersion(1098);
    g_game.enableFeature(Vsk::GameFormatCreatureName);
    // A letter at the start or after a space is raised, and the double space is kept. Bytes above
    // 0x7F stay as they are, and the l after \xE9 stays small because it does not begin the word.
    EXPECT_EQ(g_game.formatCreatureName("old man  of\xC3\xA9 the \xE9lf"), "Old Man  Of\xC3\xA9 The \xE9lf");
    EXPECT_EQ(g_game.formatCreatureName(""), "");

    g_game.processPlayerModes(1, 1, false, 2);
    EXPECT_EQ(g_game.getFightMode(), 1);
    EXPECT_FALSE(g_game.isSafeFight());
    // setClientVersion above raised its own event, so it is dropped before comparing the four mode
    // events.
    EXPECT_EQ(without(events(), "onClientVersionChange"),
              (std::vector<std::string>{"onFightModeChange(1)", "onChaseModeChange(1)", "onSafeFightChange(false)",
                                        "onPVPModeChange(2)"}));
    g_game.resetSessionState();
    // The reset returns to the defaults, fight mode 2 and safe fight on, rather than keeping the
    // modes set above.
    EXPECT_EQ(g_game.getFightMode(), 2);
    EXPECT_TRUE(g_game.isSafeFight());
}
