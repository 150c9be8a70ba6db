// The framed message endpoint of the game protocol: turns each OutputMessage into one frame (length,
// checksum or sequence number, XTEA) and each received frame back into one InputMessage (with raw
// deflate decompression), over a direct Connection, a relay session or a replayed recording.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/system/error_code.hpp>

#include "core/luaobject.h"
#include "net/connection.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"

class PacketPlayer;
class PacketRecorder;
using PacketPlayerPtr = std::shared_ptr<PacketPlayer>;
using PacketRecorderPtr = std::shared_ptr<PacketRecorder>;

class Protocol;
using ProtocolPtr = std::shared_ptr<Protocol>;

// Owned by its creator (the game or a script) and used on the logic thread only: all framing, receiving
// and events run there. Relay and replay callbacks may arrive on other threads and are handed over to
// g_ioContext before they touch anything.
class Protocol : public LuaObject
{
public:
    using XteaKey = std::array<uint32_t, 4>;
    using Packet = std::shared_ptr<std::vector<uint8_t>>;

    // Inflate modes: the first compressed frame decides between one stream per frame and one stream per
    // connection.
    enum InflateMode : uint8_t
    {
        InflateUndecided = 0,
        InflatePerMessage = 1,
        InflateContinuous = 2,
    };

    Protocol();
    ~Protocol() override;
    Protocol(const Protocol&) = delete;
    Protocol& operator=(const Protocol&) = delete;

    // Source of the world name sent as the first raw line from client version 1200 on; the game installs
    // it at start-up (empty name without one).
    static void setWorldNameSource(std::function<std::string()> source);

    // The connection error a received frame or message that cannot be read ends its route with
    // ("Bad message").
    static const boost::system::error_code& badMessageError();

    // A port outside 0-65535 is never wrapped into range: the connection refuses it (onError).
    void connect(const std::string& host, int64_t port);
    void disconnect();

    bool isConnected() const;
    // True from disconnect() (or a route error) until the next connect or replay start.
    bool isDisconnected() const { return m_disconnected; }
    bool isConnecting() const;

    const ConnectionPtr& getConnection() const { return m_connection; }
    void setConnection(const ConnectionPtr& connection) { m_connection = connection; }

    virtual void send(const OutputMessagePtr& outputMessage, bool rawPacket = false);
    virtual void recv();

    void setXteaKey(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { m_xteaKey = {a, b, c, d}; }
    std::vector<uint32_t> getXteaKey() const { return {m_xteaKey.begin(), m_xteaKey.end()}; }
    // Fills the key from the operating system's random source.
    void generateXteaKey();
    void enableXteaEncryption() { m_xteaEncryptionEnabled = true; }
    void enabledSequencedPackets() { m_sequencedPackets = true; }
    void enableChecksum() { m_checksumEnabled = true; }

    bool isXteaEncryptionEnabled() const { return m_xteaEncryptionEnabled; }
    bool isSequencedPackets() const { return m_sequencedPackets; }
    bool isChecksumEnabled() const { return m_checksumEnabled; }
    uint32_t getSendSequence() const { return m_sendSequence; }
    uint8_t getInflateMode() const { return m_inflateMode; }
    uint32_t getSessionId() const { return m_sessionId; }

    void playRecord(const PacketPlayerPtr& player);
    void setRecorder(const PacketRecorderPtr& recorder);
    const PacketPlayerPtr& getPlayer() const { return m_player; }
    const PacketRecorderPtr& getRecorder() const { return m_recorder; }

    const InputMessagePtr& getInputMessage() const { return m_inputMessage; }

    ProtocolPtr asProtocol() { return std::static_pointer_cast<Protocol>(shared_from_this()); }

    // The body of a frame as read after its 2-byte length (or as a relay session delivered it, after
    // the length has been appended to the input message): checksum or sequence, XTEA, decompression,
    // recording and onRecv. A frame that fails any check is logged and then ends its route, a
    // connection or a relay session, with a connection error (onError). Nothing is thrown.
    void processReceivedBody(const uint8_t* buffer, size_t size);

    // The decoding half of processReceivedBody, without the connected test, recording or onRecv: after
    // resetInputMessage() and the 2-byte length appended and read, it takes the rest of the frame and
    // leaves the input message at its first body byte. False (logged) for a frame to be dropped.
    bool deframeBody(const uint8_t* buffer, size_t size);
    // Empties the input message and lays it out for the next frame's header.
    void resetInputMessage();

    // Relay and replay deliveries (any thread; handed over to g_ioContext). The serial is that of the
    // connect or replay start the delivery belongs to; a delivery of an older one is dropped.
    void onProxyPacket(uint32_t serial, const Packet& packet);
    void onPlayerPacket(uint32_t serial, const Packet& packet);
    void onProxyError(uint32_t serial, const boost::system::error_code& error);

protected:
    virtual void onConnect();
    virtual void onRecv(const InputMessagePtr& inputMessage);
    virtual void onError(const boost::system::error_code& error);
    virtual void onSend() {}

private:
    bool isNewFraming() const;
    uint32_t receiveHeaderLength() const;
    void prepareInputMessage();
    void internalRecvHeader(uint8_t* buffer, uint16_t size);
    void frameMessage(OutputMessage& message);
    // A fresh deflate stream and an undecided inflate mode, for a new connection, relay route or replay.
    void startStream();
    // Reports the error through onError and makes sure the route is ended afterwards, unless the
    // handler opened a new one.
    void endRoute(const boost::system::error_code& error);
    // Each returns false (after logging) when the frame is to be dropped.
    bool readChecksumOrSequence(bool& compressed);
    bool xteaDecrypt();
    bool decompressMessage();
    void handleProxyPacket(uint32_t serial, const Packet& packet);
    void handlePlayerPacket(uint32_t serial, const Packet& packet);
    void handleProxyError(uint32_t serial, const boost::system::error_code& error);

    // Atomic because relay and replay callbacks test it on their own threads before handing over.
    std::atomic<bool> m_disconnected{false};
    uint32_t m_sessionId = 0;
    // Counts connects and replay starts (logic thread): a late delivery of an earlier relay session or
    // replay must not reach the one that followed it, even under the same session id.
    uint32_t m_routeSerial = 0;
    XteaKey m_xteaKey{};
    uint32_t m_sendSequence = 0;
    PacketPlayerPtr m_player;
    PacketRecorderPtr m_recorder;
    bool m_checksumEnabled = false;
    bool m_sequencedPackets = false;
    bool m_xteaEncryptionEnabled = false;
    ConnectionPtr m_connection;
    InputMessagePtr m_inputMessage;
    uint8_t m_inflateMode = InflateUndecided;
    struct Inflater;
    std::unique_ptr<Inflater> m_inflater;
};
