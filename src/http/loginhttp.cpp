// The login over HTTP(S) on cpp-httplib: one client per POST, verified against the CA file, the HTTP
// log installed as its logger, the exchange kept within its limits, and the answer read into a result
// the logic thread stores.
#include "http/loginhttp.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <mutex>
#include <optional>

#include <fmt/format.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/crypto.h>

#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "core/threadpool.h"
#include "http/httplog.h"
#include "http/jsondepth.h"
#include "http/tlsverify.h"
#include "http/transferwatch.h"
#include "net/portnumber.h"
#include "script/luainterface.h"

namespace {

// What the script hears for a server that cannot be reached, whatever the reason the log gives.
std::string connectFailureText(std::string_view scheme)
{
    // Also used for a port out of range, a time-out and an answer that is too large, so the script
    // can't tell these apart by the text. Only the log line names the cause.
    return fmt::format("Failed to connect to server ({}). Check the address and port.", scheme);
}

using json = nlohmann::json;

constexpr const char* kInvalidJson = "Invalid response received from server (expected JSON).";

// Guards caFile, which setCaFile may write while a login task on a pool thread reads it.
std::mutex caFileMutex;
std::string caFile = LoginHttp::kDefaultCaFile;

// Wipes the characters in place before emptying the string. OPENSSL_cleanse is used because a
// compiler may drop a plain memset on memory that is not read again.
void cleanse(std::string& text)
{
    if (!text.empty())
        OPENSSL_cleanse(text.data(), text.size());
    text.clear();
}

// "errorCode" counts only as an integer within int32; anything else is unreadable.
std::optional<int> readCode(const json& value)
{
    // This test has to come first: nlohmann stores a non-negative integer as unsigned, and
    // is_number_integer is true for those too. Read as int64_t, 18446744073709551615 would turn
    // into -1 and pass the range check below, whereas here it is refused.
    if (value.is_number_unsigned()) {
        const auto code = value.get<uint64_t>();
        return code <= INT32_MAX ? std::optional<int>(static_cast<int>(code)) : std::nullopt;
    }
    if (value.is_number_integer()) {
        const auto code = value.get<int64_t>();
        return code >= INT32_MIN && code <= INT32_MAX ? std::optional<int>(static_cast<int>(code)) : std::nullopt;
    }
    // Reached by fractions, strings, null and the like, so both 3.0 and "3" count as unreadable.
    return std::nullopt;
}

// Gives nothing for text that nests too deep or is not JSON. Callers may dump the value
// afterwards, which recurses once per level, so the depth is checked on the raw text first: 512
// nested arrays pass, 513 do not.
std::optional<json> parseBounded(const std::string& body)
{
    if (!jsondepth::within(body))
        return std::nullopt;
    // The false turns exceptions off; a syntax error yields a discarded value, which the next test
    // catches.
    json value = json::parse(body, nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

httplog::Headers headersOf(const httplib::Headers& headers)
{
    return {headers.begin(), headers.end()};
}

// Runs one exchange and reports it in two ways: the returned HttpResponse says whether a whole
// answer arrived, and result.errorMessage is filled unless the status is 200. The callbacks set on
// the client refer to locals of this function, so the client must not send again after it returns.
template<typename Client>
LoginHttp::HttpResponse post(Client& client, bool https, const std::string& path, const std::string& email,
                             const std::string& password, const std::string& token, LoginHttp::Result& result)
{
    client.set_connection_timeout(LoginHttp::kConnectTimeoutSeconds, 0);
    client.set_read_timeout(LoginHttp::kTransferTimeoutSeconds, 0);
    client.set_write_timeout(LoginHttp::kTransferTimeoutSeconds, 0);
    // A redirect is returned as an ordinary answer and so ends as a failed login, for example
    // "HTTP 302 - Found". The credentials are not posted again to wherever it points.
    client.set_follow_location(false);

    httplib::Request request;
    request.method = "POST";
    request.path = path;
    request.headers.emplace("User-Agent", "Mozilla/5.0");
    request.headers.emplace("Content-Type", "application/json");
    request.body = LoginHttp::requestBody(email, password, token, https);

    // The library's read time-out restarts with every byte and it grows a header line without bound:
    // the watch ends an exchange that outlasts both time-outs together or whose head passes its cap.
    std::atomic<bool> tooLarge{false};
    TransferWatch::Limits limits;
    // With the present constants this is 10 + 30 = 40 seconds from now, covering connecting,
    // sending and receiving together.
    limits.deadline = TransferWatch::Clock::now() +
                      std::chrono::seconds(LoginHttp::kConnectTimeoutSeconds + LoginHttp::kTransferTimeoutSeconds);
    // Declared after tooLarge, and the client belongs to the caller, so the watch is destroyed
    // before either. Its destructor joins the thread that uses them. The flag is atomic because
    // the receiver sets it on this thread while the watch thread reads it.
    TransferWatch watch(limits, [&client] { client.stop(); }, [&tooLarge] { return tooLarge.load(); });
    // Gives the watch each socket as the client creates it. The watch keeps a duplicate of its
    // own, so the byte counters can still be read after the client has closed its side.
    client.set_socket_options([&watch](int sock) { watch.watchSocket(sock); });
    // Called once the status line and headers are parsed. From then on the head limit no longer
    // applies, otherwise a long body would be counted as head.
    request.response_handler = [&watch](const httplib::Response&) {
        watch.headRead();
        return true;
    };
    std::string received;
    request.content_receiver = [&](const char* data, size_t length, uint64_t, uint64_t) {
        // Checked before appending, so the buffer never exceeds the limit: a body of exactly
        // 8388608 bytes is accepted, one byte more is not. Returning false makes send fail, and
        // tooLarge keeps the reason for the log.
        if (received.size() + length > LoginHttp::kMaxBodySize) {
            tooLarge = true;
            return false;
        }
        received.append(data, length);
        return true;
    };
    // Runs inside send, while request.body still holds its text, which is why the request is wiped
    // only after send returns.
    client.set_logger([&](const httplib::Request& req, const httplib::Response& res) {
        httplog::Exchange exchange;
        exchange.method = req.method;
        exchange.path = req.path;
        exchange.requestBody = req.body;
        exchange.requestHeaders = headersOf(req.headers);
        exchange.version = res.version;
        exchange.status = res.status;
        exchange.reason = res.reason;
        // Taken from the buffer because the content receiver took the body; the library leaves
        // res.body empty in that case.
        exchange.responseBody = received;
        exchange.location = res.location;
        exchange.responseHeaders = headersOf(res.headers);
        // The request carries the password and the answer may carry the session.
        exchange.withholdBodies = true;
        httplog::write(exchange);
        cleanse(exchange.requestBody);
        cleanse(exchange.responseBody);
    });

    httplib::Response response;
    httplib::Error error = httplib::Error::Success;
    const bool sent = client.send(request, response, error);
    // Done before the outcome is looked at, so the success and failure paths both leave the body
    // wiped.
    cleanse(request.body);

    const char* scheme = https ? "HTTPS" : "HTTP";
    LoginHttp::HttpResponse outcome;
    if (!sent || error != httplib::Error::Success) {
        result.errorMessage = connectFailureText(scheme);
        std::string reason = httplib::to_string(error);
        // The limits set here are asked first, since an exchange stopped by them shows up in the
        // library's error only as a general failure. A read error also counts as a long head when
        // the watch finds that more than the library's header line limit was consumed before the
        // head was complete.
        if (tooLarge)
            reason = fmt::format("response body larger than {} bytes", LoginHttp::kMaxBodySize);
        else if (watch.breach() == TransferWatch::Breach::TimedOut)
            reason = "no complete response in time";
        else if (watch.breach() == TransferWatch::Breach::HeadTooLarge ||
                 (error == httplib::Error::Read && watch.failedInLongHead()))
            reason = "response head too large";
        g_logger.warning("{} error: {}", scheme, reason);
        cleanse(received);
        // hasResponse is still false, which runLoginTask turns into code -1.
        return outcome;
    }
    outcome.hasResponse = true;
    outcome.status = response.status;
    outcome.reason = response.reason;
    outcome.body = std::move(received);
    if (response.status == 200) {
        g_logger.debug("{} status: HTTP {}", scheme, response.status);
    } else {
        // Any status but 200 is a failure, other 2xx codes included. A 404 gives "HTTP 404 - Not
        // Found", or just "HTTP 404" when the server sent no reason.
        result.errorMessage = fmt::format("HTTP {}", response.status);
        if (!response.reason.empty())
            result.errorMessage += " - " + response.reason;
        g_logger.warning("{} request returned HTTP {} {}", scheme, response.status, response.reason);
    }
    return outcome;
}

} // namespace

void LoginHttp::setCaFile(const std::string& file)
{
    const std::lock_guard lock(caFileMutex);
    caFile = file;
}

std::string LoginHttp::getCaFile()
{
    // Returns a copy made under the lock; a reference could be read while setCaFile changes the
    // string.
    const std::lock_guard lock(caFileMutex);
    return caFile;
}

// With a token over HTTPS the keys come out as authenticatorToken, email, password, stayloggedin,
// token, type. Bytes that are not valid UTF-8 are replaced in the dump instead of making it throw.
// The returned text contains the password, so the caller has to wipe it.
std::string LoginHttp::requestBody(const std::string& email, const std::string& password, const std::string& token,
                                   bool overHttps)
{
    json body = json::object();
    body["email"] = email;
    body["password"] = password;
    body["stayloggedin"] = true;
    body["type"] = "login";
    if (!token.empty()) {
        body["token"] = token;
        if (overHttps)
            body["authenticatorToken"] = token;
    }
    // nlohmann's object keeps its keys in byte order.
    std::string text = body.dump(-1, ' ', false, json::error_handler_t::replace);
    // get_ref reaches the string inside the JSON object; get would return a copy and the wipe
    // would miss the original.
    cleanse(body["password"].get_ref<std::string&>());
    return text;
}

LoginHttp::HttpResponse LoginHttp::loginHttpsJson(const std::string& host, const std::string& path, uint16_t port,
                                                  const std::string& email, const std::string& password,
                                                  const std::string& token, Result& result)
{
    httplib::SSLClient client(host, port);
    // The CA file and the checks below are set before post, because a connection takes its
    // settings from the context when it is created.
    client.set_ca_cert_path(getCaFile());
    client.enable_server_certificate_verification(true);
    tlsverify::requirePeerName(client.ssl_context(), host);
    return post(client, true, path, email, password, token, result);
}

LoginHttp::HttpResponse LoginHttp::loginHttpJson(const std::string& host, const std::string& path, uint16_t port,
                                                 const std::string& email, const std::string& password,
                                                 const std::string& token, Result& result)
{
    httplib::ClientImpl client(host, port);
    return post(client, false, path, email, password, token, result);
}

bool LoginHttp::parseJsonResponse(const std::string& body, Result& result)
{
    // Logs, sets the message and returns false in one go, so each unreadable case can simply
    // return it.
    const auto invalid = [&] {
        g_logger.warning("Failed to parse json response");
        result.errorMessage = kInvalidJson;
        return false;
    };
    try {
        const auto value = parseBounded(body);
        if (!value)
            return invalid();
        // The error code is looked at before the session, so an answer with a non-zero code fails
        // even if it also holds a session. Code 0 and a missing code both go on to the session
        // check.
        if (value->is_object() && value->contains("errorCode")) {
            const auto code = readCode(value->at("errorCode"));
            if (!code)
                return invalid();
            if (*code != 0) {
                std::string message;
                if (const auto it = value->find("errorMessage"); it != value->end()) {
                    if (!it->is_string())
                        return invalid();
                    message = it->get<std::string>();
                }
                result.errorMessage = message;
                g_logger.debug("Error code: {}, message: {}", *code, message);
                return false;
            }
        }
        if (value->is_object() && value->contains("session") && value->contains("playdata")) {
            const json& playdata = value->at("playdata");
            if (playdata.is_object() && playdata.contains("characters") && playdata.contains("worlds")) {
                // The three parts are kept as JSON text, not as plain values: a session that is a
                // string keeps its quotes.
                const auto dump = [](const json& v) { return v.dump(-1, ' ', false, json::error_handler_t::replace); };
                result.session = dump(value->at("session"));
                result.characters = dump(playdata.at("characters"));
                result.worlds = dump(playdata.at("worlds"));
                return true;
            }
            result.errorMessage = "Missing characters or worlds.";
            return false;
        }
        result.errorMessage = "Missing session or playdata.";
        return false;
    } catch (const std::exception&) {
        return invalid();
    }
}

// The code starts as the HTTP status and gives way to a readable errorCode in the body, while a
// message already in result wins over the body's. A 500 answer with errorCode 3 thus yields code 3
// and "HTTP 500 - Internal Server Error".
void LoginHttp::failureOf(const HttpResponse& response, Result& result, std::string& message, int& code)
{
    code = response.status;
    message = result.errorMessage;
    // The body of an error answer need not be JSON. If it can't be parsed or isn't an object, the
    // status and message stand as they are.
    if (const auto value = parseBounded(response.body); value && value->is_object()) {
        if (message.empty()) {
            const auto it = value->find("errorMessage");
            if (it != value->end() && it->is_string())
                message = it->get<std::string>();
        }
        if (const auto it = value->find("errorCode"); it != value->end()) {
            if (const auto read = readCode(*it))
                code = *read;
        }
    }
    if (message.empty()) {
        if (code == 200)
            message = kInvalidJson;
        else
            message = fmt::format("HTTP {} - {}", code, response.reason.empty() ? "Unknown status" : response.reason);
    }
}

// Returns at once; the outcome arrives later as an event carrying requestId. The object must be
// owned by a shared_ptr, as create() makes it, or shared_from_this throws. Session, worlds and
// characters of an earlier login stay in place until a new one succeeds.
void LoginHttp::httpLogin(const std::string& host, const std::string& path, int64_t portValue,
                          const std::string& email, std::string_view password, int32_t requestId, bool useHttp,
                          std::string_view authenticatorToken)
{
    m_errorMessage.clear();
    const std::optional<uint16_t> valid = portNumber(portValue);
    if (!valid) {
        g_logger.error("Unable to log in at {}:{}: the port lies outside 0-65535", host, portValue);
        auto self = std::static_pointer_cast<LoginHttp>(shared_from_this());
        std::string message = connectFailureText(useHttp ? "HTTP" : "HTTPS");
        // Answered later, as a failed connection is: the caller keeps its request id before it hears.
        g_dispatcher.addEvent([self, requestId, message = std::move(message)] {
            self->m_errorMessage = message;
            g_lua.callGlobalField("EnterGame", "loginFailed", requestId, message, -1);
        });
        return;
    }
    const uint16_t port = *valid;
    if (useHttp)
        g_logger.warning("Login over plain HTTP to {}:{}: the password is sent unencrypted", host, port);
    // Held by the task and then by its event, so the object outlives the login even if the script
    // drops it meanwhile.
    auto self = std::static_pointer_cast<LoginHttp>(shared_from_this());
    // The copies of the secrets live behind a pointer so the task can wipe them once the POST is done,
    // whatever the pool does with the task object afterwards.
    auto secret = std::make_shared<std::string>(password);
    auto token = std::make_shared<std::string>(authenticatorToken);
    g_threadPool.post("LoginHttp", [self, host, path, port, email, secret, requestId, useHttp, token] {
        runLoginTask(self, host, path, port, email, std::move(*secret), requestId, useHttp, std::move(*token));
        cleanse(*secret);
        cleanse(*token);
    });
}

// Runs on a pool thread and is static so that it has no direct access to the fields; self is used
// only inside the posted events. Each path posts exactly one event.
void LoginHttp::runLoginTask(const std::shared_ptr<LoginHttp>& self, std::string host, std::string path,
                             uint16_t port, std::string email, std::string password, int32_t requestId,
                             bool useHttp, std::string token)
{
    Result result;
    const HttpResponse response = useHttp ? loginHttpJson(host, path, port, email, password, token, result)
                                          : loginHttpsJson(host, path, port, email, password, token, result);
    cleanse(password);
    cleanse(token);

    // The order matters: parseJsonResponse runs only for a complete answer with status 200, so the
    // message post left for any other status is not overwritten.
    if (response.hasResponse && response.status == 200 && parseJsonResponse(response.body, result)) {
        g_dispatcher.addEvent([self, requestId, result = std::move(result)] {
            self->m_session = result.session;
            self->m_worlds = result.worlds;
            self->m_characters = result.characters;
            self->m_errorMessage.clear();
            g_lua.callGlobalField("EnterGame", "loginSuccess", requestId, self->m_session, self->m_worlds,
                                  self->m_characters);
        });
        return;
    }
    std::string message = result.errorMessage;
    // Stays -1 when no answer arrived, the same code httpLogin reports for a bad port.
    int code = -1;
    if (response.hasResponse)
        failureOf(response, result, message, code);
    g_dispatcher.addEvent([self, requestId, message = std::move(message), code] {
        // Stored before the script is called, so getErrorMessage already returns this text inside
        // loginFailed.
        self->m_errorMessage = message;
        g_lua.callGlobalField("EnterGame", "loginFailed", requestId, message, code);
    });
}
