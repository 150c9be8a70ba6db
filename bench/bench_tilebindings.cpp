// Tile.getThings of a tile holding ten things, through the generic binder and through a hand-written
// lua_CFunction doing the same work (the tile from its userdata, one array of the things' objects).
// The end of the output puts the bound figure beside the hand-written one from the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/world/item.h"
#include "client/world/map.h"
#include "client/world/tile.h"
#include "clientscripts.h"
#include "ratioreporter.h"
#include "scriptloops.h"
#include "script/luainterface.h"

namespace {

constexpr int kCalls = 1'000'000;
constexpr int kThings = 10;

int rawGetThings(lua_State* L)
{
    const auto* tile = static_cast<Tile*>(g_lua.toScriptObject(1));
    const std::vector<ThingPtr>& things = tile->getThings();
    scriptloops::pushObjectList(L, things, typeid(Thing));
    return 1;
}

class TileBench
{
public:
    TileBench()
        : m_scripts({{"rawGetThings", &rawGetThings}})
    {
        g_things.init();
        auto& items = g_things.editThingTypes(ThingCategoryItem);
        for (uint16_t id = 0; id <= kThings; ++id) {
            auto type = std::make_shared<ThingType>();
            type->setIdentity(id, ThingCategoryItem);
            items.push_back(type);
        }
        g_map.init();
        m_tile = g_map.createTile(Position(100, 100, 7));
        for (uint16_t id = 1; id <= kThings; ++id)
            m_tile->addThing(Item::create(id), -1);
        g_lua.pushScriptObject(m_tile);
        g_lua.setGlobal("tile");

        const std::string calls = std::to_string(kCalls);
        scriptloops::load("bound", "local f, t = Tile.getThings, tile for i = 1, " + calls + " do f(t) end");
        scriptloops::load("raw", "local f, t = rawGetThings, tile for i = 1, " + calls + " do f(t) end");
    }

    ~TileBench()
    {
        m_tile.reset();
        g_map.clean();
        g_things.terminate();
    }

private:
    scriptloops::ClientScriptState m_scripts;
    TilePtr m_tile;
};

TileBench& bench()
{
    static TileBench instance;
    return instance;
}

void runLoop(benchmark::State& state, const char* loop)
{
    bench();
    scriptloops::measure(state, loop, kCalls);
}

void BM_GetThingsRaw(benchmark::State& state) { runLoop(state, "raw"); }
void BM_GetThingsBound(benchmark::State& state) { runLoop(state, "bound"); }

BENCHMARK(BM_GetThingsRaw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GetThingsBound)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return runWithRatios(argc, argv, {{"BM_GetThingsBound/iterations:3", "BM_GetThingsRaw/iterations:3"}});
}
