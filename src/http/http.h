// The HTTP service behind the script table g_http: GET and POST requests, downloads kept in memory and
// websockets, all answered later by g_http events on the logic thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "http/httpresult.h"
#include "http/httpsocketreaper.h"
#include "http/httptransfer.h"

class HttpWebSocket;
using HttpWebSocketPtr = std::shared_ptr<HttpWebSocket>;

// Script operations, the user agent, custom headers and the time-out switch belong to the logic thread;
// init and terminate to the main thread. Requests run on the service's own workers, each websocket on a
// thread of its own; none of them calls scripts, they post to g_dispatcher. One mutex guards the three
// maps and is never held while a transfer or socket is called or an event is posted. Ended sockets are
// joined by the reaper's thread, never by the logic thread.
class Http
{
public:
    static constexpr int kDefaultTimeoutSeconds = 2;
    static constexpr int kWorkerCount = 4;
    static constexpr int64_t kProgressIntervalMs = 100;
    static constexpr uint64_t kDefaultMaxBodySize = 256u * 1024 * 1024;
    static constexpr const char* kDefaultUserAgent =
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
        "Safari/537.36";

    Http() = default;
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;
    ~Http();

    void init();
    void terminate();
    bool isWorking() const { return m_working.load(); }

    int get(const std::string& url, int timeout);
    int post(const std::string& url, const std::string& data, int timeout, bool isJson, bool unused = false);
    int download(const std::string& url, const std::string& path, int timeout);
    int ws(const std::string& url, int timeout);
    bool wsSend(int operationId, const std::string& message);
    bool wsClose(int operationId) { return cancel(operationId); }
    bool cancel(int operationId);

    void setUserAgent(const std::string& userAgent);
    void addCustomHeader(const std::string& name, const std::string& value);
    void setEnableTimeOutOnReadWrite(bool enable) { m_readWriteTimeOut = enable; }
    // The longest body a request may receive; a longer one fails the request. Logic thread, read when
    // an operation starts.
    void setMaxBodySize(uint64_t bytes) { m_maxBodySize = bytes; }
    uint64_t getMaxBodySize() const { return m_maxBodySize; }
    // The lowest speed of a request: fewer bytes than this in any window of this length time it out.
    // Not a script setting; logic thread, read when an operation starts.
    void setLowSpeedLimit(uint64_t bytes, std::chrono::milliseconds window)
    {
        m_lowSpeedBytes = bytes;
        m_lowSpeedWindow = window;
    }

    // The finished download stored under path (one leading "/" dropped), or null; any thread.
    HttpResultPtr getFile(std::string path);

    // The CA bundle https requests and wss sockets verify against; empty (the default) is the system
    // store. Logic thread, like the other settings.
    void setCaFile(const std::string& file) { m_caFile = file; }

    // Error text of a finished request (empty on success).
    static std::string errorText(bool hasResponse, int status, int errorCode, const std::string& errorMessage,
                                 bool canceled);
    // Percent of a progress report: 0 without a total, else clamped to 0..100.
    static int percentOf(uint64_t current, uint64_t total);
    // The throttle of one operation's progress reports: at most one per interval, except that the
    // first report of 100 percent always goes.
    struct ProgressThrottle
    {
        int64_t lastReportMs = -1;
        int lastPercent = -1;
        bool shouldReport(int64_t nowMs, int percent);
    };
    // Bytes per second over a measurement interval, clamped to the int32 range.
    static int32_t rateOf(uint64_t bytes, int64_t elapsedMs);

private:
    enum class Kind { Get, Post, Download };
    struct Job;
    friend class HttpWebSocket;

    int startRequest(Kind kind, const std::string& url, const std::string& data, const std::string& path,
                     int timeout, bool isJson);
    std::vector<std::pair<std::string, std::string>> baseHeaders() const;
    void runJob(const std::shared_ptr<Job>& job);
    void workerLoop();
    HttpResultPtr newOperation(const std::string& url);
    void removeOperation(int32_t id);
    // Logic thread, in the close or error event: hands the socket to the reaper.
    void websocketEnded(const HttpWebSocketPtr& socket);

    std::atomic<bool> m_working{false};
    bool m_readWriteTimeOut = false;
    uint64_t m_maxBodySize = kDefaultMaxBodySize;
    uint64_t m_lowSpeedBytes = HttpRequestOptions{}.lowSpeedBytes;
    std::chrono::milliseconds m_lowSpeedWindow = HttpRequestOptions{}.lowSpeedWindow;
    std::atomic<int32_t> m_nextOperationId{1};
    std::string m_userAgent = kDefaultUserAgent;
    std::vector<std::pair<std::string, std::string>> m_customHeaders;
    std::string m_caFile;

    std::mutex m_mutex;
    std::map<int32_t, HttpResultPtr> m_operations;
    std::map<int32_t, HttpWebSocketPtr> m_websockets;
    std::map<std::string, HttpResultPtr> m_downloads;

    // Every websocket whose thread has not been joined yet, so terminate can join those whose close
    // events will never run.
    std::mutex m_threadsMutex;
    std::vector<HttpWebSocketPtr> m_liveSockets;
    HttpSocketReaper m_reaper;

    // The request workers and their queue.
    std::mutex m_queueMutex;
    std::condition_variable m_queueCondition;
    std::deque<std::shared_ptr<Job>> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

extern Http g_http;
