// The animation of one frame group of a thing type whose phases have their own durations, shared by
// every thing that shows the type, so that all of them show the same phase at the same time.
#pragma once

#include <cstdint>
#include <vector>

#include "core/clock.h"
#include "core/spinlock.h"

class FileStream;
class Timer;

// Read by world objects on the logic thread and by the draw-preparation workers at the same time:
// getPhase and its resynchronisation run under the animator's own spin lock, and every answer is
// below the phase count. The configuration (durations, loop count, start phase) is fixed once read.
class ThingTypeAnimator
{
public:
    struct Duration
    {
        uint16_t minimum = 0;
        uint16_t maximum = 0;
    };

    ThingTypeAnimator() = default;
    // Catalogue readers without a stream (the protobuf assets): the shortest minimum stays 0.
    ThingTypeAnimator(std::vector<Duration> durations, int8_t loopCount, int8_t startPhase, bool asynchronous);
    ThingTypeAnimator(const ThingTypeAnimator&) = delete;
    ThingTypeAnimator& operator=(const ThingTypeAnimator&) = delete;

    // Reads the dat record of a group of phaseCount phases: the synchronisation byte (0 asynchronous),
    // the loop count and start phase (32- and 8-bit, kept as signed 8-bit), then per phase a 32-bit
    // minimum and maximum duration (kept as 16-bit). Throws what the stream throws.
    void unserialize(uint16_t phaseCount, FileStream& stream);

    // The phase showing now, advanced by the elapsed clock time and remembered.
    uint8_t getPhase() { return getPhase(g_clock.millis()); }
    // The same at a given clock time (callers that hold the time, and tests).
    uint8_t getPhase(int64_t now);
    // The phase for the caller's own animation timer at a speed factor (1 normal): the first phase
    // whose end, summing the maximum durations divided by the speed, lies after the elapsed time. Past
    // the last phase the timer restarts and the last phase is the answer. A speed that is not above 0,
    // or so small that an end leaves the integer range, stays on the phase reached.
    uint8_t getPhaseAt(Timer& timer, float speed = 1.0f) const { return getPhaseAt(timer, speed, g_clock.millis()); }
    uint8_t getPhaseAt(Timer& timer, float speed, int64_t now) const;

    // A drawn duration of a phase: the minimum when both bounds agree, else uniform in between.
    uint16_t getPhaseDuration(uint8_t phase) const;

    uint16_t getPhaseCount() const { return static_cast<uint16_t>(m_durations.size()); }
    int8_t getLoopCount() const { return m_loopCount; }
    int8_t getStartPhase() const { return m_startPhase; }
    bool isAsync() const { return m_async; }
    const std::vector<Duration>& getDurations() const { return m_durations; }
    // Of dat animators the smallest minimum duration over the phases; 0 for protobuf ones.
    uint16_t getMinDuration() const { return m_minDuration; }
    bool isComplete() const;

private:
    // Chooses the start phase (random for a negative one, 0 for one past the last phase).
    void resetStartPhase();
    // Puts the phase where the clock says a synchronous animation would be now (lock held).
    void resynchronise(int64_t now);

    std::vector<Duration> m_durations;
    int8_t m_startPhase = 0;
    int8_t m_loopCount = 0;
    bool m_async = false;
    uint16_t m_minDuration = 0;

    mutable SpinLock m_lock;
    uint8_t m_currentLoop = 0;
    uint8_t m_phase = 0;
    uint16_t m_currentDuration = 0;
    bool m_complete = false;
    bool m_backwards = false;
    int64_t m_lastUpdate = 0;
};
