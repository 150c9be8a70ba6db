// The local player's own state from the server: blessings, premium, vocation and spells, the
// statistics line, the skills with their extra combat values, the condition bits and the resource
// balances. Every field is read whatever happens; the values reach the local player only when the
// endpoint has one (a script-made endpoint has none), each raising its event only when it changed.
#include "client/protocol/protocolgame.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "client/game/game.h"
#include "client/world/localplayer.h"
#include "net/inputmessage.h"
#include "script/luaeventcalls.h"

namespace {

namespace Feature {
// Each number is handed to g_game.getFeature and decides whether a field is on the wire or how
// wide it is. Fields have no tags, so one wrong answer shifts every read after it in the same
// message.
constexpr uint8_t Capacity32 = 6;
constexpr uint8_t Experience64 = 7;
constexpr uint8_t TotalCapacity = 8;
constexpr uint8_t BaseStats = 9;
constexpr uint8_t Regeneration = 10;
constexpr uint8_t OfflineTraining = 20;
constexpr uint8_t Health32 = 28;
constexpr uint8_t Skills16 = 29;
constexpr uint8_t Stamina = 43;
constexpr uint8_t States16 = 48;
constexpr uint8_t BaseSkills16 = 53;
constexpr uint8_t PremiumExpiry = 57;
constexpr uint8_t ExperienceRates = 66;
constexpr uint8_t AdditionalSkills = 76;
constexpr uint8_t Level16 = 78;
constexpr uint8_t Soul = 79;
constexpr uint8_t VocationTrailer = 82;
constexpr uint8_t SpellIds16 = 91;
constexpr uint8_t SkillsTrailer = 94;
constexpr uint8_t StatesTrailer = 108;
constexpr uint8_t AllAdditionalSkills = 109;
constexpr uint8_t FurtherSkills = 126;
constexpr uint8_t ExtraCombatValues = 127;
constexpr uint8_t ThirdDefenseValue = 130;
constexpr uint8_t LevelPercent16 = 131;
} // namespace Feature

// Each version is the first one that uses the newer form, except kClientRateAsDouble, which is the
// last one on the older form: 1096 still reads a double, 1097 reads separate u16 rates.
constexpr uint16_t kClientBlessingState = 1200;
constexpr uint16_t kClientDividedFreeCapacity = 773;
constexpr uint16_t kClientRateAsDouble = 1096;
constexpr uint16_t kClientStoreBoost = 1097;
constexpr uint16_t kClientNewStats = 1281;
constexpr uint16_t kClientLastFurtherSkill = 1332;
constexpr uint16_t kClientStates64 = 1405;

// These ids split the skills into three runs: 0 to 6 are read for every client, 7 to 12 belong to
// AdditionalSkills, and 13 upwards to FurtherSkills. Each constant is also the exclusive end of
// the run before it.
constexpr uint8_t kFirstAdditionalSkill = 7;
constexpr uint8_t kFirstFurtherSkill = 13;
// Without all additional skills the server sends 7, 8, 9 and 11 (10 and 12 are not on the wire).
constexpr uint8_t kSomeAdditionalSkills[] = {7, 8, 9, 11};

// The resource types whose amount is a u32; every other type carries a u64.
constexpr uint8_t kResourceTypes32[] = {30, 31, 32, 33, 86, 87};

// Hundredths on the wire.
constexpr uint32_t kHundred = 100;

bool has(uint8_t feature) { return g_game.getFeature(feature); }
uint16_t clientVersion() { return g_game.getClientVersion(); }

// The result is 32 bits wide either way, so callers need not care which form arrived. Health32
// picks the width for health, mana and mana shield alike.
uint32_t readWide(InputMessage& msg, uint8_t feature) { return has(feature) ? msg.getU32() : msg.getU16(); }
uint16_t readShort(InputMessage& msg, uint8_t feature) { return has(feature) ? msg.getU16() : msg.getU8(); }

// A rate sent as a double (a factor): trunc(x * 100), clamped to the 16 bits the rate holds. The wire
// double spans about -2.1e9 to 2.1e9, far outside both int and the rate's range.
uint16_t rateFromDouble(double factor)
{
    // A factor of 1.5 gives 150, -3.0 gives 0 and 700.0 gives 70000, which is cut to 65535. The
    // clamp has to come before the cast, because converting a double outside the target's range to
    // an integer is undefined behaviour.
    const double hundredths = std::trunc(factor * 100.0);
    return static_cast<uint16_t>(std::clamp(hundredths, 0.0, 65535.0));
}

// Stores the value and raises event(new) when it changed.
template<typename T>
void changeAndAnnounce(LocalPlayer& player, std::string_view event, T& field, T value)
{
    if (field == value)
        return;
    // The field is stored before the event, so a handler that looks at it finds the new value. The
    // reference points into the player's own stats, so the caller must keep the player alive
    // through the call.
    field = value;
    player.callLuaField(event, value);
}

void applyBaseMagicLevel(LocalPlayer& player, uint16_t level)
{
    // Taken before the setter runs, because the event reports both levels. Older clients reach
    // this from parsePlayerStats, newer ones from parsePlayerSkills.
    const uint16_t old = player.getBaseMagicLevel();
    if (old == level)
        return;
    player.setBaseMagicLevel(level);
    player.callLuaField("onBaseMagicLevelChange", level, old);
}

void applySkill(LocalPlayer* player, int id, uint16_t level, uint16_t baseLevel, uint16_t percent)
{
    // The null test sits here so that the loops in parsePlayerSkills can read every skill from the
    // message and pass on whatever player they have.
    if (!player)
        return;
    player->setSkill(id, level, percent);
    player->setBaseSkill(id, baseLevel);
}

// Declared early because parsePlayerSkills calls it before its definition. Both unnamed namespaces
// in a source file are the same namespace, so this declaration and the later body match.
void parseExtraCombatValues(InputMessage& msg, LocalPlayer* player);

} // namespace

void ProtocolGame::parseBlessings(InputMessage& msg)
{
    const uint16_t blessings = msg.getU16();
    // Clients before 1200 have no such byte; the fixed 0 then makes the comparison below depend on
    // the blessings alone.
    const uint8_t state = clientVersion() >= kClientBlessingState ? msg.getU8() : 0;
    const LocalPlayerPtr player = m_localPlayer;
    if (!player)
        return;
    const uint16_t old = player->getBlessings();
    uint8_t& storedState = player->extraStats().blessingState;
    // A change in either value is enough. If only the state moves from 1 to 2 while blessings stay
    // 5, the event carries 5 as both new and old value, with state 2.
    if (old == blessings && storedState == state)
        return;
    player->setBlessings(blessings);
    storedState = state;
    player->callLuaField("onBlessingsChange", blessings, old, state);
}

void ProtocolGame::parsePlayerBasics(InputMessage& msg)
{
    const bool premium = msg.getU8() != 0;
    // Read only to move past it; the expiry value is not kept.
    if (has(Feature::PremiumExpiry))
        msg.getU32();
    const uint8_t vocation = msg.getU8();
    if (has(Feature::VocationTrailer))
        msg.getU8();
    // Grown entry by entry: the count alone (up to 65535) reserves nothing.
    const uint16_t count = msg.getU16();
    std::vector<uint16_t> spells;
    // Asked once before the loop, since the answer holds for the whole list and the loop may run
    // 65535 times. The 16-bit index cannot wrap: it stops when it equals count.
    const bool wideIds = has(Feature::SpellIds16);
    for (uint16_t i = 0; i < count; ++i)
        spells.push_back(wideIds ? msg.getU16() : msg.getU8());
    // This byte ends the message for clients from 1281 on and is dropped. It is read ahead of the
    // player test so that the message is consumed to its end without a player too.
    if (clientVersion() >= kClientNewStats)
        msg.getU8();

    // Held across the events: a script may end the session from one of them.
    const LocalPlayerPtr player = m_localPlayer;
    if (!player)
        return;
    if (player->isPremium() != premium) {
        player->setPremium(premium);
        player->callLuaField("onPremiumChange", premium);
    }
    const uint8_t oldVocation = player->getVocation();
    if (oldVocation != vocation) {
        player->setPlayerVocation(vocation);
        player->callLuaField("onVocationChange", vocation, oldVocation);
    }
    if (player->getSpells() != spells) {
        // A real copy, needed because setSpells replaces the list while the event still has to
        // report the former one.
        std::vector<uint16_t> old = player->getSpells();
        player->setSpells(spells);
        player->callLuaField("onSpellsChange", spells, old);
    }
}

void ProtocolGame::parsePlayerStats(InputMessage& msg)
{
    const uint16_t version = clientVersion();
    // Taken at the start because some values are applied while the rest of the message is still
    // being read. The pointer also keeps the player alive if a handler ends the session midway.
    const LocalPlayerPtr player = m_localPlayer;

    const uint32_t health = readWide(msg, Feature::Health32);
    const uint32_t maxHealth = readWide(msg, Feature::Health32);
    uint32_t freeCapacity = readWide(msg, Feature::Capacity32);
    // From 773 on, the wire value is in hundredths: 45050 becomes 450. Older clients get the
    // number as sent.
    if (version >= kClientDividedFreeCapacity)
        freeCapacity /= kHundred;
    // Integer division: exact for every u32, where the single-precision path rounds above 2^24.
    uint32_t totalCapacity = 0;
    if (version < kClientNewStats && has(Feature::TotalCapacity))
        totalCapacity = msg.getU32() / kHundred;
    const uint64_t experience = has(Feature::Experience64) ? msg.getU64() : msg.getU32();
    const uint16_t level = readShort(msg, Feature::Level16);
    const uint16_t levelPercent = readShort(msg, Feature::LevelPercent16);

    if (has(Feature::ExperienceRates)) {
        // Up to 1096 there is a single rate, stored as kind 0; the other kinds are left as they
        // were.
        if (version <= kClientRateAsDouble) {
            const uint16_t rate = rateFromDouble(msg.getDouble());
            if (player)
                player->setExperienceRate(0, rate);
        } else {
            for (uint8_t kind = 0; kind <= 4; ++kind) {
                // From 1281 on, kind 1 is not on the wire, so the loop must move on before
                // reading: four values arrive for kinds 0, 2, 3 and 4. Reading first would give
                // kind 1 the value meant for kind 2.
                if (kind == 1 && version >= kClientNewStats)
                    continue;
                const uint16_t rate = msg.getU16();
                if (player)
                    player->setExperienceRate(kind, rate);
            }
        }
    }

    const uint32_t mana = readWide(msg, Feature::Health32);
    const uint32_t maxMana = readWide(msg, Feature::Health32);

    // From 1281 on, the magic level travels in the skills message instead, and parsePlayerSkills
    // applies it.
    if (version < kClientNewStats) {
        const uint8_t magicLevel = msg.getU8();
        // Without BaseStats the base level is taken to equal the current one, so the two never
        // differ for such a server.
        const uint8_t baseMagicLevel = has(Feature::BaseStats) ? msg.getU8() : magicLevel;
        const uint8_t magicLevelPercent = msg.getU8();
        if (player) {
            player->setMagicLevel(magicLevel, magicLevelPercent);
            // This event runs before the rest of the message is read, so its handler still finds
            // the previous health, mana and experience on the player.
            applyBaseMagicLevel(*player, baseMagicLevel);
        }
    }

    // A field whose feature is off becomes 0 and is still written to the player below, so it does
    // not keep an earlier value.
    const uint8_t soul = has(Feature::Soul) ? msg.getU8() : 0;
    const uint16_t stamina = has(Feature::Stamina) ? msg.getU16() : 0;
    const uint16_t baseSpeed = has(Feature::BaseStats) ? msg.getU16() : 0;
    const uint16_t regeneration = has(Feature::Regeneration) ? msg.getU16() : 0;
    const uint16_t offlineTraining = has(Feature::OfflineTraining) ? msg.getU16() : 0;

    if (version >= kClientStoreBoost) {
        const uint16_t storeBoost = msg.getU16();
        if (player)
            player->setStoreExpBoostTime(storeBoost);
        // A further byte follows the boost time for these clients; it is dropped.
        msg.getU8();
    }

    // Clients before 1281 have no mana shield on the wire, and both values are then stored as 0.
    uint32_t manaShield = 0;
    uint32_t maxManaShield = 0;
    if (version >= kClientNewStats) {
        manaShield = readWide(msg, Feature::Health32);
        maxManaShield = readWide(msg, Feature::Health32);
    }

    // All reads are done at this point, so leaving here without a player costs nothing but the
    // updates.
    if (!player)
        return;
    player->setHealth(health, maxHealth);
    player->setFreeCapacity(freeCapacity);
    player->setTotalCapacity(totalCapacity);
    player->setExperience(experience);
    player->setLevel(level, levelPercent);
    player->setMana(mana, maxMana);
    player->setManaShield(manaShield, maxManaShield);
    player->setStamina(stamina);
    player->setSoul(soul);
    player->setBaseSpeed(baseSpeed);
    // The old value has to be fetched before the setter, since the event reports both. The offline
    // training time below follows the same pattern.
    if (player->getRegenerationTime() != regeneration) {
        const uint16_t old = player->getRegenerationTime();
        player->setRegenerationTime(regeneration);
        player->callLuaField("onRegenerationChange", regeneration, old);
    }
    if (player->getOfflineTrainingTime() != offlineTraining) {
        const uint16_t old = player->getOfflineTrainingTime();
        player->setOfflineTrainingTime(offlineTraining);
        player->callLuaField("onOfflineTrainingChange", offlineTraining, old);
    }
}

void ProtocolGame::parsePlayerSkills(InputMessage& msg)
{
    const uint16_t version = clientVersion();
    const LocalPlayerPtr player = m_localPlayer;

    if (version >= kClientNewStats) {
        const uint16_t magicLevel = msg.getU16();
        const uint16_t baseMagicLevel = msg.getU16();
        // The third of the four magic level fields is skipped; the percent comes from the fourth.
        msg.getU16();
        // Hundredths of a percent; the percent keeps 16 bits, where a byte would wrap a bad 25600 to 0.
        const uint16_t percent = static_cast<uint16_t>(msg.getU16() / kHundred);
        if (player) {
            player->setMagicLevel(magicLevel, percent);
            applyBaseMagicLevel(*player, baseMagicLevel);
        }
    }

    for (uint8_t id = 0; id < kFirstAdditionalSkill; ++id) {
        const uint16_t level = readShort(msg, Feature::Skills16);
        // The level stands in for the base level when BaseStats is off: a level of 80 is then
        // stored with base 80.
        uint16_t baseLevel = level;
        if (has(Feature::BaseStats))
            baseLevel = readShort(msg, Feature::BaseSkills16);
        uint16_t percent = 0;
        // Newer clients get two u16 here, the first dropped and the second in hundredths, so 2575
        // becomes 25. Older clients get one byte that already holds whole percents.
        if (version >= kClientNewStats) {
            msg.getU16();
            percent = static_cast<uint16_t>(msg.getU16() / kHundred);
        } else {
            percent = msg.getU8();
        }
        applySkill(player.get(), id, level, baseLevel, percent);
    }

    if (has(Feature::AdditionalSkills)) {
        const bool all = has(Feature::AllAdditionalSkills);
        for (uint8_t id = kFirstAdditionalSkill; id < kFirstFurtherSkill; ++id) {
            // With all skills on, six pairs are read for ids 7 to 12; otherwise four pairs are
            // read for the ids in the table. Ids 10 and 12 then consume nothing, and the player
            // keeps what was stored for them.
            if (!all && std::find(std::begin(kSomeAdditionalSkills), std::end(kSomeAdditionalSkills), id) ==
                            std::end(kSomeAdditionalSkills))
                continue;
            const uint16_t level = msg.getU16();
            const uint16_t baseLevel = msg.getU16();
            // These skills have no percent on the wire, hence the fixed 0.
            applySkill(player.get(), id, level, baseLevel, 0);
        }
    }

    if (has(Feature::SkillsTrailer))
        msg.getU8();

    if (has(Feature::FurtherSkills)) {
        // An inclusive end: versions from 1332 send four pairs, ids 13 to 16, and earlier ones
        // three, ids 13 to 15.
        const uint8_t last = version >= kClientLastFurtherSkill ? 16 : 15;
        for (uint8_t id = kFirstFurtherSkill; id <= last; ++id) {
            const uint16_t level = msg.getU16();
            const uint16_t baseLevel = msg.getU16();
            applySkill(player.get(), id, level, baseLevel, 0);
        }
        const uint32_t totalCapacity = msg.getU32();
        msg.getU32();
        if (player)
            player->setTotalCapacity(totalCapacity);
    }

    if (has(Feature::ExtraCombatValues))
        parseExtraCombatValues(msg, player.get());
}

namespace {

// The raw pointer may be null and is not owned. The caller's LocalPlayerPtr keeps the player alive
// across the events raised below.
void parseExtraCombatValues(InputMessage& msg, LocalPlayer* player)
{
    // Each group is applied as soon as it is read.
    const uint32_t totalCapacity = msg.getU32() / kHundred;
    const uint32_t baseCapacity = msg.getU32() / kHundred;
    if (player) {
        // Base capacity is settled before the total is stored, so a handler of this event still
        // sees the former total capacity.
        if (player->getBaseCapacity() != baseCapacity) {
            player->setBaseCapacity(baseCapacity);
            player->callLuaField("onBaseCapacityChange", baseCapacity);
        }
        player->setTotalCapacity(totalCapacity);
    }
    // Without a player the values are read into a scratch copy and raise nothing.
    PlayerExtraStats scratch;
    PlayerExtraStats& stats = player ? player->extraStats() : scratch;

    const uint16_t flat = msg.getU16();
    if (player)
        changeAndAnnounce(*player, "onFlatDamageHealingChange", stats.flatDamageHealing, flat);

    const uint16_t attackValue = msg.getU16();
    const uint8_t attackElement = msg.getU8();
    // Value and element are compared as one pair, so a change in either, or in both, raises a
    // single event.
    if (player && stats.attackInfo != std::pair(attackValue, attackElement)) {
        stats.attackInfo = {attackValue, attackElement};
        player->callLuaField("onAttackInfoChange", attackValue, attackElement);
    }

    const double converted = msg.getDouble();
    const uint8_t convertedElement = msg.getU8();
    // The doubles are compared exactly; even a tiny difference counts as a change.
    if (player && stats.convertedDamage != std::pair(converted, convertedElement)) {
        stats.convertedDamage = {converted, convertedElement};
        player->callLuaField("onConvertedDamageChange", converted, convertedElement);
    }

    // The five values are gathered locally first, so they can be compared as a whole and lead to
    // one event rather than five.
    std::array<double, 5> imbuements{};
    for (double& value : imbuements)
        value = msg.getDouble();
    if (player && stats.imbuements != imbuements) {
        stats.imbuements = imbuements;
        player->callLuaField("onImbuementsChange", imbuements[0], imbuements[1], imbuements[2], imbuements[3],
                             imbuements[4]);
    }

    const uint16_t defense1 = msg.getU16();
    const uint16_t defense2 = msg.getU16();
    // The 0 keeps the tuple and the event at six values whether or not the server sends this one.
    const uint16_t defense3 = has(Feature::ThirdDefenseValue) ? msg.getU16() : 0;
    const double defense4 = msg.getDouble();
    const double defense5 = msg.getDouble();
    const uint16_t defense6 = msg.getU16();
    const auto defense = std::tuple(defense1, defense2, defense3, defense4, defense5, defense6);
    if (player && stats.defenseInfo != defense) {
        stats.defenseInfo = defense;
        player->callLuaField("onDefenseInfoChange", defense1, defense2, defense3, defense4, defense5, defense6);
    }

    // Grown entry by entry; a repeated element keeps its last value.
    std::map<uint8_t, double> absorbValues;
    const uint8_t count = msg.getU8();
    for (uint8_t i = 0; i < count; ++i) {
        // The element is read in a statement of its own on purpose. In a single assignment, C++17
        // evaluates the right side first, so the double would be read ahead of the element byte.
        const uint8_t element = msg.getU8();
        absorbValues[element] = msg.getDouble();
    }
    // The whole map is handed over, so a count of 0 passes an empty one.
    if (player)
        player->setCombatAbsorbValues(absorbValues);

    std::array<double, 3> forge{};
    for (double& value : forge)
        value = msg.getDouble();
    if (player && stats.forgeBonuses != forge) {
        stats.forgeBonuses = forge;
        player->callLuaField("onForgeBonusesChange", forge[0], forge[1], forge[2]);
    }
}

} // namespace

void ProtocolGame::parsePlayerStates(InputMessage& msg)
{
    uint64_t states = 0;
    if (clientVersion() >= kClientNewStats) {
        // The field is a u64 from 1405 and a u32 from 1281 to 1404; still older clients read a u16
        // or a byte, depending on States16. All are widened to 64 bits, so the setter sees one
        // type.
        states = clientVersion() >= kClientStates64 ? msg.getU64() : msg.getU32();
        if (has(Feature::StatesTrailer))
            msg.getU8();
    } else {
        states = readShort(msg, Feature::States16);
    }
    const LocalPlayerPtr player = m_localPlayer;
    if (player)
        player->setStates(states);
}

void ProtocolGame::parseResourceBalance(InputMessage& msg)
{
    const uint8_t type = msg.getU8();
    // The type alone tells how long the amount is: type 30 is followed by four bytes, type 29 by
    // eight. A new 32-bit type must be added to the table, or its read would take four bytes too
    // many.
    const bool narrow = std::find(std::begin(kResourceTypes32), std::end(kResourceTypes32), type) !=
                        std::end(kResourceTypes32);
    const uint64_t amount = narrow ? msg.getU32() : msg.getU64();
    const LocalPlayerPtr player = m_localPlayer;
    if (player)
        player->setResourceBalance(type, amount);
}
