// The HTTP(S) test server on its own thread.
#include "support/httptestserver.h"

#include <chrono>
#include <stdexcept>

HttpTestServer::HttpTestServer() : m_server(std::make_unique<httplib::Server>()) {}

HttpTestServer::HttpTestServer(const std::string& certFile, const std::string& keyFile)
    : m_server(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str())), m_secure(true)
{
    if (!m_server->is_valid())
        throw std::runtime_error("test TLS server: certificate or key not usable");
}

// A std::thread destroyed while still joinable ends the program, so the serving thread is joined
// first.
HttpTestServer::~HttpTestServer()
{
    stop();
}

void HttpTestServer::start()
{
    // Binding happens on the calling thread, so the port is known, and a failure can be thrown to
    // the caller, before the serving thread exists.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("test server: cannot bind");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void HttpTestServer::stop()
{
    // False before start() and after an earlier stop(), so a test may stop the server itself and
    // the destructor's call then does nothing.
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

std::string HttpTestServer::base() const
{
    return baseWithHost("127.0.0.1");
}

std::string HttpTestServer::baseWithHost(const std::string& host) const
{
    return std::string(m_secure ? "https" : "http") + "://" + host + ":" + std::to_string(m_port);
}
