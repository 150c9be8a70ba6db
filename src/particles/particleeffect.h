// A live particle effect: the systems made from an effect type, drawn by whoever carries the effect.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/color.h"
#include "core/rect.h"
#include "particles/particleeffecttype.h"
#include "particles/particlesystem.h"

class Texture;
class ParticleEffect;
using ParticleEffectPtr = std::shared_ptr<ParticleEffect>;

// One draw a particle asks for: a filled rectangle when there is no texture, else the texture (the
// current frame of an animated one) over the rectangle in the particle's composition mode.
struct ParticleDraw
{
    Rect rect;
    Color color;
    std::shared_ptr<Texture> texture;
    int32_t compositionMode = 0;
};

// Made by the particle manager and owned by it and by the carrier (widget or world object); updated
// and drawn on the logic thread.
class ParticleEffect
{
public:
    explicit ParticleEffect(ParticleEffectTypePtr type) : m_effectType(std::move(type)) {}

    void addSystem(const ParticleSystemPtr& system) { m_systems.push_back(system); }

    // Drops the finished systems and advances the others to `now` (clock seconds); returns whether any
    // system ran a step.
    bool update(float now);

    // Adds every particle of every system to the calling thread's current draw pool.
    void render() const;
    // The draws render makes, in order, for callers that draw elsewhere.
    std::vector<ParticleDraw> collectDraws() const;

    bool hasSystems() const { return !m_systems.empty(); }
    const std::vector<ParticleSystemPtr>& getSystems() const { return m_systems; }
    const ParticleEffectTypePtr& getEffectType() const { return m_effectType; }

private:
    std::vector<ParticleSystemPtr> m_systems;
    ParticleEffectTypePtr m_effectType;
};
