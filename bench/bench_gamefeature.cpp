// g_game.getFeature through the generic binder and through a hand-written lua_CFunction calling the
// same member (the number's low 8 bits as the feature, a boolean back). The end of the output puts the
// bound figure beside the hand-written one from the same run.
#include <benchmark/benchmark.h>

#include <string>

#include "client/game/game.h"
#include "clientscripts.h"
#include "ratioreporter.h"
#include "scriptloops.h"
#include "script/luainterface.h"

namespace {

constexpr int kCalls = 10'000'000;

int rawGetFeature(lua_State* L)
{
    lua_settop(L, 1);
    const auto feature = static_cast<uint8_t>(lua_tointeger(L, 1));
    lua_pushboolean(L, g_game.getFeature(feature));
    return 1;
}

class FeatureBench
{
public:
    FeatureBench()
        : m_scripts({{"rawGetFeature", &rawGetFeature}})
    {
        g_game.enableFeature(Vsk::GameClientPing);

        // A few features in turn, so neither side reads one cached answer.
        const std::string loop = " for i = 1, " + std::to_string(kCalls) + " do f(i % 64) end";
        scriptloops::load("bound", "local f = g_game.getFeature" + loop);
        scriptloops::load("raw", "local f = rawGetFeature" + loop);
    }

    ~FeatureBench()
    {
        g_game.disableFeature(Vsk::GameClientPing);
    }

private:
    scriptloops::ClientScriptState m_scripts;
};

FeatureBench& bench()
{
    static FeatureBench instance;
    return instance;
}

void runLoop(benchmark::State& state, const char* loop)
{
    bench();
    scriptloops::measure(state, loop, kCalls);
}

void BM_GetFeatureRaw(benchmark::State& state) { runLoop(state, "raw"); }
void BM_GetFeatureBound(benchmark::State& state) { runLoop(state, "bound"); }

BENCHMARK(BM_GetFeatureRaw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GetFeatureBound)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return runWithRatios(argc, argv, {{"BM_GetFeatureBound/iterations:3", "BM_GetFeatureRaw/iterations:3"}});
}
