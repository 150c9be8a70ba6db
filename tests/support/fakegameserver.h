// A game server for tests on 127.0.0.1 (port 0): it accepts one client at a time on a thread of its own,
// keeps every byte it receives, and sends bytes or frames that it builds with its own wire writer,
// independent of the client's message buffers and framing.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/executor_work_guard.hpp>

using Bytes = std::vector<uint8_t>;

// The server half of the game framing: frames it sends to the client and frames it reads from it.
struct FrameOptions
{
    enum Integrity : uint8_t
    {
        None,
        Checksum,
        Sequence,
    };
    enum Compression : uint8_t
    {
        Uncompressed,
        // Each frame one complete raw deflate stream.
        PerMessage,
        // One stream for the whole connection, each frame ending in a sync flush (trailer dropped).
        Continuous,
    };

    bool newFraming = false;
    Integrity integrity = None;
    bool xtea = false;
    std::array<uint32_t, 4> key{};
    Compression compression = Uncompressed;
};

// Owned by one test thread.
class FrameCodec
{
public:
    explicit FrameCodec(const FrameOptions& options);
    ~FrameCodec();
    FrameCodec(const FrameCodec&) = delete;
    FrameCodec& operator=(const FrameCodec&) = delete;

    // Takes effect from the next frame; the sequence counter goes on.
    void setOptions(const FrameOptions& options) { m_options = options; }

    // A server-to-client frame carrying the body.
    Bytes encode(const Bytes& body);
    // Takes one whole client-to-server frame from the front of the stream and returns its body, with the
    // sequence number or checksum it carried; nothing while the frame is incomplete. Throws
    // std::runtime_error for a frame that does not decode.
    struct Decoded
    {
        Bytes body;
        uint32_t field = 0;
    };
    std::optional<Decoded> decode(Bytes& stream);

    // Plain reference XTEA, written from the cipher's definition.
    static void xteaEncrypt(uint8_t* data, size_t size, const std::array<uint32_t, 4>& key);
    static void xteaDecrypt(uint8_t* data, size_t size, const std::array<uint32_t, 4>& key);
    static uint32_t adler32(const uint8_t* data, size_t size);
    // One complete raw deflate stream.
    static Bytes deflateRaw(const Bytes& data);
    // A connection's second sequenced frame (sequence number 1) with the compressed flag, whose bytes
    // are no deflate block.
    static inline const Bytes kCorruptSecondDeflateFrame{8, 0, 1, 0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0xFF};
    // A stream of the connection's deflate frames: one good one, that corrupt one, then `goodBehind`
    // good ones ("move" and their number) that a reader must not take.
    Bytes encodeCorruptDeflateStream(int goodBehind)
    {
        Bytes stream = encode({'f', 'i', 'r', 's', 't'});
        stream.insert(stream.end(), kCorruptSecondDeflateFrame.begin(), kCorruptSecondDeflateFrame.end());
        for (int i = 0; i < goodBehind; ++i) {
            const Bytes frame = encode({'m', 'o', 'v', 'e', static_cast<uint8_t>(i)});
            stream.insert(stream.end(), frame.begin(), frame.end());
        }
        return stream;
    }

private:
    Bytes compress(const Bytes& body);

    FrameOptions m_options;
    uint32_t m_sequence = 0;
    struct Deflater;
    std::unique_ptr<Deflater> m_deflater;
};

// The listener runs on its own thread; the accessors are safe from the test thread.
class FakeGameServer
{
public:
    FakeGameServer();
    ~FakeGameServer();
    FakeGameServer(const FakeGameServer&) = delete;
    FakeGameServer& operator=(const FakeGameServer&) = delete;

    uint16_t port() const { return m_port; }

    // Queues raw bytes for the current client (sent once one is connected).
    void send(const Bytes& bytes);
    // Bytes queued by send and not yet written to the socket whole: a server that streams keeps it
    // small, so that it never sends faster than the client reads.
    size_t queuedBytes();
    // Closes the current client's socket and waits for the next one.
    void dropClient();

    bool hasClient();
    // The current client closed its end; what it sent before is all in received().
    bool peerClosed();
    int acceptedCount();
    Bytes received();
    // Sizes of each completed read, so a test can see how the client's writes arrived.
    std::vector<size_t> readSizes();
    // Waits until the condition holds (checked under the lock as bytes arrive) or the time is up.
    bool waitUntil(const std::function<bool(const Bytes& received)>& condition,
                   std::chrono::milliseconds timeout = std::chrono::seconds(5));

private:
    void startAccept();
    void startRead();
    void flushPending();

    boost::asio::io_context m_io;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> m_work;
    boost::asio::ip::tcp::acceptor m_acceptor;
    std::shared_ptr<boost::asio::ip::tcp::socket> m_client;
    std::array<uint8_t, 65536> m_readBuffer{};
    uint16_t m_port = 0;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    Bytes m_received;
    std::vector<size_t> m_readSizes;
    std::vector<Bytes> m_pending;
    size_t m_queuedBytes = 0;
    bool m_writing = false;
    int m_accepted = 0;
    bool m_peerClosed = false;

    std::thread m_thread;
};
