// g_http and LoginHttp from a script against a real HTTP server on 127.0.0.1: what a request carries
// after the setters, the post forms, ids without an operation, the login's objects, its port and its
// nil-object guard, and arguments of the wrong kind.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "http/http.h"
#include "net/netpoll.h"
#include "script/bindings/bindingstest.h"
#include "support/httptestserver.h"

namespace {

using namespace std::chrono_literals;

// A copy of what the server saw, since the request itself lives no longer than its handler.
struct Received
{
    std::string path;
    httplib::Headers headers;
    std::string body;
};

// Both ends of a request are recorded: the server's handlers fill m_received, and the script's
// callbacks append to the Lua table results. Tests wait on either list, because requests run
// beside the test and finish in their own time.
class HttpBindingsTest : public BindingsTest
{
protected:
    void SetUp() override
    {
        BindingsTest::SetUp();
        // Runs on a thread of the server, hence the lock. The answer is an empty JSON object for
        // every route, which a login must count as a failure.
        const auto record = [this](const httplib::Request& req, httplib::Response& res) {
            const std::lock_guard lock(m_mutex);
            m_received.push_back({req.path, req.headers, req.body});
            res.set_content("{}", "application/json");
        };
        // The routes are in place before the server starts, so no request can meet a half-built
        // table.
        m_server.server().Get("/get", record);
        m_server.server().Post("/post", record);
        m_server.server().Post("/login", record);
        m_server.start();
        g_http.init();
        // Each callback stores its name and the operation's id, as in 'onGet 3', and ignores its
        // other arguments. The recorder is local, but the closures it made live on in the fields
        // they were assigned to.
        run(R"(
            results = {}
            local function recorder(name)
                return function(id) results[#results + 1] = name .. ' ' .. tostring(id) end
            end
            g_http.onGet = recorder('onGet')
            g_http.onPost = recorder('onPost')
            EnterGame = { loginSuccess = recorder('loginSuccess'), loginFailed = recorder('loginFailed') }
        )");
    }

    void TearDown() override
    {
        // The client ends first, while the server and the script state its callbacks use are still
        // there.
        g_http.terminate();
        // g_http is global, so a test's user agent would otherwise stay for the tests after it.
        g_http.setUserAgent(Http::kDefaultUserAgent);
        // The handlers write to the mutex and the list, which are destroyed before m_server
        // because they are declared after it.
        m_server.stop();
        BindingsTest::TearDown();
    }

    // Returns the address with its single quotes, ready to stand as a Lua argument.
    std::string url(const std::string& path) const { return "'" + m_server.base() + path + "'"; }

    size_t receivedCount()
    {
        const std::lock_guard lock(m_mutex);
        return m_received.size();
    }

    // Waits for the server to have seen that many requests and returns the last.
    Received waitForRequest(size_t count)
    {
        // The lock is taken only after the wait, since receivedCount locks the same non-recursive
        // mutex. On a timeout the test is marked failed but goes on, so an empty record must be
        // returned when nothing came.
        EXPECT_TRUE(pollUntil([&] { return receivedCount() >= count; }, 10s)) << "no request " << count;
        const std::lock_guard lock(m_mutex);
        return m_received.empty() ? Received{} : m_received.back();
    }

    bool waitForResult(const std::string& result)
    {
        return pollUntil(
            [&] {
                // Looks through the whole list, as other callbacks may have been recorded before
                // or after. The function wrapper makes the loop an expression that eval can take.
                return eval<bool>("(function() for _, r in ipairs(results) do if r == '" + result +
                                  "' then return true end end return false end)()");
            },
            10s);
    }

    static std::string header(const Received& request, const std::string& name)
    {
        const auto found = request.headers.find(name);
        return found == request.headers.end() ? "<none>" : found->second;
    }

    HttpTestServer m_server;
    std::mutex m_mutex;
    std::vector<Received> m_received;
};

TEST_F(HttpBindingsTest, RequestsCarryTheSettingsAndThePostForms)
{
    // The second value for the same header name replaces the first.
    run("g_http.setUserAgent('script-agent') g_http.setEnableTimeOutOnReadWrite(true) "
        "g_http.addCustomHeader('X-Twice', 'first') g_http.addCustomHeader('X-Twice', 'second')");
    const int getId = eval<int>("g_http.get(" + url("/get") + ", 5)");
    EXPECT_GT(getId, 0);
    const Received got = waitForRequest(1);
    EXPECT_EQ(header(got, "User-Agent"), "script-agent");
    EXPECT_EQ(got.headers.count("X-Twice"), 1u);
    EXPECT_EQ(header(got, "X-Twice"), "second");
    EXPECT_TRUE(waitForResult("onGet " + std::to_string(getId)));

    // The fifth argument changes nothing: four and five arguments post alike.
    struct Case
    {
        const char* arguments;
        const char* contentType;
    };
    // The third argument alone picks the content type.
    const Case cases[] = {
        {"'a=1', 5, false", "application/x-www-form-urlencoded"},
        {"'a=1', 5, false, true", "application/x-www-form-urlencoded"},
        {"'{}', 5, true", "application/json"},
        {"'{}', 5, true, false", "application/json"},
        {"'{}', 5, true, true", "application/json"},
    };
    // Starts at 1 for the GET above, so each post waits for its own request and not for an earlier
    // one.
    size_t expected = 1;
    int lastId = getId;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const int id = eval<int>("g_http.post(" + url("/post") + ", " + c.arguments + ")");
        // Ids grow from one operation to the next, across GET and POST alike.
        EXPECT_GT(id, lastId);
        lastId = id;
        const Received posted = waitForRequest(++expected);
        EXPECT_EQ(header(posted, "Content-Type"), c.contentType);
        // arguments[0] is the opening quote, so index 1 is the first character of the body: '{'
        // marks the JSON rows.
        EXPECT_EQ(posted.body, c.arguments[1] == '{' ? "{}" : "a=1");
        // A custom header goes out with every later request, not only with the next one.
        EXPECT_EQ(header(posted, "X-Twice"), "second");
        EXPECT_TRUE(waitForResult("onPost " + std::to_string(id)));
    }
}

TEST_F(HttpBindingsTest, IdsWithoutAnOperationAndWrongKinds)
{
    EXPECT_FALSE(eval<bool>("g_http.wsSend(12345, 'x')"));
    // Closing and cancelling only mark what the id names, and answer true even when it names nothing.
    EXPECT_TRUE(eval<bool>("g_http.wsClose(12345)"));
    EXPECT_TRUE(eval<bool>("g_http.cancel(12345)"));

    const std::string get = url("/get");
    const std::string post = url("/post");
    // Each statement has a single argument of a wrong kind, and the error must come before
    // anything is sent.
    for (const std::string& statement : std::vector<std::string>{"g_http.get(" + get + ", 'soon')", "g_http.ws(" + get + ", {})", "g_http.post(" + post + ", 'a=1', {}, false)",
          "g_http.download(" + get + ", '/file', 'slow')", "g_http.wsSend('id', 'x')", "g_http.wsClose({})",
          "g_http.cancel(true)"})
        expectCastError(statement);
    // Gives a request that was started by mistake time to reach the server before the count is
    // read.
    pollFor(50ms);
    EXPECT_EQ(receivedCount(), 0u) << "a refused call started a request";
}

TEST_F(HttpBindingsTest, LoginObjectsPortAndNilGuard)
{
    // Every create makes an object of its own.
    EXPECT_TRUE(eval<bool>("LoginHttp.create() ~= LoginHttp.create()"));
    EXPECT_EQ(eval<std::string>("LoginHttp.create():getClassName()"), "LoginHttp");

    const std::string port = std::to_string(m_server.port());
    {
        LogCapture log;
        // Called through the table with nil as the object: the call is skipped with a log line and
        // raises no error, and no callback is run.
        run("LoginHttp.httpLogin(nil, '127.0.0.1', '/login', " + port + ", 'me', 'nil-secret', 6, true, '')");
        EXPECT_TRUE(log.contains("member function call skipped because the passed object is nil"));
        pollFor(100ms);
        EXPECT_EQ(receivedCount(), 0u);
        EXPECT_EQ(eval<int>("#results"), 0);
    }

    // A port above the range does not come round to the server's own: the login fails as one to an
    // unreachable server, with one line, and no request is made.
    {
        LogCapture log;
        // Lua does the sum. With the server on 40000 the script passes 105536, which cut to 16
        // bits would be 40000 again and would reach the server.
        run("login = LoginHttp.create() login:httpLogin('127.0.0.1', '/login', " + port +
            " + 65536, 'me@example.org', 'hunter2', 8, true, 'token-value')");
        EXPECT_TRUE(waitForResult("loginFailed 8"));
        EXPECT_EQ(log.count(Fw::LogError, "the port lies outside 0-65535"), 1);
        EXPECT_EQ(receivedCount(), 0u);
    }

    LogCapture log;
    // The login sits in a global, so the script keeps a reference to it while the answer is
    // awaited.
    run("login = LoginHttp.create() login:httpLogin('127.0.0.1', '/login', " + port + ", 'me@example.org', "
        "'hunter2', 7, true, 'token-value')");
    // One is enough, as neither login above may have sent anything.
    const Received request = waitForRequest(1);
    EXPECT_EQ(request.path, "/login");
    EXPECT_NE(request.body.find("hunter2"), std::string::npos);
    EXPECT_NE(request.body.find("token-value"), std::string::npos);
    EXPECT_TRUE(waitForResult("loginFailed 7")) << "the empty answer is no session";
    // The password and the token must travel in the body, as just checked, yet appear in no log
    // line of the whole exchange, the failure included.
    for (const std::string& line : log.messages()) {
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
        EXPECT_EQ(line.find("token-value"), std::string::npos) << line;
    }

    // A text that is no number as the port, a table as the id, and a number in place of the
    // object.
    for (const std::string& statement : std::vector<std::string>{"login:httpLogin('127.0.0.1', '/login', 'port', 'a', 'b', 1, true, '')",
          "login:httpLogin('127.0.0.1', '/login', " + port + ", 'a', 'b', {}, true, '')",
          "LoginHttp.httpLogin(5, '127.0.0.1', '/login', " + port + ", 'a', 'b', 1, true, '')"})
        expectCastError(statement);
    pollFor(50ms);
    // Still the one request of the real login: none of the refused calls sent another.
    EXPECT_EQ(receivedCount(), 1u);
}

} // namespace
