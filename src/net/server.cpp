// Server: an IPv4 acceptor on g_ioContext whose accepts are raised to scripts one by one.
#include "net/server.h"

#include "core/exception.h"
#include "core/logger.h"
#include "net/portnumber.h"
#include "net/scriptevents.h"

namespace asio = boost::asio;
using asio::ip::tcp;

// Opens a listening socket in the constructor and turns any exception from there into a logged
// error and a null pointer. After that nothing is accepted until acceptNext is called, and each
// call covers one connection, so a script must call it again for the next. The outcome, good or
// bad, reaches scripts through g_netScriptEvents.serverAccept.
ServerPtr Server::create(int64_t port)
{
    try {
        return std::make_shared<Server>(port);
    } catch (const std::exception& e) {
        g_logger.error("Failed to initialize server: {}", e.what());
        return nullptr;
    }
}

Server::Server(int64_t port) : m_acceptor(g_ioContext)
{
    const std::optional<uint16_t> valid = portNumber(port);
    if (!valid)
        throw stdext::exception("the port {} lies outside 0-65535", port);
    const tcp::endpoint endpoint(tcp::v4(), *valid);
    m_acceptor.open(endpoint.protocol());
    // Has to be set before bind to have an effect on it.
    m_acceptor.set_option(tcp::acceptor::reuse_address(true));
    m_acceptor.bind(endpoint);
    m_acceptor.listen(asio::socket_base::max_listen_connections);
}

Server::~Server()
{
    // The overload with an error code doesn't throw, which a destructor must not do.
    boost::system::error_code ignored;
    m_acceptor.close(ignored);
}

void Server::close()
{
    // Set first, so the server counts as closed even if a call below throws.
    m_isOpen = false;
    m_acceptor.cancel();
    m_acceptor.close();
}

uint16_t Server::getLocalPort() const
{
    boost::system::error_code error;
    const tcp::endpoint endpoint = m_acceptor.local_endpoint(error);
    return error ? 0 : endpoint.port();
}

void Server::acceptNext()
{
    const auto connection = std::make_shared<Connection>();
    connection->markConnecting();
    // The handler holds both the server and the connection, so the acceptor and the socket outlive
    // the pending accept. A failed accept still raises the event, with a connection not marked
    // accepted.
    m_acceptor.async_accept(connection->m_socket,
                            [self = asServer(), connection](const boost::system::error_code& error) {
                                if (!error)
                                    connection->markAccepted();
                                if (!g_netScriptEvents.serverAccept)
                                    return;
                                // Whatever the script handler throws stays out of the poll.
                                try {
                                    g_netScriptEvents.serverAccept(self, connection, error.message(), error.value());
                                } catch (const std::exception& e) {
                                    g_logger.logTraced(Fw::LogError, "Server onAccept: ", e.what());
                                }
                            });
}
