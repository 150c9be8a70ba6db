// A listening TCP socket for scripts: accepts incoming connections one at a time and hands each over
// as a Connection through the "onAccept" event.
#pragma once

#include <cstdint>
#include <memory>

#include <boost/asio/ip/tcp.hpp>

#include "core/luaobject.h"
#include "net/connection.h"

class Server;
using ServerPtr = std::shared_ptr<Server>;

// Owned by scripts and used on the logic thread only; accepts complete inside Connection::poll.
class Server : public LuaObject
{
public:
    // Listens on every IPv4 address at the port (0 picks a free one); nullptr, with
    // "Failed to initialize server: {}" logged, when that fails, as for a port outside 0-65535.
    static ServerPtr create(int64_t port);

    explicit Server(int64_t port);
    ~Server() override;
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool isOpen() const { return m_isOpen; }
    // Cancels pending accepts and closes the socket; throws boost::system::system_error when it fails
    // (a server closed before).
    void close();
    // Accepts exactly one connection; "onAccept" follows with it and the outcome.
    void acceptNext();

    // The bound port (useful with port 0).
    uint16_t getLocalPort() const;

    ServerPtr asServer() { return std::static_pointer_cast<Server>(shared_from_this()); }

private:
    bool m_isOpen = true;
    boost::asio::ip::tcp::acceptor m_acceptor;
};
