// g_attachedEffects: the templates of attached effects that scripts register by id, and the fresh
// copies scripts take from them to attach.
#pragma once

#include <cstdint>
#include <string>

#include <absl/container/flat_hash_map.h>

#include "client/world/attachedeffect.h"

// Logic thread only. Failures are logged with the operation in the message and give none.
class AttachedEffectManager
{
public:
    AttachedEffectPtr registerByThing(uint16_t id, const std::string& name, uint16_t thingId, ThingCategory category);
    // The image file must exist (resolved, with "png" added when it has no type); the template keeps
    // the path it checked, so copies load that file whatever script directory is current later.
    AttachedEffectPtr registerByImage(uint16_t id, const std::string& name, const std::string& path, bool smooth);
    // A fresh copy of the template.
    AttachedEffectPtr getById(uint16_t id);
    void remove(uint16_t id) { m_effects.erase(id); }
    void clear() { m_effects.clear(); }

private:
    absl::flat_hash_map<uint16_t, AttachedEffectPtr> m_effects;
};

extern AttachedEffectManager g_attachedEffects;
