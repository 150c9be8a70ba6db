// The creature questions the tiles and the map ask.
#include "client/world/creature.h"

#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "core/clock.h"

ThingType* Creature::getThingType() const
{
    const ThingCategory category = m_outfit.getCategory();
    if (category >= ThingLastCategory)
        return nullptr;
    const auto& list = g_things.getThingTypes(category);
    const uint16_t id = m_outfit.getId();
    return id < list.size() ? list[id].get() : nullptr;
}

void Creature::startStep(const Position& from, const Position& to, int stepDuration)
{
    m_lastStepFrom = from;
    m_lastStepTo = to;
    m_stepDuration = stepDuration;
    m_walkStart = g_clock.millis();
    m_walking = true;
}

float Creature::getStepProgress() const
{
    if (m_stepDuration <= 0)
        return 1.0f;
    return static_cast<float>(g_clock.millis() - m_walkStart) / static_cast<float>(m_stepDuration);
}
