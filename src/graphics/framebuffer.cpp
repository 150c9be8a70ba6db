// Off-screen render targets: binding with nested save and restore, drawing back, screenshots.
#include "graphics/framebuffer.h"

#include <GLES2/gl2.h>

#include <cassert>
#include <memory>
#include <vector>

#include "core/logger.h"
#include "graphics/graphics.h"
#include "graphics/image.h"
#include "graphics/painter.h"

namespace {

// Keeps a GL frame buffer with one colour texture that the painter can draw into and later draw
// from. A frame needs resize for the texture, prepare for the rectangles and clear colour, bind,
// the drawing itself, release, then draw. Bind and release pass the GL name through the mirror in
// g_graphics and park the painter's resolution and projection in the object. A screenshot reads
// pixels on the GL thread, then gives a copy to the task runner for encoding.
FrameBuffer::TaskRunner& taskRunner()
{
    static FrameBuffer::TaskRunner runner;
    return runner;
}

constexpr int kRgbaBpp = 4;
constexpr uint8_t kOpaqueAlpha = 0xFF;
// The screenshot reads from this fraction of the skipped columns and rows (the map's border).
constexpr int kScreenshotXDivisor = 3;
constexpr double kScreenshotYFactor = 0.6666666666666666;

// Reads the mirror in g_graphics instead of asking GL, so saved names are right only while binds
// go through bindFrameBufferName, which updates both.
GLuint boundFrameBuffer()
{
    return g_graphics.getBoundFrameBuffer();
}

void bindFrameBufferName(GLuint name)
{
    glBindFramebuffer(GL_FRAMEBUFFER, name);
    g_graphics.setBoundFrameBuffer(name);
}

// May run on a worker thread, so it touches no GL or frame buffer state, and a standard exception
// ends as a log line instead of reaching whoever runs the task.
void saveScreenshot(const std::string& file, const Size& size, const std::vector<uint8_t>& pixels)
{
    try {
        Image image(size, kRgbaBpp, pixels.data());
        // glReadPixels delivers the bottom row first, while the image is stored top row first.
        image.flipVertically();
        auto& bytes = image.getPixels();
        // Alpha is the fourth byte of each pixel (indexes 3, 7, 11, ...). Forcing it opaque keeps
        // translucency left by blending out of the picture.
        for (std::size_t i = 3; i < bytes.size(); i += kRgbaBpp)
            bytes[i] = kOpaqueAlpha;
        image.savePNG(file);
    } catch (const std::exception& e) {
        g_logger.error("Can't do map screenshot: {}", e.what());
    }
}

} // namespace

void FrameBuffer::setTaskRunner(TaskRunner runner)
{
    taskRunner() = std::move(runner);
}

FrameBuffer::FrameBuffer()
{
    assert(stdext::isGlThread());
    glGenFramebuffers(1, &m_fbo);
    if (m_fbo == 0)
        g_logger.warning("Unable to create framebuffer object");
}

FrameBuffer::~FrameBuffer()
{
    // The name is copied because the posted work can run after this object is gone.
    const uint32_t fbo = m_fbo;
    if (fbo == 0 || !g_graphics.isInitialized())
        return;
    stdext::runOnGlThread([fbo] {
        glDeleteFramebuffers(1, &fbo);
        // GL falls back to the default frame buffer when the bound one is deleted.
        if (g_graphics.getBoundFrameBuffer() == fbo)
            g_graphics.setBoundFrameBuffer(0);
    });
}

FrameBufferPtr FrameBuffer::create()
{
    return std::make_shared<FrameBuffer>();
}

// Not to be called between bind and release of the same object: attaching the texture uses the
// same m_prevBoundFbo slot and would overwrite the name saved there.
bool FrameBuffer::resize(const Size& size)
{
    if (m_texture && m_texture->getSize() == size)
        return false;
    m_texture = std::make_shared<Texture>(size);
    m_texture->setSmooth(m_smooth);
    m_texture->setUpsideDown(true);
    m_projectionMatrix = Painter::orthographicProjection(size);
    m_screenCoordsBuffer.clear();
    m_screenCoordsBuffer.addRect(Rect(0, 0, size.width(), size.height()));

    internalBind();
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture->getId(), 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        g_logger.warning("Unable to setup framebuffer object");
    internalRelease();
    return true;
}

void FrameBuffer::setSmooth(bool enabled)
{
    m_smooth = enabled;
    // Without the drop, resize to the unchanged size would return early and keep the old filter.
    // Until that resize, getSize is empty and isValid is false.
    m_texture.reset();
}

void FrameBuffer::internalBind()
{
    // One slot per object: with A bound over 0 and B over A, A holds 0 and B holds A's name, so
    // releasing B and then A ends at 0.
    m_prevBoundFbo = boundFrameBuffer();
    bindFrameBufferName(m_fbo);
}

void FrameBuffer::internalRelease()
{
    bindFrameBufferName(m_prevBoundFbo);
}

void FrameBuffer::bind()
{
    assert(stdext::isGlThread());
    internalBind();
    Painter& painter = *g_painter;
    // The reset comes before the save, so release brings back the resolution and projection as
    // they stand after it.
    if (m_resetOnBind)
        painter.resetState();
    m_oldResolution = painter.getResolution();
    m_oldProjection = painter.getProjectionMatrix();
    // The painter keeps its projection while its resolution is unchanged, so the frame buffer's own
    // projection is set explicitly as well.
    painter.setResolution(getSize(), m_projectionMatrix);
    painter.setProjectionMatrix(m_projectionMatrix);
    painter.setAlphaWriting(m_alphaWriting);

    if (!m_clearOnBind)
        return;
    // Blending a fully transparent quad normally would leave the old pixels in place, so this case
    // clears through GL, which ignores blending.
    if (m_clearColor.rgba() == Color::alpha.rgba()) {
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    painter.setTexture(nullptr);
    painter.setColor(m_clearColor);
    painter.drawCoords(m_screenCoordsBuffer, Painter::TriangleStrip);
}

void FrameBuffer::release()
{
    internalRelease();
    g_painter->setResolution(m_oldResolution, m_oldProjection);
    g_painter->setProjectionMatrix(m_oldProjection);
}

void FrameBuffer::prepare(const Rect& dest, const Rect& src, const Color& color, uint8_t flip)
{
    const Size size = getSize();
    const Rect whole(0, 0, size.width(), size.height());
    const Rect destination = dest.isValid() ? dest : whole;
    const Rect source = src.isValid() ? src : whole;
    // The colour is used by the next bind, not by draw, so prepare has to come before bind to
    // affect this frame.
    if (color.rgba() != m_clearColor.rgba())
        m_clearColor = color;

    m_coordsBuffer.clear();
    m_coordsBuffer.getVertexArray().addRect(destination);
    const float left = static_cast<float>(source.left());
    const float top = static_cast<float>(source.top());
    // Right and bottom are inclusive, so one is added to reach the far edge: a source covering
    // columns 0 to 63 ends at coordinate 64.
    const float right = static_cast<float>(source.right() + 1);
    const float bottom = static_cast<float>(source.bottom() + 1);
    VertexArray& coords = m_coordsBuffer.getTextureCoordArray();
    // Six corners serve as a triangle strip: the third and fourth are equal, which makes the
    // middle triangles empty and leaves two that form the rectangle. A flip swaps only the source
    // edges; the destination stays as it is.
    switch (flip) {
        case FlipHorizontal: {
            const float c[] = {right, top, left, top, right, bottom, right, bottom, left, top, left, bottom};
            coords.append(c, std::size(c));
            break;
        }
        case FlipVertical: {
            const float c[] = {left, bottom, right, bottom, left, top, left, top, right, bottom, right, top};
            coords.append(c, std::size(c));
            break;
        }
        default:
            coords.addRect(source);
            break;
    }
}

void FrameBuffer::draw()
{
    Painter& painter = *g_painter;
    if (m_beforeDraw)
        m_beforeDraw();
    if (m_disableBlend)
        glDisable(GL_BLEND);
    painter.setCompositionMode(m_compositionMode);
    painter.setTexture(m_texture);
    painter.drawCoords(m_coordsBuffer, Painter::TriangleStrip);
    if (painter.getCompositionMode() != Painter::CompositionMode_Normal)
        painter.setCompositionMode(Painter::CompositionMode_Normal);
    // Blending is switched back on without checking its earlier state, relying on it being on
    // globally, as Graphics::init sets it.
    if (m_disableBlend)
        glEnable(GL_BLEND);
    if (m_afterDraw)
        m_afterDraw();
}

void FrameBuffer::doScreenshot(std::string file, uint16_t x, uint16_t y)
{
    // The name and the size are the main thread's to change: read them there, not here.
    stdext::runOnGlThread([weak = weak_from_this(), x, y, file = std::move(file)] {
        // The lock keeps the frame buffer alive for the whole read.
        const FrameBufferPtr self = weak.lock();
        if (!self) {
            g_logger.error("Can't do map screenshot: {}", "the frame buffer is gone");
            return;
        }
        const uint32_t fbo = self->m_fbo;
        const Size size = self->getSize();
        const int width = size.width() - x;
        const int height = size.height() - y;
        if (width <= 0 || height <= 0) {
            g_logger.error("Can't do map screenshot: {}", "nothing to read");
            return;
        }
        auto pixels = std::make_shared<std::vector<uint8_t>>(static_cast<std::size_t>(width) * height * kRgbaBpp);
        const GLuint previous = boundFrameBuffer();
        bindFrameBufferName(fbo);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // GL counts rows from the bottom. For a 640x480 buffer with x and y of 100, the read
        // starts at column 33 and row 66 and takes 540x380 pixels, leaving out 66 rows below and
        // 34 above. Both fractions are below one, so the area stays inside the buffer.
        glReadPixels(x / kScreenshotXDivisor, static_cast<int>(y * kScreenshotYFactor), width, height, GL_RGBA,
                     GL_UNSIGNED_BYTE, pixels->data());
        bindFrameBufferName(previous);

        // The pixels sit behind a shared pointer, so copying the task does not copy them.
        auto task = [file, pixels, shot = Size(width, height)] { saveScreenshot(file, shot, *pixels); };
        if (auto& runner = taskRunner())
            runner(std::move(task));
        else
            task();
    });
}
