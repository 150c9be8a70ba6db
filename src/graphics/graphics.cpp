// The GPU facts read at start-up and the hand-off of GL work to the main thread.
#include "graphics/graphics.h"

#include <GLES2/gl2.h>

#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "core/thread.h"

Graphics g_graphics;

namespace {

void readString(GLenum name, std::string& out)
{
    if (const auto* text = reinterpret_cast<const char*>(glGetString(name)))
        out = text;
}

} // namespace

void Graphics::init()
{
    readString(GL_VENDOR, m_vendor);
    readString(GL_RENDERER, m_renderer);
    readString(GL_VERSION, m_version);
    readString(GL_EXTENSIONS, m_extensions);
    g_logger.info("GPU {}", m_renderer);
    g_logger.info("OpenGL {}", m_version);

    glEnable(GL_BLEND);

    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    const int known = getMaxTextureSize();
    if (known == kUnknownTextureSize || maxTextureSize < known)
        setMaxTextureSize(maxTextureSize);
    glGetIntegerv(GL_ALPHA_BITS, &m_alphaBits);
    setInitialized(true);
}

namespace stdext {

bool isGlThread()
{
    return getThreadId() == EventDispatcher::mainThreadId();
}

void runOnGlThread(std::function<void()> work)
{
    if (isGlThread()) {
        if (g_graphics.isInitialized())
            work();
        return;
    }
    // The render dispatcher runs it on the main thread; a GL context gone by then is checked there.
    g_renderDispatcher.post([work = std::move(work)] {
        if (g_graphics.isInitialized())
            work();
    });
}

} // namespace stdext
