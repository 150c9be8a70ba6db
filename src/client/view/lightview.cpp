// Light view sizing and the collection of light sources.
#include "client/view/lightview.h"

#include <algorithm>
#include <cstring>

#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"

namespace {

// Sizes the buffers of a light view and collects its light sources. A light passes two filters
// before it is stored: it merges into the last source when point and colour agree, and otherwise
// its lightKey must be new to the pool. The hashing helpers serve that key alone.
constexpr uint64_t kFnvOffset = 14695981039346656037ULL;
constexpr uint64_t kFnvPrime = 1099511628211ULL;

uint64_t fnv1a(const uint8_t* bytes, std::size_t count)
{
    uint64_t hash = kFnvOffset;
    for (std::size_t i = 0; i < count; ++i) {
        hash ^= bytes[i];
        hash *= kFnvPrime;
    }
    return hash;
}

void combine(uint64_t& seed, uint64_t value)
{
    // The shifted copies of the seed make the result depend on the order in which values are mixed
    // in.
    seed ^= value + 0x9E3779B9ULL + (seed << 6) + (seed >> 2);
}

} // namespace

void LightView::resize(const Size& mapSize, uint16_t tileSize)
{
    if (mapSize == m_mapSize && tileSize == m_tileSize)
        return;
    // The preparing thread owns the sizes and vectors; the lock guards the hand-over to the upload.
    std::lock_guard guard(m_readyLock);
    m_mapSize = mapSize;
    m_tileSize = tileSize;
    // A side of zero or less gives no tiles, and the product is formed in 64 bits.
    const int64_t tiles = mapSize.width() > 0 && mapSize.height() > 0 ? int64_t{mapSize.width()} * mapSize.height() : 0;
    m_tiles.assign(static_cast<std::size_t>(tiles), 0);
    m_sources.clear();
    for (std::vector<uint8_t>& pixels : m_pixels)
        pixels.assign(static_cast<std::size_t>(tiles) * 4, 0);
    // Pixels of the old size are never uploaded.
    m_pixelsReady = false;
}

uint64_t LightView::lightKey(const Point& point, const Light& light, float opacity)
{
    uint64_t seed = static_cast<uint64_t>(int64_t{point.x} * 15 + point.y + 1575);
    combine(seed, fnv1a(&light.intensity, 1));
    combine(seed, fnv1a(&light.color, 1));
    // Opacities of 1 and above are left out of the key, so 1.0 and 1.5 give the same one.
    if (opacity < 1.0f) {
        // -0 and +0 are one opacity.
        const float value = opacity == 0.0f ? 0.0f : opacity;
        uint8_t bytes[4];
        std::memcpy(bytes, &value, 4);
        combine(seed, fnv1a(bytes, 4));
    }
    return seed;
}

void LightView::addLightSource(const Point& point, const Light& light)
{
    if (!m_enabled || light.intensity == 0)
        return;
    if (!m_sources.empty()) {
        LightSource& last = m_sources.back();
        if (last.x == point.x && last.y == point.y && last.color == light.color) {
            // The stronger intensity wins; the merged light adds no entry and marks no key.
            last.intensity = std::max(last.intensity, light.intensity);
            return;
        }
    }
    const float opacity = g_drawPool.getOpacity();
    if (m_pool && !m_pool->markObjectHash(lightKey(point, light, opacity)))
        return;
    m_sources.push_back({light.intensity, light.color, point.x, point.y, std::min(opacity, 1.0f)});
}
