// The websockets of g_http against peers that misbehave on purpose: one that stops reading, one that
// drops the connection mid-frame or announces an oversized frame, one that floods pings, and one that
// records the frames it gets. Closing and exit stay bounded, errors never hold the logic thread, and
// a message leaves as one frame.
#include <chrono>
#include <string>

#include "http/http.h"
#include "http/httpwebsocket.h"
#include "httpfixture.h"
#include "support/logmark.h"
#include "support/wshostilepeer.h"

namespace {

using namespace std::chrono_literals;
using Behaviour = WsHostilePeer::Behaviour;
using Clock = std::chrono::steady_clock;

constexpr size_t kTenMegabytes = 10 * 1000 * 1000;
// What a close, or the exit, may take beyond the close time-out on a loaded machine.
constexpr auto kSlack = 1500ms;

class HostilePeerTest : public ScriptEventsTest
{
protected:
    void SetUp() override
    {
        ScriptEventsTest::SetUp();
        http.init();
    }
    void TearDown() override
    {
        http.terminate();
        ScriptEventsTest::TearDown();
    }

    int openTo(const WsHostilePeer& peer, int timeoutSeconds = 0)
    {
        const int id = http.ws(peer.url(), timeoutSeconds);
        EXPECT_TRUE(waitFor("onWsOpen", id)) << peer.url();
        return id;
    }

    // Sends 100 MB that a peer which never reads cannot take: the first write stalls in flight, the
    // rest wait in the queue.
    void sendMoreThanThePeerTakes(int id)
    {
        for (int i = 0; i < 10; ++i)
            EXPECT_TRUE(http.wsSend(id, std::string(kTenMegabytes, 'a')));
        pollFor(300ms);
    }

    // Polls the logic thread until the condition holds; the longest single poll is what a frame of
    // the client would have waited.
    bool pollWatchingLongest(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                             Clock::duration& longest)
    {
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            const auto before = Clock::now();
            pollOnce();
            longest = std::max(longest, Clock::now() - before);
            if (condition())
                return true;
            if (Clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(200us);
        }
    }

    Http http;
};

TEST_F(HostilePeerTest, ExitWithWritesStuckOnAPeerThatNeverReadsEndsWithinTheCloseTimeout)
{
    WsHostilePeer peer(Behaviour::NeverReads);
    const int id = openTo(peer);
    sendMoreThanThePeerTakes(id);

    const auto start = Clock::now();
    http.terminate();
    EXPECT_LE(Clock::now() - start, HttpWebSocket::kCloseTimeout + kSlack);
    EXPECT_FALSE(http.wsSend(id, "late"));
}

TEST_F(HostilePeerTest, CloseOfASocketWithStuckWritesRaisesOnWsCloseOnce)
{
    WsHostilePeer peer(Behaviour::NeverReads);
    const int id = openTo(peer);
    sendMoreThanThePeerTakes(id);

    const auto start = Clock::now();
    EXPECT_TRUE(http.wsClose(id));
    EXPECT_TRUE(http.wsClose(id));
    ASSERT_TRUE(waitFor("onWsClose", id, HttpWebSocket::kCloseTimeout + kSlack));
    EXPECT_LE(Clock::now() - start, HttpWebSocket::kCloseTimeout + kSlack);
    pollFor(200ms);
    EXPECT_EQ(eventsNamed("onWsClose"), (std::vector<Raised>{{"onWsClose", std::to_string(id), "close_code::normal"}}));
    EXPECT_TRUE(eventsNamed("onWsError").empty());
    EXPECT_FALSE(http.wsSend(id, "late"));
}

TEST_F(HostilePeerTest, PeerFailuresNeverHoldTheLogicThread)
{
    for (const Behaviour behaviour : {Behaviour::ClosesMidFrame, Behaviour::SendsOversized}) {
        const auto name = behaviour == Behaviour::ClosesMidFrame ? "closes mid-frame" : "sends an oversized frame";
        WsHostilePeer peer(behaviour);
        const int id = http.ws(peer.url(), 0);
        Clock::duration longest{};
        ASSERT_TRUE(pollWatchingLongest([&] { return waitFor("onWsError", id, 0ms); }, 5s, longest)) << name << " " << ::testing::PrintToString(events());
        pollWatchingLongest([] { return false; }, 300ms, longest);
        EXPECT_LT(longest, 250ms) << "the peer that " << name << " held the logic thread";
        EXPECT_EQ(firstNamed("onWsError").at(2).rfind("close_code::error ", 0), 0u) << name;
        EXPECT_FALSE(http.wsSend(id, "late")) << name;
        run("events = {}");
    }
}

TEST_F(HostilePeerTest, AMessageLeavesAsOneTextFrameUpToTheLimit)
{
    WsHostilePeer peer(Behaviour::RecordsFrames);
    const int id = openTo(peer);
    const auto dataFrames = [&] {
        std::vector<WsHostilePeer::Frame> data;
        for (const auto& frame : peer.frames())
            if (frame.opcode <= 2)
                data.push_back(frame);
        return data;
    };

    EXPECT_TRUE(http.wsSend(id, std::string(kTenMegabytes, 'm')));
    ASSERT_TRUE(pollUntil([&] { return !dataFrames().empty() && dataFrames().back().fin; }, 10s));
    auto frames = dataFrames();
    ASSERT_EQ(frames.size(), 1u) << "the first of " << frames.size() << " frames held " << frames.front().length << " bytes";
    EXPECT_EQ(frames[0].opcode, 1);
    EXPECT_EQ(frames[0].length, kTenMegabytes);

    const LogMark log;
    EXPECT_TRUE(http.wsSend(id, std::string(HttpWebSocket::kMaxMessageBytes + 1, 'o')));
    EXPECT_TRUE(log.has("Http::wsSend refused a message of 16777217 bytes"));
    EXPECT_TRUE(http.wsSend(id, "after"));
    ASSERT_TRUE(pollUntil([&] { return dataFrames().size() == 2; }, 5s));
    EXPECT_EQ(dataFrames().back().length, 5u) << "the oversized message went out";

    EXPECT_TRUE(http.wsClose(id));
    ASSERT_TRUE(waitFor("onWsClose", id, HttpWebSocket::kCloseTimeout + kSlack));
    ASSERT_FALSE(peer.frames().empty());
    EXPECT_EQ(peer.frames().back().opcode, 8) << "the close frame reached the peer";
}

TEST_F(HostilePeerTest, APingFloodHoldsNeitherTheCloseNorTheExit)
{
    // A long hand-over time-out: the close must not wait for it.
    WsHostilePeer peer(Behaviour::FloodsPings);
    const int closed = openTo(peer, 10);
    const int open = openTo(peer, 10);
    pollFor(200ms);

    auto start = Clock::now();
    EXPECT_TRUE(http.wsClose(closed));
    ASSERT_TRUE(waitFor("onWsClose", closed, HttpWebSocket::kCloseTimeout + kSlack));
    EXPECT_LE(Clock::now() - start, HttpWebSocket::kCloseTimeout + kSlack);

    start = Clock::now();
    http.terminate();
    EXPECT_LE(Clock::now() - start, HttpWebSocket::kCloseTimeout + kSlack);
    EXPECT_FALSE(http.wsSend(open, "late"));
}

} // namespace
