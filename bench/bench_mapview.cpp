// The map view's per-frame work on the logic thread: collecting the visible tiles of a default 15 x 11
// view over floors 0-7 (ground, three items, creatures and lights on every tile), walking them for the
// map step, the light step and the light map; and a 121 x 121 view collected in bands on the thread
// pool against one band on one thread. Sprites are not drawn here (items draw through their own
// types), so the map step figure is the walk and the pool bookkeeping alone.
#include <benchmark/benchmark.h>

#include <memory>
#include <thread>

#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/view/lightview.h"
#include "client/view/mapview.h"
#include "client/world/creature.h"
#include "client/world/map.h"
#include "core/logger.h"
#include "core/threadpool.h"
#include "graphics/drawpoolmanager.h"
#include "ratioreporter.h"

namespace {

constexpr uint16_t kGround = 1;
constexpr uint16_t kItem = 2;
constexpr uint16_t kLamp = 3;
const Position kCamera{1000, 1000, 7};

class BenchItem : public Thing
{
public:
    explicit BenchItem(uint16_t id) : m_id(id) {}
    bool isItem() const override { return true; }
    ThingType* getThingType() const override { return g_things.getThingType(m_id, ThingCategoryItem).get(); }
    void drawLight(const Point& dest, LightView* lightView) override
    {
        if (lightView && m_id == kLamp)
            lightView->addLightSource(dest + Point(16, 16), Light{4, 215});
    }

private:
    uint16_t m_id;
};

void setUp()
{
    static const bool done = [] {
        g_logger.setLevel(Fw::LogError);
        g_things.init();
        auto& items = g_things.editThingTypes(ThingCategoryItem);
        items.clear();
        for (uint16_t id = 0; id < 8; ++id) {
            auto type = std::make_shared<ThingType>();
            type->setIdentity(id, ThingCategoryItem);
            type->setSize(Size(1, 1));
            type->setGrid(1, 1, 1, 1, 1);
            items.push_back(type);
        }
        items[kGround]->setBit(ThingBitGround);
        items[kLamp]->setBit(ThingBitLight);
        items[kLamp]->setLight(Light{4, 215});
        auto& creatures = g_things.editThingTypes(ThingCategoryCreature);
        creatures.clear();
        for (uint16_t id = 0; id < 4; ++id) {
            auto type = std::make_shared<ThingType>();
            type->setIdentity(id, ThingCategoryCreature);
            type->setSize(Size(1, 1));
            type->setGrid(1, 1, 1, 1, 1);
            creatures.push_back(type);
        }
        g_map.init();
        g_map.setLight(Light{40, 215});
        g_map.setCentralPosition(kCamera);
        // Floors 0-7 around the camera, wide enough for the 121 x 121 view too.
        uint32_t creatureId = 1;
        for (int z = 0; z <= 7; ++z) {
            const int shift = 7 - z;
            for (int y = kCamera.y - 64; y <= kCamera.y + 64; ++y)
                for (int x = kCamera.x - 64; x <= kCamera.x + 64; ++x) {
                    const Position pos(x + shift, y + shift, static_cast<uint8_t>(z));
                    const TilePtr& tile = g_map.getOrCreateTile(pos);
                    tile->addThing(std::make_shared<BenchItem>(kGround), -1);
                    tile->addThing(std::make_shared<BenchItem>(kItem), -1);
                    tile->addThing(std::make_shared<BenchItem>(kItem), -1);
                    tile->addThing(std::make_shared<BenchItem>((x + y) % 9 == 0 ? kLamp : kItem), -1);
                    if ((x * 7 + y * 3) % 23 == 0) {
                        auto creature = std::make_shared<Creature>();
                        creature->setCreatureId(creatureId++);
                        Outfit outfit;
                        outfit.setCategory(ThingCategoryCreature);
                        outfit.setId(1);
                        creature->setOutfit(outfit);
                        tile->addThing(creature, -1);
                    }
                }
        }
        g_drawPool.createPools();
        return true;
    }();
    (void)done;
}

MapViewPtr makeView(const Size& dimension)
{
    auto view = std::make_shared<MapView>();
    view->setLimitVisibleDimension(false);
    view->setVisibleDimension(dimension);
    view->setFloorViewMode(Vsk::FloorViewAlways);
    view->setCameraPosition(kCamera);
    view->preLoad(Rect(0, 0, 480, 352));
    return view;
}

void collect(benchmark::State& state, const Size& dimension, size_t bands)
{
    setUp();
    const MapViewPtr view = makeView(dimension);
    if (bands)
        view->setCollectionTaskCount(bands);
    for (auto _ : state) {
        view->requestVisibleTilesCacheUpdate();
        view->preLoad(Rect(0, 0, 480, 352));
        benchmark::DoNotOptimize(view->getFloorCache(7).tiles.data());
    }
    state.counters["tiles"] = static_cast<double>(view->getFloorCache(7).tiles.size());
}

void BM_CollectDefaultView(benchmark::State& state) { collect(state, Size(15, 11), 0); }
BENCHMARK(BM_CollectDefaultView)->Unit(benchmark::kMicrosecond);

void BM_Collect121InBands(benchmark::State& state)
{
    collect(state, Size(121, 121), 0);
    state.counters["bands"] = static_cast<double>(g_threadPool.getWorkerCount());
}
BENCHMARK(BM_Collect121InBands)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Collect121OneBand(benchmark::State& state) { collect(state, Size(121, 121), 1); }
BENCHMARK(BM_Collect121OneBand)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MapStepWalk(benchmark::State& state)
{
    setUp();
    const MapViewPtr view = makeView(Size(15, 11));
    for (auto _ : state)
        g_drawPool.preDraw(DrawPoolType::MAP, [&] { view->drawFloors(); });
}
BENCHMARK(BM_MapStepWalk)->Unit(benchmark::kMicrosecond);

void BM_LightStep(benchmark::State& state)
{
    setUp();
    const MapViewPtr view = makeView(Size(15, 11));
    for (auto _ : state)
        g_drawPool.preDraw(DrawPoolType::LIGHT, [&] { view->drawLights(); });
    state.counters["sources"] = static_cast<double>(view->getLightView()->getSources().size());
}
BENCHMARK(BM_LightStep)->Unit(benchmark::kMicrosecond);

void BM_LightMapCompute(benchmark::State& state)
{
    setUp();
    const MapViewPtr view = makeView(Size(15, 11));
    g_drawPool.preDraw(DrawPoolType::LIGHT, [&] { view->drawLights(); });
    for (auto _ : state)
        view->getLightView()->computeLightMap();
}
BENCHMARK(BM_LightMapCompute)->Unit(benchmark::kMicrosecond);

// A whole default frame on the logic thread: refresh, map walk, light step with a new light map, texts.
void BM_DefaultFrame(benchmark::State& state)
{
    setUp();
    const MapViewPtr view = makeView(Size(15, 11));
    for (auto _ : state) {
        view->requestVisibleTilesCacheUpdate();
        view->preLoad(Rect(0, 0, 480, 352));
        g_drawPool.preDraw(DrawPoolType::MAP, [&] { view->drawFloors(); });
        g_drawPool.preDraw(DrawPoolType::LIGHT, [&] { view->drawLights(); });
        view->getLightView()->computeLightMap();
        g_drawPool.preDraw(DrawPoolType::FOREGROUND_MAP, [&] { view->drawTexts(); });
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DefaultFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    std::thread([] {}).join();
    return runWithRatios(argc, argv,
                         {{"BM_Collect121InBands/real_time", "BM_Collect121OneBand/real_time"}});
}
