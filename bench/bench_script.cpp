// A bound native member called from scripts through the generic binder, against a hand-written
// lua_CFunction doing the same work: the binder's cost per call, and what the method syntax
// (obj:method(), a field read of the object through "__index" before the call) adds to it. The end of
// the output puts each figure beside the raw call's from the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ratioreporter.h"
#include "script/luainterface.h"

namespace {

constexpr int kCalls = 10'000'000;

class BenchCounter : public LuaObject
{
public:
    int add(int amount)
    {
        m_total += amount;
        return static_cast<int>(m_total);
    }

private:
    int64_t m_total = 0;
};

// The same work written by hand: the object from its userdata (without the class test), the
// argument, the call, the result.
int rawAdd(lua_State* L)
{
    auto* counter = static_cast<BenchCounter*>(g_lua.toScriptObject(1));
    const int amount = static_cast<int>(lua_tointeger(L, 2));
    lua_pushinteger(L, counter->add(amount));
    return 1;
}

class ScriptBench
{
public:
    ScriptBench()
    {
        g_lua.init();
        g_lua.registerScriptClass<BenchCounter>();
        g_lua.bindScriptMethod<BenchCounter>("add", &BenchCounter::add);
        lua_pushcfunction(g_lua.getState(), &rawAdd);
        g_lua.setGlobal("rawAdd");
        g_lua.pushScriptObject(std::make_shared<BenchCounter>());
        g_lua.setGlobal("counter");
        load("bound", "local f, c = BenchCounter.add, counter for i = 1, " + std::to_string(kCalls) +
                          " do f(c, 1) end");
        load("raw", "local f, c = rawAdd, counter for i = 1, " + std::to_string(kCalls) + " do f(c, 1) end");
        load("method", "local c = counter for i = 1, " + std::to_string(kCalls) + " do c:add(1) end");
    }
    ~ScriptBench() { g_lua.terminate(); }

    void run(const char* name)
    {
        g_lua.getGlobal(name);
        g_lua.protectedCall(0, 0);
    }

private:
    void load(const char* name, const std::string& code)
    {
        luaL_loadbuffer(g_lua.getState(), code.data(), code.size(), name);
        g_lua.setGlobal(name);
    }
};

ScriptBench& bench()
{
    static ScriptBench instance;
    return instance;
}

void runLoop(benchmark::State& state, const char* loop)
{
    for (auto _ : state)
        bench().run(loop);
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_BoundMember(benchmark::State& state) { runLoop(state, "bound"); }
void BM_RawFunction(benchmark::State& state) { runLoop(state, "raw"); }
void BM_BoundMethodSyntax(benchmark::State& state) { runLoop(state, "method"); }

BENCHMARK(BM_RawFunction)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BoundMember)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BoundMethodSyntax)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return runWithRatios(argc, argv,
                         {{"BM_BoundMember/iterations:3", "BM_RawFunction/iterations:3"},
                          {"BM_BoundMethodSyntax/iterations:3", "BM_RawFunction/iterations:3"}});
}
