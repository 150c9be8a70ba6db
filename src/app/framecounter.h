// Frame limiting and frame-rate measurement of one loop: sleeps to keep the loop at its rate and
// counts the frames of each second.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

// update() belongs to the loop that owns the counter (the render loop on the main thread, the logic
// loop on its worker). The rates are atomics: scripts set them on the logic thread while the render
// loop reads them, and the render loop sets the logic loop's target. All times are 64-bit, so
// nothing wraps however long the program runs.
class FrameCounter
{
public:
    static constexpr uint16_t kDefaultTargetFps = 60;
    static constexpr int64_t kMicrosPerSecond = 1'000'000;
    static constexpr int64_t kMillisPerSecond = 1000;
    // Left unslept against oversleeping the frame budget.
    static constexpr int64_t kSleepSlackMicros = 1000;
    static constexpr int64_t kMaxSleepMicros = kMicrosPerSecond;

    // Sleeps for a number of microseconds; replaceable so that tests see the waits without sleeping.
    using SleepFunction = std::function<void(int64_t micros)>;
    // The process clock in microseconds.
    using ClockFunction = std::function<int64_t()>;

    FrameCounter();
    // For tests: a clock and a sleep of their own.
    FrameCounter(ClockFunction clock, SleepFunction sleep);

    // Limits and counts one frame; true once per second, when fps has been renewed.
    bool update();

    // How long update() sleeps when the frame ends at `now` after a previous frame at `lastFrame`
    // with the limit `fps` (0: none); 0 when there is nothing to wait for.
    static int64_t sleepMicros(int64_t lastFrame, int64_t now, uint16_t fps);

    // The limit in force: the target when set, otherwise the maximum (0: unlimited).
    uint16_t getLimit() const;

    uint16_t getMaxFps() const { return m_maxFps.load(std::memory_order_relaxed); }
    void setMaxFps(uint16_t fps) { m_maxFps.store(fps, std::memory_order_relaxed); }
    uint16_t getTargetFps() const { return m_targetFps.load(std::memory_order_relaxed); }
    // Stores only when the value differs.
    void setTargetFps(uint16_t fps);
    void resetTargetFps() { setTargetFps(0); }
    // Frames counted in the last completed second.
    uint16_t getFps() const { return m_fps.load(std::memory_order_relaxed); }

    // The previous frame ends now (start-up, after the window came up).
    void resetLastFrame();
    int64_t getLastFrame() const { return m_lastFrame; }

private:
    int64_t now() const;

    ClockFunction m_clock;
    SleepFunction m_sleep;
    std::atomic<uint16_t> m_maxFps{0};
    std::atomic<uint16_t> m_targetFps{kDefaultTargetFps};
    std::atomic<uint16_t> m_fps{0};
    uint32_t m_frames = 0;
    int64_t m_secondStartMillis;
    int64_t m_lastFrame;
};
