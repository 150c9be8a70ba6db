// Relays and relayed sessions on the network thread: connecting, pinging and reconnecting relays,
// reading their frames, and sessions that number, acknowledge, order and spread game frames.
#include "net/proxymanager.h"

#include <array>
#include <deque>
#include <optional>

#include <sys/random.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <fmt/format.h>

#include "core/logger.h"
#include "net/portnumber.h"
#include "net/relayframe.h"
#include "net/relaysessionstate.h"

// Constructed before main, so its instance id is already drawn when main starts. No network thread
// runs until startNetworkThread(); work posted earlier waits in the I/O service.
ProxyManager g_proxy;

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// Stored by RelayProxy::disconnect(), so a dropped relay shows 5000 in the script statistics and
// its score worsens by as much. A relay that has never been dropped or answered still shows 0.
constexpr uint32_t kDisconnectedRoundTrip = 5000;
// The timeout tests compare with a strict greater-than. A ping sent at one check is 2500, 5000 and
// 7500 ms old at the next three; with the 7500 ms limit, 7500 + 50 > 7500 drops the relay at the
// third, while exactly 7500 alone would wait for a fourth.
constexpr int64_t kCheckSlackMs = 50;
constexpr int kSocketBuffer = 65536;

// A non-zero id from the kernel's cryptographic random source (no library state: the manager takes
// its instance id before main).
uint32_t randomId()
{
    uint32_t id = 0;
    // Zero is drawn again, so callers can rely on a non-zero id. When getrandom does not fill all
    // four bytes, the low 32 bits of the steady clock's count are used.
    while (id == 0) {
        if (getrandom(&id, sizeof(id), 0) != static_cast<ssize_t>(sizeof(id)))
            id = static_cast<uint32_t>(Clock::now().time_since_epoch().count());
    }
    return id;
}

// Whole milliseconds, rounded down: 1.9 ms gives 1.
int64_t msSince(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

} // namespace

// ---- one relay ----

class RelayProxy : public std::enable_shared_from_this<RelayProxy>
{
public:
    // The order matters: sendFrame() tests state >= Connected. Connected means the TCP connection
    // is up, Ready that a pong has arrived over it as well; sessions only join Ready relays.
    enum State { Disconnected = 0, Connecting = 1, Connected = 2, Ready = 3 };

    RelayProxy(ProxyManager& manager, std::string host, uint16_t port, int priority)
        : host(std::move(host)), port(port), priority(priority), m_manager(manager), m_timer(manager.ioContext()),
          m_socket(manager.ioContext())
    {}

    const std::string host;
    const uint16_t port;
    const int priority;
    std::atomic<int> state{Disconnected};
    std::atomic<bool> terminated{false};
    std::atomic<uint32_t> roundTrip{0};
    std::atomic<uint32_t> framesIn{0}, framesOut{0}, bytesIn{0}, bytesOut{0}, attempts{0}, sessions{0};

    // A relay with priority -100 and 50 ms scores -50: 64-bit, so it never wraps to the worst score.
    int64_t score() const { return static_cast<int64_t>(priority) + roundTrip.load(); }
    // The terminated flag is set at once on the calling thread, while the state changes later on
    // the network thread, so both are tested.
    bool isReady() const { return state == Ready && !terminated; }
    std::string key() const { return host + ":" + std::to_string(port); }

    std::string address() const
    {
        // The network thread rewrites the string on each connect while script calls read it
        // through debugInfo(), hence the lock and the returned copy.
        const std::lock_guard lock(m_addressMutex);
        return m_address;
    }

    std::string debugInfo() const
    {
        return fmt::format("P: {} RP: {} In: {} ({})  Out: {} ({}) Conns: {} Sess: {} R: {}", score(), roundTrip.load(),
                           framesIn.load(), bytesIn.load(), framesOut.load(), bytesOut.load(), attempts.load(),
                           sessions.load(), address());
    }

    // Network thread.
    void start()
    {
        // The registry holds the owning reference; the manager's own list is weak. From here the
        // relay lives until terminate() erases it and its pending handlers have run out.
        m_manager.m_registry.push_back(shared_from_this());
        check();
    }

    // Any thread.
    void terminate()
    {
        // Only the first call gets past the exchange, so the teardown is posted once however many
        // threads ask for it.
        if (terminated.exchange(true))
            return;
        asio::post(m_manager.ioContext(), [self = shared_from_this()] {
            // The captured self keeps the relay alive while its registry entry goes. Should a
            // timer handler already be queued as completed, check() still stops at the terminated
            // flag.
            std::erase(self->m_manager.m_registry, self);
            self->disconnect();
            self->m_timer.cancel();
        });
    }

    // Network thread: queues one frame; it goes out once the relay is connected.
    void sendFrame(const relay::Packet& frame)
    {
        m_queue.push_back(frame);
        // While a write is in flight the frame just waits: the write's completion sends the next
        // one. Before the connection is up it waits as well, and the ping sent on connecting
        // starts the queue.
        if (!m_writing && state >= Connected)
            writeNext();
    }

private:
    // Runs at start and then at every check interval. It is the only place that starts a
    // connection attempt, so a failure elsewhere merely sets Disconnected and the retry follows at
    // the next check, up to 2.5 s later by default.
    void check()
    {
        if (terminated)
            return;
        const int64_t elapsed = msSince(m_pingTime);
        const auto& t = m_manager.timings();
        switch (state.load()) {
        case Disconnected:
            // Frames left from the previous connection are not carried over. A session that joins
            // this relay again opens itself first and then repeats the frames it still holds.
            m_queue.clear();
            m_pongOutstanding = false;
            state = Connecting;
            ++attempts;
            // Sessions drop an unready relay without counting it down, so the count starts afresh
            // with each attempt.
            sessions = 0;
            resolve();
            break;
        case Connecting:
            // The time runs from m_pingTime, which resolve() and connect() each reset, so name
            // lookup and TCP connect get a full connectTimeout apiece.
            if (elapsed + kCheckSlackMs > t.connectTimeout.count())
                disconnect();
            break;
        default:
            if (m_pongOutstanding) {
                // The first pong of a new connection may take as long as the connect itself (12.5
                // s by default); once Ready, the limit is readyPongTimeout (7.5 s).
                const auto limit = state == Connected ? t.connectTimeout : t.readyPongTimeout;
                if (elapsed + kCheckSlackMs > limit.count())
                    disconnect();
            } else if (state == Ready) {
                // Reached only when the last pong has arrived, so at most one ping is outstanding
                // and m_pingTime belongs to it.
                ping();
            }
            break;
        }
        m_timer.expires_after(t.check);
        m_timer.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
            if (!ec)
                self->check();
        });
    }

    void resolve()
    {
        // Each attempt gets its own number and its handlers carry it along. A completion whose
        // number no longer matches belongs to an abandoned attempt and must not touch the current
        // state.
        const unsigned generation = ++m_generation;
        m_pingTime = Clock::now();
        m_resolver = std::make_unique<tcp::resolver>(m_manager.ioContext());
        // The "http" service name only satisfies the resolver; the port it yields is overwritten
        // below with the relay's own.
        m_resolver->async_resolve(host, "http", [self = shared_from_this(), generation](const boost::system::error_code& ec, tcp::resolver::results_type results) {
            if (generation != self->m_generation || self->terminated)
                return;
            tcp::endpoint endpoint;
            if (!ec && !results.empty()) {
                endpoint = results.begin()->endpoint();
            } else {
                // When lookup yields nothing, the host is tried as a literal IP address before the
                // attempt is given up.
                boost::system::error_code parseError;
                const auto literal = asio::ip::make_address(self->host, parseError);
                if (parseError) {
                    self->state = Disconnected;
                    return;
                }
                endpoint = tcp::endpoint(literal, 0);
            }
            endpoint.port(self->port);
            self->connect(endpoint, generation);
        });
    }

    void connect(const tcp::endpoint& endpoint, unsigned generation)
    {
        {
            const std::lock_guard lock(m_addressMutex);
            m_address = endpoint.address().to_string();
        }
        boost::system::error_code ignored;
        // The old socket must be closed before it can be opened again, possibly for the other
        // address family (IPv4 or IPv6).
        m_socket.close(ignored);
        m_socket.open(endpoint.protocol(), ignored);
        m_pingTime = Clock::now();
        m_socket.async_connect(endpoint, [self = shared_from_this(), generation](const boost::system::error_code& ec) {
            if (generation != self->m_generation || self->terminated)
                return;
            if (ec) {
                self->state = Disconnected;
                return;
            }
            boost::system::error_code ignored;
            self->m_socket.set_option(tcp::no_delay(true), ignored);
            self->m_socket.set_option(asio::socket_base::send_buffer_size(kSocketBuffer), ignored);
            self->m_socket.set_option(asio::socket_base::receive_buffer_size(kSocketBuffer), ignored);
            self->state = Connected;
            // Must be cleared before the ping below: sendFrame() would otherwise take a write to
            // be running and never start the queue on the new connection.
            self->m_writing = false;
            self->readHeader(generation);
            self->ping();
        });
    }

    // Reading alternates between the size field and the body, each step starting the next, so one
    // read is pending at a time and m_buffer has a single user.
    void readHeader(unsigned generation)
    {
        asio::async_read(m_socket, asio::buffer(m_buffer.data(), relay::kSizeField),
                         [self = shared_from_this(), generation](const boost::system::error_code& ec, size_t n) {
                             if (generation != self->m_generation)
                                 return;
                             if (ec || n != relay::kSizeField)
                                 return self->disconnect();
                             ++self->framesIn;
                             self->bytesIn += relay::kSizeField;
                             const size_t size = relay::readU16(self->m_buffer.data());
                             // The size counts the body without its own field. A body shorter than
                             // the fixed header cannot be parsed, and since the stream offers no
                             // way to find the next frame, the connection is dropped.
                             if (size < relay::kHeaderBody)
                                 return self->disconnect();
                             self->readBody(size, generation);
                         });
    }

    void readBody(size_t size, unsigned generation)
    {
        // The body overwrites the size field at the start of the buffer. Its length comes from 16
        // bits, so it is at most 65535 bytes and fits.
        asio::async_read(m_socket, asio::buffer(m_buffer.data(), size),
                         [self = shared_from_this(), size, generation](const boost::system::error_code& ec, size_t n) {
                             if (generation != self->m_generation)
                                 return;
                             if (ec || n < relay::kHeaderBody)
                                 return self->disconnect();
                             self->bytesIn += static_cast<uint32_t>(size);
                             if (!self->handleBody(size))
                                 return self->disconnect();
                             // Started only after the body has been handled, because the next read
                             // overwrites the same buffer.
                             self->readHeader(generation);
                         });
    }

    // False for a body that does not hold what it claims: the relay is then dropped, nothing delivered.
    bool handleBody(size_t size);

    void ping()
    {
        // Set before queueing, so the measured round trip includes any time the ping waits behind
        // earlier frames.
        m_pingTime = Clock::now();
        m_pongOutstanding = true;
        sendFrame(relay::pingFrame(m_manager.instanceId(), roundTrip));
    }

    void writeNext()
    {
        // Asio allows one composed write on a socket at a time; this flag keeps sendFrame() from
        // starting a second whose bytes could mix with the first.
        m_writing = true;
        const unsigned generation = m_generation;
        // The handler's copy of the pointer keeps the bytes alive until the write completes, even
        // if check() clears the queue after a disconnect in the meantime.
        const relay::Packet frame = m_queue.front();
        asio::async_write(m_socket, asio::buffer(*frame), [self = shared_from_this(), frame, generation](const boost::system::error_code& ec, size_t n) {
            if (generation != self->m_generation)
                return;
            self->m_writing = false;
            if (ec)
                return self->disconnect();
            ++self->framesOut;
            self->bytesOut += static_cast<uint32_t>(n);
            // The frame stays at the front during its write and is removed only on success.
            if (!self->m_queue.empty())
                self->m_queue.pop_front();
            if (!self->m_queue.empty())
                self->writeNext();
        });
    }

    // Leaves the queue and the timer alone: the next check() clears the one and reconnects, unless
    // the relay was terminated.
    void disconnect()
    {
        ++m_generation; // completions of the old socket are ignored from here on
        boost::system::error_code ignored;
        m_socket.close(ignored);
        if (m_resolver)
            m_resolver->cancel();
        m_writing = false;
        roundTrip = kDisconnectedRoundTrip;
        state = Disconnected;
    }

    ProxyManager& m_manager;
    asio::steady_timer m_timer;
    std::unique_ptr<tcp::resolver> m_resolver;
    tcp::socket m_socket;
    std::array<uint8_t, relay::kSizeField + 0xFFFF> m_buffer{};
    std::deque<relay::Packet> m_queue;
    bool m_writing = false;
    bool m_pongOutstanding = false;
    // Start of whatever is being timed: the name lookup, then the TCP connect, then the latest
    // ping.
    Clock::time_point m_pingTime = Clock::now();
    unsigned m_generation = 0;
    mutable std::mutex m_addressMutex;
    std::string m_address;
};

// ---- one relayed session ----

class RelaySession : public std::enable_shared_from_this<RelaySession>
{
public:
    // The relay limit is copied here, so a later setMaxActiveProxies() affects only sessions
    // opened after it.
    RelaySession(ProxyManager& manager, uint32_t id, uint16_t port, RelayRoute::PacketCallback packetCallback,
                 RelayRoute::ErrorCallback errorCallback, int maxRelays)
        : m_manager(manager), m_state(id), m_port(port), m_packetCallback(std::move(packetCallback)),
          m_errorCallback(std::move(errorCallback)), m_maxRelays(maxRelays), m_tick(manager.ioContext())
    {}

    uint32_t id() const { return m_state.id(); }
    std::atomic<bool> terminated{false};

    // Network thread.
    void start()
    {
        // Both this map and the manager's list are weak. What keeps a running session alive is the
        // pending tick handler, which holds a shared pointer to it.
        m_manager.m_sessionsById[id()] = weak_from_this();
        m_lastReceive = Clock::now();
        tick();
    }

    // Logic thread.
    void send(const RelayRoute::Packet& packet)
    {
        // A null, empty or oversized packet ends the whole session with eof, not just this one
        // send.
        if (!packet || packet->empty() || packet->size() > relay::kMaxGameFrame) {
            terminate(asio::error::eof);
            return;
        }
        asio::post(m_manager.ioContext(), [self = shared_from_this(), packet] {
            if (self->terminated)
                return;
            const auto frame = self->m_state.send(packet->data(), packet->size());
            // When the session state does not accept the packet, the session ends with
            // no_buffer_space, so the game learns of it through the error callback.
            if (!frame) {
                self->terminate(asio::error::no_buffer_space);
                return;
            }
            // Every joined relay gets the same numbered frame. With none joined yet nothing goes
            // out here; a relay that joins later is given the frames the state holds.
            for (const auto& relay : self->m_relays)
                relay->sendFrame(*frame);
        });
    }

    // Any thread.
    void terminate(const boost::system::error_code& error)
    {
        // The first error wins: later calls return here, so the error callback runs at most once.
        if (terminated.exchange(true))
            return;
        asio::post(m_manager.ioContext(), [self = shared_from_this(), error] { self->end(error); });
    }

    // Network thread: a data frame for this session from any relay.
    void receive(const relay::Body& body)
    {
        if (terminated)
            return;
        // A copy of a packet already taken, arriving through a second relay, does not count as
        // life. Only ids not yet passed push the receive timeout back.
        if (body.packetId >= m_state.nextExpected())
            m_lastReceive = Clock::now();
        // One frame may yield no packet or several, depending on what the state can now deliver.
        // The callback runs on the network thread.
        for (const auto& packet : m_state.receive(body.packetId, body.acknowledgement, body.data, body.dataSize))
            if (m_packetCallback)
                m_packetCallback(packet);
    }

private:
    void tick()
    {
        if (terminated)
            return;
        if (msSince(m_lastReceive) > m_manager.timings().receiveTimeout.count()) {
            terminate(asio::error::timed_out);
            return;
        }
        // Unready relays leave without an end frame. Doing this first frees their places for the
        // choice made below.
        std::erase_if(m_relays, [](const RelayProxyPtr& r) { return !r->isReady(); });
        const auto& registry = m_manager.m_registry;
        std::vector<RelaySessionState::Candidate> candidates;
        candidates.reserve(registry.size());
        // Candidates carry their registry index, which stays valid for this tick because the
        // registry changes only on this same thread.
        for (size_t i = 0; i < registry.size(); ++i) {
            const bool used = std::find(m_relays.begin(), m_relays.end(), registry[i]) != m_relays.end();
            candidates.push_back({static_cast<int>(i), registry[i]->isReady(), registry[i]->score(), used});
        }
        // At most one relay joins and one leaves per tick. With a limit of two and two ready
        // relays, the second therefore joins no earlier than the next tick, 500 ms later by
        // default.
        const auto choice = RelaySessionState::choose(candidates, m_maxRelays);
        if (choice.join) {
            const RelayProxyPtr& relay = registry[static_cast<size_t>(*choice.join)];
            // The open frame has to come before any data. The relay's queue keeps order, so the
            // frames repeated below follow it.
            relay->sendFrame(relay::openFrame(id(), m_port));
            ++relay->sessions;
            m_relays.push_back(relay);
            for (const auto& [packetId, frame] : m_state.sent())
                relay->sendFrame(frame);
        }
        if (choice.leave) {
            const RelayProxyPtr relay = registry[static_cast<size_t>(*choice.leave)];
            relay->sendFrame(relay::endFrame(id()));
            --relay->sessions;
            std::erase(m_relays, relay);
        }
        m_tick.expires_after(m_manager.timings().tick);
        m_tick.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
            if (!ec)
                self->tick();
        });
    }

    // Posted once, by terminate(). Releasing the id, cancelling the tick and dropping the relays
    // lets the session be freed once its last handler is gone.
    void end(const boost::system::error_code& error)
    {
        const auto it = m_manager.m_sessionsById.find(id());
        // The entry is removed only if it still refers to this session, so another one under the
        // same id would keep its place.
        if (it != m_manager.m_sessionsById.end() && it->second.lock().get() == this)
            m_manager.m_sessionsById.erase(it);
        {
            const std::lock_guard lock(m_manager.m_listMutex);
            m_manager.m_liveIds.erase(id());
        }
        m_tick.cancel();
        if (m_errorCallback)
            m_errorCallback(error);
        for (const auto& relay : m_relays) {
            relay->sendFrame(relay::endFrame(id()));
            --relay->sessions;
        }
        m_relays.clear();
    }

    ProxyManager& m_manager;
    RelaySessionState m_state;
    uint16_t m_port;
    RelayRoute::PacketCallback m_packetCallback;
    RelayRoute::ErrorCallback m_errorCallback;
    int m_maxRelays;
    asio::steady_timer m_tick;
    std::vector<RelayProxyPtr> m_relays;
    Clock::time_point m_lastReceive = Clock::now();
};

// Defined down here because it calls into RelaySession, which must be complete by then. Frames for
// unknown or terminated sessions are ignored and still count as well-formed.
bool RelayProxy::handleBody(size_t size)
{
    const relay::Body body = relay::readBody(m_buffer.data(), size);
    switch (body.kind) {
    case relay::Body::Pong:
        // The first pong on a connection is what makes the relay available to sessions.
        if (state == Connected)
            state = Ready;
        m_pongOutstanding = false;
        roundTrip = static_cast<uint32_t>(msSince(m_pingTime));
        return true;
    case relay::Body::End:
        // An end frame from any single relay terminates the session on all of them.
        if (const auto session = m_manager.liveSession(body.sessionId))
            session->terminate(asio::error::eof);
        return true;
    case relay::Body::Data:
        if (const auto session = m_manager.liveSession(body.sessionId))
            session->receive(body);
        return true;
    case relay::Body::Malformed:
        break;
    }
    return false;
}

// ---- the manager ----

ProxyManager::ProxyManager() : m_instanceId(randomId()) {}

ProxyManager::~ProxyManager()
{
    stopNetworkThread();
}

void ProxyManager::startNetworkThread()
{
    if (m_thread.joinable())
        return;
    // A stopped I/O service returns from run() at once until restarted, so this is needed for a
    // start after a stop.
    m_io.restart();
    // The work guard keeps run() from returning while there are no relays or sessions.
    m_work = std::make_unique<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>>(m_io.get_executor());
    m_thread = std::thread([this] { m_io.run(); });
}

void ProxyManager::stopNetworkThread()
{
    if (!m_thread.joinable())
        return;
    // Must precede the posted stop: with one network thread, posted work runs in order, so every
    // termination is carried out before the service stops.
    clear();
    // The terminations just posted run before the stop.
    asio::post(m_io, [this] { m_io.stop(); });
    m_work.reset();
    m_thread.join();
    // The thread has been joined, so its two containers can be touched from here without a lock.
    m_registry.clear();
    m_sessionsById.clear();
}

void ProxyManager::addProxy(const std::string& host, int64_t portValue, int priority)
{
    const std::optional<uint16_t> valid = portNumber(portValue);
    if (!valid) {
        g_logger.error("Unable to add the proxy {}:{}: the port lies outside 0-65535", host, portValue);
        return;
    }
    const uint16_t port = *valid;
    RelayProxyPtr proxy;
    {
        const std::lock_guard lock(m_listMutex);
        // Host and port identify a relay. Adding the same pair with another priority changes
        // nothing; it has to be removed first.
        for (const auto& weak : m_proxies)
            if (const auto existing = weak.lock(); existing && existing->host == host && existing->port == port)
                return;
        proxy = std::make_shared<RelayProxy>(*this, host, port, priority);
        m_proxies.push_back(proxy);
    }
    asio::post(m_io, [proxy] { proxy->start(); });
}

void ProxyManager::removeProxy(const std::string& host, int64_t portValue)
{
    const std::optional<uint16_t> valid = portNumber(portValue);
    if (!valid)
        return;
    const uint16_t port = *valid;
    std::vector<RelayProxyPtr> removed;
    {
        const std::lock_guard lock(m_listMutex);
        // Also sweeps out entries whose relay no longer exists. Matches are collected and
        // terminated after the lock is released.
        std::erase_if(m_proxies, [&](const std::weak_ptr<RelayProxy>& weak) {
            const auto proxy = weak.lock();
            if (!proxy)
                return true;
            if (proxy->host != host || proxy->port != port)
                return false;
            removed.push_back(proxy);
            return true;
        });
    }
    for (const auto& proxy : removed)
        proxy->terminate();
}

void ProxyManager::clear()
{
    std::vector<RelaySessionPtr> sessions;
    std::vector<RelayProxyPtr> proxies;
    {
        const std::lock_guard lock(m_listMutex);
        for (const auto& weak : m_sessions)
            if (auto s = weak.lock())
                sessions.push_back(std::move(s));
        for (const auto& weak : m_proxies)
            if (auto p = weak.lock())
                proxies.push_back(std::move(p));
        m_sessions.clear();
        m_proxies.clear();
    }
    // Sessions go first, so their end frames are queued on relays that have not yet been
    // disconnected.
    for (const auto& session : sessions)
        session->terminate(asio::error::eof);
    for (const auto& proxy : proxies)
        proxy->terminate();
}

std::map<std::string, uint32_t> ProxyManager::getProxies()
{
    std::map<std::string, uint32_t> result;
    const std::lock_guard lock(m_listMutex);
    for (const auto& weak : m_proxies)
        if (const auto proxy = weak.lock())
            result[proxy->key()] = proxy->roundTrip;
    return result;
}

std::map<std::string, std::string> ProxyManager::getProxiesDebugInfo()
{
    std::map<std::string, std::string> result;
    const std::lock_guard lock(m_listMutex);
    for (const auto& weak : m_proxies)
        if (const auto proxy = weak.lock())
            result[proxy->key()] = proxy->debugInfo();
    return result;
}

// Lowest non-zero round trip in milliseconds, or 0 when there is none. With values 0, 80 and 45
// the result is 45; if every relay has been dropped it is 5000.
int ProxyManager::getPing()
{
    uint32_t best = 0;
    const std::lock_guard lock(m_listMutex);
    for (const auto& weak : m_proxies)
        if (const auto proxy = weak.lock())
            if (const uint32_t rtt = proxy->roundTrip; rtt != 0 && (best == 0 || rtt < best))
                best = rtt;
    return static_cast<int>(best);
}

bool ProxyManager::hasProxies() const
{
    const std::lock_guard lock(m_listMutex);
    return !m_proxies.empty();
}

uint32_t ProxyManager::freshSessionId()
{
    // Caller holds the list mutex.
    uint32_t id = randomId();
    // Ids stay in m_liveIds until the session's end() has run on the network thread, so one just
    // asked to end still blocks its id.
    while (m_liveIds.count(id))
        id = randomId();
    m_liveIds.insert(id);
    return id;
}

// Returns before any relay has joined; that happens in the session's ticks. Both callbacks are
// called on the network thread.
uint32_t ProxyManager::openSession(uint16_t port, PacketCallback packetCallback, ErrorCallback errorCallback)
{
    RelaySessionPtr session;
    {
        const std::lock_guard lock(m_listMutex);
        session = std::make_shared<RelaySession>(*this, freshSessionId(), port, std::move(packetCallback),
                                                 std::move(errorCallback), m_maxActive);
        m_sessions.push_back(session);
    }
    asio::post(m_io, [session] { session->start(); });
    return session->id();
}

// True means the session was found, not that the packet went out: a terminated session still in
// memory drops it, and an unacceptable packet ends the session.
bool ProxyManager::send(uint32_t sessionId, const Packet& packet)
{
    RelaySessionPtr session;
    {
        const std::lock_guard lock(m_listMutex);
        for (const auto& weak : m_sessions)
            if (auto s = weak.lock(); s && s->id() == sessionId) {
                session = std::move(s);
                break;
            }
    }
    if (!session)
        return false;
    session->send(packet);
    return true;
}

// The session leaves the list at once, so send() fails for this id straight away, while the error
// callback follows later with eof.
void ProxyManager::endSession(uint32_t sessionId)
{
    std::vector<RelaySessionPtr> ended;
    {
        const std::lock_guard lock(m_listMutex);
        std::erase_if(m_sessions, [&](const std::weak_ptr<RelaySession>& weak) {
            const auto s = weak.lock();
            if (!s)
                return true;
            if (s->id() != sessionId)
                return false;
            ended.push_back(s);
            return true;
        });
    }
    for (const auto& session : ended)
        session->terminate(asio::error::eof);
}

// Uses m_sessionsById without a lock, so it belongs to the network thread. The shared pointer it
// returns keeps the session alive while a frame is handled.
RelaySessionPtr ProxyManager::liveSession(uint32_t id) const
{
    const auto it = m_sessionsById.find(id);
    if (it == m_sessionsById.end())
        return nullptr;
    auto session = it->second.lock();
    return session && !session->terminated ? session : nullptr;
}
