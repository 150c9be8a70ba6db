// Websockets of g_http on Boost.Beast: one I/O service and thread per socket, every stream operation
// on that thread, writes queued one at a time. Kept in this one file: Beast compiles slowly.
#include "http/httpwebsocket.h"

#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "http/httpurl.h"
#include "http/tlsverify.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

// The idle time after which Beast pings the peer is half of this.
constexpr auto kIdleTimeout = std::chrono::seconds(20);

class SessionBase
{
public:
    virtual ~SessionBase() = default;
    virtual void run() = 0;
    virtual void send(std::string text) = 0;
    virtual void stop() = 0;
};

template<bool Secure>
class Session : public SessionBase, public std::enable_shared_from_this<Session<Secure>>
{
    using Stream = std::conditional_t<Secure, websocket::stream<beast::ssl_stream<beast::tcp_stream>>,
                                      websocket::stream<beast::tcp_stream>>;

public:
    Session(asio::io_context& io, HttpUrl url, HttpWebSocket::Options options, HttpWebSocket::Callbacks& callbacks)
        : m_resolver(io), m_closeTimer(io), m_tls(ssl::context::tls_client), m_stream(makeStream(io)),
          m_url(std::move(url)), m_options(std::move(options)), m_callbacks(callbacks)
    {}

    void run() override
    {
        m_resolver.async_resolve(m_url.host, std::to_string(m_url.port),
                                 [self = this->shared_from_this()](beast::error_code ec, tcp::resolver::results_type results) {
                                     self->onResolve(ec, results);
                                 });
    }

    void send(std::string text) override
    {
        asio::post(m_resolver.get_executor(), [self = this->shared_from_this(), text = std::move(text)]() mutable {
            if (!self->m_open || self->m_closing || self->m_ended)
                return;
            self->m_writes.push_back(std::move(text));
            if (!self->m_writing)
                self->writeNext();
        });
    }

    void stop() override
    {
        asio::post(m_resolver.get_executor(), [self = this->shared_from_this()] {
            if (self->m_closing || self->m_ended)
                return;
            self->m_closing = true;
            if (self->m_open) {
                self->closeOpenStream();
                return;
            }
            // Not open yet: abandon the resolve, connect or hand-over in progress.
            self->m_resolver.cancel();
            beast::error_code ignored;
            beast::get_lowest_layer(self->m_stream).socket().close(ignored);
        });
    }

private:
    Stream makeStream(asio::io_context& io)
    {
        if constexpr (Secure)
            return Stream(io, m_tls);
        else
            return Stream(io);
    }

    auto timeout() const { return std::chrono::seconds(m_options.handshakeTimeoutSeconds); }

    void onResolve(beast::error_code ec, const tcp::resolver::results_type& results)
    {
        if (ec)
            return end(ec);
        beast::get_lowest_layer(m_stream).expires_after(timeout());
        beast::get_lowest_layer(m_stream).async_connect(
            results, [self = this->shared_from_this()](beast::error_code ec, const tcp::endpoint&) { self->onConnect(ec); });
    }

    void onConnect(beast::error_code ec)
    {
        if (ec)
            return end(ec);
        if constexpr (Secure) {
            if (!configureTls(ec))
                return end(ec);
            beast::get_lowest_layer(m_stream).expires_after(timeout());
            m_stream.next_layer().async_handshake(ssl::stream_base::client,
                                                  [self = this->shared_from_this()](beast::error_code ec) { self->onTransport(ec); });
        } else {
            onTransport(ec);
        }
    }

    bool configureTls(beast::error_code& ec)
    {
        if (m_options.caFile.empty())
            m_tls.set_default_verify_paths(ec);
        else
            m_tls.load_verify_file(m_options.caFile, ec);
        if (ec)
            return false;
        auto& tlsStream = m_stream.next_layer();
        tlsStream.set_verify_mode(ssl::verify_peer, ec);
        if (ec)
            return false;
        SSL* handle = tlsStream.native_handle();
        // The name the peer must present, and SNI for host names (address literals carry none).
        if (!tlsverify::requirePeerName(handle, m_url.host) ||
            (!isIpAddress(m_url.host) && SSL_set_tlsext_host_name(handle, m_url.host.c_str()) != 1)) {
            ec = beast::error_code(static_cast<int>(::ERR_get_error()), asio::error::get_ssl_category());
            return false;
        }
        return true;
    }

    void onTransport(beast::error_code ec)
    {
        if (ec)
            return end(ec);
        beast::get_lowest_layer(m_stream).expires_never();
        websocket::stream_base::timeout options{};
        options.handshake_timeout = timeout();
        options.idle_timeout = kIdleTimeout;
        options.keep_alive_pings = true;
        m_stream.set_option(options);
        // Incoming messages are bounded like outgoing ones; a message goes out as one frame.
        m_stream.read_message_max(HttpWebSocket::kMaxMessageBytes);
        m_stream.auto_fragment(false);
        m_stream.set_option(websocket::stream_base::decorator([headers = m_options.headers](websocket::request_type& request) {
            for (const auto& [name, value] : headers)
                request.set(name, value);
        }));
        const bool defaultPort = m_url.port == (m_url.isSecure() ? 443 : 80);
        const std::string host = defaultPort ? m_url.host : m_url.host + ":" + std::to_string(m_url.port);
        m_stream.async_handshake(host, m_url.target,
                                 [self = this->shared_from_this()](beast::error_code ec) { self->onHandshake(ec); });
    }

    void onHandshake(beast::error_code ec)
    {
        if (ec)
            return end(ec);
        m_open = true;
        if (m_closing) {
            closeOpenStream();
            readNext();
            return;
        }
        m_callbacks.opened();
        readNext();
    }

    void readNext()
    {
        m_stream.async_read(m_buffer, [self = this->shared_from_this()](beast::error_code ec, size_t) {
            if (ec)
                return self->end(ec);
            if (!self->m_closing)
                self->m_callbacks.message(beast::buffers_to_string(self->m_buffer.data()));
            self->m_buffer.consume(self->m_buffer.size());
            self->readNext();
        });
    }

    void writeNext()
    {
        m_writing = true;
        m_stream.text(true);
        m_stream.async_write(asio::buffer(m_writes.front()), [self = this->shared_from_this()](beast::error_code ec, size_t) {
            self->m_writing = false;
            self->m_writes.pop_front();
            // A failed write also fails the read, which reports it.
            if (ec || self->m_ended || self->m_closing)
                self->m_writes.clear();
            else if (!self->m_writes.empty())
                self->writeNext();
        });
    }

    // Drops every queued write but the one in flight, whose buffer the stream still reads.
    void dropQueuedWrites()
    {
        m_writes.erase(m_writing ? m_writes.begin() + 1 : m_writes.begin(), m_writes.end());
    }

    // The close frame waits behind a write in flight, and the peer may never answer it: the timer ends
    // the socket as closed either way.
    void closeOpenStream()
    {
        dropQueuedWrites();
        m_closeTimer.expires_after(HttpWebSocket::kCloseTimeout);
        m_closeTimer.async_wait([self = this->shared_from_this()](beast::error_code ec) {
            if (!ec)
                self->end(beast::error::timeout);
        });
        m_stream.async_close(websocket::close_code::normal,
                             [self = this->shared_from_this()](beast::error_code) { self->end(websocket::error::closed); });
    }

    // The one end of the socket's life: a close we asked for, or one the peer made, is a close;
    // anything else is an error with its reason.
    void end(beast::error_code ec)
    {
        if (m_ended)
            return;
        m_ended = true;
        dropQueuedWrites();
        m_closeTimer.cancel();
        m_resolver.cancel();
        // The stream's own idle and close timer would otherwise stay armed after the failure and keep
        // this thread alive for up to the idle time.
        m_stream.set_option(websocket::stream_base::timeout{websocket::stream_base::none(), websocket::stream_base::none(), false});
        beast::error_code ignored;
        beast::get_lowest_layer(m_stream).socket().close(ignored);
        if (m_closing || ec == websocket::error::closed)
            m_callbacks.closed();
        else
            m_callbacks.failed(ec.message());
    }

    tcp::resolver m_resolver;
    asio::steady_timer m_closeTimer;
    ssl::context m_tls;
    Stream m_stream;
    HttpUrl m_url;
    HttpWebSocket::Options m_options;
    HttpWebSocket::Callbacks& m_callbacks;
    beast::flat_buffer m_buffer;
    std::deque<std::string> m_writes;
    bool m_writing = false; // the front of m_writes is in flight
    bool m_open = false;
    bool m_closing = false;
    bool m_ended = false;
};

} // namespace

struct HttpWebSocket::Impl
{
    Options options;
    Callbacks callbacks;
    asio::io_context io;
    std::shared_ptr<SessionBase> session;
    std::thread thread;
    std::mutex joinMutex;
};

HttpWebSocket::HttpWebSocket(int32_t operationId, Options options, Callbacks callbacks)
    : m_operationId(operationId), m_impl(std::make_unique<Impl>())
{
    m_impl->options = std::move(options);
    m_impl->callbacks = std::move(callbacks);
    // Made here, before any other thread can see the socket, so send and stop never race its creation.
    if (auto url = HttpUrl::parse(m_impl->options.url, "ws,wss")) {
        if (url->isSecure())
            m_impl->session = std::make_shared<Session<true>>(m_impl->io, *url, m_impl->options, m_impl->callbacks);
        else
            m_impl->session = std::make_shared<Session<false>>(m_impl->io, *url, m_impl->options, m_impl->callbacks);
    }
}

HttpWebSocket::~HttpWebSocket()
{
    // The service joins every socket before it lets go of it; this only guards a socket that was never
    // handed to the service's bookkeeping.
    stop();
    if (m_impl->thread.joinable()) {
        if (m_impl->thread.get_id() == std::this_thread::get_id())
            m_impl->thread.detach();
        else
            m_impl->thread.join();
    }
    m_impl->session.reset();
}

void HttpWebSocket::start()
{
    Impl* impl = m_impl.get();
    if (impl->session)
        impl->session->run();
    impl->thread = std::thread([impl] {
        if (!impl->session) {
            impl->callbacks.failed("invalid url");
            return;
        }
        impl->io.run();
    });
}

bool HttpWebSocket::send(std::string text)
{
    if (text.size() > kMaxMessageBytes)
        return false;
    if (m_impl->session)
        m_impl->session->send(std::move(text));
    return true;
}

void HttpWebSocket::stop()
{
    if (m_impl->session)
        m_impl->session->stop();
}

void HttpWebSocket::join()
{
    const std::lock_guard lock(m_impl->joinMutex);
    if (m_impl->thread.joinable() && m_impl->thread.get_id() != std::this_thread::get_id())
        m_impl->thread.join();
}
