// The map view's per-frame work: collecting the visible tiles of a default 15 x 11 view over floors
// 0-7 (ground, three items, creatures and lights on every tile), the map step, the light step and
// the light map; a 121 x 121 view collected in bands on the thread pool against one band on one
// thread; and whole default frames drawn on llvmpipe (a real EGL context: run under xvfb-run), once
// through the draw pools and once with the same sprites one draw call each, in the same run.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include "app/publicconfig.h"
#include "client/things/spritemanager.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/view/lightview.h"
#include "client/view/mapview.h"
#include "client/world/creature.h"
#include "client/world/item.h"
#include "client/world/map.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "core/threadpool.h"
#include "graphics/coordsbuffer.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/framebuffer.h"
#include "graphics/graphics.h"
#include "graphics/painter.h"
#include "graphics/textureatlas.h"
#include "platform/tempdir.h"
#include "ratioreporter.h"
#include "resources/resourcemanager.h"
#include "support/glcontext.h"
#include "support/sprwriter.h"

namespace {

constexpr uint16_t kGround = 1;
constexpr uint16_t kLamp = 3;
// The three items on every tile besides the ground: two plain ones and, on every ninth tile, a lamp.
constexpr uint16_t kItemA = 2;
constexpr uint16_t kItemB = 4;
constexpr uint16_t kItemC = 5;
constexpr uint16_t kLook = 1;
const Position kCamera{1000, 1000, 7};
// The default view as the game window shows it: 15 x 11 tiles at 32 pixels.
const Rect kViewRect(0, 0, 480, 352);

struct ThingSetup
{
    uint16_t id;
    uint32_t sprite;
};
// Sprite ids of the sprite file written below, one per item type (the lamp has its own).
constexpr ThingSetup kItemSprites[] = {{kGround, 1}, {kItemA, 2}, {kLamp, 3}, {kItemB, 4}, {kItemC, 5}};

ThingTypePtr makeType(uint16_t id, ThingCategory category, uint32_t sprite)
{
    auto type = std::make_shared<ThingType>();
    type->setIdentity(id, category);
    type->setSize(Size(1, 1));
    type->setGrid(1, 1, 1, 1, 1);
    type->setSprites({sprite});
    return type;
}

void setUp()
{
    static const bool done = [] {
        g_logger.setLevel(Fw::LogError);
        static TempDir dir;
        g_resources.init("bench_mapview");
        g_resources.addSearchPath(dir.path().generic_string());
        // Solid ground, items that cover a part of their tile, and a creature sprite.
        testspr::SprWriter writer;
        writer.addSolid(0, 1024, 40, 120, 40);
        writer.addSolid(512, 512, 160, 100, 40);
        writer.addSolid(600, 200, 250, 230, 120);
        writer.addSolid(256, 256, 90, 90, 200);
        writer.addSolid(800, 100, 200, 60, 60);
        writer.addSolid(300, 700, 220, 180, 150);
        dir.write("things.spr", writer.bytes());
        g_sprites.loadSpr("/things");

        g_things.init();
        auto& items = g_things.editThingTypes(ThingCategoryItem);
        items.clear();
        for (uint16_t id = 0; id < 8; ++id)
            items.push_back(makeType(id, ThingCategoryItem, 0));
        for (const ThingSetup& s : kItemSprites)
            items[s.id] = makeType(s.id, ThingCategoryItem, s.sprite);
        items[kGround]->setBit(ThingBitGround);
        items[kLamp]->setBit(ThingBitLight);
        items[kLamp]->setLight(Light{4, 215});
        auto& creatures = g_things.editThingTypes(ThingCategoryCreature);
        creatures.clear();
        creatures.push_back(makeType(0, ThingCategoryCreature, 0));
        creatures.push_back(makeType(kLook, ThingCategoryCreature, 6));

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
                    tile->addThing(Item::create(kGround), -1);
                    tile->addThing(Item::create(kItemA), -1);
                    tile->addThing(Item::create(kItemB), -1);
                    tile->addThing(Item::create((x + y) % 9 == 0 ? kLamp : kItemC), -1);
                    if ((x * 7 + y * 3) % 23 == 0) {
                        auto creature = std::make_shared<Creature>();
                        creature->setCreatureId(creatureId++);
                        Outfit outfit;
                        outfit.setCategory(ThingCategoryCreature);
                        outfit.setId(kLook);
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
    view->setDrawLights(true);
    view->setCameraPosition(kCamera);
    view->preLoad(kViewRect);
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
        view->preLoad(kViewRect);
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

void BM_MapStep(benchmark::State& state)
{
    setUp();
    const MapViewPtr view = makeView(Size(15, 11));
    for (auto _ : state)
        g_drawPool.preDraw(DrawPoolType::MAP, [&] { view->drawFloors(); });
}
BENCHMARK(BM_MapStep)->Unit(benchmark::kMicrosecond);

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

// The pools' steps for one frame, as the map widget asks for them: collection, map (with the
// creature information pool), light and texts.
void prepareFrame(MapView& view)
{
    view.requestVisibleTilesCacheUpdate();
    view.preLoad(kViewRect);
    view.applyPoolSettings();
    g_drawPool.preDraw(
        DrawPoolType::MAP, [&] { view.drawFloors(); }, [&] { view.registerEvents(); }, view.getRect(),
        view.getSourceRect(), view.getClearColor());
    g_drawPool.preDraw(DrawPoolType::CREATURE_INFORMATION, nullptr, nullptr, Rect(), Rect(), Color::alpha);
    g_drawPool.preDraw(DrawPoolType::LIGHT, [&] { view.drawLights(); }, nullptr, Rect(), Rect(), Color::alpha);
    g_drawPool.preDraw(DrawPoolType::FOREGROUND_MAP, [&] { view.drawTexts(); }, nullptr, Rect(), Rect(), Color::alpha);
}

// A whole default frame on the logic thread without GL: the four steps alone.
void BM_DefaultFramePrepare(benchmark::State& state)
{
    setUp();
    const MapViewPtr view = makeView(Size(15, 11));
    for (auto _ : state) {
        prepareFrame(*view);
        view->getLightView()->computeLightMap();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DefaultFramePrepare)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ---- Frames drawn on llvmpipe ----

// The window's surface holds the whole view; the context stays current on this thread.
struct Gl
{
    Gl() : context(kViewRect.width(), kViewRect.height())
    {
        valid = context.isValid();
        if (!valid)
            return;
        g_graphics.init();
        g_renderDispatcher.init();
        g_painter = std::make_unique<Painter>(kViewRect.size());
        setUp();
        // The pools as the application makes them (once: a texture keeps its place in an atlas):
        // sprites packed into the map atlas of the default graphics settings, so that draws of
        // different sprites share one object.
        const PublicConfig::Graphics graphics;
        TextureAtlas::setMaxAtlasSize(graphics.maxAtlasSize);
        DrawPoolManager::setAtlasFactory(&TextureAtlas::create);
        g_drawPool.createPools(graphics.mapAtlasSize, graphics.foregroundAtlasSize);
        g_drawPool.createFrameBuffers();
        MapView::forgetPoolSettings();
        g_drawPool.resize(kViewRect.size());
        mapAtlas = g_drawPool.get(DrawPoolType::MAP)->getAtlas();
    }
    // Without the atlas the map pool records every sprite with its own texture, as a client without
    // pools draws them.
    void useMapAtlas(bool on) const { g_drawPool.get(DrawPoolType::MAP)->setAtlas(on ? mapAtlas : nullptr); }
    DrawPoolAtlasPtr mapAtlas;
    GlContext context;
    bool valid = false;
};

Gl& gl()
{
    static Gl* instance = new Gl;
    return *instance;
}

// The same recorded objects, each sprite (each quad of an object's coordinates) set up with its own
// texture and drawn on its own, as a client without pools draws: one draw call per sprite.
std::size_t replayOneCallEach(DrawPool& pool)
{
    std::size_t draws = 0;
    CoordsBuffer quad;
    constexpr std::size_t kQuadVertices = 6;
    for (const DrawPool::DrawObject& object : pool.getDrawingObjects()) {
        if (!object.coords) {
            if (object.action)
                object.action();
            continue;
        }
        const CoordsBuffer& coords = *object.coords;
        const std::size_t vertices = coords.getVertexCount();
        const bool textured = coords.getTextureCoordCount() == vertices;
        if (vertices % kQuadVertices != 0) {
            object.state.execute(&pool);
            g_painter->drawCoords(coords, Painter::Triangles);
            ++draws;
            continue;
        }
        const float* v = coords.getVertexArrayData();
        const float* t = coords.getTextureCoordArrayData();
        for (std::size_t first = 0; first < vertices; first += kQuadVertices) {
            quad.clear();
            for (std::size_t i = first; i < first + kQuadVertices; ++i) {
                quad.addVertex(v[2 * i], v[2 * i + 1]);
                if (textured)
                    quad.addTextureCoord(t[2 * i], t[2 * i + 1]);
            }
            object.state.execute(&pool);
            g_painter->drawCoords(quad, Painter::Triangles);
            ++draws;
        }
    }
    return draws;
}

// The main thread's side of DrawPoolManager::draw, with the replay of each pool chosen.
std::size_t drawPools(bool oneCallEach)
{
    std::size_t draws = 0;
    for (int type = 0; type < static_cast<int>(DrawPoolType::LAST); ++type) {
        DrawPool* pool = g_drawPool.get(static_cast<DrawPoolType>(type));
        if (!pool || !pool->isEnabled())
            continue;
        const FrameBufferPtr& frameBuffer = pool->hasFrameBuffer() ? pool->getPoolFrameBuffer() : nullptr;
        if (pool->hasFrameBuffer() && (!frameBuffer || !frameBuffer->isValid())) {
            pool->takeFrame();
            continue;
        }
        const bool fresh = pool->hasNewFrame();
        if (frameBuffer && fresh)
            frameBuffer->bind();
        if (pool->takeFrame() || !frameBuffer)
            draws += oneCallEach ? replayOneCallEach(*pool) : pool->replay();
        if (frameBuffer && fresh)
            frameBuffer->release();
        // Sprites met for the first time are copied into the atlas now; later frames draw them from it.
        if (const DrawPoolAtlasPtr& atlas = pool->getAtlas())
            atlas->flush();
        if (frameBuffer) {
            g_painter->resetState();
            frameBuffer->draw();
        }
    }
    return draws;
}

// Whole default frames, prepared and drawn, glFinish included, in the default floor view mode (the
// floors above are cut at the roof: the camera floor alone) and with every floor shown (mode 3: all
// eight floors, about 8,700 sprites). The camera steps one tile east and back from frame to frame,
// as while walking: every frame differs (an equal frame-buffer frame would be dropped before its
// replay) and the light map is computed each time.
std::map<int64_t, double> g_pooledFrameSeconds;

void drawnFrames(benchmark::State& state, bool oneCallEach)
{
    if (!gl().valid) {
        state.SkipWithError("no GL context");
        return;
    }
    gl().useMapAtlas(!oneCallEach);
    const MapViewPtr view = makeView(Size(15, 11));
    view->setFloorViewMode(static_cast<Vsk::FloorViewMode>(state.range(0)));
    std::size_t draws = 0;
    bool east = false;
    auto frame = [&] {
        east = !east;
        view->setCameraPosition(east ? Position(kCamera.x + 1, kCamera.y, kCamera.z) : kCamera);
        prepareFrame(*view);
        g_renderDispatcher.poll();
        glClear(GL_COLOR_BUFFER_BIT);
        draws = drawPools(oneCallEach);
        glFinish();
    };
    // The first frames make the textures, the atlas and its copies, and size the light map: a start-up
    // cost, not a frame's.
    for (int i = 0; i < 3; ++i)
        frame();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        frame();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                           static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["drawCalls"] = static_cast<double>(draws);
    if (!oneCallEach)
        g_pooledFrameSeconds[state.range(0)] = seconds;
    else if (const auto pooled = g_pooledFrameSeconds.find(state.range(0)); pooled != g_pooledFrameSeconds.end())
        // How many times longer a frame takes without the pools' batching (the pooled runs go first).
        state.counters["timesSlower"] = seconds / pooled->second;
}

void floorViewModes(benchmark::internal::Benchmark* b)
{
    b->ArgName("floorViewMode")->Arg(Vsk::FloorViewNormal)->Arg(Vsk::FloorViewAlways);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_DrawnFramePools(benchmark::State& state) { drawnFrames(state, false); }
BENCHMARK(BM_DrawnFramePools)->Apply(floorViewModes);

void BM_DrawnFrameOneCallPerSprite(benchmark::State& state) { drawnFrames(state, true); }
BENCHMARK(BM_DrawnFrameOneCallPerSprite)->Apply(floorViewModes);

} // namespace

int main(int argc, char** argv)
{
    std::thread([] {}).join();
    return runWithRatios(argc, argv,
                         {{"BM_Collect121InBands/real_time", "BM_Collect121OneBand/real_time"},
                          {"BM_DrawnFramePools/floorViewMode:0/real_time",
                           "BM_DrawnFrameOneCallPerSprite/floorViewMode:0/real_time"},
                          {"BM_DrawnFramePools/floorViewMode:3/real_time",
                           "BM_DrawnFrameOneCallPerSprite/floorViewMode:3/real_time"}});
}
