// What the GPU reported at start-up and the few process-wide GL facts every GPU object consults:
// whether GL is up, the largest texture, and mirrors of the bound program and frame buffer.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "core/size.h"

// Filled on the main thread by init() once the GL context is current; the flags and sizes are read
// from any thread (textures are sized on worker threads), the strings only after init.
class Graphics
{
public:
    static constexpr int kUnknownTextureSize = -1;

    // Reads vendor, renderer, version and extensions, logs "GPU {}" and "OpenGL {}", switches
    // blending on, reads the maximum texture size and alpha bits; then GL counts as up.
    void init();
    // GL is down from here on: GPU objects released later skip their GL deletions.
    void terminate() { m_initialized.store(false, std::memory_order_release); }

    bool isInitialized() const { return m_initialized.load(std::memory_order_acquire); }
    // For code (and tests) that bring their own context up without init().
    void setInitialized(bool value) { m_initialized.store(value, std::memory_order_release); }

    const std::string& getVendor() const { return m_vendor; }
    const std::string& getRenderer() const { return m_renderer; }
    const std::string& getVersion() const { return m_version; }
    const std::string& getExtensions() const { return m_extensions; }

    // -1 while unknown (then no texture is refused for its size).
    int getMaxTextureSize() const { return m_maxTextureSize.load(std::memory_order_relaxed); }
    void setMaxTextureSize(int size) { m_maxTextureSize.store(size, std::memory_order_relaxed); }
    int getAlphaBits() const { return m_alphaBits; }
    // Written by a resize on the logic thread, read on the main thread: both halves travel in one
    // atomic word so a reader never sees the width of one size with the height of another.
    Size getViewportSize() const { return unpackSize(m_viewportSize.load(std::memory_order_acquire)); }
    void setViewportSize(const Size& size) { m_viewportSize.store(packSize(size), std::memory_order_release); }

    // Mirrors of the GL program in use and the GL frame buffer bound (main thread only).
    uint32_t getProgramInUse() const { return m_programInUse; }
    void setProgramInUse(uint32_t program) { m_programInUse = program; }
    uint32_t getBoundFrameBuffer() const { return m_boundFrameBuffer; }
    void setBoundFrameBuffer(uint32_t frameBuffer) { m_boundFrameBuffer = frameBuffer; }

private:
    static constexpr uint64_t packSize(const Size& size)
    {
        return (uint64_t(uint32_t(size.width())) << 32) | uint32_t(size.height());
    }
    static constexpr Size unpackSize(uint64_t packed)
    {
        return Size(int32_t(uint32_t(packed >> 32)), int32_t(uint32_t(packed)));
    }

    std::atomic<bool> m_initialized{false};
    std::string m_vendor;
    std::string m_renderer;
    std::string m_version;
    std::string m_extensions;
    std::atomic<int> m_maxTextureSize{kUnknownTextureSize};
    int m_alphaBits = 0;
    std::atomic<uint64_t> m_viewportSize{packSize(Size(-1, -1))};
    uint32_t m_programInUse = 0;
    uint32_t m_boundFrameBuffer = 0;
};

extern Graphics g_graphics;

namespace stdext {

// True on the thread that owns the GL context (the main thread).
bool isGlThread();

// Runs GL work on the main thread: at once when called there, else posted to g_renderDispatcher as
// an event named "Event". Work for objects being released must capture GL names by value, never the
// object. Nothing runs once GL is down.
void runOnGlThread(std::function<void()> work);

} // namespace stdext
