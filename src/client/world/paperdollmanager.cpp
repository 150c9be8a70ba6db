// The paper-doll registry.
#include "client/world/paperdollmanager.h"

#include "client/things/thingtypemanager.h"
#include "core/logger.h"

// Registering records only the thing id and never consults the creature types; getById checks that
// id against the type list and attaches the type while the doll still has none.
PaperdollManager g_paperdolls;

PaperdollPtr PaperdollManager::registerPaperdoll(uint16_t id, uint16_t thingId)
{
    // A taken id keeps its first doll; registering a replacement needs remove(id) beforehand.
    if (m_paperdolls.contains(id)) {
        g_logger.error("PaperdollManager::register({}, {}): has already been registered.", id, thingId);
        return nullptr;
    }
    auto paperdoll = std::make_shared<Paperdoll>();
    paperdoll->setId(id);
    paperdoll->setThingId(thingId);
    m_paperdolls.emplace(id, paperdoll);
    return paperdoll;
}

PaperdollPtr PaperdollManager::getById(uint16_t id)
{
    const auto it = m_paperdolls.find(id);
    if (it == m_paperdolls.end()) {
        g_logger.error("PaperdollManager::getById({}): not found.", id);
        return nullptr;
    }
    const PaperdollPtr& paperdoll = it->second;
    const uint16_t thingId = paperdoll->getThingId();
    // Thing id 0 skips resolution, so such a doll is returned even without a type.
    if (thingId != 0 && !paperdoll->getThingType()) {
        // With 500 creature types, 499 passes and 500 is refused. A refused doll stays registered,
        // so a later call checks it again.
        if (thingId >= g_things.getThingTypes(ThingCategoryCreature).size()) {
            g_logger.error("PaperdollManager::getById({}): invalid thing with id {}.", id, thingId);
            return nullptr;
        }
        paperdoll->setThingType(g_things.getThingType(thingId, ThingCategoryCreature));
    }
    return paperdoll;
}
