// What the framing needs of the proxy relays: open a relay session for a game connection, send a frame
// through it and end it. The relay layer installs its implementation at start-up; without one every
// connection is direct.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <boost/system/error_code.hpp>

// Used on the logic thread; the callbacks may be called on any thread (the protocol hands them over).
class RelayRoute
{
public:
    using Packet = std::shared_ptr<std::vector<uint8_t>>;
    using PacketCallback = std::function<void(const Packet&)>;
    using ErrorCallback = std::function<void(const boost::system::error_code&)>;

    virtual ~RelayRoute() = default;

    // Whether any relay proxy is configured (the loopback host is then relayed too).
    virtual bool hasProxies() const = 0;
    // Creates and starts a session for the game server port; returns its non-zero id.
    virtual uint32_t openSession(uint16_t port, PacketCallback packetCallback, ErrorCallback errorCallback) = 0;
    // Sends one whole frame; false when no session has that id.
    virtual bool send(uint32_t sessionId, const Packet& packet) = 0;
    // Ends every session with that id with the end-of-file error and forgets it.
    virtual void endSession(uint32_t sessionId) = 0;

    static void install(RelayRoute* route);
    static RelayRoute* get();
};
