// Pushes of the cyclopedia character pages.
#include "client/script/cyclopediavalues.h"

#include "client/script/recordfields.h"

using namespace recordfield;

// Leaves one table on the Lua stack, with each key filled from the field of the same name. The key
// strings are what scripts index by, so they must keep their exact letters and case, "xperiencee"
// and "XpBoostPercent" included.
int pushScriptValue(const GeneralStatsData& data)
{
    // The arguments reserve room for array slots and for keys: none of the first and 26 of the
    // second, one per field set below. The number only avoids regrowth, so a mismatch costs speed
    // and not correctness, but it should follow when a key is added.
    g_lua.createTable(0, 26);
    // Experience is a 64-bit amount and takes the wide setter so that it arrives whole; it can
    // outgrow 32 bits.
    setWide("xperiencee", data.xperiencee);
    set("level", data.level);
    set("levelPercent", data.levelPercent);
    set("baseExpGain", data.baseExpGain);
    set("lowLevelExpBonus", data.lowLevelExpBonus);
    set("XpBoostPercent", data.XpBoostPercent);
    set("staminaExpBonus", data.staminaExpBonus);
    set("XpBoostBonusRemainingTime", data.XpBoostBonusRemainingTime);
    set("canBuyXpBoost", data.canBuyXpBoost);
    // These u32 values reach scripts as signed 32-bit numbers. Up to 2147483647 nothing changes;
    // above that the number turns negative, so 4294967295 is read as -1.
    setSigned("health", data.health);
    setSigned("maxHealth", data.maxHealth);
    setSigned("mana", data.mana);
    setSigned("maxMana", data.maxMana);
    set("soul", data.soul);
    set("staminaMinutes", data.staminaMinutes);
    set("regenerationCondition", data.regenerationCondition);
    set("offlineTrainingTime", data.offlineTrainingTime);
    set("speed", data.speed);
    set("baseSpeed", data.baseSpeed);
    // The three capacities follow the signed rule of health and mana, while the speeds just above
    // go through the plain setter.
    setSigned("capacity", data.capacity);
    setSigned("baseCapacity", data.baseCapacity);
    setSigned("freeCapacity", data.freeCapacity);
    set("magicLevel", data.magicLevel);
    set("baseMagicLevel", data.baseMagicLevel);
    set("loyaltyMagicLevel", data.loyaltyMagicLevel);
    set("magicLevelPercent", data.magicLevelPercent);
    // The return value is the number of stack values pushed. It must match what is really left
    // there, or the caller would misplace the arguments that follow.
    return 1;
}

// Only the record's own seven fields are in this table. The mitigation, skill, element and perfect
// shot lists of the same event are separate arguments of its raiser.
int pushScriptValue(const CombatStatsData& data)
{
    g_lua.createTable(0, 7);
    set("weaponElement", data.weaponElement);
    set("weaponMaxHitChance", data.weaponMaxHitChance);
    set("weaponElementDamage", data.weaponElementDamage);
    set("weaponElementType", data.weaponElementType);
    set("defense", data.defense);
    set("armor", data.armor);
    set("haveBlessings", data.haveBlessings);
    return 1;
}

int pushScriptValue(const RecentDeathEntry& entry)
{
    g_lua.createTable(0, 2);
    // Signed like the other marked u32 values: a time up to 2147483647 seconds arrives unchanged,
    // a larger one as a negative number.
    setSigned("timestamp", entry.timestamp);
    set("cause", entry.cause);
    return 1;
}

// Differs from a death entry in its text key, "description" instead of "cause", and in the added
// status, so a script cannot treat the two lists alike.
int pushScriptValue(const RecentPvpKillEntry& entry)
{
    g_lua.createTable(0, 3);
    setSigned("timestamp", entry.timestamp);
    set("description", entry.description);
    set("status", entry.status);
    return 1;
}

int pushScriptValue(const ItemSummaryEntry& entry)
{
    g_lua.createTable(0, 3);
    set("itemId", entry.itemId);
    set("tier", entry.tier);
    // An amount of 3000000000 would arrive as 3000000000 - 4294967296 = -1294967296; amounts below
    // 2147483648 arrive as they are.
    setSigned("amount", entry.amount);
    return 1;
}

// Five keys, one per place where items are held. An item present in two places is not merged here:
// it appears under each key with that place's own amount.
int pushScriptValue(const ItemSummaryData& data)
{
    g_lua.createTable(0, 5);
    set("inventory", data.inventory);
    set("store", data.store);
    set("stash", data.stash);
    set("depot", data.depot);
    set("inbox", data.inbox);
    return 1;
}

// The only one of the three appearance entries with addons; mounts and the third list leave that
// key out, so reading it there gives nil.
int pushScriptValue(const OutfitAppearanceEntry& entry)
{
    g_lua.createTable(0, 5);
    set("lookType", entry.lookType);
    set("name", entry.name);
    set("addons", entry.addons);
    set("type", entry.type);
    // isCurrent is pushed as a number and not as a boolean. Lua treats 0 as true, so a script has
    // to compare it with 0 instead of testing it directly.
    setSigned("isCurrent", entry.isCurrent);
    return 1;
}

// The id is under "mountId" here, whereas outfits and the third list use "lookType".
int pushScriptValue(const MountAppearanceEntry& entry)
{
    g_lua.createTable(0, 4);
    set("mountId", entry.mountId);
    set("name", entry.name);
    set("type", entry.type);
    setSigned("isCurrent", entry.isCurrent);
    return 1;
}

int pushScriptValue(const OtherAppearanceEntry& entry)
{
    g_lua.createTable(0, 4);
    set("lookType", entry.lookType);
    set("name", entry.name);
    set("type", entry.type);
    setSigned("isCurrent", entry.isCurrent);
    return 1;
}

// The one push in this file that leaves more than one value. It therefore cannot serve as a field
// or a list element, where exactly one value is expected; it fits only as an event argument.
int pushScriptValue(const AppearancesData& data)
{
    g_lua.createTable(0, 8);
    set("lookHead", data.lookHead);
    set("lookBody", data.lookBody);
    set("lookLegs", data.lookLegs);
    set("lookFeet", data.lookFeet);
    set("lookMountHead", data.lookMountHead);
    set("lookMountBody", data.lookMountBody);
    set("lookMountLegs", data.lookMountLegs);
    set("lookMountFeet", data.lookMountFeet);
    // Each of these calls leaves one array above the colour table. Their order is the order of the
    // handler's second, third and fourth arguments, so moving a line changes what scripts receive.
    pushScriptValue(data.outfits);
    pushScriptValue(data.mounts);
    pushScriptValue(data.others);
    // Counts the colour table and the three arrays. Returning 1 here would misreport the stack to
    // the caller.
    return 4;
}

int pushScriptValue(const ElementValue& entry)
{
    g_lua.createTable(0, 2);
    set("element", entry.element);
    set("value", entry.value);
    return 1;
}

int pushScriptValue(const AccuracyValue& entry)
{
    g_lua.createTable(0, 2);
    set("range", entry.range);
    set("chance", entry.chance);
    return 1;
}

int pushScriptValue(const NamedValue& entry)
{
    g_lua.createTable(0, 2);
    set("name", entry.name);
    set("value", entry.value);
    return 1;
}

// valueA and valueB have neutral names on both sides, so a script must know from the event what
// each one holds.
int pushScriptValue(const SkillValues& entry)
{
    g_lua.createTable(0, 3);
    set("skillId", entry.skillId);
    set("valueA", entry.valueA);
    set("valueB", entry.valueB);
    return 1;
}

int pushScriptValue(const TimedEntry& entry)
{
    g_lua.createTable(0, 2);
    set("id", entry.id);
    // The duration takes the signed path, unlike the id beside it.
    setSigned("duration", entry.duration);
    return 1;
}

int pushScriptValue(const AugmentEntry& entry)
{
    g_lua.createTable(0, 3);
    set("spellId", entry.spellId);
    set("type", entry.type);
    set("value", entry.value);
    return 1;
}

// Flattens the whole offence page into one table. Totals and their parts, such as critChanceTotal
// and critChanceWheel, are copied as they stand in the record; nothing is summed or checked here,
// so a total need not equal its parts.
int pushScriptValue(const OffenceStatsData& data)
{
    // 60 matches the number of keys set below; the single values and the nested lists each count
    // as one key.
    g_lua.createTable(0, 60);
    set("critChanceTotal", data.critChanceTotal);
    set("critChanceEquipament", data.critChanceEquipament);
    set("critChanceFlat", data.critChanceFlat);
    set("critChanceImbuement", data.critChanceImbuement);
    set("critChanceWheel", data.critChanceWheel);
    set("critChanceConcoction", data.critChanceConcoction);
    set("critDamageTotal", data.critDamageTotal);
    set("critDamageEquipament", data.critDamageEquipament);
    set("critDamageFlat", data.critDamageFlat);
    set("critDamageImbuement", data.critDamageImbuement);
    set("critDamageWheel", data.critDamageWheel);
    set("critDamageConcoction", data.critDamageConcoction);
    set("lifeLeechTotal", data.lifeLeechTotal);
    set("lifeLeechEquipament", data.lifeLeechEquipament);
    set("lifeLeechImbuement", data.lifeLeechImbuement);
    set("lifeLeechWheel", data.lifeLeechWheel);
    set("lifeLeechEventBonus", data.lifeLeechEventBonus);
    set("manaLeechTotal", data.manaLeechTotal);
    set("manaLeechEquipament", data.manaLeechEquipament);
    set("manaLeechImbuement", data.manaLeechImbuement);
    set("manaLeechWheel", data.manaLeechWheel);
    set("manaLeechEventBonus", data.manaLeechEventBonus);
    set("onslaught", data.onslaught);
    set("onslaughtBase", data.onslaughtBase);
    set("onslaughtBonus", data.onslaughtBonus);
    set("onslaughtEventBonus", data.onslaughtEventBonus);
    set("cleavePercent", data.cleavePercent);
    set("perfectShotDamage", data.perfectShotDamage);
    set("flatDamage", data.flatDamage);
    set("flatDamageBase", data.flatDamageBase);
    set("flatDamageWheel", data.flatDamageWheel);
    set("weaponAttack", data.weaponAttack);
    set("weaponFlatModifier", data.weaponFlatModifier);
    set("weaponDamage", data.weaponDamage);
    set("weaponSkillType", data.weaponSkillType);
    set("weaponSkillLevel", data.weaponSkillLevel);
    set("weaponSkillModifier", data.weaponSkillModifier);
    set("weaponElement", data.weaponElement);
    set("weaponElementDamage", data.weaponElementDamage);
    set("weaponElementType", data.weaponElementType);
    set("weaponAccuracy", data.weaponAccuracy);
    set("damagePowerfulFoes", data.damagePowerfulFoes);
    set("damageSpecificTargets", data.damageSpecificTargets);
    set("damageElements", data.damageElements);
    set("offensiveRuneDamage", data.offensiveRuneDamage);
    set("autoAttackDamage", data.autoAttackDamage);
    set("critDamageElements", data.critDamageElements);
    set("critDamageOffensiveRunes", data.critDamageOffensiveRunes);
    set("critDamageAutoAttack", data.critDamageAutoAttack);
    set("lifeGainHit", data.lifeGainHit);
    set("manaGainHit", data.manaGainHit);
    set("lifeGainKill", data.lifeGainKill);
    set("manaGainKill", data.manaGainKill);
    set("extraDamageSkills", data.extraDamageSkills);
    set("extraDamageSpells", data.extraDamageSpells);
    set("extraHealingSpells", data.extraHealingSpells);
    set("damageHighHp", data.damageHighHp);
    set("damageLowHp", data.damageLowHp);
    set("armorPenetration", data.armorPenetration);
    set("elementalPierce", data.elementalPierce);
    return 1;
}

// The mitigation parts and the total are copied independently, as in the offence table. The key
// spelling differs between the two: "defenseEquipment" here, "critChanceEquipament" there.
int pushScriptValue(const DefenceStatsData& data)
{
    g_lua.createTable(0, 21);
    set("dodgeTotal", data.dodgeTotal);
    set("dodgeBase", data.dodgeBase);
    set("dodgeBonus", data.dodgeBonus);
    set("dodgeWheel", data.dodgeWheel);
    // Only the capacity itself is sent signed; its flat and percent parts below go through the
    // plain setter.
    setSigned("magicShieldCapacity", data.magicShieldCapacity);
    set("magicShieldCapacityFlat", data.magicShieldCapacityFlat);
    set("magicShieldCapacityPercent", data.magicShieldCapacityPercent);
    set("reflectPhysical", data.reflectPhysical);
    set("armor", data.armor);
    set("defense", data.defense);
    set("defenseEquipment", data.defenseEquipment);
    set("defenseSkillType", data.defenseSkillType);
    set("shieldingSkill", data.shieldingSkill);
    set("defenseWheel", data.defenseWheel);
    set("mitigation", data.mitigation);
    set("mitigationBase", data.mitigationBase);
    set("mitigationEquipment", data.mitigationEquipment);
    set("mitigationShield", data.mitigationShield);
    set("mitigationWheel", data.mitigationWheel);
    set("mitigationCombatTactics", data.mitigationCombatTactics);
    set("resistances", data.resistances);
    return 1;
}

// The four dodge keys have the same names as in the defence table but are filled from this record,
// so the two pages agree only if both records were filled alike.
int pushScriptValue(const MiscStatsData& data)
{
    g_lua.createTable(0, 18);
    set("momentumTotal", data.momentumTotal);
    set("momentumBase", data.momentumBase);
    set("momentumBonus", data.momentumBonus);
    set("momentumWheel", data.momentumWheel);
    set("dodgeTotal", data.dodgeTotal);
    set("dodgeBase", data.dodgeBase);
    set("dodgeBonus", data.dodgeBonus);
    set("dodgeWheel", data.dodgeWheel);
    set("damageReflectionTotal", data.damageReflectionTotal);
    set("damageReflectionBase", data.damageReflectionBase);
    set("damageReflectionBonus", data.damageReflectionBonus);
    set("haveBlesses", data.haveBlesses);
    set("totalBlesses", data.totalBlesses);
    set("concoctions", data.concoctions);
    set("activeFoods", data.activeFoods);
    set("weaponProficiencyAugments", data.weaponProficiencyAugments);
    set("wheelAugments", data.wheelAugments);
    set("equippedAugments", data.equippedAugments);
    return 1;
}
