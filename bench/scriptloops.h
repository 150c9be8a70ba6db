// Named script chunks for the binding benchmarks: each loop is loaded once as a global function and
// run whole per benchmark iteration, so the timing holds the calls and nothing of the loading.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "script/luainterface.h"

namespace scriptloops {

inline void load(const char* name, const std::string& code)
{
    luaL_loadbuffer(g_lua.getState(), code.data(), code.size(), name);
    g_lua.setGlobal(name);
}

inline void run(const char* name)
{
    g_lua.getGlobal(name);
    g_lua.protectedCall(0, 0);
}

// Runs the loop once per iteration; items are the calls the loop makes.
inline void measure(benchmark::State& state, const char* loop, int64_t calls)
{
    for (auto _ : state)
        run(loop);
    state.SetItemsProcessed(state.iterations() * calls);
}

} // namespace scriptloops
