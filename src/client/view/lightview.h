// The map view's light map: its buffers sized to the visible map, the light sources that things add
// while a frame is prepared, the per-tile light map computed from them and the darkness overlay the
// main thread stretches over the map.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "client/light.h"
#include "core/color.h"
#include "core/point.h"
#include "core/rect.h"
#include "core/size.h"

class CoordsBuffer;
class DrawPool;
class Texture;
using TexturePtr = std::shared_ptr<Texture>;

// One light view is prepared by one thread at a time (the logic thread or a frame-preparation task).
// The light texture is made and resized on the main thread; its handle is an atomic shared pointer
// so the preparing thread may read it meanwhile. Sizes and the ready pixels change under the view's
// own lock, and the ready pixels carry their size, so a resize never races an upload.
class LightView
{
public:
    struct LightSource
    {
        uint8_t intensity = 0;
        uint8_t color = 0;
        int32_t x = 0;
        int32_t y = 0;
        float opacity = 1.0f;
    };

    // The pool whose scale factor and per-frame object hashes the view uses (the light pool).
    explicit LightView(DrawPool* pool = nullptr) : m_pool(pool) {}

    // Stores the sizes and sizes the buffers; nothing when neither changed. The texture follows the
    // size of the next ready pixels, so a resize before the texture exists is kept.
    void resize(const Size& mapSize, uint16_t tileSize);
    // Adds a light at a pixel point, merged with the last one at the same point and colour.
    void addLightSource(const Point& point, const Light& light);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    const Size& getMapSize() const { return m_mapSize; }
    uint16_t getTileSize() const { return m_tileSize; }
    DrawPool* getPool() const { return m_pool; }
    void setPool(DrawPool* pool) { m_pool = pool; }
    TexturePtr getLightTexture() const { return m_lightTexture.load(std::memory_order_acquire); }
    void setLightTexture(TexturePtr texture) { m_lightTexture.store(std::move(texture), std::memory_order_release); }

    const std::vector<LightSource>& getSources() const { return m_sources; }
    void clearSources() { m_sources.clear(); }
    std::vector<uint64_t>& getTiles() { return m_tiles; }
    std::vector<uint8_t>& getPixels(int index) { return m_pixels[index & 1]; }

    // The ambient colour, already scaled by the ambient intensity.
    void setGlobalLight(const Color& color) { m_globalLight = color; }
    const Color& getGlobalLight() const { return m_globalLight; }

    // Start of a light frame: no sources, every cell lit by every source.
    void beginFrame();
    // Sources added so far do not light the cell (a light-blocking tile over it); out of range is ignored.
    void blockCell(int column, int row);
    // Computes the light map from the sources into the computing buffer and hands it to the main
    // thread. Nothing for an unsized view.
    void computeLightMap();
    // Main thread: uploads new pixels (making the texture at their size) and draws the overlay
    // stretched over dest with the multiply composition.
    void draw(const Rect& dest, const Rect& src);
    // The pixels waiting for upload and their size (tests and the upload).
    bool takeReadyPixels(std::vector<uint8_t>& pixels, Size& size, uint16_t& tileSize);

    // The per-frame key of a light: position, intensity, colour and (below 1.0) the opacity.
    static uint64_t lightKey(const Point& point, const Light& light, float opacity);

private:
    bool m_enabled = true;
    Size m_mapSize;
    uint16_t m_tileSize = 0;
    DrawPool* m_pool = nullptr;
    std::atomic<TexturePtr> m_lightTexture;
    // One 8-byte entry per tile of the map size.
    std::vector<uint64_t> m_tiles;
    std::vector<LightSource> m_sources;
    std::vector<uint8_t> m_pixels[2];
    Color m_globalLight = Color::white;

    std::mutex m_readyLock;
    Size m_readySize;
    uint16_t m_readyTileSize = 0;
    bool m_pixelsReady = false;

    // Main thread only.
    Rect m_drawDest;
    Rect m_drawSrc;
    uint16_t m_drawTileSize = 0;
    std::shared_ptr<CoordsBuffer> m_coords;
};
