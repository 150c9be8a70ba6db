// One TCP client socket of the game protocol: resolve, connect, exact-size reads, one batched write per
// poll, time-outs, and one error callback. All of it runs inside Connection::poll on the logic thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/system/error_code.hpp>

#include "core/luaobject.h"

// The I/O service of every game connection and of the script Server. It has no thread of its own:
// only Connection::poll runs it, so every completion runs on the logic thread.
extern boost::asio::io_context g_ioContext;

class Connection;
using ConnectionPtr = std::shared_ptr<Connection>;

// Owned by its Protocol (or by the script that accepted it) and used on the logic thread only. Every
// asynchronous operation holds a strong reference until it completes, so the object outlives them.
class Connection : public LuaObject
{
public:
    using ConnectCallback = std::function<void()>;
    using ErrorCallback = std::function<void(const boost::system::error_code&)>;
    // The bytes are valid only during the call.
    using RecvCallback = std::function<void(uint8_t*, uint16_t)>;

    static constexpr std::chrono::milliseconds kDefaultTimeout{30000};
    // What one poll runs at most: this many completions, or completions for this long (the one that
    // crosses the time still finishes). The logic loop polls twice per iteration, so a frame is never
    // kept waiting for long by the network.
    static constexpr size_t kPollHandlerBudget = 1024;
    static constexpr std::chrono::milliseconds kPollTimeBudget{4};

    Connection();
    ~Connection() override;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs the ready completions of g_ioContext without waiting, in their order, within the budget above
    // (logic thread).
    static void poll();
    // Stops g_ioContext and empties the pool of idle output streams.
    static void terminate();

    // The time-out of the resolve, the connect, each read and each write of connections made from now
    // on; 30 s unless changed (tests use milliseconds).
    static void setDefaultTimeout(std::chrono::milliseconds timeout);
    static std::chrono::milliseconds getDefaultTimeout();
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // A port outside 0-65535 is refused with one line and the error a name that does not resolve
    // gives, reported from a later poll as that one is.
    void connect(const std::string& host, int64_t port, const ConnectCallback& connectCallback);
    void close();

    // Only while connected: otherwise nothing happens and the callback is never called.
    void read(uint16_t bytes, const RecvCallback& callback);
    // Appends to the batch that leaves at the next poll; only while connected.
    void write(const uint8_t* buffer, size_t size);

    void setErrorCallback(const ErrorCallback& errorCallback) { m_errorCallback = errorCallback; }

    // The peer's IPv4 address bytes in network order as they lie in memory; 0 (logged) when unknown.
    // Throws for an IPv6 peer.
    uint32_t getIp();

    bool isConnected() const { return m_connected; }
    bool isConnecting() const { return m_connecting; }
    const boost::system::error_code& getError() const { return m_error; }
    // Microseconds since process start of the construction, connect completion or last read.
    int64_t getActivityTime() const { return m_activityTime; }
    // Milliseconds since the activity time.
    int64_t getElapsedSinceActivity() const;
    // Socket writes started so far (each is one whole batch).
    uint64_t getWriteCount() const { return m_writeCount; }

    // Idle streams shared by all connections.
    static size_t getOutputPoolSize();

    ConnectionPtr asConnection() { return std::static_pointer_cast<Connection>(shared_from_this()); }

private:
    friend class Server;
    using OutputStream = std::shared_ptr<std::vector<uint8_t>>;

    void onResolve(const boost::system::error_code& error, const boost::asio::ip::tcp::resolver::results_type& endpoints);
    void onConnect(const boost::system::error_code& error);
    void onRecv(const boost::system::error_code& error, size_t recvSize);
    void onWrite(const boost::system::error_code& error, const OutputStream& stream);
    void onTimeout(const boost::system::error_code& error, uint64_t generation, const uint64_t& current);
    void onFlushTimer(const boost::system::error_code& error);
    void flushOutput();
    void handleError(const boost::system::error_code& error);
    // close() for completions: a failure is logged, never thrown into the poll.
    void closeQuietly(const char* where);
    // Each arm and cancel moves the generation on, so a wait that had already expired when it was
    // cancelled or re-armed never reports a time-out.
    void armTimer(boost::asio::steady_timer& timer, uint64_t& generation);
    void cancelTimer(boost::asio::steady_timer& timer, uint64_t& generation);
    // Runs a completion body; what it throws is logged with the operation's name, never left to the poll.
    template<typename F>
    void guarded(const char* where, F&& body);
    // Used by Server: the accept makes it connected.
    void markConnecting();
    void markAccepted();

    ConnectCallback m_connectCallback;
    ErrorCallback m_errorCallback;
    RecvCallback m_recvCallback;

    boost::asio::steady_timer m_readTimer;
    boost::asio::steady_timer m_writeTimer;
    boost::asio::steady_timer m_delayedWriteTimer;
    boost::asio::ip::tcp::resolver m_resolver;
    boost::asio::ip::tcp::socket m_socket;

    OutputStream m_outputStream;
    // A write is on the socket; a batch flushed meanwhile waits for it, so batches never interleave.
    bool m_writing = false;
    bool m_flushPending = false;
    // Sized once to the largest read, so a read never reallocates under a pending operation.
    std::vector<uint8_t> m_inputStream;
    uint64_t m_readTimerGeneration = 0;
    uint64_t m_writeTimerGeneration = 0;

    bool m_connected = false;
    bool m_connecting = false;
    boost::system::error_code m_error;
    int64_t m_activityTime = 0;
    std::chrono::milliseconds m_timeout;
    uint64_t m_writeCount = 0;
};
