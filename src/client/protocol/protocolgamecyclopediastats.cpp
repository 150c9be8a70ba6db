// The detailed statistics pages of the cyclopedia character window: offence, defence and the rest,
// mostly doubles, with lists keyed by element, skill or spell. Newer clients receive more of them;
// what an older one does not receive stays 0 (lists empty). Version tests compare the client version.
#include "client/protocol/protocolgame.h"

#include <vector>

#include "client/game/cyclopediarecords.h"
#include "client/game/game.h"
#include "client/script/cyclopediavalues.h"
#include "net/inputmessage.h"
#include "script/luainterface.h"
#include "client/script/characterevents.h"

namespace {

// Reads three statistics pages, each into its own record, and hands that to the scripts with one
// event at the end. The page handlers read in wire order; the helpers before them turn a count and
// a run of entries into a vector. Fields that a client version does not receive are skipped
// without a read, while values the record does not keep are read and dropped. The pages share no
// state.
constexpr uint16_t kClientFlatCritical = 1510;
constexpr uint16_t kClientPierceStats = 1521;
constexpr uint8_t kFeatureDefenceTrailer = 130;
constexpr int kPerfectShotValues = 5;
constexpr int kPerfectShotValuesFlat = 7;
// The one resistance entry kind that carries an element and a value.
constexpr uint8_t kResistanceElement = 4;

uint16_t client() { return g_game.getClientVersion(); }

// The count reader is a member pointer, so it sets both the width of the count on the wire and the
// type of the index. The loop calls read once per entry and cannot wrap, as the index stops at the
// count. A count of 0 gives an empty list.
template<class Entry, class Count, class Read>
std::vector<Entry> getList(InputMessage& msg, Count (InputMessage::*getCount)(), Read read)
{
    std::vector<Entry> entries;
    const Count count = (msg.*getCount)();
    for (Count i = 0; i < count; ++i)
        entries.push_back(read(msg));
    return entries;
}

ElementValue getElementValue(InputMessage& msg)
{
    ElementValue entry;
    entry.element = msg.getU8();
    entry.value = msg.getDouble();
    return entry;
}

std::vector<ElementValue> getElementValues(InputMessage& msg)
{
    return getList<ElementValue>(msg, &InputMessage::getU8, getElementValue);
}

// Two doubles follow the id byte. The spell lists on the offence page have the same shape and use
// this reader too.
std::vector<SkillValues> getSkillTriples(InputMessage& msg)
{
    return getList<SkillValues>(msg, &InputMessage::getU8, [](InputMessage& m) {
        SkillValues entry;
        entry.skillId = m.getU8();
        entry.valueA = m.getDouble();
        entry.valueB = m.getDouble();
        return entry;
    });
}

std::vector<TimedEntry> getTimedEntries(InputMessage& msg)
{
    return getList<TimedEntry>(msg, &InputMessage::getU8, [](InputMessage& m) {
        TimedEntry entry;
        entry.id = m.getU16();
        // Two bytes between id and duration are dropped, which makes 8 bytes per entry.
        m.getU8();
        m.getU8();
        entry.duration = m.getU32();
        return entry;
    });
}

std::vector<AugmentEntry> getAugments(InputMessage& msg)
{
    return getList<AugmentEntry>(msg, &InputMessage::getU8, [](InputMessage& m) {
        AugmentEntry entry;
        entry.spellId = m.getU16();
        entry.type = m.getU8();
        entry.value = m.getDouble();
        return entry;
    });
}

} // namespace

void ProtocolGame::parseCyclopediaOffenceStats(InputMessage& msg)
{
    // Decides three things below: the two flat critical fields, the number of perfect shot values
    // and the large block near the end. They have to change together.
    const bool flat = client() >= kClientFlatCritical;
    OffenceStatsData data;
    data.critChanceTotal = msg.getDouble();
    data.critChanceEquipament = msg.getDouble();
    if (flat)
        data.critChanceFlat = msg.getDouble();
    data.critChanceImbuement = msg.getDouble();
    data.critChanceWheel = msg.getDouble();
    data.critChanceConcoction = msg.getDouble();
    data.critDamageTotal = msg.getDouble();
    data.critDamageEquipament = msg.getDouble();
    if (flat)
        data.critDamageFlat = msg.getDouble();
    // Pointers to 18 doubles that follow one another on the wire. The order in the braces is the
    // read order, so a field moved here receives another field's value.
    for (double* field :
         {&data.critDamageImbuement, &data.critDamageWheel, &data.critDamageConcoction, &data.lifeLeechTotal,
          &data.lifeLeechEquipament, &data.lifeLeechImbuement, &data.lifeLeechWheel, &data.lifeLeechEventBonus,
          &data.manaLeechTotal, &data.manaLeechEquipament, &data.manaLeechImbuement, &data.manaLeechWheel,
          &data.manaLeechEventBonus, &data.onslaught, &data.onslaughtBase, &data.onslaughtBonus,
          &data.onslaughtEventBonus, &data.cleavePercent})
        *field = msg.getDouble();
    // No count is sent, so the version gives it: 7 values, or 14 bytes, from 1510 on, and 5
    // values, or 10 bytes, before.
    const int perfectShots = flat ? kPerfectShotValuesFlat : kPerfectShotValues;
    for (int i = 0; i < perfectShots; ++i)
        data.perfectShotDamage.push_back(msg.getU16());
    data.flatDamage = msg.getU16();
    data.flatDamageBase = msg.getU16();
    data.flatDamageWheel = msg.getU16();
    data.weaponAttack = msg.getU16();
    data.weaponFlatModifier = msg.getU16();
    data.weaponDamage = msg.getU16();
    data.weaponSkillType = msg.getU8();
    data.weaponSkillLevel = msg.getU16();
    data.weaponSkillModifier = msg.getU16();
    data.weaponElement = msg.getU8();
    // A double on this page, though the combat page reads its field of the same name as one byte.
    data.weaponElementDamage = msg.getDouble();
    data.weaponElementType = msg.getU8();
    data.weaponAccuracy = getList<AccuracyValue>(msg, &InputMessage::getU8, [](InputMessage& m) {
        AccuracyValue entry;
        entry.range = m.getU8();
        entry.chance = m.getDouble();
        return entry;
    });

    if (flat) {
        data.damagePowerfulFoes = msg.getDouble();
        // The count is a u16 here, unlike the byte counts of the other lists on this page.
        data.damageSpecificTargets = getList<NamedValue>(msg, &InputMessage::getU16, [](InputMessage& m) {
            NamedValue entry;
            entry.name = m.getString();
            entry.value = m.getDouble();
            return entry;
        });
        data.damageElements = getElementValues(msg);
        data.offensiveRuneDamage = msg.getDouble();
        data.autoAttackDamage = msg.getDouble();
        data.critDamageElements = getElementValues(msg);
        data.critDamageOffensiveRunes = msg.getDouble();
        data.critDamageAutoAttack = msg.getDouble();
        data.lifeGainHit = msg.getU16();
        data.manaGainHit = msg.getU16();
        data.lifeGainKill = msg.getU16();
        data.manaGainKill = msg.getU16();
        data.extraDamageSkills = getSkillTriples(msg);
        data.extraDamageSpells = getSkillTriples(msg);
        data.extraHealingSpells = getSkillTriples(msg);
    }
    // 1521 is above 1510, so a client that gets here has also read the block above, and these
    // fields follow it.
    if (client() >= kClientPierceStats) {
        data.damageHighHp = msg.getDouble();
        data.damageLowHp = msg.getDouble();
        data.armorPenetration = msg.getDouble();
        data.elementalPierce = getElementValues(msg);
    }
    gameevents::onCyclopediaCharacterOffenceStats(data);
}

void ProtocolGame::parseCyclopediaDefenceStats(InputMessage& msg)
{
    DefenceStatsData data;
    data.dodgeTotal = msg.getDouble();
    data.dodgeBase = msg.getDouble();
    data.dodgeBonus = msg.getDouble();
    msg.getDouble();
    data.dodgeWheel = msg.getDouble();
    data.magicShieldCapacity = msg.getU32();
    data.magicShieldCapacityFlat = msg.getU16();
    data.magicShieldCapacityPercent = msg.getDouble();
    data.reflectPhysical = msg.getU16();
    data.armor = msg.getU16();
    // This optional u16 sits between armor and defense, so a wrong flag would shift the fields
    // after it.
    if (g_game.getFeature(kFeatureDefenceTrailer))
        msg.getU16();
    data.defense = msg.getU16();
    data.defenseEquipment = msg.getU16();
    data.defenseSkillType = msg.getU8();
    data.shieldingSkill = msg.getU16();
    data.defenseWheel = msg.getU16();
    msg.getU16();
    data.mitigation = msg.getDouble();
    data.mitigationBase = msg.getDouble();
    data.mitigationEquipment = msg.getDouble();
    data.mitigationShield = msg.getDouble();
    data.mitigationWheel = msg.getDouble();
    data.mitigationCombatTactics = msg.getDouble();
    const uint8_t count = msg.getU8();
    for (uint8_t i = 0; i < count; ++i) {
        // The count covers entries of any kind, but just kind 4 has a body. Kinds 4, 2, 4 with a
        // count of 3 keep two element values; the 2 takes its one byte and nothing more.
        if (msg.getU8() == kResistanceElement)
            data.resistances.push_back(getElementValue(msg));
    }
    gameevents::onCyclopediaCharacterDefenceStats(data);
}

void ProtocolGame::parseCyclopediaMiscStats(InputMessage& msg)
{
    MiscStatsData data;
    data.momentumTotal = msg.getDouble();
    data.momentumBase = msg.getDouble();
    data.momentumBonus = msg.getDouble();
    data.momentumWheel = msg.getDouble();
    msg.getDouble();
    // These four follow each other directly, whereas the defence page has a dropped double before
    // the wheel value.
    data.dodgeTotal = msg.getDouble();
    data.dodgeBase = msg.getDouble();
    data.dodgeBonus = msg.getDouble();
    data.dodgeWheel = msg.getDouble();
    data.damageReflectionTotal = msg.getDouble();
    data.damageReflectionBase = msg.getDouble();
    data.damageReflectionBonus = msg.getDouble();
    data.haveBlesses = msg.getU8();
    data.totalBlesses = msg.getU8();
    // Two lists of timed entries, then three of augments. Within a group the shape is the same, so
    // the order of the calls is what tells them apart.
    data.concoctions = getTimedEntries(msg);
    data.activeFoods = getTimedEntries(msg);
    data.weaponProficiencyAugments = getAugments(msg);
    data.wheelAugments = getAugments(msg);
    data.equippedAugments = getAugments(msg);
    gameevents::onCyclopediaCharacterMiscStats(data);
}
