// An HTTP or HTTPS server on 127.0.0.1 and a free port for the HTTP client tests, on cpp-httplib's
// Server or SSLServer. Tests add their handlers before start().
#pragma once

#include <memory>
#include <string>
#include <thread>

#include <httplib.h>

class HttpTestServer
{
public:
    // Plain HTTP.
    HttpTestServer();
    // HTTPS with the given certificate and key files.
    HttpTestServer(const std::string& certFile, const std::string& keyFile);
    ~HttpTestServer();

    httplib::Server& server() { return *m_server; }
    // Binds to 127.0.0.1 on a free port and serves on a thread of its own.
    void start();
    void stop();
    int port() const { return m_port; }
    // "http://127.0.0.1:port" or "https://...".
    std::string base() const;
    std::string baseWithHost(const std::string& host) const;

private:
    std::unique_ptr<httplib::Server> m_server;
    bool m_secure = false;
    int m_port = 0;
    std::thread m_thread;
};
