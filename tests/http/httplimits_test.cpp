// The g_http service against servers that misbehave on purpose: bodies and header lines that never
// end, bodies larger than the limit, bytes trickled past the time-out or below the lowest speed,
// transfers that stall, chunked bodies of unknown length and a secure request redirected into the clear. Each ends the one operation with its error
// text, quickly, and leaves the service working.
#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "http/http.h"
#include "http/httptransfer.h"
#include "http/transferwatch.h"
#include "httpfixture.h"
#include "support/certwriter.h"
#include "support/httptestserver.h"
#include "support/roguehttpserver.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// SetUp passes this as the body limit, and the tests build their boundary bodies from it. It must
// stay even, because the one-over case sends two halves plus one byte.
constexpr uint64_t kLimit = 1024 * 1024;
// What a rogue server sends at most: far above every limit, far below what would hurt the machine.
constexpr uint64_t kCeiling = 96ull * 1024 * 1024;

// GoogleTest builds a new fixture object for each test, so every test gets its own Http, and
// time-out, speed and header settings made on it do not carry over to the next one.
class HttpLimitsTest : public ScriptEventsTest
{
protected:
    void SetUp() override
    {
        // The base is set up first and torn down last, so the service runs wholly within the event
        // recording that fetch relies on.
        ScriptEventsTest::SetUp();
        // The secure redirect test needs this: its server's certificate comes from the same
        // TestCertificates set.
        http.setCaFile(TestCertificates::get().caFile);
        http.setMaxBodySize(kLimit);
        http.init();
    }

    void TearDown() override
    {
        http.terminate();
        ScriptEventsTest::TearDown();
    }

    // Runs one GET to the end and gives its onGet event and how long it took.
    std::pair<Raised, Clock::duration> fetch(const std::string& url, int timeout = 0,
                                             std::chrono::milliseconds bound = 6s)
    {
        // The clock starts before the request is queued, so the measured time includes any wait
        // for a free worker as well as the transfer.
        const auto start = Clock::now();
        const int id = http.get(url, timeout);
        EXPECT_TRUE(waitFor("onGet", id, bound)) << url << " did not finish within " << bound.count() << " ms";
        // Events of earlier requests stay in the list, so the id, held as text in element 1, picks
        // the right one. Element 3 is the error text and element 4 the body.
        for (const auto& e : eventsNamed("onGet"))
            if (e[1] == std::to_string(id))
                return {e, Clock::now() - start};
        return {Raised{"onGet", std::to_string(id), url, "<none>", ""}, Clock::now() - start};
    }

    Http http;
};

TEST_F(HttpLimitsTest, EndlessChunkedBodyFailsAtTheLimitWithOrWithoutTheTransferTimeOut)
{
    // The limit has to work by itself in both modes. The time-out passed is 5 s while the elapsed
    // time must stay under 3 s, so a pass cannot be owed to the time-out.
    for (const bool timeOutOnReadWrite : {false, true}) {
        RogueHttpServer server(RogueHttpServer::endlessChunkedBody(64 * 1024, kCeiling));
        http.setEnableTimeOutOnReadWrite(timeOutOnReadWrite);
        const auto [got, elapsed] = fetch(server.base() + "/endless", 5);
        EXPECT_EQ(got[3], HttpTransfer::kBodyTooLarge) << "time-out on read/write " << timeOutOnReadWrite;
        EXPECT_EQ(got[4], "") << "nothing of a refused body reaches the handler";
        EXPECT_LT(elapsed, 3s) << "the limit, not a time-out, ends it";
    }

    RogueHttpServer server(RogueHttpServer::endlessChunkedBody(64 * 1024, kCeiling));
    // The loop's last pass left the read/write time-out on, so the download runs with it enabled.
    const int id = http.download(server.base() + "/endless", "/endless.bin", 5);
    ASSERT_TRUE(waitFor("onDownload", id, 6s));
    // Taking the first onDownload is enough because this test starts a single download.
    EXPECT_EQ(firstNamed("onDownload")[3], HttpTransfer::kBodyTooLarge);
    EXPECT_EQ(http.getFile("endless.bin"), nullptr) << "a refused download is not stored";
}

TEST_F(HttpLimitsTest, AnnouncedLengthAboveTheLimitFailsBeforeTheBodyAndTheLimitItselfPasses)
{
    // The announced length is 10 GiB, 10,240 times the limit. At one byte every 10 ms, counting up
    // to 1 MiB would take almost three hours, so ending within a second shows that the length in
    // the head was what decided.
    RogueHttpServer huge(RogueHttpServer::trickledBody(
        "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 10737418240\r\n\r\n", 10ms));
    const auto [refused, elapsed] = fetch(huge.base() + "/huge");
    EXPECT_EQ(refused[3], HttpTransfer::kBodyTooLarge);
    EXPECT_LT(elapsed, 1s) << "refused at the head, not after a body that never comes";

    HttpTestServer exact;
    exact.server().Get("/exact", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(kLimit, 'e'), "application/octet-stream");
    });
    exact.server().Get("/over", [](const httplib::Request&, httplib::Response& res) {
        // A chunked answer carries no Content-Length, so the excess can only be found by counting
        // received bytes: 524,288 + 524,288 + 1 = 1,048,577, one more than kLimit.
        res.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
            const std::string half(kLimit / 2, 'o');
            sink.write(half.data(), half.size());
            sink.write(half.data(), half.size());
            sink.write("!", 1);
            sink.done();
            return true;
        });
    });
    // The routes are registered before the server starts, so no request is served while the route
    // table is still changing.
    exact.start();
    const auto [atLimit, _] = fetch(exact.base() + "/exact");
    EXPECT_EQ(atLimit[3], "");
    EXPECT_EQ(atLimit[4].size(), kLimit);
    const auto [overByOne, __] = fetch(exact.base() + "/over");
    EXPECT_EQ(overByOne[3], HttpTransfer::kBodyTooLarge) << "one byte above the limit, with no length announced";
}

// Each gap is only 20 ms, so a time-out that restarted with every read would never fire. The
// 100,000-byte body would then take about 2,000 s.
TEST_F(HttpLimitsTest, TransferTimeOutBoundsTheWholeTransferOfATrickle)
{
    struct Case
    {
        const char* name;
        std::string head;
    };
    // The second head has no line end after "X-Slow: ", so the head never completes. It shows that
    // the time-out also covers the time before any body byte.
    const Case cases[] = {
        {"body", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100000\r\n\r\n"},
        {"header line", "HTTP/1.1 200 OK\r\nX-Slow: "},
    };
    http.setEnableTimeOutOnReadWrite(true);
    for (const Case& c : cases) {
        RogueHttpServer server(RogueHttpServer::trickledBody(c.head, 20ms));
        const auto [got, elapsed] = fetch(server.base() + "/trickle", 1, 5s);
        EXPECT_EQ(got[3], HttpTransfer::kTimedOut) << c.name;
        // The lower bound leaves 100 ms of slack below the one-second time-out, and also shows
        // that the transfer was not ended early for some other reason.
        EXPECT_GE(elapsed, 900ms) << c.name;
        EXPECT_LT(elapsed, 2s) << c.name << ": one second for the whole transfer, though every read gets a byte";
    }
}

// The lowest speed, shrunk from 1 KiB a minute so that a case takes a fraction of a second.
constexpr uint64_t kLowSpeedBytes = 1024;
// Together with kLowSpeedBytes this asks for 1,024 bytes per half second. A byte every 20 ms
// brings about 25 in that time, far too few.
constexpr auto kLowSpeedWindow = 500ms;

// Sends the given text, then stays silent. Looping on pause until it returns false keeps the
// responder from returning, so the client meets silence rather than a finished answer. An empty
// text skips the send, which gives a server that accepts and says nothing.
RogueHttpServer::Responder stallAfter(std::string sent)
{
    return [sent = std::move(sent)](RogueHttpServer::Connection& c) {
        if (sent.empty() || c.send(sent))
            while (c.pause(50ms)) {
            }
    };
}

// A head announcing `total` bytes, then the body in pieces of `piece` bytes every `interval`, with one
// pause of `gap` halfway through.
RogueHttpServer::Responder steadyBody(size_t total, size_t piece, std::chrono::milliseconds interval,
                                      std::chrono::milliseconds gap = 0ms)
{
    // The parameters are captured by value because the responder runs after this function has
    // returned.
    return [=](RogueHttpServer::Connection& c) {
        if (!c.send("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(total) + "\r\n\r\n"))
            return;
        for (size_t sent = 0; sent < total; sent += piece) {
            // The test on sent holds for exactly one piece, since sent moves in steps of piece and
            // the range is one piece wide. With 12,000 and 200 it is true only at 6,000. The pause
            // comes last in the condition, so it runs only there.
            if (gap > 0ms && sent >= total / 2 && sent < total / 2 + piece && !c.pause(gap))
                return;
            // The last piece is cut to what remains, so the body matches the announced
            // Content-Length even when total is not a multiple of piece.
            if (!c.pause(interval) || !c.send(std::string(std::min(piece, total - sent), 's')))
                return;
        }
    };
}

TEST_F(HttpLimitsTest, TrickleOrStallBelowTheLowestSpeedTimesOutWhateverTheTimeOutSetting)
{
    http.setLowSpeedLimit(kLowSpeedBytes, kLowSpeedWindow);
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100000\r\n\r\n";
    struct Case
    {
        const char* name;
        RogueHttpServer::Responder responder;
    };
    // The cases stop at different points: inside the body, inside a header line, between head and
    // body, and before the first byte. The speed therefore has to be measured from the start of
    // the transfer, not from the first answer.
    const Case cases[] = {
        {"a body trickled a byte every 20 ms", RogueHttpServer::trickledBody(head, 20ms)},
        {"a header line trickled", RogueHttpServer::trickledBody("HTTP/1.1 200 OK\r\nX-Slow: ", 20ms)},
        {"a stall after the head", stallAfter(head)},
        {"a stall before any byte", stallAfter("")},
    };
    // The outcome must be the same with the setting off, when the speed limit is the only thing
    // that can end these transfers in time.
    for (const bool timeOutOnReadWrite : {false, true}) {
        http.setEnableTimeOutOnReadWrite(timeOutOnReadWrite);
        for (const Case& c : cases) {
            RogueHttpServer server(c.responder);
            // A time-out of 30 s, when on, is far beyond the window: the speed ends the transfer.
            const auto [got, elapsed] = fetch(server.base() + "/slow", 30, 4s);
            EXPECT_EQ(got[3], HttpTransfer::kTimedOut) << c.name << ", time-out on read/write " << timeOutOnReadWrite;
            // The body trickle has delivered some bytes by the time it is cut, yet the handler
            // must not receive a partial body.
            EXPECT_EQ(got[4], "") << c.name;
            EXPECT_GE(elapsed, kLowSpeedWindow) << c.name << ": no transfer is cut before a whole window";
        }
    }
}

TEST_F(HttpLimitsTest, ATransferAboveTheLowestSpeedIsNotCut)
{
    http.setLowSpeedLimit(kLowSpeedBytes, kLowSpeedWindow);
    struct Case
    {
        const char* name;
        RogueHttpServer::Responder responder;
    };
    // 200 bytes every 20 ms is 5,000 a window, for more than two windows.
    const Case cases[] = {
        {"steady", steadyBody(12000, 200, 20ms)},
        {"with a pause of half a window", steadyBody(12000, 200, 20ms, kLowSpeedWindow / 2)},
    };
    for (const Case& c : cases) {
        RogueHttpServer server(c.responder);
        const auto [got, elapsed] = fetch(server.base() + "/slow", 0, 5s);
        EXPECT_EQ(got[3], "") << c.name;
        EXPECT_EQ(got[4], std::string(12000, 's')) << c.name;
        // 60 pieces at 20 ms take at least 1.2 s, and the pause adds 0.25 s, so the speed is
        // judged over more than one window.
        EXPECT_GT(elapsed, 2 * kLowSpeedWindow) << c.name << ": the transfer spanned more than one window";
    }
}

// The watch's socket duplicates fail while it lives, as they do once the process has no descriptor left.
struct FailingDuplicates
{
    // The replacement is static and would reach into later tests, so its lifetime is tied to this
    // object. It fails as dup does: it returns -1 and sets errno.
    FailingDuplicates()
    {
        TransferWatch::setDuplicate([](int) {
            errno = EMFILE;
            return -1;
        });
    }
    ~FailingDuplicates() { TransferWatch::setDuplicate(nullptr); }
    // Copying is deleted because the destructor of a copy would remove the replacement while the
    // original still needs it.
    FailingDuplicates(const FailingDuplicates&) = delete;
    FailingDuplicates& operator=(const FailingDuplicates&) = delete;
};

TEST_F(HttpLimitsTest, ATransferWhoseSocketCannotBeWatchedIsNotCutForSpeedButKeepsItsTimeOut)
{
    http.setLowSpeedLimit(kLowSpeedBytes, kLowSpeedWindow);
    // Declared before the servers and therefore destroyed after them, so duplicates fail
    // throughout both transfers.
    const FailingDuplicates failing;
    // 200 bytes every 20 ms for longer than a window: nothing counted, yet nothing cut.
    RogueHttpServer steady(steadyBody(6000, 200, 20ms));
    const auto [got, elapsed] = fetch(steady.base() + "/steady", 0, 5s);
    EXPECT_EQ(got[3], "");
    EXPECT_EQ(got[4], std::string(6000, 's'));
    EXPECT_GT(elapsed, kLowSpeedWindow);

    // Switched on only now, so the steady transfer above ran without it and this one depends on
    // its one-second time-out.
    http.setEnableTimeOutOnReadWrite(true);
    RogueHttpServer trickle(RogueHttpServer::trickledBody(
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100000\r\n\r\n", 20ms));
    const auto [late, lateElapsed] = fetch(trickle.base() + "/trickle", 1, 5s);
    EXPECT_EQ(late[3], HttpTransfer::kTimedOut) << "the whole transfer's time-out needs no counts";
    EXPECT_LT(lateElapsed, 2s);
}

TEST_F(HttpLimitsTest, TricklingServersOnEveryWorkerAreCutAndFreeTheWorkers)
{
    http.setLowSpeedLimit(kLowSpeedBytes, kLowSpeedWindow);
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100000\r\n\r\n";
    // The vector keeps all the servers alive to the end of the test, and the pointers let it grow
    // without moving a running server.
    std::vector<std::unique_ptr<RogueHttpServer>> trickles;
    std::vector<int> ids;
    // One trickle per worker leaves none free. With a time-out of 0, only the lowest speed can end
    // them: 100,000 bytes at one every 50 ms would otherwise hold a worker for over an hour.
    for (int i = 0; i < Http::kWorkerCount; ++i) {
        trickles.push_back(std::make_unique<RogueHttpServer>(RogueHttpServer::trickledBody(head, 50ms)));
        ids.push_back(http.get(trickles.back()->base() + "/trickle", 0));
    }
    HttpTestServer fine;
    fine.server().Get("/fine", [](const httplib::Request&, httplib::Response& res) { res.set_content("fine", "text/plain"); });
    fine.start();
    // This request can start only once a trickle has been cut, so the 5 s bound covers the wait
    // for a worker plus its own short transfer.
    const auto [got, elapsed] = fetch(fine.base() + "/fine", 0, 5s);
    // Joining error and body into one string makes a failure show both at once.
    EXPECT_EQ(got[3] + "|" + got[4], "|fine") << "a request behind the trickles was served";
    for (const int id : ids) {
        ASSERT_TRUE(waitFor("onGet", id, 3s)) << "trickle " << id;
        for (const auto& e : eventsNamed("onGet")) {
            if (e[1] == std::to_string(id)) {
                EXPECT_EQ(e[3], HttpTransfer::kTimedOut) << "trickle " << id;
            }
        }
    }
}

TEST_F(HttpLimitsTest, EndlessHeaderLineAndOversizedHeadsFail)
{
    // The head is completed with a two-byte body, so when the extra headers are accepted the
    // answer is a whole, valid one and the request can succeed.
    const auto headOf = [](const std::string& headers) {
        return [headers](RogueHttpServer::Connection& c) {
            c.send("HTTP/1.1 200 OK\r\n" + headers + "Content-Length: 2\r\n\r\nok");
        };
    };
    // Each line is at most 1,015 bytes, far below the 7 KiB line that passes. Only a cap on the
    // head as a whole can refuse these 2,000 lines, which total just over 2,000,000 bytes.
    std::string manyHeaders;
    for (int i = 0; i < 2000; ++i)
        manyHeaders += "X-Many-" + std::to_string(i) + ": " + std::string(1000, 'm') + "\r\n";
    struct Case
    {
        const char* name;
        RogueHttpServer::Responder responder;
        const char* error;
    };
    // The 7 KiB and 9 KiB lines enclose the cap on a single line from both sides, so a change that
    // moves it outside that range fails here.
    const Case cases[] = {
        {"endless header line", RogueHttpServer::endlessHeaderLine(kCeiling), HttpTransfer::kHeadTooLarge},
        {"one line of 9 KiB", headOf("X-Long: " + std::string(9 * 1024, 'l') + "\r\n"), HttpTransfer::kHeadTooLarge},
        {"2 MB of short lines", headOf(manyHeaders), HttpTransfer::kHeadTooLarge},
        {"a line of 7 KiB passes", headOf("X-Fine: " + std::string(7 * 1024, 'f') + "\r\n"), ""},
    };
    for (const Case& c : cases) {
        RogueHttpServer server(c.responder);
        const auto [got, elapsed] = fetch(server.base() + "/head", 0, 4s);
        EXPECT_EQ(got[3], c.error) << c.name;
        EXPECT_LT(elapsed, 3s) << c.name << ": the cap ends it, no time-out is set";
    }
}

TEST_F(HttpLimitsTest, ChunkedBodyReportsZeroPercentAtMostOncePerInterval)
{
    HttpTestServer server;
    constexpr int kChunks = 150;
    server.server().Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
        // The counter lives in the provider, which is made anew for each request. 150 chunks at 4
        // ms or more spread the body over at least 600 ms, and its 153,600 bytes stay well below
        // the body limit.
        res.set_chunked_content_provider("application/octet-stream", [count = 0](size_t, httplib::DataSink& sink) mutable {
            std::this_thread::sleep_for(4ms);
            const std::string chunk(1024, 'c');
            sink.write(chunk.data(), chunk.size());
            if (++count == kChunks)
                sink.done();
            return true;
        });
    });
    server.start();
    const auto [got, elapsed] = fetch(server.base() + "/chunked");
    EXPECT_EQ(got[3], "");
    EXPECT_EQ(got[4].size(), 1024u * kChunks);
    const auto progress = eventsNamed("onGetProgress");
    const auto elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    // Reports at least one interval apart number at most elapsed / interval + 1, the extra one
    // being the report at the start. With an interval of 100 ms and 650 ms elapsed, that would
    // allow 7, against 150 chunks received.
    EXPECT_LE(static_cast<long>(progress.size()), elapsedMs / Http::kProgressIntervalMs + 1)
        << progress.size() << " reports in " << elapsedMs << " ms";
    for (const auto& p : progress)
        EXPECT_EQ(p[3], "0") << "a body of unknown length has no percent";
}

// One throttle goes through all the steps, so each result depends on those before it and the rows
// cannot be reordered.
TEST(HttpProgressThrottle, OneReportPerIntervalAndTheFirstFullOneAlways)
{
    struct Step
    {
        int64_t atMs;
        int percent;
        bool reported;
    };
    // The refusal at 50 does not restart the interval, or 100 would be refused too. The first 100%
    // passes at 150 although only 50 ms have gone by; repeats at 160 and 170 do not. The interval
    // then runs from 150, so 260 passes and 300 is too soon.
    const Step steps[] = {
        {0, 0, true},     {50, 10, false}, {100, 20, true},  {150, 100, true},
        {160, 100, false}, {170, 100, false}, {260, 100, true}, {300, 100, false},
    };
    Http::ProgressThrottle throttle;
    for (const Step& s : steps)
        EXPECT_EQ(throttle.shouldReport(s.atMs, s.percent), s.reported) << s.percent << "% at " << s.atMs << " ms";
}

TEST_F(HttpLimitsTest, SecureRequestRedirectedToPlainHttpIsRefused)
{
    // Atomic because the handler runs on a server thread while the test reads it. It is declared
    // before the servers, so it outlives the handlers that refer to it.
    std::atomic<int> plainHits{0};
    HttpTestServer plain;
    plain.server().Get("/landing", [&](const httplib::Request&, httplib::Response& res) {
        ++plainHits;
        res.set_content("in the clear", "text/plain");
    });
    plain.start();
    const auto& certs = TestCertificates::get();
    HttpTestServer secure(certs.serverCert, certs.serverKey);
    secure.server().Get("/down", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(plain.base() + "/landing"); });
    // This redirect changes the host name but keeps https, so it separates a refusal based on the
    // scheme from one that would reject any change of host.
    secure.server().Get("/across", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(secure.baseWithHost("localhost") + "/fine"); });
    secure.server().Get("/fine", [](const httplib::Request&, httplib::Response& res) { res.set_content("secure", "text/plain"); });
    secure.start();
    // Gives the request a credential that a followed redirect could expose. The test is stricter
    // than looking for that header: the plain server must not be contacted at all.
    http.addCustomHeader("Authorization", "Bearer secret");

    const auto [down, _] = fetch(secure.base() + "/down");
    EXPECT_EQ(down[3], HttpTransfer::kRedirectFailed);
    EXPECT_EQ(down[4], "");
    const int download = http.download(secure.base() + "/down", "/clear.bin", 0);
    ASSERT_TRUE(waitFor("onDownload", download));
    EXPECT_EQ(firstNamed("onDownload")[3], HttpTransfer::kRedirectFailed);
    // Checked after both the get and the download, so it covers the two ways of starting a
    // transfer.
    EXPECT_EQ(plainHits.load(), 0) << "no follow-up request went out in the clear";

    const auto [across, __] = fetch(secure.base() + "/across");
    EXPECT_EQ(across[3] + "|" + across[4], "|secure") << "https to https is still followed";
}

} // namespace
