// One websocket of the g_http service on a thread of its own (ws, or wss with SNI, chain and host-name
// verification). The stream and its write queue are touched only on that thread: send and stop are
// posted to it, and writes go out one at a time from the queue, each message as one frame. A close
// waits at most kCloseTimeout for the peer before the connection is dropped, so a peer that stops
// reading or floods pings cannot hold the socket (or the exit) open.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class HttpWebSocket : public std::enable_shared_from_this<HttpWebSocket>
{
public:
    // The longest message either way; a larger one fails the socket (incoming) or is not sent.
    static constexpr size_t kMaxMessageBytes = 16 * 1024 * 1024;
    // How long a close waits for a write in flight and for the peer's closing answer.
    static constexpr std::chrono::milliseconds kCloseTimeout{2000};

    struct Options
    {
        std::string url;
        int handshakeTimeoutSeconds = 2;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string caFile; // empty: the system store
    };
    // Called on the socket's thread. Exactly one of closed and failed ends the socket's life.
    struct Callbacks
    {
        std::function<void()> opened;
        std::function<void(std::string)> message;
        std::function<void()> closed;
        std::function<void(std::string reason)> failed;
    };

    HttpWebSocket(int32_t operationId, Options options, Callbacks callbacks);
    ~HttpWebSocket();
    HttpWebSocket(const HttpWebSocket&) = delete;
    HttpWebSocket& operator=(const HttpWebSocket&) = delete;

    int32_t operationId() const { return m_operationId; }

    // Starts the thread that connects, hands over and reads; once only.
    void start();
    // Any thread: queues one text frame (dropped when the socket is not open by then). False, with
    // nothing queued, for a text above kMaxMessageBytes.
    bool send(std::string text);
    // Any thread: closes with the normal closure code (or abandons the connect in progress); writes
    // not yet begun are dropped, and the close ends as closed after kCloseTimeout at the latest.
    void stop();
    // Waits for the socket's thread to end; does nothing on that thread itself or when already joined.
    void join();

private:
    struct Impl;
    int32_t m_operationId;
    std::unique_ptr<Impl> m_impl;
};
