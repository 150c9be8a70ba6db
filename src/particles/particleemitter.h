// The source of a system's particles: bursts of one particle type at a rate, from a point, for a while.
#pragma once

#include <memory>

#include "core/point.h"
#include "markup/qxmlnode.h"
#include "particles/particletype.h"

class ParticleSystem;
class ParticleEmitter;
using ParticleEmitterPtr = std::shared_ptr<ParticleEmitter>;

// Owned by its system on the logic thread.
class ParticleEmitter
{
public:
    static constexpr float kDefaultDuration = -1.0f;
    static constexpr float kDefaultBurstRate = 1.0f;
    static constexpr int32_t kDefaultBurstCount = 32;
    // A burst never makes more particles than this, whatever a file asks for: one line of a file
    // must not be able to exhaust the memory.
    static constexpr int32_t kMaxBurstCount = 10000;
    // Particles one emitter may make in one step, however many bursts fall due in it: a high burst
    // rate must not multiply the burst cap. Bursts past it are dropped, not carried over.
    static constexpr int32_t kMaxParticlesPerStep = 10000;

    // Reads "position", "duration", "delay", "burst-rate", "burst-count" and "particle-type" over
    // the defaults; the particle type is looked up by name among the manager's types. Throws the
    // markup's errors and "emitter didn't provide a valid particle type".
    void load(const QXMLNodePtr& node);

    // One fixed step: finishes after delay + duration (never when the duration is 0 or less),
    // starts after the delay, then adds the bursts that fell due to the system, within the step's
    // and the system's limits.
    void update(float dt, ParticleSystem& system);

    bool hasFinished() const { return m_finished; }
    bool isActive() const { return m_active; }
    const Point& getPosition() const { return m_position; }
    float getDuration() const { return m_duration; }
    float getDelay() const { return m_delay; }
    float getBurstRate() const { return m_burstRate; }
    int32_t getBurstCount() const { return m_burstCount; }
    int32_t getCurrentBurst() const { return m_currentBurst; }
    const ParticleTypePtr& getParticleType() const { return m_particleType; }

private:
    void emitBurst(ParticleSystem& system, int32_t count) const;

    Point m_position;
    float m_duration = kDefaultDuration;
    float m_delay = 0.0f;
    float m_elapsed = 0.0f;
    float m_burstRate = kDefaultBurstRate;
    int32_t m_currentBurst = 0;
    int32_t m_burstCount = kDefaultBurstCount;
    bool m_finished = false;
    bool m_active = false;
    ParticleTypePtr m_particleType;
};
