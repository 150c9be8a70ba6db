// One frame of 200 item widgets (stackable items with their count) recorded into the foreground
// pool by the widgets, against drawing the same items at the same points straight into the pool
// (the floor) in the same run. No display needed.
#include <benchmark/benchmark.h>

#include <memory>
#include <thread>
#include <vector>

#include "app/graphicalapplication.h"
#include "client/things/spritemanager.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/view/uiitem.h"
#include "core/logger.h"
#include "graphics/drawpoolmanager.h"
#include "platform/tempdir.h"
#include "ratioreporter.h"
#include "resources/resourcemanager.h"
#include "support/sprwriter.h"
#include "uistage.h"

namespace {

constexpr int kWidgets = 200;
// Also the index into the item type list, which is why that list needs at least two entries.
constexpr uint16_t kItem = 1;

struct Scene
{
    UiStage stage;
    TempDir dir;
    std::vector<UIItemPtr> widgets;
    // The three vectors run in parallel: index i is the same item as a widget, as an item and as a
    // point.
    std::vector<ItemPtr> items;
    std::vector<Point> points;
};

// Both benchmarks call this inside their timed loop, so its cost is in both sides of the ratio.
// The pool is selected here because the direct item draw is not told which pool to use.
void beginFrame()
{
    DrawPool* pool = g_drawPool.get(DrawPoolType::FOREGROUND);
    pool->discardFrame();
    pool->resetForFrame();
    g_drawPool.select(DrawPoolType::FOREGROUND);
}

Scene& scene()
{
    // Built once by whichever benchmark runs first, before its loop. The scene is never deleted,
    // so its widgets and items are not destroyed at exit among the globals.
    static Scene* s = [] {
        g_logger.setLevel(Fw::LogError);
        auto* sc = new Scene;
        g_resources.init("bench_itemwidgets");
        g_resources.addSearchPath(sc->dir.path().generic_string());
        testspr::SprWriter writer;
        writer.addSolid(0, 1024, 255, 0, 0);
        // The sprite file must exist under a registered search path before it is loaded by its
        // resource name.
        sc->dir.write("things.spr", writer.bytes());
        g_sprites.loadSpr("/things");
        g_things.init();
        auto type = std::make_shared<ThingType>();
        type->setIdentity(kItem, ThingCategoryItem);
        type->setSize(Size(1, 1));
        type->setGrid(1, 1, 1, 1, 1);
        type->setSprites({1});
        type->setBit(ThingBitStackable);
        auto& list = g_things.editThingTypes(ThingCategoryItem);
        // New slots are filled with an existing entry, or with the new type if the list was empty,
        // so none is left null. A list [d] becomes [d, d] and then [d, type].
        list.resize(kItem + 1, list.empty() ? type : list[0]);
        list[kItem] = type;
        g_drawPool.createPools();
        g_app.optimize(false);
        for (int i = 0; i < kWidgets; ++i) {
            auto widget = UIItem::create();
            // Twenty to a row, 34 pixels apart, leaving a gap of 2 between the 32 pixel
            // rectangles: widget 25 sits at (170, 34), the last at (646, 306).
            const Point at(34 * (i % 20), 34 * (i / 20));
            widget->setRect(Rect(at, Size(32, 32)));
            widget->setItemId(kItem);
            // Counts run from 1 to 100 and start again: widget 99 shows 100 and widget 100 shows
            // 1.
            widget->setItemCount(1 + i % 100);
            sc->widgets.push_back(widget);
            // Taken after the id and count are set, so the direct benchmark draws the items as the
            // widgets have them.
            sc->items.push_back(widget->getItem());
            sc->points.push_back(at);
        }
        return sc;
    }();
    return *s;
}

void BM_ItemWidgets(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) {
        beginFrame();
        for (const UIItemPtr& widget : s.widgets)
            widget->drawSelf(DrawPoolType::FOREGROUND);
    }
    state.SetItemsProcessed(state.iterations() * kWidgets);
}
BENCHMARK(BM_ItemWidgets);

void BM_DirectItems(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) {
        beginFrame();
        for (int i = 0; i < kWidgets; ++i)
            s.items[static_cast<size_t>(i)]->draw(s.points[static_cast<size_t>(i)], true, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * kWidgets);
}
BENCHMARK(BM_DirectItems);

} // namespace

int main(int argc, char** argv)
{
    // libstdc++ may count shared_ptr references without atomic operations while a process has
    // never started a second thread. Starting one before the benchmarks takes both sides of the
    // ratio past that shortcut.
    std::thread([] {}).join();
    // The names must match the registered functions exactly; renaming a benchmark means changing
    // its string here.
    return runWithRatios(argc, argv, {{"BM_ItemWidgets", "BM_DirectItems"}});
}
