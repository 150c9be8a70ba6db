// The g_http service: operation ids, the request workers, progress throttling, result events and the
// store of finished downloads.
#include "http/http.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>

#include <fmt/format.h>
#include <openssl/crypto.h>

#include "core/clock.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "http/httptransfer.h"
#include "http/httpurl.h"
#include "http/httpwebsocket.h"
#include "net/crypt.h"
#include "script/luainterface.h"

// Turns script calls into operations with an int32 id and answers them later through g_dispatcher
// events that call into the g_http table. startRequest collects the settings, registers the
// operation and queues a Job; a worker picks it up in workerLoop, and runJob performs the
// transfer, drops the operation and posts the result event. ws registers its id in the same way,
// but the socket's callbacks post the events, and an ended socket moves from m_liveSockets to the
// reaper. The shared HttpResult carries the canceled, finished and reported flags between threads.
// init has to come before any operation is accepted.
Http g_http;

namespace {

// The HTTP client library initialises OpenSSL while it loads, which gives the main thread OpenSSL state
// that only thread-local storage refers to; it is released here, after main has returned.
struct MainThreadTlsState
{
    ~MainThreadTlsState() { OPENSSL_thread_stop(); }
} mainThreadTlsState;

} // namespace

namespace {

constexpr const char* kTable = "g_http";

bool equalsNoCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads b for the full length of a. The
    // unsigned char parameters matter: std::tolower is undefined for negative values, which a
    // plain char above 127 can give.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// Sets name to value, replacing an entry whose name differs only in case.
void setHeader(std::vector<std::pair<std::string, std::string>>& headers, const std::string& name,
               const std::string& value)
{
    // The new entry goes to the end of the list, so setting "accept" after "Accept" leaves one
    // header, spelled as in the last call.
    std::erase_if(headers, [&](const auto& h) { return equalsNoCase(h.first, name); });
    headers.emplace_back(name, value);
}

int64_t nowMs()
{
    return Clock::realMillis();
}

} // namespace

// One queued request. The queue and then one worker hold it, while the result is also shared with
// m_operations and the posted events. path is used by downloads only, and startMs is the time of
// queueing, from which the first download rate is measured.
struct Http::Job
{
    Kind kind;
    HttpResultPtr result;
    std::string path;
    int64_t startMs = 0;
};

Http::~Http()
{
    // Does nothing when terminate has already run, but otherwise joins the workers, since
    // destroying a joinable std::thread ends the process.
    terminate();
}

void Http::init()
{
    if (m_working)
        return;
    {
        const std::lock_guard lock(m_queueMutex);
        // Cleared before the workers start, because after an earlier terminate the flag is still
        // true and each new worker would return at once.
        m_stopping = false;
    }
    for (int i = 0; i < kWorkerCount; ++i)
        m_workers.emplace_back([this] { workerLoop(); });
    m_reaper.start();
    // Set last: startRequest and ws refuse work until this is true, so nothing is accepted before
    // the workers and the reaper are started.
    m_working = true;
}

void Http::terminate()
{
    // The exchange lets one caller through; a second call, or one without init, returns here and
    // joins nothing twice.
    if (!m_working.exchange(false))
        return;
    // Filled under m_mutex and used after it is released. The closed and failed callbacks of a
    // socket take the same mutex, so it must not be held while a socket is being stopped.
    std::vector<HttpWebSocketPtr> sockets;
    std::vector<std::shared_ptr<HttpTransfer>> requests;
    {
        const std::lock_guard lock(m_mutex);
        for (auto& [id, socket] : m_websockets)
            sockets.push_back(socket);
        for (auto& [id, result] : m_operations) {
            result->canceled = true;
            // The operation of a websocket has no request; its socket was collected from
            // m_websockets above.
            if (result->request)
                requests.push_back(result->request);
        }
        m_operations.clear();
        m_websockets.clear();
        m_downloads.clear();
    }
    for (const auto& request : requests)
        request->cancel();
    for (const auto& socket : sockets)
        socket->stop();
    {
        const std::lock_guard lock(m_queueMutex);
        // Changed under the queue mutex, so a worker cannot test the condition, miss the notify
        // and then sleep for good. Jobs still queued are dropped here and post no result event.
        m_stopping = true;
        m_queue.clear();
    }
    m_queueCondition.notify_all();
    for (auto& worker : m_workers)
        worker.join();
    m_workers.clear();
    // Close events still queued will not run any more at this stage of shut-down: join every socket
    // thread here, so none is left joinable.
    std::vector<HttpWebSocketPtr> live;
    {
        const std::lock_guard lock(m_threadsMutex);
        live.swap(m_liveSockets);
    }
    // Every socket was stopped above, so each of these joins ends within the close time-out of them all.
    for (const auto& socket : live) {
        socket->stop();
        socket->join();
    }
    m_reaper.stop();
}

std::vector<std::pair<std::string, std::string>> Http::baseHeaders() const
{
    std::vector<std::pair<std::string, std::string>> headers;
    // Comes before the custom headers, so a custom "user-agent" replaces it. Custom names that
    // differ only in case are stored separately and meet here, where the later one wins.
    headers.emplace_back("User-Agent", m_userAgent);
    for (const auto& [name, value] : m_customHeaders)
        setHeader(headers, name, value);
    return headers;
}

void Http::setUserAgent(const std::string& userAgent)
{
    // A line break would end the header in the request and begin another one. The previous agent
    // stays in force after a refusal.
    if (isUnsafeHeader("User-Agent", userAgent)) {
        g_logger.error("Http::setUserAgent refused a value with a line break or NUL");
        return;
    }
    m_userAgent = userAgent;
}

void Http::addCustomHeader(const std::string& name, const std::string& value)
{
    if (isUnsafeHeader(name, value)) {
        // The view is given its length of 3 so that the NUL belongs to the search set. Only the
        // part of the name before the first such character is logged, which keeps the log entry on
        // one line.
        g_logger.error("Http::addCustomHeader refused header '{}': names and values may not hold a line break or NUL",
                       name.substr(0, name.find_first_of(std::string_view("\r\n\0", 3))));
        return;
    }
    for (auto& entry : m_customHeaders) {
        // Compares the exact spelling; baseHeaders merges the names that differ in case.
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    }
    m_customHeaders.emplace_back(name, value);
}

HttpResultPtr Http::newOperation(const std::string& url)
{
    auto result = std::make_shared<HttpResult>();
    result->url = url;
    // Requests and websockets draw from this one counter, so an id names either a request or a
    // socket and cancel can look in both maps.
    result->operationId = m_nextOperationId.fetch_add(1);
    const std::lock_guard lock(m_mutex);
    m_operations[result->operationId] = result;
    return result;
}

void Http::removeOperation(int32_t id)
{
    const std::lock_guard lock(m_mutex);
    m_operations.erase(id);
}

int Http::get(const std::string& url, int timeout)
{
    return startRequest(Kind::Get, url, {}, {}, timeout, false);
}

int Http::post(const std::string& url, const std::string& data, int timeout, bool isJson, bool)
{
    // Refused before an operation exists: the caller gets -1, and no onPost event follows.
    if (data.empty()) {
        g_logger.error("Invalid post request for {}, empty data, use get instead", url);
        return -1;
    }
    return startRequest(Kind::Post, url, data, {}, timeout, isJson);
}

int Http::download(const std::string& url, const std::string& path, int timeout)
{
    return startRequest(Kind::Download, url, {}, path, timeout, false);
}

int Http::startRequest(Kind kind, const std::string& url, const std::string& data, const std::string& path,
                       int timeout, bool isJson)
{
    if (!m_working) {
        const char* name = kind == Kind::Get ? "Http::get" : kind == Kind::Post ? "Http::post" : "Http::download";
        g_logger.error("{} called while the client is not running ({})", name, url);
        return -1;
    }
    HttpResultPtr result = newOperation(url);

    HttpRequestOptions options;
    options.method = kind == Kind::Post ? "POST" : "GET";
    options.url = url;
    // Zero and negative time-outs fall back to 2 seconds. A timeout of 5 gives 5 for connecting,
    // and 5 for the transfer only when the read/write switch is on; otherwise the transfer value
    // is 0.
    options.connectTimeoutSeconds = timeout > 0 ? timeout : kDefaultTimeoutSeconds;
    options.transferTimeoutSeconds = m_readWriteTimeOut ? options.connectTimeoutSeconds : 0;
    options.headers = baseHeaders();
    options.caFile = m_caFile;
    options.maxBodySize = m_maxBodySize;
    options.lowSpeedBytes = m_lowSpeedBytes;
    options.lowSpeedWindow = m_lowSpeedWindow;
    if (kind == Kind::Post) {
        options.body = data;
        // Set after baseHeaders, so on a POST these three replace custom headers of the same name.
        setHeader(options.headers, "Accept", "*/*");
        setHeader(options.headers, "Connection", "close");
        setHeader(options.headers, "Content-Type", isJson ? "application/json" : "application/x-www-form-urlencoded");
    }
    result->request = std::make_shared<HttpTransfer>(std::move(options));

    auto job = std::make_shared<Job>(Job{kind, result, path, nowMs()});
    bool queued = false;
    {
        const std::lock_guard lock(m_queueMutex);
        // Tested under the queue mutex, as terminate may have begun since the m_working check
        // above. A job queued after the workers have left would never be run.
        if (!m_stopping) {
            m_queue.push_back(job);
            queued = true;
        }
    }
    if (queued) {
        m_queueCondition.notify_one();
        return result->operationId;
    }

    // Refused by the queue: finished at once, with the still empty body.
    result->finished = true;
    // The caller still gets a valid id and one result event, as for a request that ran, so scripts
    // need no separate path for this case.
    result->error = "http_error::queue";
    removeOperation(result->operationId);
    const int32_t id = result->operationId;
    if (kind == Kind::Download) {
        // The checksum of no data, since onDownload always passes one.
        const std::string checksum = g_crypt.crc32({}, false);
        g_dispatcher.addEvent([result, path, checksum, id] {
            result->reported = true;
            g_lua.callGlobalField(kTable, "onDownload", id, result->url, result->error, path, checksum);
        });
    } else {
        const char* event = kind == Kind::Get ? "onGet" : "onPost";
        g_dispatcher.addEvent([result, event, id] {
            result->reported = true;
            g_lua.callGlobalField(kTable, event, id, result->url, result->error, std::string());
        });
    }
    return id;
}

void Http::workerLoop()
{
    for (;;) {
        // Declared inside the loop, so the worker lets go of a finished job before it waits for
        // the next one.
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(m_queueMutex);
            m_queueCondition.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            // Stopping is tested before the queue is touched, so it wins over jobs that are still
            // waiting. The wait predicate also covers spurious wake-ups.
            if (m_stopping)
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        try {
            runJob(job);
        } catch (const std::exception& e) {
            // Only posting the result can fail here (memory): the worker stays.
            g_logger.error("Http: operation {} could not be finished: {}", job->result->operationId, e.what());
        }
    }
}

int Http::percentOf(uint64_t current, uint64_t total)
{
    if (total == 0)
        return 0;
    // The fraction is cut off: 3 of 8 gives 37.5 and so 37. The minimum is taken before the cast,
    // because a double beyond the int range has no defined conversion; 300 of 200 gives 100.
    const double percent = static_cast<double>(current) / static_cast<double>(total) * 100.0;
    return std::clamp(static_cast<int>(std::min(percent, 100.0)), 0, 100);
}

int32_t Http::rateOf(uint64_t bytes, int64_t elapsedMs)
{
    if (elapsedMs <= 0)
        return 0;
    // 64-bit throughout: a delta of a few megabytes times 1000 would overflow 32 bits.
    const uint64_t rate = bytes / static_cast<uint64_t>(elapsedMs) * 1000u +
                          bytes % static_cast<uint64_t>(elapsedMs) * 1000u / static_cast<uint64_t>(elapsedMs);
    // Whole and remaining parts are scaled separately: 2500 bytes in 2000 ms give 1 * 1000 plus
    // 500 * 1000 / 2000, so 1250. The minimum comes before the narrowing, so a rate above
    // 2147483647 does not turn negative.
    return static_cast<int32_t>(std::min<uint64_t>(rate, INT32_MAX));
}

bool Http::ProgressThrottle::shouldReport(int64_t nowMs, int percent)
{
    // Compares with the last percent reported, not the last one seen. With 10 percent at 0 ms, 50
    // at 60 ms is dropped, 100 at 70 ms goes out early and 100 at 80 ms is dropped. The starting
    // value of -1 in lastReportMs lets the first report through.
    const bool firstFull = percent == 100 && lastPercent < 100;
    if (lastReportMs >= 0 && nowMs - lastReportMs < kProgressIntervalMs && !firstFull)
        return false;
    lastReportMs = nowMs;
    lastPercent = percent;
    return true;
}

std::string Http::errorText(bool hasResponse, int status, int errorCode, const std::string& errorMessage,
                            bool canceled)
{
    // The order decides the text: a cancel hides whatever error the broken transfer left, and the
    // status counts only once the transfer itself succeeded. So 204 gives an empty text, 404 with
    // "Not Found" gives "http_status::404 Not Found", and a 302 that arrives here is an error too.
    if (canceled || errorCode == HttpTransfer::Canceled)
        return "canceled";
    if (errorCode != HttpTransfer::NoError)
        return errorMessage.empty() ? fmt::format("http_error_code::{}", errorCode) : errorMessage;
    if (!hasResponse)
        return "http_error::no_response";
    if (status >= 200 && status <= 299)
        return {};
    return errorMessage.empty() ? fmt::format("http_status::{}", status)
                                : fmt::format("http_status::{} {}", status, errorMessage);
}

// Runs on a worker from the transfer to the posting of the result event. The result is filled in
// before that event is posted, and the event's own reference keeps it alive after the operation
// has left the map.
void Http::runJob(const std::shared_ptr<Job>& job)
{
    const HttpResultPtr& result = job->result;
    const int32_t id = result->operationId;
    const Kind kind = job->kind;

    // Rate and throttle state, owned by this callback.
    int64_t measuredAt = job->startMs;
    uint64_t measuredBytes = 0;
    ProgressThrottle throttle;

    const auto progress = [&](uint64_t current, uint64_t total) {
        const int percent = percentOf(current, total);
        if (result->finished || result->canceled)
            return false;
        int32_t speed = result->speed;
        if (kind == Kind::Download) {
            const int64_t now = nowMs();
            // Several calls within one millisecond keep the previous speed and leave the
            // measurement open, so their bytes count in the next one instead of being lost.
            if (now - measuredAt >= 1) {
                // A count lower than the last one gives a speed of 0; the unsigned subtraction
                // would otherwise wrap to a huge number.
                speed = rateOf(current >= measuredBytes ? current - measuredBytes : 0, now - measuredAt);
                result->speed = speed;
                measuredAt = now;
                measuredBytes = current;
            }
        }
        // Throttling comes after the measurement, so the speed sent covers the time since the last
        // measurement, not since the last report.
        if (!throttle.shouldReport(nowMs(), percent))
            return true;
        const char* event = kind == Kind::Get ? "onGetProgress" : kind == Kind::Post ? "onPostProgress" : "onDownloadProgress";
        // Captures copies, since the locals of runJob may be gone when the event runs. The flags
        // are tested again there because a cancel can come between posting and running.
        g_dispatcher.addEvent([result, event, percent, speed, kind, id] {
            if (result->canceled || result->reported)
                return;
            if (kind == Kind::Download)
                g_lua.callGlobalField(kTable, event, id, result->url, percent, speed);
            else
                g_lua.callGlobalField(kTable, event, id, result->url, percent);
        });
        return true;
    };

    HttpTransfer::Outcome outcome;
    try {
        outcome = result->request->perform(progress);
    } catch (const std::exception& e) {
        // Whatever failed, the operation ends with its result event and the worker goes on.
        outcome = HttpTransfer::Outcome{};
        outcome.errorCode = -1;
        outcome.errorMessage = fmt::format("http_error::internal {}", e.what());
    }

    result->finished = true;
    // Kept whatever the status is: the handler of a 404 receives both the error text and the body
    // of the error page.
    if (outcome.hasResponse)
        result->response = std::move(outcome.body);
    result->error = errorText(outcome.hasResponse, outcome.status, outcome.errorCode, outcome.errorMessage,
                              result->canceled);
    // From here on a cancel of this id finds nothing, so the error text just chosen stays.
    removeOperation(id);

    if (kind == Kind::Download) {
        // Computed on the worker, which spares the logic thread a pass over a large body.
        const std::string checksum = g_crypt.crc32(result->response, false);
        const std::string path = job->path;
        g_dispatcher.addEvent([this, result, path, checksum, id] {
            // Only a download without error is stored, and before the handler is called, so
            // onDownload can already fetch it with getFile. "/a/b.png" is stored as "a/b.png", the
            // script still receives the path it gave, and a later download to the same key
            // replaces this one.
            if (result->error.empty()) {
                std::string key = path;
                if (!key.empty() && key.front() == '/')
                    key.erase(0, 1);
                const std::lock_guard lock(m_mutex);
                m_downloads[key] = result;
            }
            result->reported = true;
            g_lua.callGlobalField(kTable, "onDownload", id, result->url, result->error, path, checksum);
        });
    } else {
        const char* event = kind == Kind::Get ? "onGet" : "onPost";
        // The body goes to the handler straight from the result, which the event holds to the end:
        // a copy here would hold a large body twice more while the event waits.
        g_dispatcher.addEvent([result, event, id] {
            result->reported = true;
            g_lua.callGlobalField(kTable, event, id, result->url, result->error, result->response);
        });
    }
}

HttpResultPtr Http::getFile(std::string path)
{
    // Drops one slash just as the store does, so "/a/b.png" and "a/b.png" find the same entry. The
    // returned pointer keeps the result alive even if the entry is replaced or terminate clears
    // the map.
    if (!path.empty() && path.front() == '/')
        path.erase(0, 1);
    const std::lock_guard lock(m_mutex);
    const auto it = m_downloads.find(path);
    return it == m_downloads.end() ? nullptr : it->second;
}

bool Http::cancel(int operationId)
{
    HttpWebSocketPtr socket;
    std::shared_ptr<HttpTransfer> request;
    {
        const std::lock_guard lock(m_mutex);
        if (const auto it = m_websockets.find(operationId); it != m_websockets.end())
            socket = it->second;
        if (const auto it = m_operations.find(operationId); it != m_operations.end()) {
            // The exchange hands out the request on the first cancel only. The pointers are copied
            // here and called after the lock is released, and a websocket's operation yields a
            // null request.
            if (!it->second->canceled.exchange(true))
                request = it->second->request;
        }
    }
    if (socket)
        socket->stop();
    if (request)
        request->cancel();
    // True for an unknown or finished id as well, so the value does not tell whether anything was
    // canceled.
    return true;
}

int Http::ws(const std::string& url, int timeout)
{
    if (!m_working) {
        g_logger.error("Http::ws called while the client is not running ({})", url);
        return -1;
    }
    HttpResultPtr result = newOperation(url);
    const int32_t id = result->operationId;

    HttpWebSocket::Options options;
    options.url = url;
    options.handshakeTimeoutSeconds = timeout > 0 ? timeout : kDefaultTimeoutSeconds;
    options.headers = baseHeaders();
    options.caFile = m_caFile;

    // The callbacks hold the socket weakly: it owns them, and the maps and the live list own it.
    auto holder = std::make_shared<std::weak_ptr<HttpWebSocket>>();
    HttpWebSocket::Callbacks callbacks;
    callbacks.opened = [id] {
        g_dispatcher.addEvent([id] { g_lua.callGlobalField(kTable, "onWsOpen", id, std::string("code::websocket_open")); });
    };
    callbacks.message = [id](std::string message) {
        g_dispatcher.addEvent([id, message = std::move(message)] { g_lua.callGlobalField(kTable, "onWsMessage", id, message); });
    };
    callbacks.closed = [this, holder, id] {
        // The strong reference travels with the event and keeps the socket alive until
        // websocketEnded has handed it on. The id leaves the maps before the event is posted, so
        // wsSend may return false before onWsClose has run.
        auto socket = holder->lock();
        {
            const std::lock_guard lock(m_mutex);
            m_websockets.erase(id);
            m_operations.erase(id);
        }
        g_dispatcher.addEvent([this, socket, id] {
            g_lua.callGlobalField(kTable, "onWsClose", id, std::string("close_code::normal"));
            if (socket)
                websocketEnded(socket);
        });
    };
    callbacks.failed = [this, holder, result, id](std::string reason) {
        auto socket = holder->lock();
        result->error = reason;
        {
            const std::lock_guard lock(m_mutex);
            m_websockets.erase(id);
            m_operations.erase(id);
        }
        g_dispatcher.addEvent([this, socket, id, reason] {
            g_lua.callGlobalField(kTable, "onWsError", id, fmt::format("close_code::error {}", reason));
            if (socket)
                websocketEnded(socket);
        });
    };

    // The callbacks must exist before the socket does, so holder is still empty while they are
    // built and gets the socket right after construction.
    auto socket = std::make_shared<HttpWebSocket>(id, std::move(options), std::move(callbacks));
    *holder = socket;
    {
        const std::lock_guard lock(m_mutex);
        m_websockets[id] = socket;
    }
    {
        const std::lock_guard lock(m_threadsMutex);
        m_liveSockets.push_back(socket);
    }
    // Started last: a handshake that fails at once runs its callback on the socket's thread, and
    // that callback needs holder set and the map entry present to erase. Registered later, the
    // ended socket would stay in m_websockets.
    socket->start();
    return id;
}

void Http::websocketEnded(const HttpWebSocketPtr& socket)
{
    // The socket's thread has delivered its last callback, but may still be unwinding its stream.
    {
        // Moves the duty to join from terminate to the reaper. The caller's reference keeps the
        // socket alive between the two lists.
        const std::lock_guard lock(m_threadsMutex);
        std::erase(m_liveSockets, socket);
    }
    m_reaper.add(socket);
}

bool Http::wsSend(int operationId, const std::string& message)
{
    // Copied under the lock and used outside it, so a send does not hold up other users of the
    // maps, and the socket outlives its removal from them.
    HttpWebSocketPtr socket;
    {
        const std::lock_guard lock(m_mutex);
        if (const auto it = m_websockets.find(operationId); it != m_websockets.end())
            socket = it->second;
    }
    if (!socket)
        return false;
    if (!socket->send(message))
        g_logger.error("Http::wsSend refused a message of {} bytes on websocket {}: the limit is {} bytes", message.size(),
                       operationId, HttpWebSocket::kMaxMessageBytes);
    // True means that the id named a websocket; a refused message shows only in the log.
    return true;
}
