// A script reading a 60,000-byte message with getU8, getU16 and getU32 until eof, through the
// framework's own bindings, against the same loop calling hand-written lua_CFunctions that make the
// same reads. The end of the output puts the two side by side.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/application.h"
#include "net/inputmessage.h"
#include "ratioreporter.h"
#include "script/luainterface.h"

namespace {

constexpr int kMessageSize = 60'000;

// The hand-written forms: the object from its userdata without the class test, the read, the push.
InputMessage* messageAt(int index) { return static_cast<InputMessage*>(g_lua.toScriptObject(index)); }
int rawGetU8(lua_State* L)
{
    lua_pushinteger(L, messageAt(1)->getU8());
    return 1;
}
int rawGetU16(lua_State* L)
{
    lua_pushinteger(L, messageAt(1)->getU16());
    return 1;
}
int rawGetU32(lua_State* L)
{
    lua_pushnumber(L, messageAt(1)->getU32());
    return 1;
}
int rawEof(lua_State* L)
{
    lua_pushboolean(L, messageAt(1)->eof());
    return 1;
}

// Eight bytes a turn, so the reads end exactly at the end of the message.
constexpr const char* kLoop = R"(
    local m, getU8, getU16, getU32, eof = ...
    local sum = 0
    while not eof(m) do
        sum = sum + getU8(m) + getU8(m) + getU16(m) + getU32(m)
    end
    return sum
)";

class MessageBench
{
public:
    MessageBench()
    {
        LuaInterface::designateLuaThread(-1);
        g_lua.init();
        g_app.registerLuaFunctions();
        std::string bytes(kMessageSize, '\0');
        for (int i = 0; i < kMessageSize; ++i)
            bytes[i] = static_cast<char>(i * 131 + 7);
        message->setBuffer(bytes);
        luaL_loadbuffer(g_lua.getState(), kLoop, std::char_traits<char>::length(kLoop), "loop");
        g_lua.setGlobal("loop");
    }
    ~MessageBench() { g_lua.terminate(); }

    double run(bool bound)
    {
        message->setReadPos(message->getHeaderPos());
        lua_State* L = g_lua.getState();
        g_lua.getGlobal("loop");
        g_lua.pushScriptObject(message);
        if (bound) {
            for (const char* name : {"getU8", "getU16", "getU32", "eof"}) {
                g_lua.getGlobal("InputMessage");
                g_lua.getField(-1, name);
                lua_remove(L, -2);
            }
        } else {
            for (lua_CFunction f : {&rawGetU8, &rawGetU16, &rawGetU32, &rawEof})
                lua_pushcfunction(L, f);
        }
        g_lua.protectedCall(5, 1);
        return g_lua.popValue<double>();
    }

    std::shared_ptr<InputMessage> message = std::make_shared<InputMessage>();
};

MessageBench& bench()
{
    static MessageBench instance;
    return instance;
}

void BM_ScriptReadsBound(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(bench().run(true));
    state.SetBytesProcessed(state.iterations() * kMessageSize);
}

void BM_ScriptReadsRaw(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(bench().run(false));
    state.SetBytesProcessed(state.iterations() * kMessageSize);
}

BENCHMARK(BM_ScriptReadsRaw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScriptReadsBound)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return runWithRatios(argc, argv, {{"BM_ScriptReadsBound", "BM_ScriptReadsRaw"}});
}
