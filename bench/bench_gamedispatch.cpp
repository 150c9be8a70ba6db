// Dispatching small server opcodes (0x19, 0x9A, 0x9D) through the game connection's dispatcher, against
// a loop that reads the same bytes through InputMessage in the same run; and the same dispatch with an
// "onOpcode" hook that declines every opcode, against as many bare script calls.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "ratioreporter.h"
#include "client/game/game.h"
#include "client/protocol/protocolgame.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "net/inputmessage.h"
#include "script/luainterface.h"
#include "support/sessionaccess.h"

namespace {

constexpr int kOpcodes = 100000;
// Three opcodes per group: 0x19 and two bytes, 0x9A alone, 0x9D and a u32.
constexpr int kGroupsPerMessage = 3000;

std::vector<std::string> buildMessages()
{
    std::vector<std::string> messages;
    int left = kOpcodes;
    while (left > 0) {
        std::string body;
        for (int i = 0; i < kGroupsPerMessage && left > 0; ++i) {
            body += std::string("\x19\x01\x02", 3);
            if (--left > 0) {
                body += '\x9A';
                --left;
            }
            if (left > 0) {
                body += std::string("\x9D\x01\x02\x03\x04", 5);
                --left;
            }
        }
        messages.push_back(std::move(body));
    }
    return messages;
}

struct Setup
{
    Setup()
    {
        g_logger.setLevel(Fw::LogError);
        LuaInterface::designateLuaThread(-1);
        g_lua.init();
        g_lua.registerScriptClass<Protocol, LuaObject>();
        g_lua.registerScriptClass<ProtocolGame, Protocol>();
        g_lua.registerScriptClass<InputMessage, LuaObject>();
        g_dispatcher.init(2);
        installGameSession();
        g_game.setProtocolVersion(740);
        g_game.setClientVersion(740);
        // The game start stays out of the measurement.
        g_game.enableFeature(Vsk::GameEnterGameOnlyOnEnter);
    }
};

const std::vector<std::string>& messages()
{
    static const Setup setup;
    static const std::vector<std::string> built = buildMessages();
    return built;
}

void BM_ReadLoop(benchmark::State& state)
{
    const auto& bodies = messages();
    const auto message = std::make_shared<InputMessage>();
    for (auto _ : state) {
        uint64_t sum = 0;
        for (const std::string& body : bodies) {
            message->setBuffer(body);
            while (!message->eof()) {
                switch (message->getU8()) {
                    case 0x19:
                        message->skipBytes(2);
                        break;
                    case 0x9D:
                        sum += message->getU32();
                        break;
                    default:
                        break;
                }
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

void dispatchAll(benchmark::State& state, const ProtocolGamePtr& protocol)
{
    const auto& bodies = messages();
    const auto message = std::make_shared<InputMessage>();
    for (auto _ : state) {
        for (const std::string& body : bodies) {
            message->setBuffer(body);
            protocol->dispatchMessage(message);
        }
    }
}

void BM_DispatchWithoutHook(benchmark::State& state)
{
    messages();
    const ProtocolGamePtr protocol = ProtocolGame::create();
    GameTestAccess::setProtocol(protocol);
    dispatchAll(state, protocol);
    GameTestAccess::setProtocol(nullptr);
}

void BM_DispatchWithDecliningHook(benchmark::State& state)
{
    messages();
    const ProtocolGamePtr protocol = ProtocolGame::create();
    GameTestAccess::setProtocol(protocol);
    g_lua.pushScriptObject(protocol);
    g_lua.setGlobal("protocol");
    luaL_dostring(g_lua.getState(), "function protocol:onOpcode(opcode, msg) return false end");
    dispatchAll(state, protocol);
    GameTestAccess::setProtocol(nullptr);
    luaL_dostring(g_lua.getState(), "protocol = nil collectgarbage()");
}

// As many script calls as opcodes, each with an object and two arguments, results dropped.
void BM_BareScriptCalls(benchmark::State& state)
{
    messages();
    const ProtocolGamePtr protocol = ProtocolGame::create();
    const auto message = std::make_shared<InputMessage>();
    g_lua.pushScriptObject(protocol);
    g_lua.setGlobal("protocol");
    luaL_dostring(g_lua.getState(), "function protocol:onOpcode(opcode, msg) return false end");
    for (auto _ : state) {
        for (int i = 0; i < kOpcodes; ++i) {
            const int results = protocol->luaCallLuaField("onOpcode", 0x9A, message);
            if (results > 0)
                g_lua.pop(results);
        }
    }
    luaL_dostring(g_lua.getState(), "protocol = nil collectgarbage()");
}

} // namespace

BENCHMARK(BM_ReadLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DispatchWithoutHook)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DispatchWithDecliningHook)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareScriptCalls)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({{"BM_DispatchWithoutHook/real_time", "BM_ReadLoop/real_time"},
                            {"BM_DispatchWithDecliningHook/real_time", "BM_BareScriptCalls/real_time"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
