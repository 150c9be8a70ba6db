// What the player has seen of the world, one coarse record per tile in 64 × 64 blocks per floor:
// colour, walking speed and three flags, kept across sessions in QXMM files.
#pragma once

#include <absl/container/flat_hash_map.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/world/position.h"
#include "core/point.h"
#include "core/rect.h"

class Tile;
class Image;
class Texture;

struct MinimapTile
{
    static constexpr uint8_t kSeen = 1;
    static constexpr uint8_t kNotPathable = 2;
    static constexpr uint8_t kNotWalkable = 4;
    static constexpr uint8_t kNoColor = 255;

    uint8_t flags = 0;
    uint8_t color = kNoColor;
    uint8_t speed = 10;

    bool operator==(const MinimapTile&) const = default;
};
static_assert(sizeof(MinimapTile) == 3, "a tile is three bytes in memory and on disk");

class MinimapBlock
{
public:
    static constexpr int kSize = 64;
    static constexpr int kTileCount = kSize * kSize;
    static constexpr size_t kByteSize = kTileCount * sizeof(MinimapTile);

    MinimapTile& tileAt(const Position& pos) { return m_tiles[(pos.y % kSize) * kSize + (pos.x % kSize)]; }
    std::array<MinimapTile, kTileCount>& tiles() { return m_tiles; }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(m_tiles.data()); }

    // The picture is stale; the minimap widget rebuilds it and clears the flag on a pool worker.
    bool mustUpdate() const { return m_mustUpdate.load(std::memory_order_relaxed); }
    void setMustUpdate(bool value) { m_mustUpdate.store(value, std::memory_order_relaxed); }
    // Written since created: saved by saveQxmm.
    bool isChanged() const { return m_changed.load(std::memory_order_relaxed); }
    void setChanged() { m_changed.store(true, std::memory_order_relaxed); }

    // The RGBA bytes a tile colour shows as: 255 opaque black, the colour cube for 1..215, and
    // transparent for everything else.
    static uint32_t pixelOf(uint8_t color);
    // Rebuilds the picture when it is stale and returns the texture; a block without any coloured
    // tile keeps none. Called by the minimap widget's drawing, which runs while the logic thread
    // (the only writer of tiles) waits for it.
    const std::shared_ptr<Texture>& updateTexture();
    const std::shared_ptr<Texture>& getTexture() const { return m_texture; }
    const std::shared_ptr<Image>& getImage() const { return m_image; }

private:
    std::array<MinimapTile, kTileCount> m_tiles{};
    std::shared_ptr<Image> m_image;
    std::shared_ptr<Texture> m_texture;
    std::atomic<bool> m_mustUpdate{true};
    std::atomic<bool> m_changed{false};
};
using MinimapBlockPtr = std::shared_ptr<MinimapBlock>;

// The whole tiles a minimap shows in a screen rectangle around a camera at a scale (pixels per
// tile): how many columns and rows, the map corner they start at, and by how many pixels the tiles
// overhang the rectangle on each side. In 64 bits: scales up to 2^16 times positions up to 65535
// pass the ends of int.
struct MinimapGeometry
{
    int64_t columns = 0;
    int64_t rows = 0;
    int64_t mapLeft = 0;
    int64_t mapTop = 0;
    int64_t halfOverflowX = 0;
    int64_t halfOverflowY = 0;
    float scale = 1.0f;
    // 1 / scale, formed once as the conversions use it.
    float inverse = 1.0f;

    // False for an empty rectangle or a scale that is not a positive number.
    static bool compute(const Rect& screenRect, const Position& camera, float scale, MinimapGeometry& out);
};

// Writers run on the logic thread; path searches read tiles on pool workers under the lock.
class Minimap
{
public:
    // Files are parsed from memory: records above this compressed size cannot come from zlib's
    // bound for one block and end the load.
    static constexpr size_t kMaxCompressedBlock = 12304;
    // Blocks one load may create; more end it with a warning.
    static constexpr size_t kMaxLoadedBlocks = 65536;

    void setFloorCount(size_t floors);
    void clean();

    void updateTile(const Position& pos, const std::shared_ptr<Tile>& tile);
    // A copy taken under the lock; the default tile off the map or without a block.
    MinimapTile getTile(const Position& pos);
    // The same with the highest floor given: path searches on pool workers copy it at request time
    // rather than read the game setup there.
    MinimapTile getTile(const Position& pos, uint8_t maxZ);
    bool hasBlock(const Position& pos) const;
    // Created with default tiles when missing; null for positions off the map.
    MinimapBlockPtr getBlock(const Position& pos);
    // The block when it exists, null otherwise: one look-up where hasBlock and getBlock take two.
    MinimapBlockPtr findBlock(const Position& pos) const;

    static Point getTilePoint(const Position& pos, const Rect& screenRect, const Position& camera, float scale);

    // Paints the tiles the player has not seen from a PNG, one pixel per tile from topLeft.
    bool loadImage(const std::string& fileName, const Position& topLeft, float colorFactor);
    // Kept as a script entry; no file format for it is settled.
    void saveImage(const std::string& /*fileName*/, const Rect& /*mapRect*/) {}

    bool loadQxmm(const std::string& fileName);
    // The parser behind loadQxmm, over bytes already read.
    bool loadQxmmBytes(std::string_view bytes);
    void saveQxmm(const std::string& fileName);
    // The file saveQxmm writes.
    std::string serializeQxmm();

    static uint32_t blockKey(const Position& pos);

private:
    class SpinLock
    {
    public:
        void lock();
        void unlock() { m_flag.clear(std::memory_order_release); }

    private:
        std::atomic_flag m_flag = ATOMIC_FLAG_INIT;
    };

    static bool isOnMinimap(const Position& pos);
    static bool isOnMinimap(const Position& pos, uint8_t maxZ);
    MinimapBlockPtr getBlockLocked(const Position& pos);

    std::vector<absl::flat_hash_map<uint32_t, MinimapBlockPtr>> m_floors;
    mutable SpinLock m_lock;
};

extern Minimap g_minimap;
