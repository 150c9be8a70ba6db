// Affector timing and the two affectors of particle files.
#include "particles/particleaffector.h"

#include <cmath>

#include "core/random.h"
#include "particles/particle.h"

// Draws an affector's delay and duration from its node, runs its clock and changes particle
// velocities while it is active. A derived load calls the base load first, then reads its own keys
// from the same node. step sets the active flag that both update methods test before touching a
// particle. They write nothing but the velocity, which the particle turns into movement in its own
// update.
void ParticleAffector::load(const QXMLNodePtr& node)
{
    ParticleRange delay{0.0f, 0.0f};
    ParticleRange duration{-1.0f, -1.0f};
    for (const QXMLNodePtr& child : node->children()) {
        const std::string& tag = child->tag();
        if (tag == "delay") {
            // The plain key sets both ends of the range, so file order counts: placed after a min-
            // or max- key, it overwrites that end too.
            delay.min = delay.max = child->value<float>();
        } else if (tag == "min-delay") {
            delay.min = child->value<float>();
        } else if (tag == "max-delay") {
            delay.max = child->value<float>();
        } else if (tag == "duration") {
            duration.min = duration.max = child->value<float>();
        } else if (tag == "min-duration") {
            duration.min = child->value<float>();
        } else if (tag == "max-duration") {
            duration.max = child->value<float>();
        }
    }
    m_delay = stdext::random_range(delay.min, delay.max);
    m_duration = stdext::random_range(duration.min, duration.max);
}

// The clock is tested before it advances, and the delay must be strictly exceeded. With delay 1,
// duration 2 and dt 0.5 the calls see 0, 0.5, 1, 1.5 and so on: active on the fourth call,
// finished on the seventh, which sees 3.
void ParticleAffector::step(float dt)
{
    if (m_duration >= 0.0f && m_duration + m_delay <= m_elapsed)
        m_finished = true;
    else if (!m_active && m_delay < m_elapsed)
        m_active = true;
    m_elapsed += dt;
}

void GravityAffector::load(const QXMLNodePtr& node)
{
    ParticleAffector::load(node);
    m_angle = kDefaultAngle;
    m_gravity = kDefaultGravity;
    for (const QXMLNodePtr& child : node->children()) {
        if (child->tag() == "angle")
            m_angle = child->value<float>() * Fw::kDegreesToRadians;
        else if (child->tag() == "gravity")
            m_gravity = child->value<float>();
    }
}

void GravityAffector::update(Particle& particle, float dt)
{
    if (!m_active)
        return;
    PointF velocity = particle.getVelocity();
    velocity.x += std::cos(m_angle) * m_gravity * dt;
    velocity.y += std::sin(m_angle) * m_gravity * dt;
    particle.setVelocity(velocity);
}

void AttractionAffector::load(const QXMLNodePtr& node)
{
    ParticleAffector::load(node);
    m_position = Point();
    m_acceleration = kDefaultAcceleration;
    m_reduction = 0.0f;
    m_repelish = false;
    for (const QXMLNodePtr& child : node->children()) {
        const std::string& tag = child->tag();
        if (tag == "position")
            m_position = child->value<Point>();
        else if (tag == "acceleration")
            m_acceleration = child->value<float>();
        else if (tag == "velocity-reduction-percent")
            m_reduction = child->value<float>();
        else if (tag == "repelish")
            m_repelish = child->value<bool>();
    }
}

void AttractionAffector::update(Particle& particle, float dt)
{
    if (!m_active)
        return;
    const PointF& pos = particle.getPosition();
    // Velocity y points up while positions grow downwards, hence the swapped order for dy.
    float dx = static_cast<float>(m_position.x) - pos.x;
    float dy = pos.y - static_cast<float>(m_position.y);
    const float distance = std::sqrt(dx * dx + dy * dy);
    // On the point itself there is no direction, and dt / distance below would divide by zero.
    if (distance == 0.0f)
        return;
    if (m_repelish) {
        dx = -dx;
        dy = -dy;
    }
    constexpr float kPercent = 0.01f;
    PointF velocity = particle.getVelocity();
    // dx / distance is the unit direction, so the pull is equally strong at any distance. From (7,
    // 4) toward (10, 0), dx is 3, dy 4 and distance 5; with acceleration 32 and dt 0.1, x gains
    // 1.92 and y 2.56.
    velocity.x += dt / distance * dx * m_acceleration;
    // The reduction is percent per second, taken after the pull is added: 50 with dt 0.1 removes
    // 5% of the new velocity.
    velocity.x -= velocity.x * m_reduction * dt * kPercent;
    velocity.y += dt / distance * dy * m_acceleration;
    velocity.y -= velocity.y * m_reduction * dt * kPercent;
    particle.setVelocity(velocity);
}
