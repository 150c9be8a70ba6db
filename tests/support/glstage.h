// What every test that draws on the shared headless context does: the graphics singletons made once
// for the program, a fresh painter over the default surface per test, and pixels read back from it.
#pragma once

#include <GLES2/gl2.h>

#include <array>
#include <cstdint>
#include <memory>

#include "core/eventdispatcher.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/graphics.h"
#include "graphics/painter.h"
#include "support/glcontext.h"

namespace glstage {

using Rgba = std::array<int, 4>;
// The side of the shared context's default surface.
inline constexpr int kSurfaceSize = 256;

// GL counted as up and the render dispatcher ready for posts from other threads, once per program (on
// the shared context, so nothing without one).
inline void initSharedGraphics()
{
    static bool initialized = false;
    if (initialized || !GlContext::shared().isValid())
        return;
    initialized = true;
    g_graphics.init();
    g_renderDispatcher.init();
}

// A painter over the default surface, writing alpha, the surface cleared to transparent black.
inline void beginScreen()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    g_graphics.setBoundFrameBuffer(0);
    g_painter = std::make_unique<Painter>(Size(kSurfaceSize, kSurfaceSize));
    g_painter->setAlphaWriting(true);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

// The draw pools with their frame buffers, sized to a square of that side.
inline void openDrawPools(int size)
{
    g_drawPool.createPools();
    g_drawPool.createFrameBuffers();
    g_drawPool.resize(Size(size, size));
}

// Pixel (x, y) counted from the top of a target of the given height.
inline Rgba readPixel(int x, int y, int height = kSurfaceSize)
{
    std::array<uint8_t, 4> p{};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return {p[0], p[1], p[2], p[3]};
}

} // namespace glstage
