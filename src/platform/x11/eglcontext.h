// The EGL display, configuration, window surface and OpenGL ES context of the X11 window.
#pragma once

#include <cstdint>
#include <string>

struct _XDisplay;

namespace x11 {

// Owned by the main thread, which makes the context current and swaps. The handles are EGL's opaque
// pointers, kept untyped here so that no windowing header leaks out of the X11 layer's sources.
class EglContext
{
public:
    // What the context was created with: the configuration may lack the OpenGL ES 3 bit and the
    // context may be a version 2 one when the driver offers nothing better.
    struct Description
    {
        bool es3Config = false;
        int clientVersion = 0;
    };

    EglContext() = default;
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    // Initialises EGL on the X display and chooses the configuration; returns the X visual id the
    // window must be created with. A failure is fatal.
    unsigned long chooseConfig(_XDisplay* display);
    // Creates the surface for the window and the context, and makes them current. A failure is fatal.
    void create(unsigned long window);
    // False when the context could not be made current.
    bool makeCurrent();
    void swapBuffers();
    void setSwapInterval(int interval);
    void terminate();

    bool isCreated() const { return m_context != nullptr; }
    const Description& getDescription() const { return m_description; }

private:
    void* m_display = nullptr;
    void* m_config = nullptr;
    void* m_context = nullptr;
    void* m_surface = nullptr;
    Description m_description;
};

} // namespace x11
