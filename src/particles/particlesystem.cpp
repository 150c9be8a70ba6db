// The fixed-step advance of one particle system.
#include "particles/particlesystem.h"

#include <cmath>

#include "core/logger.h"
#include "graphics/drawpoolmanager.h"

ParticleSystem::ParticleSystem(float now) : m_lastUpdate(now) {}

void ParticleSystem::addParticle(const ParticlePtr& particle)
{
    if (getRoom() <= 0) {
        reportLimit();
        return;
    }
    m_particles.push_back(particle);
}

void ParticleSystem::reportLimit()
{
    if (m_limitReported)
        return;
    m_limitReported = true;
    g_logger.warning("Particle system limit reached: at most {} particles per emitter step and {} per system",
                     ParticleEmitter::kMaxParticlesPerStep, kMaxParticles);
}

bool ParticleSystem::update(float now)
{
    const float elapsed = now - m_lastUpdate;
    // m_lastUpdate stays untouched here, so short frames add up until a whole step fits.
    if (elapsed < kStep)
        return false;
    // Reached only once a full step has elapsed; affectors alone do not keep the system alive.
    // Returning before m_lastUpdate moves leaves m_finished as the one change.
    if (m_particles.empty() && m_emitters.empty()) {
        m_finished = true;
        return false;
    }
    // Moves the clock back by the unspent remainder: 0.05 s elapsed runs 3 steps and leaves about
    // 0.0002 s, which counts toward the next call.
    m_lastUpdate = now - std::fmod(elapsed, kStep);
    const auto steps = static_cast<long>(std::floor(elapsed * kStepsPerSecond));
    for (long i = 0; i < steps; ++i)
        step(kStep);
    // The foreground UI shows particle widgets: hand its next frame over even if nothing else moved.
    g_drawPool.repaint(DrawPoolType::FOREGROUND);
    return true;
}

void ParticleSystem::step(float dt)
{
    // Emitters go first so that particles made in this step are also pushed by the affectors and
    // moved in it.
    stepEmitters(dt);
    stepAffectors(dt);
    stepParticles(dt);
}

void ParticleSystem::stepEmitters(float dt)
{
    std::erase_if(m_emitters, [](const ParticleEmitterPtr& emitter) { return emitter->hasFinished(); });
    // Emitters append particles, never emitters, so the list stays put while they run.
    for (const ParticleEmitterPtr& emitter : m_emitters)
        emitter->update(dt, *this);
}

void ParticleSystem::stepAffectors(float dt)
{
    std::erase_if(m_affectors, [](const ParticleAffectorPtr& affector) { return affector->hasFinished(); });
    for (const ParticleAffectorPtr& affector : m_affectors)
        affector->step(dt);
}

void ParticleSystem::stepParticles(float dt)
{
    // Finished particles leave before the moves, so one that ends in this pass stays in
    // getParticles() until the next step starts.
    std::erase_if(m_particles, [](const ParticlePtr& particle) { return particle->hasFinished(); });
    for (const ParticlePtr& particle : m_particles) {
        for (const ParticleAffectorPtr& affector : m_affectors)
            affector->update(*particle, dt);
        particle->update(dt);
    }
}
