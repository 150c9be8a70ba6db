// The fake game server and its own writer and reader of game frames.
#include "support/fakegameserver.h"

#include <cstring>
#include <future>
#include <stdexcept>

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <zlib.h>

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// Top bit of the 4-byte field in Sequence mode, which leaves the lower 31 bits for the number
// itself.
constexpr uint32_t kCompressedFlag = 0x80000000u;

// Low byte first, whatever the host's byte order: 0x1234 becomes 34 12.
void putU16(Bytes& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void putU32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint16_t getU16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }
// Each byte is widened to 32 bits before its shift, since at[3] << 24 on a plain int could run
// into the sign bit.
uint32_t getU32(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
           (static_cast<uint32_t>(at[3]) << 24);
}

} // namespace

// ---- FrameCodec ----

struct FrameCodec::Deflater
{
    // The negative window size selects raw deflate with a 32 KB window, so no zlib header or
    // trailer surrounds the output.
    Deflater()
    {
        if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("deflateInit2 failed");
    }
    ~Deflater() { deflateEnd(&stream); }

    // Compresses all of data in a single deflate call. The z_stream lives on between calls, so
    // what an earlier call left in its window carries over unless the caller resets it.
    Bytes run(const Bytes& data, int flush)
    {
        // Room for data that does not shrink, and for the few bytes a flush adds even when the
        // input is tiny.
        Bytes out(data.size() * 2 + 64);
        stream.next_in = const_cast<uint8_t*>(data.data());
        stream.avail_in = static_cast<uInt>(data.size());
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        const int result = deflate(&stream, flush);
        if (result != Z_OK && result != Z_STREAM_END)
            throw std::runtime_error("deflate failed");
        // avail_out is what deflate left unused: 10 bytes in gives an 84-byte buffer, and 70 left
        // over means 14 were written.
        out.resize(out.size() - stream.avail_out);
        return out;
    }

    z_stream stream{};
};

// The deflater is made even for uncompressed options, because setOptions may turn compression on
// later.
FrameCodec::FrameCodec(const FrameOptions& options) : m_options(options), m_deflater(std::make_unique<Deflater>()) {}
// Defaulted here, where Deflater is a complete type, as its unique_ptr needs for deletion.
FrameCodec::~FrameCodec() = default;

// Enciphers in place, each 8-byte block on its own. A tail shorter than 8 bytes stays as it is, so
// encode pads before calling.
void FrameCodec::xteaEncrypt(uint8_t* data, size_t size, const std::array<uint32_t, 4>& k)
{
    for (size_t at = 0; at + 8 <= size; at += 8) {
        uint32_t v0 = getU32(data + at), v1 = getU32(data + at + 4), sum = 0;
        for (int i = 0; i < 32; ++i) {
            v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + k[sum & 3]);
            sum += 0x9E3779B9;
            v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + k[(sum >> 11) & 3]);
        }
        Bytes block;
        putU32(block, v0);
        putU32(block, v1);
        std::memcpy(data + at, block.data(), 8);
    }
}

// Runs the rounds of xteaEncrypt backwards: v1 is undone before v0, and sum steps down to 0.
void FrameCodec::xteaDecrypt(uint8_t* data, size_t size, const std::array<uint32_t, 4>& k)
{
    for (size_t at = 0; at + 8 <= size; at += 8) {
        // The sum that 32 encryption rounds end on: 32 * 0x9E3779B9 cut to 32 bits.
        uint32_t v0 = getU32(data + at), v1 = getU32(data + at + 4), sum = 0xC6EF3720;
        for (int i = 0; i < 32; ++i) {
            v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + k[(sum >> 11) & 3]);
            sum -= 0x9E3779B9;
            v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + k[sum & 3]);
        }
        Bytes block;
        putU32(block, v0);
        putU32(block, v1);
        std::memcpy(data + at, block.data(), 8);
    }
}

// The inner zlib call yields the start value 1, which is also the result for empty data. The ::
// picks zlib's function over this method.
uint32_t FrameCodec::adler32(const uint8_t* data, size_t size)
{
    return static_cast<uint32_t>(::adler32(::adler32(0L, Z_NULL, 0), data, static_cast<uInt>(size)));
}

// Uses a deflater of its own, so a codec's running stream is not disturbed.
Bytes FrameCodec::deflateRaw(const Bytes& data)
{
    Deflater deflater;
    return deflater.run(data, Z_FINISH);
}

Bytes FrameCodec::compress(const Bytes& body)
{
    if (m_options.compression == FrameOptions::PerMessage) {
        Bytes out = m_deflater->run(body, Z_FINISH);
        // Z_FINISH ended the stream, so the next message needs a fresh one that refers to nothing
        // sent before.
        deflateReset(&m_deflater->stream);
        return out;
    }
    // A sync flush brings out all the input up to a byte boundary but keeps the window, so later
    // frames may refer back to earlier ones. Frames must therefore be inflated in the order they
    // were encoded.
    Bytes out = m_deflater->run(body, Z_SYNC_FLUSH);
    // The sender leaves the sync-flush trailer off; the receiver puts it back.
    if (out.size() >= 4 && out[out.size() - 4] == 0 && out[out.size() - 3] == 0 && out[out.size() - 2] == 0xFF &&
        out[out.size() - 1] == 0xFF)
        out.resize(out.size() - 4);
    return out;
}

// Builds a frame from the inside out: compress, pad, encipher, then the integrity field, and the
// size in front. decode peels the layers in reverse but never inflates, so a compressed body comes
// back still compressed.
Bytes FrameCodec::encode(const Bytes& body)
{
    const bool compressed = m_options.compression != FrameOptions::Uncompressed;
    const Bytes payload = compressed ? compress(body) : body;

    Bytes inner;
    if (m_options.newFraming) {
        // Makes count byte, payload and padding a multiple of 8: 5 bytes get 2 of padding (1 + 5 +
        // 2 = 8), 7 get none, and 8 get 7 (16 in all).
        const uint8_t padding = static_cast<uint8_t>(7 - payload.size() % 8);
        inner.push_back(padding);
        inner.insert(inner.end(), payload.begin(), payload.end());
        inner.insert(inner.end(), padding, 0);
    } else if (m_options.xtea) {
        // The true length goes in front so the reader can tell payload from fill: 5 bytes become 2
        // + 5 and one zero.
        putU16(inner, static_cast<uint16_t>(payload.size()));
        inner.insert(inner.end(), payload.begin(), payload.end());
        while (inner.size() % 8 != 0)
            inner.push_back(0);
    } else {
        inner = payload;
    }
    if (m_options.xtea)
        xteaEncrypt(inner.data(), inner.size(), m_options.key);

    Bytes field;
    // The first frame carries 0. With compression, the second carries 0x80000001, sent as 01 00 00
    // 80.
    if (m_options.integrity == FrameOptions::Sequence)
        putU32(field, m_sequence++ | (compressed ? kCompressedFlag : 0));
    else if (m_options.integrity == FrameOptions::Checksum)
        putU32(field, adler32(inner.data(), inner.size()));

    const size_t after = field.size() + inner.size();
    Bytes frame;
    // New framing counts 8-byte blocks and leaves out the 4-byte field, so it needs Checksum or
    // Sequence integrity. A 5-byte payload gives 8 inner bytes, after = 12 and a size of 1; the
    // old framing would write the byte count.
    putU16(frame, static_cast<uint16_t>(m_options.newFraming ? (after - 4) / 8 : after));
    frame.insert(frame.end(), field.begin(), field.end());
    frame.insert(frame.end(), inner.begin(), inner.end());
    return frame;
}

std::optional<FrameCodec::Decoded> FrameCodec::decode(Bytes& stream)
{
    if (stream.size() < 2)
        return std::nullopt;
    const uint16_t length = getU16(stream.data());
    // The inverse of encode's size: 1 block in new framing means 12 bytes after the size field.
    const size_t after = m_options.newFraming ? size_t(length) * 8 + 4 : length;
    // The stream is left untouched, so the caller can append more bytes and try again.
    if (stream.size() < 2 + after)
        return std::nullopt;
    Bytes frame(stream.begin() + 2, stream.begin() + 2 + static_cast<std::ptrdiff_t>(after));
    // The frame leaves the stream before it is checked, so one that throws below is already
    // consumed.
    stream.erase(stream.begin(), stream.begin() + 2 + static_cast<std::ptrdiff_t>(after));

    Decoded decoded;
    size_t at = 0;
    if (m_options.integrity != FrameOptions::None) {
        if (frame.size() < 4)
            throw std::runtime_error("frame shorter than its checksum");
        // In Sequence mode the number is handed back unchecked, compressed flag included;
        // comparing it is up to the caller.
        decoded.field = getU32(frame.data());
        at = 4;
        if (m_options.integrity == FrameOptions::Checksum &&
            decoded.field != adler32(frame.data() + 4, frame.size() - 4))
            throw std::runtime_error("bad checksum");
    }
    Bytes rest(frame.begin() + static_cast<std::ptrdiff_t>(at), frame.end());
    if (m_options.xtea) {
        if (rest.size() % 8 != 0)
            throw std::runtime_error("enciphered size not a multiple of 8");
        xteaDecrypt(rest.data(), rest.size(), m_options.key);
    }
    if (m_options.newFraming) {
        // The empty test comes first because rest[0] is read next. The count byte and the padding
        // must both fit.
        if (rest.empty() || size_t(rest[0]) + 1 > rest.size())
            throw std::runtime_error("bad padding count");
        // With 8 bytes and a count of 2, the body is the 5 bytes in between.
        decoded.body.assign(rest.begin() + 1, rest.end() - rest[0]);
    } else if (m_options.xtea) {
        if (rest.size() < 2 || size_t(getU16(rest.data())) + 2 > rest.size())
            throw std::runtime_error("bad inner length");
        decoded.body.assign(rest.begin() + 2, rest.begin() + 2 + getU16(rest.data()));
    } else {
        decoded.body = std::move(rest);
    }
    return decoded;
}

// ---- FakeGameServer ----

FakeGameServer::FakeGameServer() : m_work(asio::make_work_guard(m_io)), m_acceptor(m_io)
{
    // Port 0 lets the system pick a free port, which is read back below once bound.
    const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), 0);
    m_acceptor.open(endpoint.protocol());
    m_acceptor.bind(endpoint);
    m_acceptor.listen();
    m_port = m_acceptor.local_endpoint().port();
    startAccept();
    // Started last, when the members its handlers use are ready and an accept is already pending.
    m_thread = std::thread([this] { m_io.run(); });
}

FakeGameServer::~FakeGameServer()
{
    // Sockets are touched on the I/O thread only, so closing is posted there rather than done
    // here.
    asio::post(m_io, [this] {
        boost::system::error_code ignored;
        m_acceptor.close(ignored);
        if (m_client)
            m_client->close(ignored);
        m_client.reset();
    });
    // Closing cancels every pending operation, so run() returns once the work guard is gone.
    m_work.reset();
    m_thread.join();
}

void FakeGameServer::startAccept()
{
    auto socket = std::make_shared<tcp::socket>(m_io);
    m_acceptor.async_accept(*socket, [this, socket](const boost::system::error_code& error) {
        if (error)
            return;
        // One client at a time: a newcomer closes the connection before it.
        if (m_client) {
            boost::system::error_code ignored;
            m_client->close(ignored);
        }
        m_client = socket;
        m_writing = false;
        {
            std::lock_guard lock(m_mutex);
            ++m_accepted;
            m_peerClosed = false;
        }
        m_changed.notify_all();
        startRead();
        // Sends what was queued before anyone connected.
        flushPending();
        startAccept();
    });
}

void FakeGameServer::startRead()
{
    auto socket = m_client;
    socket->async_read_some(asio::buffer(m_readBuffer), [this, socket](const boost::system::error_code& error, size_t n) {
        // A read of a replaced or dropped client may still complete; its bytes and its end must
        // not count for the current one.
        if (socket != m_client)
            return;
        if (error) {
            // The end of the stream: every byte the client wrote before closing has been kept.
            if (error == asio::error::eof) {
                std::lock_guard lock(m_mutex);
                m_peerClosed = true;
            }
            m_changed.notify_all();
            return;
        }
        {
            std::lock_guard lock(m_mutex);
            // Never cleared when a new client comes, so bytes and read sizes add up over all
            // connections.
            m_received.insert(m_received.end(), m_readBuffer.begin(), m_readBuffer.begin() + static_cast<std::ptrdiff_t>(n));
            m_readSizes.push_back(n);
        }
        m_changed.notify_all();
        startRead();
    });
}

// Runs on the I/O thread only and starts at most one write. The completion calls it again, so
// buffers go out whole and in the order of send.
void FakeGameServer::flushPending()
{
    if (!m_client || m_writing)
        return;
    std::shared_ptr<Bytes> data;
    {
        std::lock_guard lock(m_mutex);
        if (m_pending.empty())
            return;
        // The completion handler shares ownership, as the bytes must outlive the asynchronous
        // write.
        data = std::make_shared<Bytes>(std::move(m_pending.front()));
        m_pending.erase(m_pending.begin());
    }
    m_writing = true;
    asio::async_write(*m_client, asio::buffer(*data), [this, data](const boost::system::error_code& error, size_t) {
        {
            std::lock_guard lock(m_mutex);
            // Counted off on failure as well: a failed buffer is not sent again, while those still
            // in m_pending wait for a later flush.
            m_queuedBytes -= data->size();
        }
        m_writing = false;
        if (!error)
            flushPending();
    });
}

void FakeGameServer::send(const Bytes& bytes)
{
    {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(bytes);
        m_queuedBytes += bytes.size();
    }
    asio::post(m_io, [this] { flushPending(); });
}

// Blocks until the I/O thread has closed the socket, so it must not be called from that thread.
// Buffers still in m_pending are kept for the next client.
void FakeGameServer::dropClient()
{
    std::promise<void> done;
    asio::post(m_io, [this, &done] {
        if (m_client) {
            boost::system::error_code ignored;
            m_client->shutdown(tcp::socket::shutdown_both, ignored);
            m_client->close(ignored);
            m_client.reset();
        }
        done.set_value();
    });
    done.get_future().wait();
}

size_t FakeGameServer::queuedBytes()
{
    std::lock_guard lock(m_mutex);
    return m_queuedBytes;
}

// True from the first accepted client on, and still true after that client has gone.
bool FakeGameServer::hasClient()
{
    std::lock_guard lock(m_mutex);
    return m_accepted > 0;
}

bool FakeGameServer::peerClosed()
{
    std::lock_guard lock(m_mutex);
    return m_peerClosed;
}

int FakeGameServer::acceptedCount()
{
    std::lock_guard lock(m_mutex);
    return m_accepted;
}

Bytes FakeGameServer::received()
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

std::vector<size_t> FakeGameServer::readSizes()
{
    std::lock_guard lock(m_mutex);
    return m_readSizes;
}

// Tests the condition before the first wait, so bytes already there count, and returns its last
// result on timeout. It runs with m_mutex held, so it must not call accessors such as received(),
// which lock the same mutex.
bool FakeGameServer::waitUntil(const std::function<bool(const Bytes&)>& condition, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return condition(m_received); });
}
