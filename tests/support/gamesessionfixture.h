// The game session under test: a fresh script state whose g_game table (the registered one) records
// every event raised on it, g_game installed behind its seams, g_dispatcher and the network polled by
// hand, the test RSA key pair's public half in g_crypt, and a scripted game server on 127.0.0.1.
// Message families reuse it: log in against the server, then play their messages.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/gameconfig.h"
#include "app/graphicalapplication.h"
#include "client/client.h"
#include "client/game/game.h"
#include "client/protocol/messagemodes.h"
#include "client/protocol/protocolgame.h"
#include "client/world/container.h"
#include "client/world/creaturekinds.h"
#include "client/world/localplayer.h"
#include "core/clock.h"
#include "core/eventdispatcher.h"
#include "net/clientversion.h"
#include "net/connection.h"
#include "net/crypt.h"
#include "resources/resourcemanager.h"
#include "net/inputmessage.h"
#include "platform/tempdir.h"
#include "script/luainterface.h"
#include "support/rsakeypair.h"
#include "support/scriptedgameserver.h"
#include "support/sessionaccess.h"
#include "support/logmark.h"
#include "support/wirewriter.h"


namespace sessiontest {

// Every event raised on g_game, recorded as "name(arg,arg)"; tables as {a,b}. Families with events of
// their own record them through recorder(name), which shows every table in full: arrays as {a,b}, other
// tables as {key=value} in key order.
inline constexpr const char* kRecorder = R"lua(
events = {}
function describe(value)
  if type(value) ~= 'table' then return tostring(value) end
  local keys = {}
  for k in pairs(value) do keys[#keys + 1] = k end
  table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
  local parts = {}
  if #keys == #value then
    for i = 1, #value do parts[#parts + 1] = describe(value[i]) end
  else
    for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. '=' .. describe(value[k]) end
  end
  return '{' .. table.concat(parts, ',') .. '}'
end
function recorder(name)
  return function(...)
    local parts = {}
    for i = 1, select('#', ...) do parts[#parts + 1] = describe((select(i, ...))) end
    events[#events + 1] = name .. '(' .. table.concat(parts, ',') .. ')'
  end
end
local function show(value)
  if type(value) == 'table' then
    local parts = {}
    for i = 1, #value do parts[#parts + 1] = show(value[i]) end
    return '{' .. table.concat(parts, ',') .. '}'
  end
  return tostring(value)
end
-- The handlers go on the registered table, whose functions the scripts of the tests call.
g_game = g_game or {}
for _, name in ipairs({ 'onGameStart', 'onGameEnd', 'onEnterGame', 'onConnectionFailing', 'onPingBack',
    'onAttackingCreatureChange', 'onFollowingCreatureChange', 'onFightModeChange', 'onChaseModeChange',
    'onSafeFightChange', 'onPVPModeChange', 'onProtocolVersionChange', 'onClientVersionChange',
    'onConnectionError', 'onPendingGame', 'onGMActions', 'onUpdateNeeded', 'onLoginError', 'onLoginAdvice',
    'onLoginWait', 'onLogin', 'onSessionEnd', 'onPing', 'onDeath', 'onServerError', 'onStoreInit' }) do
  g_game[name] = function(...)
    local parts = {}
    for i = 1, select('#', ...) do parts[#parts + 1] = show((select(i, ...))) end
    events[#events + 1] = name .. '(' .. table.concat(parts, ',') .. ')'
  end
end
)lua";

inline void pollOnce()
{
    g_clock.update();
    Connection::poll();
    g_dispatcher.poll();
    Connection::poll();
}

inline bool pollUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        pollOnce();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

inline void pollFor(std::chrono::milliseconds duration)
{
    pollUntil([] { return false; }, duration);
}

class SessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Parse errors append to "packet.log" in the current directory: each test gets its own.
        m_previousDir = std::filesystem::current_path();
        m_workDir = m_workFolder.path();
        std::filesystem::current_path(m_workDir);
        // Creatures (the local player among them) look up their texture files when built.
        g_resources.init("session_tests");
        g_resources.addSearchPath(m_workDir.generic_string());
        LuaInterface::designateLuaThread(-1);
        g_lua.init();
        g_app.registerLuaFunctions();
        g_client.registerLuaFunctions();
        run(kRecorder);
        g_gameConfig.setLastSupportedVersion(kLastVersion);
        g_dispatcher.init(2);
        installGameSession();
        g_crypt.rsaClear();
    }

    // The test key pair's public half as the client's RSA key.
    static void useTestKey() { g_crypt.rsaSetPublicKey(RsaKeyPair::get().modulus(), RsaKeyPair::get().exponent()); }

    void TearDown() override
    {
        server.join();
        GameTestAccess::setProtocol(nullptr);
        g_game.processDisconnect();
        g_game.resetSessionState();
        g_game.setConnectionCheckTiming(Game::kDefaultConnectionCheckPeriod, Game::kDefaultConnectionFailingAfter);
        g_game.setPingDelay(Game::kDefaultPingDelay);
        g_game.setCustomOs(0);
        g_game.actionSeams() = {};
        g_game.setProtocolVersion(0);
        g_game.setClientVersion(0);
        pollOnce();
        g_dispatcher.shutdown();
        g_lua.terminate();
        g_resources.terminate();
        g_client.resetServices();
        g_app.setGameState(nullptr);
        ClientVersion::setSource(nullptr);
        Protocol::setWorldNameSource(nullptr);
        g_crypt.rsaClear();
        g_gameConfig.setLastSupportedVersion(740);
        std::filesystem::current_path(m_previousDir);
    }

    // Every version the tests use is accepted.
    static constexpr uint16_t kLastVersion = 1600;

    static void run(const std::string& code)
    {
        ASSERT_EQ(luaL_loadstring(g_lua.getState(), code.c_str()), 0) << code;
        g_lua.protectedCall(0, 0);
    }

    // The recorded events, oldest first.
    static std::vector<std::string> events()
    {
        std::vector<std::string> result;
        g_lua.getGlobal("events");
        const int count = static_cast<int>(lua_objlen(g_lua.getState(), -1));
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(g_lua.getState(), -1, i);
            result.push_back(g_lua.popString());
        }
        g_lua.pop();
        return result;
    }
    static void clearEvents() { run("events = {}"); }

    static void setVersion(uint16_t version, std::initializer_list<uint8_t> features = {})
    {
        g_game.setProtocolVersion(version);
        g_game.setClientVersion(version);
        for (const uint8_t feature : features)
            g_game.enableFeature(feature);
    }

    // Logs in to the scripted server; the script runs the server's side.
    static void login(uint16_t port, const std::string& world = "Veskaria", const std::string& character = "Hero",
                      const std::string& account = "1234", const std::string& password = "secret")
    {
        g_game.loginWorld(account, password, world, "127.0.0.1", port, character, "", "", "");
    }

    // Waits for the script to end; fails the test with its failure text.
    void finishScript(std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        EXPECT_TRUE(pollUntil([this] { return server.finished(); }, timeout)) << "the server script did not end";
        server.join();
        EXPECT_EQ(server.failure(), "");
    }

    // A message of the given body as the framing hands it to the endpoint.
    static InputMessagePtr message(const Bytes& body)
    {
        auto msg = std::make_shared<InputMessage>();
        msg->setBuffer(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
        return msg;
    }

    // Dispatches the bytes as one message: the bytes it left unread, or -1 when it was a parse error.
    static int dispatch(const ProtocolGamePtr& protocol, const Bytes& bytes)
    {
        const InputMessagePtr msg = message(bytes);
        LogMark mark;
        // Each message's error lines are its own, however many the test sent before.
        protocol->errorLogThrottle().reset();
        protocol->dispatchMessage(msg);
        return mark.has(Fw::LogError, "parse message exception") ? -1 : msg->getUnreadSize();
    }

    // The parse errors recorded in this test's "packet.log".
    static int packetLogRecords()
    {
        std::ifstream in("packet.log");
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        int count = 0;
        for (size_t at = text.find("[EXCEPTION]"); at != std::string::npos; at = text.find("[EXCEPTION]", at + 1))
            ++count;
        return count;
    }

    // A session endpoint without a connection, for feeding messages straight to the dispatcher.
    static ProtocolGamePtr attachEndpoint()
    {
        auto protocol = ProtocolGame::create();
        GameTestAccess::setProtocol(protocol);
        return protocol;
    }

    // An endpoint without a connection at the version with the features, as a session is after its
    // enter-game message (the tests' first message is not the session's first); the events cleared.
    static ProtocolGamePtr attachEndpointAt(uint16_t version, const std::vector<uint8_t>& features)
    {
        // Through version 0, so that the version events and the feature defaults start afresh.
        g_game.setProtocolVersion(0);
        g_game.setClientVersion(0);
        setVersion(version, {Vsk::GameEnterGameOnlyOnEnter});
        for (const uint8_t feature : features)
            g_game.enableFeature(feature);
        auto protocol = attachEndpoint();
        clearEvents();
        return protocol;
    }

    // Lets the endpoint of attachEndpointAt go and turns every feature off again, for the next case.
    static void detachEndpoint()
    {
        GameTestAccess::setProtocol(nullptr);
        g_game.resetSessionState();
        for (int f = 1; f < Game::kFeatureCount; ++f)
            g_game.disableFeature(static_cast<uint8_t>(f));
    }

    ScriptedGameServer server;

private:
    std::filesystem::path m_previousDir;
    // Removed with the fixture, after TearDown has left it.
    TempDir m_workFolder;
    std::filesystem::path m_workDir;
};

} // namespace sessiontest
