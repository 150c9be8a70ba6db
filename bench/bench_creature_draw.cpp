// One frame of 200 creatures (2-layer outfits with colour masks, names and health bars) recorded
// into the map and creature-information pools by the creatures' own drawing, against the same draw
// calls issued straight to the pools (the floor) in the same run. No display needed.
#include <benchmark/benchmark.h>

#include <memory>
#include <thread>
#include <vector>

#include "app/graphicalapplication.h"
#include "client/things/spritemanager.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/world/creature.h"
#include "client/world/creatureinformation.h"
#include "core/logger.h"
#include "graphics/drawpoolmanager.h"
#include "platform/tempdir.h"
#include "ratioreporter.h"
#include "resources/resourcemanager.h"
#include "support/sprwriter.h"

namespace {

constexpr int kCreatures = 200;
constexpr uint16_t kLook = 2;
const Color kMaskColors[] = {Color(200, 10, 10), Color(10, 200, 10), Color(10, 10, 200), Color(200, 200, 10)};

// What both benchmarks share: creature i is drawn at points[i], so the two vectors must keep the
// same length and order.
struct Scene
{
    TempDir dir;
    std::vector<CreaturePtr> creatures;
    std::vector<Point> points;
    MapPosInfo info;
};

Scene& scene()
{
    // Built on first use and held by a plain pointer that is not deleted, so the creatures are not
    // torn down at exit in some order relative to the globals they were set up with.
    static Scene* s = [] {
        auto* sc = new Scene;
        g_logger.setLevel(Fw::LogError);
        g_resources.init("bench_creature_draw");
        g_resources.addSearchPath(sc->dir.path().generic_string());
        testspr::SprWriter writer;
        writer.addSolid(0, 1024, 255, 0, 0);
        writer.addSolid(0, 1024, 255, 255, 0);
        // The sprite file must be written into the directory added as a search path before loadSpr
        // looks it up there.
        sc->dir.write("things.spr", writer.bytes());
        g_sprites.loadSpr("/things");
        g_things.init();
        auto type = std::make_shared<ThingType>();
        type->setIdentity(kLook, ThingCategoryCreature);
        type->setSize(Size(1, 1));
        type->setGrid(2, 4, 1, 1, 1);
        // Eight ids, as many as the grid 2 x 4 x 1 x 1 x 1 has cells, alternating between the two
        // solid sprites written above.
        type->setSprites({1, 2, 1, 2, 1, 2, 1, 2});
        auto& list = g_things.editThingTypes(ThingCategoryCreature);
        // Sizes the list to exactly 3 entries, so that index 2 exists. Any slot added on the way,
        // such as 1, starts as a copy of entry 0, which must therefore be there after init.
        list.resize(kLook + 1, list[0]);
        list[kLook] = type;
        g_drawPool.createPools();
        g_app.optimize(false);
        sc->info.rect = Rect(0, 0, 1200, 900);
        sc->info.camera = Position(100, 100, 7);
        sc->info.awareRange = {20, 20, 20, 20};
        for (int i = 0; i < kCreatures; ++i) {
            auto c = std::make_shared<Creature>();
            c->setCreatureId(static_cast<uint32_t>(i + 1));
            Outfit outfit;
            outfit.setCategory(ThingCategoryCreature);
            outfit.setId(kLook);
            // Colours vary between creatures: heads run through 0 to 132, while bodies step by 7
            // and, as 133 is 7 * 19, repeat after 19 creatures.
            outfit.setHead(static_cast<uint8_t>(i % 133));
            outfit.setBody(static_cast<uint8_t>((i * 7) % 133));
            c->setOutfit(outfit);
            c->setName("Creature");
            // Twenty columns by ten rows, x 90 to 109 and y 90 to 99, on the camera's floor and
            // within 20 tiles of it on either side.
            c->setPosition(Position(90 + i % 20, 90 + i / 20, 7));
            // Runs from 1 to 100, so no creature has zero health and the bars get different fill
            // widths.
            c->setHealthPercent(static_cast<uint8_t>(1 + i % 100));
            sc->creatures.push_back(c);
            // The same grid in pixels, 32 apart: from (64, 64) to (672, 352), inside the 1200 x
            // 900 rectangle of the map info.
            sc->points.emplace_back(32 * (i % 20) + 64, 32 * (i / 20) + 64);
        }
        return sc;
    }();
    return *s;
}

// Empties both pools before each iteration, so that one frame is recorded at a time instead of
// piling up on the last, and leaves the map pool selected for the outfits.
void beginFrame()
{
    g_drawPool.get(DrawPoolType::MAP)->resetForFrame();
    g_drawPool.get(DrawPoolType::CREATURE_INFORMATION)->resetForFrame();
    g_drawPool.select(DrawPoolType::MAP);
}

void BM_CreatureDraw(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) {
        beginFrame();
        for (int i = 0; i < kCreatures; ++i)
            s.creatures[i]->draw(s.points[i], true, nullptr);
        // A second pass, so that the outfits are all recorded before the first name or bar, in the
        // same order as the direct version.
        for (int i = 0; i < kCreatures; ++i)
            s.creatures[i]->drawInformation(s.info, s.points[i], 0x0C);
    }
    state.SetItemsProcessed(state.iterations() * kCreatures);
}
BENCHMARK(BM_CreatureDraw);

// The hand-written equivalent records, per creature, five sprite draws, two filled rectangles and
// one text: 1,000, 400 and 200 for the frame.
void BM_DirectDraw(benchmark::State& state)
{
    Scene& s = scene();
    // Valid only after scene() has registered the type, so the scene must be fetched first.
    ThingType& type = *g_things.getThingType(kLook, ThingCategoryCreature);
    for (auto _ : state) {
        beginFrame();
        DrawPool* map = g_drawPool.get(DrawPoolType::MAP);
        for (int i = 0; i < kCreatures; ++i) {
            type.draw(s.points[i], 0, 2, 0, 0, 0, Color::white);
            // The mode applies to what is recorded next, here the four mask layers in their
            // colours. It goes back to 0 afterwards, or the next creature's base layer would be
            // recorded with it.
            map->getCurrentState().compositionMode = 1;
            for (int layer = 1; layer <= 4; ++layer)
                type.draw(s.points[i], layer, 2, 0, 0, 0, kMaskColors[layer - 1]);
            map->getCurrentState().compositionMode = 0;
        }
        g_drawPool.select(DrawPoolType::CREATURE_INFORMATION);
        for (int i = 0; i < kCreatures; ++i) {
            const Creature& c = *s.creatures[i];
            const Rect bar(s.points[i].x, s.points[i].y - 10, 31, 4);
            // The black background goes in first and the fill over it; swapped, the background
            // would cover the health.
            g_drawPool.addFilledRect(bar, Color::black);
            g_drawPool.addFilledRect(creatureinfo::healthFill(bar, c.getHealthPercent()), c.getInformationColor());
            // The creature hands out its name text as const while drawing it needs a mutable
            // object, hence the cast.
            const_cast<CachedText&>(c.getNameText()).draw(Rect(s.points[i].x, s.points[i].y - 24, 40, 12), c.getInformationColor());
        }
        g_drawPool.select(DrawPoolType::MAP);
    }
    state.SetItemsProcessed(state.iterations() * kCreatures);
}
BENCHMARK(BM_DirectDraw);

} // namespace

int main(int argc, char** argv)
{
    // Must come before the first benchmark: after a thread has existed, shared_ptr counts may use
    // atomic operations, and both versions should be measured under the same conditions.
    std::thread([] {}).join();
    return runWithRatios(argc, argv, {{"BM_CreatureDraw", "BM_DirectDraw"}});
}
