// The attached-effect registry.
#include "client/world/attachedeffectmanager.h"

#include "client/things/thingtypemanager.h"
#include "core/logger.h"
#include "resources/resourcemanager.h"

// Builds effect templates under a 16-bit id, from a thing type or from an image file, and hands
// out clones of them. Both registrations refuse an id that is already taken, so the first template
// stays until it is removed or the table is cleared. An image path is checked once, at
// registration. A thing id is not checked there but at each getById, against the thing types
// loaded at that moment.
AttachedEffectManager g_attachedEffects;

AttachedEffectPtr AttachedEffectManager::registerByThing(uint16_t id, const std::string& name, uint16_t thingId,
                                                         ThingCategory category)
{
    if (m_effects.contains(id)) {
        g_logger.error("AttachedEffectManager::registerByThing({}, {}): has already been registered.", id, name);
        return nullptr;
    }
    auto effect = std::make_shared<AttachedEffect>();
    effect->setId(id);
    effect->setName(name);
    effect->setThing(thingId, category);
    m_effects.emplace(id, effect);
    return effect;
}

AttachedEffectPtr AttachedEffectManager::registerByImage(uint16_t id, const std::string& name, const std::string& path,
                                                         bool smooth)
{
    if (m_effects.contains(id)) {
        g_logger.error("AttachedEffectManager::registerByImage({}, {}): has already been registered.", id, name);
        return nullptr;
    }
    const std::string checked = ResourceManager::guessFilePath(g_resources.resolvePath(path), "png");
    if (!g_resources.fileExists(checked)) {
        g_logger.error("AttachedEffectManager::registerByImage({}, {}): Texture({}) not found.", id, name, path);
        return nullptr;
    }
    auto effect = std::make_shared<AttachedEffect>();
    effect->setId(id);
    effect->setName(name);
    effect->setImagePath(checked);
    effect->setSmooth(smooth);
    m_effects.emplace(id, effect);
    return effect;
}

AttachedEffectPtr AttachedEffectManager::getById(uint16_t id)
{
    const auto it = m_effects.find(id);
    if (it == m_effects.end()) {
        g_logger.error("AttachedEffectManager::getById({}): not found.", id);
        return nullptr;
    }
    const AttachedEffectPtr& effect = it->second;
    const uint16_t thingId = effect->getThingId();
    // Thing id 0 skips the check, since such a template, like one made from an image, names no
    // thing.
    if (thingId != 0) {
        const ThingCategory category = effect->getThingCategory();
        // The category is tested first because it selects the list whose size is read next. With a
        // list of 100 types, thing id 99 passes and 100 is refused.
        if (category >= ThingLastCategory || thingId >= g_things.getThingTypes(category).size()) {
            g_logger.error("AttachedEffectManager::getById({}): invalid thing with id {}.", id, thingId);
            return nullptr;
        }
    }
    return effect->clone();
}
