// One pass of 500 walking creatures' updates against 500 empty scheduled events on the same
// dispatcher (the cost of a step update over the event that carries it), and Item::draw of 10,000
// items against 10,000 direct ThingType::draw calls of their types (the item's own work per draw).
#include <benchmark/benchmark.h>

#include <memory>
#include <thread>
#include <vector>

#include "app/gameconfig.h"
#include "client/client.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/world/creature.h"
#include "client/world/item.h"
#include "client/world/map.h"
#include "core/clock.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "ratioreporter.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"

namespace {

constexpr int kCreatures = 500;
constexpr int kItems = 10000;
constexpr uint16_t kItemTypes = 100;

// The least a game service can answer: offline, a fixed version and every feature off. The reset
// and release calls have nothing to do because no session exists.
class BenchGame : public GameService
{
public:
    bool isOnline() const override { return false; }
    void resetSessionState() override {}
    void releaseProtocol() override {}
    uint16_t getClientVersion() const override { return 1100; }
    uint16_t getProtocolVersion() const override { return 1100; }
    bool getFeature(uint16_t) const override { return false; }
};

// A clock that moves 16 ms per pass, so every creature's update falls due once a pass.
int64_t g_now = 1'000'000;
// g_now counts milliseconds and the clock takes microseconds, hence the factor of 1000. Time moves
// only through this call, so a pass never waits for real time to go by.
void tick()
{
    g_now += 16;
    g_clock.setMicros(g_now * 1000);
}

// The static initializer runs once per process, whichever benchmark comes first. Google Benchmark
// may call a benchmark function several times while it settles the iteration count, and the later
// calls find the world already built.
void setUp()
{
    static const bool done = [] {
        g_logger.setLevel(Fw::LogFatal);
        g_clock.setMicros(g_now * 1000);
        LuaInterface::designateLuaThread(-1);
        g_lua.init();
        // Each class names its base, so the bases are registered before the classes derived from
        // them.
        g_lua.registerScriptClass<AttachableObject, LuaObject>();
        g_lua.registerScriptClass<Thing, AttachableObject>();
        g_lua.registerScriptClass<Creature, Thing>();
        g_lua.registerScriptClass<Item, Thing>();
        g_resources.init("bench_world");
        g_dispatcher.init(2);
        g_client.setGame(std::make_shared<BenchGame>());
        g_things.init();
        for (ThingCategory category : {ThingCategoryItem, ThingCategoryCreature}) {
            auto& list = g_things.editThingTypes(category);
            list.clear();
            // Types are appended in id order, so a type's index in the list equals its id. Odd ids
            // are stackable, which makes 50 of the 99 ids that items() uses stackable.
            for (uint16_t id = 0; id < kItemTypes; ++id) {
                auto type = std::make_shared<ThingType>();
                type->setIdentity(id, category);
                type->setSize(Size(1, 1));
                type->setGrid(1, 4, 2, 1, 3);
                if (id % 2)
                    type->setBit(ThingBitStackable);
                list.push_back(type);
            }
        }
        g_map.init();
        return true;
    }();
    (void)done;
}

void BM_WalkingCreatures(benchmark::State& state)
{
    setUp();
    std::vector<CreaturePtr> creatures;
    for (int i = 0; i < kCreatures; ++i) {
        auto creature = std::make_shared<Creature>();
        creature->setCreatureId(static_cast<uint32_t>(i + 1));
        Outfit outfit;
        outfit.setCategory(ThingCategoryCreature);
        outfit.setId(3);
        creature->setOutfit(outfit);
        creature->setSpeed(1); // 65.5 s steps: every pass updates; a finished step starts again
        // A grid of 25 columns and 20 rows, three tiles apart: creature 499 stands at x 272, y
        // 257. A step south from one row ends two tiles short of the next, so no creature steps
        // onto another's tile.
        const Position pos(200 + (i % 25) * 3, 200 + (i / 25) * 3, 7);
        g_map.addThing(creature, pos);
        creature->walk(pos.translatedToDirection(Vsk::South), pos);
        creatures.push_back(creature);
    }
    for (auto _ : state) {
        // The clock has to move before the poll, or the updates due 16 ms later would not run in
        // this pass.
        tick();
        g_dispatcher.poll();
        // All creatures start together at the same speed, so the first one stands for the rest. A
        // 65.5 s step lasts about 4,094 passes of 16 ms, and the restart is kept out of the
        // timing.
        if (!creatures.front()->isWalking()) {
            state.PauseTiming();
            for (const CreaturePtr& creature : creatures)
                creature->walk(creature->getPosition().translatedToDirection(Vsk::South), creature->getPosition());
            state.ResumeTiming();
        }
    }
    // The map and the dispatcher outlive this function and are shared with the other benchmarks,
    // so the creatures are stopped and taken off the map before it returns.
    for (const CreaturePtr& creature : creatures) {
        creature->stopWalk();
        g_map.removeThing(creature);
    }
    g_dispatcher.poll();
}
BENCHMARK(BM_WalkingCreatures)->Unit(benchmark::kMicrosecond);

void BM_EmptyScheduledEvents(benchmark::State& state)
{
    setUp();
    // Like the walk updates, each pass posts the next pass's events.
    std::vector<ScheduledEventPtr> events(kCreatures);
    // Scheduled before the loop so that the first pass already has 500 events falling due.
    for (auto& event : events)
        event = g_dispatcher.scheduleEvent([] {}, 16);
    for (auto _ : state) {
        tick();
        g_dispatcher.poll();
        for (auto& event : events)
            event = g_dispatcher.scheduleEvent([] {}, 16);
    }
    // The last pass leaves 500 events pending. They are cancelled so that they don't add to the
    // work of a later benchmark on the same dispatcher.
    for (const auto& event : events)
        event->cancel();
    g_dispatcher.poll();
}
BENCHMARK(BM_EmptyScheduledEvents)->Unit(benchmark::kMicrosecond);

// Ids run from 1 to 99 and wrap, so type 0 is never used. Counts wrap at 100 instead, so items of
// one type differ in count: type 1 gets 0, 99, 98 and so on.
std::vector<ItemPtr> items()
{
    std::vector<ItemPtr> out;
    for (int i = 0; i < kItems; ++i) {
        auto item = Item::create(static_cast<uint16_t>(1 + i % (kItemTypes - 1)));
        item->setCount(i % 100);
        out.push_back(item);
    }
    return out;
}

void BM_ItemDraw(benchmark::State& state)
{
    setUp();
    const auto all = items();
    for (auto _ : state)
        for (const ItemPtr& item : all)
            item->draw(Point(64, 64), true, nullptr);
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ItemDraw)->Unit(benchmark::kMicrosecond);

void BM_ThingTypeDraw(benchmark::State& state)
{
    setUp();
    const auto all = items();
    // The types are looked up before the timing starts, so the loop holds only the direct draw and
    // the reading of the item's two patterns. The raw pointers stay valid because g_things keeps
    // the types in its lists.
    std::vector<ThingType*> types;
    for (const ItemPtr& item : all)
        types.push_back(item->getThingType());
    for (auto _ : state)
        for (size_t i = 0; i < all.size(); ++i)
            types[i]->draw(Point(64, 64), 0, all[i]->getNumPatternX(), all[i]->getNumPatternY(), 0, 0);
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ThingTypeDraw)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Some standard libraries use cheaper, non-atomic shared_ptr counts until a process has
    // started a thread. Starting one here puts every benchmark on the same footing before the
    // first run.
    std::thread([] {}).join();
    return runWithRatios(argc, argv,
                         {{"BM_WalkingCreatures", "BM_EmptyScheduledEvents"}, {"BM_ItemDraw", "BM_ThingTypeDraw"}});
}
