// The headless EGL context of the GL tests.
#include "support/glcontext.h"

#include "platform/x11/gldrivers.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <X11/Xlib.h>

#include <cstdlib>

namespace {

constexpr int kSharedSize = 256;

PFNEGLGETPLATFORMDISPLAYEXTPROC platformDisplayFunction()
{
    return reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
}

} // namespace

GlContext::GlContext(int width, int height) : m_width(width), m_height(height)
{
    // llvmpipe's linear rasteriser (Mesa 22.3) keeps the constants of the previous draw when only a
    // uniform changes between two draws of a simple rectangle; the general rasteriser is exact.
    setenv("LP_PERF", "no_rast_linear", 0);
    auto getPlatformDisplay = platformDisplayFunction();
    if (std::getenv("DISPLAY")) {
        m_xDisplay = XOpenDisplay(nullptr);
        if (m_xDisplay && getPlatformDisplay) {
            EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_X11_KHR, m_xDisplay, nullptr);
            if (createOnDisplay(display))
                return;
        }
    }
    if (getPlatformDisplay) {
        EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (createOnDisplay(display))
            return;
    }
    if (m_error.empty())
        m_error = "no EGL display";
}

bool GlContext::createOnDisplay(void* eglDisplay)
{
    auto display = static_cast<EGLDisplay>(eglDisplay);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        m_error = "eglInitialize failed";
        return false;
    }
    // The driver must outlive the process's exit: unloaded, it leaves stale thread-local records behind
    // that the leak checker then reads.
    x11::pinLoadedGlDrivers();
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                    EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count == 0) {
        m_error = "no pbuffer RGBA8 config";
        eglTerminate(display);
        return false;
    }
    const EGLint surfaceAttribs[] = {EGL_WIDTH, m_width, EGL_HEIGHT, m_height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttribs);
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT || !eglMakeCurrent(display, surface, surface, context)) {
        m_error = "EGL context creation failed";
        if (context != EGL_NO_CONTEXT)
            eglDestroyContext(display, context);
        if (surface != EGL_NO_SURFACE)
            eglDestroySurface(display, surface);
        eglTerminate(display);
        return false;
    }
    m_display = display;
    m_surface = surface;
    m_context = context;
    m_valid = true;
    return true;
}

GlContext::~GlContext()
{
    if (m_valid) {
        auto display = static_cast<EGLDisplay>(m_display);
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, static_cast<EGLContext>(m_context));
        eglDestroySurface(display, static_cast<EGLSurface>(m_surface));
        eglTerminate(display);
        eglReleaseThread();
    }
    if (m_xDisplay)
        XCloseDisplay(static_cast<Display*>(m_xDisplay));
}

GlContext& GlContext::shared()
{
    // Lives until the process ends, so GL objects released by static destructors still have a context.
    static auto* context = new GlContext(kSharedSize, kSharedSize);
    return *context;
}
