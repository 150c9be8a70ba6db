// The misbehaving HTTP server: a blocking accept loop, one thread per connection, and the shared
// responders of the cases that break a client that keeps no limits.
#include "support/roguehttpserver.h"

#include <sys/socket.h>

#include <cstdio>
#include <istream>

#include <boost/asio/connect.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Upper bound of the request head buffer. When 65536 bytes arrive without a blank line, read_until
// reports an error and serve skips the responder.
constexpr size_t kMaxRequestHead = 64 * 1024;

} // namespace

// Lives on the stack of serve and borrows its socket, so a responder must not keep the Connection
// reference after it returns.
class RogueHttpServer::Session final : public RogueHttpServer::Connection
{
public:
    Session(RogueHttpServer& server, tcp::socket& socket, std::string requestLine)
        : m_server(server), m_socket(socket), m_requestLine(std::move(requestLine))
    {}

    bool send(std::string_view bytes) override
    {
        if (m_server.m_stopping)
            return false;
        boost::system::error_code error;
        // Blocks until every byte is written or the socket fails. A client that stops reading
        // holds the thread here until the destructor shuts the descriptor down.
        const size_t written = asio::write(m_socket, asio::buffer(bytes.data(), bytes.size()), error);
        // A write that fails midway still adds the part that went out.
        m_server.m_bytesSent += written;
        return !error && !m_server.m_stopping;
    }

    bool pause(std::chrono::milliseconds time) override
    {
        const auto until = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < until) {
            if (m_server.m_stopping)
                return false;
            // Sleeping in slices of at most 5 ms lets a stop be noticed between them. A pause of
            // 12 ms sleeps three slices, so it ends after about 15 ms.
            std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(time, std::chrono::milliseconds(5)));
        }
        return !m_server.m_stopping;
    }

    const std::string& requestLine() const override { return m_requestLine; }

private:
    RogueHttpServer& m_server;
    tcp::socket& m_socket;
    std::string m_requestLine;
};

// Port 0 makes the system pick a free port. The accept thread starts last, in the body, when the
// members it uses are already constructed.
RogueHttpServer::RogueHttpServer(Responder responder)
    : m_responder(std::move(responder)), m_acceptor(m_io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0))
{
    m_port = m_acceptor.local_endpoint().port();
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

RogueHttpServer::~RogueHttpServer()
{
    // Must be set before the wake connection below, because acceptLoop tests it as soon as accept
    // returns.
    m_stopping = true;
    // Wakes the blocking accept with a connection of our own.
    try {
        asio::io_context io;
        tcp::socket wake(io);
        wake.connect(m_acceptor.local_endpoint());
    } catch (const std::exception&) {
    }
    // Once the accept thread has ended, m_threads and m_openFds no longer grow, so the last loop
    // can walk the threads without the lock.
    m_acceptThread.join();
    {
        // Unblocks sessions stuck in a write to a client that stopped reading.
        const std::lock_guard lock(m_mutex);
        for (const int fd : m_openFds)
            ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& thread : m_threads)
        thread.join();
}

std::string RogueHttpServer::base() const
{
    return "http://127.0.0.1:" + std::to_string(m_port);
}

void RogueHttpServer::acceptLoop()
{
    for (;;) {
        tcp::socket socket(m_io);
        boost::system::error_code error;
        m_acceptor.accept(socket, error);
        // Tested before the error, so the destructor's wake connection ends the loop without being
        // served or counted.
        if (m_stopping)
            return;
        if (error)
            continue;
        const std::lock_guard lock(m_mutex);
        // The handle has to be read before the next line moves the socket away.
        m_openFds.push_back(socket.native_handle());
        m_threads.emplace_back([this, socket = std::move(socket)]() mutable { serve(std::move(socket)); });
    }
}

void RogueHttpServer::serve(tcp::socket socket)
{
    // Counted before the request is read, so a client that connects and sends nothing counts too.
    ++m_connections;
    asio::streambuf head(kMaxRequestHead);
    boost::system::error_code error;
    asio::read_until(socket, head, "\r\n\r\n", error);
    if (!error) {
        std::istream in(&head);
        std::string line;
        std::getline(in, line);
        // getline stops at the line feed and leaves the carriage return, which is not part of the
        // request line.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        Session session(*this, socket, line);
        // Connections share this one responder and may run it at the same time, so state it
        // captures needs its own locking. It must not let an exception out, as that would
        // terminate the process.
        m_responder(session);
    }
    // The descriptor stays open (and listed) until the server ends, so a shutdown in the destructor
    // never reaches a descriptor number reused by someone else.
    while (!m_stopping)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// The ceiling counts chunk framing but not the head, and is tested before each chunk. With
// chunkSize 1000 the size line is "3e8", a chunk takes 5 + 1000 + 2 = 1007 bytes, and a ceiling of
// 2000 lets two through, 2014 bytes. chunkSize must not be 0, since a zero chunk ends the body.
RogueHttpServer::Responder RogueHttpServer::endlessChunkedBody(size_t chunkSize, uint64_t ceiling)
{
    return [chunkSize, ceiling](Connection& c) {
        if (!c.send("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n\r\n"))
            return;
        char size[32];
        const int sizeLength = std::snprintf(size, sizeof(size), "%zx\r\n", chunkSize);
        const std::string chunk = std::string(size, static_cast<size_t>(sizeLength)) + std::string(chunkSize, 'b') + "\r\n";
        for (uint64_t sent = 0; sent < ceiling; sent += chunk.size())
            if (!c.send(chunk))
                return;
    };
}

RogueHttpServer::Responder RogueHttpServer::endlessHeaderLine(uint64_t ceiling)
{
    return [ceiling](Connection& c) {
        if (!c.send("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nX-Endless: "))
            return;
        // Holds no line break, so the header line stays open. A ceiling of 40000 sends three
        // pieces, 49152 bytes.
        const std::string piece(16 * 1024, 'h');
        for (uint64_t sent = 0; sent < ceiling; sent += piece.size())
            if (!c.send(piece))
                return;
    };
}

RogueHttpServer::Responder RogueHttpServer::trickledBody(std::string head, std::chrono::milliseconds interval)
{
    return [head = std::move(head), interval](Connection& c) {
        if (!c.send(head))
            return;
        // The wait comes first, so the first body byte follows the head by one interval. The head
        // must bring its own blank line.
        while (c.pause(interval) && c.send("t")) {
        }
    };
}
