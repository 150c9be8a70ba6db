// The g_http request on cpp-httplib: one client per origin hop, our own redirect loop, OpenSSL's host
// check on the TLS context, and a content receiver that sees every chunk of the body.
#include "http/httptransfer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <chrono>
#include <memory>
#include <string_view>

#include <httplib.h>

#include "http/bodybuffer.h"
#include "http/httpurl.h"
#include "http/tlsverify.h"
#include "http/transferwatch.h"

namespace {

// Headers that carry credentials: they go only to the origin the script named.
constexpr std::array<std::string_view, 3> kCredentialHeaders = {"authorization", "proxy-authorization", "cookie"};

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

bool isCredentialHeader(std::string_view name)
{
    return std::any_of(kCredentialHeaders.begin(), kCredentialHeaders.end(),
                       [&](std::string_view c) { return equalsNoCase(name, c); });
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::unique_ptr<httplib::Client> makeClient(const HttpUrl& url, const HttpRequestOptions& options)
{
    auto client = std::make_unique<httplib::Client>(url.origin());
    client->set_follow_location(false);
    client->set_keep_alive(false);
    client->set_connection_timeout(options.connectTimeoutSeconds, 0);
    if (options.transferTimeoutSeconds > 0) {
        client->set_read_timeout(options.transferTimeoutSeconds, 0);
        client->set_write_timeout(options.transferTimeoutSeconds, 0);
    }
    if (url.isSecure()) {
        client->enable_server_certificate_verification(true);
        if (!options.caFile.empty())
            client->set_ca_cert_path(options.caFile);
        tlsverify::requirePeerName(client->ssl_context(), url.host);
    }
    return client;
}

} // namespace

HttpTransfer::Outcome HttpTransfer::perform(const Progress& progress)
{
    Outcome outcome;
    const auto fail = [&](httplib::Error code, std::string message) {
        outcome = Outcome{};
        outcome.errorCode = static_cast<int>(code);
        outcome.errorMessage = std::move(message);
        return outcome;
    };
    auto url = HttpUrl::parse(m_options.url, "http,https");
    if (!url)
        return fail(httplib::Error::Unknown, "invalid url");
    std::string method = m_options.method;
    std::string body = m_options.body;
    auto headers = m_options.headers;
    const HttpUrl first = *url;

    // Set by the receivers of this exchange when they stop it for a reason of their own.
    std::atomic<const char*> refusal{nullptr};
    TransferWatch::Limits limits;
    if (m_options.transferTimeoutSeconds > 0)
        limits.deadline = TransferWatch::Clock::now() + std::chrono::seconds(m_options.transferTimeoutSeconds);
    limits.lowSpeed = {m_options.lowSpeedBytes, m_options.lowSpeedWindow};
    TransferWatch watch(
        limits, [this] { stopInFlight(); }, [this, &refusal] { return m_canceled.load() || refusal.load() != nullptr; });
    const auto breachText = [&]() -> const char* {
        switch (watch.breach()) {
        case TransferWatch::Breach::TimedOut: return kTimedOut;
        case TransferWatch::Breach::HeadTooLarge: return kHeadTooLarge;
        case TransferWatch::Breach::None: break;
        }
        return refusal.load();
    };

    for (int hop = 0;; ++hop) {
        if (m_canceled)
            return fail(httplib::Error::Canceled, {});
        if (const char* text = breachText())
            return fail(httplib::Error::Unknown, text);
        auto client = makeClient(*url, m_options);
        client->set_socket_options([&watch](int sock) { watch.watchSocket(sock); });
        {
            const std::lock_guard lock(m_stopMutex);
            m_stop = [c = client.get()] { c->stop(); };
        }
        httplib::Request request;
        request.method = method;
        request.path = url->target;
        for (const auto& [name, value] : headers)
            request.headers.emplace(name, value);
        if (!body.empty() || method == "POST")
            request.body = body;

        // The head: a body that announces more than the limit is refused before any of it arrives.
        // The library's own offsets restart with every chunk of a chunked body, so progress counts
        // here, against the announced length of a plain (unencoded, unchunked) body only.
        uint64_t total = 0;
        bool redirecting = false;
        request.response_handler = [&](const httplib::Response& head) {
            watch.headRead();
            redirecting = isRedirect(head.status) && head.has_header("Location");
            const std::string encoding = head.get_header_value("Content-Encoding");
            const bool plain = !head.has_header("Transfer-Encoding") && (encoding.empty() || equalsNoCase(encoding, "identity"));
            const std::string length = head.get_header_value("Content-Length");
            uint64_t announced = 0;
            const bool hasLength = !length.empty() &&
                                   std::from_chars(length.data(), length.data() + length.size(), announced).ec == std::errc() &&
                                   plain;
            if (hasLength && announced > m_options.maxBodySize) {
                refusal = kBodyTooLarge;
                return false;
            }
            total = hasLength ? announced : 0;
            return !m_canceled.load();
        };
        // The body is collected here rather than by the library: the cancel flag and the limit are
        // checked with every chunk, nothing is reserved from an announced length, and nothing of it is
        // copied while it grows. Nothing thrown here may cross the library.
        BodyBuffer received;
        request.content_receiver = [&](const char* data, size_t length, uint64_t, uint64_t) {
            if (m_canceled || refusal.load())
                return false;
            if (length > m_options.maxBodySize - std::min<uint64_t>(received.size(), m_options.maxBodySize)) {
                refusal = kBodyTooLarge;
                return false;
            }
            try {
                received.append(data, length);
            } catch (const std::exception&) {
                refusal = kOutOfMemory;
                return false;
            }
            return redirecting || !progress || progress(received.size(), total);
        };
        httplib::Response response;
        httplib::Error error = httplib::Error::Success;
        const bool sent = client->send(request, response, error);
        {
            const std::lock_guard lock(m_stopMutex);
            m_stop = nullptr;
        }
        if (m_canceled)
            return fail(httplib::Error::Canceled, {});
        if (const char* text = breachText())
            return fail(httplib::Error::Unknown, text);
        if (!sent || error != httplib::Error::Success) {
            if (error == httplib::Error::Read && watch.failedInLongHead())
                return fail(httplib::Error::Unknown, kHeadTooLarge);
            return fail(error, httplib::to_string(error));
        }
        const std::string location = response.get_header_value("Location");
        if (isRedirect(response.status) && !location.empty()) {
            if (hop >= kMaxRedirects)
                return fail(httplib::Error::ExceedRedirectCount, httplib::to_string(httplib::Error::ExceedRedirectCount));
            auto next = HttpUrl::resolve(*url, location);
            // A secure request never continues in the clear: what follows it (credentials, a login, a
            // body the caller trusts) would travel readable by anyone on the way.
            if (!next || (url->isSecure() && !next->isSecure()))
                return fail(httplib::Error::Unknown, kRedirectFailed);
            if (response.status == 303 && method != "GET") {
                method = "GET";
                body.clear();
                std::erase_if(headers, [](const auto& h) { return equalsNoCase(h.first, "content-type"); });
            }
            // Credentials belong to the origin the script named: a hop to another scheme, host or port
            // goes without them, and so does every hop after it.
            if (!next->sameOrigin(first))
                std::erase_if(headers, [](const auto& h) { return isCredentialHeader(h.first); });
            url = next;
            continue;
        }
        outcome.hasResponse = true;
        outcome.status = response.status;
        outcome.body = received.take();
        return outcome;
    }
}

void HttpTransfer::stopInFlight()
{
    const std::lock_guard lock(m_stopMutex);
    if (m_stop)
        m_stop();
}

void HttpTransfer::cancel()
{
    m_canceled = true;
    stopInFlight();
}
