// An off-screen render target: a GL frame-buffer object with one colour texture attached, which can be
// bound for drawing and then drawn onto whatever was bound before it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/color.h"
#include "core/matrix.h"
#include "core/rect.h"
#include "core/size.h"
#include "graphics/coordsbuffer.h"
#include "graphics/texture.h"

class FrameBuffer;
using FrameBufferPtr = std::shared_ptr<FrameBuffer>;

// Main thread only, except the screenshot's encoding, which runs as a task holding its own copy of the
// pixels. Binding saves the previous GL frame buffer and the painter's resolution and projection in
// the object, so binds and releases nest as long as each release uses the object that was bound.
class FrameBuffer : public std::enable_shared_from_this<FrameBuffer>
{
public:
    enum Flip : uint8_t
    {
        FlipNone = 0,
        FlipHorizontal = 1,
        FlipVertical = 2,
    };

    // Runs a task off the main thread (the program's thread pool); installed at start-up. While unset
    // the task runs at once on the calling thread.
    using TaskRunner = std::function<void(std::function<void()>)>;
    static void setTaskRunner(TaskRunner runner);

    FrameBuffer();
    ~FrameBuffer();
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

    static FrameBufferPtr create();

    // A new colour texture of the size; false when one of that size exists.
    bool resize(const Size& size);
    // Takes effect at the next resize (the texture is dropped).
    void setSmooth(bool enabled);

    void bind();
    // Rebinds the previous GL frame buffer and the painter's saved resolution and projection.
    void release();
    // Destination and source of the next draw (invalid rectangles mean the whole texture).
    void prepare(const Rect& dest, const Rect& src, const Color& color = Color::white, uint8_t flip = FlipNone);
    void draw();
    // Main thread: work run right before and right after every draw of this frame buffer (the map
    // view installs its shader and fade there); empty functions remove them.
    using DrawHook = std::function<void()>;
    void setDrawHooks(DrawHook before, DrawHook after)
    {
        m_beforeDraw = std::move(before);
        m_afterDraw = std::move(after);
    }
    // Reads the content minus x columns and y rows and saves it as a PNG; any thread. The read is
    // posted to the main thread, which owns the GL name and the size and takes them when it reads (a
    // resize between the call and the read is seen). Only for frame buffers made by create(); one
    // gone by then is not read.
    void doScreenshot(std::string file, uint16_t x, uint16_t y);

    void setClearColor(const Color& color) { m_clearColor = color; }
    void setCompositionMode(uint32_t mode) { m_compositionMode = mode; }
    void setAlphaWriting(bool enable) { m_alphaWriting = enable; }
    void disableBlend(bool disable = true) { m_disableBlend = disable; }
    void setAutoResetState(bool enable) { m_resetOnBind = enable; }
    void setAutoClear(bool enable) { m_clearOnBind = enable; }

    const Color& getClearColor() const { return m_clearColor; }
    const TexturePtr& getTexture() const { return m_texture; }
    Size getSize() const { return m_texture ? m_texture->getSize() : Size{}; }
    bool isValid() const { return m_texture != nullptr; }
    bool isSmooth() const { return m_smooth; }
    uint32_t getFrameBufferId() const { return m_fbo; }
    const Matrix3& getProjectionMatrix() const { return m_projectionMatrix; }
    const CoordsBuffer& getDrawCoords() const { return m_coordsBuffer; }

private:
    void internalBind();
    void internalRelease();

    Color m_clearColor = Color::alpha;
    Size m_oldResolution;
    Matrix3 m_projectionMatrix;
    Matrix3 m_oldProjection;
    TexturePtr m_texture;
    uint32_t m_fbo = 0;
    uint32_t m_prevBoundFbo = 0;
    uint32_t m_compositionMode = 0;
    bool m_smooth = true;
    bool m_alphaWriting = true;
    bool m_disableBlend = false;
    DrawHook m_beforeDraw;
    DrawHook m_afterDraw;
    bool m_resetOnBind = false;
    bool m_clearOnBind = true;
    CoordsBuffer m_coordsBuffer;
    CoordsBuffer m_screenCoordsBuffer;
};
