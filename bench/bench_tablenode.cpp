// Reading a script table into a markup node: the cost of a table with many keys, which must grow
// linearly with the keys rather than with their square.
#include <benchmark/benchmark.h>

#include <string>

#include "markup/qxmlnode.h"
#include "script/luainterface.h"

namespace {

// A table of `keys` distinct keyed values, left in the global "big".
void makeTable(int keys)
{
    const std::string code = "big = {} for i = 1, " + std::to_string(keys) + " do big['k' .. i] = i end";
    luaL_loadbuffer(g_lua.getState(), code.data(), code.size(), "table");
    g_lua.protectedCall(0, 0);
}

void BM_TableToNode(benchmark::State& state)
{
    g_lua.init();
    const int keys = static_cast<int>(state.range(0));
    makeTable(keys);
    for (auto _ : state) {
        g_lua.getGlobal("big");
        QXMLNodePtr node;
        benchmark::DoNotOptimize(luavalue_cast(-1, node));
        g_lua.pop();
        benchmark::DoNotOptimize(node);
    }
    state.SetItemsProcessed(state.iterations() * keys);
    g_lua.terminate();
}

BENCHMARK(BM_TableToNode)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
