// A bound native member called from scripts through the generic binder, against a hand-written
// lua_CFunction doing the same work: the binder's cost per call, and what the method syntax
// (obj:method(), a field read of the object through "__index" before the call) adds to it. The end of
// the output puts each figure beside the raw call's from the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ratioreporter.h"
#include "scriptloops.h"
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
        scriptloops::load("bound", "local f, c = BenchCounter.add, counter for i = 1, " + std::to_string(kCalls) +
                          " do f(c, 1) end");
        scriptloops::load("raw", "local f, c = rawAdd, counter for i = 1, " + std::to_string(kCalls) + " do f(c, 1) end");
        scriptloops::load("method", "local c = counter for i = 1, " + std::to_string(kCalls) + " do c:add(1) end");
    }
    ~ScriptBench() { g_lua.terminate(); }

};

ScriptBench& bench()
{
    static ScriptBench instance;
    return instance;
}

void runLoop(benchmark::State& state, const char* loop)
{
    bench();
    scriptloops::measure(state, loop, kCalls);
}

void BM_BoundMember(benchmark::State& state) { runLoop(state, "bound"); }
void BM_RawFunction(benchmark::State& state) { runLoop(state, "raw"); }
void BM_BoundMethodSyntax(benchmark::State& state) { runLoop(state, "method"); }

BENCHMARK(BM_RawFunction)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BoundMember)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BoundMethodSyntax)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// ---- Script events raised from native code ----
// Statistics are paused for the comparisons the aims name; the "StatsOn" runs show the zone's cost
// beside them.

#include <absl/container/flat_hash_map.h>

#include "core/point.h"
#include "core/stats.h"

namespace {

class BenchEventObject : public LuaObject
{
};

// Handler cache entries an object typically holds by the time its events run.
constexpr const char* kCachedNames[] = {"onHealthChange", "onManaChange", "onSkullChange", "onClick",
                                        "onHoverChange", "onVisibilityChange", "onGeometryChange", "onResize"};

class EventBench
{
public:
    EventBench()
    {
        bench();
        g_lua.registerScriptClass<BenchEventObject>();
        unhandled = std::make_shared<BenchEventObject>();
        handled = std::make_shared<BenchEventObject>();
        for (const char* name : kCachedNames) {
            unhandled->callLuaField(name);
            names.emplace(name, false);
        }
        g_lua.pushScriptObject(handled);
        g_lua.setGlobal("handledObject");
        const std::string code = "handledObject.onEvent = function(self, a, b) end g_game = {}";
        luaL_dostring(g_lua.getState(), code.c_str());
    }

    std::shared_ptr<BenchEventObject> unhandled;
    std::shared_ptr<BenchEventObject> handled;
    absl::flat_hash_map<std::string, bool> names;
};

EventBench& events()
{
    static EventBench instance;
    return instance;
}

void withStats(benchmark::State& state, bool on)
{
    if (on)
        g_stats.resume();
    else
        g_stats.pause();
    state.SetLabel(on ? "stats on" : "stats paused");
}

void BM_EventCachedMiss(benchmark::State& state)
{
    auto& object = *events().unhandled;
    withStats(state, false);
    for (auto _ : state)
        object.callLuaField("onSkullChange", uint8_t(1), uint8_t(2));
    state.SetItemsProcessed(state.iterations());
}

void BM_EventFlatHashLookup(benchmark::State& state)
{
    const auto& names = events().names;
    const std::string_view name = "onSkullChange";
    for (auto _ : state) {
        auto it = names.find(absl::string_view(name.data(), name.size()));
        benchmark::DoNotOptimize(it);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_EventHandledTwoInts(benchmark::State& state)
{
    auto& object = *events().handled;
    withStats(state, state.range(0) != 0);
    for (auto _ : state)
        object.callLuaField("onEvent", 1, 2);
    g_stats.pause();
    state.SetItemsProcessed(state.iterations());
}

// The same work by hand: the object's userdata, the field read through its metatable, two integers
// and a plain protected call.
void BM_EventHandledByHand(benchmark::State& state)
{
    const LuaObjectPtr object = events().handled;
    lua_State* L = g_lua.getState();
    for (auto _ : state) {
        g_lua.pushScriptObject(object);
        lua_pushlstring(L, "onEvent", 7);
        lua_gettable(L, -2);
        lua_insert(L, -2);
        lua_pushinteger(L, 1);
        lua_pushinteger(L, 2);
        lua_pcall(L, 3, LUA_MULTRET, 0);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_GlobalEventUnhandled(benchmark::State& state)
{
    events();
    withStats(state, state.range(0) != 0);
    const std::string text = "text";
    for (auto _ : state)
        g_lua.callGlobalField("g_game", "onTextMessage", 4, text);
    g_stats.pause();
    state.SetItemsProcessed(state.iterations());
}

void BM_GlobalEventTwoRawReads(benchmark::State& state)
{
    events();
    lua_State* L = g_lua.getState();
    for (auto _ : state) {
        lua_getfield(L, LUA_GLOBALSINDEX, "g_game");
        lua_getfield(L, -1, "onTextMessage");
        lua_pop(L, 2);
    }
    state.SetItemsProcessed(state.iterations());
}

// Input events read a result and so look the field up on every raise.
void BM_BooleanInputEventUncached(benchmark::State& state)
{
    auto& object = *events().unhandled;
    withStats(state, false);
    for (auto _ : state) {
        const bool handled = object.callLuaField<bool>("onMouseMove", Point(1, 2), Point(0, 1));
        benchmark::DoNotOptimize(handled);
    }
    // Every raise left a userdata behind.
    g_lua.collectGarbage();
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_EventFlatHashLookup);
BENCHMARK(BM_EventCachedMiss);
BENCHMARK(BM_BooleanInputEventUncached);
BENCHMARK(BM_EventHandledByHand);
BENCHMARK(BM_EventHandledTwoInts)->Arg(0)->Arg(1);
BENCHMARK(BM_GlobalEventTwoRawReads);
BENCHMARK(BM_GlobalEventUnhandled)->Arg(0)->Arg(1);

} // namespace


// ---- A binding with a text view, a table argument and a table result; held callables and the
// collector ----
// The first pair: a member taking a view and a position table and returning a rectangle, called in the
// plain f(obj, ...) form, against a hand-written lua_CFunction doing the same reads and pushes. The
// second pair: a full collection after a million callables were made (and dropped) from one long-lived
// script function, against one after none; the callables give their weak entries back, so the
// collector has nothing more to walk.

#include <functional>
#include <string_view>

#include "client/script/worldreaders.h"
#include "core/rect.h"

namespace {

class BenchShape : public LuaObject
{
public:
    Rect place(std::string_view name, const Position& at)
    {
        return Rect(at.x, at.y, static_cast<int>(name.size()), at.z);
    }
};

int rawPlace(lua_State* L)
{
    auto* shape = static_cast<BenchShape*>(g_lua.toScriptObject(1));
    size_t length = 0;
    const char* text = lua_tolstring(L, 2, &length);
    lua_getfield(L, 3, "x");
    lua_getfield(L, 3, "y");
    lua_getfield(L, 3, "z");
    const Position at(static_cast<int32_t>(lua_tointeger(L, -3)), static_cast<int32_t>(lua_tointeger(L, -2)),
                      static_cast<uint8_t>(lua_tointeger(L, -1)));
    lua_pop(L, 3);
    const Rect rect = shape->place(std::string_view(text ? text : "", length), at);
    lua_createtable(L, 0, 4);
    lua_pushinteger(L, rect.x());
    lua_setfield(L, -2, "x");
    lua_pushinteger(L, rect.y());
    lua_setfield(L, -2, "y");
    lua_pushinteger(L, rect.width());
    lua_setfield(L, -2, "width");
    lua_pushinteger(L, rect.height());
    lua_setfield(L, -2, "height");
    return 1;
}

// Registered into the one state the first block opened.
void prepareShapes()
{
    static const bool prepared = [] {
        bench();
        g_lua.registerScriptClass<BenchShape>();
        g_lua.bindScriptMethod<BenchShape>("place", &BenchShape::place);
        lua_pushcfunction(g_lua.getState(), &rawPlace);
        g_lua.setGlobal("rawPlace");
        g_lua.pushScriptObject(std::make_shared<BenchShape>());
        g_lua.setGlobal("shape");
        const std::string loop = " for i = 1, " + std::to_string(kCalls) + " do f(s, 'label', p) end";
        for (const auto& [name, function] : {std::pair{"placeBound", "BenchShape.place"}, std::pair{"placeRaw", "rawPlace"}}) {
            const std::string code = std::string("local f, s, p = ") + function + ", shape, {x = 3, y = 4, z = 7}" + loop;
            luaL_loadbuffer(g_lua.getState(), code.data(), code.size(), name);
            g_lua.setGlobal(name);
        }
        return true;
    }();
    (void)prepared;
}

void BM_PlaceBound(benchmark::State& state)
{
    prepareShapes();
    bench();
    scriptloops::measure(state, "placeBound", kCalls);
}

void BM_PlaceRaw(benchmark::State& state)
{
    prepareShapes();
    bench();
    scriptloops::measure(state, "placeRaw", kCalls);
}

constexpr int kCallables = 1'000'000;

// A full collection, timed alone, after a million reads of one long-lived function, each made into a
// callable that comes and goes (makeCallables) or only pushed and popped: the same work around the
// collection, with and without the callables.
void collectAfterCallables(benchmark::State& state, bool makeCallables)
{
    bench();
    const std::string code = "function longLived() end";
    luaL_loadbuffer(g_lua.getState(), code.data(), code.size(), "longLived");
    g_lua.protectedCall(0, 0);
    for (auto _ : state) {
        state.PauseTiming();
        g_lua.collectGarbage();
        for (int i = 0; i < kCallables; ++i) {
            g_lua.getGlobal("longLived");
            if (makeCallables) {
                auto callable = g_lua.popValue<std::function<void()>>();
                benchmark::DoNotOptimize(callable);
            } else {
                g_lua.pop();
            }
        }
        state.ResumeTiming();
        g_lua.collectGarbage();
    }
}

void BM_CollectAfterCallables(benchmark::State& state) { collectAfterCallables(state, true); }
void BM_CollectAfterNoCallables(benchmark::State& state) { collectAfterCallables(state, false); }

BENCHMARK(BM_PlaceRaw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlaceBound)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CollectAfterNoCallables)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CollectAfterCallables)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace


int main(int argc, char** argv)
{
    return runWithRatios(argc, argv,
                         {{"BM_BoundMember/iterations:3", "BM_RawFunction/iterations:3"},
                          {"BM_BoundMethodSyntax/iterations:3", "BM_RawFunction/iterations:3"},
                          {"BM_EventCachedMiss", "BM_EventFlatHashLookup"},
                          {"BM_EventHandledTwoInts/0", "BM_EventHandledByHand"},
                          {"BM_GlobalEventUnhandled/0", "BM_GlobalEventTwoRawReads"},
                          {"BM_PlaceBound/iterations:3", "BM_PlaceRaw/iterations:3"},
                          {"BM_CollectAfterCallables/iterations:10", "BM_CollectAfterNoCallables/iterations:10"}});
}
