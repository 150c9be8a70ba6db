// Recording, batching, frame-buffer actions, the frame change test, the hand-over and the replay of one
// draw pool.
#include "graphics/drawpool.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <iterator>
#include <type_traits>
#include <utility>

#include "core/clock.h"
#include "core/hash.h"
#include "core/logger.h"
#include "graphics/painter.h"

namespace stdext {

// Records draws on the preparing thread, merges those with equal state into shared coordinate
// buffers, and replays them on the main thread. A frame starts with resetForFrame(); the setters
// then shape the current state, and add() hashes that state to pick an object and the content to
// tell whether the picture changed. frameChanged() answers that question, after which handOver()
// publishes the frame or discardFrame() drops it. takeFrame() fetches a published frame and
// replay() applies each object's stored state to the painter. Coordinate buffers go back to a free
// list that has no lock, so frames are released on the preparing thread.
uint64_t hashPoint(int x, int y)
{
    constexpr uint32_t kPointFactor = 76963;
    constexpr uint64_t kPointSalt = 0x1E8537;
    constexpr uint64_t kPointMix = 54059;
    // The product is taken in 32 unsigned bits, where wrapping is defined, and then sign-extended:
    // x = -1 gives -76963 as a 64-bit pattern. Only X goes through the salt and the second factor,
    // so (1, 2) and (2, 1) differ.
    const auto X = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(x) * kPointFactor)));
    const auto Y = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(y) * kPointFactor)));
    return ((X ^ kPointSalt) * kPointMix) ^ Y;
}

uint64_t hashRect(const Rect& rect)
{
    uint64_t hash = hashPoint(rect.left(), rect.top());
    hash_union(hash, hashPoint(rect.width(), rect.height()));
    return hash;
}

} // namespace stdext

namespace {

// Two triangles of three corners with two floats each.
constexpr std::size_t kRectFloats = 12;
constexpr uint8_t kPendingTextureMark = 1;
constexpr uint8_t kOutfitColorMark = 2;
constexpr uint32_t kMultiplyComposition = 1;

// Shared by all pools. While it is null, execute() draws the stored colour unchanged.
std::atomic<DrawPool::OutfitColorResolver> s_outfitColorResolver{nullptr};

uint64_t hashCorner(const Point& p)
{
    constexpr uint32_t kCornerOffset = 105;
    constexpr uint32_t kCornerFactor = 15;
    // Corner (2, 3) gives (2 + 105) * 15 + 3 = 1608. The unsigned arithmetic lets negative or very
    // large coordinates wrap without signed overflow.
    const auto v = static_cast<int32_t>((static_cast<uint32_t>(p.x) + kCornerOffset) * kCornerFactor + static_cast<uint32_t>(p.y));
    return static_cast<uint64_t>(static_cast<int64_t>(v));
}

// A cheap mix over the bit patterns of prepared coordinates (text, widget images), so that prepared
// draws that moved or changed do not look like the previous frame.
uint64_t hashFloats(const VertexArray& array)
{
    // Starting from the count separates arrays of different length and gives an empty array a
    // defined hash.
    uint64_t hash = stdext::hashValue(static_cast<uint64_t>(array.floatCount()));
    const float* f = array.vertices();
    for (std::size_t i = 0, n = array.floatCount(); i < n; ++i)
        hash = (hash ^ std::bit_cast<uint32_t>(f[i])) * stdext::kFnvPrime;
    return hash;
}

// Sets one state field; with onlyOnce, the value it had is kept (the first time only) so that
// resetOnlyOnceParameters() can put it back after the next draw.
template<typename T>
void setStateField(T& field, const std::type_identity_t<T>& value, bool onlyOnce, uint32_t& onlyOnceFlags,
                   uint32_t flag, T& saved)
{
    // The flag guards the first saved value: opacity 1.0 set once to 0.5 and again to 0.3 before a
    // draw still goes back to 1.0, not to 0.5.
    if (onlyOnce && !(onlyOnceFlags & flag)) {
        onlyOnceFlags |= flag;
        saved = field;
    }
    field = value;
}

} // namespace

// Returns a finished object's buffer to the pool's free list while the pool is enabled.
struct DrawPool::FreeBufferDeleter
{
    // Not owned. The deleter reads the pool, so the pool must outlive every buffer it hands out.
    DrawPool* pool;
    void operator()(CoordsBuffer* buffer) const
    {
        if (!pool->isEnabled()) {
            delete buffer;
            return;
        }
        // Emptied before it is pooled, because getCoordsBuffer() hands it out again as it is.
        buffer->clear();
        // Growing the free list can throw, and a deleter must not, so the buffer is then freed
        // instead of kept.
        try {
            pool->m_freeCoordsBuffers.emplace_back(buffer);
        } catch (...) {
            delete buffer;
        }
    }
};

DrawPool::DrawPool(DrawPoolType type) : m_type(type), m_lastRepaint(g_clock.millis()) {}

DrawPool::~DrawPool()
{
    // Buffers coming back from the lists below are freed, not pooled.
    m_enabled.store(false, std::memory_order_relaxed);
    // The map holds bare pointers into the objects' buffers, so it goes first. The lists are
    // emptied here, while the members that the deleter uses still exist.
    m_groupingMap.clear();
    for (auto& list : m_objects)
        list.clear();
    m_flushed.clear();
    m_ready.clear();
    m_drawing.clear();
}

CoordsBufferPtr DrawPool::getCoordsBuffer()
{
    std::unique_ptr<CoordsBuffer> buffer;
    if (!m_freeCoordsBuffers.empty()) {
        buffer = std::move(m_freeCoordsBuffers.back());
        m_freeCoordsBuffers.pop_back();
    } else {
        buffer = std::make_unique<CoordsBuffer>();
    }
    // Ownership passes to the shared pointer. If its control block can't be allocated, the
    // standard has it run the deleter, so the buffer is not lost.
    return CoordsBufferPtr(buffer.release(), FreeBufferDeleter{this});
}

// Draws with equal hashes end up in one object and are drawn with that object's state, so a state
// field that affects drawing has to be mixed in here. Fields at their default add nothing, which
// keeps the plain white, untransformed draw cheap.
uint64_t DrawPool::computeStateHash(const Color& color, const Texture* texture) const
{
    const PoolState& state = getCurrentState();
    uint64_t hash = 0;
    // The depth is below zero outside a frame buffer. Inside one, the bind counter keeps equal
    // states of different binds apart: two binds in a frame count 1 and 2, so grouping can't move
    // a draw of the second into the first.
    if (m_frameBufferDepth >= 0)
        hash = stdext::hashValue(m_bindCounter) + stdext::kHashCombineConstant;
    if (state.blendEquation != GL_FUNC_ADD)
        stdext::hash_combine(hash, state.blendEquation);
    if (state.compositionMode != 0)
        stdext::hash_combine(hash, state.compositionMode);
    if (state.outfitColor)
        stdext::hash_combine(hash, kOutfitColorMark);
    if (state.opacity < 1.0f)
        stdext::hash_combine(hash, state.opacity);
    if (state.clipRect.isValid())
        stdext::hash_union(hash, stdext::hashRect(state.clipRect));
    if (state.shaderProgram) {
        stdext::hash_union(hash, state.shaderProgram->getHash());
        // Two draws with the same program but different actions must not merge, since the action
        // runs once per object. Its serial number stands in for the function, which can't be
        // compared.
        if (state.action)
            stdext::hash_combine(hash, state.actionId);
    }
    if (state.transformMatrix.getHash() != kIdentityMatrix3Hash)
        stdext::hash_union(hash, state.transformMatrix.getHash());
    if (color.rgba() != Color::white.rgba())
        stdext::hash_union(hash, color.rgba());
    if (texture) {
        stdext::hash_union(hash, texture->getHash());
        // A texture without GL name hashes its unique id, which may equal another texture's GL name:
        // the two must never share an object.
        if (texture->getId() == 0)
            stdext::hash_combine(hash, kPendingTextureMark);
    }
    return hash;
}

// Extends the state hash with the geometry, so the same rectangle in another colour counts as a
// change. The result feeds the duplicate test and the frame hash; batching uses the state hash
// alone.
uint64_t DrawPool::computeObjectHash(uint64_t stateHash, const DrawMethod& method, const CoordsBufferPtr& coords) const
{
    uint64_t hash = stateHash;
    switch (method.type) {
        case DrawMethodType::TRIANGLE:
            stdext::hash_union(hash, hashCorner(method.a));
            stdext::hash_union(hash, hashCorner(method.b));
            stdext::hash_union(hash, hashCorner(method.c));
            break;
        case DrawMethodType::BOUNDING_RECT:
            stdext::hash_union(hash, stdext::hashRect(method.dest));
            // The border width changes the picture without changing the rectangle.
            stdext::hash_combine(hash, method.intValue);
            break;
        default:
            if (method.dest.isValid())
                stdext::hash_union(hash, stdext::hashRect(method.dest));
            if (method.src.isValid())
                stdext::hash_union(hash, stdext::hashRect(method.src));
            break;
    }
    if (coords) {
        stdext::hash_union(hash, hashFloats(coords->getVertexArray()));
        stdext::hash_union(hash, hashFloats(coords->getTextureCoordArray()));
    }
    return hash;
}

// Resolves the atlas placement, hashes the state, drops a repeated draw, then appends the
// coordinates to the last object, to a grouped one or to a new one. Each way out ends the one-time
// parameters, so a skipped draw uses them up too and they can't leak into the next.
void DrawPool::add(const Color& color, const TexturePtr& texture, const DrawMethod& inMethod,
                   const CoordsBufferPtr& coordsBuffer)
{
    const DrawMethod* method = &inMethod;
    DrawMethod shifted;
    const Texture* effectiveTexture = texture.get();
    const Texture* layer = nullptr;

    if (texture) {
        // A textured draw with neither a source rectangle nor prepared coordinates has nothing to
        // sample.
        if (!inMethod.src.isValid() && (!coordsBuffer || coordsBuffer->isEmpty())) {
            resetOnlyOnceParameters();
            return;
        }
        DrawPoolAtlas::Placement placement;
        if (m_atlas && m_atlas->getReadyPlacement(*texture, placement) && placement.layerTexture) {
            // Hashing the layer in place of the texture lets draws of different textures on one
            // layer share an object.
            layer = placement.layerTexture;
            effectiveTexture = layer;
            if (inMethod.src.isValid()) {
                // The caller's method is const, so a copy is moved: a source at (0, 0) placed at
                // offset (64, 32) then samples from (64, 32).
                shifted = inMethod;
                shifted.src.translate(placement.offset);
                method = &shifted;
            }
        }
    }

    const uint64_t stateHash = computeStateHash(color, effectiveTexture);
    // Stored before newObject() copies the state, because the batching tests here and in join()
    // compare this field.
    getCurrentState().hash = stateHash;

    if (m_frameBuffered) {
        const uint64_t objectHash = computeObjectHash(stateHash, *method, coordsBuffer);
        // Only the draw marked last is compared: A, A keeps one, while A, B, A keeps all three.
        // Prepared coordinates are exempt and are added even when repeated.
        if (!coordsBuffer && objectHash == m_objectHashes.lastMarked) {
            resetOnlyOnceParameters();
            return;
        }
        markObjectHash(objectHash);
    }

    DrawObjectList& list = m_objects[static_cast<std::size_t>(m_drawOrder)];
    CoordsBuffer* target = nullptr;
    // Actions have no coordinates, so a bind or release at the end of the list stops later draws
    // from joining what came before it.
    if (!list.empty() && list.back().coords && list.back().state.hash == stateHash) {
        target = list.back().coords.get();
    } else if (m_grouping) {
        // Grouping merges equal states across the frame, but never across draw-order lists.
        uint64_t key = stateHash;
        stdext::hash_combine(key, static_cast<uint8_t>(m_drawOrder));
        auto [it, inserted] = m_groupingMap.try_emplace(key, nullptr);
        // The map keeps the bare buffer pointer rather than the object, since the list may move
        // its objects as it grows while the buffer stays where it is.
        if (!it->second)
            it->second = newObject(list, color, texture, layer).coords.get();
        target = it->second;
    } else {
        target = newObject(list, color, texture, layer).coords.get();
    }

    addCoords(*target, *method, coordsBuffer);
    resetOnlyOnceParameters();
}

// Appends an object with a copy of the current state and gives it one of three texture forms: a GL
// name, a shared texture, or neither for an untextured draw.
DrawPool::DrawObject& DrawPool::newObject(DrawObjectList& list, const Color& color, const TexturePtr& texture,
                                          const Texture* layer)
{
    DrawObject& object = list.emplace_back(DrawObject{nullptr, getCoordsBuffer(), getCurrentState()});
    PoolState& state = object.state;
    if (state.color.rgba() != color.rgba())
        state.color = color;
    state.texture.reset();
    state.textureId = 0;
    state.textureMatrixId = 0;
    if (layer) {
        state.textureId = layer->getId();
        state.textureMatrixId = layer->getTextureMatrixIndex();
    } else if (texture) {
        // A name is enough when the texture already exists and no atlas would take it. Otherwise
        // the object holds the texture itself, because execute() may still have to create it or
        // offer it to the atlas.
        const bool byName = texture->getId() != 0 && texture->canCacheInAtlas() && (!m_atlas || !m_atlas->canAdd(*texture));
        if (byName) {
            state.textureId = texture->getId();
            state.textureMatrixId = texture->getTextureMatrixIndex();
        } else {
            state.texture = texture;
        }
    }
    return object;
}

void DrawPool::addCoords(CoordsBuffer& target, const DrawMethod& method, const CoordsBufferPtr& coords)
{
    // Prepared coordinates replace the method's geometry altogether.
    if (coords) {
        target.append(*coords);
        return;
    }
    VertexArray& vertices = target.getVertexArray();
    VertexArray& texCoords = target.getTextureCoordArray();
    const Rect& d = method.dest;
    switch (method.type) {
        case DrawMethodType::RECT:
            vertices.addRect(d);
            if (method.src.isValid())
                texCoords.addRect(method.src);
            break;
        case DrawMethodType::TRIANGLE:
            vertices.addVertex(static_cast<float>(method.a.x), static_cast<float>(method.a.y));
            vertices.addVertex(static_cast<float>(method.b.x), static_cast<float>(method.b.y));
            vertices.addVertex(static_cast<float>(method.c.x), static_cast<float>(method.c.y));
            break;
        case DrawMethodType::REPEATED_RECT:
            target.addRepeatedRects(d, method.src);
            break;
        case DrawMethodType::BOUNDING_RECT: {
            const int w = method.intValue;
            // Each strip takes one corner and stops short of the next, so no pixel is covered
            // twice and a translucent border stays even. For 0..9 on both axes and width 2, the
            // top covers x 0..7, the right y 0..7, the bottom x 2..9 and the left y 2..9.
            vertices.addRect(Rect::fromCoords(d.left(), d.top(), d.right() - w, d.top() + w - 1));
            vertices.addRect(Rect::fromCoords(d.right() - w + 1, d.top(), d.right(), d.bottom() - w));
            vertices.addRect(Rect::fromCoords(d.left() + w, d.bottom() - w + 1, d.right(), d.bottom()));
            vertices.addRect(Rect::fromCoords(d.left(), d.top() + w, d.left() + w - 1, d.bottom()));
            break;
        }
        case DrawMethodType::UPSIDEDOWN_RECT: {
            const auto left = static_cast<float>(d.left());
            const auto top = static_cast<float>(d.top());
            // right() and bottom() are the last pixels inside, so one is added to reach the outer
            // edge.
            const auto right = static_cast<float>(d.right() + 1);
            const auto bottom = static_cast<float>(d.bottom() + 1);
            const float flipped[kRectFloats] = {left, bottom, right, bottom, left, top, left, top, right, bottom, right, top};
            vertices.append(flipped, kRectFloats);
            texCoords.addRect(method.src);
            break;
        }
    }
}

void DrawPool::addAction(Action action)
{
    // Ignores the current draw order, unlike the draws and the frame-buffer actions. Nothing is
    // added to the frame hash either, so frameChanged() does not notice a different action.
    const DrawOrder order = m_type == DrawPoolType::MAP ? DrawOrder::THIRD : DrawOrder::FIRST;
    m_objects[static_cast<std::size_t>(order)].push_back(DrawObject{std::move(action), nullptr, PoolState{}});
}

bool DrawPool::bindFrameBuffer(const Size& size, const Color&)
{
    // Once a bind is refused, those nested in it are refused as well and counted, so that
    // releaseFrameBuffer() can pair each release with its bind. The first of them logs the error.
    // One stack entry belongs to the outer state, which leaves one level fewer for binds.
    if (m_refusedBinds > 0 || m_stateIndex + 1u >= kStateStackSize) {
        if (m_refusedBinds++ == 0)
            g_logger.error("draw pool frame buffers nested deeper than {} levels are not drawn", kStateStackSize - 1);
        return false;
    }
    ++m_frameBufferDepth;
    ++m_bindCounter;
    ++m_stateIndex;
    // The new level starts from defaults, so the outer opacity, clip and transform don't apply
    // inside the buffer.
    m_states[m_stateIndex] = PoolState{};

    // Copied for the action, which runs at replay, when the member has long since moved on.
    const int8_t depth = m_frameBufferDepth;
    // The bind goes into the list its draws go into, so that it encloses them whatever the draw order.
    m_objects[static_cast<std::size_t>(m_drawOrder)].push_back(DrawObject{[this, size, depth] {
        PoolState{}.execute(this);
        const FrameBufferPtr& frameBuffer = getFrameBuffer(static_cast<std::size_t>(depth));
        frameBuffer->resize(size);
        frameBuffer->bind();
    }, nullptr, PoolState{}});
    return true;
}

void DrawPool::releaseFrameBuffer(const Rect& dest, uint8_t flip)
{
    // Refused binds are the innermost ones, so their releases come first.
    if (m_refusedBinds > 0) {
        --m_refusedBinds;
        return;
    }
    if (m_frameBufferDepth < 0 || m_stateIndex == 0)
        return;
    // The state is popped before the release is queued, so the buffer is drawn with the outer
    // state and not with the one used inside it.
    --m_stateIndex;
    queueFrameBufferRelease(dest, flip, m_frameBufferDepth);
    // Moving the buffer on screen changes the picture even when its content is the same.
    if (m_frameBuffered && !dest.isNull())
        markObjectHash(stdext::hashRect(dest));
    --m_frameBufferDepth;
}

void DrawPool::queueFrameBufferRelease(const Rect& dest, uint8_t flip, int8_t depth)
{
    // The outer state is copied now and applied at replay, after the buffer is released and before
    // its whole area is drawn into dest.
    m_objects[static_cast<std::size_t>(m_drawOrder)].push_back(
        DrawObject{[this, dest, flip, depth, state = getCurrentState()] {
                       const FrameBufferPtr& frameBuffer = getFrameBuffer(static_cast<std::size_t>(depth));
                       frameBuffer->release();
                       state.execute(this);
                       const Size size = frameBuffer->getSize();
                       frameBuffer->prepare(dest, Rect(0, 0, size.width(), size.height()), Color::alpha, flip);
                       frameBuffer->draw();
                   },
                   nullptr, PoolState{}});
}

// Buffers are made on demand, one per nesting depth. Two binds in a row both use index 0, since
// the first is drawn before the second begins; a nested bind uses index 1.
const FrameBufferPtr& DrawPool::getFrameBuffer(std::size_t index)
{
    while (m_frameBuffers.size() <= index) {
        FrameBufferPtr frameBuffer = FrameBuffer::create();
        frameBuffer->setSmooth(false);
        m_frameBuffers.push_back(std::move(frameBuffer));
    }
    return m_frameBuffers[index];
}

// Moves the objects of one list behind those of another, keeping their order, and leaves the
// source empty.
void DrawPool::join(DrawObjectList& to, DrawObjectList& from)
{
    if (from.empty())
        return;
    std::size_t first = 0;
    // Equal states that meet at the seam become one draw. The first object's coordinates are then
    // already taken over, so the move below starts at the second.
    if (!to.empty() && to.back().coords && from.front().coords && to.back().state.hash == from.front().state.hash) {
        to.back().coords->append(*from.front().coords);
        first = 1;
    }
    // Swapping saves moving the objects, and it happens only when it also brings the larger
    // storage. The target is empty here, so nothing was merged at the seam.
    if (to.empty() && to.capacity() < from.capacity()) {
        to.swap(from);
    } else {
        to.insert(to.end(), std::make_move_iterator(from.begin() + static_cast<std::ptrdiff_t>(first)),
                  std::make_move_iterator(from.end()));
    }
    from.clear();
}

void DrawPool::flush()
{
    // join() can merge a buffer away and recycle it, so the pointers in the map must not survive
    // it.
    m_groupingMap.clear();
    // Whatever is recorded after a flush lies above everything before it, whatever its draw order.
    for (auto& list : m_objects)
        join(m_flushed, list);
}

void DrawPool::setFrameBuffered(bool frameBuffered, const FrameBufferSetup& setup)
{
    m_frameBuffered = frameBuffered;
    // Read when createFrameBuffer() runs, so it has to be set before the first resize() to shape
    // that buffer.
    m_frameBufferSetup = setup;
}

void DrawPool::createFrameBuffer()
{
    m_framebuffer = FrameBuffer::create();
    m_framebuffer->setAutoResetState(true);
    m_framebuffer->setAlphaWriting(m_frameBufferSetup.alphaWriting);
    m_framebuffer->disableBlend(m_frameBufferSetup.disableBlend);
}

void DrawPool::resize(const Size& size)
{
    if (!m_framebuffer)
        createFrameBuffer();
    if (size.width() < 0 || size.height() < 0 || !m_framebuffer->resize(size))
        return;
    const Rect whole(0, 0, size.width(), size.height());
    m_framebuffer->setClearColor(Color::alpha);
    m_framebuffer->prepare(whole, whole, Color::alpha);
    // The recorded draws may hash the same as before, so the next frame has to be forced through.
    repaint();
}

void DrawPool::repaint()
{
    // Ageing the timestamp makes a timed refresh due early, and the flag makes the next
    // frameChanged() true even when no refresh delay is set.
    m_lastRepaint.fetch_sub(kForcedRepaintAge, std::memory_order_relaxed);
    m_forceHandOver.store(true, std::memory_order_release);
}

uint16_t DrawPool::getEffectiveRefreshDelay() const
{
    // Zero means no timed refresh, so the smaller non-zero delay wins: 1000 and 16 give 16, 10 and
    // 16 give 10, 0 and 16 give 16.
    if (m_temporaryRefreshDelay != 0 && (m_refreshDelay == 0 || m_temporaryRefreshDelay < m_refreshDelay))
        return m_temporaryRefreshDelay;
    return m_refreshDelay;
}

bool DrawPool::canRepaint() const
{
    // A frame still waiting to be taken holds back the next one.
    if (!isEnabled() || hasNewFrame())
        return false;
    const uint16_t delay = getEffectiveRefreshDelay();
    if (delay == 0)
        return false;
    return g_clock.millis() - getLastRepaintTime() >= delay;
}

bool DrawPool::markObjectHash(uint64_t hash)
{
    if (hash == m_objectHashes.lastMarked)
        return false;
    m_objectHashes.lastMarked = hash;
    stdext::hash_union(m_objectHashes.current, hash);
    return true;
}

void DrawPool::clearObjectHashes()
{
    // Meant to run once per frame: a second call would copy the zeroed hash, and the next frame
    // with draws would look changed.
    m_objectHashes.previous = m_objectHashes.current;
    m_objectHashes.current = 0;
    m_objectHashes.lastMarked = 0;
}

void DrawPool::resetForFrame()
{
    m_groupingMap.clear();
    clearObjectHashes();
    getCurrentState() = PoolState{};
    // The counters restart so that an unchanged frame gives its binds and actions the same
    // numbers, and thus the same hashes, as the frame before.
    m_bindCounter = 0;
    m_actionSerial = 0;
    m_temporaryRefreshDelay = 0;
    // Must match the identity matrix just set, or scale() with last frame's factor would return
    // early and leave the frame unscaled.
    m_transformScale = 1.0f;
}

void DrawPool::resetOnlyOnceParameters()
{
    if (m_onlyOnceFlags == 0)
        return;
    PoolState& state = getCurrentState();
    if (m_onlyOnceFlags & ONLY_ONCE_OPACITY)
        state.opacity = m_onlyOnce.opacity;
    if (m_onlyOnceFlags & ONLY_ONCE_BLEND_EQUATION)
        state.blendEquation = m_onlyOnce.blendEquation;
    if (m_onlyOnceFlags & ONLY_ONCE_CLIP_RECT)
        state.clipRect = m_onlyOnce.clipRect;
    if (m_onlyOnceFlags & ONLY_ONCE_COMPOSITION_MODE)
        state.compositionMode = m_onlyOnce.compositionMode;
    if (m_onlyOnceFlags & ONLY_ONCE_SHADER) {
        // Program, action and id were saved under one flag and go back together. The saved copies
        // are then emptied so that they keep nothing alive.
        state.shaderProgram = std::move(m_onlyOnce.shaderProgram);
        state.action = std::move(m_onlyOnce.action);
        state.actionId = m_onlyOnce.actionId;
        m_onlyOnce.shaderProgram.reset();
        m_onlyOnce.action = nullptr;
    }
    m_onlyOnceFlags = 0;
}

void DrawPool::setOpacity(float opacity, bool onlyOnce)
{
    setStateField(getCurrentState().opacity, opacity, onlyOnce, m_onlyOnceFlags, ONLY_ONCE_OPACITY,
                  m_onlyOnce.opacity);
}

void DrawPool::setClipRect(const Rect& clipRect, bool onlyOnce)
{
    setStateField(getCurrentState().clipRect, clipRect, onlyOnce, m_onlyOnceFlags, ONLY_ONCE_CLIP_RECT,
                  m_onlyOnce.clipRect);
}

void DrawPool::setCompositionMode(uint32_t mode, bool onlyOnce)
{
    setStateField(getCurrentState().compositionMode, mode, onlyOnce, m_onlyOnceFlags, ONLY_ONCE_COMPOSITION_MODE,
                  m_onlyOnce.compositionMode);
}

void DrawPool::setBlendEquation(uint32_t equation, bool onlyOnce)
{
    setStateField(getCurrentState().blendEquation, equation, onlyOnce, m_onlyOnceFlags, ONLY_ONCE_BLEND_EQUATION,
                  m_onlyOnce.blendEquation);
}

void DrawPool::setShaderProgram(const PainterShaderProgramPtr& program, bool onlyOnce, Action action)
{
    PoolState& state = getCurrentState();
    // A silhouette drawn with the replace-colour program keeps it; only clearing the program ends it.
    if (program && state.shaderProgram && g_painter && state.shaderProgram == g_painter->getReplaceColorShader())
        return;
    if (onlyOnce && !(m_onlyOnceFlags & ONLY_ONCE_SHADER)) {
        m_onlyOnceFlags |= ONLY_ONCE_SHADER;
        m_onlyOnce.shaderProgram = state.shaderProgram;
        m_onlyOnce.action = state.action;
        m_onlyOnce.actionId = state.actionId;
    }
    if (!program) {
        state.shaderProgram.reset();
        state.action = nullptr;
        state.actionId = 0;
        return;
    }
    // Drawing with a program asks for timed refreshes, as its output can change while the hashes
    // stay equal. The request lasts until resetForFrame(), even if the program was set for one
    // draw.
    m_temporaryRefreshDelay = kShaderRefreshDelay;
    state.shaderProgram = program;
    state.action = std::move(action);
    // Each call with an action takes a new number, so draws from two such calls never share an
    // object.
    state.actionId = state.action ? ++m_actionSerial : 0;
}

void DrawPool::translate(float x, float y)
{
    PoolState& state = getCurrentState();
    // The offset sits in the bottom row, so points are row vectors and the new step applies after
    // the transforms already there.
    state.transformMatrix = state.transformMatrix * Matrix3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, x, y, 1.0f);
}

void DrawPool::scale(float factor)
{
    if (factor == m_transformScale)
        return;
    m_transformScale = factor;
    // Replaces the matrix instead of multiplying it, so a scale has to come before the
    // translations and rotations it is combined with.
    getCurrentState().transformMatrix = Matrix3(factor, 0.0f, 0.0f, 0.0f, factor, 0.0f, 0.0f, 0.0f, 1.0f);
}

void DrawPool::rotate(const Point& center, float angle)
{
    // Moves the centre to the origin, rotates and moves it back. A quarter turn about (10, 10)
    // takes (12, 10) to (2, 0), then (0, 2), then (10, 12).
    translate(static_cast<float>(-center.x), static_cast<float>(-center.y));
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    PoolState& state = getCurrentState();
    state.transformMatrix = state.transformMatrix * Matrix3(c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f);
    translate(center);
}

void DrawPool::pushTransformMatrix()
{
    m_transformStack.push_back(getCurrentState().transformMatrix);
}

void DrawPool::popTransformMatrix()
{
    if (m_transformStack.empty())
        return;
    getCurrentState().transformMatrix = m_transformStack.back();
    m_transformStack.pop_back();
}

bool DrawPool::frameChanged()
{
    // Reading the flag clears it, so a forced repaint counts for one call, and a caller that drops
    // the frame after a true result loses the request.
    if (m_forceHandOver.exchange(false, std::memory_order_acq_rel))
        return true;
    if (m_objectHashes.current != m_objectHashes.previous)
        return true;
    const uint16_t delay = getEffectiveRefreshDelay();
    return delay != 0 && g_clock.millis() - getLastRepaintTime() >= delay;
}

void DrawPool::discardFrame()
{
    // The frames already handed over stay untouched, so the main thread can go on drawing the last
    // one.
    m_groupingMap.clear();
    for (auto& list : m_objects)
        list.clear();
    m_flushed.clear();
}

void DrawPool::handOver()
{
    m_groupingMap.clear();
    // The frame is built outside the lock; the lock only guards the exchange with the ready list.
    DrawObjectList frame;
    // Flushed draws come first, then the lists in index order, which makes later draw orders lie
    // on top.
    frame.swap(m_flushed);
    for (auto& list : m_objects)
        join(frame, list);

    setLastRepaintTime(g_clock.millis());
    m_handOverLock.lock();
    frame.swap(m_ready);
    m_hasFrame.store(true, std::memory_order_release);
    m_handOverLock.unlock();

    // `frame` now holds the frame the main thread dropped (or never took); its buffers return to the
    // free list here, on the preparing thread, and its storage is kept for the next frame.
    frame.clear();
    if (m_flushed.capacity() < frame.capacity())
        m_flushed.swap(frame);
}

bool DrawPool::takeFrame()
{
    // Without a new frame m_drawing stays as it is, and replay() can draw the same frame again.
    if (!m_hasFrame.load(std::memory_order_acquire))
        return false;
    m_handOverLock.lock();
    // The swap parks the old drawn frame in the ready slot instead of destroying it here. The next
    // handOver() takes it out and frees its buffers on the preparing thread, where the free list
    // is used.
    m_ready.swap(m_drawing);
    m_hasFrame.store(false, std::memory_order_release);
    m_handOverLock.unlock();
    return true;
}

std::size_t DrawPool::replay()
{
    std::size_t draws = 0;
    // Reads the frame without using it up. The count covers coordinate draws, not actions.
    for (const DrawObject& object : m_drawing) {
        if (object.coords) {
            object.state.execute(this);
            g_painter->drawCoords(*object.coords, Painter::Triangles);
            ++draws;
        } else if (object.action) {
            object.action();
        }
    }
    return draws;
}

void DrawPool::setOutfitColorResolver(OutfitColorResolver resolver)
{
    s_outfitColorResolver.store(resolver, std::memory_order_relaxed);
}

void DrawPool::PoolState::execute(DrawPool* pool) const
{
    Painter& painter = *g_painter;
    const OutfitColorResolver resolver = outfitColor ? s_outfitColorResolver.load(std::memory_order_relaxed) : nullptr;
    // For outfit colours the lowest byte of the colour is an index that is resolved at draw time,
    // so a changed palette shows without recording again.
    const Color drawColor = resolver ? resolver(static_cast<int>(color.rgba() & 0xFFu)) : color;
    if (painter.getColor().rgba() != drawColor.rgba())
        painter.setColor(drawColor);
    painter.setOpacity(opacity);
    // Outfit colours are always multiplied, whatever composition mode was recorded.
    painter.setCompositionMode(outfitColor ? kMultiplyComposition : compositionMode);
    painter.setBlendEquation(blendEquation);
    painter.setClipRect(clipRect);
    painter.setShaderProgram(shaderProgram);
    if (transformMatrix.getHash() != painter.getTransformMatrix().getHash())
        painter.setTransformMatrix(transformMatrix);
    // Runs once the program is set on the painter and before the texture is.
    if (action)
        action();

    if (!texture) {
        painter.setTexture(textureId, textureMatrixId);
        return;
    }
    if (texture->isEmpty())
        texture->create();
    painter.setTexture(texture);
    DrawPoolAtlas* atlas = pool ? pool->getAtlas().get() : nullptr;
    // This draw still uses the texture itself, since its coordinates were recorded for it. Later
    // calls of add() can find the atlas placement.
    if (atlas && texture->canCacheInAtlas() && !texture->getAtlasRegion(atlas->getType()))
        atlas->addTexture(texture);
}
