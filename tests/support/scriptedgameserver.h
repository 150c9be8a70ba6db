// A scripted game server for session tests on 127.0.0.1: a script of expect and send steps runs on a
// thread of its own against the fake game server, reading the world line, decoding the client's
// frames with the test side's own codec, RSA-decrypting the login block with the test key pair and
// taking the XTEA key from it; its messages are built with the test side's own writer. The test
// thread polls the client until the script is done.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "support/fakegameserver.h"
#include "support/wirewriter.h"

// The steps a script runs, on the script's thread. A step that fails throws; the server records the
// failure and the script ends.
class GameServerScript
{
public:
    GameServerScript(FakeGameServer& server, const FrameOptions& options) : m_server(server), m_codec(options),
                                                                         m_options(options)
    {
    }

    // The raw bytes up to and including the next line feed, the line feed dropped.
    std::string expectWorldLine();
    // The body of the next client frame, decoded with the current options.
    Bytes expectFrame();
    // The login frame: its body as received and, when the block is RSA-encrypted (the last key-size
    // bytes of the body), the decrypted block, whose XTEA key words then frame every later message in
    // both directions.
    struct Login
    {
        Bytes body;
        Bytes block;
        std::array<uint32_t, 4> key{};
    };
    Login expectLogin(bool rsa);
    // Nothing more arrives within the time.
    void expectSilence(std::chrono::milliseconds time);
    void send(const Bytes& body);
    void sendRaw(const Bytes& bytes);
    void drop() { m_server.dropClient(); }
    // What the server still has to write (see FakeGameServer::queuedBytes).
    size_t queuedBytes() { return m_server.queuedBytes(); }

    // How long each later expect step waits for the client (five seconds unless a script sets it).
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // Changes the framing from the next frame on (the codec's own sequence counter is kept).
    void setOptions(const FrameOptions& options);
    const FrameOptions& options() const { return m_options; }

private:
    // Waits for at least count unconsumed bytes.
    void waitFor(size_t count);

    FakeGameServer& m_server;
    FrameCodec m_codec;
    FrameOptions m_options;
    size_t m_consumed = 0;
    std::chrono::milliseconds m_timeout = std::chrono::seconds(5);
};

class ScriptedGameServer
{
public:
    using Script = std::function<void(GameServerScript&)>;

    ScriptedGameServer() = default;
    ~ScriptedGameServer();
    ScriptedGameServer(const ScriptedGameServer&) = delete;
    ScriptedGameServer& operator=(const ScriptedGameServer&) = delete;

    uint16_t port() const { return m_server.port(); }
    FakeGameServer& raw() { return m_server; }

    // Starts the script on its own thread (one at a time).
    void play(const FrameOptions& options, Script script);
    bool finished() const { return m_finished.load(); }
    // Empty while the script succeeded (or still runs).
    std::string failure() const;
    // Waits for the script thread to end.
    void join();

private:
    FakeGameServer m_server;
    std::thread m_thread;
    std::atomic<bool> m_finished{false};
    mutable std::mutex m_mutex;
    std::string m_failure;
};
