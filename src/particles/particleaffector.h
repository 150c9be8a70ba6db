// What pushes the particles of a system: the timing every affector shares, gravity, and attraction
// toward (or away from) a point.
#pragma once

#include <memory>

#include "core/point.h"
#include "markup/qxmlnode.h"
#include "particles/particletype.h"

class Particle;
class ParticleAffector;
using ParticleAffectorPtr = std::shared_ptr<ParticleAffector>;

// Owned by its system on the logic thread.
class ParticleAffector
{
public:
    virtual ~ParticleAffector() = default;

    // The shared keys ("delay", "duration" with their min- and max- forms), then the class's own.
    // Delay and duration are drawn once from their ranges. Throws the markup's errors.
    virtual void load(const QXMLNodePtr& node);
    // Applies the affector to one particle for dt seconds (only while active).
    virtual void update(Particle& particle, float dt) = 0;

    // One fixed step of the affector's own clock: it becomes active after its delay and finished
    // after delay + duration (never with a negative duration).
    void step(float dt);

    bool hasFinished() const { return m_finished; }
    bool isActive() const { return m_active; }
    float getDelay() const { return m_delay; }
    float getDuration() const { return m_duration; }

protected:
    bool m_finished = false;
    bool m_active = false;
    float m_delay = 0.0f;
    float m_duration = -1.0f;
    float m_elapsed = 0.0f;
};

// Adds a constant acceleration in one direction; the default points down the screen.
class GravityAffector : public ParticleAffector
{
public:
    static constexpr float kDefaultAngle = 270.0f * Fw::kDegreesToRadians;
    static constexpr float kDefaultGravity = 9.8f;

    void load(const QXMLNodePtr& node) override;
    void update(Particle& particle, float dt) override;

    float getAngle() const { return m_angle; }
    float getGravity() const { return m_gravity; }

private:
    float m_angle = kDefaultAngle;
    float m_gravity = kDefaultGravity;
};

// Pulls particles toward a point (or pushes them away), braking their speed by a percentage.
class AttractionAffector : public ParticleAffector
{
public:
    static constexpr float kDefaultAcceleration = 32.0f;

    void load(const QXMLNodePtr& node) override;
    void update(Particle& particle, float dt) override;

    const Point& getPosition() const { return m_position; }
    float getAcceleration() const { return m_acceleration; }
    float getReduction() const { return m_reduction; }
    bool isRepelish() const { return m_repelish; }

private:
    Point m_position;
    float m_acceleration = kDefaultAcceleration;
    float m_reduction = 0.0f;
    bool m_repelish = false;
};
