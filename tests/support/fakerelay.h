// Relay servers for tests on 127.0.0.1 (port 0), in front of a game server: each FakeRelay accepts the
// client's relay connections, answers pings and records every frame it receives byte for byte; the
// FakeRelayHub they share carries each session to the game server as one TCP connection, puts the
// client's frames in order once, and sends each game frame, numbered, through every relay the session
// has open. All of it on one I/O thread owned by the hub.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

using RelayBytes = std::vector<uint8_t>;

class FakeRelayHub;

class FakeRelay
{
public:
    explicit FakeRelay(FakeRelayHub& hub);
    ~FakeRelay();

    uint16_t port() const { return m_port; }
    // Every complete frame received so far (size field included), in order.
    std::vector<RelayBytes> frames();
    bool waitForFrames(const std::function<bool(const std::vector<RelayBytes>&)>& condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Whether pings are answered (on by default).
    void setAnswerPings(bool answer) { m_answerPings = answer; }
    // Raw bytes to every open client connection.
    void sendRaw(const RelayBytes& bytes);
    // Closes the listener and every connection: the relay is gone.
    void kill();
    int connectionCount();

private:
    friend class FakeRelayHub;
    struct Connection;
    void accept();
    void read(const std::shared_ptr<Connection>& connection);

    FakeRelayHub& m_hub;
    boost::asio::ip::tcp::acceptor m_acceptor;
    uint16_t m_port = 0;
    std::atomic<bool> m_answerPings{true};
    std::mutex m_mutex;
    std::vector<RelayBytes> m_frames;
    std::vector<std::shared_ptr<Connection>> m_connections;
    // Cleared by kill on the hub thread: completions still queued then leave this object alone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class FakeRelayHub
{
public:
    explicit FakeRelayHub(uint16_t gamePort);
    ~FakeRelayHub();

    boost::asio::io_context& io() { return m_io; }
    // Runs f on the hub's thread and waits for it.
    void runOnHub(const std::function<void()>& f);

private:
    friend class FakeRelay;
    struct Session;
    struct Link; // one relay connection taking part in a session

    void open(uint32_t sessionId, uint16_t port, const std::shared_ptr<void>& connection,
              const std::function<void(const RelayBytes&)>& send);
    void data(uint32_t sessionId, uint32_t packetId, const RelayBytes& gameFrame);
    void end(uint32_t sessionId, const std::shared_ptr<void>& connection);
    void drop(const std::shared_ptr<void>& connection);
    void readGame(const std::shared_ptr<Session>& session);

    uint16_t m_gamePort;
    boost::asio::io_context m_io;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> m_work;
    std::map<uint32_t, std::shared_ptr<Session>> m_sessions;
    std::thread m_thread;
};
