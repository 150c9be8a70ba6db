// The local player's statistics, skills, inventory, balances and sight.
#include "client/world/localplayer.h"

#include <cstdlib>
#include <limits>

#include <algorithm>

#include "client/client.h"
#include "client/things/thingtype.h"
#include "client/world/container.h"
#include "client/world/item.h"
#include "client/world/map.h"
#include "core/logger.h"
#include "script/luaeventcalls.h"
#include "client/script/othergameevents.h"

namespace {

// Holds what is known of the user's character and tells the scripts when it changes. The
// statistics setters compare, store and then raise their event, so a handler that reads the player
// sees the new value and a repeated value raises nothing. States and health also run a hook of the
// class, before the script event for states and after it for health. setInventoryItem works
// differently: it may switch the item's clock and raises its event on each call with a valid slot.
// The item questions read the same slots, and the count also uses the server's numbers and the
// open containers.
constexpr uint16_t kFeatureLevelPercentHundredths = 131;
constexpr uint16_t kFeatureWornItemClocks = 88;

// Stores the value and raises event(new, old); an equal value changes nothing. True when it changed.
template<typename T>
bool changeValue(LuaObject& player, std::string_view event, T& field, T value)
{
    if (field == value)
        return false;
    // The field is a reference into the player, so the old value has to be copied before the
    // store. The event comes last and gets copies, so a handler may set the same field again
    // without disturbing its arguments.
    const T old = field;
    field = value;
    player.callLuaField(event, value, old);
    return true;
}

// A value with its companion (its maximum or its percent): event(new, companion, old, old companion).
template<typename T, typename U>
bool changePair(LuaObject& player, std::string_view event, T& field, U& companion, T value, U companionValue)
{
    // A change of either half raises one event with both. Two separate calls of changeValue would
    // let a handler see the new value beside the old maximum.
    if (field == value && companion == companionValue)
        return false;
    const T old = field;
    const U oldCompanion = companion;
    field = value;
    companion = companionValue;
    player.callLuaField(event, value, companionValue, old, oldCompanion);
    return true;
}

} // namespace

const LocalPlayer::Skill& LocalPlayer::skillAt(int skill) const
{
    // Static because a reference to it is returned: a bad skill number reads as zeros, and the
    // reference stays valid after the call.
    static const Skill none;
    return (skill >= 0 && skill < kSkillCount) ? m_skills[static_cast<std::size_t>(skill)] : none;
}

void LocalPlayer::setStates(uint64_t states)
{
    if (m_states == states)
        return;
    const uint64_t old = m_states;
    m_states = states;
    // Runs with m_states already written but before the scripts hear of the change; a handler
    // therefore finds the hook's work done.
    onStatesChanging(states);
    callLuaField("onStatesChange", states, old);
}

void LocalPlayer::setSkill(int skill, uint16_t level, uint16_t percent)
{
    if (skill < 0 || skill >= kSkillCount) {
        g_logger.traceError("invalid skill");
        return;
    }
    Skill& s = m_skills[static_cast<std::size_t>(skill)];
    if (s.level == level && s.percent == percent)
        return;
    // The reference s points at the stored skill, so both old numbers are saved before the writes
    // below.
    const uint16_t oldLevel = s.level;
    const uint16_t oldPercent = s.percent;
    s.level = level;
    s.percent = percent;
    callLuaField("onSkillChange", skill, level, percent, oldLevel, oldPercent);
}

void LocalPlayer::setBaseSkill(int skill, uint16_t baseLevel)
{
    if (skill < 0 || skill >= kSkillCount) {
        g_logger.traceError("invalid skill");
        return;
    }
    Skill& s = m_skills[static_cast<std::size_t>(skill)];
    if (s.baseLevel == baseLevel)
        return;
    const uint16_t old = s.baseLevel;
    s.baseLevel = baseLevel;
    callLuaField("onBaseSkillChange", skill, baseLevel, old);
}

void LocalPlayer::setHealth(uint32_t health, uint32_t maxHealth)
{
    // The hook is skipped when both numbers are unchanged, so a repeated message of zero health
    // does not run it a second time.
    if (changePair(*this, "onHealthChange", m_health, m_maxHealth, health, maxHealth))
        onHealthChanged();
}

void LocalPlayer::setFreeCapacity(uint32_t capacity)
{
    changeValue(*this, "onFreeCapacityChange", m_freeCapacity, capacity);
}

void LocalPlayer::setTotalCapacity(uint32_t capacity)
{
    changeValue(*this, "onTotalCapacityChange", m_totalCapacity, capacity);
}

void LocalPlayer::setExperience(uint64_t experience)
{
    changeValue(*this, "onExperienceChange", m_experience, experience);
}

void LocalPlayer::setLevel(uint16_t level, uint16_t levelPercent)
{
    changePair(*this, "onLevelChange", m_level, m_levelPercent, level, levelPercent);
}

uint16_t LocalPlayer::getLevelPercent() const
{
    const GameService* game = g_client.getGame();
    // The stored percent stays as it was set, and onLevelChange passes it unscaled. With the
    // feature on, a stored 4567 reads as 45 here.
    if (game && game->getFeature(kFeatureLevelPercentHundredths))
        return m_levelPercent / 100;
    return m_levelPercent;
}

void LocalPlayer::setMana(uint32_t mana, uint32_t maxMana)
{
    changePair(*this, "onManaChange", m_mana, m_maxMana, mana, maxMana);
}

void LocalPlayer::setManaShield(uint32_t manaShield, uint32_t maxManaShield)
{
    changePair(*this, "onManaShieldChange", m_manaShield, m_maxManaShield, manaShield, maxManaShield);
}

void LocalPlayer::setMagicLevel(uint16_t magicLevel, uint16_t percent)
{
    changePair(*this, "onMagicLevelChange", m_magicLevel, m_magicLevelPercent, magicLevel, percent);
}

void LocalPlayer::setSoul(uint8_t soul)
{
    changeValue(*this, "onSoulChange", m_soul, soul);
}

void LocalPlayer::setStamina(uint16_t stamina)
{
    changeValue(*this, "onStaminaChange", m_stamina, stamina);
}

void LocalPlayer::setResourceBalance(uint8_t type, uint64_t value)
{
    // A type without an entry reads as 0, so setting it to 0 neither adds an entry nor raises the
    // event.
    const uint64_t old = getResourceBalance(type);
    if (old == value)
        return;
    m_resourceBalances[type] = value;
    gameevents::onResourcesBalanceChange(value, old, type);
}

uint64_t LocalPlayer::getResourceBalance(uint8_t type) const
{
    const auto it = m_resourceBalances.find(type);
    return it != m_resourceBalances.end() ? it->second : 0;
}

uint64_t LocalPlayer::getTotalMoney() const
{
    const uint64_t bank = getResourceBalance(0);
    const uint64_t inventory = getResourceBalance(1);
    // The sum is tested by subtraction, which cannot wrap as bank + inventory could. If the
    // maximum were 255, a bank of 200 and an inventory of 100 would give 200 > 155, and the answer
    // would be 255.
    return bank > std::numeric_limits<uint64_t>::max() - inventory ? std::numeric_limits<uint64_t>::max() : bank + inventory;
}

void LocalPlayer::setCombatAbsorbValues(const std::map<uint8_t, double>& values)
{
    // The maps are compared and replaced whole, so a key left out of the new map is gone
    // afterwards.
    if (values == m_combatAbsorbValues)
        return;
    m_combatAbsorbValues = values;
    callLuaField("onCombatAbsorbValuesChange", m_combatAbsorbValues);
}

void LocalPlayer::setExperienceRate(uint8_t kind, uint16_t value)
{
    // The lookup adds a 0 for a new kind, so a first value of 0 counts as unchanged. The getter
    // answers 0 either way.
    uint16_t& stored = m_experienceRates[kind];
    if (stored == value)
        return;
    stored = value;
    callLuaField("onExperienceRateChange", kind, value);
}

uint16_t LocalPlayer::getExperienceRate(uint8_t kind) const
{
    const auto it = m_experienceRates.find(kind);
    return it != m_experienceRates.end() ? it->second : 0;
}

ItemPtr LocalPlayer::getInventoryItem(int slot) const
{
    // Null stands for a bad slot as well as for an empty one.
    if (slot < 0 || slot >= kInventorySlots)
        return nullptr;
    return m_inventory[static_cast<std::size_t>(slot)];
}

void LocalPlayer::setInventoryItem(int slot, const ItemPtr& item)
{
    if (slot < 0 || slot >= kInventorySlots) {
        g_logger.traceError("invalid slot");
        return;
    }
    ItemPtr& stored = m_inventory[static_cast<std::size_t>(slot)];
    // This copy shares ownership, so the previous item lives on until the event below has been
    // raised with it.
    const ItemPtr old = stored;
    if (item != stored)
        stored = item;
    // Without an item there is no clock to run (nil has no duration).
    if (item)
        onInventoryItemSet(slot, item);
    // Raised even when the same item is set again. The clock was handled above, so a handler
    // already sees it running or stopped.
    callLuaField("onInventoryChange", slot, item ? item->asLuaObject() : LuaObjectPtr(),
                 old ? old->asLuaObject() : LuaObjectPtr());
}

void LocalPlayer::onInventoryItemSet(int slot, const ItemPtr& item)
{
    const GameService* game = g_client.getGame();
    if (!game || !game->getFeature(kFeatureWornItemClocks))
        return;
    // An item without time left, or in another slot than its type's own, keeps its clock as it is.
    // The time is rounded down, so a running item with less than a second left is passed over too.
    if (item->getDurationTime() == 0 || item->getClothSlot() != slot)
        return;
    const ThingType* type = item->getThingType();
    const bool runs = type && (type->hasExpire() || type->hasClockExpire());
    // Both clock calls need this test: starting a running clock would give the full duration
    // again, and stopping a stopped one would erase the stored seconds.
    if (runs == item->isClockRunning())
        return;
    if (runs)
        item->startClock();
    else
        item->stopClock();
}

uint32_t LocalPlayer::getInventoryCount(uint16_t itemId, uint8_t tier) const
{
    // Items whose id named no type carry id 0, and without this test they would be counted
    // together as one kind.
    if (itemId == 0)
        return 0;
    const auto counted = m_inventoryCounts.find({itemId, tier});
    // An entry is final even when it holds 0; the sum below serves pairs without an entry.
    if (counted != m_inventoryCounts.end())
        return counted->second;
    // Summed in 64 bits and capped at the end, so many large stacks cannot wrap the 32-bit answer.
    // A stack of 100 in a slot and one of 20 in an open container give 120.
    uint64_t total = 0;
    auto add = [&](const ItemPtr& item) {
        if (item && item->getId() == itemId && item->getTier() == tier)
            total += static_cast<uint64_t>(std::max(0, item->getCount()));
    };
    for (const ItemPtr& slotItem : m_inventory)
        add(slotItem);
    if (const GameService* game = g_client.getGame())
        for (const ContainerPtr& container : game->getContainers())
            if (container)
                for (const ContainerItemPtr& item : container->getItems())
                    add(item);
    return static_cast<uint32_t>(std::min<uint64_t>(total, std::numeric_limits<uint32_t>::max()));
}

bool LocalPlayer::hasEquippedItemId(uint16_t itemId, uint8_t tier) const
{
    if (itemId == 0)
        return false;
    // Looks at the slots alone; the server's counts and the containers play no part, and the tier
    // must match exactly.
    return std::any_of(m_inventory.begin(), m_inventory.end(), [&](const ItemPtr& item) {
        return item && item->getId() == itemId && item->getTier() == tier;
    });
}

bool LocalPlayer::hasSight(const Position& position) const
{
    // The server's position is used directly, because getPosition may answer with a predicted
    // step.
    const Position& own = m_position;
    if (position.z != own.z)
        return false;
    // Signed: an aware range of 0 gives −1, which no distance is within.
    const AwareRange& range = g_map.getAwareRange();
    // Widened before subtracting, so the difference keeps its sign whichever position is larger.
    const int64_t dx = std::llabs(static_cast<int64_t>(position.x) - own.x);
    const int64_t dy = std::llabs(static_cast<int64_t>(position.y) - own.y);
    // The left and top ranges serve both directions: a left range of 8 admits up to 7 tiles to
    // either side, and 8 is already out of sight.
    return dx <= static_cast<int64_t>(range.left) - 1 && dy <= static_cast<int64_t>(range.top) - 1;
}
