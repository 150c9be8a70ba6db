// Thing textures: one picture per phase composed from the type's sprites, built on the drawing thread
// or on the thread pool, drawn as one rectangle, and dropped again when unused.
#include <algorithm>
#include <cstring>

#include "app/gameconfig.h"
#include "app/graphicalapplication.h"
#include "client/client.h"
#include "client/things/spritemanager.h"
#include "client/things/spritesource.h"
#include "client/things/thingtype.h"
#include "client/view/lightview.h"
#include "core/clock.h"
#include "core/logger.h"
#include "core/threadpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/graphics.h"
#include "graphics/image.h"
#include "graphics/paintershaderprogram.h"
#include "graphics/texture.h"

namespace {

// Creature types with a colour mask keep the base layer and the mask reduced to each of these.
constexpr int kCreatureMaskCells = 5;
const Color kMaskColors[kCreatureMaskCells] = {Color::white, Color(255, 0, 0), Color(0, 255, 0), Color(0, 0, 255),
                                               Color(255, 255, 0)};

// Shared result for "no picture": getTexture hands it out instead of null, so draw and
// getExactSize can read entry->texture without testing the entry first.
const ThingTexturePtr& emptyTexture()
{
    static const ThingTexturePtr empty = std::make_shared<const ThingTexture>();
    return empty;
}

// Rounds up, and gives 1 for anything up to 1: 2 stays 2, 3 becomes 4, 5 becomes 8.
int nextPowerOfTwo(int v)
{
    int p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

// Clears the loading flag on every path out of a build.
class LoadingGuard
{
public:
    // The guard does not take the flag. The caller must already have switched it from false to
    // true, or the destructor would end a build that belongs to another thread.
    explicit LoadingGuard(std::atomic<bool>& flag) : m_flag(flag) {}
    ~LoadingGuard() { m_flag.store(false, std::memory_order_release); }
    LoadingGuard(const LoadingGuard&) = delete;
    LoadingGuard& operator=(const LoadingGuard&) = delete;

private:
    std::atomic<bool>& m_flag;
};

// The picture of a phase in tiles: powers of two, the smallest area that holds every cell, the
// smaller perimeter on equal area; s x s when none does.
Size pictureTiles(int c, int d, int cells, int s)
{
    // Example with s = 32: c = d = 1 and 5 cells need 5 tiles. 1x8 comes first with area 8, then
    // 2x4 replaces it because 6 is less than 9. 4x2 ties on both counts and is ignored, so the
    // narrower picture wins a full tie.
    const int64_t needed = int64_t{c} * d * cells;
    Size best;
    int64_t bestArea = 0;
    // Starting at c and d and only doubling keeps both sides multiples of the rounded type size,
    // so a grid of whole w x h cells fits into the area found.
    for (int W = c; W <= s; W <<= 1)
        for (int H = d; H <= s; H <<= 1) {
            const int64_t area = int64_t{W} * H;
            if (area < needed)
                continue;
            if (bestArea == 0 || area < bestArea || (area == bestArea && W + H < best.width() + best.height())) {
                best = Size(W, H);
                bestArea = area;
            }
        }
    return bestArea ? best : Size(s, s);
}

// Copies the sprite's visible pixels onto the picture at dest, inside the cell only.
void blitInCell(Image& picture, const Point& dest, const Image& sprite, const Rect& cell)
{
    // The three limits are the sprite's own edge, the cell and the picture. The right and bottom
    // bounds are inclusive, hence the -1 on sizes and the <= in the loops. With no overlap the
    // loops do not run.
    const int x0 = std::max({dest.x, cell.left(), 0});
    const int y0 = std::max({dest.y, cell.top(), 0});
    const int x1 = std::min({dest.x + sprite.getWidth() - 1, cell.right(), picture.getWidth() - 1});
    const int y1 = std::min({dest.y + sprite.getHeight() - 1, cell.bottom(), picture.getHeight() - 1});
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const uint8_t* in = sprite.pixel(x - dest.x, y - dest.y);
            // Fully transparent pixels are skipped so that a layer or tile composed earlier stays
            // visible beneath. The others replace the pixel whole, alpha included, without
            // blending.
            if (in[3] != 0)
                std::memcpy(picture.getPixelData() + (static_cast<std::size_t>(y) * picture.getWidth() + x) * 4, in, 4);
        }
}

// The bounding box of the visible pixels inside the cell; pixels outside the picture are clear.
FrameRect frameRectOf(const Image& picture, const Rect& origin)
{
    FrameRect rect;
    rect.origin = origin;
    // The box starts inside out, with left at the right edge and so on, so the first visible pixel
    // sets all four sides.
    int left = origin.right(), top = origin.bottom(), right = origin.left(), bottom = origin.top();
    bool any = false;
    const int yEnd = std::min(origin.bottom(), picture.getHeight() - 1);
    const int xEnd = std::min(origin.right(), picture.getWidth() - 1);
    for (int y = std::max(origin.top(), 0); y <= yEnd; ++y)
        for (int x = std::max(origin.left(), 0); x <= xEnd; ++x)
            if (picture.pixel(x, y)[3] != 0) {
                any = true;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (!any)
        return rect; // an empty drawn rectangle: nothing is drawn
    rect.drawn = Rect(Point(left, top), Point(right, bottom));
    // The offset is the clear margin cut off at the left and top. draw adds it back so that the
    // trimmed rectangle lands where the full cell would have put it.
    rect.offset = Point(left - origin.left(), top - origin.top());
    return rect;
}

const char* categoryText(ThingCategory category)
{
    switch (category) {
        case ThingCategoryItem: return "item";
        case ThingCategoryCreature: return "creature";
        case ThingCategoryEffect: return "effect";
        case ThingCategoryMissile: return "missile";
        default: return "invalid";
    }
}

} // namespace

// The drawing thread and a pool task may both ask first, so the array is made exactly once. Its
// length is fixed by m_phases at that moment, which means the phases must be set before the first
// texture request. A type without phases still gets one slot, but its count stays 0.
std::atomic<ThingTexturePtr>* ThingType::textureSlots()
{
    std::call_once(m_textureSlotsOnce, [this] {
        m_textureSlotCount = m_phases;
        m_textureSlots = std::make_unique<std::atomic<ThingTexturePtr>[]>(std::max<int>(m_phases, 1));
    });
    return m_textureSlots.get();
}

// Only looks: it does not create the slots, so a type whose texture was never asked for answers
// false without an allocation.
bool ThingType::hasTexture() const
{
    if (!m_textureSlots || m_textureSlotCount == 0)
        return false;
    const ThingTexturePtr entry = m_textureSlots[0].load(std::memory_order_acquire);
    return entry && entry->texture;
}

// Drops the pictures and keeps the measured rectangles. An entry without a texture counts as not
// built, so the next getTexture starts a new build for it.
void ThingType::unload()
{
    if (!m_textureSlots)
        return;
    for (int p = 0; p < m_textureSlotCount; ++p) {
        const ThingTexturePtr entry = m_textureSlots[p].load(std::memory_order_acquire);
        if (!entry || !entry->texture)
            continue;
        // A fresh entry replaces the old one instead of clearing its texture, because entries are
        // shared: a draw that already holds the old entry keeps a complete one until it lets go.
        auto rectsOnly = std::make_shared<ThingTexture>();
        rectsOnly->rects = entry->rects;
        m_textureSlots[p].store(std::move(rectsOnly), std::memory_order_release);
    }
}

// Returns the built entry or, while there is none, an entry without texture; never null. A missing
// picture makes this call start the build, so callers simply ask again on a later frame.
ThingTexturePtr ThingType::getTexture(int phase)
{
    if (m_null || phase < 0 || phase >= m_phases)
        return emptyTexture();
    std::atomic<ThingTexturePtr>* slots = textureSlots();
    // Stamped before the lookup, so a request counts as use even when the picture is not there
    // yet.
    m_lastTimeUsage.store(g_clock.millis(), std::memory_order_relaxed);
    ThingTexturePtr entry = slots[phase].load(std::memory_order_acquire);
    if (entry && entry->texture)
        return entry;
    if (!entry)
        entry = emptyTexture();
    // A build that lacked a sprite is not repeated while the sprite sources are the same
    // generation. Without this test each draw of such a type would start another failing build.
    if (m_missingSpriteGeneration.load(std::memory_order_acquire) == spritesource::generation())
        return entry;
    bool expected = false;
    // One build per type at a time. Whoever finds the flag set leaves with what the slot held and
    // does not wait, which keeps the drawing thread running.
    if (!m_loading.compare_exchange_strong(expected, true, std::memory_order_acq_rel))
        return entry;

    const bool protobuf = g_client.isUsingProtobuf();
    const bool async = g_app.isLoadingAsyncTexture() || protobuf;
    // Built right here when asynchronous loading is off, and also for protobuf sprites drawn in
    // the foreground pool. Only the phase asked for is composed.
    if (!async || (protobuf && g_drawPool.getCurrentType() == DrawPoolType::FOREGROUND)) {
        const LoadingGuard guard(m_loading);
        buildTexture(phase);
        // Read again because the build may have given up without storing anything; the slot can
        // then still be null.
        const ThingTexturePtr built = slots[phase].load(std::memory_order_acquire);
        return built ? built : emptyTexture();
    }

    // The task holds the type: a catalogue reload cannot free it under the build.
    auto self = std::static_pointer_cast<ThingType>(shared_from_this());
    // The task builds every phase, not just the requested one, so an animation does not trigger a
    // build per frame. Phases that exist return true at once. The first failure ends the loop, and
    // the guard then clears the flag so that a later getTexture can try again.
    g_threadPool.post("thing texture", [self] {
        const LoadingGuard guard(self->m_loading);
        for (int p = 0; p < self->m_phases; ++p)
            if (!self->buildTexture(p))
                break;
    });
    return entry;
}

// Composes one phase and publishes it. False means a sprite was busy or missing: nothing is stored
// and the half-made picture is thrown away. True also covers a phase already built and a layout
// with nothing to compose. Both callers hold m_loading during the call.
bool ThingType::buildTexture(int phase)
{
    if (m_null || phase < 0 || phase >= m_phases)
        return true;
    std::atomic<ThingTexturePtr>* slots = textureSlots();
    const ThingTexturePtr previous = slots[phase].load(std::memory_order_acquire);
    if (previous && previous->texture)
        return true;

    const int s = g_gameConfig.getSpriteSize();
    const int w = m_size.width();
    const int h = m_size.height();
    const bool maskCells = m_category == ThingCategoryCreature && m_layers > 1;
    const int q = maskCells ? kCreatureMaskCells : 1;
    // With 8-bit pattern counts the product is at most 255 x 255 x 255 x 5 = 82,906,875, so the
    // later narrowing to int keeps its value.
    const int64_t cells64 = int64_t{m_numPatternZ} * m_numPatternY * m_numPatternX * q;
    // Degenerate layouts have nothing to compose.
    if (s <= 0 || w <= 0 || h <= 0 || cells64 <= 0 || m_layers == 0)
        return true;
    const int cells = static_cast<int>(cells64);

    Size tiles = pictureTiles(nextPowerOfTwo(w), nextPowerOfTwo(h), cells, s);
    // Cap at the GPU's limit: the s x s fallback is 1 GiB at s = 128.
    const int maxTexture = g_graphics.getMaxTextureSize();
    if (maxTexture > 0) {
        // Counted in whole tiles: a limit of 4096 pixels at s = 32 allows 128 tiles a side. Cells
        // that no longer fit are not composed and end up with an empty drawn rectangle.
        const int maxTiles = std::max(1, maxTexture / s);
        tiles = Size(std::min(tiles.width(), maxTiles), std::min(tiles.height(), maxTiles));
    }
    // Whole cells per row. A type 3 tiles wide in a picture of 4 tiles gets one column, and the
    // cap above can bring this down to 0, hence the max with 1 wherever it divides.
    const int columns = tiles.width() / w;
    const bool protobuf = g_client.isUsingProtobuf();
    // Read before any sprite is fetched. If the sources change during the build, a failure is
    // noted under the old generation and getTexture is free to try again.
    const int64_t generation = spritesource::generation();

    ImagePtr picture;
    bool useCustom = false;
    // The custom image stands in for phase 0 only; other phases are composed from sprites. Its
    // frames are measured on the same grid of cells, so the image has to follow that arrangement.
    if (phase == 0 && !m_customImage.empty()) {
        picture = Image::load(m_customImage);
        if (picture)
            useCustom = true;
        else
            g_logger.error("Failed to load the image '{}' of thing {}: its sprites are drawn instead", m_customImage, m_id);
    }
    if (!picture)
        picture = std::make_shared<Image>(Size(tiles.width() * s, tiles.height() * s), 4);

    auto built = std::make_shared<ThingTexture>();
    built->rects.resize(static_cast<std::size_t>(cells));

    for (int z = 0; z < m_numPatternZ; ++z)
        for (int y = 0; y < m_numPatternY; ++y)
            for (int x = 0; x < m_numPatternX; ++x)
                for (int e = 0; e < q; ++e) {
                    // Cell number with x fastest and e slowest, the order draw uses with its layer
                    // in the place of e. With 4 x-patterns, one y and one z, e = 1 and x = 2 give
                    // n = 6; at 4 columns of 1x1 tiles and s = 32 that is column 2, row 1, so F =
                    // 64 and G = 32.
                    const int n = ((e * m_numPatternZ + z) * m_numPatternY + y) * m_numPatternX + x;
                    const int F = w * (n % std::max(columns, 1)) * s;
                    const int G = h * (n / std::max(columns, 1)) * s;
                    const Rect cell(F, G, w * s, h * s);
                    // right() and bottom() are the last pixels inside the cell, so they must be
                    // below the picture's size, not equal to it.
                    const bool inside = columns > 0 && cell.right() < picture->getWidth() && cell.bottom() < picture->getHeight();
                    if (!useCustom && inside) {
                        // q = 1 puts every layer into the one cell; q = 5 the base or the mask layer.
                        const int firstLayer = maskCells ? (e > 0 ? 1 : 0) : 0;
                        const int lastLayer = maskCells ? firstLayer : m_layers - 1;
                        for (int layer = firstLayer; layer <= lastLayer; ++layer) {
                            if (protobuf) {
                                // A protobuf sprite covers the whole frame, so the tile arguments
                                // are 0; the per-frame layout ignores them.
                                const uint32_t id = getSpriteId(0, 0, layer, x, y, z, phase);
                                bool busy = false;
                                const ImagePtr sprite = g_sprites.getSpriteImage(static_cast<int>(id), busy);
                                if (busy)
                                    return false;
                                if (!sprite) {
                                    // The exchange does two things: it records the failure that
                                    // getTexture checks, and it lets only the first failure of a
                                    // generation write the log line.
                                    if (m_missingSpriteGeneration.exchange(generation) != generation)
                                        g_logger.error("Failed to fetch sprite id {} for thing {} ({}, {}), layer {}, pattern {}x{}x{}, frame {}",
                                                       id, m_name, m_id, categoryText(m_category), e, x, y, z, phase);
                                    return false;
                                }
                                if (sprite->hasTransparentPixel())
                                    picture->setTransparentPixel(true);
                                // Cell 0 keeps the base layer as it is. Cells 1 to 4 all start
                                // from layer 1 and differ only in the colour handed to
                                // overwriteMask.
                                if (maskCells && e > 0)
                                    sprite->overwriteMask(kMaskColors[e]);
                                // Aligns the sprite to the cell's bottom right in whole tiles.
                                // With s = 32 and w = 2, a sprite 32 wide starts at F + 32 and one
                                // 64 wide at F. One 48 wide counts as a single tile, starts at F +
                                // 32, and blitInCell cuts the 16 pixels that pass the cell.
                                const Point dest(F + (w - sprite->getWidth() / s) * s, G + (h - sprite->getHeight() / s) * s);
                                blitInCell(*picture, dest, *sprite, cell);
                            } else {
                                for (int th = 0; th < h; ++th)
                                    for (int tw = 0; tw < w; ++tw) {
                                        const uint32_t id = getSpriteId(tw, th, layer, x, y, z, phase);
                                        bool busy = false;
                                        const ImagePtr sprite = g_sprites.getSpriteImage(static_cast<int>(id), busy);
                                        if (busy)
                                            return false;
                                        // Here a tile without a picture is simply left out and the
                                        // build goes on, unlike the protobuf branch, where it ends
                                        // the build.
                                        if (!sprite)
                                            continue;
                                        if (th == 0 && tw == 0 && sprite->hasTransparentPixel())
                                            picture->setTransparentPixel(true);
                                        if (maskCells && e > 0)
                                            sprite->overwriteMask(kMaskColors[e]);
                                        // Tiles are numbered from the bottom right: with w = 2 and
                                        // s = 32, tw = 0 goes to F + 32 and tw = 1 to F.
                                        blitInCell(*picture, Point(F + (w - tw - 1) * s, G + (h - th - 1) * s), *sprite, cell);
                                    }
                            }
                        }
                    }
                    // Measured after all layers of the cell are in. Cells left out above are
                    // recorded too, so the list has a valid entry for each frame number.
                    built->rects[static_cast<std::size_t>(n)] = frameRectOf(*picture, cell);
                }

    // A type drawn with reduced alpha lets things behind it show, even if each of its pixels is
    // solid.
    if (m_opacity < 1.0f)
        picture->setTransparentPixel(true);
    int8_t unknown = -1;
    // -1 means not yet known. Only the first finished build decides; builds that find 0 or 1 leave
    // it alone.
    m_opaque.compare_exchange_strong(unknown, picture->hasTransparentPixel() ? 0 : 1, std::memory_order_relaxed);

    auto texture = std::make_shared<Texture>(picture, true);
    texture->allowAtlasCache();
    built->texture = std::move(texture);
    // Stored last and with release order: a thread that loads the slot with acquire sees the
    // texture and all rectangles finished, never one without the other.
    slots[phase].store(std::move(built), std::memory_order_release);
    return true;
}

// dest is the top left of the type's bottom-right tile; larger types reach up and to the left from
// there. While the texture is not ready, nothing is drawn and no light is added.
void ThingType::draw(const Point& dest, int layer, int xPattern, int yPattern, int zPattern, int phase,
                     const Color& color, bool drawThings, LightView* lightView)
{
    if (m_null || m_phases == 0)
        return;
    const ThingTexturePtr entry = getTexture(phase % m_phases);
    DrawPool* pool = g_drawPool.getCurrentPool();
    // Must match the cell number in buildTexture. Types without mask cells have all layers in one
    // cell, so for them layer 1 falls past the end of the list and is skipped instead of being
    // drawn twice.
    const int64_t frame = ((int64_t{layer} * m_numPatternZ + zPattern) * m_numPatternY + yPattern) * m_numPatternX + xPattern;
    if (!entry->texture || frame < 0 || frame >= static_cast<int64_t>(entry->rects.size())) {
        // No rectangle will be added, so the pool's once-only parameters are dropped here, as on
        // the other paths below that draw nothing.
        if (pool)
            pool->resetOnlyOnceParameters();
        return;
    }
    const FrameRect& rect = entry->rects[static_cast<std::size_t>(frame)];
    if (rect.drawn.isEmpty()) {
        if (pool)
            pool->resetOnlyOnceParameters();
        return;
    }
    const float k = pool ? pool->getScaleFactor() : 1.0f;
    const int s = g_gameConfig.getSpriteSize();
    const int w = m_size.width();
    const int h = m_size.height();
    // Example: w = 2, s = 32, displacement 8 and a clear margin of 5 give 5 - 32 - 8 = -35 from
    // dest, or -70 at scale 2. Scaling the sum before the cast truncates once, not for each term.
    const int left = dest.x + static_cast<int>((rect.offset.x - (w - 1) * s - m_displacement.x) * k);
    const int top = dest.y + static_cast<int>((rect.offset.y - (h - 1) * s - m_displacement.y) * k);
    const int width = static_cast<int>((rect.drawn.right() - rect.drawn.left() + 1) * k);
    const int height = static_cast<int>((rect.drawn.bottom() - rect.drawn.top() + 1) * k);

    if (drawThings) {
        // The type's opacity replaces the alpha of the given colour; it is not multiplied with it.
        // 0.5 becomes 127.
        const Color drawColor = m_opacity < 1.0f ? Color(color.r(), color.g(), color.b(), static_cast<int>(m_opacity * 255.0f))
                                                 : color;
        const auto& shader = pool ? pool->getCurrentState().shaderProgram : nullptr;
        if (shader && shader->isUseFramebuffer()) {
            // The side is at least two tiles, so a 1x1 type at s = 32 and scale 1 gets 64 x 64
            // pixels and the shader has room around the picture. A 2x2 type gets 4 tiles, 128
            // pixels.
            const int side = static_cast<int>(std::max(2, w * h) * s * k);
            if (g_drawPool.bindFrameBuffer(Size(side, side))) {
                const int inX = static_cast<int>((side - width) * 0.5);
                const int inY = static_cast<int>((side - height) * 0.5);
                g_drawPool.addTexturedRect(Rect(inX, inY, width, height), entry->texture, rect.drawn, drawColor);
                // Shifting back by the inner margin keeps the picture in place: 32 pixels wide in
                // a side of 64 sits at 16, so the buffer goes to left - 16 and the picture to
                // left.
                g_drawPool.releaseFrameBuffer(Rect(left - inX, top - inY, side, side));
            }
            g_drawPool.resetShaderProgram();
        } else {
            g_drawPool.addTexturedRect(Rect(left, top, width, height), entry->texture, rect.drawn, drawColor);
        }
    } else if (pool) {
        pool->resetOnlyOnceParameters();
    }

    // Independent of drawThings, so a pass for light alone still collects it. The point is the
    // middle of the inclusive edges: left 10 and width 32 give (20 + 31) / 2 = 25.
    if (lightView && hasLight())
        lightView->addLightSource(Point((2 * left + width - 1) / 2, (2 * top + height - 1) / 2), m_light);
}

// The longer side of the frame after the clear margin at the left and top is taken off; margins at
// the right and bottom still count. A 64 x 64 cell with offset (10, 20) gives max(54, 44) = 54.
// The result is 0 until the texture is built, and asking starts that build.
int ThingType::getExactSize(int layer, int xPattern, int yPattern, int zPattern, int phase)
{
    if (m_null || m_phases == 0)
        return 0;
    const ThingTexturePtr entry = getTexture(phase % m_phases);
    if (!entry->texture || entry->rects.empty())
        return 0;
    int64_t frame = ((int64_t{layer} * m_numPatternZ + zPattern) * m_numPatternY + yPattern) * m_numPatternX + xPattern;
    // Unlike draw, a frame outside the list is moved to the nearest one, so layer 1 of a type with
    // a single cell is measured by that cell.
    frame = std::clamp<int64_t>(frame, 0, static_cast<int64_t>(entry->rects.size()) - 1);
    const FrameRect& rect = entry->rects[static_cast<std::size_t>(frame)];
    const int originWidth = rect.origin.right() - rect.origin.left() + 1;
    const int originHeight = rect.origin.bottom() - rect.origin.top() + 1;
    return std::max(originWidth - rect.offset.x, originHeight - rect.offset.y);
}
