// Protocol framing: the wire vectors of both header layouts, the exchange with a fake game server under
// every option set, the rejection of malformed frames, inflate modes and the relay route.
#include <gtest/gtest.h>

#include <boost/asio/error.hpp>
#include <zlib.h>

#include "clientversionscope.h"
#include "net/scriptevents.h"
#include "net/xtea.h"
#include "netpoll.h"
#include "testprotocol.h"

namespace {

using namespace std::chrono_literals;

// Checks the framing in both directions: what a protocol puts on the wire, and what it makes of
// frames from a relay or a fake server. Frames are built and opened by FrameCodec, a second
// implementation, so that an error in the protocol is not mirrored in the check. The client
// version picks the layout: up to 1404 the length field counts bytes, from 1405 on it counts
// blocks of 8 behind a four-byte field. Relay tests use a capturing route and need no socket,
// while the others connect to a server on 127.0.0.1. Both depend on polling to move completions
// along. This key serves both ends wherever XTEA is on.
constexpr std::array<uint32_t, 4> kKey{0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210};

// The wire is little-endian: u16(12) is 0C 00, and u32(0x80000000) is 00 00 00 80.
Bytes u16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
Bytes u32(uint32_t v)
{
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}
Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Without a count the slice runs to the end. Nothing is checked, so the range must lie inside b;
// callers assert the frame's size first.
Bytes slice(const Bytes& b, size_t from, size_t count = SIZE_MAX)
{
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from),
                 count == SIZE_MAX ? b.end() : b.begin() + static_cast<std::ptrdiff_t>(from + count));
}
// Works on its own copy, so the captured frame stays enciphered and can still be delivered
// afterwards.
Bytes decipher(Bytes data)
{
    FrameCodec::xteaDecrypt(data.data(), data.size(), kKey);
    return data;
}

// What a game protocol does on connecting: switches the frame options on, then starts reading.
void switchOnAndRead(TestProtocol& p, FrameOptions::Integrity integrity, bool xtea)
{
    // Sequence switches on both the checksum and the sequence numbers, as the sequence number
    // takes the place of the checksum in the same four-byte field. None leaves that field out.
    if (integrity != FrameOptions::None)
        p.enableChecksum();
    if (integrity == FrameOptions::Sequence)
        p.enabledSequencedPackets();
    if (xtea) {
        p.setXteaKey(kKey[0], kKey[1], kKey[2], kKey[3]);
        p.enableXteaEncryption();
    }
    // Reading comes last: a frame that arrived before the options were set would be read by the
    // wrong rules.
    p.recv();
}

// ---- the cipher itself ----

TEST(Xtea, MatchesThePublishedVectorAndTheReferenceCipher)
{
    // Key 000102..0F and plain text 41424344 45464748 give 497DF3D0 72612CB5, as 32-bit words.
    const stdext::XteaKey key{0x00010203, 0x04050607, 0x08090A0B, 0x0C0D0E0F};
    // The vector is given in 32-bit words while the cipher works on bytes, so u32 lays out each
    // word in little-endian order.
    Bytes block = cat({u32(0x41424344), u32(0x45464748)});
    stdext::xteaEncrypt(block.data(), block.size(), key);
    EXPECT_EQ(block, cat({u32(0x497DF3D0), u32(0x72612CB5)}));

    // 64 bytes are eight cipher blocks with differing contents, so an error that repeats or skips
    // a block shows up against the reference.
    Bytes data(64);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 31 + 5);
    Bytes reference = data;
    Bytes ours = data;
    FrameCodec::xteaEncrypt(reference.data(), reference.size(), kKey);
    stdext::xteaEncrypt(ours.data(), ours.size(), kKey);
    EXPECT_EQ(ours, reference);
    stdext::xteaDecrypt(ours.data(), ours.size(), kKey);
    EXPECT_EQ(ours, data);
}

TEST(XteaKey, GeneratedKeysComeFromTheRandomSource)
{
    auto a = std::make_shared<Protocol>();
    auto b = std::make_shared<Protocol>();
    EXPECT_EQ(a->getXteaKey(), (std::vector<uint32_t>{0, 0, 0, 0})) << "a new protocol has a zero key";
    a->generateXteaKey();
    b->generateXteaKey();
    EXPECT_NE(a->getXteaKey(), (std::vector<uint32_t>{0, 0, 0, 0}));
    // Two random 128-bit keys are practically never equal, so equal ones would mean that both
    // protocols got them from a fixed source.
    EXPECT_NE(a->getXteaKey(), b->getXteaKey());
    a->setXteaKey(1, 2, 3, 4);
    EXPECT_EQ(a->getXteaKey(), (std::vector<uint32_t>{1, 2, 3, 4}));
}

// ---- wire vectors, through a capturing relay route so the frames can be read back ----

class FramingTest : public ::testing::Test
{
protected:
    void open(uint16_t clientVersion)
    {
        // The version is set before the protocol is created and connected, so everything that
        // depends on the layout sees the right one.
        version.set(clientVersion);
        protocol = std::make_shared<TestProtocol>();
        protocol->connect("proxy", 7171);
        ASSERT_EQ(protocol->connects, 1) << "the relay route connects at once";
    }
    void deliver(const Bytes& frame)
    {
        route.deliver(frame);
        // A delivery is handed on by the logic loop, so one poll follows before the caller looks
        // at the result.
        pollOnce();
    }

    // The order of the members matters: they are destroyed in reverse, so the protocol goes before
    // the route and the version that it uses.
    ClientVersionScope version{1404};
    CaptureRoute route;
    std::shared_ptr<TestProtocol> protocol;
};

TEST_F(FramingTest, OldLayoutChecksumOnly)
{
    open(1404);
    protocol->enableChecksum();
    auto message = messageWith({1, 2, 3});
    protocol->send(message);
    ASSERT_EQ(route.frames.size(), 1u);
    // The length 7 covers the 4 checksum bytes and the 3 body bytes. The Adler-32 sums of 1, 2, 3
    // are 1+1+2+3 = 7 and 2+4+7 = 13, which gives 0x000D0007, or 07 00 0D 00 on the wire.
    EXPECT_EQ(route.frames[0], (Bytes{0x07, 0x00, 0x07, 0x00, 0x0D, 0x00, 0x01, 0x02, 0x03}));
    EXPECT_EQ(message->getMessageSize(), 0u) << "send resets the message";
    EXPECT_EQ(protocol->sends, 1);

    deliver({0x07, 0x00, 0x07, 0x00, 0x0D, 0x00, 0x01, 0x02, 0x03});
    ASSERT_EQ(protocol->bodies.size(), 1u);
    EXPECT_EQ(protocol->bodies[0], (Bytes{1, 2, 3}));
}

TEST_F(FramingTest, OldLayoutXteaWithChecksum)
{
    open(1404);
    protocol->enableChecksum();
    protocol->setXteaKey(kKey[0], kKey[1], kKey[2], kKey[3]);
    protocol->enableXteaEncryption();
    protocol->send(messageWith({10, 11, 12, 13, 14}));
    ASSERT_EQ(route.frames.size(), 1u);
    const Bytes& frame = route.frames[0];
    // The inner length takes 2 bytes and the body 5, padded by 1 to a block of 8. With the length
    // field and the checksum that makes 2 + 4 + 8 = 14, and the length field says 12.
    ASSERT_EQ(frame.size(), 14u);
    EXPECT_EQ(slice(frame, 0, 2), u16(12));
    // The checksum is taken over the enciphered bytes, so a receiver can check a frame before
    // deciphering it.
    EXPECT_EQ(slice(frame, 2, 4), u32(FrameCodec::adler32(frame.data() + 6, 8)));
    EXPECT_EQ(decipher(slice(frame, 6)), (Bytes{5, 0, 10, 11, 12, 13, 14, 0}));

    deliver(frame);
    ASSERT_EQ(protocol->bodies.size(), 1u);
    EXPECT_EQ(protocol->bodies[0], (Bytes{10, 11, 12, 13, 14}));
}

TEST_F(FramingTest, NewLayoutSequencedXteaCountsBlocksAndSequence)
{
    open(1405);
    protocol->enableChecksum();
    protocol->enabledSequencedPackets();
    protocol->setXteaKey(kKey[0], kKey[1], kKey[2], kKey[3]);
    protocol->enableXteaEncryption();
    // Seven bytes and the padding-count byte fill one block exactly, which makes this the case
    // with a padding count of 0.
    const Bytes body{1, 2, 3, 4, 5, 6, 7};
    for (int i = 0; i < 3; ++i)
        protocol->send(messageWith(body));
    ASSERT_EQ(route.frames.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        const Bytes& frame = route.frames[i];
        ASSERT_EQ(frame.size(), 14u);
        EXPECT_EQ(slice(frame, 0, 2), u16(1)) << "(4 + 8 - 4) / 8";
        // Numbering starts at 0 and rises by one per message, so after three messages the next
        // number is 3.
        EXPECT_EQ(slice(frame, 2, 4), u32(i)) << "sequence of message " << i;
        EXPECT_EQ(decipher(slice(frame, 6)), cat({{0}, body})) << "padding count 0, no padding";
    }
    EXPECT_EQ(protocol->getSendSequence(), 3u);

    deliver(route.frames[0]);
    ASSERT_EQ(protocol->bodies.size(), 1u);
    EXPECT_EQ(protocol->bodies[0], body);
    // The count read from the frame is kept in the input message, where this check finds it.
    EXPECT_EQ(protocol->getInputMessage()->getPaddingCount(), 0);
}

TEST_F(FramingTest, NewLayoutChecksumPadsToWholeBlocks)
{
    open(1405);
    protocol->enableChecksum();
    const Bytes body{1, 2, 3, 4, 5, 6, 7, 8};
    protocol->send(messageWith(body));
    ASSERT_EQ(route.frames.size(), 1u);
    const Bytes& frame = route.frames[0];
    // The count byte and 8 body bytes make 9, padded with 7 to 16. The frame is 2 + 4 + 16 = 22
    // bytes long, and its length field is (4 + 16 - 4) / 8 = 2. The new layout pads to whole
    // blocks even without a cipher.
    ASSERT_EQ(frame.size(), 22u);
    EXPECT_EQ(slice(frame, 0, 2), u16(2));
    EXPECT_EQ(slice(frame, 2, 4), u32(FrameCodec::adler32(frame.data() + 6, 16)));
    EXPECT_EQ(slice(frame, 6), cat({{7}, body, Bytes(7, 0)}));

    // Without XTEA the padding-count byte and the padding stay in the body.
    deliver(frame);
    ASSERT_EQ(protocol->bodies.size(), 1u);
    EXPECT_EQ(protocol->bodies[0], cat({{7}, body, Bytes(7, 0)}));
}

TEST_F(FramingTest, RawMessageGoesOutByteForByte)
{
    open(1404);
    protocol->enableChecksum();
    protocol->setXteaKey(kKey[0], kKey[1], kKey[2], kKey[3]);
    protocol->enableXteaEncryption();
    // Checksum and XTEA are both on, yet a raw message gets neither, nor a length field. This is
    // how the world-name line has to travel.
    protocol->send(messageWith({'a', 'b', '\n'}), true);
    ASSERT_EQ(route.frames.size(), 1u);
    EXPECT_EQ(route.frames[0], (Bytes{'a', 'b', '\n'}));
    EXPECT_EQ(protocol->sends, 1) << "onSend runs for raw messages too";
}

TEST_F(FramingTest, ReceivedBodyStartsAtTheHeaderReserve)
{
    open(1404);
    protocol->enableChecksum();
    protocol->setXteaKey(kKey[0], kKey[1], kKey[2], kKey[3]);
    protocol->enableXteaEncryption();
    FrameCodec codec({false, FrameOptions::Checksum, true, kKey, FrameOptions::Uncompressed});
    deliver(codec.encode({42, 43}));
    ASSERT_EQ(protocol->bodies.size(), 1u);
    // Here the length (2), the checksum (4) and the inner length (2) are all in use, so the header
    // fills the reserve and the body starts right behind it.
    EXPECT_EQ(protocol->getInputMessage()->getReadPos(), InputMessage::kMaxHeaderSizeOld);
}

// ---- relay route ----

TEST_F(FramingTest, RelayHostsConnectAtOnceAndDisconnectEndsTheSession)
{
    open(1404);
    EXPECT_EQ(route.lastPort, 7171);
    EXPECT_TRUE(protocol->isConnected());
    EXPECT_FALSE(protocol->isConnecting());
    protocol->disconnect();
    EXPECT_FALSE(protocol->isConnected());
    EXPECT_EQ(route.ended, (std::vector<uint32_t>{route.lastId}));

    auto other = std::make_shared<TestProtocol>();
    other->connect("0.0.0.0", 1);
    EXPECT_EQ(other->connects, 1);
    EXPECT_NE(other->getSessionId(), 0u);
}

TEST_F(FramingTest, LoopbackIsRelayedOnlyWhileProxiesExist)
{
    route.proxies = true;
    auto relayed = std::make_shared<TestProtocol>();
    relayed->connect("127.0.0.1", 7171);
    EXPECT_EQ(relayed->connects, 1);
    EXPECT_NE(relayed->getSessionId(), 0u);

    route.proxies = false;
    auto direct = std::make_shared<TestProtocol>();
    // The state is checked without a poll in between, so whether anything listens on port 1 plays
    // no part. An attempt still pending and a session id of 0 show that the direct way was taken.
    direct->connect("127.0.0.1", 1);
    EXPECT_EQ(direct->connects, 0);
    EXPECT_EQ(direct->getSessionId(), 0u);
    EXPECT_TRUE(direct->isConnecting());
    // Gives up the pending attempt, so that it does not complete during a later test.
    direct->disconnect();
}

TEST_F(FramingTest, RelayErrorDisconnectsAndReachesOnErrorOnce)
{
    open(1404);
    // Both errors are raised before the poll, so the second is already on its way when the first
    // is handled. It must not end the session again or reach onError.
    route.errorCallback(boost::asio::error::eof);
    route.errorCallback(boost::asio::error::eof);
    pollOnce();
    ASSERT_EQ(protocol->errors.size(), 1u);
    EXPECT_EQ(protocol->errors[0], boost::asio::error::eof);
    EXPECT_FALSE(protocol->isConnected());
    deliver({0x03, 0x00, 1, 2, 3});
    EXPECT_TRUE(protocol->bodies.empty()) << "packets after the error are ignored";
}

TEST_F(FramingTest, LateDeliveriesOfAnEarlierRelaySessionDoNotReachTheNextOne)
{
    open(1404);
    // The next connect gives the route new callbacks, so the old ones are copied here to call them
    // afterwards as a slow relay would.
    const RelayRoute::PacketCallback oldPacket = route.packetCallback;
    const RelayRoute::ErrorCallback oldError = route.errorCallback;
    protocol->connect("proxy", 7171);
    ASSERT_EQ(protocol->connects, 2);
    ASSERT_EQ(route.ended.size(), 1u) << "the first session is ended";

    // The protocol and its connected state look the same as for a current delivery, so the
    // callbacks themselves must know which session they were made for.
    oldError(boost::asio::error::eof);
    oldPacket(std::make_shared<std::vector<uint8_t>>(Bytes{0x03, 0x00, 7, 7, 7}));
    pollOnce();
    EXPECT_TRUE(protocol->errors.empty()) << "the old session's error does not end the new one";
    EXPECT_TRUE(protocol->bodies.empty()) << "the old session's frame is not taken for one of the new";
    EXPECT_TRUE(protocol->isConnected());

    deliver({0x03, 0x00, 1, 2, 3});
    ASSERT_EQ(protocol->bodies.size(), 1u);
    EXPECT_EQ(protocol->bodies[0], (Bytes{1, 2, 3}));
    route.errorCallback(boost::asio::error::eof);
    pollOnce();
    EXPECT_EQ(protocol->errors.size(), 1u) << "the new session's own error still arrives";
}

// A relay packet too short for its length field is no frame, and nothing behind it can be trusted.
TEST_F(FramingTest, ShortRelayPacketEndsTheSession)
{
    open(1404);
    LogMark log;
    // One byte cannot hold the two-byte length field. The well-formed frame after it must find the
    // session already ended.
    deliver({0x01});
    deliver({0x03, 0x00, 1, 2, 3});
    EXPECT_TRUE(protocol->bodies.empty());
    EXPECT_EQ(log.count(Fw::LogError, "invalid packet size = 1"), 1);
    ASSERT_EQ(protocol->errors.size(), 1u);
    EXPECT_TRUE(protocol->errors[0]);
    // An end other than eof lets the caller tell a broken stream from a server that simply closed.
    EXPECT_NE(protocol->errors[0], boost::asio::error::eof);
    EXPECT_FALSE(protocol->isConnected());
    EXPECT_EQ(route.ended, (std::vector<uint32_t>{route.lastId}));
}

// ---- inflate modes ----

class InflateTest : public FramingTest
{
protected:
    void SetUp() override
    {
        // The compressed flag is a bit of the sequence number, so sequence numbers have to be on
        // before a compressed frame can be recognised.
        open(1404);
        protocol->enableChecksum();
        protocol->enabledSequencedPackets();
    }
    // A sequenced frame with the compressed flag around the given deflate bytes.
    Bytes compressedFrame(const Bytes& deflated)
    {
        // The length counts the four-byte field and the deflate bytes. The top bit of the field
        // marks compression and the counter fills the low bits, so the second frame carries
        // 0x80000001.
        return cat({u16(static_cast<uint16_t>(deflated.size() + 4)), u32(0x80000000u | m_sequence++), deflated});
    }
    uint32_t m_sequence = 0;
};

TEST_F(InflateTest, CompleteStreamsChooseOneStreamPerMessage)
{
    // The deflate data ends with a final block. Reaching the end of the stream in the first
    // compressed frame is what selects one stream per message.
    deliver(compressedFrame(FrameCodec::deflateRaw({'h', 'e', 'l', 'l', 'o'})));
    EXPECT_EQ(protocol->getInflateMode(), Protocol::InflatePerMessage);
    deliver(compressedFrame(FrameCodec::deflateRaw({'w', 'o', 'r', 'l', 'd'})));
    ASSERT_EQ(protocol->bodies.size(), 2u);
    EXPECT_EQ(protocol->bodies[0], (Bytes{'h', 'e', 'l', 'l', 'o'}));
    EXPECT_EQ(protocol->bodies[1], (Bytes{'w', 'o', 'r', 'l', 'd'}));

    LogMark log;
    // Once chosen, the mode stays. A frame from a continuous stream has no final block, so it is
    // refused and logged instead of changing the mode.
    FrameCodec continuous({false, FrameOptions::Sequence, false, {}, FrameOptions::Continuous});
    deliver(continuous.encode({1, 2, 3}));
    EXPECT_EQ(protocol->bodies.size(), 2u);
    EXPECT_TRUE(log.has("failed to decompress message - "));
}

TEST_F(InflateTest, SyncFlushChoosesOneStreamAndLaterFramesContinueIt)
{
    // The first frame keeps its trailer, the later ones leave it off.
    z_stream stream{};
    // Window bits of -15 mean raw deflate with a 32 KB window, without the zlib header and
    // checksum.
    ASSERT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    const auto flush = [&](Bytes in, bool keepTrailer) {
        Bytes out(256);
        stream.next_in = in.data();
        stream.avail_in = static_cast<uInt>(in.size());
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        EXPECT_EQ(deflate(&stream, Z_SYNC_FLUSH), Z_OK);
        // avail_out is the space left over, so the difference is what deflate produced: with 256
        // bytes given and 240 left, 16 are kept.
        out.resize(out.size() - stream.avail_out);
        // A sync flush ends with the four bytes 00 00 FF FF. Some senders leave them off because
        // they are always the same, so the protocol has to cope with frames that lack them.
        if (!keepTrailer)
            out.resize(out.size() - 4);
        return out;
    };
    deliver(compressedFrame(flush({'a', 'b', 'c', 'a', 'b', 'c'}, true)));
    EXPECT_EQ(protocol->getInflateMode(), Protocol::InflateContinuous);
    deliver(compressedFrame(flush({'a', 'b', 'c', 'x'}, false)));
    // The texts repeat "abc" so that later frames can refer back to earlier ones. They inflate
    // correctly only if the window is kept from frame to frame.
    deliver(compressedFrame(flush({'a', 'b', 'c', 'a', 'b', 'c', 'y'}, false)));
    deflateEnd(&stream);
    ASSERT_EQ(protocol->bodies.size(), 3u);
    EXPECT_EQ(protocol->bodies[0], (Bytes{'a', 'b', 'c', 'a', 'b', 'c'}));
    EXPECT_EQ(protocol->bodies[1], (Bytes{'a', 'b', 'c', 'x'}));
    EXPECT_EQ(protocol->bodies[2], (Bytes{'a', 'b', 'c', 'a', 'b', 'c', 'y'}));
}

// Each connection of the same protocol begins a fresh deflate stream: neither the failed stream of the
// one before nor its mode carries over.
TEST_F(InflateTest, EachConnectionBeginsAFreshStream)
{
    FrameCodec continuous({false, FrameOptions::Sequence, false, {}, FrameOptions::Continuous});
    deliver(continuous.encode({'o', 'n', 'e'}));
    EXPECT_EQ(protocol->getInflateMode(), Protocol::InflateContinuous);
    // Sequence number 1 with the compressed flag, then bytes that are no deflate block.
    deliver({8, 0, 1, 0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0xFF});
    // The first byte FF announces block type 3, which deflate reserves, so inflating fails and the
    // connection ends. This leaves a failed stream behind for the connections below.
    ASSERT_EQ(protocol->errors.size(), 1u);

    // The first round follows the failed continuous stream and the second a per-message one, so
    // both kinds of leftover state are covered.
    for (const char* host : {"proxy", "0.0.0.0"}) {
        SCOPED_TRACE(host);
        protocol->connect(host, 7171);
        protocol->bodies.clear();
        EXPECT_EQ(protocol->getInflateMode(), Protocol::InflateUndecided);
        // A new codec per round starts its sequence numbers at 0 again, like a server that has
        // just accepted a connection.
        FrameCodec perMessage({false, FrameOptions::Sequence, false, {}, FrameOptions::PerMessage});
        deliver(perMessage.encode({'t', 'w', 'o'}));
        deliver(perMessage.encode({'t', 'h', 'r', 'e', 'e'}));
        EXPECT_EQ(protocol->getInflateMode(), Protocol::InflatePerMessage);
        EXPECT_EQ(protocol->bodies, (std::vector<Bytes>{{'t', 'w', 'o'}, {'t', 'h', 'r', 'e', 'e'}}));
    }
    // A continuous stream again, from its start: the per-message mode of the last connection is gone.
    protocol->connect("proxy", 7171);
    protocol->bodies.clear();
    FrameCodec again({false, FrameOptions::Sequence, false, {}, FrameOptions::Continuous});
    deliver(again.encode({'a', 'b', 'c'}));
    deliver(again.encode({'a', 'b', 'c', 'd'}));
    EXPECT_EQ(protocol->bodies, (std::vector<Bytes>{{'a', 'b', 'c'}, {'a', 'b', 'c', 'd'}}));
    // The list is never cleared, so the single entry is the error of the deliberately broken
    // frame; none of the later connections added one.
    EXPECT_EQ(protocol->errors.size(), 1u);
}

TEST_F(InflateTest, OutputLargerThanTheBufferIsDroppedWithoutOverrun)
{
    LogMark log;
    // 200,000 equal bytes deflate to a small frame that fits the 16-bit length with ease, so the
    // frame itself is valid and only its inflated size is too large.
    deliver(compressedFrame(FrameCodec::deflateRaw(Bytes(200000, 'z'))));
    EXPECT_TRUE(protocol->bodies.empty());
    EXPECT_TRUE(log.has("failed to decompress message - "));
}

// ---- the exchange with a fake game server under every option set ----

struct ExchangeCase
{
    // One combination of version and frame options; each becomes a test with a name of its own.
    uint16_t version;
    FrameOptions::Integrity integrity;
    bool xtea;
    FrameOptions::Compression compression;
};

std::string caseName(const ::testing::TestParamInfo<ExchangeCase>& info)
{
    // The arrays are indexed by the enum values, so their order must match that of the enums.
    // Version 1405 with Sequence, XTEA and PerMessage becomes "V1405SequenceXteaDeflate".
    static constexpr const char* kIntegrity[] = {"Plain", "Checksum", "Sequence"};
    static constexpr const char* kCompression[] = {"", "Deflate", "Stream"};
    const ExchangeCase& c = info.param;
    return "V" + std::to_string(c.version) + kIntegrity[c.integrity] + (c.xtea ? "Xtea" : "") +
           kCompression[c.compression];
}

std::vector<ExchangeCase> exchangeCases()
{
    // The loops give sixteen sets. For 1404 there are ten: two without a check, two with the
    // checksum and six with sequence numbers. For 1405 there are six: two with the checksum, one
    // with plain sequence numbers and three with sequence numbers and XTEA.
    std::vector<ExchangeCase> cases;
    for (const uint16_t version : {uint16_t(1404), uint16_t(1405)}) {
        for (const auto integrity : {FrameOptions::None, FrameOptions::Checksum, FrameOptions::Sequence}) {
            // From 1405 on a frame's size is only whole with the 4-byte field.
            if (version >= 1405 && integrity == FrameOptions::None)
                continue;
            for (const bool xtea : {false, true}) {
                for (const auto compression :
                     {FrameOptions::Uncompressed, FrameOptions::PerMessage, FrameOptions::Continuous}) {
                    // Compression is flagged in the sequence number; from 1405 on the body behind the
                    // padding count is only separate once deciphered.
                    const bool compressible = integrity == FrameOptions::Sequence && (version < 1405 || xtea);
                    if (compression != FrameOptions::Uncompressed && !compressible)
                        continue;
                    cases.push_back({version, integrity, xtea, compression});
                }
            }
        }
    }
    return cases;
}

class ExchangeTest : public ::testing::TestWithParam<ExchangeCase>
{
protected:
    void SetUp() override { Connection::setDefaultTimeout(5s); }
    void TearDown() override
    {
        // The connection is closed first, and the polls then run what is still pending while the
        // server member exists. The default time-out is shared by the whole process, so it is put
        // back at the end.
        if (protocol)
            protocol->disconnect();
        pollFor(2ms);
        Connection::setDefaultTimeout(Connection::kDefaultTimeout);
    }

    FrameOptions options() const
    {
        const ExchangeCase& c = GetParam();
        return {c.version >= 1405, c.integrity, c.xtea, kKey, c.compression};
    }

    // What the protocol hands to onRecv for a body the server sent.
    Bytes expectedBody(const Bytes& body) const
    {
        const ExchangeCase& c = GetParam();
        // In the new layout without XTEA the padding count and the padding reach the handler as
        // part of the body. In the other sets they are either absent or removed while deciphering.
        if (c.version < 1405 || c.xtea)
            return body;
        // The count byte, the body and the padding must fill whole blocks: a body of 1 gives 6, so
        // 1 + 1 + 6 = 8, and a body of 8 gives 7, so 1 + 8 + 7 = 16.
        const uint8_t padding = static_cast<uint8_t>(7 - body.size() % 8);
        return cat({{padding}, body, Bytes(padding, 0)});
    }

    ClientVersionScope version{GetParam().version};
    FakeGameServer server;
    std::shared_ptr<TestProtocol> protocol = std::make_shared<TestProtocol>();
};

TEST_P(ExchangeTest, FramedMessagesTravelBothWays)
{
    const ExchangeCase& c = GetParam();
    protocol->connectHook = [&](TestProtocol& p) { switchOnAndRead(p, c.integrity, c.xtea); };
    protocol->connect("127.0.0.1", server.port());
    ASSERT_TRUE(pollUntil([&] { return protocol->connects == 1 && server.hasClient(); }));

    // The sizes are chosen around the 8-byte block: far below it, exactly filling it together with
    // a padding-count byte, and spread over many blocks.
    const std::vector<Bytes> sent{{0x14}, {1, 2, 3, 4, 5, 6, 7}, Bytes(300, 0x5A)};
    for (const Bytes& body : sent)
        protocol->send(messageWith(body));

    FrameCodec serverCodec(options());
    std::vector<FrameCodec::Decoded> decoded;
    Bytes stream;
    ASSERT_TRUE(pollUntil([&] {
        // received() returns everything that has arrived so far, and decode takes whole frames off
        // the local copy. Each round therefore starts over with an empty list, or frames would be
        // counted twice.
        stream = server.received();
        decoded.clear();
        while (auto frame = serverCodec.decode(stream))
            decoded.push_back(*frame);
        return decoded.size() == sent.size();
    })) << "the server did not get three whole frames";
    EXPECT_TRUE(stream.empty()) << "bytes beyond the frames";
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(decoded[i].body, sent[i]) << "message " << i;
        // The field holds the sequence number in this mode alone; with a checksum it differs from
        // the index.
        if (c.integrity == FrameOptions::Sequence) {
            EXPECT_EQ(decoded[i].field, i) << "sequence of message " << i;
        }
    }

    Bytes text(3000);
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<uint8_t>("the quick brown fox "[i % 20]);
    // The last reply repeats a phrase of 20 characters, which gives the compressing sets something
    // to shorten. The others are a single byte and exactly one block.
    const std::vector<Bytes> replies{{0x0A}, {1, 2, 3, 4, 5, 6, 7, 8}, text};
    // One codec frames all the replies, because its sequence number and, in a continuous set, its
    // deflate stream run on from reply to reply.
    for (const Bytes& body : replies)
        server.send(serverCodec.encode(body));
    ASSERT_TRUE(pollUntil([&] { return protocol->bodies.size() == replies.size(); }));
    for (size_t i = 0; i < replies.size(); ++i)
        EXPECT_EQ(protocol->bodies[i], expectedBody(replies[i])) << "reply " << i;
    EXPECT_TRUE(protocol->errors.empty());
}

INSTANTIATE_TEST_SUITE_P(AllOptionSets, ExchangeTest, ::testing::ValuesIn(exchangeCases()), caseName);

// ---- rejection of malformed frames ----

struct RejectCase
{
    const char* name;
    uint16_t version;
    FrameOptions::Integrity integrity;
    bool xtea;
    // A function rather than bytes, so the frame is built when the test runs and not while the
    // tests are being registered.
    std::function<Bytes()> frame;
    // The error lines, in order.
    std::vector<const char*> lines;
};

// GoogleTest finds this by overload and prints the name; otherwise it would dump the raw bytes of
// the struct.
void PrintTo(const RejectCase& c, std::ostream* out) { *out << c.name; }

// The plain bytes must come in whole blocks of 8, as the cipher has no padding of its own.
Bytes enciphered(Bytes plain)
{
    FrameCodec::xteaEncrypt(plain.data(), plain.size(), kKey);
    return plain;
}

Bytes withChecksum(const Bytes& rest, bool newFraming)
{
    // The checksum is always right, so the frame passes that check and is refused at the later
    // step under test. With 8 bytes of rest, the old layout announces 8 + 4 = 12 and the new one
    // (12 - 4) / 8 = 1.
    const size_t after = rest.size() + 4;
    return cat({u16(static_cast<uint16_t>(newFraming ? (after - 4) / 8 : after)), u32(FrameCodec::adler32(rest.data(), rest.size())), rest});
}

std::vector<RejectCase> rejectCases()
{
    // Each frame breaks a single rule and keeps the steps before it intact. BadChecksum says 08
    // where the sum of 1, 2, 3 starts with 07. InnerLengthTooLarge announces 255 bytes where 6
    // follow, and PaddingCountTooLarge 200 where 7 do. The single 00 of EmptyDecompressedOutput
    // opens a stored block that never gets its length, so inflating reports no error but yields
    // nothing.
    return {
        {"BadChecksum", 1404, FrameOptions::Checksum, false,
         [] { return Bytes{0x07, 0x00, 0x08, 0x00, 0x0D, 0x00, 0x01, 0x02, 0x03}; },
         {"got a network message with invalid checksum, header: 07 00 08 00 0D 00 , size: 9"}},
        {"EncipheredSizeNotBlocks", 1404, FrameOptions::None, true, [] { return Bytes{5, 0, 1, 2, 3, 4, 5}; },
         {"invalid encrypted network message", "failed to decrypt message"}},
        {"NoEncipheredBytes", 1404, FrameOptions::Checksum, true, [] { return withChecksum({}, false); },
         {"invalid decrypted network message", "failed to decrypt message"}},
        {"InnerLengthTooLarge", 1404, FrameOptions::None, true,
         [] { return cat({u16(8), enciphered({0xFF, 0, 1, 2, 3, 4, 5, 6})}); },
         {"invalid decrypted network message", "failed to decrypt message"}},
        {"PaddingCountTooLarge", 1405, FrameOptions::Checksum, true,
         [] { return withChecksum(enciphered({200, 1, 2, 3, 4, 5, 6, 7}), true); },
         {"invalid decrypted network message", "failed to decrypt message"}},
        {"NotDeflate", 1404, FrameOptions::Sequence, false,
         [] { return cat({u16(8), u32(0x80000000u), Bytes{0xFF, 0xFF, 0xFF, 0xFF}}); },
         {"failed to decompress message - "}},
        {"EmptyDecompressedOutput", 1404, FrameOptions::Sequence, false,
         [] { return cat({u16(5), u32(0x80000000u), Bytes{0x00}}); }, {"invalid size of decompressed message - 0"}},
    };
}

// The error lines since the mark, each checked for its text and for naming the framing's function
// that refused the frame (not the logger's, nor a lambda of it).
void expectFramingLines(const LogMark& log, const std::vector<const char*>& lines)
{
    std::vector<std::string> errors;
    for (const LogMessage& entry : log.entries())
        if (entry.level >= Fw::LogError)
            errors.push_back(entry.message);
    // The count is compared first and exactly: an extra error line fails the test, and the loop
    // below may then index both lists alike.
    ASSERT_EQ(errors.size(), lines.size()) << ::testing::PrintToString(errors);
    for (size_t i = 0; i < lines.size(); ++i) {
        // A position of 0 means that the message starts with the expected text; what follows it,
        // such as the zlib reason, is left open.
        EXPECT_EQ(errors[i].find(lines[i]), 0u) << errors[i];
        EXPECT_NE(errors[i].find("\n\t[C++]: Protocol::"), std::string::npos) << errors[i];
        EXPECT_EQ(errors[i].find("Logger::"), std::string::npos) << errors[i];
        EXPECT_EQ(errors[i].find("lambda"), std::string::npos) << errors[i];
    }
}

// A protocol of the case's version connected to a live server on 127.0.0.1 with the case's integrity
// check and cipher switched on; the connection time-out is short enough for a failing test.
template<typename Case>
class LiveFramingTest : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override { Connection::setDefaultTimeout(5s); }
    void TearDown() override
    {
        protocol->disconnect();
        pollFor(2ms);
        Connection::setDefaultTimeout(Connection::kDefaultTimeout);
    }

    void connect()
    {
        // The base class depends on the template parameter, so GetParam is found only through
        // this. The parameter outlives the test, so the hook may hold a reference to it.
        const Case& c = this->GetParam();
        protocol->connectHook = [&c](TestProtocol& p) { switchOnAndRead(p, c.integrity, c.xtea); };
        protocol->connect("127.0.0.1", server.port());
        // A failed ASSERT leaves this helper but not the test that called it, which then goes on
        // to its own checks.
        ASSERT_TRUE(pollUntil([&] { return protocol->connects == 1; }));
    }

    ClientVersionScope version{this->GetParam().version};
    FakeGameServer server;
    std::shared_ptr<TestProtocol> protocol = std::make_shared<TestProtocol>();
};

// A class of its own gives these cases their own suite, which is instantiated with the reject
// cases.
class RejectTest : public LiveFramingTest<RejectCase>
{};

// A frame that cannot be opened leaves a stream that can no longer be trusted: the connection ends
// with one error line and a connection error, and nothing sent after it is read.
TEST_P(RejectTest, FrameEndsTheConnectionWithOneLine)
{
    const RejectCase& c = GetParam();
    connect();

    LogMark log;
    FrameCodec codec({c.version >= 1405, c.integrity, c.xtea, kKey, FrameOptions::Uncompressed});
    // The bad and the good frame go out in one write. The good one is probably there already when
    // the bad one is refused, and still must not be read.
    server.send(cat({c.frame(), codec.encode({1, 2, 3})}));
    // The limit of 2 s is below the 5 s connection time-out, so a connection that merely times out
    // cannot pass for a refused frame.
    ASSERT_TRUE(pollUntil([&] { return !protocol->errors.empty(); }, 2s)) << "the connection is left open";
    expectFramingLines(log, c.lines);

    ASSERT_EQ(protocol->errors.size(), 1u);
    EXPECT_EQ(protocol->errors[0], Protocol::badMessageError()) << "a connection error, not a clean end";
    EXPECT_FALSE(protocol->isConnected());
    EXPECT_TRUE(pollUntil([&] { return server.peerClosed(); }, 2s)) << "the server sees the close";
    pollFor(20ms);
    EXPECT_TRUE(protocol->bodies.empty()) << "the good frame behind the bad one is not read";
    EXPECT_EQ(protocol->errors.size(), 1u) << "one error only";
}

INSTANTIATE_TEST_SUITE_P(Malformed, RejectTest, ::testing::ValuesIn(rejectCases()),
                         [](const ::testing::TestParamInfo<RejectCase>& info) { return info.param.name; });

// The same frames delivered by a relay, which goes on delivering by itself: the relay session ends at
// the first, as a connection does, and what the relay delivers after it is not read.
class RelayRejectTest : public ::testing::TestWithParam<RejectCase>
{
protected:
    ClientVersionScope version{GetParam().version};
    CaptureRoute route;
};

TEST_P(RelayRejectTest, FrameEndsTheRelaySessionWithItsLines)
{
    const RejectCase& c = GetParam();
    auto protocol = std::make_shared<TestProtocol>();
    protocol->connectHook = [&c](TestProtocol& p) { switchOnAndRead(p, c.integrity, c.xtea); };
    protocol->connect("proxy", 7171);
    // The id is noted while the session is open, to be compared later with the one the route was
    // told to end.
    const uint32_t id = protocol->getSessionId();

    LogMark log;
    FrameCodec codec({c.version >= 1405, c.integrity, c.xtea, kKey, FrameOptions::Uncompressed});
    // All four packets are handed over before the first poll, so the three good ones are already
    // queued when the bad one ends the session.
    route.deliver(c.frame());
    for (int i = 0; i < 3; ++i)
        route.deliver(codec.encode({1, 2, 3}));
    pollFor(20ms);
    // The error lines must be the same as on a direct connection, since both routes share the
    // table of cases.
    expectFramingLines(log, c.lines);
    EXPECT_EQ(protocol->errors, (std::vector<boost::system::error_code>{Protocol::badMessageError()}));
    EXPECT_FALSE(protocol->isConnected());
    EXPECT_EQ(route.ended, (std::vector<uint32_t>{id})) << "the relay session is ended";
    EXPECT_TRUE(protocol->bodies.empty()) << "the frames behind the bad one are not read";
}

INSTANTIATE_TEST_SUITE_P(Malformed, RelayRejectTest, ::testing::ValuesIn(rejectCases()),
                         [](const ::testing::TestParamInfo<RejectCase>& info) { return info.param.name; });

// A server that sends nothing but frames with a bad checksum meets one line and a closed connection,
// however many it sends.
TEST(RejectFlood, BadChecksumFramesWriteOneLine)
{
    Connection::setDefaultTimeout(5s);
    ClientVersionScope version{1404};
    FakeGameServer server;
    auto protocol = std::make_shared<TestProtocol>();
    protocol->connectHook = [](TestProtocol& p) { switchOnAndRead(p, FrameOptions::Checksum, false); };
    protocol->connect("127.0.0.1", server.port());
    ASSERT_TRUE(pollUntil([&] { return protocol->connects == 1 && server.hasClient(); }));

    // The length 5 covers the checksum and one byte. The correct Adler-32 of 01 is 0x00020002,
    // while the frame carries 0x000D0008.
    const Bytes bad{0x05, 0x00, 0x08, 0x00, 0x0D, 0x00, 0x01};
    Bytes flood;
    // 20,000 frames of 7 bytes are 140,000 bytes, so much more is waiting when the first frame is
    // refused.
    for (int i = 0; i < 20000; ++i)
        flood.insert(flood.end(), bad.begin(), bad.end());
    LogMark log;
    server.send(flood);
    ASSERT_TRUE(pollUntil([&] { return !protocol->errors.empty(); }, 2s));
    pollFor(50ms);
    EXPECT_EQ(log.count(Fw::LogError, "invalid checksum"), 1);
    // The total is checked as well as the matching lines, so a message of another level or wording
    // would fail the test too.
    EXPECT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(protocol->errors.size(), 1u);
    EXPECT_TRUE(protocol->bodies.empty());
    protocol->disconnect();
    pollFor(2ms);
    Connection::setDefaultTimeout(Connection::kDefaultTimeout);
}

// ---- frame lengths ----

struct LengthCase
{
    const char* name;
    uint16_t version;
    FrameOptions::Integrity integrity;
    bool xtea;
    // The length field the server sends and, for a length that is refused, the frame size logged.
    uint16_t field;
    // Set to 0 in the accepted cases, where it is not used.
    uint32_t refusedSize;
};

void PrintTo(const LengthCase& c, std::ostream* out) { *out << c.name; }

// Shared by the refused and the accepted lengths, which need separate suites because each is
// instantiated with its own values.
class FrameLengthTest : public LiveFramingTest<LengthCase>
{};

class RefusedLengthTest : public FrameLengthTest
{};

// Nothing after a length the framing cannot take can be framed again: the connection ends with a
// connection error, as any lost connection does, instead of staying open and unread.
TEST_P(RefusedLengthTest, EndsTheConnectionWithAnError)
{
    const LengthCase& c = GetParam();
    connect();
    LogMark log;
    // The announced bytes follow in part, as a hostile server would send them.
    server.send(cat({u16(c.field), Bytes(1000, 0x5A)}));
    ASSERT_TRUE(pollUntil([&] { return !protocol->errors.empty(); }, 2s)) << "the connection is left open";
    // The logged size is the field turned into bytes. In the new layout that is field * 8 + 4, so
    // 8192 gives 65,540 and 65535 gives 524,284. In the old one it is the field itself, here 0.
    EXPECT_EQ(log.count(Fw::LogError, fmt::format("invalid packet size = {}", c.refusedSize)), 1);
    ASSERT_EQ(protocol->errors.size(), 1u);
    EXPECT_TRUE(protocol->errors[0]) << "a connection error, not a clean end";
    EXPECT_NE(protocol->errors[0], boost::asio::error::eof);
    EXPECT_FALSE(protocol->isConnected());
    EXPECT_TRUE(protocol->isDisconnected());
    EXPECT_TRUE(protocol->bodies.empty());
    EXPECT_TRUE(pollUntil([&] { return server.peerClosed(); }, 2s)) << "the server sees the close";
    pollFor(20ms);
    EXPECT_EQ(protocol->errors.size(), 1u) << "one error only";
}

// 8192 is the smallest new-layout value that is refused: 8191 still gives 65,532 bytes and is
// among the accepted lengths below.
INSTANTIATE_TEST_SUITE_P(Lengths, RefusedLengthTest,
                         ::testing::Values(LengthCase{"ZeroOldLayout", 1404, FrameOptions::None, false, 0, 0},
                                           LengthCase{"OversizeNewLayout", 1405, FrameOptions::Checksum, false, 8192,
                                                      65540},
                                           LengthCase{"LargestNewLayoutField", 1405, FrameOptions::Checksum, false,
                                                      65535, 524284}),
                         [](const ::testing::TestParamInfo<LengthCase>& info) { return info.param.name; });

class AllowedLengthTest : public FrameLengthTest
{};

// Every length the field can announce is read whole, behind the largest header of its layout.
TEST_P(AllowedLengthTest, LargestFrameIsRead)
{
    const LengthCase& c = GetParam();
    connect();
    FrameCodec codec({c.version >= 1405, c.integrity, c.xtea, kKey, FrameOptions::Uncompressed});
    // The body that makes the codec announce exactly the field of the case.
    Bytes frame;
    Bytes body;
    // Header, inner fields and padding differ per case, so the body size is found by trying from
    // the top. The old plain layout matches at once with 65,535 and a checksum costs 4 bytes. The
    // new layout with XTEA matches at 65,527, since one count byte and 65,527 bytes make 8,191
    // blocks.
    for (size_t size = 65535; size > 65400; --size) {
        body.assign(size, 0);
        for (size_t i = 0; i < size; ++i)
            body[i] = static_cast<uint8_t>(i * 7 + 3);
        frame = codec.encode(body);
        if (frame[0] == static_cast<uint8_t>(c.field) && frame[1] == static_cast<uint8_t>(c.field >> 8))
            break;
    }
    ASSERT_EQ(slice(frame, 0, 2), u16(c.field)) << "no body gives the case's length field";
    // The codec's sequence went on while the body was sought: a codec of its own frames the one sent.
    FrameCodec fresh({c.version >= 1405, c.integrity, c.xtea, kKey, FrameOptions::Uncompressed});
    server.send(fresh.encode(body));
    // A small frame behind the large one shows that exactly the announced number of bytes was
    // read: one byte more or less would put this frame out of step.
    server.send(fresh.encode({1, 2, 3}));
    LogMark log;
    ASSERT_TRUE(pollUntil([&] { return protocol->bodies.size() == 2; })) << "the frames were not both read";
    EXPECT_EQ(protocol->bodies[0].size(), body.size());
    // Compared as a bool on purpose: EXPECT_EQ would try to print both large bodies on a failure.
    EXPECT_TRUE(protocol->bodies[0] == body);
    EXPECT_EQ(protocol->bodies[1], (Bytes{1, 2, 3}));
    EXPECT_EQ(log.count(Fw::LogError, "invalid packet size"), 0);
    EXPECT_TRUE(protocol->errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Lengths, AllowedLengthTest,
                         ::testing::Values(LengthCase{"OldLayoutPlain", 1404, FrameOptions::None, false, 65535, 0},
                                           LengthCase{"OldLayoutChecksum", 1404, FrameOptions::Checksum, false, 65535,
                                                      0},
                                           LengthCase{"OldLayoutSequence", 1404, FrameOptions::Sequence, false, 65535,
                                                      0},
                                           LengthCase{"NewLayoutSequenceXtea", 1405, FrameOptions::Sequence, true,
                                                      8191, 0}),
                         [](const ::testing::TestParamInfo<LengthCase>& info) { return info.param.name; });

// ---- direct route lifecycle and the base events ----

class DirectProtocolTest : public ::testing::Test
{
protected:
    void SetUp() override { Connection::setDefaultTimeout(5s); }
    void TearDown() override
    {
        // The hooks refer to local variables of the test that has just ended, so they are cleared
        // before the polls below could call them.
        g_netScriptEvents = {};
        Protocol::setWorldNameSource(nullptr);
        pollFor(2ms);
        Connection::setDefaultTimeout(Connection::kDefaultTimeout);
    }

    ClientVersionScope version{1404};
    FakeGameServer server;
};

TEST_F(DirectProtocolTest, DisconnectedProtocolConnectsAgain)
{
    auto protocol = std::make_shared<TestProtocol>();
    protocol->connect("127.0.0.1", server.port());
    ASSERT_TRUE(pollUntil([&] { return protocol->connects == 1; }));
    EXPECT_TRUE(protocol->isConnected());
    protocol->disconnect();
    EXPECT_FALSE(protocol->isConnected());
    // The old connection object is dropped on disconnect, so the second connect does not work on a
    // closed one.
    EXPECT_EQ(protocol->getConnection(), nullptr);

    protocol->connect("127.0.0.1", server.port());
    EXPECT_TRUE(protocol->isConnecting());
    ASSERT_TRUE(pollUntil([&] { return protocol->connects == 2; }));
    EXPECT_TRUE(protocol->isConnected());
    protocol->disconnect();
}

TEST_F(DirectProtocolTest, RelayedProtocolConnectedDirectlyLeavesTheRelay)
{
    CaptureRoute route;
    auto protocol = std::make_shared<TestProtocol>();
    protocol->connectHook = [](TestProtocol& p) { p.recv(); };
    protocol->connect("proxy", 7171);
    ASSERT_NE(protocol->getSessionId(), 0u);
    // Kept to be called once the protocol has moved to the direct connection, as a relay thread
    // still finishing its work might do.
    const RelayRoute::PacketCallback relayPacket = route.packetCallback;
    const RelayRoute::ErrorCallback relayError = route.errorCallback;

    protocol->connect("127.0.0.1", server.port());
    EXPECT_EQ(route.ended, (std::vector<uint32_t>{route.lastId})) << "the relay session is ended";
    EXPECT_EQ(protocol->getSessionId(), 0u);
    ASSERT_TRUE(pollUntil([&] { return protocol->connects == 2 && server.hasClient(); }));
    EXPECT_TRUE(protocol->isConnected());

    protocol->send(messageWith({9, 8, 7}));
    // Two length bytes and three body bytes, as no frame option is on.
    ASSERT_TRUE(pollUntil([&] { return server.received().size() == 5; })) << "the frame goes to the server";
    EXPECT_TRUE(route.frames.empty()) << "nothing goes to the relay any more";

    // This would be a valid frame, so an empty list of bodies means that it was dropped for coming
    // from the old session and not for being malformed.
    relayPacket(std::make_shared<std::vector<uint8_t>>(Bytes{0x01, 0x00, 0x05}));
    relayError(boost::asio::error::eof);
    pollFor(2ms);
    EXPECT_TRUE(protocol->bodies.empty()) << "a late relay packet is not taken for a frame of the server";
    EXPECT_TRUE(protocol->errors.empty()) << "a late relay error does not end the direct connection";
    EXPECT_TRUE(protocol->isConnected());

    FrameCodec codec({false, FrameOptions::None, false, {}, FrameOptions::Uncompressed});
    server.send(codec.encode({42}));
    ASSERT_TRUE(pollUntil([&] { return protocol->bodies.size() == 1; }));
    EXPECT_EQ(protocol->bodies[0], Bytes{42});
    protocol->disconnect();
}

TEST_F(DirectProtocolTest, SendWithoutConnectionDropsAndResets)
{
    auto protocol = std::make_shared<TestProtocol>();
    auto message = messageWith({1, 2, 3});
    // Without a connection the message is dropped quietly but still reset, just as after a real
    // send, so the caller can reuse it either way.
    EXPECT_NO_THROW(protocol->send(message));
    EXPECT_EQ(message->getMessageSize(), 0u);
}

TEST_F(DirectProtocolTest, ServerClosingReachesOnErrorAndDisconnects)
{
    auto protocol = std::make_shared<TestProtocol>();
    protocol->connectHook = [](TestProtocol& p) { p.recv(); };
    protocol->connect("127.0.0.1", server.port());
    ASSERT_TRUE(pollUntil([&] { return protocol->connects == 1 && server.hasClient(); }));
    server.dropClient();
    ASSERT_TRUE(pollUntil([&] { return !protocol->errors.empty(); }));
    EXPECT_EQ(protocol->errors[0], boost::asio::error::eof);
    EXPECT_FALSE(protocol->isConnected());
}

TEST_F(DirectProtocolTest, BaseEventsReachTheScriptSeam)
{
    std::vector<std::string> events;
    // The hooks note their calls in one list, so the checks cover the order of the events as well
    // as their content.
    g_netScriptEvents.protocolConnect = [&](const ProtocolPtr&) { events.push_back("connect"); };
    g_netScriptEvents.protocolRecv = [&](const ProtocolPtr& p, const InputMessagePtr& m) {
        events.push_back("recv " + std::to_string(m->getU8()));
        // Each recv reads one message. Without asking again here, the protocol would not notice
        // the server closing later on.
        p->recv();
    };
    g_netScriptEvents.protocolError = [&](const ProtocolPtr&, const std::string& text, int code) {
        // Only the presence of the text is noted, as the wording of a system error differs between
        // platforms.
        events.push_back("error " + std::to_string(code) + " " + (text.empty() ? "" : "text"));
    };
    Protocol::setWorldNameSource([] { return std::string("Veskaria"); });
    // Set before the connect, because the world-name line is sent on connecting and depends on the
    // version.
    version.set(1200);

    // A plain Protocol and not the test's subclass: what is checked here is what the base handlers
    // do themselves.
    auto protocol = std::make_shared<Protocol>();
    protocol->connect("127.0.0.1", server.port());
    ASSERT_TRUE(pollUntil([&] { return events.size() == 1; }));
    EXPECT_EQ(events[0], "connect");
    EXPECT_TRUE(protocol->isSequencedPackets()) << "the world-name line switches sequence numbers on";
    // Eight letters and the newline make 9 bytes, with no length field in front because the line
    // goes out raw.
    ASSERT_TRUE(pollUntil([&] { return server.received().size() == 9; }));
    const Bytes line = server.received();
    EXPECT_EQ(std::string(line.begin(), line.end()), "Veskaria\n");

    // Switched on only after the line was sent. Together with the sequence numbers already on, it
    // gives the framing that the codec below uses.
    protocol->enableChecksum();
    protocol->recv();
    FrameCodec codec({false, FrameOptions::Sequence, false, {}, FrameOptions::Uncompressed});
    server.send(codec.encode({77}));
    ASSERT_TRUE(pollUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events[1], "recv 77");

    server.dropClient();
    ASSERT_TRUE(pollUntil([&] { return events.size() == 3; }));
    EXPECT_EQ(events[2], "error " + std::to_string(boost::asio::error::eof) + " text");
    EXPECT_FALSE(protocol->isConnected());
}

TEST_F(DirectProtocolTest, ReleasedProtocolIgnoresLateCompletions)
{
    auto protocol = std::make_shared<TestProtocol>();
    protocol->connectHook = [](TestProtocol& p) { p.recv(); };
    protocol->connect("127.0.0.1", server.port());
    ASSERT_TRUE(pollUntil([&] { return protocol->connects == 1; }));
    FrameCodec codec({false, FrameOptions::None, false, {}, FrameOptions::Uncompressed});
    server.send(codec.encode({1}));
    // The test's reference is given up while a read is pending and a frame is on its way. The
    // completions that follow must cope with a protocol its owner has let go.
    protocol.reset();
    EXPECT_NO_THROW(pollFor(10ms));
}

} // namespace

namespace {

// ---- the network poll's budget ----

// A server with thousands of frames ready: one poll reads a bounded share of them and returns, so the
// dispatcher, the timers and the frame get their turn; the rest follows at the next polls, in order.
TEST(NetworkPollBudget, OnePollLeavesTheRestForTheNextInOrder)
{
    ClientVersionScope version{1404};
    Connection::setDefaultTimeout(5s);
    FakeGameServer server;
    auto protocol = std::make_shared<TestProtocol>();
    protocol->connectHook = [](TestProtocol& p) { p.recv(); };
    protocol->connect("127.0.0.1", server.port());
    ASSERT_TRUE(pollUntil([&] { return protocol->connects == 1; }));

    constexpr int kFrames = 20000;
    FrameCodec codec({});
    // Each frame has two length bytes and the two-byte index as its body, so 20,000 frames make
    // 80,000 bytes. The index stays below 65,536, so every body is different and a change of order
    // would show.
    Bytes stream;
    for (int i = 0; i < kFrames; ++i) {
        const Bytes frame = codec.encode(u16(static_cast<uint16_t>(i)));
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    server.send(stream);
    // Time for the 80 kB to reach the client's socket; the poll then finds far more than its budget.
    std::this_thread::sleep_for(200ms);

    g_clock.update();
    // Called directly because pollOnce runs Connection::poll twice, which would count two budgets
    // instead of one.
    Connection::poll();
    const size_t afterOnePoll = protocol->bodies.size();
    // At least one frame must have arrived; otherwise the upper bound below would hold even for a
    // poll that read nothing.
    EXPECT_GT(afterOnePoll, 0u);
    // Two completions per frame: its length, then its body.
    EXPECT_LE(afterOnePoll, Connection::kPollHandlerBudget / 2) << "one poll ran every ready completion";

    ASSERT_TRUE(pollUntil([&] { return protocol->bodies.size() == static_cast<size_t>(kFrames); }));
    for (int i = 0; i < kFrames; ++i)
        ASSERT_EQ(protocol->bodies[static_cast<size_t>(i)], u16(static_cast<uint16_t>(i))) << "frame " << i;
    EXPECT_TRUE(protocol->errors.empty());

    protocol->disconnect();
    pollFor(2ms);
    Connection::setDefaultTimeout(Connection::kDefaultTimeout);
}

} // namespace
