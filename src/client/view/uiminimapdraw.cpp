// The minimap widget's picture: the explored blocks, or the satellite or static minimap chunks,
// clipped to the padding rectangle.
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/gameconfig.h"
#include "client/view/uiminimap.h"
#include "graphics/drawpoolmanager.h"

namespace {

// Draws the minimap in one of three ways, chosen on each call from the mode flags and from whether
// chunks exist for the camera floor, with the explored blocks as the fallback. drawSelf narrows
// the clip to the padding rectangle, hands that area to drawBlocks or drawChunks and then restores
// the clip. Blocks are walked as a grid starting at the first one on the map, while chunks come
// from an index by floor and level, coarser level first so that the finer one covers it. Screen
// coordinates stay in 64 bits until a rectangle is built.
constexpr int kBlock = MinimapBlock::kSize;
constexpr int64_t kLastBlockCoord = 65535;
constexpr int kSurfaceFloor = SatelliteMap::kSurfaceFloor;
constexpr int kChunkUnit = 32;
constexpr int kChunkPixels = 512;
// The satellite fill of the sea floor (0xffa54c27), alpha aside.
constexpr uint8_t kSea[3] = {39, 76, 165};

bool isMapPosition(const Position& position)
{
    return position.x >= 0 && position.x <= 0xFFFE && position.y >= 0 && position.y <= 0xFFFE &&
           position.z <= g_gameConfig.getMapMaxZ();
}

// The first step k (0, 1, ...) of a walk first + k × 64 that reaches 0.
int64_t firstStepOnMap(int64_t first)
{
    // Rounds the division up so the walk never starts at a negative coordinate: first = -128 gives
    // (128 + 63) / 64 = 2, which lands exactly on 0.
    return first >= 0 ? 0 : (-first + kBlock - 1) / kBlock;
}

int clampToInt(int64_t value)
{
    // Clamped before the cast, because a plain narrowing of a far off-screen coordinate could wrap
    // round into the visible range.
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

void UIMinimap::drawSelf(DrawPoolType drawPane)
{
    UIWidget::drawSelf(drawPane);
    if (drawPane != DrawPoolType::FOREGROUND)
        return;

    const int floor = m_cameraPosition.z;
    enum class Mode { Blocks, Satellite, Static };
    Mode mode = Mode::Blocks;
    // Satellite wins when both flags are set. A mode without chunks for this floor falls through
    // to the next choice instead of leaving the picture empty.
    if (m_satelliteMode && g_satelliteMap.hasChunksForView(floor))
        mode = Mode::Satellite;
    else if (m_useStaticMinimap && g_satelliteMap.hasMinimapChunksForFloor(floor))
        mode = Mode::Static;

    const Rect area = getPaddingRect();
    if (area.isEmpty())
        return;
    if (mode == Mode::Satellite && g_satelliteMap.getSatelliteChunks().empty())
        return;
    if (mode == Mode::Static && g_satelliteMap.getMinimapChunks().empty())
        return;

    const Rect savedClip = g_drawPool.getClipRect();
    g_drawPool.setClipRect(area);
    if (mode == Mode::Blocks)
        drawBlocks(area);
    else
        drawChunks(area, mode == Mode::Satellite);
    g_drawPool.setClipRect(savedClip);
}

void UIMinimap::drawBlocks(const Rect& area)
{
    // Filled before the checks below, so the widget shows its colour even when no block can be
    // drawn.
    g_drawPool.addFilledRect(area, getColor());
    const float blockPixels = m_scale * kBlock;
    if (blockPixels <= 1.0f || !isMapPosition(m_cameraPosition))
        return;
    MinimapGeometry g;
    if (!MinimapGeometry::compute(area, m_cameraPosition, m_scale, g))
        return;

    // From zoom -5 up the block side is a whole power of two, so the walk's float additions are
    // exact and step k lies at first + k × side: the walk can start at the first block on the map.
    const auto side = static_cast<int64_t>(blockPixels);
    // The remainder keeps the sign of mapLeft, so blocks left of the map still line up: mapLeft =
    // -100 gives offset -36 and first block -64, and one step later block 0 lies 100 tiles right
    // of the view's edge.
    const int64_t offsetX = g.mapLeft % kBlock;
    const int64_t offsetY = g.mapTop % kBlock;
    const int64_t firstBlockX = g.mapLeft - offsetX;
    const int64_t firstBlockY = g.mapTop - offsetY;
    const int64_t firstScreenX = area.left() - g.halfOverflowX - static_cast<int64_t>(double(offsetX) * m_scale);
    const int64_t firstScreenY = area.top() - g.halfOverflowY - static_cast<int64_t>(double(offsetY) * m_scale);
    const int64_t startColumn = firstStepOnMap(firstBlockX);
    const int64_t startRow = firstStepOnMap(firstBlockY);

    for (int64_t row = startRow;; ++row) {
        const int64_t blockY = firstBlockY + row * kBlock;
        const int64_t screenY = firstScreenY + row * side;
        // The walk ends at the edge of the view or of the map, whichever comes first. The side is
        // at least one pixel here, so the screen position grows with each step.
        if (screenY >= area.bottom() || blockY > kLastBlockCoord)
            break;
        for (int64_t column = startColumn;; ++column) {
            const int64_t blockX = firstBlockX + column * kBlock;
            const int64_t screenX = firstScreenX + column * side;
            if (screenX >= area.right() || blockX > kLastBlockCoord)
                break;
            // Skipped rows and columns before the view cost nothing: only blocks whose
            // destination can meet the rectangle are looked up.
            if (screenY + side <= area.top() || screenX + side <= area.left())
                continue;
            const Position at(static_cast<int32_t>(blockX), static_cast<int32_t>(blockY), m_cameraPosition.z);
            const MinimapBlockPtr block = g_minimap.findBlock(at);
            if (!block)
                continue;
            if (const TexturePtr& texture = block->updateTexture())
                g_drawPool.addTexturedRect(Rect::fromCoords(clampToInt(screenX), clampToInt(screenY),
                                                            clampToInt(screenX + side - 1), clampToInt(screenY + side - 1)),
                                           texture, Rect(0, 0, kBlock, kBlock));
        }
    }
}

void UIMinimap::drawChunks(const Rect& area, bool satellite)
{
    const int cameraFloor = m_cameraPosition.z;
    const float alpha = getColor().aF();
    const bool sea = cameraFloor == g_gameConfig.getMapSeaFloor();
    // Rounded, not truncated: an alpha of 0.5 gives 127.5 and becomes 128.
    const int fillAlpha = static_cast<int>(std::lround(255.0f * std::clamp(alpha, 0.0f, 1.0f)));
    const Color fill = sea ? Color(kSea[0], kSea[1], kSea[2], fillAlpha) : Color(0, 0, 0, fillAlpha);
    g_drawPool.addFilledRect(area, fill);

    const Point centre((area.left() + area.right()) / 2, (area.top() + area.bottom()) / 2);
    const int lod = SatelliteMap::pickLod(m_scale);
    // Picks the level drawn underneath: 32 for a lod of 16, otherwise 64. A lod of 64 equals its
    // coarser level and is drawn once.
    const int coarser = lod == 16 ? 32 : 64;
    const auto drawLevels = [&](int floor) {
        drawChunkLevel(area, satellite, floor, coarser, centre);
        if (lod != coarser)
            drawChunkLevel(area, satellite, floor, lod, centre);
    };

    if (!satellite) {
        drawLevels(cameraFloor);
        return;
    }
    if (cameraFloor > kSurfaceFloor)
        return;
    const float savedOpacity = g_drawPool.getOpacity();
    // Counts down to the camera floor so that it is drawn last, over the others. With the camera
    // at kSurfaceFloor - 2, three floors are drawn, the first two at the separator opacity.
    for (int floor = kSurfaceFloor; floor >= cameraFloor; --floor) {
        if (floor == cameraFloor) {
            drawLevels(floor);
            continue;
        }
        if (m_floorSeparatorOpacity <= 0.0f)
            continue;
        // Never more opaque than what the widget is already drawn at.
        const bool faded = m_floorSeparatorOpacity < 1.0f;
        if (faded)
            g_drawPool.setOpacity(std::min(savedOpacity, m_floorSeparatorOpacity));
        drawLevels(floor);
        if (faded)
            g_drawPool.setOpacity(savedOpacity);
    }
}

void UIMinimap::drawChunkLevel(const Rect& area, bool satellite, int floor, int level, const Point& centre)
{
    const SatelliteMap::ChunkIndex& index = satellite ? g_satelliteMap.getSatelliteIndex() : g_satelliteMap.getMinimapIndex();
    const auto keys = index.find(SatelliteMap::indexKey(floor, level));
    if (keys == index.end())
        return;
    SatelliteMap::ChunkMap& chunks = satellite ? g_satelliteMap.editSatelliteChunks() : g_satelliteMap.editMinimapChunks();
    const double s = m_scale;
    // The side is rounded up and the corner down, so neighbouring chunks may overlap by a pixel
    // but leave no gap: level 32 at scale 0.3 gives 153.6, drawn as 154.
    const auto side = static_cast<int64_t>(std::ceil(double(level) * 16.0 * s));
    for (const SatelliteMap::ChunkKey& key : keys->second) {
        // Key coordinates count units of 32 tiles. Key 10 with the camera at 300, scale 2 and
        // centre 200 gives (320 - 300) * 2 + 200 = 240.
        const auto left = static_cast<int64_t>(
            std::floor((double(key.x) * kChunkUnit - m_cameraPosition.x) * s + centre.x));
        const auto top = static_cast<int64_t>(
            std::floor((double(key.y) * kChunkUnit - m_cameraPosition.y) * s + centre.y));
        // Tested before the lookup, so textures are requested only for chunks that can be seen.
        if (left > area.right() || top > area.bottom() || left + side - 1 < area.left() || top + side - 1 < area.top())
            continue;
        const auto found = chunks.find(key);
        if (found == chunks.end())
            continue;
        // Without a texture the chunk is skipped, and the coarser level or the fill drawn earlier
        // stays visible there.
        const TexturePtr texture = g_satelliteMap.getChunkTexture(found->second, satellite);
        if (!texture)
            continue;
        g_drawPool.addTexturedRect(Rect::fromCoords(clampToInt(left), clampToInt(top), clampToInt(left + side - 1),
                                                    clampToInt(top + side - 1)),
                                   texture, Rect(0, 0, kChunkPixels, kChunkPixels));
    }
}
