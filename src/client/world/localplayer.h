// The user's own character: its statistics, skills, inventory and balances with their script events,
// and its walking ahead of the server (the pre-walk queue, the walk lock, the correction timer and
// the cancellation of a refused step).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "client/world/autowalk.h"
#include "client/world/creaturekinds.h"
#include "client/world/item.h"
#include "client/world/playerextrastats.h"
#include "core/scheduledevent.h"

class LocalPlayer;
using LocalPlayerPtr = std::shared_ptr<LocalPlayer>;

// Logic thread only; the correction event runs on g_dispatcher.
class LocalPlayer : public Player, public AutoWalkPlayer
{
public:
    static constexpr uint8_t kSkillCount = 17;
    static constexpr uint8_t kInventorySlots = 16;

    struct Skill
    {
        uint16_t level = 0;
        uint16_t baseLevel = 0;
        uint16_t percent = 0;
    };

    bool isLocalPlayer() const override { return true; }

    // ---- Statistics (no event when unchanged) ----
    void setStates(uint64_t states);
    void setSkill(int skill, uint16_t level, uint16_t percent);
    void setBaseSkill(int skill, uint16_t baseLevel);
    void setHealth(uint32_t health, uint32_t maxHealth);
    void setFreeCapacity(uint32_t capacity);
    void setTotalCapacity(uint32_t capacity);
    void setExperience(uint64_t experience);
    void setLevel(uint16_t level, uint16_t levelPercent);
    void setMana(uint32_t mana, uint32_t maxMana);
    void setManaShield(uint32_t manaShield, uint32_t maxManaShield);
    void setMagicLevel(uint16_t magicLevel, uint16_t percent);
    void setSoul(uint8_t soul);
    void setStamina(uint16_t stamina);
    void setKnown(bool known) { m_known = known; }
    void setResourceBalance(uint8_t type, uint64_t value);
    void setCombatAbsorbValues(const std::map<uint8_t, double>& values);
    void setExperienceRate(uint8_t kind, uint16_t value);
    void setInventoryCount(uint16_t itemId, uint8_t tier, uint32_t count) { m_inventoryCounts[{itemId, tier}] = count; }
    // The carried-item counts by (item id, tier), as the server sends them whole.
    using InventoryCounts = std::map<std::pair<uint16_t, uint8_t>, uint32_t>;
    void setInventoryCounts(InventoryCounts counts) { m_inventoryCounts = std::move(counts); }
    const InventoryCounts& getInventoryCounts() const { return m_inventoryCounts; }

    uint64_t getStates() const { return m_states; }
    uint32_t getHealth() const { return m_health; }
    uint32_t getMaxHealth() const { return m_maxHealth; }
    uint32_t getFreeCapacity() const { return m_freeCapacity; }
    uint32_t getTotalCapacity() const { return m_totalCapacity; }
    uint32_t getBaseCapacity() const { return m_baseCapacity; }
    uint64_t getExperience() const { return m_experience; }
    uint16_t getLevel() const { return m_level; }
    // Divided by 100 while game feature 131 is on.
    uint16_t getLevelPercent() const;
    uint32_t getMana() const { return m_mana; }
    uint32_t getMaxMana() const { return m_maxMana; }
    uint32_t getManaShield() const { return m_manaShield; }
    uint32_t getMaxManaShield() const { return m_maxManaShield; }
    uint16_t getMagicLevel() const { return m_magicLevel; }
    uint16_t getMagicLevelPercent() const { return m_magicLevelPercent; }
    uint16_t getBaseMagicLevel() const { return m_baseMagicLevel; }
    uint8_t getSoul() const { return m_soul; }
    uint16_t getStamina() const { return m_stamina; }
    uint8_t getHarmony() const { return m_harmony; }
    void setHarmony(uint8_t harmony) { m_harmony = harmony; }
    bool isSerene() const { return m_serene; }
    void setSerene(bool serene) { m_serene = serene; }
    bool isKnown() const { return m_known; }
    bool isPremium() const { return m_premium; }

    // Written by the protocol, which raises their events itself.
    void setPremium(bool premium) { m_premium = premium; }
    void setBaseCapacity(uint32_t capacity) { m_baseCapacity = capacity; }
    void setBlessings(uint16_t blessings) { m_blessings = blessings; }
    uint16_t getBlessings() const { return m_blessings; }
    void setRegenerationTime(uint16_t time) { m_regenerationTime = time; }
    uint16_t getRegenerationTime() const { return m_regenerationTime; }
    void setOfflineTrainingTime(uint16_t time) { m_offlineTrainingTime = time; }
    uint16_t getOfflineTrainingTime() const { return m_offlineTrainingTime; }
    void setStoreExpBoostTime(uint16_t time) { m_storeExpBoostTime = time; }
    uint16_t getStoreExpBoostTime() const { return m_storeExpBoostTime; }
    void setSupplyStashAvailable(bool available) { m_supplyStashAvailable = available; }
    bool isSupplyStashAvailable() const { return m_supplyStashAvailable; }
    void setBaseMagicLevel(uint16_t level) { m_baseMagicLevel = level; }
    PlayerExtraStats& extraStats() { return m_extraStats; }
    const PlayerExtraStats& extraStats() const { return m_extraStats; }
    void setSpells(std::vector<uint16_t> spells) { m_spells = std::move(spells); }
    const std::vector<uint16_t>& getSpells() const { return m_spells; }
    uint16_t getSkillLevel(int skill) const { return skillAt(skill).level; }
    uint16_t getSkillBaseLevel(int skill) const { return skillAt(skill).baseLevel; }
    uint16_t getSkillLevelPercent(int skill) const { return skillAt(skill).percent; }
    uint64_t getResourceBalance(uint8_t type) const;
    // Balances 0 and 1 together, saturated.
    uint64_t getTotalMoney() const;
    const std::map<uint8_t, double>& getCombatAbsorbValues() const { return m_combatAbsorbValues; }
    uint16_t getExperienceRate(uint8_t kind) const;

    // ---- Inventory ----
    void setInventoryItem(int slot, const ItemPtr& item);
    ItemPtr getInventoryItem(int slot) const;
    // The count the server sent for (id, tier), else the sum over the slots and open containers.
    uint32_t getInventoryCount(uint16_t itemId, uint8_t tier) const;
    bool hasEquippedItemId(uint16_t itemId, uint8_t tier) const;

    // ---- Walking ahead of the server ----
    // The newest predicted destination while steps are queued, else the server's position.
    const Position& getPosition() const override;
    void lockWalk(uint16_t millis) override;
    void unlockWalk() { m_walkLockExpiration = 0; }
    bool isWalkLocked() const;
    // Whether the player may take a step now (ignoreLock: the auto-walk's first step).
    bool canWalk(bool ignoreLock = false);
    // Steps towards a direction ahead of the server; a direction past 7 is refused (logged).
    bool preWalk(uint8_t direction);
    // A server step: confirms the oldest prediction, or drops them all and walks the server's step.
    void walk(const Position& oldPos, const Position& newPos) override;
    void terminateWalk() override;
    void onPositionChange(const Position& newPos, const Position& oldPos) override;
    // The server refused a step: walk locked 250 ms, then "onCancelWalk" (direction) unless a retry.
    void cancelWalk(uint8_t direction = Vsk::InvalidDirection);
    // Schedules the fall back to the server position when the predictions stay unconfirmed.
    void registerAdjustInvalidPosEvent();
    bool isPreWalking() const { return !m_preWalks.empty(); }
    // The server placed the player itself: the steps predicted ahead of it no longer hold.
    void clearPreWalks() { m_preWalks.clear(); }
    const std::deque<Position>& getPrewalkQueue() const { return m_preWalks; }
    bool isServerWalking() const { return m_serverWalking; }

    // Auto-walk: a path search to the destination, its steps sent as one message, and the retries
    // after refused steps.
    bool autoWalk(const Position& destination, bool retry = false) { return m_autoWalk.autoWalk(destination, retry); }
    bool isAutoWalking() const { return m_autoWalk.isAutoWalking(); }
    bool retryAutoWalk() { return m_autoWalk.retryAutoWalk(); }
    void stopAutoWalk() { m_autoWalk.stopAutoWalk(); }
    // The game's reset at login and logout.
    void resetAutoWalk() { m_autoWalk.reset(); }

    // What auto-walk reads of the player.
    Position getServerPosition() const override { return m_position; }
    void onAutoWalkFail(uint8_t status) override;
    std::shared_ptr<void> autoWalkOwner() override { return shared_from_this(); }

    // ---- Sight ----
    // On the player's floor and inside the aware range around the server position.
    bool hasSight(const Position& position) const;

private:
    const Skill& skillAt(int skill) const;
    // Walking hooks of the statistics: a state change during a server step, a death.
    void onStatesChanging(uint64_t states);
    void onHealthChanged();
    // Game feature 88: an item put in its cloth slot runs its clock, taken off stops it.
    void onInventoryItemSet(int slot, const ItemPtr& item);

protected:
    void onSpeedChanged() override;
    void checkPrewalkDestination() override;
    int getQueuedStepCount() const override { return static_cast<int>(m_preWalks.size()); }
    void drawPlayerBars(const Rect& healthBar, int flags) override;

    std::deque<Position> m_preWalks;
    ScheduledEventPtr m_adjustEvent;
    int64_t m_walkLockExpiration = 0;
    bool m_serverWalking = false;
    AutoWalk m_autoWalk{*this};
    bool m_premium = false;
    bool m_known = false;
    bool m_serene = false;
    std::array<ItemPtr, kInventorySlots> m_inventory{};
    std::array<Skill, kSkillCount> m_skills{};
    absl::flat_hash_map<uint8_t, uint64_t> m_resourceBalances;
    std::map<uint8_t, double> m_combatAbsorbValues;
    std::map<uint8_t, uint16_t> m_experienceRates;
    InventoryCounts m_inventoryCounts;
    uint64_t m_states = 0;
    uint32_t m_freeCapacity = 0;
    uint32_t m_totalCapacity = 0;
    uint32_t m_baseCapacity = 0;
    uint32_t m_health = 0;
    uint32_t m_maxHealth = 0;
    uint64_t m_experience = 0;
    uint16_t m_level = 0;
    uint16_t m_levelPercent = 0;
    uint32_t m_mana = 0;
    uint32_t m_maxMana = 0;
    uint32_t m_manaShield = 0;
    uint32_t m_maxManaShield = 0;
    uint16_t m_magicLevel = 0;
    uint16_t m_magicLevelPercent = 0;
    uint16_t m_baseMagicLevel = 0;
    uint8_t m_soul = 0;
    uint16_t m_stamina = 0;
    uint16_t m_blessings = 0;
    uint16_t m_regenerationTime = 0;
    uint16_t m_offlineTrainingTime = 0;
    uint16_t m_storeExpBoostTime = 0;
    bool m_supplyStashAvailable = false;
    std::vector<uint16_t> m_spells;
    PlayerExtraStats m_extraStats;
    uint8_t m_harmony = 0;
};
