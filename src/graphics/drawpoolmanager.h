// The five draw pools: their configuration, the current pool of each thread that the drawing API writes
// into, the per-frame recording protocol and the main thread's replay of the finished frames.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "graphics/drawpool.h"

// The pool table is built on the main thread at start-up and torn down at shut-down; between the two
// every pool is recorded by one preparing thread at a time (preDraw) and replayed by the main thread
// (draw). The current pool is a thread-local byte, so different pools record in parallel without a lock.
class DrawPoolManager
{
public:
    using DrawCallback = std::function<void()>;
    // Makes an atlas of a type (0 map, 1 foreground) and size; installed by the application that owns
    // the texture atlas code. While unset no pool has an atlas.
    using AtlasFactory = std::function<DrawPoolAtlasPtr(int type, int size)>;

    static constexpr int kMapAtlasType = 0;
    static constexpr int kForegroundAtlasType = 1;
    static constexpr uint16_t kTextRefreshDelay = 2;
    static constexpr uint16_t kForegroundRefreshDelay = 100;

    DrawPoolManager();
    ~DrawPoolManager();
    DrawPoolManager(const DrawPoolManager&) = delete;
    DrawPoolManager& operator=(const DrawPoolManager&) = delete;

    static void setAtlasFactory(AtlasFactory factory);

    // Main thread, once the painter exists: createPools, then the pool frame buffers. Atlas sizes of 0
    // mean the GPU's maximum texture size; an atlas is made only for a size above 0.
    void init(int mapAtlasSize, int foregroundAtlasSize);
    // The GL-free half of init: the five pools with their settings and atlases.
    void createPools(int mapAtlasSize = -1, int foregroundAtlasSize = -1);
    // The pool frame buffers and the foreground's extra frame buffer (main thread).
    void createFrameBuffers();
    // Shut-down: destroys the pools and atlases.
    void terminate();

    DrawPool* get(DrawPoolType type) const;
    DrawPoolType getCurrentType() const;
    DrawPool* getCurrentPool() const;
    // Sets the calling thread's current pool without any reset.
    void select(DrawPoolType type);
    // True while the calling thread records a pool.
    static bool isPreDrawing();

    // Records one frame of a pool on the calling thread; hands it over unless a frame-buffer pool's
    // frame did not change. The destination, source and colour say how the pool frame buffer is drawn
    // to the screen (the colour is its clear colour).
    void preDraw(DrawPoolType type, const DrawCallback& draw, const DrawCallback& beforeRelease = nullptr,
                 const Rect& dest = Rect(), const Rect& src = Rect(), const Color& color = Color::alpha);
    // Main thread, once per rendered frame: replays pools 0..4.
    void draw();

    // The drawing API: every call works on the calling thread's current pool and is ignored while none
    // is current. Calls that reject their input still reset the only-once values.
    void addTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src,
                         const Color& color = Color::white);
    void addTexturedPos(const TexturePtr& texture, int x, int y, const Color& color = Color::white);
    void addUpsideDownTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src,
                                   const Color& color = Color::white);
    void addTexturedRepeatedRect(const Rect& dest, const TexturePtr& texture, const Rect& src,
                                 const Color& color = Color::white);
    // Prepared coordinates (text, widget images); the texture may be null for solid colour.
    void addTexturedCoordsBuffer(const TexturePtr& texture, const CoordsBufferPtr& coords,
                                 const Color& color = Color::white);
    void addFilledRect(const Rect& dest, const Color& color = Color::white);
    void addFilledTriangle(const Point& a, const Point& b, const Point& c, const Color& color = Color::white);
    void addBoundingRect(const Rect& dest, const Color& color = Color::white, uint16_t innerLineWidth = 1);
    void addAction(DrawPool::Action action);

    void setOpacity(float opacity, bool onlyOnce = false);
    void setClipRect(const Rect& clipRect, bool onlyOnce = false);
    void setCompositionMode(uint32_t mode, bool onlyOnce = false);
    void setBlendEquation(uint32_t equation, bool onlyOnce = false);
    void setShaderProgram(const PainterShaderProgramPtr& program, bool onlyOnce = false,
                          DrawPool::Action action = nullptr);
    void resetOpacity();
    void resetClipRect();
    void resetCompositionMode();
    void resetBlendEquation();
    void resetShaderProgram();
    float getOpacity() const;
    Rect getClipRect() const;
    void setDrawOrder(DrawOrder order);
    void resetDrawOrder();

    void pushTransformMatrix();
    void popTransformMatrix();
    void scale(float factor);
    void translate(const Point& p);
    void translate(int x, int y) { translate(Point(x, y)); }
    void rotate(const Point& center, float angle);

    bool bindFrameBuffer(const Size& size, const Color& color = Color::white);
    void releaseFrameBuffer(const Rect& dest, uint8_t flip = FrameBuffer::FlipNone);
    void flush();

    // Any thread: the pool's next frame is handed over even when it did not change.
    void repaint(DrawPoolType type);
    // Main thread: resizes the frame-buffer pools to the window.
    void resize(const Size& size);

    // "map=" + the map atlas statistics or "disabled", " | fg=" + the foreground atlas statistics or
    // "disabled". Any thread between createPools and terminate.
    std::string getStats() const;

private:
    void configurePool(DrawPool& pool, DrawPoolType type);

    std::array<std::unique_ptr<DrawPool>, kDrawPoolCount> m_pools;
    DrawPoolAtlasPtr m_mapAtlas;
    DrawPoolAtlasPtr m_foregroundAtlas;
};

extern DrawPoolManager g_drawPool;
