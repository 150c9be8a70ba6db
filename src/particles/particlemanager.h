// The particle effects of the client: the types imported from particle files, the effects made from
// them and their animation in fixed steps.
#pragma once

#include <list>
#include <string>

#include <absl/container/flat_hash_map.h>

#include "particles/particleeffect.h"
#include "particles/particleeffecttype.h"
#include "particles/particletype.h"

// Owned by the logic thread: imports, creation, removal and the poll run there (scripts, widgets and
// world objects call it). Textures of imported types are handed to the main thread for their GL work.
class ParticleManager
{
public:
    using EffectTypeMap = absl::flat_hash_map<std::string, ParticleEffectTypePtr>;
    using ParticleTypeMap = absl::flat_hash_map<std::string, ParticleTypePtr>;

    static constexpr std::string_view kFileType = "qxps";

    // Reads a particle file ("qxps" added when the name lacks a type) and stores its effect and
    // particle types by name, replacing namesakes. False, with an error logged, when anything in the
    // file fails; the types stored before the failing node stay.
    bool importParticle(const std::string& file);

    // A new live effect of the named type, or null with an error logged.
    ParticleEffectPtr createEffect(const std::string& effectName);
    // Removes every entry of the live effects that holds the effect.
    void removeEffect(const ParticleEffectPtr& effect);
    // Advances the live effects to the clock's seconds; once per logic-loop iteration.
    void poll();
    // The same at a given instant (seconds of g_clock).
    void poll(float now);
    // Drops the live effects and both type maps.
    void terminate();

    const EffectTypeMap& getEffectsTypes() const { return m_effectsTypes; }
    const ParticleTypeMap& getParticlesTypes() const { return m_particlesTypes; }
    // Lookups never insert; null when the name is unknown.
    ParticleEffectTypePtr getEffectType(const std::string& name) const;
    ParticleTypePtr getParticleType(const std::string& name) const;
    const std::list<ParticleEffectPtr>& getEffects() const { return m_effects; }

private:
    ParticleEffectPtr makeEffect(const std::string& effectName) const;

    std::list<ParticleEffectPtr> m_effects;
    EffectTypeMap m_effectsTypes;
    ParticleTypeMap m_particlesTypes;
};

extern ParticleManager g_particles;
