// Connection: resolving, connecting, reading, batched writing and time-outs on g_ioContext.
#include "net/connection.h"

#include <cstring>
#include <optional>

#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "core/exception.h"
#include "core/logger.h"
#include "core/statstimer.h"
#include "core/time.h"
#include "net/portnumber.h"

namespace asio = boost::asio;
using asio::ip::tcp;

// Takes one socket through resolving, connecting, exact-size reads and batched writes, with the
// completions run from poll() on g_ioContext. connect() leads to onResolve and then onConnect,
// which calls the caller's callback; the caller asks for each read, and onRecv hands over the
// bytes. write() fills a batch that a zero-delay timer sends through flushOutput, one batch on the
// socket at a time. The m_connected and m_connecting flags decide whether a late completion still
// counts, and the timer generations do the same for time-outs. Failures meet in handleError, which
// reports the error and then closes.
asio::io_context g_ioContext;

namespace {

// The largest length a uint16_t read can ask for, so one buffer of this size fits every read.
constexpr size_t kMaxReadSize = 65535;

// Idle batches shared by all connections: taken from the front, returned to the back, never trimmed.
std::deque<std::shared_ptr<std::vector<uint8_t>>> outputStreamPool;
std::chrono::milliseconds defaultTimeout = Connection::kDefaultTimeout;

// An aborted operation was cancelled on this side, by close() or by re-arming a timer, so the
// completions treat it as silence and not as a failure.
bool isAborted(const boost::system::error_code& error) { return error == asio::error::operation_aborted; }

} // namespace

Connection::Connection()
    : m_readTimer(g_ioContext), m_writeTimer(g_ioContext), m_delayedWriteTimer(g_ioContext), m_resolver(g_ioContext),
      m_socket(g_ioContext), m_activityTime(stdext::micros()), m_timeout(defaultTimeout)
{}

Connection::~Connection()
{
    // The socket's close() can throw, and an exception must not leave a destructor. Pending
    // operations hold a strong reference, so none is left by the time this runs.
    try {
        close();
    } catch (const std::exception&) {
    }
}

void Connection::poll()
{
    const StatsTimer zone(Fw::StatsPolling, "PollConnection");
    // An io_context that ran out of work, or was stopped by terminate(), stays stopped, and
    // poll_one() would then run nothing until restart() is called.
    if (g_ioContext.stopped())
        g_ioContext.restart();
    // A server that sends faster than its messages are parsed keeps completions ready for ever, and
    // each received frame chains the next read at once: an unbounded poll would never return to the
    // dispatcher, the timers, the frame or a close request. Completions run one at a time, in their
    // order, until the budget is spent; what is still ready runs at the next poll.
    const auto deadline = std::chrono::steady_clock::now() + kPollTimeBudget;
    for (size_t ran = 0; ran < kPollHandlerBudget; ++ran) {
        if (g_ioContext.poll_one() == 0)
            break;
        // Checked after a completion has run, so each poll with ready work makes progress even
        // when a single completion uses up the whole time.
        if (std::chrono::steady_clock::now() >= deadline)
            break;
    }
}

void Connection::terminate()
{
    g_ioContext.stop();
    // Drops only idle batches; one that is being written is held by its completion handler.
    outputStreamPool.clear();
}

void Connection::setDefaultTimeout(std::chrono::milliseconds timeout) { defaultTimeout = timeout; }
std::chrono::milliseconds Connection::getDefaultTimeout() { return defaultTimeout; }
size_t Connection::getOutputPoolSize() { return outputStreamPool.size(); }

// Whole milliseconds, rounded down: 1999 microseconds give 1.
int64_t Connection::getElapsedSinceActivity() const { return (stdext::micros() - m_activityTime) / 1000; }

template<typename F>
void Connection::guarded(const char* where, F&& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        // One failing callback must not end the poll that serves the other connections as well.
        // Only types derived from std::exception are caught here.
        g_logger.error("Connection {}: {}", where, e.what());
    }
}

void Connection::armTimer(asio::steady_timer& timer, uint64_t& generation)
{
    // The wait remembers the number it was armed with. If arming gives 5 and a cancel moves the
    // counter to 6, an expiry already queued arrives with 5 and onTimeout drops it. The counter is
    // captured by reference, which is valid because it is a member of the connection that self
    // keeps alive.
    const uint64_t armed = ++generation;
    timer.expires_after(m_timeout);
    timer.async_wait([self = asConnection(), armed, &generation](const boost::system::error_code& error) {
        self->onTimeout(error, armed, generation);
    });
}

void Connection::cancelTimer(asio::steady_timer& timer, uint64_t& generation)
{
    // Needed besides cancel(), which cannot withdraw a completion that is already queued as
    // expired.
    ++generation;
    timer.cancel();
}

void Connection::connect(const std::string& host, int64_t port, const ConnectCallback& connectCallback)
{
    // onResolve and onConnect go on only while m_connecting is set. The old error is cleared
    // because close() flushes the open batch only when m_error is empty.
    m_connected = false;
    m_connecting = true;
    m_error.clear();
    m_connectCallback = connectCallback;

    const std::optional<uint16_t> valid = portNumber(port);
    if (!valid) {
        g_logger.error("Unable to connect to {}:{}: the port lies outside 0-65535", host, port);
        // Posted and not called directly, so the error callback never runs inside connect().
        // onResolve then takes the same path as for a failed lookup; no timer was armed for it.
        asio::post(g_ioContext, [self = asConnection()] {
            self->guarded("resolve", [&] { self->onResolve(asio::error::host_not_found, {}); });
        });
        return;
    }

    // address_configured leaves out address families for which this machine has no address. The
    // port is passed as a decimal service name.
    m_resolver.async_resolve(host, std::to_string(*valid), tcp::resolver::address_configured,
                             [self = asConnection()](const boost::system::error_code& error,
                                                     const tcp::resolver::results_type& endpoints) {
                                 self->guarded("resolve", [&] { self->onResolve(error, endpoints); });
                             });
    armTimer(m_readTimer, m_readTimerGeneration);
}

void Connection::onResolve(const boost::system::error_code& error, const tcp::resolver::results_type& endpoints)
{
    // Resolve, connect and read share m_readTimer, as each step starts after the one before it has
    // completed. Each completion stops the timer before it looks at the result.
    cancelTimer(m_readTimer, m_readTimerGeneration);
    // A lookup that finished just before close() still arrives here with success; the cleared
    // m_connecting flag keeps it from opening the socket again.
    if (isAborted(error) || !m_connecting)
        return;
    if (error || endpoints.empty()) {
        handleError(error ? error : asio::error::host_not_found);
        return;
    }

    // Only the first endpoint is tried, as the game servers expect.
    const tcp::endpoint endpoint = *endpoints.begin();
    if (!m_socket.is_open()) {
        boost::system::error_code openError;
        m_socket.open(endpoint.protocol(), openError);
        if (openError) {
            // An open failure is handed to onConnect, so it is reported in the same way as a
            // failed connect.
            onConnect(openError);
            return;
        }
    }
    m_socket.async_connect(endpoint, [self = asConnection()](const boost::system::error_code& connectError) {
        self->guarded("connect", [&] { self->onConnect(connectError); });
    });
    armTimer(m_readTimer, m_readTimerGeneration);
}

void Connection::onConnect(const boost::system::error_code& error)
{
    cancelTimer(m_readTimer, m_readTimerGeneration);
    m_activityTime = stdext::micros();
    if (isAborted(error) || !m_connecting)
        return;
    if (error) {
        handleError(error);
        return;
    }

    m_connected = true;
    m_connecting = false;
    boost::system::error_code optionError;
    // Small messages are already gathered into batches, so the kernel need not hold them back to
    // gather more. A failure to set the option is ignored, as the connection works without it.
    m_socket.set_option(tcp::no_delay(true), optionError);

    // A copy: the callback may close this connection, which clears the member.
    if (const ConnectCallback callback = m_connectCallback)
        callback();
}

void Connection::read(uint16_t bytes, const RecvCallback& callback)
{
    if (!m_connected)
        return;
    // There is one callback slot and one input buffer, so the next read belongs in the callback of
    // the last one or after it.
    m_recvCallback = callback;
    if (m_inputStream.size() < kMaxReadSize)
        m_inputStream.resize(kMaxReadSize);

    // Completes only when all the requested bytes have arrived or an error occurs; the caller
    // never sees a partial read. asio does not run the handler inside this call, so arming the
    // timer afterwards cannot come after onRecv has cancelled it.
    asio::async_read(m_socket, asio::buffer(m_inputStream.data(), bytes),
                     [self = asConnection()](const boost::system::error_code& error, size_t recvSize) {
                         self->guarded("read", [&] { self->onRecv(error, recvSize); });
                     });
    armTimer(m_readTimer, m_readTimerGeneration);
}

void Connection::onRecv(const boost::system::error_code& error, size_t recvSize)
{
    cancelTimer(m_readTimer, m_readTimerGeneration);
    m_activityTime = stdext::micros();
    if (isAborted(error) || !m_connected)
        return;
    if (error) {
        handleError(error);
        return;
    }
    // Copied because the callback usually asks for the next read, which replaces m_recvCallback
    // while it is running. The cast loses nothing, as the request itself was a uint16_t.
    if (const RecvCallback callback = m_recvCallback)
        callback(m_inputStream.data(), static_cast<uint16_t>(recvSize));
}

void Connection::write(const uint8_t* buffer, size_t size)
{
    if (!m_connected)
        return;

    // Only the first write of a batch takes a buffer and starts the timer; later ones just append.
    // Writes of 10, 20 and 30 bytes before the next poll leave as one write of 60.
    if (!m_outputStream) {
        if (outputStreamPool.empty()) {
            m_outputStream = std::make_shared<std::vector<uint8_t>>();
        } else {
            m_outputStream = std::move(outputStreamPool.front());
            outputStreamPool.pop_front();
        }
        // Zero delay: the completion runs at the next poll, after everything sent meanwhile.
        m_delayedWriteTimer.expires_after(std::chrono::milliseconds(0));
        m_delayedWriteTimer.async_wait([self = asConnection()](const boost::system::error_code& error) {
            self->guarded("flush", [&] { self->onFlushTimer(error); });
        });
    }
    m_outputStream->insert(m_outputStream->end(), buffer, buffer + size);
}

void Connection::onFlushTimer(const boost::system::error_code& error)
{
    if (isAborted(error) || !m_connected)
        return;
    flushOutput();
}

void Connection::flushOutput()
{
    // During destruction no operation can be started (none could hold the connection any more).
    if (!m_connected || !m_outputStream || weak_from_this().expired())
        return;
    if (m_writing) {
        // The open batch keeps collecting and leaves when the write on the socket completes.
        m_flushPending = true;
        return;
    }

    // Taking the batch out of the member makes the next write() open a new one, so bytes on their
    // way to the socket are no longer changed or moved.
    OutputStream stream = std::move(m_outputStream);
    m_outputStream.reset();
    m_writing = true;
    ++m_writeCount;
    // The handler's copy of the shared pointer keeps the bytes alive until the write completes.
    asio::async_write(m_socket, asio::buffer(*stream),
                      [self = asConnection(), stream](const boost::system::error_code& error, size_t) {
                          self->guarded("write", [&] { self->onWrite(error, stream); });
                      });
    armTimer(m_writeTimer, m_writeTimerGeneration);
}

void Connection::onWrite(const boost::system::error_code& error, const OutputStream& stream)
{
    cancelTimer(m_writeTimer, m_writeTimerGeneration);
    m_writing = false;
    // clear() keeps the capacity, so a pooled buffer can be filled again without a new allocation.
    // It goes back to the pool whatever the result of the write was.
    stream->clear();
    outputStreamPool.push_back(stream);
    if (isAborted(error) || !m_connected)
        return;
    if (error) {
        handleError(error);
        return;
    }
    // The timer of the waiting batch has already fired, so this is what sends it.
    if (m_flushPending) {
        m_flushPending = false;
        flushOutput();
    }
}

void Connection::onTimeout(const boost::system::error_code& error, uint64_t generation, const uint64_t& current)
{
    if (isAborted(error) || generation != current)
        return;
    // Reporting the time-out closes the socket, and the operation that was too slow then completes
    // as aborted, which its handler ignores.
    guarded("timeout", [&] { handleError(asio::error::timed_out); });
}

void Connection::handleError(const boost::system::error_code& error)
{
    if (isAborted(error))
        return;
    // Set before the callback, so that getError() answers there and a close() from within it knows
    // that the connection failed.
    m_error = error;
    // A copy, because close() clears m_errorCallback and may be called from inside the callback.
    // In that case both flags are already down and the close below is skipped.
    if (const ErrorCallback callback = m_errorCallback)
        callback(error);
    if (m_connected || m_connecting)
        closeQuietly("error");
}

void Connection::closeQuietly(const char* where)
{
    try {
        close();
    } catch (const std::exception& e) {
        g_logger.error("Connection close after {}: {}", where, e.what());
    }
}

void Connection::close()
{
    // Makes a second close harmless. A connection that is still resolving, connecting or waiting
    // to be accepted passes, because m_connecting is set.
    if (!m_connected && !m_connecting)
        return;

    // What was sent before the close still leaves: the write starts before the socket goes.
    if (m_connected && !m_error && m_outputStream)
        flushOutput();

    // The flags go down before anything is cancelled, so completions that are already queued find
    // the connection closed. Dropping the callbacks releases whatever they captured, including a
    // possible reference back to the owner.
    m_connected = false;
    m_connecting = false;
    m_flushPending = false;
    m_connectCallback = nullptr;
    m_errorCallback = nullptr;
    m_recvCallback = nullptr;

    m_resolver.cancel();
    cancelTimer(m_readTimer, m_readTimerGeneration);
    cancelTimer(m_writeTimer, m_writeTimerGeneration);
    m_delayedWriteTimer.cancel();

    if (m_socket.is_open()) {
        // shutdown() fails when the socket never got connected or the peer has gone; that is
        // expected here and ignored.
        boost::system::error_code ignored;
        m_socket.shutdown(tcp::socket::shutdown_both, ignored);
        m_socket.close();
    }
}

uint32_t Connection::getIp()
{
    boost::system::error_code error;
    const tcp::endpoint endpoint = m_socket.remote_endpoint(error);
    if (error) {
        g_logger.error("Getting remote ip");
        return 0;
    }
    const asio::ip::address address = endpoint.address();
    if (!address.is_v4())
        throw stdext::exception("Getting remote ip: the peer is not an IPv4 address");
    const auto bytes = address.to_v4().to_bytes();
    uint32_t ip;
    std::memcpy(&ip, bytes.data(), sizeof(ip));
    return ip;
}

void Connection::markConnecting()
{
    // With m_connecting set, close() can end a connection whose accept is still pending.
    m_connected = false;
    m_connecting = true;
}

void Connection::markAccepted()
{
    // Leaves the same state as a successful onConnect, but there is no connect callback to call.
    m_connected = true;
    m_connecting = false;
    m_activityTime = stdext::micros();
    boost::system::error_code optionError;
    m_socket.set_option(tcp::no_delay(true), optionError);
}
