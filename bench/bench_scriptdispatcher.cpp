// 100,000 callbacks posted from a script through g_dispatcher.addEvent and run by one poll, against the
// same number of native posts whose callback calls the same script function: what the script interface
// (argument cast, kept event, pushed result) adds on top of the call into the script itself.
#include <benchmark/benchmark.h>

#include <string>

#include "app/graphicalapplication.h"
#include "core/eventdispatcher.h"
#include "script/luainterface.h"
#include "script/luavaluecasts.h"

namespace {

constexpr int kEvents = 100'000;

struct ScriptState
{
    ScriptState()
    {
        LuaInterface::designateLuaThread(-1);
        g_lua.init();
        g_dispatcher.init(1);
        g_app.registerLuaFunctions();
        run("runs = 0 f = function() runs = runs + 1 end");
    }
    ~ScriptState()
    {
        g_dispatcher.shutdown();
        g_lua.terminate();
    }

    static void run(const std::string& code)
    {
        luaL_loadbuffer(g_lua.getState(), code.data(), code.size(), "bench");
        g_lua.protectedCall(0, 0);
    }
};

void BM_ScriptAddEvent(benchmark::State& state)
{
    const ScriptState script;
    const std::string code = "for i = 1, " + std::to_string(kEvents) + " do g_dispatcher.addEvent(f) end";
    for (auto _ : state) {
        ScriptState::run(code);
        g_dispatcher.poll();
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

void BM_NativePostCallingScript(benchmark::State& state)
{
    const ScriptState script;
    g_lua.getGlobal("f");
    std::function<void()> f;
    luavalue_cast(-1, f);
    g_lua.pop();
    for (auto _ : state) {
        for (int i = 0; i < kEvents; ++i)
            g_dispatcher.post([&f] { f(); });
        g_dispatcher.poll();
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

} // namespace

BENCHMARK(BM_ScriptAddEvent)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NativePostCallingScript)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
