// The fake relays and their hub.
#include "support/fakerelay.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <future>

#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

uint32_t u32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void put32(RelayBytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Lays out a 2-byte size, three 4-byte numbers and the payload, all low byte first. The size
// leaves itself out: 10 bytes of payload give a size of 22 and 24 bytes in all. A payload may have
// at most 65523 bytes, or the size no longer fits.
RelayBytes relayFrame(uint32_t session, uint32_t packet, uint32_t ack, const RelayBytes& payload)
{
    RelayBytes out;
    const size_t body = 12 + payload.size();
    out.push_back(static_cast<uint8_t>(body));
    out.push_back(static_cast<uint8_t>(body >> 8));
    put32(out, session);
    put32(out, packet);
    put32(out, ack);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// A socket with an ordered write queue (hub thread only).
struct Writer
{
    explicit Writer(asio::io_context& io) : socket(io) {}
    tcp::socket socket;
    std::deque<std::shared_ptr<RelayBytes>> queue;

    // Starts a write only when the queue was empty; otherwise the one in progress goes on to these
    // bytes when it completes.
    static void write(const std::shared_ptr<Writer>& w, RelayBytes bytes)
    {
        w->queue.push_back(std::make_shared<RelayBytes>(std::move(bytes)));
        if (w->queue.size() == 1)
            next(w);
    }
    // The front buffer stays queued until it is written, which keeps its bytes alive and tells
    // write() that the socket is busy. The handler's copy of w keeps the socket alive as well.
    static void next(const std::shared_ptr<Writer>& w)
    {
        asio::async_write(w->socket, asio::buffer(*w->queue.front()), [w](const boost::system::error_code& ec, size_t) {
            // After a failure the remaining buffers are discarded, and the empty queue lets a
            // later write start anew.
            if (ec) {
                w->queue.clear();
                return;
            }
            w->queue.pop_front();
            if (!w->queue.empty())
                next(w);
        });
    }
};

} // namespace

// Holds the buffers of the frame being read; the pending read's handler owns a reference, so they
// outlive the relay's own list.
struct FakeRelay::Connection
{
    std::shared_ptr<Writer> writer;
    RelayBytes header = RelayBytes(2);
    RelayBytes body;
};

// The connection serves only as an identity to find the link again; frames go out through send.
struct FakeRelayHub::Link
{
    std::shared_ptr<void> connection;
    std::function<void(const RelayBytes&)> send;
};

// One game connection shared by the relays that opened the same session id. Used on the hub thread
// only, so it needs no lock.
struct FakeRelayHub::Session
{
    uint32_t id = 0;
    std::shared_ptr<Writer> game;
    std::vector<Link> links;
    // The next packet number due for the game. It starts at 1, as packet 0 opens a session.
    uint32_t nextFromClient = 1;
    // Packets that arrived before their turn, sorted by number.
    std::map<uint32_t, RelayBytes> ahead;
    uint32_t nextToClient = 1;
    std::vector<RelayBytes> sentToClient; // by packet id - 1, resent to a relay that joins
    RelayBytes gameBuffer;
    std::array<uint8_t, 4096> readBuffer{};
};

// ---- relay ----

FakeRelay::FakeRelay(FakeRelayHub& hub) : m_hub(hub), m_acceptor(hub.io())
{
    const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), 0);
    m_acceptor.open(endpoint.protocol());
    m_acceptor.bind(endpoint);
    m_acceptor.listen();
    m_port = m_acceptor.local_endpoint().port();
    // The acceptor's handlers run on the hub thread, so the first accept starts there too. The hub
    // must outlive its relays, since kill also runs on it.
    m_hub.runOnHub([this] { accept(); });
}

FakeRelay::~FakeRelay()
{
    kill();
}

void FakeRelay::accept()
{
    // The handler holds its own reference to the flag, so it can tell that the relay was killed
    // without touching the relay.
    m_acceptor.async_accept([this, alive = m_alive](const boost::system::error_code& ec, tcp::socket socket) {
        if (ec || !*alive)
            return;
        auto connection = std::make_shared<Connection>();
        connection->writer = std::make_shared<Writer>(m_hub.io());
        connection->writer->socket = std::move(socket);
        {
            std::lock_guard lock(m_mutex);
            m_connections.push_back(connection);
        }
        read(connection);
        accept();
    });
}

// Reads the 2-byte size, then that many bytes, acts on the frame and starts over. One read is
// pending per connection, so the buffers can be reused.
void FakeRelay::read(const std::shared_ptr<Connection>& c)
{
    // Taken out of the relay in advance: after a kill the handler may still need drop, when this
    // object may be gone.
    FakeRelayHub* hub = &m_hub;
    asio::async_read(c->writer->socket, asio::buffer(c->header), [this, hub, c, alive = m_alive](const boost::system::error_code& ec, size_t) {
        if (ec || !*alive)
            return hub->drop(c);
        const size_t size = c->header[0] | (c->header[1] << 8);
        c->body.assign(size, 0);
        asio::async_read(c->writer->socket, asio::buffer(c->body), [this, hub, c, alive](const boost::system::error_code& ec, size_t) {
            if (ec || !*alive)
                return hub->drop(c);
            RelayBytes frame = c->header;
            frame.insert(frame.end(), c->body.begin(), c->body.end());
            {
                // Recorded before it is interpreted, so frames too short for the 12-byte header
                // show up in frames() too.
                std::lock_guard lock(m_mutex);
                m_frames.push_back(frame);
            }
            const uint8_t* b = c->body.data();
            if (c->body.size() >= 12) {
                const uint32_t session = u32(b), packet = u32(b + 4), ack = u32(b + 8);
                auto writer = c->writer;
                // Session 0 is a ping, answered with an empty frame of the same session: 14 bytes,
                // size field included.
                if (session == 0) {
                    if (m_answerPings)
                        Writer::write(writer, relayFrame(0, 0, 0, {}));
                } else if (packet == 0xFFFFFFFF) {
                    m_hub.end(session, c);
                } else if (packet == 0) {
                    // In an opening frame the third number is the game port instead of an
                    // acknowledgement; 0 selects the hub's own.
                    m_hub.open(session, static_cast<uint16_t>(ack), c, [writer](const RelayBytes& bytes) { Writer::write(writer, bytes); });
                } else {
                    m_hub.data(session, packet, RelayBytes(c->body.begin() + 12, c->body.end()));
                }
            }
            read(c);
        });
    });
}

std::vector<RelayBytes> FakeRelay::frames()
{
    std::lock_guard lock(m_mutex);
    return m_frames;
}

// Polls a copy of the frames every 2 ms. The condition runs without the lock, so it may call the
// relay's accessors. The check after the deadline means even a zero timeout tests once.
bool FakeRelay::waitForFrames(const std::function<bool(const std::vector<RelayBytes>&)>& condition,
                              std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition(frames()))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition(frames());
}

// Returns when the bytes are queued on each connection, not when they are written. No header is
// added, so a test can send broken frames.
void FakeRelay::sendRaw(const RelayBytes& bytes)
{
    m_hub.runOnHub([this, bytes] {
        std::lock_guard lock(m_mutex);
        for (const auto& c : m_connections)
            Writer::write(c->writer, bytes);
    });
}

// Can run twice, as the destructor calls it again: the second time there is nothing left to close.
void FakeRelay::kill()
{
    m_hub.runOnHub([this] {
        *m_alive = false;
        boost::system::error_code ignored;
        m_acceptor.close(ignored);
        std::vector<std::shared_ptr<Connection>> connections;
        {
            std::lock_guard lock(m_mutex);
            connections.swap(m_connections);
        }
        for (const auto& c : connections) {
            c->writer->socket.close(ignored);
            // Only this relay's links go; the session and its game connection live on for other
            // relays.
            m_hub.drop(c);
        }
    });
}

int FakeRelay::connectionCount()
{
    std::lock_guard lock(m_mutex);
    int open = 0;
    for (const auto& c : m_connections)
        open += c->writer->socket.is_open() ? 1 : 0;
    return open;
}

// ---- hub ----

FakeRelayHub::FakeRelayHub(uint16_t gamePort) : m_gamePort(gamePort), m_work(m_io.get_executor())
{
    m_thread = std::thread([this] { m_io.run(); });
}

FakeRelayHub::~FakeRelayHub()
{
    // Game sockets belong to the hub thread, so they are closed there, before the loop is stopped.
    runOnHub([this] {
        boost::system::error_code ignored;
        for (auto& [id, session] : m_sessions)
            session->game->socket.close(ignored);
        m_sessions.clear();
    });
    m_work.reset();
    // Makes run() return even if operations are still pending.
    m_io.stop();
    m_thread.join();
}

void FakeRelayHub::runOnHub(const std::function<void()>& f)
{
    // On the hub thread itself, posting and waiting would block the only thread that could run f.
    if (std::this_thread::get_id() == m_thread.get_id()) {
        f();
        return;
    }
    std::promise<void> done;
    // Capturing by reference works because the caller's frame stays until done is set.
    asio::post(m_io, [&] {
        f();
        done.set_value();
    });
    done.get_future().wait();
}

// The first relay to open a session connects it to the game; later ones join that connection, and
// the port they name is not used.
void FakeRelayHub::open(uint32_t sessionId, uint16_t port, const std::shared_ptr<void>& connection,
                        const std::function<void(const RelayBytes&)>& send)
{
    auto& session = m_sessions[sessionId];
    if (!session) {
        session = std::make_shared<Session>();
        session->id = sessionId;
        session->game = std::make_shared<Writer>(m_io);
        boost::system::error_code ec;
        session->game->socket.connect({asio::ip::make_address_v4("127.0.0.1"), port ? port : m_gamePort}, ec);
        readGame(session);
    }
    // The link is added and the backlog sent in one handler, so no new game frame can slip in
    // between and break the order.
    session->links.push_back({connection, send});
    // A relay that joins late catches up on everything the game sent so far.
    for (const auto& frame : session->sentToClient)
        send(frame);
}

// Passes the client's frames to the game once and in order, though several relays may deliver
// copies. If 2 comes first it waits; 1 then releases both and the next due is 3, so a second copy
// of 2 is ignored.
void FakeRelayHub::data(uint32_t sessionId, uint32_t packetId, const RelayBytes& gameFrame)
{
    const auto it = m_sessions.find(sessionId);
    if (it == m_sessions.end())
        return;
    Session& s = *it->second;
    if (packetId < s.nextFromClient || s.ahead.count(packetId))
        return;
    s.ahead[packetId] = gameFrame;
    while (!s.ahead.empty() && s.ahead.begin()->first == s.nextFromClient) {
        Writer::write(s.game, s.ahead.begin()->second);
        s.ahead.erase(s.ahead.begin());
        ++s.nextFromClient;
    }
}

// Leaves the game connection open, even when this was the last link, so another relay can still
// join.
void FakeRelayHub::end(uint32_t sessionId, const std::shared_ptr<void>& connection)
{
    const auto it = m_sessions.find(sessionId);
    if (it == m_sessions.end())
        return;
    std::erase_if(it->second->links, [&](const Link& l) { return l.connection == connection; });
}

// Goes through every session, since one connection may have opened several.
void FakeRelayHub::drop(const std::shared_ptr<void>& connection)
{
    for (auto& [id, session] : m_sessions)
        std::erase_if(session->links, [&](const Link& l) { return l.connection == connection; });
}

void FakeRelayHub::readGame(const std::shared_ptr<Session>& s)
{
    s->game->socket.async_read_some(asio::buffer(s->readBuffer), [this, s](const boost::system::error_code& ec, size_t n) {
        if (ec)
            return;
        // TCP keeps no frame boundaries, so a read may end inside a frame or hold several.
        s->gameBuffer.insert(s->gameBuffer.end(), s->readBuffer.begin(), s->readBuffer.begin() + n);
        // Whole game frames only: each becomes one numbered data frame.
        while (s->gameBuffer.size() >= 2) {
            const size_t length = s->gameBuffer[0] | (s->gameBuffer[1] << 8);
            // With a length of 5 a frame takes 7 bytes; with only 6 here, the loop waits for the
            // next read.
            if (s->gameBuffer.size() < 2 + length)
                break;
            const RelayBytes payload(s->gameBuffer.begin(), s->gameBuffer.begin() + 2 + length);
            s->gameBuffer.erase(s->gameBuffer.begin(), s->gameBuffer.begin() + 2 + length);
            // The acknowledgement is the last packet passed on in order: with 3 due next it is 2.
            // The payload keeps its own size field.
            const RelayBytes frame = relayFrame(s->id, s->nextToClient++, s->nextFromClient - 1, payload);
            // Kept even when no link is open, so a relay that opens the session later still gets
            // it, with the numbers it was first given.
            s->sentToClient.push_back(frame);
            for (const auto& link : s->links)
                link.send(frame);
        }
        readGame(s);
    });
}
