// A minimap widget over the test map, drawn into the foreground pool and read back from what the
// pool recorded (no GL), with the satellite index over a folder of the test's own chunk files.
#pragma once

#include <string>
#include <vector>

#include "app/graphicalapplication.h"
#include "bindings/uibindings.h"
#include "client/view/uiminimap.h"
#include "client/world/recordeddraws.h"
#include "client/world/satellitemap.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/image.h"
#include "mapviewfixture.h"

namespace viewtest {

using worldtest::RecordedRect;

class MinimapTest : public MapViewTest
{
protected:
    void SetUp() override
    {
        MapViewTest::SetUp();
        uibindings::registerWidgets();
        g_drawPool.createPools();
        g_app.optimize(false);
        g_satelliteMap.clear();
        minimap = UIMinimap::create();
        minimap->setId("minimap");
        minimap->setRect(Rect(0, 0, 100, 100));
    }
    void TearDown() override
    {
        if (!minimap->isDestroyed())
            minimap->destroy();
        minimap.reset();
        g_dispatcher.poll();
        g_satelliteMap.clear();
        g_drawPool.select(DrawPoolType::LAST);
        g_drawPool.terminate();
        g_app.optimize(true);
        MapViewTest::TearDown();
    }

    // One foreground frame of the widget alone, as the pool recorded it.
    std::vector<RecordedRect> drawFrame()
    {
        DrawPool* pool = g_drawPool.get(DrawPoolType::FOREGROUND);
        pool->discardFrame();
        pool->resetForFrame();
        g_drawPool.select(DrawPoolType::FOREGROUND);
        minimap->drawSelf(DrawPoolType::FOREGROUND);
        auto rects = worldtest::recordedRects(DrawPoolType::FOREGROUND);
        g_drawPool.select(DrawPoolType::LAST);
        return rects;
    }
    static std::vector<RecordedRect> textured(const std::vector<RecordedRect>& rects)
    {
        std::vector<RecordedRect> out;
        for (const RecordedRect& r : rects)
            if (r.textured)
                out.push_back(r);
        return out;
    }

    // A block whose first tile has the colour, so it has a picture.
    static MinimapBlockPtr colouredBlock(int x, int y, uint8_t z, uint8_t color = 5)
    {
        MinimapBlockPtr block = g_minimap.getBlock(Position(x, y, z));
        block->tiles()[0].color = color;
        block->setMustUpdate(true);
        return block;
    }

    // A chunk file name the index accepts, with a body that no decoder takes.
    void touchChunk(const std::string& kind, int lod, int x, int y, int floor)
    {
        m_tmp.write("sat/" + chunkName(kind, lod, x, y, floor), "x");
    }
    static std::string chunkName(const std::string& kind, int lod, int x, int y, int floor)
    {
        return kind + "-" + std::to_string(lod) + "-" + std::to_string(x) + "-" + std::to_string(y) + "-" +
               std::to_string(floor) + "-.bmp.lzma";
    }
    // Gives an indexed chunk a texture, as a successful load would.
    static void giveTexture(bool satellite, int lod, int x, int y, int floor)
    {
        auto& chunks = satellite ? g_satelliteMap.editSatelliteChunks() : g_satelliteMap.editMinimapChunks();
        auto found = chunks.find(SatelliteMap::ChunkKey{lod, x, y, floor});
        ASSERT_NE(found, chunks.end());
        found->second.texture = std::make_shared<Texture>(std::make_shared<Image>(Size(4, 4)));
    }
    static const SatelliteMap::Chunk& chunkOf(bool satellite, int lod, int x, int y, int floor)
    {
        const auto& chunks = satellite ? g_satelliteMap.getSatelliteChunks() : g_satelliteMap.getMinimapChunks();
        return chunks.at(SatelliteMap::ChunkKey{lod, x, y, floor});
    }

    UIMinimapPtr minimap;
};

} // namespace viewtest
