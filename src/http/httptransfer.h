// One HTTP request of the g_http service carried out on a worker thread: redirects followed here (so
// credentials never reach another origin and https never falls back to http), the TLS peer and host
// verified, the head and body kept within their limits and the whole transfer within its time-out, the
// body received chunk by chunk so that a cancel or a progress answer can stop it at any point.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct HttpRequestOptions
{
    std::string method = "GET";
    std::string url;
    std::string body;
    // In order; names compared without regard to case by the builder, not here.
    std::vector<std::pair<std::string, std::string>> headers;
    int connectTimeoutSeconds = 2;
    // The time-out of the whole exchange, redirects included; 0 keeps the client library's own read
    // and write time-outs and sets no deadline.
    int transferTimeoutSeconds = 0;
    // Whatever the time-out, an exchange that moves fewer bytes than this in any window of this length
    // fails as timed out: a server that trickles or stalls would otherwise hold a worker until the body
    // limit or the library's read time-out of minutes, which restarts with every byte.
    uint64_t lowSpeedBytes = 1024;
    std::chrono::milliseconds lowSpeedWindow{std::chrono::seconds(60)};
    // A body longer than this (received, or announced by its length header) fails the request.
    uint64_t maxBodySize = 256u * 1024 * 1024;
    // CA bundle the peer must chain to; empty means the system store.
    std::string caFile;
};

// Created on the logic thread, performed on one worker; cancel may come from any thread.
class HttpTransfer
{
public:
    static constexpr int kMaxRedirects = 20;

    // Error texts of the limits the transfer keeps.
    static constexpr const char* kTimedOut = "http_error::timeout";
    static constexpr const char* kHeadTooLarge = "http_error::header_too_large";
    static constexpr const char* kBodyTooLarge = "http_error::body_too_large";
    static constexpr const char* kOutOfMemory = "http_error::out_of_memory";
    static constexpr const char* kRedirectFailed = "invalid redirect location";

    // The client library's error codes that the service distinguishes.
    enum ErrorCode : int {
        NoError = 0,
        Canceled = 7,
    };

    struct Outcome
    {
        bool hasResponse = false;
        int status = 0;
        int errorCode = NoError;
        std::string errorMessage;
        std::string body;
    };
    // Body bytes received so far and the announced total (0 when the server sent no length, or only
    // that of an encoded or chunked body); false stops.
    using Progress = std::function<bool(uint64_t current, uint64_t total)>;

    explicit HttpTransfer(HttpRequestOptions options) : m_options(std::move(options)) {}

    // Worker thread: the whole exchange, redirects included.
    Outcome perform(const Progress& progress);
    // Any thread: raises the cancel flag and breaks off a transfer in flight.
    void cancel();
    bool isCanceled() const { return m_canceled.load(); }

    const HttpRequestOptions& options() const { return m_options; }

private:
    // Stops the client of the exchange in flight, if there is one.
    void stopInFlight();

    HttpRequestOptions m_options;
    std::atomic<bool> m_canceled{false};
    std::mutex m_stopMutex;
    std::function<void()> m_stop; // stops the client of the exchange in flight
};
