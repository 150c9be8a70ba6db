// An image on the GPU: a GL texture name, its size, its sampling flags and a pending CPU image that
// is uploaded lazily on the main thread; and the process-wide table of texture matrices.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "core/matrix.h"
#include "core/size.h"
#include "graphics/image.h"

// A texture's place in a texture atlas; defined by the atlas code.
struct AtlasRegion;

class Texture;
using TexturePtr = std::shared_ptr<Texture>;

// The matrices that map pixel texture coordinates to 0..1, one per (size, upside-down) pair, so that a
// texture carries a 16-bit index instead of a matrix. Entries are never removed. Lookup-or-insert is
// serialised by one lock; reading an entry by index needs none (entries never move).
class TextureMatrices
{
public:
    static constexpr std::size_t kMaxEntries = 65536;

    // Index of the entry for the size and flip, added on first use.
    static uint16_t indexFor(const Size& size, bool upsideDown);
    // The entry at the index, or null when the index is outside the table.
    static const Matrix3* get(uint16_t index);
    static std::size_t count();
    // The matrix itself: (1/w, 0, 0, 0, 1/h, 0, 0, 0, 1), or (1/w, 0, 0, 0, -1/h, 0, 0, 1, 1) upside down.
    static Matrix3 matrixFor(const Size& size, bool upsideDown);
};

// Shared by reference count across threads. Constructors, sizing and flag changes of textures without
// a GL name run on any thread; everything that touches GL runs on the main thread, directly or posted
// to g_renderDispatcher (flag changes made elsewhere on a texture that has a GL name are posted).
class Texture
{
public:
    enum Flag : uint16_t
    {
        HasMipmaps = 0x1,
        Smooth = 0x2,
        UpsideDown = 0x4,
        Repeat = 0x8,
        BuildMipmaps = 0x20,
        AtlasCache = 0x40,
    };
    static constexpr int kAtlasTypes = 2; // 0 map, 1 foreground

    // Releases a GL texture's regions in every atlas of its filter group (main thread). Installed by
    // the atlas code at start-up; nothing is released while it is unset.
    using AtlasReleaser = void (*)(uint32_t glName, bool smooth);
    static void setAtlasReleaser(AtlasReleaser releaser);

    // Empty: no size, no GL name.
    Texture();
    // Main thread: GL storage of the size with no data (frame-buffer attachments).
    explicit Texture(const Size& size);
    // Keeps the image pending; the GL texture is made by create() on the main thread.
    explicit Texture(const ImagePtr& image, bool buildMipmaps = false);
    virtual ~Texture();

    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Main thread: uploads the pending image into a new GL texture.
    virtual void create();
    virtual void buildHardwareMipmaps();
    virtual void setSmooth(bool smooth);
    virtual void setRepeat(bool repeat);
    virtual bool isAnimatedTexture() const { return false; }
    // Marks the texture atlas-eligible (the texture manager does it for every texture it loads).
    virtual void allowAtlasCache();

    // Stores the size and its texture-matrix index; false (the texture stays blank) when the larger
    // side exceeds the GPU limit.
    bool setupSize(const Size& size);
    // Main thread: uploads the image (and halved levels when asked) into the bound GL name.
    void uploadPixels(const ImagePtr& image, bool buildMipmaps = false);
    void setUpsideDown(bool upsideDown);

    uint32_t getId() const { return m_id.load(std::memory_order_relaxed); }
    uint32_t getUniqueId() const { return m_uniqueId; }
    uint64_t getHash() const { return m_hash.load(std::memory_order_relaxed); }
    const Size& getSize() const { return m_size; }
    int getWidth() const { return m_size.width(); }
    int getHeight() const { return m_size.height(); }
    uint16_t getTextureMatrixIndex() const { return m_matrixIndex; }
    const Matrix3* getTextureMatrix() const { return TextureMatrices::get(m_matrixIndex); }
    bool isEmpty() const { return getId() == 0; }
    bool hasPendingImage() const { return m_image != nullptr; }

    uint16_t getFlags() const { return m_flags.load(std::memory_order_relaxed); }
    bool hasFlag(Flag flag) const { return (getFlags() & flag) != 0; }
    bool isSmooth() const { return hasFlag(Smooth); }
    bool isRepeat() const { return hasFlag(Repeat); }
    bool isUpsideDown() const { return hasFlag(UpsideDown); }
    bool hasMipmaps() const { return hasFlag(HasMipmaps); }
    bool canCacheInAtlas() const { return hasFlag(AtlasCache); }

    int64_t getLoadTime() const { return m_loadTime; }
    void setLoadTime(int64_t seconds) { m_loadTime = seconds; }
    int64_t getLastUse() const { return m_lastUse.load(std::memory_order_relaxed); }
    void updateLastUse();

    AtlasRegion* getAtlasRegion(int atlasType) const { return m_atlasRegions[atlasType].load(std::memory_order_acquire); }
    void setAtlasRegion(int atlasType, AtlasRegion* region) { m_atlasRegions[atlasType].store(region, std::memory_order_release); }
    // Forgets the region of the atlas type only while it is still the given one (an atlas that goes
    // away must not take the region another atlas of its type has given since).
    void dropAtlasRegion(int atlasType, AtlasRegion* region)
    {
        m_atlasRegions[atlasType].compare_exchange_strong(region, nullptr, std::memory_order_acq_rel);
    }

    // The hash mix of a GL name or unique id: h = v * 0xFF51AFD7ED558CCD; h ^ (h >> 33).
    static constexpr uint64_t mixHash(uint64_t value)
    {
        const uint64_t h = value * 0xFF51AFD7ED558CCDULL;
        return h ^ (h >> 33);
    }

protected:
    void setFlag(Flag flag, bool on);
    void setId(uint32_t id) { m_id.store(id, std::memory_order_relaxed); }
    void updateHash();
    // GL work on the bound texture (main thread).
    void applyWrap() const;
    void applyFilters() const;
    static void applyFilters(bool smooth, bool mipmaps);
    static void applyWrap(bool repeat);

private:
    void releaseAtlasRegions(bool smooth);

    uint32_t m_uniqueId;
    void clearAtlasRegions();

    // Placed by the main thread, cleared by setSmooth on any thread, read by the preparing threads.
    std::array<std::atomic<AtlasRegion*>, kAtlasTypes> m_atlasRegions{};
    std::atomic<uint32_t> m_id{0};
    int64_t m_loadTime = 0;
    std::atomic<uint64_t> m_hash{0};
    Size m_size{-1, -1};
    std::atomic<int64_t> m_lastUse{0};
    uint16_t m_matrixIndex = 0;
    ImagePtr m_image;
    std::atomic<uint16_t> m_flags{0};
};
