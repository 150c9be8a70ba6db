// The index of a directory of pre-rendered map pictures (satellite and static minimap chunks) and
// their lazy loading into textures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "graphics/texture.h"

// Logic thread: scripts index; the user-interface preparation that loads textures runs while the
// logic thread waits for it, so the two never overlap and nothing is locked.
class SatelliteMap
{
public:
    struct ChunkKey
    {
        int32_t lod = 0;
        int32_t x = 0;
        int32_t y = 0;
        int32_t floor = 0;

        bool operator==(const ChunkKey&) const = default;
    };
    struct ChunkKeyHash
    {
        size_t operator()(const ChunkKey& key) const
        {
            uint64_t h = uint32_t(key.lod);
            h = h * 0x9E3779B97F4A7C15ull ^ uint32_t(key.x);
            h = h * 0x9E3779B97F4A7C15ull ^ uint32_t(key.y);
            h = h * 0x9E3779B97F4A7C15ull ^ uint32_t(key.floor);
            return static_cast<size_t>(h ^ (h >> 29));
        }
    };
    struct ChunkFile
    {
        ChunkKey key;
        std::string path;
        bool satellite = false;
    };
    struct Chunk
    {
        std::string path;
        TexturePtr texture;
        bool failed = false;
    };
    using ChunkMap = std::unordered_map<ChunkKey, Chunk, ChunkKeyHash>;
    using ChunkIndex = std::unordered_map<int32_t, std::vector<ChunkKey>>;

    static constexpr int kMaxFloor = 15;
    static constexpr int kSurfaceFloor = 7;

    // A chunk file name's kind and key: "<kind>-<lod>-<x>-<y>-<floor>" then anything, containing
    // ".bmp.lzma"; kind "satellite" or "minimap", lod 16, 32 or 64, floor 0 to 15. None otherwise.
    static std::optional<ChunkFile> parseChunkFileName(std::string_view name);
    static int32_t indexKey(int32_t floor, int32_t lod) { return floor * 100 + lod; }
    // The level of detail for a scale in pixels per tile.
    static int pickLod(float scale);
    // Reads, decodes and converts one chunk; empty on failure (logged).
    static TexturePtr loadChunkTexture(const Chunk& chunk);

    // clear, then loadFloors over every floor; the number of chunks indexed.
    int loadDirectory(const std::string& directory);
    // Indexes the chunks of floors first..last; lists the directory only when it is a new one. The
    // number of chunks newly indexed.
    int loadFloors(const std::string& directory, int first, int last);
    void clear();
    bool hasChunksForFloor(int floor) const { return hasAnyLod(m_satelliteIndex, floor); }
    // A satellite chunk on some floor from this one down to the surface; false above the surface.
    bool hasChunksForView(int floor) const;
    bool hasMinimapChunksForFloor(int floor) const { return hasAnyLod(m_minimapIndex, floor); }

    // The map view's lazy load: a chunk's texture, loaded the first time it is asked for. A failed
    // load marks the chunk (not tried again until the maps are cleared) and logs its warning.
    TexturePtr getChunkTexture(Chunk& chunk, bool satellite);

    const ChunkMap& getSatelliteChunks() const { return m_satelliteChunks; }
    const ChunkIndex& getSatelliteIndex() const { return m_satelliteIndex; }
    const ChunkMap& getMinimapChunks() const { return m_minimapChunks; }
    const ChunkIndex& getMinimapIndex() const { return m_minimapIndex; }
    ChunkMap& editSatelliteChunks() { return m_satelliteChunks; }
    ChunkMap& editMinimapChunks() { return m_minimapChunks; }
    const std::vector<ChunkFile>& getFiles() const { return m_files; }
    const std::string& getDirectory() const { return m_directory; }

private:
    static bool hasAnyLod(const ChunkIndex& index, int floor);
    void clearMaps();

    ChunkMap m_satelliteChunks;
    ChunkIndex m_satelliteIndex;
    ChunkMap m_minimapChunks;
    ChunkIndex m_minimapIndex;
    std::vector<ChunkFile> m_files;
    std::string m_directory;
};

extern SatelliteMap g_satelliteMap;
