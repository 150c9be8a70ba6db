// Advancing and drawing a live effect.
#include "particles/particleeffect.h"

#include "graphics/drawpoolmanager.h"

// Advances the systems of one effect and turns their particles into draws. Finished systems are
// dropped before the others run, so one that finishes during this call stays listed until the
// next. collectDraws flattens systems and particles in list order, and render submits exactly that
// list.
bool ParticleEffect::update(float now)
{
    bool stepped = false;
    std::erase_if(m_systems, [](const ParticleSystemPtr& system) { return system->hasFinished(); });
    // The call stands left of the || on purpose: the other way round, the first system that
    // stepped would keep the later ones from being updated.
    for (const ParticleSystemPtr& system : m_systems)
        stepped = system->update(now) || stepped;
    return stepped;
}

std::vector<ParticleDraw> ParticleEffect::collectDraws() const
{
    std::vector<ParticleDraw> draws;
    for (const ParticleSystemPtr& system : m_systems) {
        for (const ParticlePtr& particle : system->getParticles()) {
            ParticleDraw draw{particle->getRect(), particle->getColor(), particle->getTexture(),
                              particle->getCompositionMode()};
            if (particle->getAnimatedTexture()) {
                // An animation without a current frame has nothing to show.
                draw.texture = particle->getAnimationFrame();
                if (!draw.texture)
                    continue;
            }
            draws.push_back(std::move(draw));
        }
    }
    return draws;
}

void ParticleEffect::render() const
{
    for (const ParticleDraw& draw : collectDraws()) {
        if (!draw.texture) {
            g_drawPool.addFilledRect(draw.rect, draw.color);
            continue;
        }
        g_drawPool.setCompositionMode(static_cast<uint32_t>(draw.compositionMode), true);
        // The source covers the whole texture, so it is stretched to the particle's current size.
        const Rect source(0, 0, draw.texture->getWidth(), draw.texture->getHeight());
        g_drawPool.addTexturedRect(draw.rect, draw.texture, source, draw.color);
    }
}
