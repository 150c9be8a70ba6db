// Frame limiting and per-second frame counting.
#include "app/framecounter.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

#include "core/clock.h"

FrameCounter::FrameCounter()
    : FrameCounter(&Clock::realMicros, [](int64_t micros) { std::this_thread::sleep_for(std::chrono::microseconds(micros)); })
{
}

FrameCounter::FrameCounter(ClockFunction clock, SleepFunction sleep)
    : m_clock(std::move(clock)), m_sleep(std::move(sleep))
{
    const int64_t start = now();
    m_secondStartMillis = start / 1000;
    m_lastFrame = start;
}

int64_t FrameCounter::now() const
{
    return m_clock();
}

int64_t FrameCounter::sleepMicros(int64_t lastFrame, int64_t now, uint16_t fps)
{
    if (fps == 0)
        return 0;
    const int64_t wait = lastFrame + kMicrosPerSecond / fps - now - kSleepSlackMicros;
    return std::clamp<int64_t>(wait, 0, kMaxSleepMicros);
}

uint16_t FrameCounter::getLimit() const
{
    const uint16_t target = getTargetFps();
    return target != 0 ? target : getMaxFps();
}

void FrameCounter::setTargetFps(uint16_t fps)
{
    if (m_targetFps.load(std::memory_order_relaxed) != fps)
        m_targetFps.store(fps, std::memory_order_relaxed);
}

void FrameCounter::resetLastFrame()
{
    m_lastFrame = now();
}

bool FrameCounter::update()
{
    if (const int64_t wait = sleepMicros(m_lastFrame, now(), getLimit()); wait > 0)
        m_sleep(wait);

    const int64_t frameEnd = now();
    m_lastFrame = frameEnd;
    ++m_frames;

    const int64_t nowMillis = frameEnd / 1000;
    if (nowMillis - m_secondStartMillis <= kMillisPerSecond)
        return false;
    // An unthrottled loop may count more frames than the field can show: the rate saturates.
    m_fps.store(static_cast<uint16_t>(std::min<uint32_t>(m_frames, std::numeric_limits<uint16_t>::max())),
                std::memory_order_relaxed);
    m_frames = 0;
    m_secondStartMillis = nowMillis;
    return true;
}
