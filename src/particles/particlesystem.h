// One system of a live effect: its emitters, its affectors and the particles they made, advanced in
// fixed steps so that the motion does not depend on the frame rate.
#pragma once

#include <memory>
#include <vector>

#include "particles/particle.h"
#include "particles/particleaffector.h"
#include "particles/particleemitter.h"

class ParticleSystem;
using ParticleSystemPtr = std::shared_ptr<ParticleSystem>;

// Owned by its effect; updated and drawn on the logic thread (drawing happens while the logic loop
// prepares a frame, never during a poll).
class ParticleSystem : public std::enable_shared_from_this<ParticleSystem>
{
public:
    // Length of one step in seconds, and the steps per second it makes.
    static constexpr float kStep = 0.0166f;
    static constexpr float kStepsPerSecond = 60.240963f;
    // Live particles one system may hold, whatever its emitters ask for: a file's numbers must not
    // size the memory an effect takes.
    static constexpr int32_t kMaxParticles = 50000;

    // `now` is the clock's seconds at creation: the first step falls one step later.
    explicit ParticleSystem(float now);

    void addEmitter(const ParticleEmitterPtr& emitter) { m_emitters.push_back(emitter); }
    void addAffector(const ParticleAffectorPtr& affector) { m_affectors.push_back(affector); }
    // Callers keep within getRoom(); a particle beyond the limit is dropped.
    void addParticle(const ParticlePtr& particle);
    // How many more particles the system may hold.
    int32_t getRoom() const { return kMaxParticles - static_cast<int32_t>(m_particles.size()); }
    // An emitter dropped particles at a limit: logged once per system, so a crowded effect does
    // not flood the log every step.
    void reportLimit();

    // Runs the whole steps that fit since the last update and keeps the remainder for the next one;
    // returns whether any step ran. A system left with neither emitters nor particles finishes.
    bool update(float now);

    bool hasFinished() const { return m_finished; }
    float getLastUpdate() const { return m_lastUpdate; }
    const std::vector<ParticlePtr>& getParticles() const { return m_particles; }
    const std::vector<ParticleEmitterPtr>& getEmitters() const { return m_emitters; }
    const std::vector<ParticleAffectorPtr>& getAffectors() const { return m_affectors; }

private:
    void step(float dt);
    void stepEmitters(float dt);
    void stepAffectors(float dt);
    void stepParticles(float dt);

    bool m_finished = false;
    bool m_limitReported = false;
    float m_lastUpdate;
    std::vector<ParticlePtr> m_particles;
    std::vector<ParticleEmitterPtr> m_emitters;
    std::vector<ParticleAffectorPtr> m_affectors;
};
