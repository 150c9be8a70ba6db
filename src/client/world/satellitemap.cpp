// The satellite chunk index: file names scanned into keys, per-floor lookups and lazy texture loads.
#include "client/world/satellitemap.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "client/world/satellitechunk.h"
#include "core/logger.h"
#include "resources/resourcemanager.h"

// Turns a directory of picture chunk files into two keyed maps, satellite and minimap, and loads a
// chunk's texture when it is first requested. loadFloors parses the file names once per directory
// into m_files, then files the entries of the requested floors under their keys and appends each
// new key to a list for its floor and level of detail. The yes-or-no queries look only at those
// lists and touch no file. getChunkTexture runs the load (read, decode, check the layout, convert)
// and keeps either the texture or a failure mark in the chunk.
SatelliteMap g_satelliteMap;

namespace {

constexpr std::string_view kChunkMarker = ".bmp.lzma";
// The length of the marker itself, so a shorter name cannot contain it.
constexpr size_t kMinNameLength = 9;
// A longer run of letters is cut here; the sixteenth letter then fails the dash test and the name
// is refused.
constexpr size_t kMaxKindLength = 15;
// Each value stays below 100, which keeps indexKey unique: floor 7 with lod 32 gives 732.
constexpr int32_t kLods[] = {16, 32, 64};
constexpr int kChunkSide = 512;

// Reads what "%d" reads: optional white space, an optional sign and digits, here range-checked (an
// overflowing %d is undefined behaviour).
bool scanInt(std::string_view& text, int32_t& out)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const char* begin = text.data() + i;
    const char* end = text.data() + text.size();
    // from_chars accepts a minus sign of its own, so without this digit test "--5" would be read
    // as 5.
    if (begin == end || !std::isdigit(static_cast<unsigned char>(*begin)))
        return false;
    // 64 bits wide because the magnitude of INT32_MIN, 2147483648, does not fit an int32_t; the
    // range is checked once the sign is applied.
    int64_t magnitude = 0;
    const auto [stop, error] = std::from_chars(begin, end, magnitude);
    if (error != std::errc())
        return false;
    const int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX)
        return false;
    // Both arguments change only on success; the text then starts at the first character after the
    // digits.
    out = static_cast<int32_t>(value);
    text.remove_prefix(static_cast<size_t>(stop - text.data()));
    return true;
}

// Takes exactly one dash, so a second one is left for scanInt as a sign: in
// "satellite-16--3-5-7.bmp.lzma" x becomes -3.
bool scanDash(std::string_view& text)
{
    if (text.empty() || text.front() != '-')
        return false;
    text.remove_prefix(1);
    return true;
}

} // namespace

// Leaves path empty for loadFloors to fill. For example "satellite-32-10-20-7.bmp.lzma" gives lod
// 32, x 10, y 20, floor 7.
std::optional<SatelliteMap::ChunkFile> SatelliteMap::parseChunkFileName(std::string_view name)
{
    if (name.size() < kMinNameLength || name.find(kChunkMarker) == std::string_view::npos)
        return std::nullopt;

    size_t letters = 0;
    while (letters < name.size() && letters < kMaxKindLength && name[letters] >= 'a' && name[letters] <= 'z')
        ++letters;
    if (letters == 0)
        return std::nullopt;
    const std::string_view kind = name.substr(0, letters);
    std::string_view rest = name.substr(letters);

    ChunkFile file;
    // The format's trailing "-" is not needed for the five values to be read.
    if (!scanDash(rest) || !scanInt(rest, file.key.lod) || !scanDash(rest) || !scanInt(rest, file.key.x) ||
        !scanDash(rest) || !scanInt(rest, file.key.y) || !scanDash(rest) || !scanInt(rest, file.key.floor))
        return std::nullopt;

    if (kind == "satellite")
        file.satellite = true;
    else if (kind != "minimap")
        return std::nullopt;
    if (std::find(std::begin(kLods), std::end(kLods), file.key.lod) == std::end(kLods))
        return std::nullopt;
    if (file.key.floor < 0 || file.key.floor > kMaxFloor)
        return std::nullopt;
    return file;
}

// Both limits are exclusive: scale 0.5 is 2 tiles per pixel and gives 64, scale 1 gives 32, scale
// 2 gives 16.
int SatelliteMap::pickLod(float scale)
{
    const float tilesPerPixel = 1.0f / scale;
    if (tilesPerPixel > 1.0f)
        return 64;
    if (tilesPerPixel > 0.5f)
        return 32;
    return 16;
}

// Keeps m_directory, which loadFloors sets itself. Dropping the chunks also drops their failed
// marks, so files indexed again get a new attempt.
void SatelliteMap::clearMaps()
{
    m_satelliteChunks.clear();
    m_satelliteIndex.clear();
    m_minimapChunks.clear();
    m_minimapIndex.clear();
    m_files.clear();
}

void SatelliteMap::clear()
{
    clearMaps();
    m_directory.clear();
}

// The clear forgets the directory name, which makes loadFloors list the files again even when the
// directory is the same.
int SatelliteMap::loadDirectory(const std::string& directory)
{
    clear();
    return loadFloors(directory, 0, kMaxFloor);
}

// Calls on one directory add up: floors 0-7 followed by floors 5-9 adds just 8 and 9 the second
// time, and repeating a range returns 0.
int SatelliteMap::loadFloors(const std::string& directory, int first, int last)
{
    if (directory != m_directory) {
        clearMaps();
        m_directory = directory;
        for (const std::string& name : g_resources.listDirectoryFiles(directory)) {
            if (auto file = parseChunkFileName(name)) {
                file->path = directory + "/" + name;
                m_files.push_back(std::move(*file));
            }
        }
        g_logger.debug("SatelliteMap: scanned {} chunk files from '{}'", m_files.size(), directory);
    }

    int count = 0;
    for (const ChunkFile& file : m_files) {
        if (file.key.floor < first || file.key.floor > last)
            continue;
        ChunkMap& chunks = file.satellite ? m_satelliteChunks : m_minimapChunks;
        ChunkIndex& index = file.satellite ? m_satelliteIndex : m_minimapIndex;
        // The first file of a key in listing order wins.
        if (!chunks.try_emplace(file.key, Chunk{file.path, nullptr, false}).second)
            continue;
        // Reached only for a key the map did not hold, so a key stands once in its list however
        // often its floor is requested.
        index[indexKey(file.key.floor, file.key.lod)].push_back(file.key);
        ++count;
    }
    if (count > 0)
        g_logger.debug("SatelliteMap: indexed {} chunks (floors {}-{}) from '{}'", count, first, last, directory);
    return count;
}

// loadFloors creates a list only to append a key to it, so the presence of an entry is enough.
bool SatelliteMap::hasAnyLod(const ChunkIndex& index, int floor)
{
    if (floor < 0 || floor > kMaxFloor)
        return false;
    for (int32_t lod : kLods)
        if (index.contains(indexKey(floor, lod)))
            return true;
    return false;
}

bool SatelliteMap::hasChunksForView(int floor) const
{
    if (floor > kSurfaceFloor)
        return false;
    // From floor 0 at the lowest: a very negative floor would otherwise walk billions of floors.
    for (int f = std::max(floor, 0); f <= kSurfaceFloor; ++f)
        if (hasAnyLod(m_satelliteIndex, f))
            return true;
    return false;
}

TexturePtr SatelliteMap::loadChunkTexture(const Chunk& chunk)
{
    std::string file;
    try {
        file = g_resources.readFileContents(chunk.path);
    } catch (const std::exception& e) {
        g_logger.warning("SatelliteMap: cannot read '{}': {}", chunk.path, e.what());
        return nullptr;
    }
    const std::string bmp = satellite::decodeChunk(file);
    if (bmp.empty())
        return nullptr;
    const std::optional<satellite::BmpLayout> layout = satellite::readBmpLayout(bmp);
    if (!layout)
        return nullptr;
    // Checked before converting: a 4096 x 4096 picture is refused without 64 MiB of pixels.
    if (layout->width != kChunkSide || layout->height != kChunkSide) {
        g_logger.error("SatelliteMap: chunk '{}' has unexpected size {}x{} (expected 512x512), skipping", chunk.path,
                       layout->width, layout->height);
        return nullptr;
    }
    // The layout must come from this same bmp, since convertBmp works from the checks
    // readBmpLayout made on it.
    return std::make_shared<Texture>(satellite::convertBmp(bmp, *layout));
}

// The result is written into the caller's chunk, so it must be the stored one and not a copy, or
// the next call would load again. The satellite flag only chooses the wording of the warning.
TexturePtr SatelliteMap::getChunkTexture(Chunk& chunk, bool satellite)
{
    if (chunk.texture || chunk.failed)
        return chunk.texture;
    chunk.texture = loadChunkTexture(chunk);
    if (!chunk.texture) {
        chunk.failed = true;
        if (satellite)
            g_logger.warning("SatelliteMap: failed to load chunk '{}'", chunk.path);
        else
            g_logger.warning("SatelliteMap: failed to load minimap chunk '{}'", chunk.path);
    }
    return chunk.texture;
}
