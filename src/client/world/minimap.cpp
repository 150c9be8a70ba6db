// Minimap tiles and blocks, the screen point of a tile, and the QXMM file.
#include "client/world/minimap.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "app/gameconfig.h"
#include "client/world/tile.h"
#include "core/logger.h"
#include "core/color.h"
#include "graphics/image.h"
#include "graphics/texture.h"
#include "resources/resourcemanager.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// Keeps the minimap as blocks of small tiles, one map of blocks per floor, made on demand and
// guarded by one spin lock. Live tiles enter through updateTile, a picture through loadImage and
// saved blocks through loadQxmm. Each of these marks touched blocks, so that updateTexture
// rebuilds a texture when it is stale and serializeQxmm writes only blocks marked as changed. The
// floor count has to be set before anything is stored, because a floor beyond it takes no blocks.
// MinimapGeometry turns a screen rectangle, camera and scale into the tile range that getTilePoint
// uses.
Minimap g_minimap;

namespace {

constexpr char kMagic[4] = {'Q', 'X', 'M', 'M'};
constexpr uint16_t kVersion = 1;
constexpr std::string_view kDescription = "QXMM 1.0";
constexpr int kCompressionLevel = 3;
// 65535 is left out of the map; the file format uses that value for both coordinates of its end
// marker.
constexpr int kLastCoord = 0xFFFE;

// Reads little-endian fields of a byte buffer; running past the end throws.
class Reader
{
public:
    // Holds a view, not a copy: the bytes must outlive the reader and the parts that take()
    // returns.
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}
    uint8_t u8() { return static_cast<uint8_t>(take(1)[0]); }
    uint16_t u16()
    {
        const std::string_view b = take(2);
        return static_cast<uint16_t>(uint8_t(b[0]) | (uint8_t(b[1]) << 8));
    }
    uint32_t u32() { return u16() | (uint32_t(u16()) << 16); }
    std::string_view take(size_t n)
    {
        // m_pos never exceeds the size, so this subtraction cannot wrap, whereas m_pos + n could
        // for a huge n. seek() keeps the same invariant by refusing positions past the end.
        if (n > m_bytes.size() - m_pos)
            throw std::runtime_error("read past the end of the file");
        const std::string_view part = m_bytes.substr(m_pos, n);
        m_pos += n;
        return part;
    }
    size_t position() const { return m_pos; }
    size_t remaining() const { return m_bytes.size() - m_pos; }
    void seek(size_t pos)
    {
        if (pos > m_bytes.size())
            throw std::runtime_error("read past the end of the file");
        m_pos = pos;
    }

private:
    std::string_view m_bytes;
    size_t m_pos = 0;
};

// Low byte first, the order Reader::u16 expects: 0x1234 is stored as 0x34, 0x12.
void putU16(std::string& out, uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

} // namespace

// Not recursive: a thread that locks again while holding it spins forever, which is why
// getBlockLocked exists for callers that already own the lock. Waiters burn processor time, so
// slow work such as compression is kept outside it.
void Minimap::SpinLock::lock()
{
    while (m_flag.test_and_set(std::memory_order_acquire)) {
#if defined(__x86_64__) || defined(__i386__)
        _mm_pause();
#endif
    }
}

// Lowering the count drops the blocks of the removed floors; raising it adds empty floors and
// leaves the others as they were.
void Minimap::setFloorCount(size_t floors)
{
    std::lock_guard guard(m_lock);
    m_floors.resize(floors);
}

void Minimap::clean()
{
    std::lock_guard guard(m_lock);
    for (auto& floor : m_floors)
        floor.clear();
}

// Row of blocks times 1024 plus column, 1024 being the 65536 coordinates divided by a block side
// of 64. Position (130, 70) lies in column 2 of row 1, so its key is 1026. serializeQxmm undoes
// this with % and /, so both must change together. Coordinates have to be in range already.
uint32_t Minimap::blockKey(const Position& pos)
{
    return static_cast<uint32_t>((pos.y / MinimapBlock::kSize) * 1024 + pos.x / MinimapBlock::kSize);
}

bool Minimap::isOnMinimap(const Position& pos)
{
    return isOnMinimap(pos, g_gameConfig.getMapMaxZ());
}

bool Minimap::isOnMinimap(const Position& pos, uint8_t maxZ)
{
    // A negative x would index before the block and x ≥ 65536 alias the next row of blocks.
    return pos.x >= 0 && pos.x <= kLastCoord && pos.y >= 0 && pos.y <= kLastCoord && pos.z <= maxZ;
}

// The caller must hold m_lock. A missing block is created, so merely asking for a position grows
// the map; null comes back only for a position off the minimap or a floor beyond the count.
MinimapBlockPtr Minimap::getBlockLocked(const Position& pos)
{
    if (!isOnMinimap(pos) || pos.z >= m_floors.size())
        return nullptr;
    MinimapBlockPtr& block = m_floors[pos.z][blockKey(pos)];
    if (!block)
        block = std::make_shared<MinimapBlock>();
    return block;
}

MinimapBlockPtr Minimap::getBlock(const Position& pos)
{
    // The lock covers the lookup alone. The shared pointer keeps the block alive even if clean()
    // drops it from the floor afterwards.
    std::lock_guard guard(m_lock);
    return getBlockLocked(pos);
}

bool Minimap::hasBlock(const Position& pos) const
{
    if (!isOnMinimap(pos))
        return false;
    std::lock_guard guard(m_lock);
    return pos.z < m_floors.size() && m_floors[pos.z].contains(blockKey(pos));
}

// Unlike getBlock, this leaves the floor untouched: a position without a block gives null instead
// of a new block.
MinimapBlockPtr Minimap::findBlock(const Position& pos) const
{
    if (!isOnMinimap(pos))
        return nullptr;
    std::lock_guard guard(m_lock);
    if (pos.z >= m_floors.size())
        return nullptr;
    const auto& floor = m_floors[pos.z];
    const auto it = floor.find(blockKey(pos));
    return it == floor.end() ? nullptr : it->second;
}

MinimapTile Minimap::getTile(const Position& pos)
{
    return getTile(pos, g_gameConfig.getMapMaxZ());
}

// Returns a copy, and a default tile where nothing is stored. With maxZ passed in, a caller
// reading many tiles needs to ask the configuration only once.
MinimapTile Minimap::getTile(const Position& pos, uint8_t maxZ)
{
    if (!isOnMinimap(pos, maxZ))
        return {};
    std::lock_guard guard(m_lock);
    if (pos.z >= m_floors.size())
        return {};
    const auto& floor = m_floors[pos.z];
    auto it = floor.find(blockKey(pos));
    return it == floor.end() ? MinimapTile{} : it->second->tileAt(pos);
}

void Minimap::updateTile(const Position& pos, const std::shared_ptr<Tile>& tile)
{
    // What a null tile leaves behind: no colour, blocked, and without kSeen, so a later loadImage
    // may paint the spot again.
    MinimapTile next{MinimapTile::kNotPathable | MinimapTile::kNotWalkable, MinimapTile::kNoColor, 10};
    if (tile) {
        next.color = tile->getMinimapColor();
        next.flags = MinimapTile::kSeen;
        if (!tile->isPathable())
            next.flags |= MinimapTile::kNotPathable;
        if (!tile->isWalkable(true))
            next.flags |= MinimapTile::kNotWalkable;
        // Single precision on purpose: 100 × 0.1f is exactly 10, in double it rounds up to 11.
        const float speed = std::ceil(static_cast<float>(tile->getGroundSpeed()) * 0.1f);
        // Ground speed is stored in tenths, rounded up, to fit a byte: 101 becomes 11, and
        // everything above 2550 becomes 255.
        next.speed = static_cast<uint8_t>(std::min(speed, 255.0f));
    }
    // The tile was queried before this point, so the lock is held just for the store.
    std::lock_guard guard(m_lock);
    const MinimapBlockPtr block = getBlockLocked(pos);
    if (!block)
        return;
    MinimapTile& stored = block->tileAt(pos);
    // The texture depends on colour alone, so a change of flags or speed does not force a rebuild.
    // The block still counts as changed below, because the file stores those fields too.
    if (stored.color != next.color)
        block->setMustUpdate(true);
    stored = next;
    block->setChanged();
}

namespace {

// Truncates toward zero, saturating: a script's scale may be any float.
int64_t truncWide(double value)
{
    // Just under the int64_t maximum of about 9.22e18, so the casts below stay in range. NaN fails
    // the first comparison as well and gives 0.
    constexpr double kLimit = 9.0e18;
    if (!(value > -kLimit))
        return value != value ? 0 : -static_cast<int64_t>(kLimit);
    if (value >= kLimit)
        return static_cast<int64_t>(kLimit);
    return static_cast<int64_t>(value);
}

int clampToInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

// Fills out only on success; an empty rectangle or a scale that is not finite and positive returns
// false first. For a 100 × 100 rectangle at scale 3 it finds 33 columns and 34 rows, starting 16
// tiles left of and above the camera. Those cover 99 × 102 pixels, so the half overflows are 0
// (from -0.5) and 1.
bool MinimapGeometry::compute(const Rect& screenRect, const Position& camera, float scale, MinimapGeometry& out)
{
    if (screenRect.left() > screenRect.right() || screenRect.top() > screenRect.bottom() || !std::isfinite(scale) ||
        scale <= 0.0f)
        return false;
    // right() and bottom() are inclusive, hence the + 1.
    const int64_t w = int64_t(screenRect.right()) - screenRect.left() + 1;
    const int64_t h = int64_t(screenRect.bottom()) - screenRect.top() + 1;
    out.scale = scale;
    out.inverse = 1.0f / scale;
    // The width truncates and the height rounds up: the two directions differ on purpose.
    out.columns = truncWide(static_cast<double>(w) * out.inverse);
    out.rows = truncWide(std::ceil(static_cast<double>(h) * out.inverse));
    out.mapLeft = camera.x - (out.columns - 1) / 2;
    out.mapTop = camera.y - (out.rows - 1) / 2;
    out.halfOverflowX = truncWide(static_cast<double>(truncWide(double(out.columns) * scale) - w) * 0.5);
    out.halfOverflowY = truncWide(static_cast<double>(truncWide(double(out.rows) * scale) - h) * 0.5);
    return true;
}

// The middle of the tile on screen, or (-1, -1) for another floor or an unusable rectangle or
// scale. The point is not clipped to the rectangle. With the 100 × 100 rectangle at the origin and
// scale 3, the camera's own tile gives x = 48 + 1 - 0 = 49 and y = 48 + 1 - 1 = 48.
Point Minimap::getTilePoint(const Position& pos, const Rect& screenRect, const Position& camera, float scale)
{
    MinimapGeometry g;
    if (pos.z != camera.z || !MinimapGeometry::compute(screenRect, camera, scale, g))
        return {-1, -1};
    const int64_t half = truncWide(static_cast<double>(truncWide(scale)) * 0.5);
    const int64_t x = truncWide(static_cast<double>(pos.x - g.mapLeft) * scale) + screenRect.left() + half - g.halfOverflowX;
    const int64_t y = truncWide(static_cast<double>(pos.y - g.mapTop) * scale) + screenRect.top() + half - g.halfOverflowY;
    return {clampToInt(x), clampToInt(y)};
}

// A tile without colour becomes opaque black: alpha sits in the top byte, which updateTexture
// writes last of the four.
uint32_t MinimapBlock::pixelOf(uint8_t color)
{
    if (color == MinimapTile::kNoColor)
        return 0xFF000000u;
    return Color(static_cast<int>(color), 1.0f).rgba();
}

// Rebuilds the whole block when it is marked, otherwise hands back the held texture. The result is
// null for a block with no coloured tile, so callers must check it. It refers to the member itself
// and therefore changes with the next rebuild.
const TexturePtr& MinimapBlock::updateTexture()
{
    if (!mustUpdate())
        return m_texture;
    auto image = std::make_shared<Image>(Size(kSize, kSize), 4);
    uint8_t* pixels = image->getPixelData();
    bool coloured = false;
    for (int i = 0; i < kTileCount; ++i) {
        const uint8_t color = m_tiles[static_cast<size_t>(i)].color;
        coloured = coloured || color != MinimapTile::kNoColor;
        const uint32_t rgba = pixelOf(color);
        pixels[i * 4 + 0] = static_cast<uint8_t>(rgba);
        pixels[i * 4 + 1] = static_cast<uint8_t>(rgba >> 8);
        pixels[i * 4 + 2] = static_cast<uint8_t>(rgba >> 16);
        pixels[i * 4 + 3] = static_cast<uint8_t>(rgba >> 24);
    }
    m_image = std::move(image);
    if (coloured)
        m_texture = std::make_shared<Texture>(m_image, true);
    else
        m_texture.reset();
    setMustUpdate(false);
    return m_texture;
}

// Paints a picture, one pixel per tile, under what is already explored. Pixels that fall off the
// minimap are skipped. A factor that is not finite or not above 0.01 counts as 1.
bool Minimap::loadImage(const std::string& fileName, const Position& topLeft, float colorFactor)
{
    const float factor = std::isfinite(colorFactor) && colorFactor > 0.01f ? colorFactor : 1.0f;
    // Through 64 bits before the low 8 bits are taken: a large factor must not overflow an int.
    auto channel = [factor](uint8_t value) {
        const float scaled = static_cast<float>(value) * factor;
        const int64_t whole = scaled >= 9.0e18f ? INT64_MAX : static_cast<int64_t>(scaled);
        // Six steps per channel, 0 to 5, which gives colour-cube indices from 0 to 215.
        return static_cast<int>(static_cast<uint8_t>(whole)) / 51;
    };
    // Index 40 (1 × 36 + 0 × 6 + 4) means transparent. The test comes after scaling and rounding,
    // so neighbouring shades count too: at factor 1, (60, 10, 210) also yields 40 and is skipped.
    constexpr int kKeyColor = (0x33 / 51) * 36 + (0x00 / 51) * 6 + (0xcc / 51);
    try {
        const ImagePtr image = Image::load(fileName);
        if (!image)
            throw std::runtime_error("unable to load image '" + fileName + "'");
        const int bpp = image->getBpp();
        if (bpp < 3)
            throw std::runtime_error("unsupported pixel format");
        const uint8_t* pixels = image->getPixelData();
        for (int row = 0; row < image->getHeight(); ++row) {
            for (int column = 0; column < image->getWidth(); ++column) {
                const uint8_t* p = pixels + (static_cast<size_t>(row) * image->getWidth() + column) * bpp;
                const uint8_t alpha = bpp >= 4 ? p[3] : 255;
                const int index = channel(p[0]) * 36 + channel(p[1]) * 6 + channel(p[2]);
                if (index == kKeyColor || alpha == 0)
                    continue;
                const Position pos{topLeft.x + column, topLeft.y + row, topLeft.z};
                std::lock_guard guard(m_lock);
                const MinimapBlockPtr block = getBlockLocked(pos);
                if (!block)
                    continue;
                MinimapTile& tile = block->tileAt(pos);
                // A tile seen in play wins over the picture.
                if (tile.flags & MinimapTile::kSeen)
                    continue;
                tile.color = static_cast<uint8_t>(index);
                // Without kSeen the tile can be painted over by another picture. setChanged is not
                // called here, so painting alone does not mark a block for saving.
                tile.flags = 0;
                block->setMustUpdate(true);
            }
        }
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Failed to load QXMM minimap: {}", e.what());
        return false;
    }
}

bool Minimap::loadQxmm(const std::string& fileName)
{
    std::string bytes;
    try {
        bytes = g_resources.readFileContents(fileName);
    } catch (const std::exception& e) {
        g_logger.error("Failed to load QXMM minimap: {}", e.what());
        return false;
    }
    return loadQxmmBytes(bytes);
}

// Blocks are stored as they are read, and those stay whatever happens later. A malformed record
// ends the loop and still returns true; a bad header or data that runs out inside a field throws
// and returns false.
bool Minimap::loadQxmmBytes(std::string_view bytes)
{
    try {
        Reader in(bytes);
        if (in.take(4) != std::string_view(kMagic, 4))
            throw std::runtime_error("invalid QXMM file");
        const uint16_t dataOffset = in.u16();
        const uint16_t version = in.u16();
        in.u32();
        if (version != kVersion)
            throw std::runtime_error("QXMM version not supported");
        const uint16_t descriptionLength = in.u16();
        in.take(descriptionLength);
        // The records cannot start inside the header.
        if (dataOffset < in.position())
            throw std::runtime_error("invalid QXMM file");
        // Any bytes between the description and dataOffset are skipped.
        in.seek(dataOffset);

        const int maxZ = g_gameConfig.getMapMaxZ();
        std::vector<uint8_t> plain(MinimapBlock::kByteSize);
        size_t created = 0;
        while (true) {
            const uint16_t x = in.u16();
            const uint16_t y = in.u16();
            const uint8_t z = in.u8();
            // The end marker has no size field, so it must be recognised before the size is read.
            if (x == 0xFFFF && y == 0xFFFF && z == 255)
                break;
            if (z > maxZ) {
                g_logger.warning("QXMM minimap: block on floor {} above the highest floor, load ends there", z);
                break;
            }
            const uint16_t size = in.u16();
            if (size > kMaxCompressedBlock || size > in.remaining())
                break;
            const std::string_view packed = in.take(size);
            // In and out value for zlib: the room available before the call, the bytes written
            // after it. It has to be set anew for each record.
            uLongf plainSize = static_cast<uLongf>(plain.size());
            if (uncompress(plain.data(), &plainSize, reinterpret_cast<const Bytef*>(packed.data()), size) != Z_OK ||
                plainSize != MinimapBlock::kByteSize)
                break;
            // The record is unpacked and its size checked before the lock is taken, so a damaged
            // one never overwrites part of a block. x and y are 16-bit, which keeps blockKey in
            // range without isOnMinimap.
            const Position pos{x, y, z};
            std::lock_guard guard(m_lock);
            if (z >= m_floors.size())
                break;
            auto& floor = m_floors[z];
            const uint32_t key = blockKey(pos);
            MinimapBlockPtr& block = floor[key];
            if (!block) {
                // The limit counts new blocks only; records that replace existing ones are free.
                // The lookup above has already inserted an empty entry, which must go again
                // because getTile follows the stored pointer without a null check.
                if (created >= kMaxLoadedBlocks) {
                    floor.erase(key);
                    g_logger.warning("QXMM minimap: more than {} blocks, load ends there", kMaxLoadedBlocks);
                    break;
                }
                ++created;
                block = std::make_shared<MinimapBlock>();
            }
            std::memcpy(block->bytes(), plain.data(), MinimapBlock::kByteSize);
            block->setMustUpdate(true);
            // Loaded blocks count as changed because a save writes the file from scratch with
            // changed blocks only; otherwise they would be missing from the next one.
            block->setChanged();
        }
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Failed to load QXMM minimap: {}", e.what());
        return false;
    }
}

std::string Minimap::serializeQxmm()
{
    std::string out(kMagic, 4);
    // 14 is the size of the fixed fields: 4 magic, 2 offset, 2 version, 4 unused and 2 description
    // length. With the 8 characters of the description, the records start at 22.
    putU16(out, static_cast<uint16_t>(14 + kDescription.size()));
    putU16(out, kVersion);
    // These two zero words are the 32-bit field that the loader reads and ignores.
    putU16(out, 0);
    putU16(out, 0);
    putU16(out, static_cast<uint16_t>(kDescription.size()));
    out.append(kDescription);

    // compressBound gives the worst case, so compress2 cannot run out of room.
    std::vector<uint8_t> packed(compressBound(MinimapBlock::kByteSize));
    std::vector<uint8_t> plain(MinimapBlock::kByteSize);
    for (size_t z = 0; z < m_floors.size(); ++z) {
        std::vector<std::pair<uint32_t, MinimapBlockPtr>> blocks;
        {
            // Only pointers are gathered here; each block is then copied under its own short lock
            // and compressed without it, so map updates do not wait for the compression.
            std::lock_guard guard(m_lock);
            for (const auto& [key, block] : m_floors[z])
                if (block->isChanged())
                    blocks.emplace_back(key, block);
        }
        for (const auto& [key, block] : blocks) {
            {
                std::lock_guard guard(m_lock);
                std::memcpy(plain.data(), block->bytes(), plain.size());
            }
            uLongf packedSize = static_cast<uLongf>(packed.size());
            if (compress2(packed.data(), &packedSize, plain.data(), plain.size(), kCompressionLevel) != Z_OK)
                throw std::runtime_error("compression failed");
            // The block's top left tile, recovered from the key: 1026 gives x = 2 × 64 = 128 and y
            // = 1 × 64 = 64.
            putU16(out, static_cast<uint16_t>((key % 1024) * 64));
            putU16(out, static_cast<uint16_t>((key / 1024) * 64));
            out.push_back(static_cast<char>(z));
            putU16(out, static_cast<uint16_t>(packedSize));
            out.append(reinterpret_cast<const char*>(packed.data()), packedSize);
        }
    }
    putU16(out, 0xFFFF);
    putU16(out, 0xFFFF);
    out.push_back(static_cast<char>(0xFF));
    return out;
}

// Failures are logged and not reported to the caller.
void Minimap::saveQxmm(const std::string& fileName)
{
    try {
        const std::string bytes = serializeQxmm();
        // Written beside the file and moved over it only once complete: a full disk must not
        // destroy the minimap already saved.
        const std::string temporary = fileName + ".tmp";
        if (!g_resources.writeFileContents(temporary, bytes))
            throw std::runtime_error("write failed");
        std::string relative = fileName;
        // An absolute right-hand side would make the path operator below discard the write
        // directory, so leading slashes go first.
        while (!relative.empty() && relative.front() == '/')
            relative.erase(0, 1);
        const std::filesystem::path target = std::filesystem::path(g_resources.getWriteDir()) / relative;
        std::error_code error;
        // Replaces an existing target. This overload reports through error, which is turned into
        // an exception so that every failure ends in the same log line.
        std::filesystem::rename(target.string() + ".tmp", target, error);
        if (error)
            throw std::runtime_error("close failed: " + error.message());
    } catch (const std::exception& e) {
        g_logger.error("Failed to save QXMM minimap: {}", e.what());
    }
}
