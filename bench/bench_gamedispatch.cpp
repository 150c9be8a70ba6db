// Dispatching small server opcodes (0x19, 0x9A, 0x9D) through the game connection's dispatcher, against
// a loop that reads the same bytes through InputMessage in the same run; and the same dispatch with an
// "onOpcode" hook that declines every opcode, against as many bare script calls. Then a 64 KiB frame
// of copies of one few-byte message whose event is built from the catalogue or the static data (the
// outfit window's look-type range, the soulseal list), with and without a script handler, against the
// same frame of a message that costs nothing.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "ratioreporter.h"
#include "client/game/game.h"
#include "client/protocol/protocolgame.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "client/things/thingtypemanager.h"
#include "net/inputmessage.h"
#include "schema/staticdata.pb.h"
#include "script/luainterface.h"
#include "support/sessionaccess.h"
#include "support/thingcatalogue.h"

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

// ---- one frame of copies ----

// The most a received frame's body can hold after its header.
constexpr size_t kFrameBytes = InputMessage::kBufferSize - 16;
// A recent catalogue's creature types and static data's races.
constexpr uint16_t kCreatureTypes = 1500;
constexpr uint32_t kRaces = 2000;
constexpr uint8_t kFeatureLooktypeU16 = Vsk::GameLooktypeU16;
constexpr uint8_t kFeatureSoulsealList = 134;

std::string frameOf(const std::string& copy)
{
    std::string frame;
    while (frame.size() + copy.size() <= kFrameBytes)
        frame += copy;
    return frame;
}

std::string racesData()
{
    namespace sd = veskar::protobuf::staticdata;
    sd::Staticdata data;
    for (uint32_t id = 1; id <= kRaces; ++id) {
        sd::Creature* creature = data.mutable_monsters()->Add();
        creature->set_raceid(id);
        creature->set_name("race " + std::to_string(id));
        creature->set_category(id % 3);
        creature->mutable_outfit()->set_looktype(id % kCreatureTypes);
    }
    return data.SerializeAsString();
}

// The outfit window of the range form (no feature 49): the current outfit (a u16 look type and four
// colours), then the range 0 to 65535.
const std::string kOutfitRange("\xC8\x80\x00\x01\x02\x03\x04\x00\x00\xFF\xFF", 11);
// The same window with the range 0 to 255, whole within the catalogue.
const std::string kOutfitRange256("\xC8\x80\x00\x01\x02\x03\x04\x00\x00\xFF\x00", 11);
// The soulseal list (feature 134) with no ids of the player's.
const std::string kSoulsealList("\xBA\x00\x00", 3);
const std::string kCheap("\x9A", 1);

void dispatchFrame(benchmark::State& state, const std::string& copy, const char* handler)
{
    messages();
    fillThingTypes(ThingCategoryCreature, kCreatureTypes - 1);
    g_things.loadRaces(racesData());
    g_game.enableFeature(kFeatureLooktypeU16);
    g_game.enableFeature(kFeatureSoulsealList);
    const ProtocolGamePtr protocol = ProtocolGame::create();
    GameTestAccess::setProtocol(protocol);
    const bool hooked = state.range(0) != 0;
    if (hooked)
        luaL_dostring(g_lua.getState(), fmt::format("g_game = g_game or {{}} function g_game.{}() end", handler).c_str());
    const std::string frame = frameOf(copy);
    const auto message = std::make_shared<InputMessage>();
    for (auto _ : state) {
        message->setBuffer(frame);
        protocol->dispatchMessage(message);
    }
    state.counters["copies"] = static_cast<double>(frame.size() / copy.size());
    if (hooked)
        luaL_dostring(g_lua.getState(), fmt::format("g_game.{} = nil collectgarbage()", handler).c_str());
    GameTestAccess::setProtocol(nullptr);
    g_game.disableFeature(kFeatureLooktypeU16);
    g_game.disableFeature(kFeatureSoulsealList);
    g_things.loadRaces("");
    fillThingTypes(ThingCategoryCreature, 0);
}

void BM_FrameOfCheapMessages(benchmark::State& state) { dispatchFrame(state, kCheap, "onNothing"); }
void BM_FrameOfOutfitRanges(benchmark::State& state) { dispatchFrame(state, kOutfitRange, "onOpenOutfitWindow"); }
void BM_FrameOfOutfitRanges256(benchmark::State& state) { dispatchFrame(state, kOutfitRange256, "onOpenOutfitWindow"); }
void BM_FrameOfSoulsealLists(benchmark::State& state) { dispatchFrame(state, kSoulsealList, "onSoulsealsData"); }

} // namespace

BENCHMARK(BM_ReadLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DispatchWithoutHook)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DispatchWithDecliningHook)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareScriptCalls)->Unit(benchmark::kMillisecond)->UseRealTime();
// Argument 1: a script handler of the message's event is set.
BENCHMARK(BM_FrameOfCheapMessages)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameOfOutfitRanges)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameOfOutfitRanges256)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameOfSoulsealLists)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({{"BM_DispatchWithoutHook/real_time", "BM_ReadLoop/real_time"},
                            {"BM_DispatchWithDecliningHook/real_time", "BM_BareScriptCalls/real_time"},
                            {"BM_FrameOfOutfitRanges/0/real_time", "BM_FrameOfCheapMessages/0/real_time"},
                            {"BM_FrameOfOutfitRanges/1/real_time", "BM_FrameOfCheapMessages/0/real_time"},
                            {"BM_FrameOfOutfitRanges256/0/real_time", "BM_FrameOfCheapMessages/0/real_time"},
                            {"BM_FrameOfOutfitRanges256/1/real_time", "BM_FrameOfCheapMessages/0/real_time"},
                            {"BM_FrameOfSoulsealLists/0/real_time", "BM_FrameOfCheapMessages/0/real_time"},
                            {"BM_FrameOfSoulsealLists/1/real_time", "BM_FrameOfCheapMessages/0/real_time"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
