// The pages of the cyclopedia character window as the server sends them, each handed to the scripts
// whole: nothing of them is kept by the client. Field names are the script keys, misspellings included.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One flat page of plain numbers. Every field starts at 0, so a value that was never filled in
// looks the same as a 0 the server sent.
struct GeneralStatsData
{
    // Needs 64 bits: 5,000,000,000 cut to 32 bits would read 705,032,704.
    uint64_t xperiencee = 0;
    uint16_t level = 0;
    uint16_t levelPercent = 0;
    uint16_t baseExpGain = 0;
    uint16_t lowLevelExpBonus = 0;
    // The capital X is part of the key. Lua keys are case-sensitive, so a script asking for
    // xpBoostPercent finds nil.
    uint16_t XpBoostPercent = 0;
    uint16_t staminaExpBonus = 0;
    uint16_t XpBoostBonusRemainingTime = 0;
    uint8_t canBuyXpBoost = 0;
    uint32_t health = 0;
    uint32_t maxHealth = 0;
    uint32_t mana = 0;
    uint32_t maxMana = 0;
    uint8_t soul = 0;
    uint16_t staminaMinutes = 0;
    uint16_t regenerationCondition = 0;
    uint16_t offlineTrainingTime = 0;
    uint16_t speed = 0;
    uint16_t baseSpeed = 0;
    uint32_t capacity = 0;
    uint32_t baseCapacity = 0;
    uint32_t freeCapacity = 0;
    uint16_t magicLevel = 0;
    uint16_t baseMagicLevel = 0;
    uint16_t loyaltyMagicLevel = 0;
    uint16_t magicLevelPercent = 0;
};

struct CombatStatsData
{
    uint8_t weaponElement = 0;
    uint16_t weaponMaxHitChance = 0;
    // Whole number here, while OffenceStatsData keeps a double under the same key; copying 12.5
    // from there would leave 12.
    uint8_t weaponElementDamage = 0;
    uint8_t weaponElementType = 0;
    uint16_t defense = 0;
    uint16_t armor = 0;
    uint8_t haveBlessings = 0;
};

struct RecentDeathEntry
{
    uint32_t timestamp = 0;
    std::string cause;
};

struct RecentPvpKillEntry
{
    uint32_t timestamp = 0;
    std::string description;
    uint8_t status = 0;
};

// Does not say where the item lies; only the ItemSummaryData list holding the entry tells that.
// Two entries may share an itemId and differ in tier.
struct ItemSummaryEntry
{
    uint16_t itemId = 0;
    uint8_t tier = 0;
    uint32_t amount = 0;
};

struct ItemSummaryData
{
    std::vector<ItemSummaryEntry> inventory;
    std::vector<ItemSummaryEntry> store;
    std::vector<ItemSummaryEntry> stash;
    std::vector<ItemSummaryEntry> depot;
    std::vector<ItemSummaryEntry> inbox;
};

struct OutfitAppearanceEntry
{
    uint16_t lookType = 0;
    std::string name;
    uint8_t addons = 0;
    uint8_t type = 0;
    // A number rather than a bool. Lua treats 0 as true, so a script handed the number has to
    // compare it with 0 instead of testing it directly.
    uint32_t isCurrent = 0;
};

struct MountAppearanceEntry
{
    uint16_t mountId = 0;
    std::string name;
    uint8_t type = 0;
    uint32_t isCurrent = 0;
};

// Has no addons field, so a positional initialiser does not carry over from OutfitAppearanceEntry:
// {128, "x", 3, 1} means addons 3 and type 1 there, but type 3 and isCurrent 1 here.
struct OtherAppearanceEntry
{
    uint16_t lookType = 0;
    std::string name;
    uint8_t type = 0;
    uint32_t isCurrent = 0;
};

// The colours with the three lists they go with; scripts receive them as four arguments.
struct AppearancesData
{
    // The list entries carry no colours of their own; these eight belong to the page as a whole.
    uint8_t lookHead = 0;
    uint8_t lookBody = 0;
    uint8_t lookLegs = 0;
    uint8_t lookFeet = 0;
    uint8_t lookMountHead = 0;
    uint8_t lookMountBody = 0;
    uint8_t lookMountLegs = 0;
    uint8_t lookMountFeet = 0;
    std::vector<OutfitAppearanceEntry> outfits;
    std::vector<MountAppearanceEntry> mounts;
    std::vector<OtherAppearanceEntry> others;
};

// ---- the detailed statistics pages ----

struct ElementValue
{
    uint8_t element = 0;
    // What the value measures depends on the list holding it: the same pair serves damage,
    // critical damage, pierce and resistances.
    double value = 0;
};

struct AccuracyValue
{
    uint8_t range = 0;
    double chance = 0;
};

struct NamedValue
{
    std::string name;
    double value = 0;
};

struct SkillValues
{
    // Eight bits, so ids run from 0 to 255, also where the row stands in one of the spell lists;
    // AugmentEntry's spellId has 16.
    uint8_t skillId = 0;
    double valueA = 0;
    double valueB = 0;
};

struct TimedEntry
{
    uint16_t id = 0;
    uint32_t duration = 0;
};

struct AugmentEntry
{
    uint16_t spellId = 0;
    uint8_t type = 0;
    double value = 0;
};

// Totals are stored beside their parts, and nothing here adds them up: changing critChanceWheel
// leaves critChanceTotal as it was. Whoever fills the record has to set both.
struct OffenceStatsData
{
    double critChanceTotal = 0;
    double critChanceFlat = 0;
    double critChanceEquipament = 0;
    double critChanceImbuement = 0;
    double critChanceWheel = 0;
    double critChanceConcoction = 0;
    double critDamageTotal = 0;
    double critDamageFlat = 0;
    double critDamageEquipament = 0;
    double critDamageImbuement = 0;
    double critDamageWheel = 0;
    double critDamageConcoction = 0;
    double lifeLeechTotal = 0;
    double lifeLeechEquipament = 0;
    double lifeLeechImbuement = 0;
    double lifeLeechWheel = 0;
    double lifeLeechEventBonus = 0;
    double manaLeechTotal = 0;
    double manaLeechEquipament = 0;
    double manaLeechImbuement = 0;
    double manaLeechWheel = 0;
    double manaLeechEventBonus = 0;
    // The total of its group despite having no suffix, as are flatDamage below and mitigation in
    // DefenceStatsData.
    double onslaught = 0;
    double onslaughtBase = 0;
    double onslaughtBonus = 0;
    double onslaughtEventBonus = 0;
    double cleavePercent = 0;
    // Bare values with no range beside them, unlike weaponAccuracy, so the position is all that
    // tells them apart. Keep zeros: dropping them from {0, 0, 30} would move 30 from the third
    // place to the first.
    std::vector<uint16_t> perfectShotDamage;
    uint16_t flatDamage = 0;
    uint16_t flatDamageBase = 0;
    uint16_t flatDamageWheel = 0;
    uint16_t weaponAttack = 0;
    uint16_t weaponFlatModifier = 0;
    uint16_t weaponDamage = 0;
    uint8_t weaponSkillType = 0;
    uint16_t weaponSkillLevel = 0;
    uint16_t weaponSkillModifier = 0;
    uint8_t weaponElement = 0;
    double weaponElementDamage = 0;
    uint8_t weaponElementType = 0;
    std::vector<AccuracyValue> weaponAccuracy;
    double damagePowerfulFoes = 0;
    std::vector<NamedValue> damageSpecificTargets;
    std::vector<ElementValue> damageElements;
    double offensiveRuneDamage = 0;
    double autoAttackDamage = 0;
    std::vector<ElementValue> critDamageElements;
    double critDamageOffensiveRunes = 0;
    double critDamageAutoAttack = 0;
    uint16_t lifeGainHit = 0;
    uint16_t manaGainHit = 0;
    uint16_t lifeGainKill = 0;
    uint16_t manaGainKill = 0;
    std::vector<SkillValues> extraDamageSkills;
    std::vector<SkillValues> extraDamageSpells;
    std::vector<SkillValues> extraHealingSpells;
    double damageHighHp = 0;
    double damageLowHp = 0;
    double armorPenetration = 0;
    std::vector<ElementValue> elementalPierce;
};

struct DefenceStatsData
{
    // MiscStatsData has the same four dodge keys. The two records are separate, so filling one
    // leaves the other at 0.
    double dodgeTotal = 0;
    double dodgeBase = 0;
    double dodgeBonus = 0;
    double dodgeWheel = 0;
    uint32_t magicShieldCapacity = 0;
    uint16_t magicShieldCapacityFlat = 0;
    double magicShieldCapacityPercent = 0;
    uint16_t reflectPhysical = 0;
    uint16_t armor = 0;
    uint16_t defense = 0;
    uint16_t defenseEquipment = 0;
    uint8_t defenseSkillType = 0;
    uint16_t shieldingSkill = 0;
    uint16_t defenseWheel = 0;
    double mitigation = 0;
    double mitigationBase = 0;
    // Spelled differently from the Equipament keys of OffenceStatsData; a script cannot build both
    // names from one suffix.
    double mitigationEquipment = 0;
    double mitigationShield = 0;
    double mitigationWheel = 0;
    double mitigationCombatTactics = 0;
    std::vector<ElementValue> resistances;
};

struct MiscStatsData
{
    double momentumTotal = 0;
    double momentumBase = 0;
    double momentumBonus = 0;
    double momentumWheel = 0;
    double dodgeTotal = 0;
    double dodgeBase = 0;
    double dodgeBonus = 0;
    double dodgeWheel = 0;
    double damageReflectionTotal = 0;
    double damageReflectionBase = 0;
    double damageReflectionBonus = 0;
    // The key differs from haveBlessings in CombatStatsData, so code shared by the two pages must
    // read each by its own name.
    uint8_t haveBlesses = 0;
    uint8_t totalBlesses = 0;
    std::vector<TimedEntry> concoctions;
    std::vector<TimedEntry> activeFoods;
    // The three augment lists share one entry type that does not record its source. Joining them
    // would lose which augments came from the weapon, the wheel or the equipment.
    std::vector<AugmentEntry> weaponProficiencyAugments;
    std::vector<AugmentEntry> wheelAugments;
    std::vector<AugmentEntry> equippedAugments;
};
