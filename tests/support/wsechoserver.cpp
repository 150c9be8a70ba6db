// The websocket echo server: one I/O thread, one asynchronous session per connection.
#include "support/wsechoserver.h"

#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

// Sessions write these strings on the I/O thread while a test reads them through lastUserAgent and
// lastServerName, so both are touched only under the mutex. A later handshake overwrites what an
// earlier one left.
struct Shared
{
    std::mutex mutex;
    std::string userAgent;
    std::string serverName;
};

// Nothing but the pending handlers owns a session: each captures a shared_ptr to it. A handler
// that returns without starting another operation drops the last reference, and the connection
// closes with the session.
template<bool Secure>
class EchoSession : public std::enable_shared_from_this<EchoSession<Secure>>
{
    using Stream = std::conditional_t<Secure, websocket::stream<beast::ssl_stream<beast::tcp_stream>>,
                                      websocket::stream<beast::tcp_stream>>;

public:
    EchoSession(tcp::socket socket, ssl::context* tls, Shared& shared) : m_stream(make(std::move(socket), tls)), m_shared(shared) {}

    // The session must already be held by a shared_ptr, or shared_from_this throws.
    void run()
    {
        if constexpr (Secure) {
            m_stream.next_layer().async_handshake(ssl::stream_base::server, [self = this->shared_from_this()](beast::error_code ec) {
                if (ec)
                    return;
                // The name is known only once the handshake is done. It is null when the client
                // sent none, and the empty string stored then replaces the name of an earlier
                // client.
                const char* name = SSL_get_servername(self->m_stream.next_layer().native_handle(), TLSEXT_NAMETYPE_host_name);
                {
                    const std::lock_guard lock(self->m_shared.mutex);
                    self->m_shared.serverName = name ? name : "";
                }
                self->readRequest();
            });
        } else {
            readRequest();
        }
    }

private:
    static Stream make(tcp::socket socket, ssl::context* tls)
    {
        if constexpr (Secure)
            return Stream(beast::tcp_stream(std::move(socket)), *tls);
        else
            return Stream(beast::tcp_stream(std::move(socket)));
    }

    void readRequest()
    {
        // The upgrade request is read here rather than by the websocket stream, so that its
        // User-Agent can be recorded before the hand-over. That is why async_accept below is given
        // the request.
        http::async_read(m_stream.next_layer(), m_buffer, m_request, [self = this->shared_from_this()](beast::error_code ec, size_t) {
            if (ec)
                return;
            {
                const std::lock_guard lock(self->m_shared.mutex);
                self->m_shared.userAgent = std::string(self->m_request[http::field::user_agent]);
            }
            self->m_stream.async_accept(self->m_request, [self](beast::error_code ec) {
                if (!ec)
                    self->read();
            });
        });
    }

    void read()
    {
        // async_read appends to the buffer, so without this an echo would also carry the message
        // before it.
        m_buffer.consume(m_buffer.size());
        m_stream.async_read(m_buffer, [self = this->shared_from_this()](beast::error_code ec, size_t) {
            if (ec)
                return;
            // Answers in the kind of the message just read, so binary does not come back as text.
            self->m_stream.text(self->m_stream.got_text());
            // The next read starts only when this write has finished, since both use the same
            // buffer.
            self->m_stream.async_write(self->m_buffer.data(), [self](beast::error_code ec, size_t) {
                if (!ec)
                    self->read();
            });
        });
    }

    Stream m_stream;
    Shared& m_shared;
    beast::flat_buffer m_buffer;
    http::request<http::string_body> m_request;
};

} // namespace

struct WsEchoServer::Impl
{
    asio::io_context io;
    std::unique_ptr<ssl::context> tls;
    // Built from io, which therefore has to be declared before it.
    tcp::acceptor acceptor{io};
    Shared shared;
    std::thread thread;
    bool secure = false;

    void start()
    {
        // Port 0 lets the system choose a free port; port() reads the choice back from the
        // acceptor.
        const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
        acceptor.open(endpoint.protocol());
        acceptor.bind(endpoint);
        acceptor.listen();
        // Queued before the thread starts, because run returns at once when the context has no
        // work.
        accept();
        thread = std::thread([this] { io.run(); });
    }

    void accept()
    {
        acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (ec)
                return;
            if (secure)
                std::make_shared<EchoSession<true>>(std::move(socket), tls.get(), shared)->run();
            else
                std::make_shared<EchoSession<false>>(std::move(socket), nullptr, shared)->run();
            // One async_accept takes one connection, so it is armed again for the next.
            accept();
        });
    }
};

WsEchoServer::WsEchoServer() : m_impl(std::make_unique<Impl>())
{
    m_impl->start();
}

WsEchoServer::WsEchoServer(const std::string& certFile, const std::string& keyFile) : m_impl(std::make_unique<Impl>())
{
    // The accept handler reads secure and tls on the I/O thread, so both are set before start. A
    // file that cannot be loaded throws here, while no thread is running yet.
    m_impl->secure = true;
    m_impl->tls = std::make_unique<ssl::context>(ssl::context::tls_server);
    m_impl->tls->use_certificate_chain_file(certFile);
    m_impl->tls->use_private_key_file(keyFile, ssl::context::pem);
    m_impl->start();
}

WsEchoServer::~WsEchoServer()
{
    stop();
}

void WsEchoServer::stop()
{
    // After the first stop the thread is no longer joinable, so the destructor's call does
    // nothing.
    if (!m_impl->thread.joinable())
        return;
    // Makes run return without waiting for open sessions to end.
    m_impl->io.stop();
    m_impl->thread.join();
}

int WsEchoServer::port() const
{
    return m_impl->acceptor.local_endpoint().port();
}

std::string WsEchoServer::url(const std::string& host) const
{
    return std::string(m_impl->secure ? "wss" : "ws") + "://" + host + ":" + std::to_string(port()) + "/echo";
}

std::string WsEchoServer::lastUserAgent() const
{
    const std::lock_guard lock(m_impl->shared.mutex);
    return m_impl->shared.userAgent;
}

std::string WsEchoServer::lastServerName() const
{
    const std::lock_guard lock(m_impl->shared.mutex);
    return m_impl->shared.serverName;
}
