// One render layer's frame as a short list of batched draw objects: draws are reduced to a state plus
// coordinates, equal states share one object, and the finished frame is replayed on the main thread.
#pragma once

#include <GLES2/gl2.h>

#include <absl/container/flat_hash_map.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/color.h"
#include "core/matrix.h"
#include "core/point.h"
#include "core/rect.h"
#include "core/size.h"
#include "core/spinlock.h"
#include "graphics/coordsbuffer.h"
#include "graphics/drawpoolatlas.h"
#include "graphics/framebuffer.h"
#include "graphics/paintershaderprogram.h"
#include "graphics/texture.h"

enum class DrawPoolType : uint8_t
{
    MAP = 0,
    CREATURE_INFORMATION = 1,
    LIGHT = 2,
    FOREGROUND_MAP = 3,
    FOREGROUND = 4,
    LAST = 5, // no pool
};
inline constexpr std::size_t kDrawPoolCount = static_cast<std::size_t>(DrawPoolType::LAST);

// The order of the five draw-order lists inside a pool: lists replay in ascending order.
enum class DrawOrder : uint8_t
{
    FIRST = 0,
    SECOND = 1,
    THIRD = 2,
    FOURTH = 3,
    FIFTH = 4,
    LAST = 5,
};
inline constexpr std::size_t kDrawOrderCount = static_cast<std::size_t>(DrawOrder::LAST);

namespace stdext {
// Hash of an integer point: ((x * 76963) ^ 0x1E8537) * 54059 ^ (y * 76963), the products in 32-bit
// wrapping arithmetic, sign-extended.
uint64_t hashPoint(int x, int y);
// Position and size of a rectangle: rectangles of one corner but different sizes differ.
uint64_t hashRect(const Rect& rect);
} // namespace stdext

// Recorded by one preparing thread at a time (the thread whose DrawPoolManager::preDraw runs, or the
// logic thread through DrawPoolManager::select); replayed on the main thread. The two sides meet only
// at the hand-over, where a finished frame is exchanged under the pool's spin lock. Recording makes no
// GL call; resize, getFrameBuffer, the queued actions and the replay run on the main thread.
class DrawPool
{
public:
    using Action = std::function<void()>;

    static constexpr std::size_t kStateStackSize = 10;
    static constexpr std::size_t kDrawOrders = kDrawOrderCount;
    // The temporary refresh delay a frame that uses a shader program gets (its uniforms animate).
    static constexpr uint16_t kShaderRefreshDelay = 50;
    // How far into the past a forced repaint moves the last repaint time.
    static constexpr int64_t kForcedRepaintAge = 1000;

    enum class DrawMethodType : uint32_t
    {
        RECT = 0,
        TRIANGLE = 1,
        REPEATED_RECT = 2,
        BOUNDING_RECT = 3,
        UPSIDEDOWN_RECT = 4,
    };

    // What one draw call asks for.
    struct DrawMethod
    {
        DrawMethodType type = DrawMethodType::RECT;
        Rect dest;
        Rect src;
        Point a, b, c;
        uint16_t intValue = 0; // inner line width of a bounding rectangle
    };

    enum OnlyOnceFlag : uint32_t
    {
        ONLY_ONCE_OPACITY = 1,
        ONLY_ONCE_CLIP_RECT = 2,
        ONLY_ONCE_SHADER = 4,
        ONLY_ONCE_COMPOSITION_MODE = 8,
        ONLY_ONCE_BLEND_EQUATION = 0x10,
    };

    // The draw state: what the painter is set to before an object's coordinates are drawn.
    struct PoolState
    {
        Matrix3 transformMatrix;
        float opacity = 1.0f;
        uint32_t compositionMode = 0;
        uint32_t blendEquation = GL_FUNC_ADD;
        // Outfit-colour mode: the colour's packed value is an outfit colour index (the colour masks of
        // paper dolls); it is drawn in that index's colour, multiplied over what lies below.
        bool outfitColor = false;
        Rect clipRect;
        // Shared, so that a program dropped by its owner while a frame is waiting stays alive.
        PainterShaderProgramPtr shaderProgram;
        Action action;
        // Tells apart the actions of different shader settings, which carry their own uniforms: draws
        // under different actions never share an object.
        uint32_t actionId = 0;
        Color color = Color::white;
        TexturePtr texture;
        // A texture recorded by name only (atlas layers, long-lived cached textures).
        uint32_t textureId = 0;
        uint16_t textureMatrixId = 0;
        uint64_t hash = 0;

        // Main thread: applies the state to the painter, creating or packing its texture as needed.
        void execute(DrawPool* pool) const;
    };

    // An action object (action, no coordinates) runs on the main thread; an object with coordinates is
    // drawn with its state.
    // Turns an outfit colour index into its colour; the world model installs it (graphics knows no
    // outfits). Without one, outfit-colour draws keep their colour.
    using OutfitColorResolver = Color (*)(int index);
    static void setOutfitColorResolver(OutfitColorResolver resolver);

    struct DrawObject
    {
        Action action;
        CoordsBufferPtr coords;
        PoolState state;
    };
    using DrawObjectList = std::vector<DrawObject>;

    // How the pool frame buffer is set up when it is made.
    struct FrameBufferSetup
    {
        bool alphaWriting = true;
        bool disableBlend = false;
    };

    explicit DrawPool(DrawPoolType type = DrawPoolType::LAST);
    ~DrawPool();
    DrawPool(const DrawPool&) = delete;
    DrawPool& operator=(const DrawPool&) = delete;

    // The batching entry point; texture and coordinates may be null.
    void add(const Color& color, const TexturePtr& texture, const DrawMethod& method,
             const CoordsBufferPtr& coordsBuffer = nullptr);
    // An action run on the main thread in recording order (list 0, or 2 in the map pool).
    void addAction(Action action);

    // Renders what follows, up to the matching release, into an extra frame buffer of the pool. False
    // (and the matching release is ignored) beyond the depth the state stack allows.
    bool bindFrameBuffer(const Size& size, const Color& color = Color::white);
    void releaseFrameBuffer(const Rect& dest, uint8_t flip = FrameBuffer::FlipNone);
    // Main thread: the extra frame buffer of a depth, made on first use.
    const FrameBufferPtr& getFrameBuffer(std::size_t index);

    CoordsBufferPtr getCoordsBuffer();

    // Everything recorded so far replays before everything recorded after, whatever the draw orders.
    void flush();

    // Main thread: makes the pool frame buffer on first use; a real size change forces the next frame
    // through.
    void resize(const Size& size);
    bool canRepaint() const;
    // Any thread: the next frame is handed over even when it did not change.
    void repaint();

    bool markObjectHash(uint64_t hash);
    void clearObjectHashes();

    void resetOnlyOnceParameters();
    // The per-frame reset of DrawPoolManager::preDraw.
    void resetForFrame();

    // Setters of the current state; the only-once variants last until the next draw.
    void setOpacity(float opacity, bool onlyOnce = false);
    void setClipRect(const Rect& clipRect, bool onlyOnce = false);
    void setCompositionMode(uint32_t mode, bool onlyOnce = false);
    void setBlendEquation(uint32_t equation, bool onlyOnce = false);
    void setShaderProgram(const PainterShaderProgramPtr& program, bool onlyOnce = false, Action action = nullptr);
    void resetOpacity() { getCurrentState().opacity = 1.0f; }
    void resetClipRect() { getCurrentState().clipRect = Rect(); }
    void resetCompositionMode() { getCurrentState().compositionMode = 0; }
    void resetBlendEquation() { getCurrentState().blendEquation = GL_FUNC_ADD; }
    void resetShaderProgram() { setShaderProgram(nullptr); }

    void translate(float x, float y);
    void translate(const Point& p) { translate(static_cast<float>(p.x), static_cast<float>(p.y)); }
    void scale(float factor);
    void rotate(const Point& center, float angle);
    void pushTransformMatrix();
    void popTransformMatrix();

    // Frame change test of a frame-buffer pool: true when the recorded frame is to be handed over.
    bool frameChanged();
    // Drops everything recorded in this frame.
    void discardFrame();
    // Preparing thread: the recorded lists become the ready list (exchanged under the hand-over lock).
    void handOver();
    // Main thread: the ready list becomes the drawing list; false when no new frame was waiting.
    bool takeFrame();
    // Main thread: replays the drawing list through the painter; returns the coordinate draws issued.
    std::size_t replay();

    PoolState& getCurrentState() { return m_states[m_stateIndex]; }
    const PoolState& getCurrentState() const { return m_states[m_stateIndex]; }
    uint8_t getStateIndex() const { return m_stateIndex; }

    DrawPoolType getType() const { return m_type; }
    void setType(DrawPoolType type) { m_type = type; }
    bool isEnabled() const { return m_enabled.load(std::memory_order_relaxed); }
    void setEnable(bool enabled) { m_enabled.store(enabled, std::memory_order_relaxed); }
    bool isGrouping() const { return m_grouping; }
    void setGrouping(bool grouping) { m_grouping = grouping; }
    uint16_t getRefreshDelay() const { return m_refreshDelay; }
    void setRefreshDelay(uint16_t delay) { m_refreshDelay = delay; }
    uint16_t getTemporaryRefreshDelay() const { return m_temporaryRefreshDelay; }
    void setTemporaryRefreshDelay(uint16_t delay) { m_temporaryRefreshDelay = delay; }
    uint16_t getEffectiveRefreshDelay() const;
    DrawOrder getDrawOrder() const { return m_drawOrder; }
    void setDrawOrder(DrawOrder order) { m_drawOrder = order < DrawOrder::LAST ? order : DrawOrder::FIRST; }
    void resetDrawOrder() { m_drawOrder = DrawOrder::FIRST; }
    float getScaleFactor() const { return m_scaleFactor; }
    void setScaleFactor(float factor) { m_scaleFactor = factor; }
    float getTransformScale() const { return m_transformScale; }
    int8_t getFrameBufferDepth() const { return m_frameBufferDepth; }
    uint64_t getBindCounter() const { return m_bindCounter; }

    // A pool that renders into its own frame buffer (map, foreground UI). The frame buffer object itself
    // is made by resize on the main thread; recording only needs to know that it will exist.
    bool hasFrameBuffer() const { return m_frameBuffered; }
    void setFrameBuffered(bool frameBuffered) { m_frameBuffered = frameBuffered; }
    void setFrameBuffered(bool frameBuffered, const FrameBufferSetup& setup);
    const FrameBufferPtr& getPoolFrameBuffer() const { return m_framebuffer; }

    const DrawPoolAtlasPtr& getAtlas() const { return m_atlas; }
    void setAtlas(DrawPoolAtlasPtr atlas) { m_atlas = std::move(atlas); }

    int64_t getLastRepaintTime() const { return m_lastRepaint.load(std::memory_order_relaxed); }
    void setLastRepaintTime(int64_t millis) { m_lastRepaint.store(millis, std::memory_order_relaxed); }
    bool hasNewFrame() const { return m_hasFrame.load(std::memory_order_acquire); }

    uint64_t getCurrentFrameHash() const { return m_objectHashes.current; }
    uint64_t getPreviousFrameHash() const { return m_objectHashes.previous; }
    uint64_t getLastMarkedHash() const { return m_objectHashes.lastMarked; }

    // The recorded lists (preparing thread), the ready list (preparing thread, or while nobody hands
    // over) and the drawing list (main thread).
    const DrawObjectList& getObjects(DrawOrder order) const { return m_objects[static_cast<std::size_t>(order)]; }
    const DrawObjectList& getFlushedObjects() const { return m_flushed; }
    const DrawObjectList& getReadyObjects() const { return m_ready; }
    const DrawObjectList& getDrawingObjects() const { return m_drawing; }
    std::size_t getFreeCoordsBufferCount() const { return m_freeCoordsBuffers.size(); }

private:
    struct ObjectHashes
    {
        uint64_t previous = 0;
        uint64_t current = 0;
        uint64_t lastMarked = 0;
    };
    struct FreeBufferDeleter;

    uint64_t computeStateHash(const Color& color, const Texture* texture) const;
    uint64_t computeObjectHash(uint64_t stateHash, const DrawMethod& method, const CoordsBufferPtr& coords) const;
    DrawObject& newObject(DrawObjectList& list, const Color& color, const TexturePtr& texture, const Texture* layer);
    static void addCoords(CoordsBuffer& target, const DrawMethod& method, const CoordsBufferPtr& coords);
    // Moves the objects of `from` to the end of `to`, joining the seam when the states are equal.
    static void join(DrawObjectList& to, DrawObjectList& from);
    void queueFrameBufferRelease(const Rect& dest, uint8_t flip, int8_t depth);
    void createFrameBuffer();

    std::atomic<bool> m_enabled{true};
    bool m_grouping = false;
    bool m_frameBuffered = false;
    int8_t m_frameBufferDepth = -1;
    // Binds beyond the state stack that were refused; their releases are ignored.
    uint32_t m_refusedBinds = 0;
    uint16_t m_refreshDelay = 0;
    uint16_t m_temporaryRefreshDelay = 0;

    uint32_t m_onlyOnceFlags = 0;
    struct OnlyOnceValues
    {
        float opacity = 1.0f;
        uint32_t blendEquation = GL_FUNC_ADD;
        uint32_t compositionMode = 0;
        Rect clipRect;
        PainterShaderProgramPtr shaderProgram;
        Action action;
        uint32_t actionId = 0;
    } m_onlyOnce;
    uint32_t m_actionSerial = 0;

    uint64_t m_bindCounter = 0;
    std::array<PoolState, kStateStackSize> m_states;
    uint8_t m_stateIndex = 0;

    DrawPoolType m_type;
    DrawOrder m_drawOrder = DrawOrder::FIRST;

    std::atomic<int64_t> m_lastRepaint;
    ObjectHashes m_objectHashes;
    // Set by the main thread (resize, animated textures) and taken by the next frame change test.
    std::atomic<bool> m_forceHandOver{false};

    std::vector<Matrix3> m_transformStack;
    std::vector<FrameBufferPtr> m_frameBuffers;

    std::array<DrawObjectList, kDrawOrders> m_objects;
    DrawObjectList m_flushed;
    DrawObjectList m_ready;
    DrawObjectList m_drawing;

    std::vector<std::unique_ptr<CoordsBuffer>> m_freeCoordsBuffers;
    // State hash (with the draw order) -> buffer of the object holding that state in this frame.
    absl::flat_hash_map<uint64_t, CoordsBuffer*> m_groupingMap;

    FrameBufferPtr m_framebuffer;
    FrameBufferSetup m_frameBufferSetup;
    float m_scaleFactor = 1.0f;
    float m_transformScale = 1.0f;
    DrawPoolAtlasPtr m_atlas;

    // Set by the hand-over (release), cleared by the main thread when it takes the frame.
    std::atomic<bool> m_hasFrame{false};
    SpinLock m_handOverLock;
};
