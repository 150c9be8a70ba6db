// Fixtures shared by the framing, recording and server tests: a protocol that records what reaches its
// hooks, a relay route that captures frames, and the log since a mark.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/logger.h"
#include "net/protocol.h"
#include "net/relayroute.h"
#include "support/fakegameserver.h"
#include "support/logmark.h"

// Keeps the unread bytes of every received message; reads on unless told to stop.
class TestProtocol : public Protocol
{
public:
    std::function<void(TestProtocol&)> connectHook;
    std::vector<Bytes> bodies;
    std::vector<boost::system::error_code> errors;
    int connects = 0;
    int sends = 0;
    bool keepReading = true;

protected:
    void onConnect() override
    {
        ++connects;
        if (connectHook)
            connectHook(*this);
    }
    void onRecv(const InputMessagePtr& message) override
    {
        bodies.emplace_back(message->getReadBuffer(), message->getReadBuffer() + message->unreadSize());
        if (keepReading)
            recv();
    }
    void onError(const boost::system::error_code& error) override
    {
        errors.push_back(error);
        Protocol::onError(error);
    }
    void onSend() override { ++sends; }
};

// Installed for the lifetime of a test; frames sent through it are kept, packets and errors can be fed
// back through the callbacks the protocol gave it.
class CaptureRoute : public RelayRoute
{
public:
    CaptureRoute() { RelayRoute::install(this); }
    ~CaptureRoute() override { RelayRoute::install(nullptr); }

    bool hasProxies() const override { return proxies; }
    uint32_t openSession(uint16_t port, PacketCallback packet, ErrorCallback error) override
    {
        lastPort = port;
        packetCallback = std::move(packet);
        errorCallback = std::move(error);
        return ++lastId;
    }
    bool send(uint32_t sessionId, const Packet& packet) override
    {
        if (sessionId != lastId)
            return false;
        frames.push_back(*packet);
        return true;
    }
    void endSession(uint32_t sessionId) override { ended.push_back(sessionId); }

    void deliver(const Bytes& frame) { packetCallback(std::make_shared<std::vector<uint8_t>>(frame)); }

    bool proxies = false;
    uint32_t lastId = 0;
    uint16_t lastPort = 0;
    PacketCallback packetCallback;
    ErrorCallback errorCallback;
    std::vector<Bytes> frames;
    std::vector<uint32_t> ended;
};

inline Bytes bodyOf(const OutputMessagePtr& message)
{
    const std::string text = message->getBuffer();
    return Bytes(text.begin(), text.end());
}

inline OutputMessagePtr messageWith(const Bytes& body)
{
    auto message = std::make_shared<OutputMessage>();
    message->addBytes(body.data(), static_cast<uint32_t>(body.size()));
    return message;
}
