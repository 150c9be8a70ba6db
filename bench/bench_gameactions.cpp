// Two player actions end to end on a connected game session: g_game.walk (gate, "onWalk" and
// "onForceWalk" looked up, one step message) and a 200-byte speech (the gate, then the speech writer),
// each built in its own OutputMessage, framed and handed to Protocol::send, whose bytes join the
// connection's batch. The socket is real, on 127.0.0.1; a thread of the benchmark plays the server,
// starts the game with 0x0F and drains everything the client sends. Against each, the same framed
// bytes written into a preallocated buffer, in the same run.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ratioreporter.h"
#include "client/game/game.h"
#include "client/protocol/messagemodes.h"
#include "client/protocol/protocolgame.h"
#include "client/world/localplayer.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "net/connection.h"
#include "net/inputmessage.h"
#include "script/luainterface.h"

namespace {

// Old framing (u16 length, then the body), no checksum, no XTEA, no challenge: the login packet goes
// out in the clear as soon as the connection is made, so no key pair is needed.
constexpr uint16_t kVersion = 740;
constexpr uint8_t kNorth = 0;
constexpr uint8_t kStepNorthOpcode = 0x65;
constexpr uint8_t kSpeechOpcode = 0x96;
constexpr uint8_t kSayMode = 1;
constexpr size_t kSpeechLength = 200;
constexpr size_t kLengthField = 2;
// Messages between two flushes of the connection's batch (the flush is not measured).
constexpr int64_t kFlushEvery = 1024;

// The server's end: accepts one client, sends the game start (0x0F in a three-byte frame) and reads
// until the client closes, counting the bytes.
class DrainingServer
{
public:
    DrainingServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_listener, 1) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            std::perror("listening socket");
            std::exit(1);
        }
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }

    ~DrainingServer()
    {
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
    }

    uint16_t port() const { return m_port; }
    uint64_t received() const { return m_received.load(std::memory_order_acquire); }

private:
    void run()
    {
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        const uint8_t gameStart[] = {0x01, 0x00, 0x0F};
        if (::send(client, gameStart, sizeof(gameStart), MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof(gameStart))) {
            ::close(client);
            return;
        }
        std::vector<uint8_t> buffer(1 << 16);
        for (;;) {
            const ssize_t got = ::recv(client, buffer.data(), buffer.size(), 0);
            if (got <= 0)
                break;
            m_received.fetch_add(static_cast<uint64_t>(got), std::memory_order_release);
        }
        ::close(client);
    }

    int m_listener = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::atomic<uint64_t> m_received{0};
};

bool pollUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        Connection::poll();
        g_dispatcher.poll();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

// The session, once: a script state without any g_game handlers (the action's event look-ups find
// none), g_game behind its seams, logged in to the draining server and started.
struct Session
{
    Session()
    {
        g_logger.setLevel(Fw::LogError);
        LuaInterface::designateLuaThread(-1);
        g_lua.init();
        g_lua.registerScriptClass<Protocol, LuaObject>();
        g_lua.registerScriptClass<ProtocolGame, Protocol>();
        g_lua.registerScriptClass<AttachableObject, LuaObject>();
        g_lua.registerScriptClass<Thing, AttachableObject>();
        g_lua.registerScriptClass<Creature, Thing>();
        g_lua.registerScriptClass<LocalPlayer, Creature>();
        g_dispatcher.init(2);
        installGameSession();
        g_game.setProtocolVersion(kVersion);
        g_game.setClientVersion(kVersion);
        // The local player looks up its textures, which a benchmark has none of.
        g_logger.setLevel(Fw::LogFatal);
        g_game.loginWorld("1", "secret", "Veskaria", "127.0.0.1", server.port(), "Hero", "", "", "");
        online = pollUntil([] { return g_game.isOnline(); }) && g_game.isActionAllowed();
        g_logger.setLevel(Fw::LogError);
    }

    ~Session()
    {
        g_game.forceLogout();
        Connection::poll();
    }

    // Everything sent so far has reached the server.
    bool flushed(uint64_t expected) const
    {
        return pollUntil([&] { return server.received() >= expected; }) && server.received() == expected;
    }

    DrainingServer server;
    bool online = false;
};

// Made on first use, ended by main before the statics go.
std::unique_ptr<Session> g_session;

Session& session()
{
    if (!g_session)
        g_session = std::make_unique<Session>();
    return *g_session;
}

const std::string& speechText()
{
    static const std::string text = [] {
        std::string built(kSpeechLength, ' ');
        for (size_t i = 0; i < built.size(); ++i)
            built[i] = static_cast<char>('a' + i % 26);
        return built;
    }();
    return text;
}

// What the server receives for one message: the frame of the step or of the speech.
std::vector<uint8_t> stepFrame() { return {0x01, 0x00, kStepNorthOpcode}; }

std::vector<uint8_t> speechFrame()
{
    const std::string& text = speechText();
    const size_t body = 1 + 1 + 2 + text.size();
    std::vector<uint8_t> frame(kLengthField + body);
    frame[0] = static_cast<uint8_t>(body);
    frame[1] = static_cast<uint8_t>(body >> 8);
    frame[2] = kSpeechOpcode;
    frame[3] = MessageModeTable::translateToServer(kSayMode);
    frame[4] = static_cast<uint8_t>(text.size());
    frame[5] = static_cast<uint8_t>(text.size() >> 8);
    std::memcpy(frame.data() + 6, text.data(), text.size());
    return frame;
}

// Runs one action per iteration on the session, the batch flushed outside the timing every
// kFlushEvery messages, and checks at the end that the server got every frame and nothing else.
template<typename Action>
void runAction(benchmark::State& state, size_t frameSize, Action action)
{
    Session& live = session();
    if (!live.online) {
        state.SkipWithError("the session did not come online");
        return;
    }
    Connection::poll();
    const uint64_t before = live.server.received();
    if (!live.flushed(before)) {
        state.SkipWithError("the server's count moved before the run");
        return;
    }
    int64_t sinceFlush = 0;
    for (auto _ : state) {
        action();
        if (++sinceFlush == kFlushEvery) {
            state.PauseTiming();
            Connection::poll();
            sinceFlush = 0;
            state.ResumeTiming();
        }
    }
    const uint64_t expected = before + static_cast<uint64_t>(state.iterations()) * frameSize;
    if (!live.flushed(expected))
        state.SkipWithError("the server did not receive exactly the frames sent");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * static_cast<int64_t>(frameSize)));
}

// The same bytes appended into a preallocated buffer, as the connection's batch would hold them: the
// length field, then the body written field by field.
template<typename Write>
void runBuffer(benchmark::State& state, const std::vector<uint8_t>& frame, Write write)
{
    const size_t frameSize = frame.size();
    std::vector<uint8_t> buffer(static_cast<size_t>(kFlushEvery) * frameSize);
    write(buffer.data());
    if (!std::equal(frame.begin(), frame.end(), buffer.begin())) {
        state.SkipWithError("the buffer's bytes differ from the frame the server is sent");
        return;
    }
    size_t at = 0;
    for (auto _ : state) {
        write(buffer.data() + at);
        at += frameSize;
        if (at == buffer.size()) {
            benchmark::ClobberMemory();
            at = 0;
        }
    }
    benchmark::DoNotOptimize(buffer.data());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * static_cast<int64_t>(frameSize)));
}

void putU16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void BM_WalkThroughSession(benchmark::State& state)
{
    runAction(state, stepFrame().size(), [] { benchmark::DoNotOptimize(g_game.walk(kNorth)); });
}

// The step message alone (no gate, no script events): where the walk's time goes.
void BM_StepWriterThroughSession(benchmark::State& state)
{
    runAction(state, stepFrame().size(), [] {
        if (const ProtocolGamePtr protocol = g_game.connectedProtocol())
            protocol->sendWalk(kNorth);
    });
}

void BM_WalkIntoBuffer(benchmark::State& state)
{
    runBuffer(state, stepFrame(), [](uint8_t* at) {
        putU16(at, 1);
        at[kLengthField] = kStepNorthOpcode;
        benchmark::DoNotOptimize(at);
    });
}

// The speech action (its gate, then the writer on the protocol connected at that moment).
void BM_SpeechThroughSession(benchmark::State& state)
{
    const std::string& text = speechText();
    runAction(state, speechFrame().size(), [&] {
        if (!g_game.isActionAllowed())
            return;
        if (const ProtocolGamePtr protocol = g_game.connectedProtocol())
            protocol->sendSpeech(kSayMode, 0, "", text);
    });
}

void BM_SpeechIntoBuffer(benchmark::State& state)
{
    const std::string& text = speechText();
    const std::vector<uint8_t> frame = speechFrame();
    const size_t frameSize = frame.size();
    runBuffer(state, frame, [&](uint8_t* at) {
        putU16(at, static_cast<uint16_t>(frameSize - kLengthField));
        at[2] = kSpeechOpcode;
        at[3] = MessageModeTable::translateToServer(kSayMode);
        putU16(at + 4, static_cast<uint16_t>(text.size()));
        std::memcpy(at + 6, text.data(), text.size());
        benchmark::DoNotOptimize(at);
    });
}

} // namespace

BENCHMARK(BM_WalkThroughSession)->UseRealTime();
BENCHMARK(BM_StepWriterThroughSession)->UseRealTime();
BENCHMARK(BM_WalkIntoBuffer)->UseRealTime();
BENCHMARK(BM_SpeechThroughSession)->UseRealTime();
BENCHMARK(BM_SpeechIntoBuffer)->UseRealTime();

int main(int argc, char** argv)
{
    const int result = runWithRatios(argc, argv,
                                     {{"BM_WalkThroughSession/real_time", "BM_WalkIntoBuffer/real_time"},
                                      {"BM_StepWriterThroughSession/real_time", "BM_WalkIntoBuffer/real_time"},
                                      {"BM_SpeechThroughSession/real_time", "BM_SpeechIntoBuffer/real_time"}});
    g_session.reset();
    return result;
}
