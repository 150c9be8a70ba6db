// The pool table and its configuration, the per-thread current pool, frame recording and hand-over,
// and the main thread's replay of the five pools.
#include "graphics/drawpoolmanager.h"

#include <array>
#include <utility>

#include "graphics/animatedtexture.h"
#include "graphics/graphics.h"
#include "graphics/painter.h"
#include "resources/resourcemanager.h"

// Turns draw calls made on preparing threads into frames that the main thread shows. preDraw
// selects a pool for the calling thread and runs the callbacks; the add, set and transform
// functions look up that thread's selection and forward to the chosen pool, or do nothing when
// there is none. A finished recording is handed over, and draw later takes and replays it, either
// directly or through the pool's own frame buffer. init has to run before any of this, with the
// atlas factory already installed if atlases are wanted; after terminate, pool lookups give null.
DrawPoolManager g_drawPool;

namespace {

// Equals kDrawPoolCount (5), one past the last table index, so the range test in getCurrentPool
// turns it into a null pool.
constexpr uint8_t kNoPool = static_cast<uint8_t>(DrawPoolType::LAST);

// The calling thread's current pool; no pool in every new thread.
constinit thread_local uint8_t t_currentPool = kNoPool;

enum class PoolAtlas : uint8_t
{
    // The pool's atlas pointer stays null, and draw then skips the atlas flush.
    None,
    Map,
    Foreground,
};

// One row per pool type, in type order.
struct PoolConfig
{
    bool frameBuffer;
    DrawPool::FrameBufferSetup frameBufferSetup;
    uint16_t refreshDelay;
    // Lets draws of equal state share one object through the pool's grouping map, which is keyed
    // by state hash and draw order.
    bool grouping;
    PoolAtlas atlas;
    // Makes the extra frame buffer of depth 0 during init instead of at its first use.
    bool extraFrameBuffer;
};

// Indexed by the numeric value of DrawPoolType, so rows must follow the enum. The array takes its
// length from the enum, and a row left out would compile silently as a pool with no frame buffer,
// delay, grouping or atlas. An empty setup keeps the defaults: alpha writing on, blending not
// disabled.
constexpr std::array<PoolConfig, kDrawPoolCount> kPoolConfigs = {{
    // map: no alpha writing while rendering into it, no blending when it is drawn to the screen
    {true, {false, true}, 0, false, PoolAtlas::Map, false},
    // creature information
    {false, {}, DrawPoolManager::kTextRefreshDelay, true, PoolAtlas::Foreground, false},
    // light
    {false, {}, 0, false, PoolAtlas::None, false},
    // foreground map
    {false, {}, DrawPoolManager::kTextRefreshDelay, true, PoolAtlas::Foreground, false},
    // foreground UI
    {true, {}, DrawPoolManager::kForegroundRefreshDelay, false, PoolAtlas::Foreground, true},
}};

// The function-local static is built on first use, so another file's static initialiser may
// install a factory before this file's globals are constructed.
DrawPoolManager::AtlasFactory& atlasFactory()
{
    static DrawPoolManager::AtlasFactory factory;
    return factory;
}

// The atlas size a setting asks for, or 0 when no atlas is to be made.
int atlasSize(int setting)
{
    // Zero asks for the largest texture the graphics device reports. A negative setting such as -1
    // ends as 0, and createPools then makes no atlas.
    const int size = setting == 0 ? g_graphics.getMaxTextureSize() : setting;
    return static_cast<int16_t>(size) > 0 ? static_cast<int16_t>(size) : 0;
}

DrawPool::DrawMethod rectMethod(DrawPool::DrawMethodType type, const Rect& dest, const Rect& src)
{
    DrawPool::DrawMethod method;
    method.type = type;
    method.dest = dest;
    method.src = src;
    return method;
}

// A textured rectangle of the given kind; a draw that shows nothing still ends the only-once values.
void addTexturedMethod(DrawPool* pool, DrawPool::DrawMethodType type, const Rect& dest, const TexturePtr& texture,
                       const Rect& src, const Color& color)
{
    if (!pool)
        return;
    // Only-once values belong to this draw even when it is skipped. After setOpacity(0.5, true), a
    // draw with a null texture has to use up the 0.5, or the next visible draw would come out half
    // transparent.
    if (!texture || !dest.isValid() || !src.isValid()) {
        pool->resetOnlyOnceParameters();
        return;
    }
    pool->add(color, texture, rectMethod(type, dest, src));
}

// Restores the calling thread's previous pool (no pool, outside nested recordings) however recording
// ends.
struct CurrentPoolReset
{
    // Read when the guard is constructed, so the guard must be declared before select changes the
    // selection.
    uint8_t previous = t_currentPool;
    ~CurrentPoolReset() { t_currentPool = previous; }
};

} // namespace

DrawPoolManager::DrawPoolManager() = default;
DrawPoolManager::~DrawPoolManager() = default;

// createPools reads the factory once during init; a factory set later does not reach pools that
// already exist.
void DrawPoolManager::setAtlasFactory(AtlasFactory factory)
{
    atlasFactory() = std::move(factory);
}

// The pools must exist before their frame buffers can be made, and making frame buffers ties this
// call to the main thread. The repaint hook captures nothing and goes through the global manager.
void DrawPoolManager::init(int mapAtlasSize, int foregroundAtlasSize)
{
    createPools(mapAtlasSize, foregroundAtlasSize);
    createFrameBuffers();
    AnimatedTexture::setRepaintRequest(
        [](bool onMap) { g_drawPool.repaint(onMap ? DrawPoolType::MAP : DrawPoolType::FOREGROUND); });
    g_resources.setDrawPoolQuery(&DrawPoolManager::isPreDrawing);
}

void DrawPoolManager::createPools(int mapAtlasSize, int foregroundAtlasSize)
{
    // An empty factory tests false and leaves both atlases null. The atlases come before the loop
    // because configurePool hands each pool its own shared pointer to one; an atlas made
    // afterwards would not reach the pools.
    if (const auto& factory = atlasFactory()) {
        if (const int size = atlasSize(mapAtlasSize); size > 0)
            m_mapAtlas = factory(kMapAtlasType, size);
        if (const int size = atlasSize(foregroundAtlasSize); size > 0)
            m_foregroundAtlas = factory(kForegroundAtlasType, size);
    }
    for (std::size_t i = 0; i < kDrawPoolCount; ++i) {
        const auto type = static_cast<DrawPoolType>(i);
        auto pool = std::make_unique<DrawPool>(type);
        configurePool(*pool, type);
        m_pools[i] = std::move(pool);
    }
}

void DrawPoolManager::configurePool(DrawPool& pool, DrawPoolType type)
{
    // The type must be a real pool: LAST would index past the end of the table.
    const PoolConfig& config = kPoolConfigs[static_cast<std::size_t>(type)];
    pool.setFrameBuffered(config.frameBuffer, config.frameBufferSetup);
    pool.setRefreshDelay(config.refreshDelay);
    pool.setGrouping(config.grouping);
    pool.setType(type);
    switch (config.atlas) {
        case PoolAtlas::Map:
            pool.setAtlas(m_mapAtlas);
            break;
        case PoolAtlas::Foreground:
            // Three pools share this one atlas object: creature information, foreground map and
            // foreground.
            pool.setAtlas(m_foregroundAtlas);
            break;
        case PoolAtlas::None:
            break;
    }
}

void DrawPoolManager::createFrameBuffers()
{
    for (std::size_t i = 0; i < kDrawPoolCount; ++i) {
        DrawPool* pool = m_pools[i].get();
        if (!pool || !pool->hasFrameBuffer())
            continue;
        // The size (-1, -1) only brings the frame buffer object into being. Until a resize with
        // real dimensions arrives, draw finds it invalid and drops the frames.
        pool->resize(Size(-1, -1));
        if (kPoolConfigs[i].extraFrameBuffer)
            pool->getFrameBuffer(0);
    }
}

// Nothing here takes a lock, so recording and drawing must have stopped first. The repaint hook is
// removed before the pools it points at are destroyed. Pools hold shares of the atlases, so an
// atlas can only go once the pools are gone and the manager's own pointer is reset.
void DrawPoolManager::terminate()
{
    AnimatedTexture::setRepaintRequest(nullptr);
    for (auto& pool : m_pools)
        pool.reset();
    m_mapAtlas.reset();
    m_foregroundAtlas.reset();
}

// Null for LAST, before init and after terminate, so callers have to test the result.
DrawPool* DrawPoolManager::get(DrawPoolType type) const
{
    const auto index = static_cast<std::size_t>(type);
    return index < kDrawPoolCount ? m_pools[index].get() : nullptr;
}

DrawPoolType DrawPoolManager::getCurrentType() const
{
    return static_cast<DrawPoolType>(t_currentPool);
}

DrawPool* DrawPoolManager::getCurrentPool() const
{
    return t_currentPool < kDrawPoolCount ? m_pools[t_currentPool].get() : nullptr;
}

// Changes only the calling thread's selection and, unlike preDraw, does not restore it. LAST, or
// any value from 5 up, means no pool.
void DrawPoolManager::select(DrawPoolType type)
{
    t_currentPool = static_cast<uint8_t>(type) < kDrawPoolCount ? static_cast<uint8_t>(type) : kNoPool;
}

// Answers for the calling thread only, and is also true after a plain select outside preDraw. init
// passes it to the resource manager as its query.
bool DrawPoolManager::isPreDrawing()
{
    return t_currentPool != kNoPool;
}

// Records one frame of a pool on the calling thread. Calls may nest for different pools, since the
// guard brings back the outer selection on return, early exit or exception. Both callbacks record
// into the same frame, beforeRelease after draw.
void DrawPoolManager::preDraw(DrawPoolType type, const DrawCallback& draw, const DrawCallback& beforeRelease,
                              const Rect& dest, const Rect& src, const Color& color)
{
    CurrentPoolReset resetOnExit;
    DrawPool* pool = get(type);
    if (!pool)
        return;
    select(type);
    pool->resetForFrame();
    try {
        if (draw)
            draw();
        if (beforeRelease)
            beforeRelease();
    } catch (...) {
        // Half a frame is never handed over.
        pool->discardFrame();
        throw;
    }

    if (pool->hasFrameBuffer()) {
        // The rectangles and colour are captured by value and reach the frame buffer during
        // replay, so they take effect together with the frame they were recorded with. The raw
        // pool pointer stays valid because the pool itself owns the lists holding this action.
        pool->addAction([pool, dest, src, color] {
            if (const FrameBufferPtr& frameBuffer = pool->getPoolFrameBuffer())
                frameBuffer->prepare(dest, src, color, FrameBuffer::FlipNone);
        });
        // An unchanged frame can be dropped because the frame buffer still holds the earlier
        // image, which draw shows again. Pools without a frame buffer have no such image and skip
        // this test.
        if (!pool->frameChanged()) {
            pool->discardFrame();
            return;
        }
    }
    pool->handOver();
}

// Runs on the main thread. Pools go in type order, map first and foreground last, so later ones
// are drawn over earlier ones. A disabled pool is passed over entirely, and a frame waiting in it
// is not taken.
void DrawPoolManager::draw()
{
    for (const auto& poolPtr : m_pools) {
        DrawPool* pool = poolPtr.get();
        if (!pool || !pool->isEnabled())
            continue;
        if (!pool->hasFrameBuffer()) {
            // The result is ignored on purpose of the flow: replay runs on every call, whether or
            // not a new frame was waiting.
            pool->takeFrame();
            pool->replay();
            // Replay may place new textures in the atlas, and their copies are only made here.
            // Until then getReadyPlacement refuses them, so flushing lets later recordings use the
            // packed copies.
            if (const DrawPoolAtlasPtr& atlas = pool->getAtlas())
                atlas->flush();
            continue;
        }

        // Ensures the pointer dereferenced below is not null, even if the buffer was not made
        // during init.
        if (!pool->getPoolFrameBuffer())
            pool->resize(Size(-1, -1));
        const FrameBufferPtr& frameBuffer = pool->getPoolFrameBuffer();
        if (!frameBuffer->isValid()) {
            // Not sized yet: there is nothing to render into, so the frame is dropped.
            pool->takeFrame();
            continue;
        }
        // Without a new frame the buffer is left untouched and its last image is drawn again,
        // which saves the replay. The bind must come before replay so the objects land in the
        // buffer, and the release before the draw that shows it. The atlas flush waits until the
        // pool's buffer is no longer bound.
        if (pool->hasNewFrame()) {
            frameBuffer->bind();
            pool->takeFrame();
            pool->replay();
            frameBuffer->release();
            if (const DrawPoolAtlasPtr& atlas = pool->getAtlas())
                atlas->flush();
        }
        // Replay sets the painter to each object's state, so that state is cleared before the
        // buffer itself is drawn.
        g_painter->resetState();
        frameBuffer->draw();
    }
}

void DrawPoolManager::addTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src, const Color& color)
{
    addTexturedMethod(getCurrentPool(), DrawPool::DrawMethodType::RECT, dest, texture, src, color);
}

// Draws the whole texture at its own size: a 32x32 texture at (100, 50) gets destination (100, 50,
// 32, 32) and source (0, 0, 32, 32).
void DrawPoolManager::addTexturedPos(const TexturePtr& texture, int x, int y, const Color& color)
{
    DrawPool* pool = getCurrentPool();
    if (!pool)
        return;
    if (!texture) {
        pool->resetOnlyOnceParameters();
        return;
    }
    const Size& size = texture->getSize();
    addTexturedRect(Rect(x, y, size.width(), size.height()), texture, Rect(0, 0, size.width(), size.height()), color);
}

void DrawPoolManager::addUpsideDownTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src,
                                                const Color& color)
{
    addTexturedMethod(getCurrentPool(), DrawPool::DrawMethodType::UPSIDEDOWN_RECT, dest, texture, src, color);
}

void DrawPoolManager::addTexturedRepeatedRect(const Rect& dest, const TexturePtr& texture, const Rect& src,
                                              const Color& color)
{
    addTexturedMethod(getCurrentPool(), DrawPool::DrawMethodType::REPEATED_RECT, dest, texture, src, color);
}

void DrawPoolManager::addTexturedCoordsBuffer(const TexturePtr& texture, const CoordsBufferPtr& coords,
                                              const Color& color)
{
    DrawPool* pool = getCurrentPool();
    if (!pool)
        return;
    // Only the coordinates are required. The texture may be null, which add accepts, and the
    // default method's rectangles stay empty because the geometry comes from the buffer.
    if (!coords || coords->isEmpty()) {
        pool->resetOnlyOnceParameters();
        return;
    }
    pool->add(color, texture, DrawPool::DrawMethod(), coords);
}

void DrawPoolManager::addFilledRect(const Rect& dest, const Color& color)
{
    DrawPool* pool = getCurrentPool();
    if (!pool)
        return;
    if (!dest.isValid()) {
        pool->resetOnlyOnceParameters();
        return;
    }
    pool->add(color, nullptr, rectMethod(DrawPool::DrawMethodType::RECT, dest, Rect()));
}

void DrawPoolManager::addFilledTriangle(const Point& a, const Point& b, const Point& c, const Color& color)
{
    DrawPool* pool = getCurrentPool();
    if (!pool)
        return;
    // Two equal corners leave a triangle without area, so it is skipped like an invalid rectangle.
    if (a == b || a == c || b == c) {
        pool->resetOnlyOnceParameters();
        return;
    }
    DrawPool::DrawMethod method;
    method.type = DrawPool::DrawMethodType::TRIANGLE;
    method.a = a;
    method.b = b;
    method.c = c;
    pool->add(color, nullptr, method);
}

void DrawPoolManager::addBoundingRect(const Rect& dest, const Color& color, uint16_t innerLineWidth)
{
    DrawPool* pool = getCurrentPool();
    if (!pool)
        return;
    // A line width of 0 would show nothing. The width travels in the method's intValue, as there
    // is no separate field for it.
    if (!dest.isValid() || innerLineWidth == 0) {
        pool->resetOnlyOnceParameters();
        return;
    }
    DrawPool::DrawMethod method;
    method.type = DrawPool::DrawMethodType::BOUNDING_RECT;
    method.dest = dest;
    method.intValue = innerLineWidth;
    pool->add(color, nullptr, method);
}

void DrawPoolManager::addAction(DrawPool::Action action)
{
    if (DrawPool* pool = getCurrentPool())
        pool->addAction(std::move(action));
}

void DrawPoolManager::setOpacity(float opacity, bool onlyOnce)
{
    if (DrawPool* pool = getCurrentPool())
        pool->setOpacity(opacity, onlyOnce);
}

void DrawPoolManager::setClipRect(const Rect& clipRect, bool onlyOnce)
{
    if (DrawPool* pool = getCurrentPool())
        pool->setClipRect(clipRect, onlyOnce);
}

void DrawPoolManager::setCompositionMode(uint32_t mode, bool onlyOnce)
{
    if (DrawPool* pool = getCurrentPool())
        pool->setCompositionMode(mode, onlyOnce);
}

void DrawPoolManager::setBlendEquation(uint32_t equation, bool onlyOnce)
{
    if (DrawPool* pool = getCurrentPool())
        pool->setBlendEquation(equation, onlyOnce);
}

void DrawPoolManager::setShaderProgram(const PainterShaderProgramPtr& program, bool onlyOnce, DrawPool::Action action)
{
    if (DrawPool* pool = getCurrentPool())
        pool->setShaderProgram(program, onlyOnce, std::move(action));
}

void DrawPoolManager::resetOpacity()
{
    if (DrawPool* pool = getCurrentPool())
        pool->resetOpacity();
}

void DrawPoolManager::resetClipRect()
{
    if (DrawPool* pool = getCurrentPool())
        pool->resetClipRect();
}

void DrawPoolManager::resetCompositionMode()
{
    if (DrawPool* pool = getCurrentPool())
        pool->resetCompositionMode();
}

void DrawPoolManager::resetBlendEquation()
{
    if (DrawPool* pool = getCurrentPool())
        pool->resetBlendEquation();
}

void DrawPoolManager::resetShaderProgram()
{
    if (DrawPool* pool = getCurrentPool())
        pool->resetShaderProgram();
}

// Without a current pool this gives 1.0, the same value a fresh pool state starts with;
// getClipRect likewise falls back to an empty rectangle.
float DrawPoolManager::getOpacity() const
{
    const DrawPool* pool = getCurrentPool();
    return pool ? pool->getCurrentState().opacity : 1.0f;
}

Rect DrawPoolManager::getClipRect() const
{
    const DrawPool* pool = getCurrentPool();
    return pool ? pool->getCurrentState().clipRect : Rect();
}

void DrawPoolManager::setDrawOrder(DrawOrder order)
{
    if (DrawPool* pool = getCurrentPool())
        pool->setDrawOrder(order);
}

void DrawPoolManager::resetDrawOrder()
{
    if (DrawPool* pool = getCurrentPool())
        pool->resetDrawOrder();
}

void DrawPoolManager::pushTransformMatrix()
{
    if (DrawPool* pool = getCurrentPool())
        pool->pushTransformMatrix();
}

void DrawPoolManager::popTransformMatrix()
{
    if (DrawPool* pool = getCurrentPool())
        pool->popTransformMatrix();
}

void DrawPoolManager::scale(float factor)
{
    if (DrawPool* pool = getCurrentPool())
        pool->scale(factor);
}

void DrawPoolManager::translate(const Point& p)
{
    if (DrawPool* pool = getCurrentPool())
        pool->translate(p);
}

void DrawPoolManager::rotate(const Point& center, float angle)
{
    if (DrawPool* pool = getCurrentPool())
        pool->rotate(center, angle);
}

// False also when the thread has no pool. The matching releaseFrameBuffer may still be called
// then, since it does nothing without a pool.
bool DrawPoolManager::bindFrameBuffer(const Size& size, const Color& color)
{
    DrawPool* pool = getCurrentPool();
    return pool && pool->bindFrameBuffer(size, color);
}

void DrawPoolManager::releaseFrameBuffer(const Rect& dest, uint8_t flip)
{
    if (DrawPool* pool = getCurrentPool())
        pool->releaseFrameBuffer(dest, flip);
}

void DrawPoolManager::flush()
{
    if (DrawPool* pool = getCurrentPool())
        pool->flush();
}

// Takes the pool by type, not from the thread's selection, so it works from threads that are not
// recording.
void DrawPoolManager::repaint(DrawPoolType type)
{
    if (DrawPool* pool = get(type))
        pool->repaint();
}

// Main thread only. Reaches just the map and foreground pools, the two configured with a frame
// buffer.
void DrawPoolManager::resize(const Size& size)
{
    for (const auto& pool : m_pools)
        if (pool && pool->hasFrameBuffer())
            pool->resize(size);
}

// With no atlases the result is "map=disabled | fg=disabled". The fg part describes the atlas
// shared by all three foreground-atlas pools, not the foreground pool's share of it.
std::string DrawPoolManager::getStats() const
{
    const auto statsOf = [this](DrawPoolType type) -> std::string {
        const DrawPool* pool = get(type);
        return pool && pool->getAtlas() ? pool->getAtlas()->getStats() : std::string("disabled");
    };
    return "map=" + statsOf(DrawPoolType::MAP) + " | fg=" + statsOf(DrawPoolType::FOREGROUND);
}
