// Atlas placement (free rectangles, exact-size reuse), layer frame buffers and the per-frame copy of
// newly placed textures into their layers.
#include "graphics/textureatlas.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <limits>

#include <fmt/format.h>

#include "core/logger.h"
#include "core/rect.h"
#include "graphics/coordsbuffer.h"
#include "graphics/graphics.h"
#include "graphics/painter.h"

// ---- AtlasPacker ----

bool AtlasPacker::FreeRectOrder::operator()(const FreeRect& a, const FreeRect& b) const
{
    // Free rectangles of one layer never overlap, so the corner tells them apart even when layer
    // and area agree, and the set drops none of them as a duplicate. Width and height can
    // therefore stay out of the comparison.
    if (a.layer != b.layer)
        return a.layer < b.layer;
    if (a.area() != b.area())
        return a.area() < b.area();
    if (a.y != b.y)
        return a.y < b.y;
    return a.x < b.x;
}

AtlasPacker::AtlasPacker(int width, int height) : m_width(width), m_height(height) {}

AtlasPacker::~AtlasPacker() = default;

bool AtlasPacker::fits(const Size& size, bool smooth, int width, int height)
{
    const int extra = smooth ? 2 * kLinearPadding : 0;
    // Widened to 64 bits before adding and multiplying, so no size can overflow. A texture without
    // a size (-1 x -1) gives at most 3 here and is refused by the minimum side. Padding counts
    // towards that minimum: a smooth 4x4 texture becomes 8x8 and passes, while a 7x7 one that is
    // not smooth fails.
    const int64_t paddedWidth = int64_t{size.width()} + extra;
    const int64_t paddedHeight = int64_t{size.height()} + extra;
    if (paddedWidth < kMinPaddedSide || paddedHeight < kMinPaddedSide)
        return false;
    if (paddedWidth > width || paddedHeight > height)
        return false;
    // The limit is computed in single precision, then truncated.
    const auto limit = static_cast<int64_t>(static_cast<float>(width) * static_cast<float>(height) * kMaxAreaShare);
    // For a 2048x2048 atlas the limit is 1468006 pixels, so an unpadded square of 1211 (1466521)
    // still fits and one of 1212 (1468944) does not.
    return paddedWidth * paddedHeight <= limit;
}

bool AtlasPacker::addLayer(int group, Texture* layerTexture)
{
    GroupSpace& space = m_groups[group];
    if (space.layers.size() >= kMaxLayers)
        return false;
    // The index is taken before the push, so it is the new layer's position in the list. Regions
    // and free rectangles refer to their layer by this number.
    const auto layer = static_cast<int32_t>(space.layers.size());
    space.layers.push_back(Layer{layerTexture, {}});
    insertFree(space, FreeRect{0, 0, m_width, m_height, layer});
    return true;
}

// Each free rectangle is held twice, in the flat set and in the bucket of its area. Both must
// change together, or takeFree would hand out space that freeRects no longer lists.
void AtlasPacker::insertFree(GroupSpace& space, const FreeRect& rect)
{
    space.freeRects.insert(rect);
    space.byArea[rect.area()].insert(rect);
}

void AtlasPacker::eraseFree(GroupSpace& space, const FreeRect& rect)
{
    space.freeRects.erase(rect);
    const auto it = space.byArea.find(rect.area());
    if (it == space.byArea.end())
        return;
    it->second.erase(rect);
    // Empty buckets go away, so the walk in takeFree meets only areas that have a rectangle.
    if (it->second.empty())
        space.byArea.erase(it);
}

// Buckets are walked upwards from the needed area, and inside a bucket the lowest layer wins, then
// the smallest y, then x. Example: 36x36 out of an empty 2048x2048 layer takes (0, 0) and leaves
// 2012x36 at (36, 0), 36x2012 at (0, 36) and 2012x2012 at (36, 36). The next 36x36 finds both
// strips in the bucket of area 72432 and goes to (36, 0).
bool AtlasPacker::takeFree(GroupSpace& space, int width, int height, FreeRect& taken)
{
    const int64_t needed = int64_t{width} * height;
    for (auto it = space.byArea.lower_bound(needed); it != space.byArea.end(); ++it) {
        for (const FreeRect& rect : it->second) {
            // Enough area does not mean a fitting shape: a free 100x10 strip has more area than a
            // 20x20 request but cannot hold it.
            if (rect.width >= width && rect.height >= height) {
                // Copied first, because rect refers to an element of the set that eraseFree
                // removes. The erase and the inserts below also invalidate the iterators of both
                // loops, so the function has to return without another step.
                taken = rect;
                eraseFree(space, taken);
                // Guillotine split: the strip to the right, the strip below, and the corner between.
                const FreeRect remainders[] = {
                    {taken.x + width, taken.y, taken.width - width, height, taken.layer},
                    {taken.x, taken.y + height, width, taken.height - height, taken.layer},
                    {taken.x + width, taken.y + height, taken.width - width, taken.height - height, taken.layer},
                };
                // An exact fit in one direction gives remainders with a zero side, which are
                // dropped. If both sides match, nothing goes back.
                for (const FreeRect& rest : remainders)
                    if (rest.width > 0 && rest.height > 0)
                        insertFree(space, rest);
                return true;
            }
        }
    }
    return false;
}

void AtlasPacker::enqueue(AtlasRegion* region, uint8_t group)
{
    // The queue holds a plain pointer. It stays good while ownership moves between the region
    // table and the inactive lists, since only the unique_ptr moves and not the region itself.
    m_groups[group].layers[region->layer].pending.push_back(region);
}

AtlasRegion* AtlasPacker::place(uint32_t textureId, const Size& size, uint16_t textureMatrixIndex, int group)
{
    if (textureId == 0 || group < 0 || group >= kGroups)
        return nullptr;
    // Done before the search, so the old region is already up for reuse: placing a name again with
    // the same size and group gets the very same region back, queued for a new copy. When null is
    // returned further down, the name has lost its old region as well.
    release(textureId);
    GroupSpace& space = m_groups[group];
    const auto groupIndex = static_cast<uint8_t>(group);

    // A released region of exactly this size takes the texture as it is.
    if (auto it = space.inactive.find(SizeKey{size.width(), size.height()});
        it != space.inactive.end() && !it->second.empty()) {
        std::unique_ptr<AtlasRegion> region = std::move(it->second.back());
        it->second.pop_back();
        if (it->second.empty())
            space.inactive.erase(it);
        region->textureId = textureId;
        region->textureMatrixIndex = textureMatrixIndex;
        region->ready.store(false, std::memory_order_release);
        AtlasRegion* placed = region.get();
        enqueue(placed, groupIndex);
        m_regions[textureId] = PlacedRegion{std::move(region), groupIndex};
        return placed;
    }

    const int padding = group == Linear ? kLinearPadding : 0;
    FreeRect rect;
    // The padding is asked for on both sides, and the region then points at the pixels inside it.
    // A smooth 32x32 texture takes a 36x36 rectangle; if that lies at (0, 0), the region is at (2,
    // 2) with width and height 32.
    if (!takeFree(space, size.width() + 2 * padding, size.height() + 2 * padding, rect))
        return nullptr;

    auto region = std::make_unique<AtlasRegion>();
    region->textureId = textureId;
    region->x = static_cast<int16_t>(rect.x + padding);
    region->y = static_cast<int16_t>(rect.y + padding);
    // Fits in a byte because addLayer stops at kMaxLayers, which makes 255 the highest index.
    region->layer = static_cast<uint8_t>(rect.layer);
    region->width = static_cast<int16_t>(size.width());
    region->height = static_cast<int16_t>(size.height());
    region->textureMatrixIndex = textureMatrixIndex;
    region->layerTexture = space.layers[static_cast<std::size_t>(rect.layer)].texture;
    AtlasRegion* placed = region.get();
    enqueue(placed, groupIndex);
    m_regions[textureId] = PlacedRegion{std::move(region), groupIndex};
    return placed;
}

bool AtlasPacker::release(uint32_t textureId)
{
    const auto it = m_regions.find(textureId);
    if (it == m_regions.end())
        return false;
    // The region and its group are taken out of the entry before the erase, which would otherwise
    // destroy the region and leave the iterator unusable.
    std::unique_ptr<AtlasRegion> region = std::move(it->second.region);
    GroupSpace& space = m_groups[it->second.group];
    m_regions.erase(it);

    region->ready.store(false, std::memory_order_release);
    // A region released before its copy ran must not be copied (its source is going away) nor be
    // marked ready by that copy while it waits for reuse.
    std::erase(space.layers[region->layer].pending, region.get());
    region->textureId = 0;
    space.inactive[SizeKey{region->width, region->height}].push_back(std::move(region));
    return true;
}

bool AtlasPacker::release(uint32_t textureId, int group)
{
    const auto it = m_regions.find(textureId);
    if (it == m_regions.end() || it->second.group != group)
        return false;
    return release(textureId);
}

AtlasRegion* AtlasPacker::find(uint32_t textureId) const
{
    const auto it = m_regions.find(textureId);
    return it == m_regions.end() ? nullptr : it->second.region.get();
}

std::size_t AtlasPacker::pendingCount(int group) const
{
    std::size_t count = 0;
    for (const Layer& layer : m_groups[group].layers)
        count += layer.pending.size();
    return count;
}

std::size_t AtlasPacker::inactiveSizes(int group) const
{
    return m_groups[group].inactive.size();
}

// ---- TextureAtlas ----

namespace {

std::atomic<int> s_maxAtlasSize{TextureAtlas::kDefaultMaxAtlasSize};

// Every atlas alive (main thread: atlases are made, released and searched there). Never destroyed:
// atlases and textures owned by static objects (the draw pools) still reach it while the process exits.
std::vector<TextureAtlas*>& liveAtlases()
{
    static auto* atlases = new std::vector<TextureAtlas*>;
    return *atlases;
}

// Indexed by AtlasPacker::Group, so the order must follow that enum.
constexpr std::array<const char*, AtlasPacker::kGroups> kGroupNames = {"nearest", "linear"};

// Region coordinates are signed 16-bit numbers.
constexpr int kMaxRegionCoordinate = std::numeric_limits<int16_t>::max();

int cappedSide(int requested)
{
    int side = std::min(requested, s_maxAtlasSize.load(std::memory_order_relaxed));
    side = std::min(side, kMaxRegionCoordinate);
    // A maximum of zero or less counts as no limit. With a request of 8192, the default cap and a
    // GPU maximum of 4096, the side is 4096. A negative request ends as 0, and an atlas of that
    // size accepts no texture.
    if (const int gpuMax = g_graphics.getMaxTextureSize(); gpuMax > 0)
        side = std::min(side, gpuMax);
    return std::max(side, 0);
}

} // namespace

DrawPoolAtlasPtr TextureAtlas::create(int type, int size)
{
    return std::make_shared<TextureAtlas>(type, Size(size, size));
}

void TextureAtlas::setMaxAtlasSize(int size)
{
    // Affects atlases made afterwards; an existing one keeps the sides its packer was built with.
    s_maxAtlasSize.store(std::max(size, kMinMaxAtlasSize), std::memory_order_relaxed);
}

int TextureAtlas::getMaxAtlasSize()
{
    return s_maxAtlasSize.load(std::memory_order_relaxed);
}

TextureAtlas::TextureAtlas(int type, const Size& size)
    : m_type(type), m_packer(cappedSide(size.width()), cappedSide(size.height()))
{
    // The type is the index into each texture's array of atlas regions, so it has to stay within
    // that array.
    assert(type >= 0 && type < Texture::kAtlasTypes);
    Texture::setAtlasReleaser(&TextureAtlas::removeTexture);
    liveAtlases().push_back(this);
    publishCounters();
}

TextureAtlas::~TextureAtlas()
{
    // Out of the live list first: a texture whose last owner is dropped below releases its name in
    // every live atlas, and this one's tables are no longer to be touched.
    std::erase(liveAtlases(), this);
    const auto holders = std::move(m_holders);
    m_holders.clear();
    // The regions are freed with m_packer, after this body has run, so textures still alive must
    // lose their pointers now. The lock keeps each texture alive during its turn, and a slot that
    // already holds another atlas's region is left alone.
    for (const auto& [textureId, holder] : holders)
        if (const TexturePtr texture = holder.lock())
            if (AtlasRegion* region = m_packer.find(textureId))
                texture->dropAtlasRegion(m_type, region);
}

bool TextureAtlas::createLayer(int group)
{
    // Checked before the frame buffer is made, so none is created just to be thrown away.
    if (m_packer.layerCount(group) >= AtlasPacker::kMaxLayers)
        return false;
    FrameBufferPtr layer = FrameBuffer::create();
    layer->setAutoResetState(true);
    // A layer gathers its regions over many flushes, and each flush draws only the pending ones,
    // so the pixels already there have to survive.
    layer->setAutoClear(false);
    layer->setSmooth(group == AtlasPacker::Linear);
    layer->resize(getSize());
    if (!m_packer.addLayer(group, layer->getTexture().get()))
        return false;
    // Pushed together with the packer's layer, so the same index means the same layer in both
    // lists; flushLayer relies on this.
    m_layers[group].push_back(std::move(layer));
    return true;
}

bool TextureAtlas::getReadyPlacement(const Texture& texture, Placement& placement) const
{
    // The other fields are read only after the ready flag. Its acquire load pairs with the release
    // store in flushLayer, which makes the position and layer texture written earlier visible to
    // this thread.
    const AtlasRegion* region = texture.getAtlasRegion(m_type);
    if (!region || !region->isReady())
        return false;
    placement.layerTexture = region->layerTexture;
    placement.offset = Point(region->x, region->y);
    return true;
}

void TextureAtlas::addTexture(const TexturePtr& texture)
{
    // The placement has several early exits, some after a region was released; publishing here
    // covers them all.
    placeTexture(texture);
    publishCounters();
}

void TextureAtlas::placeTexture(const TexturePtr& texture)
{
    if (!texture || !canAdd(*texture) || texture->getId() == 0)
        return;
    const uint32_t id = texture->getId();
    const int group = texture->isSmooth() ? AtlasPacker::Linear : AtlasPacker::Nearest;
    AtlasRegion* region = m_packer.place(id, texture->getSize(), texture->getTextureMatrixIndex(), group);
    if (!region) {
        if (!createLayer(group)) {
            // The placement tried released any region the name had.
            m_holders.erase(id);
            g_logger.warning("texture atlas {} is full, texture {} is drawn on its own", m_type, id);
            return;
        }
        // The second try has a whole empty layer to use, and canAdd has already checked the padded
        // size against the layer's sides.
        region = m_packer.place(id, texture->getSize(), texture->getTextureMatrixIndex(), group);
    }
    if (!region) {
        m_holders.erase(id);
        return;
    }
    m_holders[id] = texture;
    // The region is visible to other threads from here on but not yet ready, so getReadyPlacement
    // refuses it until the next flush has copied the pixels.
    texture->setAtlasRegion(m_type, region);
}

void TextureAtlas::removeTexture(uint32_t textureId, bool smooth)
{
    for (TextureAtlas* atlas : liveAtlases())
        atlas->remove(textureId, smooth);
}

void TextureAtlas::remove(uint32_t textureId, bool smooth)
{
    // The holder is dropped only if a region was really released. When the name sits in the other
    // group, its entry must stay, because the destructor needs it to clear the texture's pointer.
    if (m_packer.release(textureId, smooth ? AtlasPacker::Linear : AtlasPacker::Nearest)) {
        m_holders.erase(textureId);
        publishCounters();
    }
}

void TextureAtlas::flush()
{
    for (int group = 0; group < AtlasPacker::kGroups; ++group)
        for (std::size_t layer = 0; layer < m_packer.layerCount(group); ++layer)
            if (!m_packer.pending(group, layer).empty())
                flushLayer(group, layer);
    publishCounters();
}

void TextureAtlas::flushLayer(int group, std::size_t layer)
{
    // One buffer for every copy of every atlas: flushes run on the main thread only.
    static CoordsBuffer coords;
    const bool linear = group == AtlasPacker::Linear;
    const int padding = linear ? AtlasPacker::kLinearPadding : 0;
    const int extra = 2 * padding;
    Painter& painter = *g_painter;
    FrameBuffer& target = *m_layers[group][layer];

    target.bind();
    // The copy must replace the pixels, alpha included. With blending on, half-transparent source
    // pixels would be mixed with the cleared background.
    glDisable(GL_BLEND);
    for (AtlasRegion* region : m_packer.pending(group, layer)) {
        const int x = region->x;
        const int y = region->y;
        const int w = region->width;
        const int h = region->height;
        // Only the region's padded area is cleared, so a reused region loses its old pixels.
        painter.setClipRect(Rect(x - padding, y - padding, w + extra, h + extra));
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        painter.setTexture(region->textureId, region->textureMatrixIndex);
        if (linear) {
            // Clamp-to-edge sampling outside the source repeats its edge pixels into the border.
            coords.clear();
            // Source and target rectangles have the same size, so nothing is scaled. For a 32x32
            // region at (2, 2) the target is 36x36 from (0, 0) and the source is 36x36 from (-2,
            // -2).
            coords.addQuadStrip(Rect(x - padding, y - padding, w + extra, h + extra),
                                Rect(-padding, -padding, w + extra, h + extra));
            painter.drawCoords(coords, Painter::TriangleStrip);
        }
        coords.clear();
        coords.addQuadStrip(Rect(x, y, w, h), Rect(0, 0, w, h));
        painter.drawCoords(coords, Painter::TriangleStrip);
        // Set only after the region's draw calls were issued, so a draw that picks the layer on
        // the strength of this flag comes later in the GL command order.
        region->ready.store(true, std::memory_order_release);
    }
    glEnable(GL_BLEND);
    // Emptied so that the next flush does not copy these regions again.
    m_packer.pending(group, layer).clear();
    target.release();
    // The last region's scissor must not clip what is drawn next.
    painter.setClipRect(Rect());
}

void TextureAtlas::publishCounters()
{
    Counters counters;
    counters.regions = m_packer.regionCount();
    for (int group = 0; group < AtlasPacker::kGroups; ++group)
        counters.groups[group] = {m_packer.layerCount(group), m_packer.pendingCount(group),
                                  m_packer.freeRects(group).size(), m_packer.inactiveSizes(group)};
    // The packer is read before the lock is taken, which is fine on the main thread that changes
    // it; the lock covers just the assignment that getStats could otherwise see half done.
    const std::lock_guard guard(m_countersLock);
    m_counters = counters;
}

std::string TextureAtlas::getStats() const
{
    Counters counters;
    {
        const std::lock_guard guard(m_countersLock);
        counters = m_counters;
    }
    // The sides never change after construction.
    std::string stats = fmt::format("size={}x{} cached={}", m_packer.width(), m_packer.height(), counters.regions);
    for (int group = 0; group < AtlasPacker::kGroups; ++group) {
        const GroupCounters& c = counters.groups[group];
        stats += fmt::format(" | {}:layers={} textures={} free={} inactive={}", kGroupNames[group], c.layers, c.pending,
                             c.freeRects, c.inactiveSizes);
    }
    return stats;
}
