// The g_http service against real servers on 127.0.0.1: ids, requests and their result texts, headers,
// downloads served as resources, progress and cancel, redirects, TLS verification and websockets.
#include <atomic>
#include <chrono>
#include <thread>

#include "http/http.h"
#include "httpfixture.h"
#include "net/crypt.h"
#include "resources/resourcemanager.h"
#include "support/certwriter.h"
#include "support/httptestserver.h"
#include "support/logmark.h"
#include "support/wsechoserver.h"

namespace {

using namespace std::chrono_literals;

// Drives one Http client against local servers and checks what reaches the script: a call returns
// an id at once, and its outcome arrives later as an event that waitFor polls for. Events are text
// lists of name, id, url and then the fields of that event, so tests index them by position.
// Server handlers run on other threads and leave the headers they received in lastHeaders, guarded
// by mutex. The client starts after its CA file is set and is terminated before the script state
// goes. The socket tests follow the same pattern without the shared server, and the last tests
// check the static arithmetic and error text functions directly.
class HttpServiceTest : public ScriptEventsTest
{
protected:
    // The routes are registered before the server starts, and the CA file is set before the
    // client's init. The POST and header routes store what they received, so a test can check what
    // really went over the wire.
    void SetUp() override
    {
        ScriptEventsTest::SetUp();
        server.server().Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello body", "text/plain"); });
        server.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("nope", "text/plain");
        });
        server.server().Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
        server.server().Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            lastHeaders = req.headers;
            lastBody = req.body;
            res.set_content("posted:" + req.body, "text/plain");
        });
        server.server().Get("/headers", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            lastHeaders = req.headers;
            res.set_content("ok", "text/plain");
        });
        server.start();
        http.setCaFile(TestCertificates::get().caFile);
        http.init();
    }

    // The client ends first, while the dispatcher and script state that its events need still
    // exist; the base class then takes those down.
    void TearDown() override
    {
        http.terminate();
        ScriptEventsTest::TearDown();
    }

    std::string header(const std::string& name)
    {
        std::lock_guard lock(mutex);
        auto it = lastHeaders.find(name);
        return it == lastHeaders.end() ? std::string("<none>") : it->second;
    }

    size_t headerCount(const std::string& name)
    {
        std::lock_guard lock(mutex);
        return lastHeaders.count(name);
    }

    // Declared before http, so it is destroyed after the client. The mutex below guards the
    // recorded headers and body, which handler threads write and the test thread reads.
    HttpTestServer server;
    Http http;
    std::mutex mutex;
    httplib::Headers lastHeaders;
    std::string lastBody;
};

TEST_F(HttpServiceTest, IdsStartAtOneCountAcrossKindsAndRefusedCallsTakeNone)
{
    LogMark log;
    EXPECT_EQ(http.get(server.base() + "/hello", 0), 1);
    // The refused call must not consume a number: get took 1, this returns -1, and the next
    // accepted post gets 2. Download and websocket then take 3 and 4 from the same counter.
    EXPECT_EQ(http.post(server.base() + "/echo", "", 0, false), -1) << "empty post data is refused";
    EXPECT_TRUE(log.has(Fw::LogError, "Invalid post request for " + server.base() + "/echo, empty data, use get instead"));
    EXPECT_EQ(http.post(server.base() + "/echo", "x=1", 0, false), 2);
    EXPECT_EQ(http.download(server.base() + "/hello", "/a.txt", 0), 3);
    WsEchoServer echo;
    EXPECT_EQ(http.ws(echo.url(), 0), 4);

    // After terminate each kind of call returns -1 and logs its own message, again without using
    // up an id, which is why the get after the restart is number 5.
    http.terminate();
    EXPECT_EQ(http.get(server.base() + "/hello", 0), -1);
    EXPECT_TRUE(log.has(Fw::LogError, "Http::get called while the client is not running (" + server.base() + "/hello)"));
    EXPECT_EQ(http.post(server.base() + "/echo", "a", 0, false), -1);
    EXPECT_TRUE(log.has("Http::post called while the client is not running"));
    EXPECT_EQ(http.download(server.base() + "/hello", "x", 0), -1);
    EXPECT_TRUE(log.has("Http::download called while the client is not running"));
    EXPECT_EQ(http.ws(echo.url(), 0), -1);
    EXPECT_TRUE(log.has("Http::ws called while the client is not running"));

    http.init();
    EXPECT_EQ(http.get(server.base() + "/hello", 0), 5) << "a restart keeps counting";
    ASSERT_TRUE(waitFor("onGet", 5));
}

TEST_F(HttpServiceTest, ResultTextsByStatus)
{
    struct Case
    {
        const char* path;
        const char* error;
        const char* data;
    };
    // A 404 yields both an error text and the body the server sent, while a 204 counts as success
    // with empty data. An empty data field alone therefore does not mean failure.
    const Case cases[] = {
        {"/hello", "", "hello body"},
        {"/missing", "http_status::404", "nope"},
        {"/empty", "", ""},
    };
    for (const Case& c : cases) {
        const std::string url = server.base() + c.path;
        const int id = http.get(url, 0);
        ASSERT_TRUE(waitFor("onGet", id)) << c.path;
        // Events of earlier cases stay in the list, so the newest one is taken. Comparing the
        // whole entry also fixes the number and order of the arguments passed to the script.
        const Raised got = eventsNamed("onGet").back();
        EXPECT_EQ(got, (Raised{"onGet", std::to_string(id), url, c.error, c.data})) << c.path;
    }
}

TEST_F(HttpServiceTest, ClosedPortGivesTheClientsErrorText)
{
    // The inner block destroys the server before the request is made, which leaves a port number
    // that was just valid but has no listener.
    uint16_t closedPort;
    {
        HttpTestServer gone;
        gone.start();
        closedPort = static_cast<uint16_t>(gone.port());
    }
    const int id = http.get("http://127.0.0.1:" + std::to_string(closedPort) + "/", 1);
    ASSERT_TRUE(waitFor("onGet", id));
    const Raised got = firstNamed("onGet");
    // Field 3 is the error text. Its wording is left open here; it just has to be present and
    // differ from the text of a cancelled request.
    EXPECT_FALSE(got[3].empty());
    EXPECT_NE(got[3], "canceled");
}

TEST_F(HttpServiceTest, PostSetsItsHeadersOverCustomOnesAndCustomAgentReplacesTheDefault)
{
    // Content-Type is set by post itself and must win over this custom value, whereas the
    // lower-case user-agent below must replace the default, as header names ignore case. The
    // counts of 1 show that the losing value is not sent as a second header.
    http.addCustomHeader("Content-Type", "text/evil");
    http.addCustomHeader("X-Extra", "1");
    http.addCustomHeader("X-Extra", "2");
    http.addCustomHeader("user-agent", "custom-agent/1");
    const int id = http.post(server.base() + "/echo", "{\"a\":1}", 0, true);
    ASSERT_TRUE(waitFor("onPost", id));
    EXPECT_EQ(firstNamed("onPost"), (Raised{"onPost", std::to_string(id), server.base() + "/echo", "", "posted:{\"a\":1}"}));
    EXPECT_EQ(header("Content-Type"), "application/json");
    EXPECT_EQ(headerCount("Content-Type"), 1u);
    EXPECT_EQ(header("Accept"), "*/*");
    EXPECT_EQ(header("X-Extra"), "2") << "a second call with the same name replaces the value";
    EXPECT_EQ(header("User-Agent"), "custom-agent/1");
    EXPECT_EQ(headerCount("User-Agent"), 1u);

    // The last argument picks the content type: true gave application/json above, false gives the
    // form type, and the custom Content-Type still in place affects neither.
    const int form = http.post(server.base() + "/echo", "a=1", 0, false);
    ASSERT_TRUE(waitFor("onPost", form));
    EXPECT_EQ(header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(HttpServiceTest, DefaultAgentAndHeadersWithLineBreaksAreRefused)
{
    LogMark log;
    http.addCustomHeader("X-Bad", "a\r\nInjected: yes");
    http.addCustomHeader("X-Bad\n", "a");
    // The explicit length of 6 keeps the NUL as part of the name (five characters plus the NUL).
    // Built from the bare literal, the string would stop before it and be an ordinary name.
    http.addCustomHeader(std::string("X-Nul\0", 6), "a");
    EXPECT_EQ(log.count(Fw::LogError, "Http::addCustomHeader refused header"), 3);
    // A refused agent leaves the earlier one in force, so the request below still carries the
    // default.
    http.setUserAgent("agent\r\nX: y");
    EXPECT_TRUE(log.has(Fw::LogError, "Http::setUserAgent refused"));
    const int id = http.get(server.base() + "/headers", 0);
    ASSERT_TRUE(waitFor("onGet", id));
    EXPECT_EQ(header("User-Agent"), Http::kDefaultUserAgent);
    // Pins the length of the default agent text, so that an accidental edit of the constant shows
    // up here.
    EXPECT_EQ(std::string(Http::kDefaultUserAgent).size(), 111u);
    EXPECT_EQ(header("Injected"), "<none>");
    EXPECT_EQ(header("X-Bad"), "<none>");
}

TEST_F(HttpServiceTest, TimeOutZeroIsTwoSecondsForTheTransferOnceEnabled)
{
    // A peer that accepts and never answers.
    HttpTestServer silent;
    std::atomic<bool> release{false};
    // The handler loops until release is set, which happens only after the elapsed time is taken.
    // An event before that can therefore not come from a normal answer.
    silent.server().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        while (!release)
            std::this_thread::sleep_for(5ms);
        res.set_content("late", "text/plain");
    });
    silent.start();
    // Needed before the request: the test covers the limit on the transfer itself, which this
    // switch turns on.
    http.setEnableTimeOutOnReadWrite(true);
    const auto start = std::chrono::steady_clock::now();
    const int id = http.get(silent.base() + "/slow", 0);
    ASSERT_TRUE(waitFor("onGet", id, 8s));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    release = true;
    // The limit is two seconds, and 100 ms of slack allows for timer differences. The upper bound
    // is the 8 s given to waitFor above.
    EXPECT_GE(elapsed, 1900ms);
    EXPECT_NE(firstNamed("onGet")[3], "") << "the read timed out";
}

TEST_F(HttpServiceTest, DownloadIsStoredServedAsResourceAndReplacedOnlyBySuccess)
{
    std::atomic<int> version{1};
    server.server().Get("/img.png", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(version == 1 ? "first image bytes" : "second image", "image/png");
    });
    ResourceManager resources;
    // The returned pointer aims at the response text but shares ownership of the whole result, so
    // the bytes stay valid for the reader even if a later download replaces the entry. An unknown
    // name gives null.
    resources.setDownloadLookup([this](std::string name) -> std::shared_ptr<const std::string> {
        const HttpResultPtr file = http.getFile(std::move(name));
        return file ? std::shared_ptr<const std::string>(file, &file->response) : nullptr;
    });
    // The handler reads the file through the resource service while the event runs.
    static ResourceManager* current = nullptr;
    // A static pointer lets the script function reach the local service without capturing it. It
    // is cleared at the end of the test because the service dies with this scope.
    current = &resources;
    g_lua.bindScriptGlobalFunction("readDownload", std::function<std::string(std::string)>([](std::string path) { return current->readFileContents(path); }));
    // Replaces the recorder with one that adds the file's content as a seventh field, read during
    // the event; this proves the file is stored before the event is raised. The gsub drops a
    // leading slash, so /img/a.png is read as /downloads/img/a.png, and the parentheses around it
    // keep just the first of its two results.
    run("g_http.onDownload = function(id, url, err, path, sum) events[#events + 1] = { 'onDownload', tostring(id), url, err, path, sum, readDownload('/downloads/' .. (path:gsub('^/', ''))) } end");

    const std::string url = server.base() + "/img.png";
    const int id = http.download(url, "/img/a.png", 0);
    ASSERT_TRUE(waitFor("onDownload", id));
    // The event's checksum is compared with a CRC-32 computed here from the same bytes.
    const std::string crc = g_crypt.crc32("first image bytes", false);
    EXPECT_EQ(firstNamed("onDownload"), (Raised{"onDownload", std::to_string(id), url, "", "/img/a.png", crc, "first image bytes"}));
    // Names with and without the leading slash reach the same entry. The second download below
    // relies on this: it is stored without the slash and read back with it.
    ASSERT_NE(http.getFile("img/a.png"), nullptr);
    ASSERT_NE(http.getFile("/img/a.png"), nullptr);
    EXPECT_EQ(http.getFile("img/a.png")->response, "first image bytes");
    EXPECT_TRUE(resources.fileExists("/downloads/img/a.png"));

    // Atomic because the handler reads it on a server thread. The same URL now returns other
    // bytes, so a stale entry would be noticed.
    version = 2;
    const int second = http.download(url, "img/a.png", 0);
    ASSERT_TRUE(waitFor("onDownload", second));
    EXPECT_EQ(http.getFile("/img/a.png")->response, "second image");

    // The 404 carries a body of its own, "nope", which must not overwrite the stored file.
    const int failed = http.download(server.base() + "/missing", "/img/a.png", 0);
    ASSERT_TRUE(waitFor("onDownload", failed));
    EXPECT_EQ(eventsNamed("onDownload").back()[3], "http_status::404");
    EXPECT_EQ(http.getFile("/img/a.png")->response, "second image") << "a failed download keeps the earlier one";
    current = nullptr;
}

TEST_F(HttpServiceTest, ProgressIsThrottledAndEndsAtOneHundred)
{
    // 40 chunks of 64 KiB, 15 ms apart: about 600 ms of transfer.
    constexpr size_t kChunk = 64 * 1024;
    constexpr int kChunks = 40;
    // The provider is called once per chunk and sleeps first, which stretches the 2,621,440 bytes
    // over enough time for several reports. Each chunk is filled with a letter chosen by its
    // index, for example offset 131072 is chunk 2 and gives 'c'; after 26 chunks the letters start
    // again.
    server.server().Get("/big", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(kChunk * kChunks, "application/octet-stream", [&](size_t offset, size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(15ms);
            const std::string chunk(kChunk, static_cast<char>('a' + offset / kChunk % 26));
            sink.write(chunk.data(), chunk.size());
            return true;
        });
    });
    const auto start = std::chrono::steady_clock::now();
    const int id = http.download(server.base() + "/big", "big.bin", 0);
    ASSERT_TRUE(waitFor("onDownload", id));
    const auto elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    const auto progress = eventsNamed("onDownloadProgress");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back()[3], "100") << "the last report is 100 percent, whenever it comes";
    // The limit comes from the measured time, so a slow machine does not fail it: 600 ms allows
    // 600 / 100 + 2 = 8 reports.
    EXPECT_LE(static_cast<long>(progress.size()), elapsedMs / 100 + 2) << "one report per 100 ms, plus the final one";
    for (const auto& p : progress)
        EXPECT_GT(std::stoll(p[4]), 0) << "speed in bytes per second";
    EXPECT_EQ(http.getFile("big.bin")->response.size(), kChunk * kChunks);
}

TEST_F(HttpServiceTest, CancelWhileTheServerHoldsTheBodyEndsWithCanceledAndNoMoreProgress)
{
    std::atomic<bool> release{false};
    server.server().Get("/hold", [&](const httplib::Request&, httplib::Response& res) {
        // Announces 1,000,000 bytes but sends just 1000, so the client has made progress and still
        // waits for the rest. Returning false after the release ends the transfer from the
        // server's side.
        res.set_content_provider(1000000, "application/octet-stream", [&](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset == 0) {
                const std::string chunk(1000, 'x');
                sink.write(chunk.data(), chunk.size());
                return true;
            }
            while (!release)
                std::this_thread::sleep_for(5ms);
            return false;
        });
    });
    const int id = http.get(server.base() + "/hold", 10);
    ASSERT_TRUE(waitFor("onGetProgress", id));
    EXPECT_TRUE(http.cancel(id));
    // Counted before any further polling, so a progress event delivered after the cancel would
    // make the later comparison fail.
    const size_t progressAtCancel = eventsNamed("onGetProgress").size();
    // The server still holds the body here, as release is set afterwards. The end of the request
    // can therefore only come from the cancel, and well before the 10 given as its time limit.
    ASSERT_TRUE(waitFor("onGet", id, 3s)) << "the held transfer is broken off";
    release = true;
    EXPECT_EQ(firstNamed("onGet")[3], "canceled");
    // Gives late progress events a chance to arrive before the count is compared.
    pollFor(50ms);
    EXPECT_EQ(eventsNamed("onGetProgress").size(), progressAtCancel);
    // cancel returns true for a finished id and for one never handed out, so its result does not
    // tell whether something was stopped.
    EXPECT_TRUE(http.cancel(id)) << "cancelling an id that is gone does nothing";
    EXPECT_TRUE(http.cancel(9999));
}

TEST_F(HttpServiceTest, RedirectsKeepCredentialsOnlyOnTheSameOrigin)
{
    // A second server on the same address has another port and so is another origin. Its handler
    // writes to the same lastHeaders, which lets header() show what the final target received,
    // whichever server that was.
    HttpTestServer other;
    other.server().Get("/landing", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        lastHeaders = req.headers;
        res.set_content("landed", "text/plain");
    });
    other.start();
    server.server().Get("/away", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(other.base() + "/landing"); });
    // A relative target stays on the same origin, and /headers records what arrives there.
    server.server().Get("/here", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect("/headers"); });
    http.addCustomHeader("Authorization", "Bearer secret");
    http.addCustomHeader("Cookie", "a=b");
    http.addCustomHeader("X-Keep", "yes");

    const int same = http.get(server.base() + "/here", 0);
    ASSERT_TRUE(waitFor("onGet", same));
    EXPECT_EQ(header("Authorization"), "Bearer secret");
    EXPECT_EQ(header("Cookie"), "a=b");

    const int away = http.get(server.base() + "/away", 0);
    ASSERT_TRUE(waitFor("onGet", away));
    EXPECT_EQ(eventsNamed("onGet").back()[4], "landed");
    EXPECT_EQ(header("Authorization"), "<none>");
    EXPECT_EQ(header("Cookie"), "<none>");
    // Only the credentials are dropped when the origin changes; an ordinary custom header still
    // travels along.
    EXPECT_EQ(header("X-Keep"), "yes");

    server.server().Get("/loop", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    const int loop = http.get(server.base() + "/loop", 0);
    ASSERT_TRUE(waitFor("onGet", loop));
    EXPECT_NE(eventsNamed("onGet").back()[3], "") << "an endless redirect ends with an error";
}

TEST_F(HttpServiceTest, TlsVerifiesChainAndHostName)
{
    const auto& certs = TestCertificates::get();
    HttpTestServer good(certs.serverCert, certs.serverKey);
    good.server().Get("/x", [](const httplib::Request&, httplib::Response& res) { res.set_content("secure", "text/plain"); });
    good.start();
    HttpTestServer wrongName(certs.otherNameCert, certs.otherNameKey);
    wrongName.server().Get("/x", [](const httplib::Request&, httplib::Response& res) { res.set_content("secure", "text/plain"); });
    wrongName.start();

    struct Case
    {
        std::string url;
        std::string ca;
        bool passes;
    };
    // Each failing row breaks one thing: either the chain, by trusting the other CA, or the name,
    // by a certificate issued for another host. The good server must pass both by address and as
    // localhost.
    const Case cases[] = {
        {good.base() + "/x", certs.caFile, true},
        {good.baseWithHost("localhost") + "/x", certs.caFile, true},
        {good.base() + "/x", certs.otherCaFile, false},
        {wrongName.base() + "/x", certs.caFile, false},
        {wrongName.baseWithHost("localhost") + "/x", certs.caFile, false},
    };
    for (const Case& c : cases) {
        // The CA file is changed on a running client, so the setting has to take effect for the
        // next request without a restart.
        http.setCaFile(c.ca);
        const int id = http.get(c.url, 2);
        ASSERT_TRUE(waitFor("onGet", id)) << c.url;
        const Raised got = eventsNamed("onGet").back();
        // Joining error and data checks both at once: "|secure" means an empty error and the full
        // body. A failed check must give an error and no data at all.
        if (c.passes)
            EXPECT_EQ(got[3] + "|" + got[4], "|secure") << c.url;
        else
            EXPECT_TRUE(!got[3].empty() && got[4].empty()) << c.url << " with " << c.ca << ": " << got[3];
    }
}

// Starts a client with the test CA but no HTTP server; each test brings its own echo server.
class WebSocketTest : public ScriptEventsTest
{
protected:
    void SetUp() override
    {
        ScriptEventsTest::SetUp();
        http.setCaFile(TestCertificates::get().caFile);
        http.init();
    }
    void TearDown() override
    {
        http.terminate();
        ScriptEventsTest::TearDown();
    }
    Http http;
};

TEST_F(WebSocketTest, OpenEchoCloseAndNoSendAfterwards)
{
    WsEchoServer echo;
    http.addCustomHeader("User-Agent", "ws-agent");
    const int id = http.ws(echo.url(), 0);
    ASSERT_TRUE(waitFor("onWsOpen", id));
    EXPECT_EQ(firstNamed("onWsOpen"), (Raised{"onWsOpen", std::to_string(id), "code::websocket_open"}));
    EXPECT_EQ(echo.lastUserAgent(), "ws-agent");
    EXPECT_TRUE(http.wsSend(id, "one"));
    EXPECT_TRUE(http.wsSend(id, "two"));
    // Both messages were sent without waiting in between, so this also checks that the echoes come
    // back in the order of sending.
    ASSERT_TRUE(pollUntil([&] { return eventsNamed("onWsMessage").size() == 2; }));
    EXPECT_EQ(eventsNamed("onWsMessage")[0], (Raised{"onWsMessage", std::to_string(id), "one"}));
    EXPECT_EQ(eventsNamed("onWsMessage")[1][2], "two");

    EXPECT_TRUE(http.wsClose(id));
    ASSERT_TRUE(waitFor("onWsClose", id));
    EXPECT_EQ(firstNamed("onWsClose"), (Raised{"onWsClose", std::to_string(id), "close_code::normal"}));
    // After the close event the id is no longer usable: sending reports false and raises no error
    // event.
    EXPECT_FALSE(http.wsSend(id, "three"));
    EXPECT_TRUE(eventsNamed("onWsError").empty());
}

TEST_F(WebSocketTest, UnreachableAndUnparsableUrlsFail)
{
    uint16_t closedPort;
    {
        WsEchoServer gone;
        closedPort = static_cast<uint16_t>(gone.port());
    }
    // In order: a port nobody listens on, text without a scheme, a scheme that is not a websocket
    // one, an empty host, a port above 65535, and an IPv6 address without its closing bracket.
    const std::string urls[] = {
        "ws://127.0.0.1:" + std::to_string(closedPort) + "/",
        "not a url",
        "http://127.0.0.1:1/",
        "ws://",
        "ws://127.0.0.1:99999/",
        "ws://[::1/",
    };
    for (const auto& url : urls) {
        const int id = http.ws(url, 1);
        // Even a URL that cannot be parsed gets a positive id; the failure is reported later
        // through onWsError, not by the return value.
        ASSERT_GT(id, 0);
        ASSERT_TRUE(waitFor("onWsError", id)) << url;
        const Raised got = eventsNamed("onWsError").back();
        // rfind with position 0 matches only at the start, so this is a prefix test that leaves
        // the reason after it open.
        EXPECT_EQ(got[2].rfind("close_code::error ", 0), 0u) << url;
        EXPECT_FALSE(http.wsSend(id, "x")) << url;
    }
}

TEST_F(WebSocketTest, SecureSocketsVerifyChainAndHostName)
{
    const auto& certs = TestCertificates::get();
    WsEchoServer good(certs.serverCert, certs.serverKey);
    WsEchoServer wrongName(certs.otherNameCert, certs.otherNameKey);
    struct Case
    {
        std::string url;
        std::string ca;
        bool opens;
    };
    const Case cases[] = {
        {good.url(), certs.caFile, true},
        {good.url("localhost"), certs.caFile, true},
        {good.url(), certs.otherCaFile, false},
        {wrongName.url(), certs.caFile, false},
        {wrongName.url("localhost"), certs.caFile, false},
    };
    for (const Case& c : cases) {
        http.setCaFile(c.ca);
        const int id = http.ws(c.url, 2);
        // Waits for either outcome of this id, so a wrong one fails the comparison below at once
        // instead of running into the time limit.
        ASSERT_TRUE(pollUntil([&] {
            for (auto& e : events())
                if ((e[0] == "onWsOpen" || e[0] == "onWsError") && e[1] == std::to_string(id))
                    return true;
            return false;
        })) << c.url;
        // Opens of earlier cases are still recorded, so the id of the newest one has to match
        // before this socket counts as opened.
        const bool opened = !eventsNamed("onWsOpen").empty() && eventsNamed("onWsOpen").back()[1] == std::to_string(id);
        EXPECT_EQ(opened, c.opens) << c.url << " with " << c.ca;
        if (opened) {
            EXPECT_EQ(good.lastServerName(), c.url.find("localhost") != std::string::npos ? "localhost" : "")
                << "SNI names a host name, never an address";
            EXPECT_TRUE(http.wsSend(id, "secret"));
            ASSERT_TRUE(pollUntil([&] { return !eventsNamed("onWsMessage").empty() && eventsNamed("onWsMessage").back()[1] == std::to_string(id); }));
        }
        // Ends an opened socket before the next case; for one that has already failed the call has
        // nothing left to do.
        http.cancel(id);
    }
}

TEST_F(WebSocketTest, TerminateWithOpenSocketsJoinsEveryThread)
{
    WsEchoServer echo;
    const int a = http.ws(echo.url(), 0);
    const int b = http.ws(echo.url(), 0);
    ASSERT_TRUE(waitFor("onWsOpen", a));
    ASSERT_TRUE(waitFor("onWsOpen", b));
    // Called with both sockets connected and idle, so terminate must end them itself rather than
    // wait for the peer. The init after it checks that the client can start again.
    http.terminate();
    EXPECT_FALSE(http.wsSend(a, "x"));
    http.init();
    pollFor(20ms);
}

} // namespace

namespace {

TEST(HttpProgressMath, PercentAndRateStayInRange)
{
    struct PercentCase
    {
        uint64_t current, total;
        int percent;
    };
    // A total of 0 gives 0 instead of dividing, 1 of 3 is cut down to 33, and 7 of 3 is capped at
    // 100. The last pair lies beyond 32 bits and must still give 50.
    const PercentCase percents[] = {{0, 0, 0}, {5, 0, 0}, {1, 3, 33}, {3, 3, 100}, {7, 3, 100}, {1ull << 40, 1ull << 41, 50}};
    for (const auto& c : percents)
        EXPECT_EQ(Http::percentOf(c.current, c.total), c.percent) << c.current << "/" << c.total;

    struct RateCase
    {
        uint64_t bytes;
        int64_t ms;
        int32_t rate;
    };
    // The rate is bytes x 1000 / ms, cut down: 7 x 1000 / 3 = 2333. Zero milliseconds gives 0, and
    // 3 MB in 1 ms would be 3,145,728,000, above the 32-bit maximum, so it is capped there.
    const RateCase rates[] = {
        {1000, 1, 1000000},
        {3 * 1024 * 1024, 1000, 3 * 1024 * 1024}, // a 3 MB delta overflows 32-bit bytes x 1000
        {3 * 1024 * 1024, 1, INT32_MAX},
        {10, 0, 0},
        {7, 3, 2333},
    };
    for (const auto& c : rates)
        EXPECT_EQ(Http::rateOf(c.bytes, c.ms), c.rate) << c.bytes << " bytes in " << c.ms << " ms";
}

TEST(HttpErrorText, FromOutcomeAndCancelFlag)
{
    // The cases fix the precedence. Cancellation wins even over status 200, whether it comes from
    // code 7 or from the flag. Without a response the client's message is used, then its code
    // number, then the plain no_response text. With a response, 299 still counts as success, and a
    // message is appended to a failing status.
    EXPECT_EQ(Http::errorText(false, 0, 0, "", false), "http_error::no_response");
    EXPECT_EQ(Http::errorText(true, 200, 7, "", false), "canceled");
    EXPECT_EQ(Http::errorText(true, 200, 0, "", true), "canceled");
    EXPECT_EQ(Http::errorText(false, 0, 2, "Could not establish connection", false), "Could not establish connection");
    EXPECT_EQ(Http::errorText(false, 0, 4, "", false), "http_error_code::4");
    EXPECT_EQ(Http::errorText(true, 299, 0, "", false), "");
    EXPECT_EQ(Http::errorText(true, 500, 0, "", false), "http_status::500");
    EXPECT_EQ(Http::errorText(true, 500, 0, "oops", false), "http_status::500 oops");
}

} // namespace
