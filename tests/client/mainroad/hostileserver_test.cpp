// A server that plays a valid start through data/gamesession and then misbehaves: a frame length the
// framing cannot take, a frame that cannot be opened (also behind a relay), a first message whose size
// field disagrees, a login error once the game runs, and a stream of moves faster than the client
// parses them. The session ends, or goes on, the way the module's log line says, and a stream never
// keeps the program from its timers, its exit or a bounded memory.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include "app/application.h"
#include "app/graphicalapplication.h"
#include "core/clock.h"
#include "core/eventdispatcher.h"
#include "net/proxymanager.h"
#include "sessionstage.h"
#include "support/fakerelay.h"

namespace mainroad {
namespace {

using namespace sessiontest;
using namespace std::chrono_literals;

class HostileServerTest : public GameSessionStage, public ::testing::WithParamInterface<Road>
{
protected:
    const Road& road() const override { return GetParam(); }

    // The server script waits for it before it goes on; a test that fails early lets it go here.
    void TearDown() override
    {
        release = true;
        GameSessionStage::TearDown();
    }
    // Members, not locals of the test: the script thread reads them until the fixture joins it.
    // The server misbehaves once the test has seen the game run, and goes on when released.
    std::atomic<bool> misbehave{false};
    std::atomic<bool> release{false};

    void waitForTheTest(const std::atomic<bool>& flag)
    {
        while (!flag.load() && !release.load())
            std::this_thread::sleep_for(1ms);
    }

    // After the game runs: a frame that cannot be opened (a checksum that does not match, or a
    // sequenced frame whose enciphered part is no whole number of blocks), then good frames behind it.
    void serveAnUnreadableFrame(const Road& road, int framesBehind)
    {
        server.play({.integrity = road.integrity}, [this, road, framesBehind](GameServerScript& s) {
            serveLogin(s, road);
            waitForTheTest(misbehave);
            s.sendRaw({13, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
            for (int i = 0; i < framesBehind; ++i)
                s.send(WireWriter().u8(0x14).string("You have been banished."));
            waitForTheTest(release);
        });
    }
    // The framing line (two for the cipher: what was wrong, then that the message failed), one
    // "lost" line, and nothing read behind the frame.
    void expectTheSessionEndedAtTheUnreadableFrame(const Road& road, const LogMark& mark)
    {
        const bool checksum = road.integrity == FrameOptions::Checksum;
        EXPECT_EQ(mark.count(Fw::LogError, "[C++]: Protocol::"), checksum ? 1 : 2)
            << ::testing::PrintToString(sessionEvents());
        EXPECT_EQ(mark.count(Fw::LogError, checksum ? "invalid checksum" : "invalid encrypted network message"), 1);
        EXPECT_EQ(mark.count(Fw::LogError, "failed to decrypt message"), checksum ? 0 : 1);
        EXPECT_EQ(mark.count(Fw::LogError, kLostLine), 1) << ::testing::PrintToString(sessionEvents());
        EXPECT_EQ(mark.count(Fw::LogError, "game session lost: Bad message"), 1);
        EXPECT_FALSE(sessionHeard("onLoginError(You have been banished.)")) << "a frame behind it was read";
        EXPECT_TRUE(sessionHeard("onGameEnd()")) << ::testing::PrintToString(sessionEvents());
    }

    // Logs in through the module and waits for the game to run with its first map.
    void enterGame()
    {
        login();
        ASSERT_TRUE(pollUntil([] { return holds("g_game.isOnline()") && sessionHeard("onMapKnown()"); }, kStep))
            << server.failure() << ::testing::PrintToString(sessionEvents());
    }
};

// A length of 0 announces no frame: nothing after it can be framed, and the session ends at once as
// after any lost connection, instead of staying online and never reading again.
TEST_P(HostileServerTest, ZeroFrameLengthEndsTheSessionWithOneLine)
{
    const Road road = GetParam();
    const LogMark mark;
    server.play({.integrity = road.integrity}, [this, road](GameServerScript& s) {
        serveLogin(s, road);
        waitForTheTest(misbehave);
        s.sendRaw({0x00, 0x00});
        s.sendRaw(Bytes(1000, 0x5A));
        // The server keeps the connection open: only the client can end the session.
        waitForTheTest(release);
    });
    enterGame();
    misbehave = true;
    const bool ended = pollUntil([] { return !holds("g_game.isOnline()"); }, 2s);
    release = true;
    ASSERT_TRUE(ended) << "the session stays online after the refused length";
    finishScript(kStep);
    pollFor(50ms);
    EXPECT_EQ(mark.count(Fw::LogError, "invalid packet size = 0"), 1);
    EXPECT_EQ(mark.count(Fw::LogError, kLostLine), 1) << ::testing::PrintToString(sessionEvents());
    EXPECT_TRUE(sessionHeard("onGameEnd()")) << ::testing::PrintToString(sessionEvents());
    EXPECT_TRUE(pollUntil([this] { return server.raw().peerClosed(); }, 2s)) << "the connection is closed";
}

// A frame that cannot be opened (here a checksum that does not match, or a sequenced frame whose
// enciphered part is no whole number of blocks) leaves a stream that cannot be trusted: the session
// ends with its framing line (two for the cipher) and one "lost" line, and the good frames behind it
// are not read.
TEST_P(HostileServerTest, UnreadableFrameEndsTheSessionWithOneLine)
{
    const Road road = GetParam();
    const LogMark mark;
    serveAnUnreadableFrame(road, 50);
    enterGame();
    misbehave = true;
    const bool ended = pollUntil([] { return !holds("g_game.isOnline()"); }, 2s);
    release = true;
    ASSERT_TRUE(ended) << "the session stays online after the unreadable frame";
    finishScript(kStep);
    pollFor(50ms);
    expectTheSessionEndedAtTheUnreadableFrame(road, mark);
    EXPECT_TRUE(pollUntil([this] { return server.raw().peerClosed(); }, 2s)) << "the connection is closed";
}

// A burst of bad messages just before the server goes: the count of the lines the burst left out is
// written when the connection ends, before the "lost" line, not lost with the session.
TEST_P(HostileServerTest, LeftOutCountOfTheLastBurstIsWrittenWhenTheConnectionEnds)
{
    const Road road = GetParam();
    const LogMark mark;
    server.play({.integrity = road.integrity}, [this, road](GameServerScript& s) {
        serveLogin(s, road);
        waitForTheTest(misbehave);
        // A login error whose text runs past the message: each one fails to parse.
        for (int i = 0; i < 30; ++i)
            s.send(WireWriter().u8(0x14).u16(500));
        waitForTheTest(release);
        s.drop();
    });
    enterGame();
    misbehave = true;
    ASSERT_TRUE(pollUntil([&] { return mark.count(Fw::LogError, "parse message exception") == 5; }, kStep));
    pollFor(100ms);
    release = true;
    finishScript(kStep);
    ASSERT_TRUE(pollUntil([] { return !holds("g_game.isOnline()"); }, kStep));
    pollFor(50ms);
    const auto entries = mark.entries();
    const auto leftOut = std::find_if(entries.begin(), entries.end(), [](const LogMessage& entry) {
        return entry.message.find("25 more messages like this were left out within one second: ProtocolGame parse "
                                  "message exception") != std::string::npos;
    });
    ASSERT_NE(leftOut, entries.end()) << ::testing::PrintToString(sessionEvents());
    EXPECT_EQ(mark.count(Fw::LogWarning, "left out"), 1);
    const auto lost = std::find_if(entries.begin(), entries.end(), [](const LogMessage& entry) {
        return entry.message.find(kLostLine) != std::string::npos;
    });
    ASSERT_NE(lost, entries.end());
    EXPECT_LT(leftOut, lost) << "the count comes before the line that the session is lost";
}

// A login error once the game runs: real servers close the connection after it, and until they do the
// session is online, so the module's "lost" line waits for the end and names the refusal.
TEST_P(HostileServerTest, LoginErrorInTheGameIsReportedLostWhenTheSessionEnds)
{
    const Road road = GetParam();
    const LogMark mark;
    server.play({.integrity = road.integrity}, [this, road](GameServerScript& s) {
        serveLogin(s, road);
        waitForTheTest(misbehave);
        s.send(WireWriter().u8(0x14).string("You have been banished."));
        waitForTheTest(release);
        s.drop();
    });
    enterGame();
    misbehave = true;
    ASSERT_TRUE(pollUntil([] { return sessionHeard("onLoginError(You have been banished.)"); }, kStep))
        << ::testing::PrintToString(sessionEvents());
    pollFor(100ms);
    EXPECT_TRUE(holds("g_game.isOnline()")) << "the server has not closed yet";
    EXPECT_EQ(mark.count(Fw::LogError, kLostLine), 0) << "the line says lost while the session is online";

    release = true;
    finishScript(kStep);
    ASSERT_TRUE(pollUntil([] { return !holds("g_game.isOnline()") && sessionHeard("onGameEnd()"); }, kStep))
        << ::testing::PrintToString(sessionEvents());
    pollFor(50ms);
    EXPECT_EQ(mark.count(Fw::LogError, kLostLine), 1);
    EXPECT_EQ(mark.count(Fw::LogError, "game session lost: You have been banished."), 1);
}

// A login error before the game runs ends nothing the module waits for: the line comes with it.
TEST_P(HostileServerTest, LoginErrorBeforeTheGameIsReportedAtOnce)
{
    const Road road = GetParam();
    const LogMark mark;
    server.play({.integrity = road.integrity}, [road](GameServerScript& s) {
        s.setTimeout(kStep);
        if (road.worldLine)
            s.expectWorldLine();
        if (road.challenge)
            s.send(WireWriter().u8(0x1F).u32(kChallengeTime).u8(kChallengeRandom));
        s.expectLogin(true);
        s.send(WireWriter().u8(0x14).string("Wrong password."));
        std::this_thread::sleep_for(100ms);
        s.drop();
    });
    login();
    ASSERT_TRUE(pollUntil([] { return sessionHeard("onLoginError(Wrong password.)"); }, kStep))
        << server.failure() << ::testing::PrintToString(sessionEvents());
    EXPECT_FALSE(holds("g_game.isOnline()"));
    EXPECT_EQ(mark.count(Fw::LogError, "game session lost: Wrong password."), 1);
    finishScript(kStep);
    pollFor(50ms);
    EXPECT_EQ(mark.count(Fw::LogError, kLostLine), 1);
}

INSTANTIATE_TEST_SUITE_P(Protocols, HostileServerTest, ::testing::ValuesIn(roads()),
                         [](const ::testing::TestParamInfo<Road>& info) { return std::string(info.param.name); });

// ---- the same server behind a relay ----

// The session runs through one fake relay in front of the server: with a relay listed, the loopback
// host the module logs in to is relayed.
class RelayedHostileServerTest : public HostileServerTest
{
protected:
    void SetUp() override
    {
        HostileServerTest::SetUp();
        RelayTimings timings;
        timings.check = 40ms;
        timings.tick = 20ms;
        manager.setTimings(timings);
        manager.startNetworkThread();
        RelayRoute::install(&manager);
        hub = std::make_unique<FakeRelayHub>(server.port());
        relay = std::make_unique<FakeRelay>(*hub);
        manager.addProxy("127.0.0.1", relay->port(), 0);
        // Ready once it has answered a ping: a measured round trip.
        ASSERT_TRUE(pollUntil([this] { return manager.getPing() > 0 || relayAnswered(); }, kStep));
    }
    void TearDown() override
    {
        HostileServerTest::TearDown();
        RelayRoute::install(nullptr);
        manager.stopNetworkThread();
        relay.reset();
        hub.reset();
    }

    bool relayAnswered()
    {
        for (const auto& [key, text] : manager.getProxiesDebugInfo())
            if (text.find(" In: 0 ") == std::string::npos && text.find("RP: 5000") == std::string::npos)
                return true;
        return false;
    }
    bool relayHeardASessionEnd()
    {
        for (const RelayBytes& frame : relay->frames())
            if (frame.size() == 14 &&
                std::all_of(frame.begin() + 6, frame.begin() + 10, [](uint8_t b) { return b == 0xFF; }))
                return true;
        return false;
    }

    ProxyManager manager;
    std::unique_ptr<FakeRelayHub> hub;
    std::unique_ptr<FakeRelay> relay;
};

// A relay delivers the frames behind an unreadable one by itself: the session ends at the first with
// its framing line (two for the cipher), one "lost" line and the relay session ended, and the frames
// behind it are not read.
TEST_P(RelayedHostileServerTest, UnreadableFrameEndsTheRelayedSessionWithOneLine)
{
    const Road road = GetParam();
    const LogMark mark;
    serveAnUnreadableFrame(road, 300);
    enterGame();
    ASSERT_EQ(g_game.getProtocolGame()->getConnection(), nullptr) << "the session does not run through the relay";
    ASSERT_NE(g_game.getProtocolGame()->getSessionId(), 0u);
    misbehave = true;
    const bool ended = pollUntil([] { return !holds("g_game.isOnline()"); }, 2s);
    ASSERT_TRUE(ended) << "the relayed session stays online after the unreadable frame";
    pollFor(200ms);
    release = true;
    finishScript(kStep);
    expectTheSessionEndedAtTheUnreadableFrame(road, mark);
    EXPECT_TRUE(relay->waitForFrames([this](const auto&) { return relayHeardASessionEnd(); }, 2s))
        << "the relay session is ended";
}

INSTANTIATE_TEST_SUITE_P(Protocols, RelayedHostileServerTest, ::testing::ValuesIn(roads()),
                         [](const ::testing::TestParamInfo<Road>& info) { return std::string(info.param.name); });

// ---- the first message's size check ----

// The first protocol's road with the first message's size check.
class SizeCheckedFirstMessageTest : public GameSessionStage
{
protected:
    const Road& road() const override
    {
        static const Road sized = [] {
            Road r = roads().front();
            r.name = "SizeChecked860";
            r.features.push_back(Vsk::GameMessageSizeCheck);
            return r;
        }();
        return sized;
    }
    void TearDown() override
    {
        release = true;
        GameSessionStage::TearDown();
    }
    std::atomic<bool> release{false};
};

// A first message whose size field disagrees with it: nothing after it can be read, so the session
// ends there with one line, a connection error and the "lost" line, and the connection is closed.
TEST_F(SizeCheckedFirstMessageTest, AMismatchEndsTheSessionWithOneLine)
{
    const Road sized = road();
    const LogMark mark;
    server.play({.integrity = sized.integrity}, [this, sized](GameServerScript& s) {
        s.setTimeout(kStep);
        checkLogin(sized, s.expectLogin(true));
        // The size field says 99; the message behind it is a login error that is never read.
        s.send(WireWriter().u16(99).u8(0x14).string("You have been banished."));
        s.send(WireWriter().u8(0x14).string("You have been banished."));
        while (!release.load())
            std::this_thread::sleep_for(1ms);
    });
    login();
    ASSERT_TRUE(pollUntil([] { return sessionHeard("onConnectionError(Bad message,74)"); }, kStep))
        << server.failure() << ::testing::PrintToString(sessionEvents());
    EXPECT_TRUE(pollUntil([this] { return server.raw().peerClosed(); }, 2s)) << "the connection is closed";
    pollFor(50ms);
    release = true;
    finishScript(kStep);
    EXPECT_EQ(mark.count(Fw::LogError, "invalid message size"), 1);
    EXPECT_EQ(mark.count(Fw::LogError, kLostLine), 1) << ::testing::PrintToString(sessionEvents());
    EXPECT_FALSE(sessionHeard("onLoginError(You have been banished.)")) << "a message behind it was read";
    EXPECT_EQ(g_game.getProtocolGame(), nullptr) << "the session is over";
}

// ---- a server that streams faster than the client parses ----

// How the end of the program is asked for while the stream runs: the script exit, or a signal (whose
// close reaches the loop the way the window's close does, as a close posted to the dispatcher).
enum class EndBy { Exit, Signal };

struct StreamCase
{
    const char* name;
    size_t road;
    EndBy endBy;
};

class StreamingServerTest : public GameSessionStage, public ::testing::WithParamInterface<StreamCase>
{
protected:
    const Road& road() const override { return roads()[GetParam().road]; }

    void TearDown() override
    {
        stop = true;
        GameSessionStage::TearDown();
    }
    // Members, not locals of the test: the script thread uses them until the fixture joins it.
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> moves{0};
};

size_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

// The monster steps back and forth between two tiles, 64 steps to a frame, for as long as the test
// wants or at most the time given; the server queues little, so it goes at the pace the client reads.
void streamMoves(GameServerScript& s, const std::atomic<bool>& stop, std::atomic<uint64_t>& moves,
                 std::chrono::milliseconds limit)
{
    const Position a = kMonsterAt;
    const Position b(kMonsterAt.x + 1, kMonsterAt.y, kMonsterAt.z);
    const auto move = [](WireWriter& w, const Position& from, const Position& to) {
        w.u8(0x6D).u16(static_cast<uint16_t>(from.x)).u16(static_cast<uint16_t>(from.y)).u8(from.z).u8(1);
        w.u16(static_cast<uint16_t>(to.x)).u16(static_cast<uint16_t>(to.y)).u8(to.z);
    };
    WireWriter frame;
    for (int i = 0; i < 32; ++i) {
        move(frame, a, b);
        move(frame, b, a);
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!stop.load() && std::chrono::steady_clock::now() < deadline) {
        if (s.queuedBytes() > 256 * 1024) {
            std::this_thread::sleep_for(100us);
            continue;
        }
        s.send(frame);
        moves += 64;
    }
}

// While moves stream in, the program keeps its timers, ends within a second of being asked, and holds
// no state per move that outlives the move: the scheduled events and the resident memory stay bounded.
TEST_P(StreamingServerTest, TimersExitAndMemoryHoldWhileMovesStream)
{
    const StreamCase c = GetParam();
    if (c.endBy == EndBy::Signal && Application::hasSeenExitSignal())
        GTEST_SKIP() << "a signal acts once per process";
    const Road road = this->road();
    server.play({.integrity = road.integrity}, [this, road](GameServerScript& s) {
        serveLogin(s, road);
        streamMoves(s, stop, moves, 8s);
    });
    login();
    ASSERT_TRUE(pollUntil([] { return holds("g_game.isOnline()") && sessionHeard("onMapKnown()"); }, kStep))
        << server.failure() << ::testing::PrintToString(sessionEvents());
    ASSERT_TRUE(pollUntil([&] { return moves.load() > 10000; }, kStep)) << "the stream did not start";

    const size_t residentBefore = residentBytes();
    const size_t scheduledBefore = g_dispatcher.getScheduledEventCount();

    // A timer every 50 ms: how late each run is, and how many scheduled events wait then.
    constexpr int64_t kPeriod = 50;
    struct Probe
    {
        int64_t firstDue = 0;
        int runs = 0;
        int64_t maxLate = 0;
        size_t maxScheduled = 0;
    } probe;
    probe.firstDue = g_clock.millis() + kPeriod;
    const ScheduledEventPtr timer = g_dispatcher.cycleEvent(
        [&probe] {
            const int64_t due = probe.firstDue + kPeriod * probe.runs++;
            probe.maxLate = std::max(probe.maxLate, g_clock.millis() - due);
            probe.maxScheduled = std::max(probe.maxScheduled, g_dispatcher.getScheduledEventCount());
        },
        static_cast<int32_t>(kPeriod));

    // The end is asked for from outside the logic loop, after a while of streaming.
    std::chrono::steady_clock::time_point requested;
    const uint64_t movesAtStart = moves.load();
    std::thread asker([&] {
        std::this_thread::sleep_for(1500ms);
        requested = std::chrono::steady_clock::now();
        if (c.endBy == EndBy::Signal)
            Application::exitSignalHandler(SIGTERM);
        else
            g_dispatcher.post([] { g_app.exit(); });
    });
    g_app.run();
    const auto ended = std::chrono::steady_clock::now();
    asker.join();
    const uint64_t streamed = moves.load() - movesAtStart;
    const size_t residentAfter = residentBytes();
    stop = true;
    timer->cancel();

    EXPECT_LT(ended - requested, 1s) << "the end came "
                                     << std::chrono::duration_cast<std::chrono::milliseconds>(ended - requested).count()
                                     << " ms after it was asked for";
    EXPECT_GT(streamed, 10000u) << "the server hardly streamed";
    EXPECT_GE(probe.runs, 20) << "the timer hardly ran";
    // Generous for a busy machine, yet far from a loop that the network keeps to itself.
    EXPECT_LE(probe.maxLate, 250) << "a timer ran " << probe.maxLate << " ms late";
    // One update pending per walking creature, whatever the number of its steps, besides the session's
    // few timers.
    EXPECT_LE(probe.maxScheduled, 32u) << "scheduled events piled up while moves streamed (" << scheduledBefore
                                       << " when the probe began)";
    // The address sanitizer keeps freed memory back (its quarantine) and so grows by design: there the
    // scheduled events above are the measure.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    EXPECT_LT(residentAfter, residentBefore + 64u * 1024 * 1024)
        << "resident memory grew from " << residentBefore / 1048576 << " MB to " << residentAfter / 1048576 << " MB";
#else
    (void)residentAfter;
    (void)residentBefore;
#endif

    finishScript(kStep);
    EXPECT_TRUE(holds("g_game.isOnline()")) << "the stream was all valid";
}

INSTANTIATE_TEST_SUITE_P(Protocols, StreamingServerTest,
                         ::testing::Values(StreamCase{"Checksum860Exit", 0, EndBy::Exit},
                                           StreamCase{"Sequenced1200Exit", 1, EndBy::Exit},
                                           StreamCase{"Sequenced1200Signal", 1, EndBy::Signal}),
                         [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace mainroad
