// One minimap frame of a 320 x 320 widget at zoom -1 (11 x 11 explored blocks) recorded into the
// foreground pool by the widget, against adding the same fill and textured rectangles straight to
// the pool (the floor) in the same run. No display needed.
#include <benchmark/benchmark.h>

#include <memory>
#include <thread>
#include <vector>

#include "app/gameconfig.h"
#include "app/graphicalapplication.h"
#include "client/view/uiminimap.h"
#include "client/world/minimap.h"
#include "core/logger.h"
#include "graphics/drawpoolmanager.h"
#include "ratioreporter.h"
#include "uistage.h"

namespace {

const Position kCamera(1000, 1000, 7);

struct Scene
{
    UiStage stage;
    UIMinimapPtr minimap;
    std::vector<std::pair<Rect, TexturePtr>> blocks;
};

void beginFrame()
{
    DrawPool* pool = g_drawPool.get(DrawPoolType::FOREGROUND);
    pool->discardFrame();
    pool->resetForFrame();
    g_drawPool.select(DrawPoolType::FOREGROUND);
}

Scene& scene()
{
    static Scene* s = [] {
        g_logger.setLevel(Fw::LogError);
        auto* sc = new Scene;
        g_minimap.setFloorCount(g_gameConfig.getMapMaxZ() + 1);
        for (int x = 640; x < 1400; x += 64)
            for (int y = 640; y < 1400; y += 64) {
                const MinimapBlockPtr block = g_minimap.getBlock(Position(x, y, 7));
                for (size_t i = 0; i < MinimapBlock::kTileCount; i += 7)
                    block->tiles()[i].color = static_cast<uint8_t>(1 + i % 215);
                block->setMustUpdate(true);
            }
        g_drawPool.createPools();
        g_app.optimize(false);
        sc->minimap = UIMinimap::create();
        sc->minimap->setRect(Rect(0, 0, 320, 320));
        sc->minimap->setZoom(-1);
        sc->minimap->setCameraPosition(kCamera);
        // The first frame builds the block pictures; the floor draws exactly what it recorded.
        beginFrame();
        sc->minimap->drawSelf(DrawPoolType::FOREGROUND);
        // The blocks the widget shows: those meeting the 640 tiles around the camera, each 32 pixels.
        MinimapGeometry g;
        MinimapGeometry::compute(Rect(0, 0, 320, 320), kCamera, 0.5f, g);
        const int64_t first = -(g.mapLeft % 64) / 2;
        for (int64_t y = g.mapTop - g.mapTop % 64, sy = first; sy < 319; y += 64, sy += 32)
            for (int64_t x = g.mapLeft - g.mapLeft % 64, sx = first; sx < 319; x += 64, sx += 32)
                if (const TexturePtr& texture = g_minimap.getBlock(Position(int(x), int(y), 7))->getTexture())
                    sc->blocks.emplace_back(Rect(int(sx), int(sy), 32, 32), texture);
        return sc;
    }();
    return *s;
}

void BM_MinimapFrame(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) {
        beginFrame();
        s.minimap->drawSelf(DrawPoolType::FOREGROUND);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.blocks.size()));
}
BENCHMARK(BM_MinimapFrame);

void BM_DirectBlocks(benchmark::State& state)
{
    Scene& s = scene();
    const Rect area(0, 0, 320, 320);
    for (auto _ : state) {
        beginFrame();
        const Rect saved = g_drawPool.getClipRect();
        g_drawPool.setClipRect(area);
        g_drawPool.addFilledRect(area, Color::white);
        for (const auto& [dest, texture] : s.blocks)
            g_drawPool.addTexturedRect(dest, texture, Rect(0, 0, 64, 64));
        g_drawPool.setClipRect(saved);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.blocks.size()));
}
BENCHMARK(BM_DirectBlocks);

} // namespace

int main(int argc, char** argv)
{
    std::thread([] {}).join();
    return runWithRatios(argc, argv, {{"BM_MinimapFrame", "BM_DirectBlocks"}});
}
