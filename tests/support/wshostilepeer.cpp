// The misbehaving websocket peer: Beast does the hand-over, the behaviours then work on the raw
// connection so they can send and read what a well-behaved stream never would.
#include "support/wshostilepeer.h"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Bytes = std::vector<uint8_t>;

// A frame header as a server sends it (never masked).
Bytes frameHeader(uint8_t firstByte, uint64_t length)
{
    // The length takes the shortest of three forms, high byte first. 100 fits the second byte
    // itself; 4096 becomes 126, 0x10, 0x00; 17 MiB (0x1100000) becomes 127 and the eight bytes 00
    // 00 00 00 01 10 00 00.
    Bytes header{firstByte};
    if (length < 126) {
        header.push_back(static_cast<uint8_t>(length));
    } else if (length <= 0xffff) {
        header.push_back(126);
        header.push_back(static_cast<uint8_t>(length >> 8));
        header.push_back(static_cast<uint8_t>(length));
    } else {
        header.push_back(127);
        for (int shift = 56; shift >= 0; shift -= 8)
            header.push_back(static_cast<uint8_t>(length >> shift));
    }
    return header;
}

// Blocks until all size bytes are there. A connection that ends partway gives false, and data is
// then only partly filled.
bool readExactly(tcp::socket& socket, uint8_t* data, size_t size)
{
    beast::error_code ec;
    asio::read(socket, asio::buffer(data, size), ec);
    return !ec;
}

bool writeAll(tcp::socket& socket, const Bytes& bytes)
{
    beast::error_code ec;
    asio::write(socket, asio::buffer(bytes), ec);
    return !ec;
}

void readUntilGone(tcp::socket& socket)
{
    std::array<uint8_t, 65536> sink{};
    beast::error_code ec;
    while (!ec)
        socket.read_some(asio::buffer(sink), ec);
}

} // namespace

struct WsHostilePeer::Impl
{
    Behaviour behaviour;
    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::thread acceptThread;
    mutable std::mutex mutex;
    bool stopping = false;
    // Descriptors of the connections being served, so that stop can wake their threads from
    // outside. Guarded by the mutex, as are stopping, connections and frames.
    std::vector<int> liveHandles;
    std::vector<std::thread> connections;
    std::vector<Frame> frames;

    bool isStopping() const
    {
        const std::lock_guard lock(mutex);
        return stopping;
    }

    void acceptLoop()
    {
        for (;;) {
            tcp::socket socket(io);
            beast::error_code ec;
            acceptor.accept(socket, ec);
            if (ec)
                return;
            // One lock covers the check and the registration. A connection is thus either listed
            // before stop walks the list, or finds stopping set and is closed unserved.
            const std::lock_guard lock(mutex);
            if (stopping)
                return;
            liveHandles.push_back(socket.native_handle());
            connections.emplace_back([this, socket = std::move(socket)]() mutable { connection(std::move(socket)); });
        }
    }

    void connection(tcp::socket socket)
    {
        // Taken before the move, which leaves the socket without its descriptor.
        const int handle = socket.native_handle();
        websocket::stream<tcp::socket> ws(std::move(socket));
        beast::error_code ec;
        ws.accept(ec);
        if (!ec)
            behave(ws.next_layer());
        // Off the list before the socket closes, so stop never shuts down a reused descriptor.
        const std::lock_guard lock(mutex);
        std::erase(liveHandles, handle);
    }

    void behave(tcp::socket& raw)
    {
        switch (behaviour) {
        case Behaviour::NeverReads:
            while (!isStopping())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return;
        case Behaviour::ClosesMidFrame: {
            // Announces 4096 bytes but sends 100, so the client is still waiting for 3996 when the
            // connection drops.
            Bytes bytes = frameHeader(0x81, 4096);
            bytes.resize(bytes.size() + 100, 'x');
            writeAll(raw, bytes);
            beast::error_code ignored;
            raw.shutdown(tcp::socket::shutdown_both, ignored);
            return;
        }
        case Behaviour::SendsOversized: {
            // Only 1024 bytes follow the announced 17 MiB: the client has to react to the header
            // alone.
            Bytes bytes = frameHeader(0x81, 17u * 1024 * 1024);
            bytes.resize(bytes.size() + 1024, 'x');
            // Then like a real server: the client's close frame is answered.
            if (writeAll(raw, bytes))
                recordFrames(raw);
            return;
        }
        case Behaviour::FloodsPings:
            floodPings(raw);
            return;
        case Behaviour::RecordsFrames:
            recordFrames(raw);
            return;
        }
    }

    void floodPings(tcp::socket& raw)
    {
        // Reads on a thread of its own, so the client's pongs and its close frame never stall it.
        std::thread reader([&raw] { readUntilGone(raw); });
        // An empty ping is two bytes, so one write of this batch sends 512 pings in 1024 bytes.
        Bytes batch;
        for (int i = 0; i < 512; ++i) {
            const Bytes ping = frameHeader(0x89, 0);
            batch.insert(batch.end(), ping.begin(), ping.end());
        }
        // Ends when stop is called or a write fails because the connection is gone.
        while (!isStopping() && writeAll(raw, batch)) {
        }
        beast::error_code ignored;
        // Ends the reader's blocking read; without it the join could wait for as long as the
        // client stays connected.
        raw.shutdown(tcp::socket::shutdown_both, ignored);
        reader.join();
    }

    void recordFrames(tcp::socket& raw)
    {
        std::array<uint8_t, 65536> payload{};
        for (;;) {
            uint8_t head[2];
            if (!readExactly(raw, head, 2))
                return;
            Frame frame;
            frame.opcode = head[0] & 0x0f;
            frame.fin = (head[0] & 0x80) != 0;
            frame.length = head[1] & 0x7f;
            if (frame.length >= 126) {
                uint8_t extended[8];
                // The marker 126 means two more length bytes and 127 means eight, high byte first:
                // 0x01 0x00 gives 256.
                const size_t size = frame.length == 126 ? 2 : 8;
                if (!readExactly(raw, extended, size))
                    return;
                frame.length = 0;
                for (size_t i = 0; i < size; ++i)
                    frame.length = frame.length << 8 | extended[i];
            }
            // The mask is read to stay in step with the stream but is not applied, as the payload
            // is not kept.
            uint8_t mask[4];
            if ((head[1] & 0x80) != 0 && !readExactly(raw, mask, 4))
                return;
            // The payload is read and dropped in pieces of at most 64 KiB, so memory use does not
            // grow with the announced length. 150000 bytes go as 65536, 65536 and 18928.
            for (uint64_t left = frame.length; left > 0;) {
                const size_t chunk = static_cast<size_t>(std::min<uint64_t>(left, payload.size()));
                if (!readExactly(raw, payload.data(), chunk))
                    return;
                left -= chunk;
            }
            {
                // Reached only when the whole payload has arrived; a frame cut short is not
                // recorded.
                const std::lock_guard lock(mutex);
                frames.push_back(frame);
            }
            if (frame.opcode == 8) {
                // A close frame with a two-byte payload, the status 0x03e8, which is 1000 for a
                // normal closure.
                writeAll(raw, Bytes{0x88, 0x02, 0x03, 0xe8});
                beast::error_code ignored;
                raw.shutdown(tcp::socket::shutdown_both, ignored);
                return;
            }
        }
    }
};

WsHostilePeer::WsHostilePeer(Behaviour behaviour) : m_impl(std::make_unique<Impl>())
{
    m_impl->behaviour = behaviour;
    const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    m_impl->acceptor.open(endpoint.protocol());
    m_impl->acceptor.bind(endpoint);
    m_impl->acceptor.listen();
    // Started last, when the behaviour is set and the socket listens, so a client can connect as
    // soon as the constructor returns.
    m_impl->acceptThread = std::thread([impl = m_impl.get()] { impl->acceptLoop(); });
}

WsHostilePeer::~WsHostilePeer()
{
    stop();
}

void WsHostilePeer::stop()
{
    // A second call, such as the destructor's after an explicit stop, finds the thread already
    // joined and returns.
    if (!m_impl->acceptThread.joinable())
        return;
    std::vector<std::thread> connections;
    {
        const std::lock_guard lock(m_impl->mutex);
        m_impl->stopping = true;
        // Shutting a blocking socket down wakes its accept, read or write with an error.
        ::shutdown(m_impl->acceptor.native_handle(), SHUT_RDWR);
        // Shut down but not closed: each descriptor still belongs to the socket of its
        // connection's thread.
        for (const int handle : m_impl->liveHandles)
            ::shutdown(handle, SHUT_RDWR);
    }
    // Joined first, because only this thread adds connections; afterwards the list is final.
    m_impl->acceptThread.join();
    {
        const std::lock_guard lock(m_impl->mutex);
        // Moved out under the lock and joined without it, since each connection takes the mutex as
        // it ends and would otherwise wait for this thread forever.
        connections.swap(m_impl->connections);
    }
    for (auto& connection : connections)
        connection.join();
}

std::string WsHostilePeer::url() const
{
    return "ws://127.0.0.1:" + std::to_string(m_impl->acceptor.local_endpoint().port()) + "/hostile";
}

std::vector<WsHostilePeer::Frame> WsHostilePeer::frames() const
{
    const std::lock_guard lock(m_impl->mutex);
    return m_impl->frames;
}
