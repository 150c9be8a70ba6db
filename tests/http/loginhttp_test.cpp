// The login over HTTP(S) against a real login server on 127.0.0.1: the request it sends, every answer
// the scripts can receive, connection and TLS failures, and the bad answers a server can give.
#include <mutex>

#include "http/loginhttp.h"
#include "httpfixture.h"
#include "support/certwriter.h"
#include "support/httptestserver.h"
#include "support/logmark.h"
#include "support/roguehttpserver.h"

namespace {

using namespace std::chrono_literals;

// Besides text that does not parse, this message covers an errorCode of the wrong type or range
// and JSON nested too deeply.
constexpr const char* kInvalidJson = "Invalid response received from server (expected JSON).";

// What both servers send next. It is written by the test and read by the server threads, so it is
// accessed only under the fixture's mutex.
struct Answer
{
    int status;
    std::string body;
};

// Two servers, one with TLS and one without, share a handler that records the request and sends
// the prepared answer. The handler runs on server threads, hence the lock around the answer and
// the recorded request.
class LoginHttpTest : public ScriptEventsTest
{
protected:
    void SetUp() override
    {
        ScriptEventsTest::SetUp();
        LoginHttp::setCaFile(TestCertificates::get().caFile);
        for (HttpTestServer* s : {&secure, &plain}) {
            s->server().Post("/login", [this](const httplib::Request& req, httplib::Response& res) {
                std::lock_guard lock(mutex);
                lastBody = req.body;
                lastHeaders = req.headers;
                res.status = answer.status;
                res.set_content(answer.body, "application/json");
            });
            s->start();
        }
    }
    void TearDown() override
    {
        // The CA file is a static setting and some tests change it, so it is put back here for
        // whatever runs next.
        LoginHttp::setCaFile(LoginHttp::kDefaultCaFile);
        ScriptEventsTest::TearDown();
    }

    // Call this before the login it is meant for. The answer stays in force for later logins until
    // it is replaced.
    void answerWith(int status, std::string body)
    {
        std::lock_guard lock(mutex);
        answer = {status, std::move(body)};
    }

    // Logs in and returns the one result event.
    Raised login(bool useHttp, const std::string& token = "", int64_t port = 0, const std::string& host = "127.0.0.1")
    {
        // Events pile up over several logins in one test, so the count taken here is the index of
        // the first event that this login adds.
        const size_t before = events().size();
        auto object = LoginHttp::create();
        // Port 0 stands for the fixture's own server of the chosen scheme, so a test cannot use
        // this helper to try port 0 itself.
        const int64_t usedPort = port ? port : (useHttp ? plain.port() : secure.port());
        object->httpLogin(host, "/login", usedPort, "me@example.org", "hunter2", 42, useHttp, token);
        // The object is held until the result event arrives or 15 s pass. The 42 passed above is
        // the request id that comes back in element 1 of the event.
        EXPECT_TRUE(pollUntil([&] { return events().size() > before; }, 15s));
        const auto all = events();
        // A login without an event gives an empty Raised. A comparison with a full event then
        // simply fails, but a caller that reads single elements has to check for it first.
        return all.size() > before ? all[before] : Raised{};
    }

    std::string body()
    {
        std::lock_guard lock(mutex);
        return lastBody;
    }
    std::string header(const std::string& name)
    {
        std::lock_guard lock(mutex);
        auto it = lastHeaders.find(name);
        return it == lastHeaders.end() ? "<none>" : it->second;
    }

    HttpTestServer secure{TestCertificates::get().serverCert, TestCertificates::get().serverKey};
    HttpTestServer plain;
    std::mutex mutex;
    Answer answer{200, "{}"};
    std::string lastBody;
    httplib::Headers lastHeaders;
};

TEST_F(LoginHttpTest, AnswersReachTheScriptsAsSuccessOrFailure)
{
    const std::string playdata = R"("playdata":{"characters":[{"name":"Ann"}],"worlds":[{"id":1}]})";
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    struct Case
    {
        const char* what;
        int status;
        std::string body;
        Raised expected;
    };
    // A success carries the session, worlds and characters as JSON text, so a string session keeps
    // its quotes. A failure carries a message and a code, which is the answer's errorCode when it
    // is usable and not zero, otherwise the HTTP status. With 401 and errorCode 7 the two mix: the
    // message comes from the status, the code from the body.
    const Case cases[] = {
        {"string session", 200, R"({"session":"abc",)" + playdata + "}",
         {"loginSuccess", "42", "\"abc\"", R"([{"id":1}])", R"([{"name":"Ann"}])"}},
        {"errorCode 0 is ignored", 200, R"({"errorCode":0,"session":{"k":1},)" + playdata + "}",
         {"loginSuccess", "42", R"({"k":1})", R"([{"id":1}])", R"([{"name":"Ann"}])"}},
        {"200 not JSON", 200, "<html>", {"loginFailed", "42", kInvalidJson, "200"}},
        {"errorCode 3", 200, R"({"errorCode":3,"errorMessage":"Wrong password"})", {"loginFailed", "42", "Wrong password", "3"}},
        {"no playdata", 200, R"({"session":"abc"})", {"loginFailed", "42", "Missing session or playdata.", "200"}},
        {"not an object", 200, "[1,2]", {"loginFailed", "42", "Missing session or playdata.", "200"}},
        {"no worlds", 200, R"({"session":"abc","playdata":{"characters":[]}})", {"loginFailed", "42", "Missing characters or worlds.", "200"}},
        {"401 errorCode 7", 401, R"({"errorCode":7,"errorMessage":"ignored"})", {"loginFailed", "42", "HTTP 401 - Unauthorized", "7"}},
        {"503 not JSON", 503, "down", {"loginFailed", "42", "HTTP 503 - Service Unavailable", "503"}},
        {"errorCode as text", 200, R"({"errorCode":"3","errorMessage":"x"})", {"loginFailed", "42", kInvalidJson, "200"}},
        {"errorCode 1e20", 200, R"({"errorCode":1e20})", {"loginFailed", "42", kInvalidJson, "200"}},
        {"errorCode 2^40", 200, R"({"errorCode":1099511627776})", {"loginFailed", "42", kInvalidJson, "200"}},
        {"100,000-deep arrays", 200, deep, {"loginFailed", "42", kInvalidJson, "200"}},
        {"deep session", 200, R"({"session":)" + deep + "," + playdata + "}", {"loginFailed", "42", kInvalidJson, "200"}},
    };
    for (const Case& c : cases) {
        answerWith(c.status, c.body);
        EXPECT_EQ(login(false), c.expected) << c.what;
    }
}

// A login server's error text with a line break and a made-up log line: the script gets the text as
// sent, and the log gets one line for the answer (the warning of plain HTTP), none of the server's.
TEST_F(LoginHttpTest, AServersErrorTextStartsNoLineOfItsOwn)
{
    // Here \n is a real line break. In the raw string below it is a two-character JSON escape,
    // which turns into the same break once the answer is parsed.
    const std::string forged = "Wrong password\nERROR: forged";
    answerWith(200, R"({"errorCode":3,"errorMessage":"Wrong password\nERROR: forged"})");
    const LogMark mark;
    EXPECT_EQ(login(true), (Raised{"loginFailed", "42", forged, "3"}));
    // Leaves a moment for a late log line to arrive, so that the count of one is not taken too
    // early.
    pollFor(20ms);
    const auto entries = mark.entries();
    // ASSERT, because the next line reads the first entry.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].message.find("Login over plain HTTP"), std::string::npos) << entries[0].message;
    for (const LogMessage& entry : entries)
        EXPECT_EQ(entry.message.find('\n'), std::string::npos) << entry.message;
}

TEST_F(LoginHttpTest, RequestBodyAndHeadersPerScheme)
{
    // This answer makes the login fail for want of a session, which does not matter here: only the
    // recorded request is examined.
    answerWith(200, "{}");
    login(false);
    EXPECT_EQ(body(), R"({"email":"me@example.org","password":"hunter2","stayloggedin":true,"type":"login"})");
    EXPECT_EQ(header("User-Agent"), "Mozilla/5.0");
    EXPECT_EQ(header("Content-Type"), "application/json");

    login(false, "123456");
    // Over HTTPS the code is sent under two names, authenticatorToken and token. The plain HTTP
    // request below carries token alone.
    EXPECT_EQ(body(), R"({"authenticatorToken":"123456","email":"me@example.org","password":"hunter2","stayloggedin":true,"token":"123456","type":"login"})");

    // Marked after the HTTPS logins, so the warning that is found belongs to the plain one.
    LogMark log;
    login(true, "123456");
    EXPECT_EQ(body(), R"({"email":"me@example.org","password":"hunter2","stayloggedin":true,"token":"123456","type":"login"})");
    EXPECT_TRUE(log.has(Fw::LogWarning, "Login over plain HTTP to 127.0.0.1:" + std::to_string(plain.port()) +
                                             ": the password is sent unencrypted"));
}

TEST_F(LoginHttpTest, ConnectionAndTlsFailuresGiveTheConnectionText)
{
    const auto& certs = TestCertificates::get();
    int closedPort;
    {
        // Starting a server yields a port that was free, and leaving the block destroys the
        // server, so nothing should be listening there when the logins try it.
        HttpTestServer gone;
        gone.start();
        closedPort = gone.port();
    }
    // The code is -1 because no HTTP status was received. Refused connections and certificate
    // failures give the script the same text, and the log holds the detail.
    const Raised https{"loginFailed", "42", "Failed to connect to server (HTTPS). Check the address and port.", "-1"};
    const Raised http{"loginFailed", "42", "Failed to connect to server (HTTP). Check the address and port.", "-1"};
    LogMark log;
    EXPECT_EQ(login(false, "", closedPort), https);
    EXPECT_TRUE(log.has(Fw::LogWarning, "HTTPS error: "));
    EXPECT_EQ(login(true, "", closedPort), http);
    EXPECT_TRUE(log.has(Fw::LogWarning, "HTTP error: "));

    // Empty characters and worlds still count as present, so this is the smallest answer that logs
    // in.
    answerWith(200, R"({"session":1,"playdata":{"characters":[],"worlds":[]}})");
    EXPECT_EQ(login(false, "", 0, "localhost")[0], "loginSuccess") << "the DNS name of the certificate";

    LoginHttp::setCaFile(certs.otherCaFile);
    EXPECT_EQ(login(false), https) << "a chain to another CA";
    LoginHttp::setCaFile("./no-such-cacert.pem");
    EXPECT_EQ(login(false), https) << "a missing CA file";

    // The right CA is restored first, so the host name is the only thing left that can fail.
    LoginHttp::setCaFile(certs.caFile);
    HttpTestServer wrongName(certs.otherNameCert, certs.otherNameKey);
    // The server would answer with a successful login, so the expected failure can only come from
    // checking the certificate.
    wrongName.server().Post("/login", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"session":1,"playdata":{"characters":[],"worlds":[]}})", "application/json");
    });
    wrongName.start();
    EXPECT_EQ(login(false, "", wrongName.port()), https) << "a certificate for another host";
}

// A port outside 0-65535 is refused as an address that cannot be reached, with one line, and is not
// wrapped to the port its low 16 bits name (where the test's own server listens).
TEST_F(LoginHttpTest, APortOutsideSixteenBitsFailsAsAnUnreachableServer)
{
    for (const bool useHttp : {true, false}) {
        const int64_t port = useHttp ? plain.port() : secure.port();
        // Each value leads back to a valid port if cut short. For port 40000, 105536 keeps 40000
        // in its low 16 bits, 2^32 + 40000 does so even after a cut to 32 bits, and -1 would
        // become 65535.
        for (const int64_t bad : {port + 65536, port + (int64_t(1) << 32), int64_t(-1)}) {
            SCOPED_TRACE(std::to_string(bad));
            // A new mark on each pass keeps the counts below to this login alone.
            const LogMark mark;
            const Raised expected{"loginFailed", "42",
                                  std::string("Failed to connect to server (") + (useHttp ? "HTTP" : "HTTPS") +
                                      "). Check the address and port.",
                                  "-1"};
            EXPECT_EQ(login(useHttp, "", bad), expected);
            EXPECT_EQ(mark.count(Fw::LogError, "the port lies outside 0-65535"), 1);
            // The error is the only line, even with useHttp, so the port is refused before the
            // plain HTTP warning would be logged.
            EXPECT_EQ(mark.entries().size(), 1u);
            // No earlier login in this test filled the recorded body, so it is still empty unless
            // a request got through.
            EXPECT_EQ(body(), "") << "no request reached the server";
        }
    }
}

TEST_F(LoginHttpTest, ResultTextsAreKeptOnTheObjectByTheLogicThread)
{
    answerWith(200, R"({"session":"s","playdata":{"characters":[1],"worlds":[2]}})");
    // One object is used for both logins, since the point is what it keeps between them. The ids 1
    // and 2 tell their events apart.
    auto object = LoginHttp::create();
    object->httpLogin("127.0.0.1", "/login", static_cast<uint16_t>(secure.port()), "a", "b", 1, false, "");
    // The getters are read only after the result event, when the texts of this login have been
    // stored.
    ASSERT_TRUE(waitFor("loginSuccess", 1, 15s));
    EXPECT_EQ(object->getSession(), "\"s\"");
    EXPECT_EQ(object->getWorlds(), "[2]");
    EXPECT_EQ(object->getCharacters(), "[1]");

    answerWith(200, "{}");
    object->httpLogin("127.0.0.1", "/login", static_cast<uint16_t>(secure.port()), "a", "b", 2, false, "");
    ASSERT_TRUE(waitFor("loginFailed", 2, 15s));
    // The failed login sets the error text but leaves the session of the earlier success in place.
    EXPECT_EQ(object->getErrorMessage(), "Missing session or playdata.");
    EXPECT_EQ(object->getSession(), "\"s\"") << "results stay until the next successful login";
}

TEST_F(LoginHttpTest, EndlessHeaderLineEndsTheLoginAtTheHeadCap)
{
    LogMark log;
    // The server sends up to 96 MiB of a header line that never ends, so the login has to stop by
    // its own cap on the head.
    RogueHttpServer rogue(RogueHttpServer::endlessHeaderLine(96ull * 1024 * 1024));
    const auto start = std::chrono::steady_clock::now();
    const Raised got = login(true, "", rogue.port());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "the cap ends it, not the 30 s read time-out";
    // login gives an empty Raised when no event arrives, and the lines below read single elements.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0], "loginFailed");
    // The script sees the general connection text, while the actual reason appears only in the
    // log.
    EXPECT_EQ(got[2], "Failed to connect to server (HTTP). Check the address and port.");
    EXPECT_TRUE(log.has("HTTP error: response head too large"));
}

} // namespace
