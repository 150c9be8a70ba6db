// Emitters: when they burst, and the particles a burst makes.
#include "particles/particleemitter.h"

#include <algorithm>
#include <cmath>

#include "core/exception.h"
#include "core/random.h"
#include "particles/particlemanager.h"
#include "particles/particlemath.h"
#include "particles/particlesystem.h"

namespace {

// Turns the emitter's clock into numbered bursts and fills each burst with particles drawn at
// random from the ranges of its type. load must have found a particle type first, because
// emitBurst dereferences it unchecked. update works out how many bursts should have started by
// now, makes the missing ones within a shared budget, and hands the particles to the system passed
// in.
float draw(const ParticleRange& range)
{
    return stdext::random_range(range.min, range.max);
}

// A length in a direction, y counted from the x axis as the angle runs.
PointF polar(float length, float angle)
{
    return {std::cos(angle) * length, std::sin(angle) * length};
}

} // namespace

void ParticleEmitter::load(const QXMLNodePtr& node)
{
    for (const QXMLNodePtr& child : node->children()) {
        const std::string& tag = child->tag();
        if (tag == "position")
            m_position = child->value<Point>();
        else if (tag == "duration")
            m_duration = child->value<float>();
        else if (tag == "delay")
            m_delay = child->value<float>();
        else if (tag == "burst-rate")
            m_burstRate = child->value<float>();
        else if (tag == "burst-count")
            m_burstCount = std::min(child->value<int32_t>(), kMaxBurstCount);
        else if (tag == "particle-type")
            m_particleType = g_particles.getParticleType(child->value());
    }
    // The type is looked up once, here, so it must be imported before the effect is made. The
    // emitter then holds it, and importing a namesake later does not change this emitter.
    if (!m_particleType)
        throw stdext::exception("emitter didn't provide a valid particle type");
}

void ParticleEmitter::update(float dt, ParticleSystem& system)
{
    m_elapsed += dt;
    if (m_duration > 0.0f && m_elapsed >= m_duration + m_delay) {
        m_finished = true;
        return;
    }
    if (!m_active) {
        if (m_elapsed <= m_delay)
            return;
        m_active = true;
    }
    // The + 1 makes the first burst due as soon as the delay is over. With delay 1, rate 2 and 1.6
    // seconds elapsed, floor(1.2) + 1 = 2, so bursts 0 and 1 are due.
    const double due = std::floor(static_cast<double>(m_elapsed - m_delay) * m_burstRate) + 1.0;
    // A burst number beyond int is out of any reach; keep counting where we are.
    if (!(due < static_cast<double>(INT32_MAX)))
        return;
    // The negated test above also turns away a NaN, which compares false with everything and must
    // not reach this cast.
    const auto nextBurst = static_cast<int32_t>(due);
    const int32_t count = std::max(m_burstCount, 0);
    // One budget serves all bursts of the step. With count 6000, two bursts due and ample room,
    // the first makes 6000 and the second the remaining 4000, which reports the limit.
    int32_t budget = std::min(kMaxParticlesPerStep, system.getRoom());
    for (int32_t burst = m_currentBurst; burst < nextBurst; ++burst) {
        const int32_t made = std::min(count, budget);
        emitBurst(system, made);
        budget -= made;
        if (made < count) {
            // The rest of this burst and the bursts still due are dropped, not carried over.
            system.reportLimit();
            break;
        }
    }
    // Set past the dropped bursts as well, so they are not made up in the next step; the test
    // keeps the number from going back.
    if (nextBurst > m_currentBurst)
        m_currentBurst = nextBurst;
}

void ParticleEmitter::emitBurst(ParticleSystem& system, int32_t count) const
{
    const ParticleType& type = *m_particleType;
    // Drawn once, so the particles of a burst share one origin. A positive sine moves it down the
    // screen, while in a velocity it points up.
    const PointF offset = polar(draw(type.positionRadius), draw(type.positionAngle));
    // Summed as floats: a file may place the emitter anywhere in the int range.
    const PointF origin(static_cast<float>(m_position.x) + static_cast<float>(stdext::truncToInt(offset.x)),
                        static_cast<float>(m_position.y) + static_cast<float>(stdext::truncToInt(offset.y)));
    for (int32_t i = 0; i < count; ++i) {
        Particle::Setup setup;
        setup.position = origin;
        setup.duration = draw(type.duration);
        const float speed = draw(type.velocity);
        setup.velocity = polar(speed, draw(type.velocityAngle));
        const float magnitude = draw(type.acceleration);
        setup.acceleration = polar(magnitude, draw(type.accelerationAngle));
        // One multiplier for both sizes keeps the growth in proportion. Results are truncated: a
        // side of 3 times 1.5 gives 4.
        const float multiplier = draw(type.sizeMultiplier);
        const auto scaled = [multiplier](const Size& size) {
            return Size(stdext::truncToInt(static_cast<float>(size.width()) * multiplier),
                        stdext::truncToInt(static_cast<float>(size.height()) * multiplier));
        };
        setup.startSize = scaled(type.startSize);
        setup.finalSize = scaled(type.finalSize);
        // The particle needs its own copy of colours and stops, since it erases entries from them
        // as it ages; the textures stay shared.
        setup.colors = type.colors;
        setup.colorStops = type.colorStops;
        setup.texture = type.texture;
        setup.animatedTexture = type.animatedTexture;
        setup.compositionMode = type.compositionMode;
        setup.ignorePhysicsAfter = type.ignorePhysicsAfter;
        system.addParticle(std::make_shared<Particle>(std::move(setup)));
    }
}
