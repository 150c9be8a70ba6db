// g_map.getSpectators and UIMap.getSpectators over 100 creatures and Thing.getPosition, each through the generic binder and
// through a hand-written lua_CFunction doing the same work (the same native call, the same tables).
// The end of the output puts each bound figure beside its hand-written one from the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "client/bindings/clientbindings.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/view/mapview.h"
#include "client/view/uimap.h"
#include "client/world/creature.h"
#include "client/world/item.h"
#include "client/world/map.h"
#include "client/world/tile.h"
#include "clientscripts.h"
#include "ratioreporter.h"
#include "scriptloops.h"
#include "script/luainterface.h"

namespace {

// The constructor writes these counts into the Lua loops and runLoop passes them to measure, so a
// loop and its benchmark must use the same constant.
constexpr int kSpectatorCalls = 100'000;
constexpr int kPositionCalls = 10'000'000;
constexpr int kCreatures = 100;

// Reads from the table at stack index 1. The pop leaves the stack as it was, so the caller's
// arguments keep their indexes; a missing field reads as 0.
int readField(lua_State* L, const char* key)
{
    lua_getfield(L, 1, key);
    const int value = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    return value;
}

int rawGetSpectators(lua_State* L)
{
    // C++ leaves the order of these three reads open, which does no harm because each one restores
    // the stack.
    const Position centre(readField(L, "x"), readField(L, "y"), readField(L, "z"));
    const std::vector<CreaturePtr> creatures = g_map.getSpectators(centre, lua_toboolean(L, 2) != 0);
    scriptloops::pushObjectList(L, creatures, typeid(Creature));
    return 1;
}

// The map widget's spectators pushed by hand: what UIMap.getSpectators gives, the same list.
int rawMapSpectators(lua_State* L)
{
    // The widget comes from g_lua's stack and the flag from L, so both must be the same Lua state.
    // The cast checks nothing at run time: argument 1 has to be a UIMap.
    auto* map = static_cast<UIMap*>(g_lua.toScriptObject(1));
    const std::vector<CreaturePtr> creatures = map->getMapView()->getSpectators(lua_toboolean(L, 2) != 0);
    scriptloops::pushObjectList(L, creatures, typeid(Creature));
    return 1;
}

int rawGetPosition(lua_State* L)
{
    const auto* thing = static_cast<Thing*>(g_lua.toScriptObject(1));
    const Position& position = thing->getPosition();
    // Room for three named fields is reserved at once, so the table need not grow while filled.
    // Each lua_setfield pops its value, which brings the table back to the top for the next push.
    lua_createtable(L, 0, 3);
    lua_pushnumber(L, position.x);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, position.y);
    lua_setfield(L, -2, "y");
    lua_pushnumber(L, position.z);
    lua_setfield(L, -2, "z");
    return 1;
}

// The world and the loaded loops that all six benchmarks share; the timed loops only read from it.
class MapBench
{
public:
    MapBench()
        : m_scripts({{"rawGetSpectators", &rawGetSpectators},
                     {"rawGetPosition", &rawGetPosition},
                     {"rawMapSpectators", &rawMapSpectators}})
    {
        g_things.init();
        auto& items = g_things.editThingTypes(ThingCategoryItem);
        // Item::create(1) below needs type 1.
        for (uint16_t id = 0; id < 2; ++id) {
            auto type = std::make_shared<ThingType>();
            type->setIdentity(id, ThingCategoryItem);
            items.push_back(type);
        }
        g_map.init();
        g_map.setCentralPosition(Position(100, 100, 7));
        // 100 creatures on a 10 x 10 square around the centre, all inside the view.
        for (int i = 0; i < kCreatures; ++i) {
            auto creature = std::make_shared<Creature>();
            creature->setCreatureId(0x10000000 + i);
            // Column i % 10, row i / 10: creature 37 stands at (102, 98), and the square spans 95
            // to 104 both ways.
            g_map.addThing(creature, Position(95 + i % 10, 95 + i / 10, 7));
            m_creatures.push_back(creature);
        }
        m_item = Item::create(1);
        // This is the centre tile, which creature 55 also occupies.
        g_map.addThing(m_item, Position(100, 100, 7));
        g_lua.pushScriptObject(m_item);
        g_lua.setGlobal("thing");
        m_mapWidget = UIMap::create();
        m_mapWidget->setCameraPosition(Position(100, 100, 7));
        // What a frame does before it draws: the view takes its camera and visible range.
        m_mapWidget->getMapView()->preLoad(Rect(0, 0, 480, 352));
        g_lua.pushScriptObject(m_mapWidget);
        g_lua.setGlobal("mapWidget");

        const std::string spectators = std::to_string(kSpectatorCalls);
        const std::string positions = std::to_string(kPositionCalls);
        // Function and arguments are looked up once into locals, so an iteration is little more
        // than the call itself. The bound and raw texts differ only in the function they fetch,
        // which leaves the loop's own cost equal on both sides.
        scriptloops::load("spectatorsBound", "local f, p = g_map.getSpectators, {x = 100, y = 100, z = 7} for i = 1, " +
                                                 spectators + " do f(p, false) end");
        scriptloops::load("spectatorsRaw", "local f, p = rawGetSpectators, {x = 100, y = 100, z = 7} for i = 1, " +
                                               spectators + " do f(p, false) end");
        scriptloops::load("positionBound", "local f, t = Thing.getPosition, thing for i = 1, " + positions + " do f(t) end");
        scriptloops::load("positionRaw", "local f, t = rawGetPosition, thing for i = 1, " + positions + " do f(t) end");
        scriptloops::load("mapSpectatorsBound",
                          "local f, m = UIMap.getSpectators, mapWidget for i = 1, " + spectators + " do f(m, false) end");
        scriptloops::load("mapSpectatorsRaw",
                          "local f, m = rawMapSpectators, mapWidget for i = 1, " + spectators + " do f(m, false) end");
        // One untimed pass: runLoop completes bench() before it calls measure.
        scriptloops::run("spectatorsBound");
    }

    ~MapBench()
    {
        // The handles held here are let go before the map is emptied, and the thing types go last,
        // after the things made from them.
        m_creatures.clear();
        m_item.reset();
        m_mapWidget->destroy();
        m_mapWidget.reset();
        g_map.clean();
        g_things.terminate();
    }

private:
    // Declared first, so it is built before the constructor body uses g_lua and destroyed after
    // the other members.
    scriptloops::ClientScriptState m_scripts;
    std::vector<CreaturePtr> m_creatures;
    ItemPtr m_item;
    UIMapPtr m_mapWidget;
};

// Built on the first call, so a run whose filter selects no benchmark never sets up the world.
MapBench& bench()
{
    static MapBench instance;
    return instance;
}

void runLoop(benchmark::State& state, const char* loop, int calls)
{
    // Called for its effect: the loops must be loaded before measure asks for one by name.
    bench();
    scriptloops::measure(state, loop, calls);
}

void BM_SpectatorsRaw(benchmark::State& state) { runLoop(state, "spectatorsRaw", kSpectatorCalls); }
void BM_SpectatorsBound(benchmark::State& state) { runLoop(state, "spectatorsBound", kSpectatorCalls); }
void BM_MapSpectatorsRaw(benchmark::State& state) { runLoop(state, "mapSpectatorsRaw", kSpectatorCalls); }
void BM_MapSpectatorsBound(benchmark::State& state) { runLoop(state, "mapSpectatorsBound", kSpectatorCalls); }
void BM_PositionRaw(benchmark::State& state) { runLoop(state, "positionRaw", kPositionCalls); }
void BM_PositionBound(benchmark::State& state) { runLoop(state, "positionBound", kPositionCalls); }

// The fixed count becomes part of the reported name, as in "BM_SpectatorsRaw/iterations:3".
// Changing it means changing the names in main too.
BENCHMARK(BM_SpectatorsRaw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SpectatorsBound)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MapSpectatorsRaw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MapSpectatorsBound)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PositionRaw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PositionBound)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // Each pair names the bound benchmark first and its hand-written counterpart second, spelled
    // exactly as reported.
    return runWithRatios(argc, argv,
                         {{"BM_SpectatorsBound/iterations:3", "BM_SpectatorsRaw/iterations:3"},
                          {"BM_MapSpectatorsBound/iterations:3", "BM_MapSpectatorsRaw/iterations:3"},
                          {"BM_PositionBound/iterations:3", "BM_PositionRaw/iterations:3"}});
}
