// Texture sizing, lazy upload, sampling flags and deferred release; the texture-matrix table.
#include "graphics/texture.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <optional>

#include <absl/container/flat_hash_map.h>

#include "core/clock.h"
#include "core/hash.h"
#include "core/logger.h"
#include "core/stats.h"
#include "graphics/graphics.h"
#include "graphics/painter.h"

// ---- Texture-matrix table ----

namespace {

// Manages GL textures and a table of matrices that turn pixel coordinates into texture
// coordinates. A texture made from an image holds the pixels until create() uploads them on the GL
// thread and lets the image go; one made from a size gets its storage at once. setSmooth and
// setRepeat record their flag right away and, if a GL name exists, post the GL call with copied
// values, so that work needs nothing from the texture object. A name is given up in a fixed order:
// the atlas releaser, the GL deletion, then the painter's record.
constexpr std::size_t kChunkBits = 8;
constexpr std::size_t kChunkEntries = std::size_t{1} << kChunkBits;
// kMaxEntries has to be a multiple of kChunkEntries: the division rounds down, and a remainder
// would leave the last indices without a chunk.
constexpr std::size_t kChunkCount = TextureMatrices::kMaxEntries / kChunkEntries;

struct KeyHash
{
    std::size_t operator()(uint64_t key) const { return static_cast<std::size_t>(stdext::fnv1a(key, sizeof(key))); }
};

// Entries live in fixed chunks that never move, so readers index them without the lock: an index is
// handed out only after its entry is written, and the count is published with release order.
struct MatrixTable
{
    std::mutex lock;
    absl::flat_hash_map<uint64_t, uint16_t, KeyHash> indexByKey;
    std::array<std::atomic<Matrix3*>, kChunkCount> chunks{};
    std::atomic<std::size_t> count{0};

    ~MatrixTable()
    {
        for (auto& chunk : chunks)
            delete[] chunk.load();
    }
};

MatrixTable& matrixTable()
{
    static MatrixTable table;
    return table;
}

// Packs a size and the flip into one number: height in the upper half, width in the lower, all
// moved up one bit to make room for the flip. 64x32 gives (32 << 32 | 64) << 1, plus 1 when upside
// down.
uint64_t matrixKey(const Size& size, bool upsideDown)
{
    const uint64_t key = (uint64_t{static_cast<uint32_t>(size.height())} << 32) | static_cast<uint32_t>(size.width());
    return (key << 1) | (upsideDown ? 1u : 0u);
}

std::atomic<uint32_t> s_uniqueIdCounter{0};
// While this is null, the step that releases atlas copies is skipped.
std::atomic<Texture::AtlasReleaser> s_atlasReleaser{nullptr};

constexpr int kRgbaBpp = 4;
// Pixels this transparent do not lend their colour to a mipmap level.
constexpr int kMipmapMinAlpha = 15;
constexpr int kMipmapBlock = 4;

GLenum formatForBpp(int bpp)
{
    // Slot 0 means "no format", which uploadPixels tests for; 3 bytes per pixel give GL_RGB, and 5
    // falls outside the range and gives 0.
    static constexpr std::array<GLenum, 5> kFormats = {0, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA};
    return bpp >= 1 && bpp <= 4 ? kFormats[static_cast<std::size_t>(bpp)] : 0;
}

// Texture code binds names of its own; afterwards the painter's binding is put back, so its cache of
// the bound texture stays true.
class TextureBinding
{
public:
    explicit TextureBinding(uint32_t id) { glBindTexture(GL_TEXTURE_2D, id); }
    ~TextureBinding() { glBindTexture(GL_TEXTURE_2D, g_painter ? g_painter->getBoundTexture() : 0); }
    TextureBinding(const TextureBinding&) = delete;
    TextureBinding& operator=(const TextureBinding&) = delete;
};

// The next mipmap level of an RGBA image: each pixel from its 2x2 source block.
std::vector<uint8_t> halveLevel(const std::vector<uint8_t>& src, int width, int height, int newWidth, int newHeight)
{
    std::vector<uint8_t> dst(static_cast<std::size_t>(newWidth) * newHeight * kRgbaBpp);
    for (int y = 0; y < newHeight; ++y) {
        for (int x = 0; x < newWidth; ++x) {
            int color[3] = {0, 0, 0};
            int alpha = 0;
            int used = 0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const int sx = x * 2 + dx;
                    const int sy = y * 2 + dy;
                    if (sx >= width || sy >= height)
                        continue;
                    const uint8_t* p = src.data() + (static_cast<std::size_t>(sy) * width + sx) * kRgbaBpp;
                    // Nearly transparent pixels are left out of both sums, so their colour does
                    // not bleed into visible edges. With alphas 200, 100, 10 and 0 and reds 90,
                    // 30, 0 and 0, two pixels count: red becomes 120 / 2 = 60, while alpha is
                    // divided by the full block, 300 / 4 = 75, so a partly covered block fades.
                    if (p[3] <= kMipmapMinAlpha)
                        continue;
                    for (int c = 0; c < 3; ++c)
                        color[c] += p[c];
                    alpha += p[3];
                    ++used;
                }
            }
            uint8_t* out = dst.data() + (static_cast<std::size_t>(y) * newWidth + x) * kRgbaBpp;
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<uint8_t>(used ? color[c] / used : 0);
            out[3] = static_cast<uint8_t>(alpha / kMipmapBlock);
        }
    }
    return dst;
}

} // namespace

// Both sides must be non-zero. For 64x32 the pixel (16, 8) maps to (0.25, 0.25); upside down, y is
// negated and shifted by h * 32 = 1, which gives 0.75.
Matrix3 TextureMatrices::matrixFor(const Size& size, bool upsideDown)
{
    const float w = 1.0f / static_cast<float>(size.width());
    const float h = 1.0f / static_cast<float>(size.height());
    if (upsideDown)
        return {w, 0.0f, 0.0f, 0.0f, -h, 0.0f, 0.0f, h * static_cast<float>(size.height()), 1.0f};
    return {w, 0.0f, 0.0f, 0.0f, h, 0.0f, 0.0f, 0.0f, 1.0f};
}

uint16_t TextureMatrices::indexFor(const Size& size, bool upsideDown)
{
    MatrixTable& table = matrixTable();
    const uint64_t key = matrixKey(size, upsideDown);
    // The lock serialises writers, which is why the loads below can be relaxed; get() takes no
    // lock and relies on acquire and release instead.
    std::lock_guard guard(table.lock);
    if (auto it = table.indexByKey.find(key); it != table.indexByKey.end())
        return it->second;
    const std::size_t index = table.count.load(std::memory_order_relaxed);
    if (index >= kMaxEntries) {
        g_logger.error("texture matrix table is full, size {}x{} shares the first entry", size.width(), size.height());
        return 0;
    }
    // Index 300, for example, lies in chunk 300 >> 8 = 1 at place 300 & 255 = 44.
    auto& chunkSlot = table.chunks[index >> kChunkBits];
    Matrix3* chunk = chunkSlot.load(std::memory_order_relaxed);
    if (!chunk) {
        chunk = new Matrix3[kChunkEntries];
        chunkSlot.store(chunk, std::memory_order_release);
    }
    // The matrix is written before the count grows: get() refuses indices not below the count, so
    // it cannot hand out an entry that is still being filled.
    chunk[index & (kChunkEntries - 1)] = matrixFor(size, upsideDown);
    table.count.store(index + 1, std::memory_order_release);
    table.indexByKey.emplace(key, static_cast<uint16_t>(index));
    return static_cast<uint16_t>(index);
}

const Matrix3* TextureMatrices::get(uint16_t index)
{
    MatrixTable& table = matrixTable();
    if (index >= table.count.load(std::memory_order_acquire))
        return nullptr;
    return &table.chunks[index >> kChunkBits].load(std::memory_order_acquire)[index & (kChunkEntries - 1)];
}

std::size_t TextureMatrices::count()
{
    return matrixTable().count.load(std::memory_order_acquire);
}

// ---- Texture ----

void Texture::setAtlasReleaser(AtlasReleaser releaser)
{
    s_atlasReleaser.store(releaser, std::memory_order_release);
}

Texture::Texture() : m_uniqueId(s_uniqueIdCounter.fetch_add(1, std::memory_order_relaxed) + 1)
{
    updateHash();
    updateLastUse();
    g_stats.addTexture();
}

Texture::Texture(const Size& size) : Texture()
{
    if (!setupSize(size))
        return;
    if (!stdext::isGlThread()) {
        g_logger.error("Texture with GL storage created off the main thread, it stays blank");
        return;
    }
    GLuint id = 0;
    glGenTextures(1, &id);
    setId(id);
    updateHash();
    TextureBinding binding(id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_size.width(), m_size.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    applyWrap();
    applyFilters();
}

// Makes no GL call, so it can run off the GL thread; size and matrix index are set here, ahead of
// the upload.
Texture::Texture(const ImagePtr& image, bool buildMipmaps) : Texture()
{
    m_image = image;
    setFlag(BuildMipmaps, buildMipmaps);
    if (image)
        setupSize(image->getSize());
}

Texture::~Texture()
{
    g_stats.removeTexture();
    const uint32_t id = getId();
    if (id == 0 || !g_graphics.isInitialized())
        return;
    const bool smooth = isSmooth();
    stdext::runOnGlThread([id, smooth] {
        // The releaser is told while the name still belongs to this texture; once it is deleted,
        // GL may give the same name to another one.
        if (auto releaser = s_atlasReleaser.load(std::memory_order_acquire))
            releaser(id, smooth);
        glDeleteTextures(1, &id);
        if (g_painter)
            g_painter->onTextureDeleted(id);
    });
}

bool Texture::setupSize(const Size& size)
{
    if (size == m_size)
        return true;
    if (size.isEmpty())
        return false;
    const int maxSize = g_graphics.getMaxTextureSize();
    // The check is passed over while the limit is unknown. A refused size leaves m_size and
    // m_matrixIndex as they were.
    if (maxSize != Graphics::kUnknownTextureSize && std::max(size.width(), size.height()) > maxSize) {
        g_logger.error("Loading texture with size {}x{} failed, the maximum size allowed by the graphics card is "
                       "{}x{}, to prevent crashes the texture will be displayed as a blank texture",
                       size.width(), size.height(), maxSize, maxSize);
        return false;
    }
    m_size = size;
    m_matrixIndex = TextureMatrices::indexFor(size, isUpsideDown());
    return true;
}

void Texture::setUpsideDown(bool upsideDown)
{
    setFlag(UpsideDown, upsideDown);
    // Without a size there is no matrix to pick yet; setupSize does it later with the flag then in
    // force, so either order of calls ends alike.
    if (!m_size.isEmpty())
        m_matrixIndex = TextureMatrices::indexFor(m_size, upsideDown);
}

void Texture::create()
{
    // The upload below drops the image, so repeated calls return here and cost nothing.
    if (!m_image)
        return;
    if (!stdext::isGlThread()) {
        g_logger.error("Texture::create called off the main thread");
        return;
    }
    if (const uint32_t old = getId(); old != 0 && g_graphics.isInitialized()) {
        if (auto releaser = s_atlasReleaser.load(std::memory_order_acquire))
            releaser(old, isSmooth());
        // The old name's regions are gone: a stale pointer would never be placed again and could show
        // another texture's pixels once the atlas reuses the space.
        clearAtlasRegions();
        glDeleteTextures(1, &old);
        if (g_painter)
            g_painter->onTextureDeleted(old);
    }
    GLuint id = 0;
    glGenTextures(1, &id);
    setId(id);
    updateHash();
    uploadPixels(m_image, hasFlag(BuildMipmaps));
    m_image.reset();
}

void Texture::uploadPixels(const ImagePtr& image, bool buildMipmaps)
{
    if (!image || !setupSize(image->getSize()))
        return;
    if (!stdext::isGlThread()) {
        g_logger.error("Texture::uploadPixels called off the main thread");
        return;
    }
    const GLenum format = formatForBpp(image->getBpp());
    if (format == 0 || image->getPixels().empty())
        return;
    const uint32_t id = getId();
    std::optional<TextureBinding> binding;
    if (id != 0)
        binding.emplace(id);

    // Rows of 1- to 3-byte pixels need not be 4-byte aligned.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    int width = image->getWidth();
    int height = image->getHeight();
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format, GL_UNSIGNED_BYTE,
                 image->getPixelData());
    if (buildMipmaps && image->getBpp() == kRgbaBpp) {
        std::vector<uint8_t> level = image->getPixels();
        // Runs down to 1x1, since GL treats a shorter chain as incomplete: 8x2 gives 4x1, 2x1 and
        // 1x1 as levels 1 to 3.
        for (int i = 1; width > 1 || height > 1; ++i) {
            const int newWidth = std::max(1, width / 2);
            const int newHeight = std::max(1, height / 2);
            level = halveLevel(level, width, height, newWidth, newHeight);
            width = newWidth;
            height = newHeight;
            glTexImage2D(GL_TEXTURE_2D, i, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
        }
    }
    applyWrap();
    applyFilters();
}

void Texture::buildHardwareMipmaps()
{
    if (hasMipmaps())
        return;
    setFlag(HasMipmaps, true);
    const uint32_t id = getId();
    if (id == 0)
        return;
    const bool smooth = isSmooth();
    stdext::runOnGlThread([id, smooth] {
        TextureBinding binding(id);
        applyFilters(smooth, true);
        glGenerateMipmap(GL_TEXTURE_2D);
    });
}

void Texture::setSmooth(bool smooth)
{
    if (smooth == isSmooth())
        return;
    // Set before the name is looked at, so a texture not yet uploaded gets this filter when
    // create() runs.
    setFlag(Smooth, smooth);
    const uint32_t id = getId();
    if (id == 0)
        return;
    // An atlas copy belongs to one filter group: it is dropped and placed again in the new group.
    if (canCacheInAtlas())
        releaseAtlasRegions(!smooth);
    // The texture itself follows the new filter as well, since textures the atlas cannot take are
    // drawn from their own GL name.
    const bool mipmaps = hasMipmaps();
    stdext::runOnGlThread([id, smooth, mipmaps] {
        TextureBinding binding(id);
        applyFilters(smooth, mipmaps);
    });
}

void Texture::setRepeat(bool repeat)
{
    if (repeat == isRepeat())
        return;
    setFlag(Repeat, repeat);
    const uint32_t id = getId();
    if (id == 0)
        return;
    stdext::runOnGlThread([id, repeat] {
        TextureBinding binding(id);
        applyWrap(repeat);
    });
}

void Texture::allowAtlasCache()
{
    setFlag(AtlasCache, true);
    if (isSmooth()) {
        // The flag ends as it was, but for a texture with a GL name that canCacheInAtlas()
        // accepts, each call drops the atlas copies: the first releases the smooth group, the
        // second the other one. The texture can then be placed afresh.
        setSmooth(false);
        setSmooth(true);
    }
}

void Texture::clearAtlasRegions()
{
    for (auto& region : m_atlasRegions)
        region.store(nullptr, std::memory_order_release);
}

// smooth names the group the copies were placed in, so setSmooth passes the old value. The
// pointers are cleared at once on the calling thread, while the atlas space is handed back later
// on the GL thread.
void Texture::releaseAtlasRegions(bool smooth)
{
    clearAtlasRegions();
    const uint32_t id = getId();
    stdext::runOnGlThread([id, smooth] {
        if (auto releaser = s_atlasReleaser.load(std::memory_order_acquire))
            releaser(id, smooth);
    });
}

void Texture::updateLastUse()
{
    m_lastUse.store(g_clock.millis(), std::memory_order_relaxed);
}

void Texture::setFlag(Flag flag, bool on)
{
    // The atomic or/and changes one flag in place, so threads that set different flags do not undo
    // each other, as a separate load and store could.
    if (on)
        m_flags.fetch_or(flag, std::memory_order_relaxed);
    else
        m_flags.fetch_and(static_cast<uint16_t>(~flag), std::memory_order_relaxed);
}

void Texture::updateHash()
{
    // Without a GL name the unique id is mixed instead, so textures still waiting for their upload
    // do not all share the hash of name 0. This has to run after each setId, or the hash stays
    // that of the old name.
    const uint32_t id = getId();
    m_hash.store(mixHash(id != 0 ? id : m_uniqueId), std::memory_order_relaxed);
}

void Texture::applyWrap() const
{
    applyWrap(isRepeat());
}

void Texture::applyFilters() const
{
    if (getId() != 0)
        applyFilters(isSmooth(), hasMipmaps());
}

void Texture::applyWrap(bool repeat)
{
    const GLint mode = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
}

void Texture::applyFilters(bool smooth, bool mipmaps)
{
    // Indexed by smooth * 2 + mipmaps.
    static constexpr std::array<GLint, 4> kMinFilters = {GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR,
                                                          GL_LINEAR_MIPMAP_LINEAR};
    // Smooth without mipmaps is 2 + 0 and picks GL_LINEAR. GL's default minifying filter expects
    // mipmaps, so a new texture without them would count as incomplete until this is set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, kMinFilters[(smooth ? 2 : 0) + (mipmaps ? 1 : 0)]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
}
