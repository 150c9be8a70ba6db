// Importing particle files, making live effects and advancing them.
#include "particles/particlemanager.h"

#include "core/clock.h"
#include "core/exception.h"
#include "core/logger.h"
#include "markup/qxmldocument.h"
#include "resources/resourcemanager.h"

// Keeps the imported types by name and builds, advances and drops the live effects made from them.
// An import fills the two maps; createEffect reads the effect type's stored node again to build
// systems, whose emitters look up their particle types here. Particle types must therefore be
// imported before an effect that uses them is created. poll then moves the listed effects forward
// until they run out of systems.
ParticleManager g_particles;

bool ParticleManager::importParticle(const std::string& file)
{
    try {
        const QXMLDocumentPtr doc = QXMLDocument::parse(ResourceManager::guessFilePath(file, kFileType));
        for (const QXMLNodePtr& node : doc->children()) {
            if (node->tag() == "Effect") {
                auto type = ParticleEffectType::create();
                type->load(node);
                // Stored after load, which supplies the name and may throw, so a type that failed
                // to load never enters the map. Effects already made keep the type they hold.
                m_effectsTypes[type->getName()] = type;
            } else if (node->tag() == "Particle") {
                auto type = std::make_shared<ParticleType>();
                type->load(node);
                m_particlesTypes[type->name] = type;
            }
        }
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Could not load particles file {}: {}", file, e.what());
        return false;
    }
}

// Builds the effect without listing it and reports failure by throwing, which createEffect
// catches. The nodes are loaded anew for each effect, so random delays and durations are drawn
// again each time.
ParticleEffectPtr ParticleManager::makeEffect(const std::string& effectName) const
{
    const ParticleEffectTypePtr type = getEffectType(effectName);
    if (!type)
        throw stdext::exception("effect type not found");
    auto effect = std::make_shared<ParticleEffect>(type);
    if (!type->getNode())
        return effect;
    // Read once, so all systems of the effect start from the same instant.
    const float now = g_clock.seconds();
    for (const QXMLNodePtr& systemNode : type->getNode()->children()) {
        if (systemNode->tag() != "System")
            continue;
        auto system = std::make_shared<ParticleSystem>(now);
        for (const QXMLNodePtr& node : systemNode->children()) {
            const std::string& tag = node->tag();
            ParticleAffectorPtr affector;
            if (tag == "Emitter") {
                auto emitter = std::make_shared<ParticleEmitter>();
                emitter->load(node);
                system->addEmitter(emitter);
            } else if (tag == "GravityAffector") {
                affector = std::make_shared<GravityAffector>();
            } else if (tag == "AttractionAffector") {
                affector = std::make_shared<AttractionAffector>();
            }
            // The tag picks the class and the virtual load reads its keys; other tags leave the
            // pointer null and are skipped.
            if (affector) {
                affector->load(node);
                system->addAffector(affector);
            }
        }
        effect->addSystem(system);
    }
    return effect;
}

ParticleEffectPtr ParticleManager::createEffect(const std::string& effectName)
{
    try {
        ParticleEffectPtr effect = makeEffect(effectName);
        // Reached only when makeEffect succeeded, so a half-built effect is never polled.
        m_effects.push_back(effect);
        return effect;
    } catch (const std::exception& e) {
        g_logger.error("Failed to create effect '{}': {}", effectName, e.what());
        return nullptr;
    }
}

// Ends the polling, not necessarily the object: a carrier that still holds the pointer keeps the
// effect alive, but its particles no longer move.
void ParticleManager::removeEffect(const ParticleEffectPtr& effect)
{
    m_effects.remove(effect);
}

void ParticleManager::poll()
{
    poll(g_clock.seconds());
}

void ParticleManager::poll(float now)
{
    for (auto it = m_effects.begin(); it != m_effects.end();) {
        // Updating runs no script, so nothing removes effects from the list while one updates.
        const ParticleEffectPtr& effect = *it;
        // Tested before the update, so removal lags behind. If the last system finishes in one
        // poll, the next poll's update drops it, and the poll after that erases the empty effect.
        if (!effect->hasSystems()) {
            // erase destroys the list entry that the reference above names, so the loop goes on
            // from the returned iterator without using it.
            it = m_effects.erase(it);
            continue;
        }
        effect->update(now);
        ++it;
    }
}

void ParticleManager::terminate()
{
    m_effects.clear();
    m_effectsTypes.clear();
    m_particlesTypes.clear();
}

ParticleEffectTypePtr ParticleManager::getEffectType(const std::string& name) const
{
    const auto it = m_effectsTypes.find(name);
    return it == m_effectsTypes.end() ? nullptr : it->second;
}

// Callers must test for null; ParticleEmitter::load turns it into an exception, which makes
// createEffect fail.
ParticleTypePtr ParticleManager::getParticleType(const std::string& name) const
{
    const auto it = m_particlesTypes.find(name);
    return it == m_particlesTypes.end() ? nullptr : it->second;
}
