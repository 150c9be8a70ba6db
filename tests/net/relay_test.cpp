// Proxy relays: the client's frames byte for byte, the reading of relay bodies, the session's ordering,
// duplicates, acknowledgements and bounds, the relay choice, the script-side statistics, and a game
// connection carried end to end through two fake relays while one of them dies.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <regex>

#include "clientversionscope.h"
#include "net/proxymanager.h"
#include "net/relayframe.h"
#include "net/relaysessionstate.h"
#include "netpoll.h"
#include "support/fakerelay.h"
#include "support/logmark.h"
#include "testprotocol.h"

namespace {

using namespace std::chrono_literals;

Bytes bytesOf(const relay::Packet& p)
{
    return *p;
}

// Expected bytes are written out rather than rebuilt with the frame helpers, so a change of byte
// order or field width shows here. Every number is little-endian, and the leading two-byte size
// leaves itself out: the ping is 18 bytes long and says 16.
TEST(RelayFrames, ClientFramesByteForByte)
{
    // After the size come a zero session id and a zero packet id, then the first argument and the
    // round trip as four bytes each: 300 is 0x012C, hence 2C 01 00 00.
    EXPECT_EQ(bytesOf(relay::pingFrame(0x11223344, 300)),
              (Bytes{16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 0x2C, 0x01, 0, 0}));
    // Packet id 0 marks the opening frame. The port is widened to four bytes: 7171 is 0x1C03,
    // hence 03 1C 00 00.
    EXPECT_EQ(bytesOf(relay::openFrame(0xA1B2C3D4, 7171)),
              (Bytes{12, 0, 0xD4, 0xC3, 0xB2, 0xA1, 0, 0, 0, 0, 0x03, 0x1C, 0, 0}));
    // The game frame keeps its own length prefix inside the relay frame, so the size is 12 bytes
    // of ids plus these 5, which makes 17. Session 5, packet id 2 and acknowledgement 1 precede
    // it.
    const uint8_t game[] = {3, 0, 9, 8, 7};
    EXPECT_EQ(bytesOf(relay::dataFrame(5, 2, 1, game, sizeof(game))),
              (Bytes{17, 0, 5, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 3, 0, 9, 8, 7}));
    // Packet id 0xFFFFFFFF marks the end of a session, so it cannot number a data frame.
    EXPECT_EQ(bytesOf(relay::endFrame(5)), (Bytes{12, 0, 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
}

TEST(RelayFrames, BodiesAreReadOnlyWithinTheirSize)
{
    struct Case
    {
        const char* what;
        Bytes body;
        relay::Body::Kind kind;
        // Counts the game frame with its own two length bytes, so L 2 gives 4. Malformed, pong and
        // end bodies must leave it at 0.
        size_t dataSize;
    };
    // Bodies start after the two-byte relay size: session id, packet id and acknowledgement take
    // 12 bytes, then a data body needs two more for L. That is why 12 and 13 bytes of data are
    // malformed and 14 is the shortest accepted. With L 3 the body would need 17 bytes, but the
    // case has 16. A zero session id makes a pong, even with bytes after the header.
    const Case cases[] = {
        {"empty", {}, relay::Body::Malformed, 0},
        {"11 bytes", Bytes(11, 1), relay::Body::Malformed, 0},
        {"pong", Bytes(12, 0), relay::Body::Pong, 0},
        {"pong with a payload", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0}, relay::Body::Pong, 0},
        {"end", {5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, relay::Body::End, 0},
        {"data of 12", {5, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, relay::Body::Malformed, 0},
        {"data of 13", {5, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, relay::Body::Malformed, 0},
        {"data with L 0", {5, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, relay::Body::Data, 2},
        {"data with L 2", {5, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 7, 7}, relay::Body::Data, 4},
        {"L past the body", {5, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 7, 7}, relay::Body::Malformed, 0},
        {"L 0xFFFF", {5, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}, relay::Body::Malformed, 0},
    };
    for (const Case& c : cases) {
        const auto body = relay::readBody(c.body.data(), c.body.size());
        EXPECT_EQ(body.kind, c.kind) << c.what;
        EXPECT_EQ(body.dataSize, c.dataSize) << c.what;
    }
}

// A whole game frame with a one-byte body, so the tag alone tells which frame came out.
Bytes game(uint8_t tag)
{
    return {1, 0, tag};
}

// Feeds one relay packet in and copies out the frames it released, in order. An empty result means
// the packet was held back, repeated or dropped; pendingReceived() tells whether anything is
// waiting.
std::vector<Bytes> deliver(RelaySessionState& s, uint32_t packetId, uint32_t ack, const Bytes& data)
{
    std::vector<Bytes> out;
    for (const auto& p : s.receive(packetId, ack, data.data(), data.size()))
        out.push_back(*p);
    return out;
}

TEST(RelaySession, OrderDuplicatesAcknowledgementsAndBounds)
{
    RelaySessionState s(9);
    EXPECT_TRUE(deliver(s, 2, 0, game(2)).empty()) << "2 waits for 1";
    EXPECT_TRUE(deliver(s, 2, 0, game(2)).empty()) << "a repeated id is kept once";
    // Packet 1 closes the gap, so one call releases both it and the held packet 2.
    EXPECT_EQ(deliver(s, 1, 0, game(1)), (std::vector<Bytes>{game(1), game(2)}));
    EXPECT_TRUE(deliver(s, 1, 0, game(1)).empty()) << "already delivered";
    EXPECT_EQ(s.nextExpected(), 3u);

    // Outgoing ids start at 1, so these seven frames and the empty one below take ids 1 to 8, and
    // all stay in sent() until acknowledged.
    for (uint8_t i = 1; i <= 7; ++i)
        ASSERT_TRUE(s.send(&i, 1));
    const auto frame = s.send(nullptr, 0);
    ASSERT_TRUE(frame);
    // Offset 10 skips the size (2), the session id (4) and the packet id (4) to reach the
    // acknowledgement. It is one less than nextExpected(), here 3 - 1.
    EXPECT_EQ(relay::readU32((*frame)->data() + 10), 2u) << "acknowledges the last id delivered";
    EXPECT_EQ(s.sent().size(), 8u);
    // The acknowledgement travels with a data packet: this one delivers packet 3 and clears ids 1
    // to 5, leaving 6, 7 and 8.
    deliver(s, 3, 5, game(3));
    EXPECT_EQ(s.sent().size(), 3u) << "acknowledging 5 removes 1 to 5";
    EXPECT_EQ(s.sent().begin()->first, 6u);

    // Ids far ahead of the gap are not kept.
    EXPECT_TRUE(deliver(s, s.nextExpected() + 1025, 0, game(9)).empty());
    EXPECT_EQ(s.pendingReceived(), 0u);
    // The next id expected is 4, so 4 + 1024 = 1028 is the furthest packet kept, while 1029 was
    // dropped above. The limit bounds what a gap can make the session store.
    EXPECT_TRUE(deliver(s, s.nextExpected() + 1024, 0, game(9)).empty());
    EXPECT_EQ(s.pendingReceived(), 1u);
    // The highest id below the end mark lies far outside the window, so the count stays at 1 and
    // the distance must not wrap round to look near.
    EXPECT_TRUE(deliver(s, 0xFFFFFFFE, 0, game(9)).empty());
    EXPECT_EQ(s.pendingReceived(), 1u);

    // Nothing is acknowledged here, so the store fills to its limit. The next send must then give
    // no frame instead of growing the store or dropping an older one.
    RelaySessionState full(1);
    for (size_t i = 0; i < RelaySessionState::kMaxUnacknowledged; ++i)
        ASSERT_TRUE(full.send(nullptr, 0));
    EXPECT_FALSE(full.send(nullptr, 0)) << "too many frames wait for an acknowledgement";
}

TEST(RelaySession, ChoiceOfRelays)
{
    using C = RelaySessionState::Candidate;
    struct Case
    {
        const char* what;
        std::vector<C> registry;
        int max;
        std::optional<int> join;
        std::optional<int> leave;
    };
    // A candidate lists its number, whether it is ready, its score, where lower is better, and
    // whether the session already uses it. Below the maximum the best unused ready relay joins. At
    // the maximum the worst used one is swapped only if its score exceeds the best unused one by
    // more than 20: 40 > 15 + 20 swaps, 40 > 25 + 20 does not. With a maximum of 1 even 500
    // against 1 changes nothing.
    const Case cases[] = {
        {"first tick takes the best", {{0, true, 50, false}, {1, true, 10, false}, {2, true, 20, false}}, 2, 1, {}},
        {"second tick adds the next", {{0, true, 50, false}, {1, true, 10, true}, {2, true, 20, false}}, 2, 2, {}},
        {"full: nothing", {{0, true, 50, false}, {1, true, 10, true}, {2, true, 20, true}}, 2, {}, {}},
        {"40 > 15 + 20: swap", {{0, true, 10, true}, {1, true, 40, true}, {2, true, 15, false}}, 2, 2, 1},
        {"40 is not > 25 + 20", {{0, true, 10, true}, {1, true, 40, true}, {2, true, 25, false}}, 2, {}, {}},
        {"max 1 never replaces", {{0, true, 500, true}, {1, true, 1, false}}, 1, {}, {}},
        {"not ready is not taken", {{0, false, 1, false}, {1, true, 9, false}}, 2, 1, {}},
        {"equal scores: first met", {{0, true, 7, false}, {1, true, 7, false}}, 1, 0, {}},
        {"negative priority stays best", {{0, true, 10, false}, {1, true, -50, false}}, 1, 1, {}},
    };
    for (const Case& c : cases) {
        const auto choice = RelaySessionState::choose(c.registry, c.max);
        EXPECT_EQ(choice.join, c.join) << c.what;
        EXPECT_EQ(choice.leave, c.leave) << c.what;
    }
}

// Short intervals keep the tests quick, but the receive timeout stays at 30 s, well above the 5 s
// a wait lasts by default, so a quiet session does not end in the middle of a test. The timeout
// test lowers it for itself.
RelayTimings fastTimings()
{
    RelayTimings t;
    t.check = 40ms;
    t.tick = 20ms;
    t.readyPongTimeout = 600ms;
    t.connectTimeout = 1000ms;
    t.receiveTimeout = 30000ms;
    return t;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s)
{
    return pollUntil(condition, timeout);
}

class ProxyManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The timings go in before the network thread starts, so the thread does not run with
        // others first. The route is installed last, once the manager is running.
        manager.setTimings(fastTimings());
        manager.startNetworkThread();
        RelayRoute::install(&manager);
    }
    void TearDown() override
    {
        // The thread is stopped while the route is still installed. Clearing the route afterwards
        // keeps later tests from reaching a manager that is about to be destroyed.
        manager.stopNetworkThread();
        RelayRoute::install(nullptr);
    }

    // Gives an empty string for a relay that is not listed, so a search for some text in it simply
    // fails and waits go on polling.
    std::string debugOf(uint16_t port)
    {
        auto info = manager.getProxiesDebugInfo();
        auto it = info.find("127.0.0.1:" + std::to_string(port));
        return it == info.end() ? std::string() : it->second;
    }
    bool ready(uint16_t port)
    {
        // A ready relay has answered a ping: its pong counts as a frame in.
        const std::string text = debugOf(port);
        // An empty text also lacks " In: 0 ", so the emptiness check is what keeps an unlisted
        // relay from counting as ready. 5000 is the figure a lost relay reads.
        return text.find(" In: 0 ") == std::string::npos && !text.empty() && text.find("RP: 5000") == std::string::npos;
    }

    FakeGameServer gameServer;
    // Built from the game server's port, so gameServer has to be declared before it. Members are
    // destroyed in reverse, which takes the manager down before the hub and the server.
    FakeRelayHub hub{gameServer.port()};
    ProxyManager manager;
};

TEST_F(ProxyManagerTest, ListsStatisticsAndDebugText)
{
    FakeRelay relay(hub);
    EXPECT_EQ(manager.getPing(), 0) << "nothing measured yet";
    EXPECT_FALSE(manager.hasProxies());
    manager.addProxy("127.0.0.1", relay.port(), 3);
    manager.addProxy("127.0.0.1", relay.port(), 9);
    EXPECT_EQ(manager.getProxies().size(), 1u) << "the same host and port is listed once";
    EXPECT_TRUE(manager.hasProxies());
    // A maximum of 0 is raised to 1. The next call sets it back to two relays.
    manager.setMaxActiveProxies(0);
    EXPECT_EQ(manager.getMaxActiveProxies(), 1);
    manager.setMaxActiveProxies(2);

    ASSERT_TRUE(relay.waitForFrames([](const auto& f) { return !f.empty(); })) << "the relay is pinged once connected";
    const Bytes ping = relay.frames().front();
    ASSERT_EQ(ping.size(), 18u);
    // The first ten bytes are the size 16 and zero session and packet ids; the manager's instance
    // id and the last round trip follow at offsets 10 and 14.
    EXPECT_EQ(Bytes(ping.begin(), ping.begin() + 10), (Bytes{16, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(relay::readU32(ping.data() + 10), manager.instanceId());
    EXPECT_EQ(relay::readU32(ping.data() + 14), 0u) << "no round trip measured before the first pong";

    ASSERT_TRUE(waitUntil([&] { return ready(relay.port()); }));
    // The times and byte totals vary from run to run and match any digits, but both frame counts
    // must be at least 1. "Conns: 1" also proves that the relay was not dropped and connected
    // again meanwhile.
    const std::regex text(R"(P: \d+ RP: \d+ In: [1-9]\d* \(\d+\)  Out: [1-9]\d* \(\d+\) Conns: 1 Sess: 0 R: 127\.0\.0\.1)");
    EXPECT_TRUE(std::regex_match(debugOf(relay.port()), text)) << debugOf(relay.port());

    relay.kill();
    ASSERT_TRUE(waitUntil([&] { return manager.getPing() == 5000; })) << "a lost relay reads 5000 ms";
    manager.removeProxy("127.0.0.1", relay.port());
    EXPECT_TRUE(manager.getProxies().empty());
}

// A proxy port outside 0-65535 names no proxy: adding one is refused with one line, not wrapped to
// the relay that listens at its low 16 bits, and removing one leaves that relay listed.
TEST_F(ProxyManagerTest, AProxyPortOutsideSixteenBitsNamesNoProxy)
{
    FakeRelay relay(hub);
    const int64_t port = relay.port();
    // The first two values cut down to 16 bits give the relay's own port: for port 50000, 115536 -
    // 65536 is 50000 again. The second would also fit a 32-bit cut, and -1 covers the lower bound.
    for (const int64_t bad : {port + 65536, port + (int64_t(1) << 32), int64_t(-1)}) {
        SCOPED_TRACE(std::to_string(bad));
        const LogMark mark;
        manager.addProxy("127.0.0.1", bad, 0);
        EXPECT_TRUE(manager.getProxies().empty());
        EXPECT_EQ(mark.count(Fw::LogError, "the port lies outside 0-65535"), 1);
        // No other entry may appear since the mark, so the refusal is logged once and nothing else
        // is attempted.
        EXPECT_EQ(mark.entries().size(), 1u);
    }
    manager.addProxy("127.0.0.1", port, 0);
    // The relay is really listed at this point, so a removal that wrapped the port would empty the
    // list and fail the next check.
    manager.removeProxy("127.0.0.1", port + 65536);
    EXPECT_EQ(manager.getProxies().size(), 1u);
    manager.removeProxy("127.0.0.1", port);
    EXPECT_TRUE(manager.getProxies().empty());
}

TEST_F(ProxyManagerTest, BodySizeElevenDisconnectsTheRelay)
{
    FakeRelay relay(hub);
    manager.addProxy("127.0.0.1", relay.port(), 0);
    ASSERT_TRUE(waitUntil([&] { return ready(relay.port()); }));
    // The size says 11 and 11 bytes follow, so the frame is complete but one byte short of the
    // 12-byte header. The stream cannot be trusted after that, and the relay is dropped; the
    // connection count then rises to 2.
    relay.sendRaw({11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    ASSERT_TRUE(waitUntil([&] { return debugOf(relay.port()).find("Conns: 2") != std::string::npos; }))
        << "dropped, then reconnected by the next check: " << debugOf(relay.port());
}

TEST_F(ProxyManagerTest, SessionFramesOnTheWire)
{
    FakeRelay relay(hub);
    manager.addProxy("127.0.0.1", relay.port(), 0);
    ASSERT_TRUE(waitUntil([&] { return ready(relay.port()); }));
    // The callbacks append under the mutex, and the wait for an error takes it too, because the
    // manager works on its own network thread.
    std::vector<Bytes> packets;
    std::vector<boost::system::error_code> errors;
    std::mutex mutex;
    const uint32_t id = manager.openSession(gameServer.port(), [&](const RelayRoute::Packet& p) {
        std::lock_guard lock(mutex);
        packets.push_back(*p);
    }, [&](const boost::system::error_code& ec) {
        std::lock_guard lock(mutex);
        errors.push_back(ec);
    });
    EXPECT_NE(id, 0u);
    // Bytes 2 to 5 hold the session id. Pings carry 0 there, so they are filtered out as long as
    // the id is not 0, and the size check keeps the read inside short frames.
    const auto isSession = [id](const Bytes& f) { return f.size() >= 6 && relay::readU32(f.data() + 2) == id; };
    ASSERT_TRUE(relay.waitForFrames([&](const auto& frames) { return std::count_if(frames.begin(), frames.end(), isSession) == 1; }));
    // Filters a fresh copy of the captured frames at each call, so the positions are stable
    // whatever pings arrive between: 0 is the opening, 1 the data, 2 the end.
    const auto sessionFrames = [&] {
        std::vector<Bytes> out;
        for (const auto& f : relay.frames())
            if (isSession(f))
                out.push_back(f);
        return out;
    };
    const uint16_t port = gameServer.port();
    Bytes open{12, 0};
    // Writes the id lowest byte first: 0x01020304 becomes 04 03 02 01. These four bytes are reused
    // for the data and end frames.
    for (int i = 0; i < 4; ++i)
        open.push_back(static_cast<uint8_t>(id >> (8 * i)));
    const Bytes idBytes(open.begin() + 2, open.end());
    open.insert(open.end(), {0, 0, 0, 0, static_cast<uint8_t>(port), static_cast<uint8_t>(port >> 8), 0, 0});
    EXPECT_EQ(sessionFrames()[0], open);

    ASSERT_TRUE(manager.send(id, std::make_shared<std::vector<uint8_t>>(Bytes{2, 0, 0xAB, 0xCD})));
    ASSERT_TRUE(relay.waitForFrames([&](const auto&) { return sessionFrames().size() == 2; }));
    // The size is 12 + 4 = 16. The first data frame has packet id 1, since 0 went to the opening,
    // and acknowledges 0 because nothing has been received.
    Bytes data{16, 0};
    data.insert(data.end(), idBytes.begin(), idBytes.end());
    data.insert(data.end(), {1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0xAB, 0xCD});
    EXPECT_EQ(sessionFrames()[1], data);
    // The game server sees only the game frame, with the relay header taken off.
    ASSERT_TRUE(gameServer.waitUntil([](const Bytes& r) { return r == Bytes{2, 0, 0xAB, 0xCD}; }));

    EXPECT_FALSE(manager.send(id + 1, std::make_shared<std::vector<uint8_t>>(Bytes{1, 0, 1})));
    manager.endSession(id);
    ASSERT_TRUE(relay.waitForFrames([&](const auto&) { return sessionFrames().size() == 3; }));
    Bytes end{12, 0};
    end.insert(end.end(), idBytes.begin(), idBytes.end());
    end.insert(end.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0});
    EXPECT_EQ(sessionFrames()[2], end);
    // Ending a session from this side still calls its error callback, with eof and not as a
    // failure. From then on its id is refused like an unknown one.
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(mutex);
        return errors.size() == 1;
    }));
    EXPECT_EQ(errors[0], boost::asio::error::eof);
    EXPECT_FALSE(manager.send(id, std::make_shared<std::vector<uint8_t>>(Bytes{1, 0, 1})));
}

TEST_F(ProxyManagerTest, TooLargeOrEmptyFramesEndTheSession)
{
    // The two sizes just outside the allowed range, 1 to kMaxGameFrame. No relay is listed, so the
    // session has to end by the manager's own check, and the result shows in the eof callback
    // rather than in what send() returns.
    for (const size_t size : {size_t{0}, relay::kMaxGameFrame + 1}) {
        std::atomic<int> errors{0};
        const uint32_t id = manager.openSession(gameServer.port(), nullptr, [&](const boost::system::error_code& ec) {
            if (ec == boost::asio::error::eof)
                ++errors;
        });
        manager.send(id, std::make_shared<std::vector<uint8_t>>(size));
        ASSERT_TRUE(waitUntil([&] { return errors == 1; })) << size;
    }
}

TEST_F(ProxyManagerTest, GameConnectionThroughTwoRelaysSurvivesOneDying)
{
    ClientVersionScope version{1404};
    FakeRelay first(hub);
    FakeRelay second(hub);
    manager.addProxy("127.0.0.1", first.port(), 0);
    manager.addProxy("127.0.0.1", second.port(), 1);
    ASSERT_TRUE(waitUntil([&] { return ready(first.port()) && ready(second.port()); }));

    auto protocol = std::make_shared<TestProtocol>();
    protocol->connect("proxy", gameServer.port());
    // The connect hook has already run when connect() returns, with no polling in between, though
    // no relay needs to have carried anything yet.
    ASSERT_EQ(protocol->connects, 1);
    protocol->recv();
    // Both relays join the session.
    ASSERT_TRUE(waitUntil([&] {
        return debugOf(first.port()).find("Sess: 1") != std::string::npos &&
               debugOf(second.port()).find("Sess: 1") != std::string::npos;
    }));

    Bytes expectedAtServer;
    // Records what the server must receive: the two body bytes behind their length, so i = 3 gives
    // 2, 0, 3, 0x59. The second byte depends on i, so a mixed-up frame shows as well as a missing
    // one.
    const auto clientSends = [&](uint8_t from, uint8_t to) {
        for (uint8_t i = from; i < to; ++i) {
            protocol->send(messageWith({i, static_cast<uint8_t>(i ^ 0x5A)}));
            expectedAtServer.insert(expectedAtServer.end(), {2, 0, i, static_cast<uint8_t>(i ^ 0x5A)});
        }
    };
    const auto serverSends = [&](uint8_t from, uint8_t to) {
        for (uint8_t i = from; i < to; ++i)
            gameServer.send({3, 0, i, 0x77, static_cast<uint8_t>(~i)});
    };
    clientSends(0, 20);
    serverSends(0, 20);
    ASSERT_TRUE(waitUntil([&] { return protocol->bodies.size() >= 20; }));

    // Killed straight after the first batch, so frames may still be unacknowledged on it. The
    // second batch starts before the loss need have been noticed, and both directions must go on
    // over the second relay without gaps.
    first.kill();
    clientSends(20, 40);
    serverSends(20, 40);
    ASSERT_TRUE(waitUntil([&] { return protocol->bodies.size() >= 40; }));
    // Waits for at least the expected size, not for equality: a surplus from repeated frames also
    // ends the wait and is then caught by the comparison.
    ASSERT_TRUE(gameServer.waitUntil([&](const Bytes& r) { return r.size() >= expectedAtServer.size(); }));
    // Gives late duplicates time to arrive before the exact counts are checked.
    pollFor(100ms);

    EXPECT_EQ(gameServer.received(), expectedAtServer) << "every client frame once and in order";
    ASSERT_EQ(protocol->bodies.size(), 40u) << "every server frame once";
    for (uint8_t i = 0; i < 40; ++i)
        EXPECT_EQ(protocol->bodies[i], (Bytes{i, 0x77, static_cast<uint8_t>(~i)})) << int(i);
    EXPECT_TRUE(protocol->errors.empty());
    protocol->disconnect();
}

// A relayed frame that cannot be opened leaves the stream as untrustworthy as on a direct connection,
// and a relay goes on delivering the frames behind it by itself: the relayed connection ends at the
// first one, with its line (two for the cipher), one "Bad message" error and the session ended at the
// relay, however many frames follow.
TEST_F(ProxyManagerTest, UnreadableRelayedFrameEndsTheSessionOnce)
{
    ClientVersionScope version{1404};
    constexpr std::array<uint32_t, 4> kKey{0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210};
    // Enciphered bytes that are no whole number of blocks.
    const Bytes partBlock{5, 0, 1, 2, 3, 4, 5};
    struct Case
    {
        const char* name;
        FrameOptions options;
        // Takes the codec of the running case, so good frames are encoded with the same options
        // and state as the connection.
        std::function<Bytes(FrameCodec&)> stream;
        // The bodies delivered before the first unreadable frame; nothing behind that frame may
        // add to them.
        size_t bodies;
        // How each expected error line starts, in order of appearance. Their number must match
        // exactly.
        std::vector<const char*> lines;
    };
    const auto repeated = [](const Bytes& frame, int times) {
        Bytes out;
        for (int i = 0; i < times; ++i)
            out.insert(out.end(), frame.begin(), frame.end());
        return out;
    };
    const Case cases[] = {
        {"a corrupt frame of the connection's deflate stream, then 2000 good ones",
         {false, FrameOptions::Sequence, false, {}, FrameOptions::Continuous},
         [](FrameCodec& codec) { return codec.encodeCorruptDeflateStream(2000); },
         1,
         {"failed to decompress message - "}},
        {"enciphered bytes that are no whole blocks, then three good frames",
         {false, FrameOptions::None, true, kKey, FrameOptions::Uncompressed},
         [&](FrameCodec& codec) {
             Bytes stream = partBlock;
             // These frames would be readable on their own, so the expected count of 0 proves that
             // reading stops at the bad one ahead of them.
             for (uint8_t i = 0; i < 3; ++i) {
                 const Bytes frame = codec.encode({i, 7, 7});
                 stream.insert(stream.end(), frame.begin(), frame.end());
             }
             return stream;
         },
         0,
         {"invalid encrypted network message", "failed to decrypt message"}},
        {"20000 such frames", {false, FrameOptions::None, true, kKey, FrameOptions::Uncompressed},
         [&](FrameCodec&) { return repeated(partBlock, 20000); }, 0,
         {"invalid encrypted network message", "failed to decrypt message"}},
    };

    FakeRelay relay(hub);
    manager.addProxy("127.0.0.1", relay.port(), 0);
    ASSERT_TRUE(waitUntil([&] { return ready(relay.port()); }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server's count runs on across the cases, so each waits for one more than before its
        // own connection.
        const int accepted = gameServer.acceptedCount();
        auto protocol = std::make_shared<TestProtocol>();
        // Has to be set before connect(), which calls it. It gives the protocol the same options
        // as the codec; sequenced packets are switched on in addition to the checksum.
        protocol->connectHook = [&c](TestProtocol& p) {
            if (c.options.integrity != FrameOptions::None)
                p.enableChecksum();
            if (c.options.integrity == FrameOptions::Sequence)
                p.enabledSequencedPackets();
            if (c.options.xtea) {
                p.setXteaKey(c.options.key[0], c.options.key[1], c.options.key[2], c.options.key[3]);
                p.enableXteaEncryption();
            }
        };
        protocol->connect("proxy", gameServer.port());
        // Read while the session is alive, because the id is needed to find the end frame after
        // the connection has gone.
        const uint32_t id = protocol->getSessionId();
        // The relay carries the session to the game server once the session has taken the relay.
        ASSERT_TRUE(waitUntil([&] { return gameServer.acceptedCount() == accepted + 1; }));

        FrameCodec codec(c.options);
        // Marked just before the stream is sent, so nothing logged while connecting counts as one
        // of the case's lines.
        const LogMark log;
        gameServer.send(c.stream(codec));
        ASSERT_TRUE(waitUntil([&] { return !protocol->errors.empty(); })) << "the relayed connection stays up";
        // Leaves time for the frames behind the first bad one to cause a second error or more
        // lines, which the exact counts below would show.
        pollFor(100ms);

        std::vector<std::string> errorLines;
        for (const LogMessage& entry : log.entries())
            if (entry.level >= Fw::LogError)
                errorLines.push_back(entry.message);
        ASSERT_EQ(errorLines.size(), c.lines.size()) << ::testing::PrintToString(errorLines);
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(errorLines[i].find(c.lines[i]), 0u) << errorLines[i];
            EXPECT_NE(errorLines[i].find("\t[C++]: Protocol::"), std::string::npos) << errorLines[i];
        }
        EXPECT_EQ(protocol->errors, (std::vector<boost::system::error_code>{Protocol::badMessageError()}));
        EXPECT_EQ(protocol->errors[0].message(), "Bad message");
        EXPECT_EQ(protocol->bodies.size(), c.bodies);
        EXPECT_FALSE(protocol->isConnected());
        EXPECT_TRUE(relay.waitForFrames([id](const std::vector<RelayBytes>& frames) {
            return std::any_of(frames.begin(), frames.end(), [id](const RelayBytes& f) {
                // The end frame is 14 bytes with its size: the session id at offset 2 and the end
                // mark 0xFFFFFFFF at offset 6.
                return f.size() == 14 && relay::readU32(f.data() + 2) == id && relay::readU32(f.data() + 6) == 0xFFFFFFFF;
            });
        })) << "the relay hears the session end";
    }
}

} // namespace

namespace {

// Stands outside the fixture because the short receive timeout must be set before the network
// thread starts. No relay is listed, so nothing can arrive and only the 150 ms timeout can end the
// session.
TEST(ProxyManagerTimeout, SilentSessionEndsTimedOut)
{
    ProxyManager manager;
    RelayTimings timings = fastTimings();
    timings.receiveTimeout = 150ms;
    manager.setTimings(timings);
    manager.startNetworkThread();
    std::mutex mutex;
    std::vector<boost::system::error_code> errors;
    manager.openSession(7171, nullptr, [&](const boost::system::error_code& ec) {
        std::lock_guard lock(mutex);
        errors.push_back(ec);
    });
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(mutex);
        return !errors.empty();
    }));
    EXPECT_EQ(errors.front(), boost::asio::error::timed_out);
    // Once the thread has stopped no callback can add another error, so the list can be read
    // without the mutex and the count is final.
    manager.stopNetworkThread();
    EXPECT_EQ(errors.size(), 1u) << "ended once";
}

} // namespace
