// An HTTP server on 127.0.0.1 and a free port that misbehaves on purpose, written on Boost.Asio's
// blocking sockets so that it can send what no well-behaved server library would: bodies that never end, header lines
// that never end, bytes trickled one at a time. Each connection reads the request head and then runs
// the test's responder on a thread of its own.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

class RogueHttpServer
{
public:
    // One accepted connection, as the responder sees it.
    class Connection
    {
    public:
        // Sends all of it; false once the client has gone or the server is stopping.
        virtual bool send(std::string_view bytes) = 0;
        // Waits, but returns false at once when the server is stopping.
        virtual bool pause(std::chrono::milliseconds time) = 0;
        // The request line, e.g. "GET /x HTTP/1.1".
        virtual const std::string& requestLine() const = 0;

    protected:
        ~Connection() = default;
    };
    using Responder = std::function<void(Connection&)>;

    explicit RogueHttpServer(Responder responder);
    ~RogueHttpServer();
    RogueHttpServer(const RogueHttpServer&) = delete;
    RogueHttpServer& operator=(const RogueHttpServer&) = delete;

    uint16_t port() const { return m_port; }
    // "http://127.0.0.1:port".
    std::string base() const;
    // Body and head bytes sent so far, over every connection.
    uint64_t bytesSent() const { return m_bytesSent.load(); }
    int connections() const { return m_connections.load(); }

    // Responders of the cases the tests share.
    // A chunked body of chunks of chunkSize bytes that never gets its last chunk; it stops sending
    // after `ceiling` bytes (a client that keeps no limit would otherwise exhaust the machine) and then
    // holds the connection open.
    static Responder endlessChunkedBody(size_t chunkSize, uint64_t ceiling);
    // One header line that never ends, sent in pieces, with the same ceiling.
    static Responder endlessHeaderLine(uint64_t ceiling);
    // A head as given, then a body trickled a byte every interval, forever.
    static Responder trickledBody(std::string head, std::chrono::milliseconds interval);

private:
    class Session;
    void acceptLoop();
    void serve(boost::asio::ip::tcp::socket socket);

    Responder m_responder;
    boost::asio::io_context m_io;
    boost::asio::ip::tcp::acceptor m_acceptor;
    uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<uint64_t> m_bytesSent{0};
    std::atomic<int> m_connections{0};
    std::thread m_acceptThread;
    std::mutex m_mutex;
    std::vector<int> m_openFds;
    std::vector<std::thread> m_threads;
};
