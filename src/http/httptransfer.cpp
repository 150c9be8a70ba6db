// The g_http request on cpp-httplib: one client per origin hop, our own redirect loop, OpenSSL's host
// check on the TLS context, and a content receiver that sees every chunk of the body.
#include "http/httptransfer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <string_view>

#include <httplib.h>

#include "http/httpurl.h"
#include "http/tlsverify.h"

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
    auto url = HttpUrl::parse(m_options.url, "http,https");
    if (!url) {
        outcome.errorCode = static_cast<int>(httplib::Error::Unknown);
        outcome.errorMessage = "invalid url";
        return outcome;
    }
    std::string method = m_options.method;
    std::string body = m_options.body;
    auto headers = m_options.headers;
    const HttpUrl first = *url;

    for (int hop = 0;; ++hop) {
        if (m_canceled) {
            outcome.errorCode = Canceled;
            return outcome;
        }
        auto client = makeClient(*url, m_options);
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
        // The body is collected here rather than by the library: the cancel flag is checked with every
        // chunk, also when the server sends no length (the library's progress needs one), and nothing is
        // reserved from an announced length.
        std::string received;
        request.content_receiver = [&](const char* data, size_t length, uint64_t offset, uint64_t total) {
            if (m_canceled)
                return false;
            received.append(data, length);
            return !progress || progress(offset + length, total);
        };
        httplib::Response response;
        httplib::Error error = httplib::Error::Success;
        const bool sent = client->send(request, response, error);
        {
            const std::lock_guard lock(m_stopMutex);
            m_stop = nullptr;
        }
        if (!sent || error != httplib::Error::Success) {
            outcome.errorCode = m_canceled ? static_cast<int>(Canceled) : static_cast<int>(error);
            outcome.errorMessage = outcome.errorCode == Canceled ? std::string() : httplib::to_string(error);
            return outcome;
        }
        const std::string location = response.get_header_value("Location");
        if (isRedirect(response.status) && !location.empty()) {
            if (hop >= kMaxRedirects) {
                outcome.errorCode = static_cast<int>(httplib::Error::ExceedRedirectCount);
                outcome.errorMessage = httplib::to_string(httplib::Error::ExceedRedirectCount);
                return outcome;
            }
            auto next = HttpUrl::resolve(*url, location);
            if (!next) {
                outcome.errorCode = static_cast<int>(httplib::Error::Unknown);
                outcome.errorMessage = "invalid redirect location";
                return outcome;
            }
            if (response.status == 303 && method != "GET") {
                method = "GET";
                body.clear();
                std::erase_if(headers, [](const auto& h) { return equalsNoCase(h.first, "content-type"); });
            }
            // Credentials belong to the origin the script named: a hop to another scheme, host or port
            // (https to http included) goes without them, and so does every hop after it.
            if (!next->sameOrigin(first))
                std::erase_if(headers, [](const auto& h) { return isCredentialHeader(h.first); });
            url = next;
            continue;
        }
        outcome.hasResponse = true;
        outcome.status = response.status;
        outcome.body = std::move(received);
        return outcome;
    }
}

void HttpTransfer::cancel()
{
    m_canceled = true;
    const std::lock_guard lock(m_stopMutex);
    if (m_stop)
        m_stop();
}
