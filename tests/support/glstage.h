// What every test that draws on the shared headless context does: the graphics singletons made once
// for the program, a fresh painter over the default surface per test, and pixels read back from it.
#pragma once

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <array>
#include <cstdint>
#include <cstdlib>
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

// Whether the first `channels` components of two colours differ by at most `tolerance` each (drivers
// round blends and scaled samples a step or two apart); a failure names both colours.
inline ::testing::AssertionResult near(const Rgba& actual, const Rgba& expected, int tolerance, int channels = 4)
{
    for (int i = 0; i < channels; ++i) {
        if (std::abs(actual[i] - expected[i]) <= tolerance)
            continue;
        auto failure = ::testing::AssertionFailure();
        for (const Rgba* colour : {&actual, &expected}) {
            failure << (colour == &actual ? "got (" : " expected (");
            for (int c = 0; c < channels; ++c)
                failure << (c ? ", " : "") << (*colour)[c];
            failure << ")";
        }
        return failure;
    }
    return ::testing::AssertionSuccess();
}

// A pixel a test expects, with what it shows for the failure message.
struct Probe
{
    const char* what;
    int x;
    int y;
    Rgba colour;
};

// Every probe read back from the default surface and compared within the tolerance.
inline void expectProbes(const Probe* begin, const Probe* end, int tolerance = 2)
{
    for (const Probe* probe = begin; probe != end; ++probe)
        EXPECT_TRUE(near(readPixel(probe->x, probe->y), probe->colour, tolerance))
            << probe->what << " at " << probe->x << "," << probe->y;
}

} // namespace glstage
