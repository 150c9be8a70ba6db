// Fuzzes the game framing in both directions and every way a received frame reaches a protocol: the frame
// decoder on its own, frames delivered by a relay session, messages replayed from a record file read off
// disk, and the send-side framing, whose frames must decode back to the message that was sent.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/logger.h"
#include "net/clientversion.h"
#include "net/connection.h"
#include "net/packetplayer.h"
#include "net/packetrecorder.h"
#include "net/protocol.h"
#include "net/relayroute.h"

namespace {

// Input: one byte of options, then what the route takes.
// Bits 0-3 choose the frame options (bit 0 layout from 1405, bit 1 checksum, bit 2 sequence numbers,
// bit 3 XTEA); bits 4-5 the route.
enum OptionBits : uint8_t
{
    kNewLayout = 1,
    kChecksum = 2,
    kSequence = 4,
    kXtea = 8,
};
enum Route : uint8_t
{
    // Frames as they arrive on the wire (a 2-byte length and what follows it), straight into the decoder.
    RouteDecode = 0,
    // Frames in the same form, each delivered whole by a relay session.
    RouteRelay = 1,
    // Message bodies (a 2-byte byte count and that many bytes), framed for sending and decoded again.
    RouteSend = 2,
    // The rest of the input is a record file, replayed.
    RouteReplay = 3,
};
constexpr int kRouteShift = 4;
constexpr char kRecordName[] = "fuzz.record";

uint16_t clientVersion = 0;
std::filesystem::path workDir;

// Reads every byte a message handler would see, so a wrong size shows up as an overrun.
void readToEnd(InputMessage& message)
{
    volatile uint8_t sink = 0;
    while (!message.eof())
        sink = sink + message.getU8();
}

class FuzzProtocol : public Protocol
{
protected:
    // No world-name line: what goes out is only what the input says.
    void onConnect() override {}
    void onRecv(const InputMessagePtr& message) override { readToEnd(*message); }
};

// Stands in for the relay layer: keeps the session's callbacks and the frames sent through it.
class FuzzRoute : public RelayRoute
{
public:
    bool hasProxies() const override { return false; }
    uint32_t openSession(uint16_t, PacketCallback packet, ErrorCallback) override
    {
        packetCallback = std::move(packet);
        return 1;
    }
    bool send(uint32_t, const Packet& packet) override
    {
        sent.push_back(packet);
        return true;
    }
    void endSession(uint32_t) override {}

    PacketCallback packetCallback;
    std::vector<Packet> sent;
};

FuzzRoute& route()
{
    static FuzzRoute instance;
    return instance;
}

void configure(Protocol& protocol, uint8_t options)
{
    if (options & kChecksum)
        protocol.enableChecksum();
    if (options & kSequence)
        protocol.enabledSequencedPackets();
    if (options & kXtea) {
        protocol.setXteaKey(0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210);
        protocol.enableXteaEncryption();
    }
}

// Splits the input into frames as they arrive on the wire: a 2-byte length (in 8-byte blocks after a
// 4-byte field from 1405 on) and what follows it, the last one cut short by the end of the input; calls
// take(frame start including the length, frame size).
template<typename F>
void forEachFrame(uint8_t options, const uint8_t* data, size_t size, F&& take)
{
    size_t at = 0;
    while (at + 2 <= size) {
        const uint16_t length = data[at] | (data[at + 1] << 8);
        const uint32_t frameSize = (options & kNewLayout) ? length * 8u + 4u : length;
        if (frameSize == 0 || frameSize > 65535)
            return;
        const size_t count = frameSize < size - at - 2 ? frameSize : size - at - 2;
        take(data + at, 2 + count);
        at += 2 + count;
    }
}

// Splits the input into message bodies: a 2-byte byte count and up to that many bytes.
template<typename F>
void forEachBody(const uint8_t* data, size_t size, F&& take)
{
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t length = data[at] | (data[at + 1] << 8);
        const size_t count = length < size - at - 2 ? length : size - at - 2;
        take(data + at + 2, count);
        at += 2 + count;
    }
}

// Decodes one frame (its 2-byte length first) the way the receiving side reads a connection.
bool decodeFrame(Protocol& protocol, const uint8_t* frame, size_t size)
{
    protocol.resetInputMessage();
    InputMessage& message = *protocol.getInputMessage();
    message.fillBuffer(frame, 2);
    message.getU16();
    return protocol.deframeBody(frame + 2, size - 2);
}

void decodeRoute(uint8_t options, const uint8_t* data, size_t size)
{
    // One protocol decodes every frame, so the inflater carries its state from frame to frame.
    auto protocol = std::make_shared<FuzzProtocol>();
    configure(*protocol, options);
    forEachFrame(options, data, size, [&](const uint8_t* frame, size_t count) {
        if (decodeFrame(*protocol, frame, count))
            readToEnd(*protocol->getInputMessage());
    });
}

void relayRoute(uint8_t options, const uint8_t* data, size_t size)
{
    auto protocol = std::make_shared<FuzzProtocol>();
    protocol->connect("proxy", 7171);
    configure(*protocol, options);
    forEachFrame(options, data, size, [&](const uint8_t* frame, size_t count) {
        route().packetCallback(std::make_shared<std::vector<uint8_t>>(frame, frame + count));
        Connection::poll();
    });
    protocol->disconnect();
    Connection::poll();
}

void sendRoute(uint8_t options, const uint8_t* data, size_t size)
{
    // The length from 1405 on counts a 4-byte field that only a checksum or a sequence number fills;
    // connecting from 1200 on always switches sequence numbers on, so a frame without one never leaves.
    if ((options & kNewLayout) && !(options & (kChecksum | kSequence)))
        options |= kSequence;
    auto sender = std::make_shared<FuzzProtocol>();
    sender->connect("proxy", 7171);
    configure(*sender, options);
    auto receiver = std::make_shared<FuzzProtocol>();
    configure(*receiver, options);
    forEachBody(data, size, [&](const uint8_t* body, size_t bodySize) {
        if (bodySize == 0)
            return;
        auto message = std::make_shared<OutputMessage>();
        route().sent.clear();
        try {
            message->addBytes(body, static_cast<uint32_t>(bodySize));
            sender->send(message);
        } catch (const std::exception&) {
            return; // too large to frame: refused, nothing sent
        }
        if (route().sent.size() != 1)
            std::abort();
        const std::vector<uint8_t>& frame = *route().sent.front();
        // The length field announces the frame that follows, and that frame decodes to exactly the body.
        if (frame.size() < 2)
            std::abort();
        const uint32_t length = frame[0] | (frame[1] << 8);
        if (((options & kNewLayout) ? length * 8u + 4u : length) != frame.size() - 2)
            std::abort();
        if (!decodeFrame(*receiver, frame.data(), frame.size()))
            std::abort();
        // From 1405 on without XTEA the receiver keeps the padding count in front and the padding behind.
        std::vector<uint8_t> expected(body, body + bodySize);
        if ((options & kNewLayout) && !(options & kXtea)) {
            const auto padding = static_cast<uint8_t>(7 - bodySize % 8);
            expected.insert(expected.begin(), padding);
            expected.insert(expected.end(), padding, 0);
        }
        InputMessage& decoded = *receiver->getInputMessage();
        if (decoded.unreadSize() != expected.size() ||
            !std::equal(expected.begin(), expected.end(), decoded.getReadBuffer()))
            std::abort();
    });
    sender->disconnect();
    Connection::poll();
}

// Record files are read from "records/" below the current directory; for the replay that is a private
// folder, and the fuzzer's own (which its corpus paths may be relative to) is back right after.
class InWorkDir
{
public:
    InWorkDir() : m_previous(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_previous < 0 || ::chdir(workDir.c_str()) != 0)
            std::abort();
    }
    ~InWorkDir()
    {
        if (::fchdir(m_previous) != 0)
            std::abort();
        ::close(m_previous);
    }
    InWorkDir(const InWorkDir&) = delete;
    InWorkDir& operator=(const InWorkDir&) = delete;

private:
    int m_previous;
};

void replayRoute(const uint8_t* data, size_t size)
{
    const InWorkDir inWorkDir;
    {
        std::ofstream out(std::string(PacketRecorder::kRecordsDir) + "/" + kRecordName, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto protocol = std::make_shared<FuzzProtocol>();
    auto player = std::make_shared<PacketPlayer>(kRecordName);
    protocol->playRecord(player);
    // Delivers what is due now (the clock stands still), then ends the replay.
    player->processNextPacket();
    Connection::poll();
    protocol->disconnect();
    player->stop();
    Connection::poll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        g_logger.setLevel(Fw::LogFatal);
        ClientVersion::setSource([] { return clientVersion; });
        RelayRoute::install(&route());
        char dir[] = "/tmp/fuzz_framing.XXXXXX";
        if (!::mkdtemp(dir))
            std::abort();
        workDir = dir;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(workDir, ignored);
        });
        std::filesystem::create_directory(workDir / PacketRecorder::kRecordsDir);
        return true;
    }();
    (void)ready;
    if (size < 1)
        return 0;

    const uint8_t options = data[0];
    clientVersion = (options & kNewLayout) ? 1405 : 1404;
    switch (options >> kRouteShift & 3) {
    case RouteDecode: decodeRoute(options, data + 1, size - 1); break;
    case RouteRelay: relayRoute(options, data + 1, size - 1); break;
    case RouteSend: sendRoute(options, data + 1, size - 1); break;
    case RouteReplay: replayRoute(data + 1, size - 1); break;
    }
    return 0;
}
