// Phase timing of animated frame groups: the shared clock-driven phase and the per-thing timer phase.
#include "client/things/thingtypeanimator.h"

#include <cmath>
#include <mutex>

#include "core/random.h"
#include "core/timer.h"
#include "resources/filestream.h"

ThingTypeAnimator::ThingTypeAnimator(std::vector<Duration> durations, int8_t loopCount, int8_t startPhase,
                                     bool asynchronous)
    : m_durations(std::move(durations)), m_startPhase(startPhase), m_loopCount(loopCount), m_async(asynchronous)
{
    resetStartPhase();
}

// Requires the stream to stand at the animator's header, which is followed by one minimum and
// maximum pair for each of phaseCount phases.
void ThingTypeAnimator::unserialize(uint16_t phaseCount, FileStream& stream)
{
    m_async = stream.getU8() == 0;
    // Negative runs back and forth, 0 repeats endlessly and a positive value is a number of
    // passes. Narrowing keeps the sign: 0xFFFFFFFF becomes -1.
    m_loopCount = static_cast<int8_t>(stream.getU32());
    m_startPhase = static_cast<int8_t>(stream.getU8());

    m_durations.clear();
    m_durations.reserve(phaseCount);
    m_minDuration = 0;
    for (uint16_t i = 0; i < phaseCount; ++i) {
        Duration duration;
        duration.minimum = static_cast<uint16_t>(stream.getU32());
        duration.maximum = static_cast<uint16_t>(stream.getU32());
        // 0 stands for no minimum yet; minima of 300, 100 and 200 leave 100.
        if (m_minDuration == 0 || duration.minimum < m_minDuration)
            m_minDuration = duration.minimum;
        m_durations.push_back(duration);
    }
    // Must follow the loop, because the random range and the bounds check use the number of
    // durations.
    resetStartPhase();
}

void ThingTypeAnimator::resetStartPhase()
{
    const auto count = static_cast<int32_t>(m_durations.size());
    if (m_startPhase < 0 && count > 0)
        m_phase = static_cast<uint8_t>(stdext::random_range(0, count - 1));
    else if (m_startPhase >= count)
        m_phase = 0; // a start past the last phase would index past the durations
    else
        m_phase = static_cast<uint8_t>(m_startPhase);
}

// Draws afresh on each call when the bounds differ, so a caller needing one consistent length must
// keep the result.
uint16_t ThingTypeAnimator::getPhaseDuration(uint8_t phase) const
{
    if (phase >= m_durations.size())
        return 0;
    const Duration& d = m_durations[phase];
    if (d.minimum == d.maximum)
        return d.minimum;
    return static_cast<uint16_t>(stdext::random_range(d.minimum, d.maximum));
}

bool ThingTypeAnimator::isComplete() const
{
    std::lock_guard guard(m_lock);
    return m_complete;
}

// Advances at most one phase per call, unless a late synchronous animator is placed by the clock.
// The lock covers the whole step because callers share this state.
uint8_t ThingTypeAnimator::getPhase(int64_t now)
{
    std::lock_guard guard(m_lock);
    const auto count = static_cast<int>(m_durations.size());
    if (count == 0)
        return 0;
    // Callers passing the same time see the same phase, however many there are.
    if (now == m_lastUpdate || m_complete)
        return m_phase;

    const int64_t elapsed = now - m_lastUpdate;
    if (elapsed < m_currentDuration) {
        // A clock that went backwards takes nothing off the remaining time, but still becomes the
        // new reference.
        m_currentDuration = static_cast<uint16_t>(m_currentDuration - (elapsed > 0 ? elapsed : 0));
        m_lastUpdate = now;
        return m_phase;
    }

    int next = m_phase;
    if (m_loopCount < 0) {
        // Three phases run 0, 1, 2, 1, 0, without showing an end twice.
        int step = m_backwards ? -1 : 1;
        if (m_phase + step < 0 || m_phase + step >= count) {
            m_backwards = !m_backwards;
            step = -step;
        }
        // A single phase has nowhere to go either way.
        if (m_phase + step >= 0 && m_phase + step < count)
            next = m_phase + step;
    } else {
        next = m_phase + 1;
        if (next >= count) {
            if (m_loopCount == 0) {
                // With a loop count of 3, wrapping happens while m_currentLoop is 0 and 1; the
                // following pass stops on its last phase.
                next = 0;
            } else if (m_currentLoop < m_loopCount - 1) {
                ++m_currentLoop;
                next = 0;
            } else {
                next = m_phase;
            }
        }
    }

    if (next == m_phase) {
        m_complete = true;
    } else {
        // Lateness is charged to the next phase: 100 left, 130 elapsed and a next length of 200
        // leave 170.
        const int64_t remaining =
            static_cast<int64_t>(m_currentDuration) - elapsed + getPhaseDuration(static_cast<uint8_t>(next));
        if (remaining < 0 && !m_async) {
            resynchronise(now);
        } else {
            m_phase = static_cast<uint8_t>(next);
            m_currentDuration = static_cast<uint16_t>(remaining > 0 ? remaining : 0);
        }
    }
    m_lastUpdate = now;
    return m_phase;
}

// The caller must hold m_lock.
void ThingTypeAnimator::resynchronise(int64_t now)
{
    // One draw per phase serves both the total and the walk: fresh draws for the walk could end it
    // before the clock's position and leave no phase.
    std::vector<uint16_t> drawn(m_durations.size());
    int64_t total = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        drawn[i] = getPhaseDuration(static_cast<uint8_t>(i));
        total += drawn[i];
    }
    m_lastUpdate = now;
    if (total == 0)
        return;
    // The second modulo keeps t non-negative for a negative clock. Lengths 100, 200 and 300 at
    // time 1000 give t = 400: phase 2 with 200 left.
    const int64_t t = ((now % total) + total) % total;
    int64_t start = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
        const int64_t end = start + drawn[i];
        // A phase of zero length spans an empty interval and is passed over.
        if (t >= start && t < end) {
            m_phase = static_cast<uint8_t>(i);
            m_currentDuration = static_cast<uint16_t>(end - t);
            return;
        }
        start = end;
    }
}

// Takes no lock: progress lives in the caller's timer and only the durations are read. Using the
// maximum instead of a random draw keeps phase ends stable between calls.
uint8_t ThingTypeAnimator::getPhaseAt(Timer& timer, float speed, int64_t now) const
{
    const auto count = m_durations.size();
    if (count == 0)
        return 0;
    // Not above zero (NaN included): every end is infinitely far, the first phase shows.
    if (!(speed > 0.0f))
        return 0;

    const int64_t elapsed = now - timer.startTicks();
    // Ends beyond this stay unreached; converting them would overflow.
    constexpr float kUnreachable = 9.2e18f;
    float end = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        // Each end is truncated before the next is added: two phases of 75 at speed 2 end at 37
        // and 74.
        const float next = std::trunc(static_cast<float>(m_durations[i].maximum) / speed + end);
        if (!(next < kUnreachable))
            return static_cast<uint8_t>(i);
        end = next;
        if (static_cast<int64_t>(end) > elapsed)
            return static_cast<uint8_t>(i);
    }
    // Past the last end, this call still shows the last phase while the restarted timer begins the
    // next cycle.
    timer.restart();
    return static_cast<uint8_t>(count - 1);
}
