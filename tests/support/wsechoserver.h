// A websocket echo server on 127.0.0.1 and a free port, plain (ws) or over TLS (wss), on Boost.Beast:
// every text or binary message comes back as it was sent. It also records the handshake headers.
#pragma once

#include <memory>
#include <string>

class WsEchoServer
{
public:
    // Plain ws.
    WsEchoServer();
    // wss with the given certificate and key files.
    WsEchoServer(const std::string& certFile, const std::string& keyFile);
    ~WsEchoServer();

    int port() const;
    std::string url(const std::string& host = "127.0.0.1") const;
    // The User-Agent header of the last handshake.
    std::string lastUserAgent() const;
    // The server name (SNI) the last TLS client sent; empty when it sent none.
    std::string lastServerName() const;
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
