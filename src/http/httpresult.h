// The record of one g_http operation, shared by the service, its worker or websocket thread and the
// events posted for it. A finished download stays in the service's store as one of these.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class HttpTransfer;

// `response` and `error` are written once by the thread that finishes the operation, before the result
// event is posted; readers on other threads see them only after that post (or, for stored downloads,
// after the store took them under the service's lock). The flags and the speed are atomics.
struct HttpResult
{
    std::string url;
    int32_t operationId = 0;
    std::atomic<int32_t> speed{0};
    std::atomic<bool> finished{false};
    std::atomic<bool> canceled{false};
    // Set on the logic thread once the result event has run: progress events still queued behind it
    // (they cannot be, events of one worker run in order, but a cancel can race) raise nothing.
    std::atomic<bool> reported{false};
    std::string response;
    std::string error;
    // The transfer of a request (null for websockets); cancelling it aborts the transfer.
    std::shared_ptr<HttpTransfer> request;
};

using HttpResultPtr = std::shared_ptr<HttpResult>;
