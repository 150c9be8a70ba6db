// EGL on the X11 platform display: an RGBA8888 configuration that renders OpenGL ES 3 when the driver
// has one, and a client version 3 context (version 2 as the last resort); drawing uses core ES 2 calls.
#include "platform/x11/eglcontext.h"

#include "platform/x11/gldrivers.h"

#include "core/exception.h"
#include "core/logger.h"

// EGL's platform header brings in Xlib.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdlib>

namespace x11 {
namespace {

constexpr EGLint kChannelBits = 8;
constexpr EGLint kPreferredClientVersion = 3;
constexpr EGLint kFallbackClientVersion = 2;

// A fatal message ends the process; the throw only guards against a logger that returns.
[[noreturn]] void fail(const std::string& message)
{
    g_logger.fatal(message);
    throw stdext::exception(message);
}

EGLDisplay getPlatformDisplay(_XDisplay* display)
{
    // The X11 platform display by name, so that EGL never has to guess what the native handle is.
    const auto getPlatform = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatform) {
        EGLDisplay eglDisplay = getPlatform(EGL_PLATFORM_X11_KHR, display, nullptr);
        if (eglDisplay != EGL_NO_DISPLAY)
            return eglDisplay;
    }
    return eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(display));
}

bool chooseWithRenderableType(EGLDisplay display, EGLint renderableType, EGLConfig& config, EGLint& count)
{
    const EGLint attributes[] = {EGL_RENDERABLE_TYPE, renderableType, EGL_SURFACE_TYPE, EGL_WINDOW_BIT,
                                 EGL_RED_SIZE, kChannelBits, EGL_GREEN_SIZE, kChannelBits,
                                 EGL_BLUE_SIZE, kChannelBits, EGL_ALPHA_SIZE, kChannelBits, EGL_NONE};
    count = 0;
    return eglChooseConfig(display, attributes, &config, 1, &count) == EGL_TRUE && count > 0;
}

} // namespace

// Released by terminate only: a destructor running at process exit must not enter the driver.
EglContext::~EglContext() = default;

unsigned long EglContext::chooseConfig(_XDisplay* display)
{
    // Mesa's llvmpipe (the software renderer) has a fast rectangle path that can keep the previous
    // draw's uniforms when only a uniform changes between two draws; turn it off unless the user chose.
    setenv("LP_PERF", "no_rast_linear", 0);
    m_display = getPlatformDisplay(display);
    if (m_display == EGL_NO_DISPLAY)
        fail("EGL not supported");
    if (eglInitialize(m_display, nullptr, nullptr) != EGL_TRUE)
        fail("Unable to initialize EGL");

    EGLint configCount = 0;
    if (eglGetConfigs(m_display, nullptr, 0, &configCount) != EGL_TRUE || configCount <= 0)
        fail("No valid GL configurations");

    EGLConfig config = nullptr;
    EGLint count = 0;
    m_description.es3Config = chooseWithRenderableType(m_display, EGL_OPENGL_ES3_BIT, config, count);
    if (!m_description.es3Config) {
        g_logger.warning("No EGL config renders OpenGL ES 3, falling back to an OpenGL ES 2 config");
        if (!chooseWithRenderableType(m_display, EGL_OPENGL_ES2_BIT, config, count))
            fail("Failed to choose EGL config");
    }
    if (count != 1)
        g_logger.warning("Didn't got the exact EGL config");
    m_config = config;

    EGLint visualId = 0;
    eglGetConfigAttrib(m_display, config, EGL_NATIVE_VISUAL_ID, &visualId);
    return static_cast<unsigned long>(visualId);
}

void EglContext::create(unsigned long window)
{
    m_surface = eglCreateWindowSurface(m_display, m_config, static_cast<EGLNativeWindowType>(window), nullptr);
    if (m_surface == EGL_NO_SURFACE)
        fail(fmt::format("Unable to create EGL surface: {}", eglGetError()));

    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, kPreferredClientVersion, EGL_NONE};
    m_context = eglCreateContext(m_display, m_config, EGL_NO_CONTEXT, attributes);
    m_description.clientVersion = kPreferredClientVersion;
    if (m_context == EGL_NO_CONTEXT) {
        const EGLint error = eglGetError();
        g_logger.warning("Unable to create an OpenGL ES 3 context ({}), falling back to OpenGL ES 2", error);
        const EGLint fallback[] = {EGL_CONTEXT_CLIENT_VERSION, kFallbackClientVersion, EGL_NONE};
        m_context = eglCreateContext(m_display, m_config, EGL_NO_CONTEXT, fallback);
        m_description.clientVersion = kFallbackClientVersion;
    }
    if (m_context == EGL_NO_CONTEXT)
        fail(fmt::format("Unable to create EGL context: {}", eglGetError()));

    if (!makeCurrent())
        fail("Unable to make current EGL context");
}

bool EglContext::makeCurrent()
{
    return eglMakeCurrent(m_display, m_surface, m_surface, m_context) == EGL_TRUE;
}

void EglContext::swapBuffers()
{
    eglSwapBuffers(m_display, m_surface);
}

void EglContext::setSwapInterval(int interval)
{
    if (m_display)
        eglSwapInterval(m_display, interval);
}

void EglContext::terminate()
{
    if (!m_display)
        return;
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_context)
        eglDestroyContext(m_display, m_context);
    if (m_surface)
        eglDestroySurface(m_display, m_surface);
    pinLoadedGlDrivers();
    eglTerminate(m_display);
    m_display = m_config = m_context = m_surface = nullptr;
}

} // namespace x11
