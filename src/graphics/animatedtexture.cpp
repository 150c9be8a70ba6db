// Animated textures: one texture per frame, advanced by the main poll.
#include "graphics/animatedtexture.h"

#include <atomic>

#include "core/clock.h"
#include "graphics/graphics.h"

namespace {
// Null until a request is installed; update() then changes frames without asking for a repaint.
std::atomic<AnimatedTexture::RepaintRequest> s_repaintRequest{nullptr};
} // namespace

void AnimatedTexture::setRepaintRequest(RepaintRequest request)
{
    s_repaintRequest.store(request, std::memory_order_release);
}

AnimatedTexture::AnimatedTexture(const Size& size, const std::vector<ImagePtr>& frames, std::vector<uint16_t> delays,
                                 uint16_t loopCount)
{
    // A refused size leaves m_frames empty, the state that create(), update() and get() check for
    // before indexing a frame.
    if (!setupSize(size))
        return;
    m_frames.reserve(frames.size());
    for (const ImagePtr& frame : frames)
        m_frames.push_back(std::make_shared<Texture>(frame, false));
    setFlag(HasMipmaps, false);
    m_delays = std::move(delays);
    // Every frame needs a delay; missing ones show for no time.
    m_delays.resize(m_frames.size(), 0);
    m_loopCount = loopCount;
    m_lastFrameTime = g_clock.millis();
    m_finished = false;
}

AnimatedTexture::~AnimatedTexture()
{
    // The GL name shown is the current frame's, which the frame itself deletes.
    setId(0);
}

void AnimatedTexture::create()
{
    // The current frame's GL name stands for the whole set, because the loop below creates all
    // frames together.
    if (m_frames.empty() || m_frames[m_currentFrame]->getId() != 0)
        return;
    for (const TexturePtr& frame : m_frames)
        frame->create();
}

void AnimatedTexture::buildHardwareMipmaps()
{
    if (hasMipmaps())
        return;
    // Set before the work is posted, so a second call returns early instead of posting it again.
    setFlag(HasMipmaps, true);
    stdext::runOnGlThread([frames = m_frames] {
        for (const TexturePtr& frame : frames)
            frame->buildHardwareMipmaps();
    });
}

void AnimatedTexture::setSmooth(bool smooth)
{
    setFlag(Smooth, smooth);
    // The lambda copies the frame pointers rather than capturing this, so the work can still run
    // after the animation is destroyed.
    stdext::runOnGlThread([frames = m_frames, smooth] {
        for (const TexturePtr& frame : frames)
            frame->setSmooth(smooth);
    });
}

void AnimatedTexture::setRepeat(bool repeat)
{
    setFlag(Repeat, repeat);
    stdext::runOnGlThread([frames = m_frames, repeat] {
        for (const TexturePtr& frame : frames)
            frame->setRepeat(repeat);
    });
}

void AnimatedTexture::allowAtlasCache()
{
    for (const TexturePtr& frame : m_frames)
        frame->allowAtlasCache();
}

void AnimatedTexture::update()
{
    if (m_finished || m_frames.empty())
        return;
    // While no GL name is shown, the current frame is kept and only its name is taken over below.
    if (getId() != 0) {
        const int64_t now = g_clock.millis();
        if (now - m_lastFrameTime < m_delays[m_currentFrame])
            return;
        // Restarts from now, so lateness is not caught up: with a 100 ms delay, an update 350 ms
        // late still moves one frame.
        m_lastFrameTime = now;
        if (++m_currentFrame >= m_frames.size()) {
            m_currentFrame = 0;
            // With a loop count of 2, the second wrap ends playback, and frame 0 stays shown.
            if (m_loopCount != 0 && ++m_loopsDone >= m_loopCount)
                m_finished = true;
        }
    }
    setId(m_frames[m_currentFrame]->getId());
    if (auto request = s_repaintRequest.load(std::memory_order_acquire))
        request(m_onMap);
}

// Works only on the caller's frame and timer, so the loop count and m_finished do not stop it.
TexturePtr AnimatedTexture::get(uint32_t& frame, int64_t& timer) const
{
    if (m_frames.empty())
        return nullptr;
    if (frame >= m_frames.size())
        frame = 0;
    const int64_t now = g_clock.millis();
    if (now - timer >= m_delays[frame]) {
        timer = now;
        if (++frame >= m_frames.size())
            frame = 0;
    }
    return m_frames[frame];
}
