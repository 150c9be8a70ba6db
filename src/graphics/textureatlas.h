// Texture atlases: small, frequently drawn textures are copied into large frame-buffer layers, so
// that draws of different sprites use one GL texture and batch together in the draw pools.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <absl/container/btree_map.h>
#include <absl/container/btree_set.h>
#include <absl/container/flat_hash_map.h>

#include "core/size.h"
#include "graphics/drawpoolatlas.h"
#include "graphics/framebuffer.h"
#include "graphics/texture.h"

// One texture placed in an atlas. Owned by its atlas (in use: the region table; released: the
// inactive list of its size), so a pointer stays valid for the atlas's lifetime. Written on the main
// thread; the preparing threads read it, and `ready` is the field that tells them the copy exists.
struct AtlasRegion
{
    // GL name of the source texture.
    uint32_t textureId = 0;
    // Top-left corner of the texture's pixels inside the layer (inside the padding, if any).
    int16_t x = 0;
    int16_t y = 0;
    uint8_t layer = 0;
    int16_t width = 0;
    int16_t height = 0;
    // The source texture's matrix index, used when it is copied into the layer.
    uint16_t textureMatrixIndex = 0;
    // The layer frame buffer's texture (what a draw binds in place of the source).
    Texture* layerTexture = nullptr;
    // Set once the copy is done; cleared atomically on release.
    std::atomic<bool> ready{false};

    bool isReady() const { return ready.load(std::memory_order_acquire); }
};

// The GL-free bookkeeping of an atlas: free space per filter group, the placed regions, the released
// regions waiting for a texture of their size, and the regions each layer still has to copy. Free
// rectangles are split (guillotine) on placement and never merged; freed space comes back through
// exact-size reuse. Main thread only (tests drive it anywhere).
class AtlasPacker
{
public:
    enum Group : uint8_t
    {
        Nearest = 0, // textures that are not smooth
        Linear = 1,  // smooth textures, padded so that linear sampling never bleeds across regions
    };
    static constexpr int kGroups = 2;
    // Pixels of padding on each side of a linear-group region.
    static constexpr int kLinearPadding = 2;
    // Smallest padded side the atlas takes; smaller textures are cheaper drawn on their own.
    static constexpr int kMinPaddedSide = 8;
    // Largest share of one layer's area a texture may cover.
    static constexpr float kMaxAreaShare = 0.35f;
    // Layer indices are one byte wide.
    static constexpr std::size_t kMaxLayers = 256;

    struct FreeRect
    {
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
        int32_t layer = 0;

        int64_t area() const { return int64_t{width} * height; }
        bool operator==(const FreeRect&) const = default;
    };
    // Layer, then area, then y, then x, all ascending.
    struct FreeRectOrder
    {
        bool operator()(const FreeRect& a, const FreeRect& b) const;
    };
    using FreeRectSet = absl::btree_set<FreeRect, FreeRectOrder>;

    AtlasPacker(int width, int height);
    ~AtlasPacker();
    AtlasPacker(const AtlasPacker&) = delete;
    AtlasPacker& operator=(const AtlasPacker&) = delete;

    // Whether a texture of the size and filter fits the rules of an atlas of width x height: padded
    // sides at least kMinPaddedSide, within the atlas, and at most kMaxAreaShare of its area.
    static bool fits(const Size& size, bool smooth, int width, int height);
    bool fits(const Size& size, bool smooth) const { return fits(size, smooth, m_width, m_height); }

    // A new layer of the group with one free rectangle covering it; false once kMaxLayers exist.
    bool addLayer(int group, Texture* layerTexture);

    // Places a texture of the size: a released region of exactly that size first, else the smallest
    // free rectangle that takes it. The region is queued on its layer's pending list. Null when no
    // layer has room (the caller adds a layer and asks again). A GL name already placed is released
    // first, so it is never in the table twice.
    AtlasRegion* place(uint32_t textureId, const Size& size, uint16_t textureMatrixIndex, int group);
    // Moves the region of the GL name into the inactive list of its size, in the group it was placed
    // in; false when the name is not placed.
    bool release(uint32_t textureId);
    // The same, only when the region is in the given group: a release meant for the group a texture
    // left must not take the region it has been given since in its new group.
    bool release(uint32_t textureId, int group);
    AtlasRegion* find(uint32_t textureId) const;

    // Regions of the layer waiting to be copied (the caller empties the list once it copied them).
    std::vector<AtlasRegion*>& pending(int group, std::size_t layer) { return m_groups[group].layers[layer].pending; }
    std::size_t layerCount(int group) const { return m_groups[group].layers.size(); }
    std::size_t pendingCount(int group) const;
    const FreeRectSet& freeRects(int group) const { return m_groups[group].freeRects; }
    // Distinct sizes with released regions waiting for reuse.
    std::size_t inactiveSizes(int group) const;
    std::size_t regionCount() const { return m_regions.size(); }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    struct Layer
    {
        Texture* texture = nullptr;
        std::vector<AtlasRegion*> pending;
    };
    struct SizeKey
    {
        int32_t width;
        int32_t height;
        bool operator==(const SizeKey&) const = default;
        template<class H>
        friend H AbslHashValue(H h, const SizeKey& key)
        {
            return H::combine(std::move(h), key.width, key.height);
        }
    };
    struct GroupSpace
    {
        std::vector<Layer> layers;
        FreeRectSet freeRects;
        absl::btree_map<int64_t, FreeRectSet> byArea;
        absl::flat_hash_map<SizeKey, std::vector<std::unique_ptr<AtlasRegion>>> inactive;
    };
    struct PlacedRegion
    {
        std::unique_ptr<AtlasRegion> region;
        uint8_t group = 0;
    };

    void insertFree(GroupSpace& space, const FreeRect& rect);
    void eraseFree(GroupSpace& space, const FreeRect& rect);
    // Smallest-area-first search; false when nothing takes width x height.
    bool takeFree(GroupSpace& space, int width, int height, FreeRect& taken);
    void enqueue(AtlasRegion* region, uint8_t group);

    int m_width;
    int m_height;
    std::array<GroupSpace, kGroups> m_groups;
    absl::flat_hash_map<uint32_t, PlacedRegion> m_regions;
};

class TextureAtlas;
using TextureAtlasPtr = std::shared_ptr<TextureAtlas>;

// An atlas of one type (0 map, 1 foreground) made of frame-buffer layers. Main thread only, except
// getType, canAdd and getReadyPlacement, which the preparing threads call (they read the fixed size
// and the regions' ready flags), and getStats, which reads the counters each change publishes. Every atlas alive is known to removeTexture, which a texture's
// release reaches through Texture::setAtlasReleaser.
class TextureAtlas final : public DrawPoolAtlas
{
public:
    static constexpr int kDefaultMaxAtlasSize = 8192;
    // The configured cap never goes below this.
    static constexpr int kMinMaxAtlasSize = 2048;

    // A square atlas of the given type; the draw pools' atlas factory, installed by the application
    // that owns both.
    static DrawPoolAtlasPtr create(int type, int size);

    // The cap on atlas sides ("maxAtlasSize" of the start-up configuration); set at start-up before
    // atlases are made. Values below kMinMaxAtlasSize are raised to it.
    static void setMaxAtlasSize(int size);
    static int getMaxAtlasSize();

    // Sides are the requested size capped at the configured maximum and at the GPU's texture limit.
    // No layer exists yet: each group gets its first layer when its first texture is placed, since a
    // layer of the largest size holds 256 MB of video memory (on a software driver, of process memory)
    // and an atlas whose pool draws nothing must not cost that.
    TextureAtlas(int type, const Size& size);
    ~TextureAtlas() override;
    TextureAtlas(const TextureAtlas&) = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;

    // Any thread.
    int getType() const override { return m_type; }
    bool canAdd(const Texture& texture) const override { return m_packer.fits(texture.getSize(), texture.isSmooth()); }
    bool canAdd(const TexturePtr& texture) const { return texture && canAdd(*texture); }
    // The layer texture and offset of the texture's region of this atlas type, once its copy is ready.
    bool getReadyPlacement(const Texture& texture, Placement& placement) const override;

    // Places the texture (it must have a GL name) and stores the region as the texture's region of
    // this atlas type; the pixels are copied at the next flush.
    void addTexture(const TexturePtr& texture) override;
    // Copies every pending region into its layer; after the replay of the pool owning the atlas.
    void flush() override;
    // Releases the GL name's region of the filter group (linear when smooth) in every atlas alive.
    static void removeTexture(uint32_t textureId, bool smooth);
    // This atlas only.
    void remove(uint32_t textureId, bool smooth);

    // Textures that hold a region of this atlas, by GL name.
    std::size_t getHolderCount() const { return m_holders.size(); }

    // "size=WxH cached=N | nearest:layers=L textures=P free=F inactive=I | linear:..." (any thread): the
    // counters as the last placement, release or flush left them.
    std::string getStats() const override;

    Size getSize() const { return {m_packer.width(), m_packer.height()}; }
    const AtlasPacker& getPacker() const { return m_packer; }
    std::size_t getLayerCount(int group) const { return m_layers[group].size(); }
    const FrameBufferPtr& getLayer(int group, std::size_t layer) const { return m_layers[group][layer]; }

private:
    // A frame buffer for the group's next layer; false when the group has no room for more layers.
    bool createLayer(int group);
    void flushLayer(int group, std::size_t layer);
    void placeTexture(const TexturePtr& texture);
    // Copies the packer's counters for getStats, which other threads call while the main thread
    // changes the packer.
    void publishCounters();

    struct GroupCounters
    {
        std::size_t layers = 0;
        std::size_t pending = 0;
        std::size_t freeRects = 0;
        std::size_t inactiveSizes = 0;
    };
    struct Counters
    {
        std::size_t regions = 0;
        std::array<GroupCounters, AtlasPacker::kGroups> groups{};
    };

    int m_type;
    AtlasPacker m_packer;
    std::array<std::vector<FrameBufferPtr>, AtlasPacker::kGroups> m_layers;
    // The textures given a region, so that the atlas takes its regions back from those still alive
    // when it goes (a texture outlives the pools that drew it, and the next atlas of the type must
    // neither see a freed region nor be refused the texture because it seems placed already).
    absl::flat_hash_map<uint32_t, std::weak_ptr<Texture>> m_holders;
    mutable std::mutex m_countersLock;
    Counters m_counters;
};
