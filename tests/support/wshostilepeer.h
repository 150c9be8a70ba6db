// A websocket peer on 127.0.0.1 and a free port that misbehaves on purpose, for the tests of the
// client's websockets: it hands over like a real server, then does what its behaviour says. Blocking
// sockets and a thread per connection; stop (or the destructor) unblocks and joins them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class WsHostilePeer
{
public:
    enum class Behaviour {
        NeverReads,     // never reads after the hand-over: the client's writes fill the connection
        ClosesMidFrame, // sends the start of a text frame, then drops the connection
        SendsOversized, // announces a text frame of 17 MiB, above the client's message limit, and
                        // answers the client's close
        FloodsPings,    // sends pings without pause and never answers a close
        RecordsFrames,  // records every frame it receives and answers a close like a real server
    };
    struct Frame
    {
        int opcode = 0; // 1 text, 2 binary, 0 continuation, 8 close, 9 ping, 10 pong
        bool fin = false;
        uint64_t length = 0;
    };

    explicit WsHostilePeer(Behaviour behaviour);
    ~WsHostilePeer();
    WsHostilePeer(const WsHostilePeer&) = delete;
    WsHostilePeer& operator=(const WsHostilePeer&) = delete;

    std::string url() const;
    // The frames received so far (RecordsFrames), oldest first; any thread.
    std::vector<Frame> frames() const;
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
