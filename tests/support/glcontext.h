// A headless OpenGL ES 2.0 context for GL tests: EGL on the X11 display (run under xvfb-run) with a
// pbuffer surface, or Mesa's surfaceless platform when there is no display.
#pragma once

#include <string>

// Made and used on the test's main thread; current from creation until destruction.
class GlContext
{
public:
    GlContext(int width, int height);
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    bool isValid() const { return m_valid; }
    const std::string& error() const { return m_error; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // One context for the whole test program, made on first use.
    static GlContext& shared();

private:
    bool createOnDisplay(void* eglDisplay);

    void* m_xDisplay = nullptr;
    void* m_display = nullptr;
    void* m_surface = nullptr;
    void* m_context = nullptr;
    bool m_valid = false;
    std::string m_error;
    int m_width;
    int m_height;
};
