// Protocol: framing in place on send, deframing (checksum or sequence, XTEA, raw deflate) on receipt,
// and the direct, relay and replay routes.
#include "net/protocol.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/error.hpp>
#include <zlib.h>

#include "core/exception.h"
#include "core/logger.h"
#include "core/sourcelocation.h"
#include "net/portnumber.h"
#include "net/clientversion.h"
#include "net/packetplayer.h"
#include "net/packetrecorder.h"
#include "net/relayroute.h"
#include "net/scriptevents.h"
#include "net/xtea.h"

namespace {

constexpr uint16_t kClientVersionWorldNameLine = 1200;
constexpr uint8_t kLogoutOpcode = 0x14;
constexpr uint32_t kLengthFieldSize = 2;
constexpr uint32_t kChecksumFieldSize = 4;
constexpr uint32_t kInnerLengthFieldSize = 2;
constexpr uint32_t kPaddingCountFieldSize = 1;
constexpr uint32_t kXteaBlockSize = 8;
constexpr uint32_t kMaxFrameSize = 65535;
constexpr uint32_t kCompressedFlag = 1u << 31;
constexpr int kRawDeflateWindowBits = -15;
constexpr uint8_t kSyncFlushTrailer[] = {0x00, 0x00, 0xFF, 0xFF};
constexpr size_t kInflateBufferSize = 65536;

// The inflater's output, shared by every protocol: all of them run on the logic thread.
uint8_t inflateBuffer[kInflateBufferSize];

std::function<std::string()> worldNameSource;

uint32_t adler32Of(const uint8_t* data, size_t size)
{
    return static_cast<uint32_t>(::adler32(::adler32(0L, Z_NULL, 0), data, static_cast<uInt>(size)));
}

const boost::system::error_code& endOfFile()
{
    static const boost::system::error_code eof = boost::asio::error::eof;
    return eof;
}

// The connection error a frame length the framing cannot take ends the connection with.
const boost::system::error_code& invalidFrameLength()
{
    static const boost::system::error_code error(EPROTO, boost::system::system_category());
    return error;
}

// A refused frame is logged with the name of the function that found it at fault, so a log reader
// sees which step of the framing refused the data.
void traceFramingError(std::string_view message, stdext::source_location where = stdext::source_location::current())
{
    g_logger.logFunc(Fw::LogError, message, where.function_name());
}

} // namespace

struct Protocol::Inflater
{
    Inflater()
    {
        if (inflateInit2(&stream, kRawDeflateWindowBits) != Z_OK)
            throw stdext::exception("unable to initialize the inflater");
    }
    ~Inflater() { inflateEnd(&stream); }
    // Also clears an error state: zlib refuses every later input of a stream that once failed.
    void reset() { inflateReset(&stream); }
    std::string message() const { return stream.msg ? stream.msg : ""; }

    z_stream stream{};
};

void Protocol::setWorldNameSource(std::function<std::string()> source) { worldNameSource = std::move(source); }

const boost::system::error_code& Protocol::badMessageError()
{
    static const boost::system::error_code error(EBADMSG, boost::system::system_category());
    return error;
}

Protocol::Protocol() : m_inputMessage(std::make_shared<InputMessage>()), m_inflater(std::make_unique<Inflater>()) {}

Protocol::~Protocol()
{
    try {
        disconnect();
    } catch (const std::exception&) {
    }
}

bool Protocol::isNewFraming() const { return ClientVersion::get() >= kClientVersionNewFraming; }

uint32_t Protocol::receiveHeaderLength() const
{
    // The 4-byte field carries the sequence number when sequenced packets are on, checksum or not:
    // counted either way, so the body starts at the maximum header size (where it is recorded from).
    uint32_t length = kLengthFieldSize + (m_checksumEnabled || m_sequencedPackets ? kChecksumFieldSize : 0);
    if (isNewFraming())
        length += kPaddingCountFieldSize;
    else if (m_xteaEncryptionEnabled)
        length += kInnerLengthFieldSize;
    return length;
}

void Protocol::connect(const std::string& host, int64_t port)
{
    // The previous route is left first: a session id left set would keep a direct connection on the
    // relay route, where nothing is sent or read, and an old connection could still report here.
    disconnect();
    m_sessionId = 0;
    const uint32_t serial = ++m_routeSerial;
    startStream();

    std::weak_ptr<Protocol> weakSelf = asProtocol();
    RelayRoute* route = RelayRoute::get();
    const std::optional<uint16_t> relayPort = portNumber(port);
    const bool relayed = relayPort && route &&
                         (host == "proxy" || host == "0.0.0.0" || (host == "127.0.0.1" && route->hasProxies()));

    if (relayed) {
        m_disconnected = false;
        m_sessionId = route->openSession(
            *relayPort,
            [weakSelf, serial](const Packet& packet) {
                if (const auto self = weakSelf.lock())
                    self->onProxyPacket(serial, packet);
            },
            [weakSelf, serial](const boost::system::error_code& error) {
                if (const auto self = weakSelf.lock())
                    self->onProxyError(serial, error);
            });
        onConnect();
        return;
    }

    m_disconnected = false;
    m_connection = std::make_shared<Connection>();
    m_connection->setErrorCallback([weakSelf](const boost::system::error_code& error) {
        if (const auto self = weakSelf.lock())
            self->onError(error);
    });
    m_connection->connect(host, port, [weakSelf] {
        if (const auto self = weakSelf.lock(); self && !self->m_disconnected)
            self->onConnect();
    });
}

void Protocol::disconnect()
{
    m_disconnected = true;
    // The session is over: its recording is complete now, not when the last holder of this protocol
    // (a script value awaiting collection, say) lets go, so it can be replayed at once.
    if (m_recorder)
        m_recorder->flush();
    if (m_sessionId != 0) {
        if (RelayRoute* route = RelayRoute::get())
            route->endSession(m_sessionId);
        return;
    }
    if (const ConnectionPtr connection = std::move(m_connection))
        connection->close();
}

bool Protocol::isConnected() const
{
    if (m_sessionId != 0)
        return !m_disconnected;
    return m_connection && m_connection->isConnected();
}

bool Protocol::isConnecting() const { return m_sessionId == 0 && m_connection && m_connection->isConnecting(); }

void Protocol::generateXteaKey()
{
    auto* bytes = reinterpret_cast<uint8_t*>(m_xteaKey.data());
    size_t filled = 0;
    while (filled < sizeof(m_xteaKey)) {
        const ssize_t got = ::getrandom(bytes + filled, sizeof(m_xteaKey) - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw stdext::exception("unable to read the system's random source");
        }
        filled += static_cast<size_t>(got);
    }
}

void Protocol::startStream()
{
    // A peer starts its deflate stream afresh with each connection, and the first compressed frame of
    // it chooses the mode again: what an earlier connection left (its window, its mode, a failed
    // stream) belongs to that connection.
    m_inflater->reset();
    m_inflateMode = InflateUndecided;
}

void Protocol::playRecord(const PacketPlayerPtr& player)
{
    m_disconnected = false;
    m_player = player;
    const uint32_t serial = ++m_routeSerial;
    startStream();
    std::weak_ptr<Protocol> weakSelf = asProtocol();
    player->start(
        [weakSelf, serial](const Packet& packet) {
            if (const auto self = weakSelf.lock())
                self->onPlayerPacket(serial, packet);
        },
        [weakSelf, serial](const boost::system::error_code& error) {
            if (const auto self = weakSelf.lock())
                self->onProxyError(serial, error);
        });
    onConnect();
}

void Protocol::setRecorder(const PacketRecorderPtr& recorder) { m_recorder = recorder; }

// ---- sending ----

void Protocol::send(const OutputMessagePtr& outputMessage, bool rawPacket)
{
    OutputMessage& message = *outputMessage;

    if (m_player) {
        if (message.getMessageSize() > 0 && message.getHeaderBuffer()[0] == kLogoutOpcode) {
            const PacketPlayerPtr player = m_player;
            if (const auto errorCallback = player->getErrorCallback())
                errorCallback(endOfFile());
            player->stop();
        }
        return;
    }

    if (m_recorder)
        m_recorder->addOutputPacket(message.getHeaderBuffer(), message.getMessageSize(), rawPacket);

    if (!rawPacket)
        frameMessage(message);

    onSend();

    if (m_sessionId != 0) {
        const uint8_t* bytes = message.getHeaderBuffer();
        auto packet = std::make_shared<std::vector<uint8_t>>(bytes, bytes + message.getMessageSize());
        if (RelayRoute* route = RelayRoute::get())
            route->send(m_sessionId, packet);
    } else if (m_connection && m_connection->isConnected()) {
        m_connection->write(message.getHeaderBuffer(), message.getMessageSize());
    }

    message.reset();
}

void Protocol::frameMessage(OutputMessage& message)
{
    const bool newFraming = isNewFraming();

    if (newFraming) {
        const uint8_t padding = static_cast<uint8_t>(7 - message.getMessageSize() % kXteaBlockSize);
        message.addPaddingBytes(padding);
        message.prependU8(padding);
    }

    if (m_xteaEncryptionEnabled) {
        if (!newFraming) {
            if (message.getMessageSize() > UINT16_MAX)
                throw stdext::exception("message of {} bytes is too large to frame", message.getMessageSize());
            message.prependU16(static_cast<uint16_t>(message.getMessageSize()));
        }
        const uint32_t rest = message.getMessageSize() % kXteaBlockSize;
        if (rest != 0)
            message.addPaddingBytes(static_cast<int>(kXteaBlockSize - rest));
        stdext::xteaEncrypt(message.getHeaderBuffer(), message.getMessageSize(), m_xteaKey);
    }

    if (m_sequencedPackets)
        message.prependU32(m_sendSequence++);
    else if (m_checksumEnabled)
        message.prependU32(adler32Of(message.getHeaderBuffer(), message.getMessageSize()));

    const uint32_t size = message.getMessageSize();
    if (newFraming) {
        message.prependU16(static_cast<uint16_t>((size - kChecksumFieldSize) / kXteaBlockSize));
    } else {
        // A length that does not fit its field would announce a different frame than the one sent.
        if (size > UINT16_MAX)
            throw stdext::exception("message of {} bytes is too large to frame", size);
        message.prependU16(static_cast<uint16_t>(size));
    }
}

// ---- receiving ----

void Protocol::prepareInputMessage()
{
    m_inputMessage->reset();
    m_inputMessage->setHeaderSize(receiveHeaderLength());
}

void Protocol::recv()
{
    if (m_sessionId != 0)
        return;
    prepareInputMessage();
    if (!m_connection)
        return;
    std::weak_ptr<Protocol> weakSelf = asProtocol();
    m_connection->read(kLengthFieldSize, [weakSelf](uint8_t* buffer, uint16_t size) {
        if (const auto self = weakSelf.lock())
            self->internalRecvHeader(buffer, size);
    });
}

void Protocol::internalRecvHeader(uint8_t* buffer, uint16_t size)
{
    InputMessage& message = *m_inputMessage;
    message.fillBuffer(buffer, size);
    const uint16_t length = message.getU16();
    const uint32_t frameSize = isNewFraming() ? length * kXteaBlockSize + kChecksumFieldSize : length;

    // The buffer holds the largest frame behind the largest header, so only a length the framing
    // cannot carry is refused. Nothing after it can be framed again: reading on is impossible, and
    // waiting would leave the session up for good, so the connection ends as on any lost connection.
    if (frameSize == 0 || frameSize > kMaxFrameSize || frameSize > InputMessage::kBufferSize - message.getReadPos()) {
        g_logger.error("invalid packet size = {}", frameSize);
        endRoute(invalidFrameLength());
        return;
    }

    if (!m_connection)
        return;
    std::weak_ptr<Protocol> weakSelf = asProtocol();
    m_connection->read(static_cast<uint16_t>(frameSize), [weakSelf](uint8_t* body, uint16_t bodySize) {
        if (const auto self = weakSelf.lock())
            self->processReceivedBody(body, bodySize);
    });
}

void Protocol::resetInputMessage() { prepareInputMessage(); }

void Protocol::processReceivedBody(const uint8_t* buffer, size_t size)
{
    if (!isConnected()) {
        traceFramingError("received data while disconnected");
        return;
    }
    // A frame that fails its checksum, cipher or inflate means the stream itself cannot be trusted: a
    // frame skipped leaves a hole in a deflate window the next frames are built on, and a broken
    // inflater fails every one after it. The route ends as a lost connection does, after the line
    // that says why: a connection would otherwise wait unread for good, and a relay, which delivers
    // its frames on its own, would have each later one fail again.
    if (!deframeBody(buffer, size)) {
        if (m_sessionId != 0 || m_connection)
            endRoute(badMessageError());
        return;
    }

    const InputMessage& message = *m_inputMessage;
    if (m_recorder) {
        const uint32_t bodyStart = message.getMaxHeaderSize();
        const uint32_t end = message.getHeaderPos() + message.getMessageSize();
        if (end > bodyStart)
            m_recorder->addInputPacket(message.getBufferData() + bodyStart, end - bodyStart);
    }
    onRecv(m_inputMessage);
}

bool Protocol::deframeBody(const uint8_t* buffer, size_t size)
{
    InputMessage& message = *m_inputMessage;
    try {
        if (size > InputMessage::kBufferSize)
            throw stdext::exception("InputMessage max buffer size reached");
        message.fillBuffer(buffer, static_cast<uint32_t>(size));

        bool compressed = false;
        if (!readChecksumOrSequence(compressed))
            return false;
        if (m_xteaEncryptionEnabled && !xteaDecrypt())
            return false;
        if (compressed && !decompressMessage())
            return false;
        return true;
    } catch (const stdext::exception& e) {
        traceFramingError(fmt::format("dropped a network message: {}", e.what()));
        return false;
    }
}

bool Protocol::readChecksumOrSequence(bool& compressed)
{
    InputMessage& message = *m_inputMessage;
    compressed = false;

    if (m_sequencedPackets) {
        compressed = (message.getU32() & kCompressedFlag) != 0;
        return true;
    }
    if (!m_checksumEnabled)
        return true;

    const uint32_t checksum = message.getU32();
    if (checksum == adler32Of(message.getReadBuffer(), message.unreadSize()))
        return true;

    std::string header;
    for (uint32_t i = message.getHeaderPos(); i < message.getMaxHeaderSize(); ++i)
        header += fmt::format("{:02X} ", message.getBufferData()[i]);
    traceFramingError(fmt::format("got a network message with invalid checksum, header: {}, size: {}", header,
                                    message.getMessageSize()));
    return false;
}

bool Protocol::xteaDecrypt()
{
    InputMessage& message = *m_inputMessage;
    const uint32_t encryptedSize = message.unreadSize();
    if (encryptedSize % kXteaBlockSize != 0) {
        traceFramingError("invalid encrypted network message");
        traceFramingError("failed to decrypt message");
        return false;
    }
    stdext::xteaDecrypt(message.getReadBuffer(), encryptedSize, m_xteaKey);

    // Both lines name this function, not the lambda.
    const auto fail = [where = stdext::source_location::current()] {
        traceFramingError("invalid decrypted network message", where);
        traceFramingError("failed to decrypt message", where);
        return false;
    };

    if (!isNewFraming()) {
        if (encryptedSize < kInnerLengthFieldSize)
            return fail();
        const uint16_t innerLength = message.getU16();
        if (innerLength + kInnerLengthFieldSize > encryptedSize)
            return fail();
        message.setMessageSize(message.getReadPos() - message.getHeaderPos() + innerLength);
        return true;
    }

    if (encryptedSize < kPaddingCountFieldSize)
        return fail();
    const uint8_t padding = message.getU8();
    message.setPaddingCount(padding);
    if (padding + kPaddingCountFieldSize > encryptedSize)
        return fail();
    message.setMessageSize(message.getMessageSize() - padding);
    return true;
}

bool Protocol::decompressMessage()
{
    InputMessage& message = *m_inputMessage;
    z_stream& stream = m_inflater->stream;
    const auto failure = [this] {
        traceFramingError(fmt::format("failed to decompress message - {}", m_inflater->message()));
        return false;
    };

    size_t outputSize = 0;
    if (m_inflateMode != InflateContinuous) {
        stream.next_in = message.getReadBuffer();
        stream.avail_in = message.unreadSize();
        stream.next_out = inflateBuffer;
        stream.avail_out = kInflateBufferSize;
        const int result = inflate(&stream, Z_FINISH);
        outputSize = kInflateBufferSize - stream.avail_out;
        const bool complete = result == Z_STREAM_END && outputSize > 0;
        if (!complete && m_inflateMode == InflatePerMessage) {
            const bool logged = failure();
            // The next frame is a stream of its own again.
            inflateReset(&stream);
            return logged;
        }
        inflateReset(&stream);
        m_inflateMode = complete ? InflatePerMessage : InflateContinuous;
    }

    if (m_inflateMode == InflateContinuous) {
        const uint32_t unread = message.unreadSize();
        if (unread < sizeof(kSyncFlushTrailer) ||
            std::memcmp(message.getReadBuffer() + unread - sizeof(kSyncFlushTrailer), kSyncFlushTrailer,
                        sizeof(kSyncFlushTrailer)) != 0)
            message.appendBytes(kSyncFlushTrailer, sizeof(kSyncFlushTrailer));

        stream.next_in = message.getReadBuffer();
        stream.avail_in = message.unreadSize();
        stream.next_out = inflateBuffer;
        stream.avail_out = kInflateBufferSize;
        const int result = inflate(&stream, Z_SYNC_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END)
            return failure();
        // A full output buffer with input left over: the message does not fit and cannot be whole.
        if (stream.avail_out == 0 && stream.avail_in != 0)
            return failure();
        outputSize = kInflateBufferSize - stream.avail_out;
    }

    if (outputSize == 0) {
        traceFramingError("invalid size of decompressed message - " + std::to_string(outputSize));
        return false;
    }
    message.replaceUnreadBytes(inflateBuffer, static_cast<uint32_t>(outputSize));
    return true;
}

// ---- relay and replay deliveries ----

void Protocol::onProxyPacket(uint32_t serial, const Packet& packet)
{
    if (m_disconnected)
        return;
    boost::asio::dispatch(g_ioContext,
                          [self = asProtocol(), serial, packet] { self->handleProxyPacket(serial, packet); });
}

void Protocol::onPlayerPacket(uint32_t serial, const Packet& packet)
{
    if (m_disconnected)
        return;
    boost::asio::dispatch(g_ioContext,
                          [self = asProtocol(), serial, packet] { self->handlePlayerPacket(serial, packet); });
}

void Protocol::onProxyError(uint32_t serial, const boost::system::error_code& error)
{
    if (m_disconnected)
        return;
    boost::asio::dispatch(g_ioContext, [self = asProtocol(), serial, error] { self->handleProxyError(serial, error); });
}

void Protocol::handleProxyPacket(uint32_t serial, const Packet& packet)
{
    if (m_disconnected || m_sessionId == 0 || serial != m_routeSerial)
        return;
    prepareInputMessage();
    if (packet->size() < kLengthFieldSize) {
        g_logger.error("invalid packet size = {}", packet->size());
        endRoute(invalidFrameLength());
        return;
    }
    // The relay delivers the whole frame: its length is taken as it is.
    m_inputMessage->fillBuffer(packet->data(), kLengthFieldSize);
    m_inputMessage->skipBytes(kLengthFieldSize);
    processReceivedBody(packet->data() + kLengthFieldSize, packet->size() - kLengthFieldSize);
}

void Protocol::handlePlayerPacket(uint32_t serial, const Packet& packet)
{
    if (m_disconnected || serial != m_routeSerial)
        return;
    InputMessage& message = *m_inputMessage;
    message.reset();
    try {
        if (packet->size() > InputMessage::kBufferSize)
            throw stdext::exception("InputMessage max buffer size reached");
        message.fillBuffer(packet->data(), static_cast<uint32_t>(packet->size()));
    } catch (const stdext::exception& e) {
        traceFramingError(fmt::format("dropped a replayed message: {}", e.what()));
        return;
    }
    onRecv(m_inputMessage);
}

void Protocol::handleProxyError(uint32_t serial, const boost::system::error_code& error)
{
    // A replay has no session id; a relay error reaching a protocol gone direct is stale, and so is
    // one of an earlier session or replay.
    if (m_disconnected || (m_sessionId == 0 && !m_player) || serial != m_routeSerial)
        return;
    m_disconnected = true;
    onError(error);
}

// ---- events ----

void Protocol::onConnect()
{
    if (ClientVersion::get() >= kClientVersionWorldNameLine) {
        auto line = std::make_shared<OutputMessage>();
        line->addBytes((worldNameSource ? worldNameSource() : std::string()) + "\n");
        send(line, true);
        enabledSequencedPackets();
    }
    if (g_netScriptEvents.protocolConnect)
        g_netScriptEvents.protocolConnect(asProtocol());
}

void Protocol::onRecv(const InputMessagePtr& inputMessage)
{
    if (g_netScriptEvents.protocolRecv)
        g_netScriptEvents.protocolRecv(asProtocol(), inputMessage);
}

void Protocol::onError(const boost::system::error_code& error)
{
    const uint32_t serial = m_routeSerial;
    if (g_netScriptEvents.protocolError)
        g_netScriptEvents.protocolError(asProtocol(), error.message(), error.value());
    // A handler that connects again (the usual way to retry) has left the failed route already, in
    // its connect: the route it opened is its own and stays.
    if (serial == m_routeSerial)
        disconnect();
}

void Protocol::endRoute(const boost::system::error_code& error)
{
    const uint32_t serial = m_routeSerial;
    onError(error);
    // An override that keeps the route would leave a relay delivering frames into a stream that can no
    // longer be read.
    if (serial == m_routeSerial && !m_disconnected)
        disconnect();
}
