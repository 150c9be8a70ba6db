// The cyclopedia character pages through the dispatcher: a table of (client version, features, bytes)
// -> (events with their whole tables, every byte read, the next opcode handled) over every page and the
// version and feature edges of each; the item summary by the catalogue; every page cut at every byte;
// one frame of the bestiary, prey and cyclopedia families from the scripted server; the fuzz seeds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/game/gamefeatures.h"
#include "messagefamilytest.h"
#include "recordtext.h"
#include "sentinelcases.h"
#include "support/thingwirewriters.h"

using namespace familytest;
using namespace recordtext;
using namespace thingwire;

namespace {

// Replaces each named handler with a recorder, so that a page's event and its arguments become one
// line of text that the tests compare with the expected string.
constexpr const char* kCyclopediaEvents = R"lua(
for _, name in ipairs({ 'onParseCyclopediaCharacterGeneralStats', 'onParseCyclopediaCharacterCombatStats',
    'onCyclopediaCharacterRecentDeaths', 'onCyclopediaCharacterRecentKills', 'onUpdateCyclopediaCharacterItemSummary',
    'onParseCyclopediaCharacterAppearances', 'onParseCyclopediaStoreSummary', 'onParseCyclopediaCharacterInspection',
    'onParseCyclopediaCharacterBadges', 'onCyclopediaCharacterOffenceStats', 'onCyclopediaCharacterDefenceStats',
    'onCyclopediaCharacterMiscStats' }) do
  g_game[name] = recorder(name)
end
)lua";

// These six features are known here by number, and the case labels use the same numbers: "page 2
// with 76" turns on kAdditionalSkills.
constexpr uint8_t kAdditionalSkills = 76;
constexpr uint8_t kSkills10And12 = 109;
constexpr uint8_t kForgeSkills = 126;
constexpr uint8_t kDefenceTrailer = 130;
constexpr uint8_t kLevelPercentU16 = 131;
constexpr uint8_t kStoreSummaryFlag = 134;

class CyclopediaMessagesTest : public MessageFamilyTest
{
protected:
    void SetUp() override
    {
        MessageFamilyTest::SetUp();
        // Runs after the base SetUp because the script calls recorder, which has to exist by then.
        run(kCyclopediaEvents);
    }
};

// Asks the running session, so a writer that uses it gives the right layout only after the case's
// version and features are set. Expected strings are built earlier and must not depend on it.
bool on(uint8_t feature) { return g_game.getFeature(feature); }

// Starts a page: the opcode, the page number and a status byte of 0, which means a body follows. A
// status of 3, as in the refused case, ends the message there. The same writer comes back for
// chaining.
WireWriter& page(WireWriter& w, uint8_t number) { return w.u8(0xDA).u8(number).u8(0); }

// ---- page 0 and page 1 ----

void writeBaseInformation(WireWriter& w)
{
    // This page raises no event, so its cases can only show that the bytes were consumed, with and
    // without the extra byte of feature 92.
    page(w, 0).string("Hero").string("Knight").u16(100);
    writeOutfit(w, {kLook}, false);
    w.u8(1);
    if (on(Vsk::GameTournamentPackets))
        w.u8(2);
    w.string("Veskaria");
}

void writeGeneralStats(WireWriter& w)
{
    // The experience exceeds 32 bits on purpose: (1 << 32) + 5 must come out as 4294967301, which
    // a reader that kept only the low half would turn into 5.
    page(w, 1).u64((1ull << 32) + 5).u16(50);
    // With feature 131 the level percent is a u16 in hundredths, so 12345 is reported as 123.
    // Without it the field is one byte passed on as it is, here 77.
    if (on(kLevelPercentU16))
        w.u16(12345);
    else
        w.u8(77);
    w.u16(100);
    // Values made of 0xEE bytes mark fields that are read and dropped. None of them occurs in the
    // expected event, so a reader that is out of step shows up as a wrong number.
    if (on(Vsk::GameTournamentPackets))
        w.u32(0xEEEEEEEE);
    w.u16(11).u16(12).u16(13).u16(14).u8(1);
    // Health is reported as signed, so 0xFFFFFFFF becomes -1; the capacity 0xFFFFFFFE further down
    // becomes -2 in the same way.
    w.u32(0xFFFFFFFF).u32(200).u32(300).u32(400).u8(99);
    w.u16(2520).u16(5).u16(600).u16(220).u16(210);
    w.u32(0xFFFFFFFE).u32(5000).u32(6000).u8(0xEE).u8(0xEE);
    w.u16(20).u16(18).u16(1).u16(5050);
    // Seven skills, each an id, a level, a base level, a dropped u16 and a percent in hundredths.
    // The event leaves the id out: for i = 2 it holds {12,10,99}, as 9999 is cut to 99. The magic
    // level percent above stays at 5050, undivided.
    for (uint8_t i = 0; i < 7; ++i)
        w.u8(i).u16(static_cast<uint16_t>(10 + i)).u16(10).u16(0xEEEE).u16(9999);
    w.u8(1).u8(3).u16(400);
}

std::string generalStatsEvent(bool levelPercentU16)
{
    // The keys are part of the compared text, so their spelling has to match the event exactly,
    // including xperiencee.
    const std::string stats = keyed({
        {"xperiencee", "4294967301"}, {"level", "50"}, {"levelPercent", levelPercentU16 ? "123" : "77"},
        {"baseExpGain", "100"}, {"lowLevelExpBonus", "11"}, {"XpBoostPercent", "12"}, {"staminaExpBonus", "13"},
        {"XpBoostBonusRemainingTime", "14"}, {"canBuyXpBoost", "1"}, {"health", "-1"}, {"maxHealth", "200"},
        {"mana", "300"}, {"maxMana", "400"}, {"soul", "99"}, {"staminaMinutes", "2520"},
        {"regenerationCondition", "5"}, {"offlineTrainingTime", "600"}, {"speed", "220"}, {"baseSpeed", "210"},
        {"capacity", "-2"}, {"baseCapacity", "5000"}, {"freeCapacity", "6000"}, {"magicLevel", "20"},
        {"baseMagicLevel", "18"}, {"loyaltyMagicLevel", "1"}, {"magicLevelPercent", "5050"},
    });
    return "onParseCyclopediaCharacterGeneralStats(" + stats +
           ",{{10,10,99},{11,10,99},{12,10,99},{13,10,99},{14,10,99},{15,10,99},{16,10,99}},{{3,400}})";
}

// ---- page 2 ----

void writeCombatStats(WireWriter& w)
{
    page(w, 2);
    // Writes ten times the id as the level and then a dropped u16. The ids themselves are not
    // sent, so a pair such as {11,110} in the event proves that the reader assigned the ids by
    // position.
    const auto skills = [&w](std::initializer_list<uint16_t> ids) {
        for (const uint16_t id : ids)
            w.u16(static_cast<uint16_t>(id * 10)).u16(0xEEEE);
    };
    // Feature 109 matters only together with 76: it adds 10 and 12 to the list, and 10 falls in
    // the middle, which shifts skill 11 one place back.
    if (on(kAdditionalSkills))
        on(kSkills10And12) ? skills({7, 8, 9, 10, 11, 12}) : skills({7, 8, 9, 11});
    // Skill 16 joins from client 1332 on, which is why the cases use both 1331 and 1332 with
    // feature 126.
    if (on(kForgeSkills))
        g_game.getClientVersion() >= 1332 ? skills({13, 14, 15, 16}) : skills({13, 14, 15});
    // Three dropped values, then the five that the event lists as {1,2,3,4,5}, then one more
    // dropped.
    w.u16(0xEEEE).u16(0xEEEE).u16(0xEEEE).u16(1).u16(2).u16(3).u16(4).u16(5).u16(0xEEEE);
    // Armor 40 comes before defense 50 on the wire. The two differ so that swapping them would
    // change the event.
    w.u8(1).u8(0xEE).u16(90).u8(2).u8(30).u8(3).u16(40).u16(50);
    // A double travels as a count of decimals and a scaled integer: 2 and 150 give 1.5.
    w.doubleValue(2, 150);
    // The two closing lists use different id widths, a u8 for {4,44} and a u16 for {5,55}, so
    // their entries cannot share one reader.
    w.u8(1).u8(4).u16(44);
    w.u8(1).u16(5).u16(55);
}

std::string combatStatsEvent(const std::string& additional, const std::string& forge)
{
    return "onParseCyclopediaCharacterCombatStats(" +
           keyed({{"weaponElement", "2"}, {"weaponMaxHitChance", "90"}, {"weaponElementDamage", "30"},
                  {"weaponElementType", "3"}, {"defense", "50"}, {"armor", "40"}, {"haveBlessings", "1"}}) +
           ",1.5," + additional + "," + forge + ",{1,2,3,4,5},{{4,44}},{{5,55}})";
}

// ---- pages 3, 4, 6, 7, 8, 10, 11 ----

void writeRecentDeaths(WireWriter& w)
{
    // Two dropped u16 values come before the count. A timestamp is reported as signed, so the
    // largest u32 appears as -1.
    page(w, 3).u16(0xEEEE).u16(0xEEEE).u16(2).u32(0xFFFFFFFF).string("a dragon").u32(100).string("a rat");
}
// Shared by the page case and the online test, where this event also marks the end of the frame.
const std::string kRecentDeathsEvent = "onCyclopediaCharacterRecentDeaths({{cause=a dragon,timestamp=-1},"
                                       "{cause=a rat,timestamp=100}})";

void writeRecentKills(WireWriter& w)
{
    page(w, 4).u16(0xEEEE).u16(0xEEEE).u16(1).u32(0xFFFFFFFF).string("killed Bob").u8(2);
}

// The amount is passed as text because a sent 0xFFFFFFFF is expected back as -1.
std::string summaryEntry(uint16_t id, int tier, const char* amount)
{
    return keyed({{"itemId", std::to_string(id)}, {"tier", std::to_string(tier)}, {"amount", amount}});
}

// A classified type carries a tier byte, any other none; an id past the catalogue stays in the
// inventory list (as id 0's type, unclassified) and is left out of the stash, after its amount.
void writeItemSummary(WireWriter& w)
{
    page(w, 6);
    // Inventory: the classified item has tier 3 before its amount of 5, while the plain one goes
    // straight from id to amount. The unknown id is read without a tier and kept with amount 6.
    w.u16(3).u16(kClassified).u8(3).u32(5).u16(kPlain).u32(0xFFFFFFFF).u16(kLastItem + 1).u32(6);
    w.u16(1).u16(kClassified).u8(1).u32(2);
    // The unknown id stands between two valid entries, so the plain item's amount of 4 comes out
    // right only if the 9 was consumed although its entry is left out.
    w.u16(3).u16(kClassified).u8(2).u32(3).u16(kLastItem + 1).u32(9).u16(kPlain).u32(4);
    w.u16(0);
    w.u16(1).u16(kPlain).u32(1);
}
const std::string kItemSummaryEvent =
    "onUpdateCyclopediaCharacterItemSummary(" +
    keyed({{"inventory", array({summaryEntry(kClassified, 3, "5"), summaryEntry(kPlain, 0, "-1"),
                                summaryEntry(kLastItem + 1, 0, "6")})},
           {"store", array({summaryEntry(kClassified, 1, "2")})},
           {"stash", array({summaryEntry(kClassified, 2, "3"), summaryEntry(kPlain, 0, "4")})},
           {"depot", "{}"},
           {"inbox", array({summaryEntry(kPlain, 0, "1")})}}) +
    ")";

void writeAppearances(WireWriter& w)
{
    // The four colour bytes after the outfits are sent because that list is not empty. The mount
    // list is empty, so its count of 0 is followed directly by the count of the last list, which
    // has no colours of its own. The mounts-only case covers the reverse.
    page(w, 7).u16(2).u16(128).string("Citizen").u8(3).u8(0).u32(1).u16(129).string("Hunter").u8(0).u8(1).u32(0);
    w.u8(1).u8(2).u8(3).u8(4);
    w.u16(0);
    w.u16(1).u16(5).string("wing").u8(2).u32(0xFFFFFFFF);
}

std::string colours(const char* head, const char* body, const char* legs, const char* feet, const char* mountHead,
                    const char* mountBody, const char* mountLegs, const char* mountFeet)
{
    // Colours whose bytes are not sent still appear in the event as 0, so all eight keys are
    // always expected.
    return keyed({{"lookHead", head}, {"lookBody", body}, {"lookLegs", legs}, {"lookFeet", feet},
                  {"lookMountHead", mountHead}, {"lookMountBody", mountBody}, {"lookMountLegs", mountLegs},
                  {"lookMountFeet", mountFeet}});
}

const std::string kAppearancesEvent =
    "onParseCyclopediaCharacterAppearances(" + colours("1", "2", "3", "4", "0", "0", "0", "0") + "," +
    array({keyed({{"lookType", "128"}, {"name", "Citizen"}, {"addons", "3"}, {"type", "0"}, {"isCurrent", "1"}}),
           keyed({{"lookType", "129"}, {"name", "Hunter"}, {"addons", "0"}, {"type", "1"}, {"isCurrent", "0"}})}) +
    ",{}," + array({keyed({{"lookType", "5"}, {"name", "wing"}, {"type", "2"}, {"isCurrent", "-1"}})}) + ")";

void writeStoreSummary(WireWriter& w)
{
    // Unlike the signed timestamps of other pages, the second u32 stays unsigned here and is
    // reported as 4294967295.
    page(w, 8).u32(100).u32(0xFFFFFFFF).u8(1).string("xp boost").u8(2).u8(3).u8(4);
    // The flag is the only difference between the two page 8 cases; without the feature no byte is
    // sent and the event reports false.
    if (on(kStoreSummaryFlag))
        w.u8(1);
    // The 2 in the middle is reported as true, so a value other than 1 must count as set.
    w.u8(5).u8(2).u8(6);
    // Each byte of this list is reported with 1000 added: 5 becomes 1005 and 0 becomes 1000. The
    // list after it has a count of 2 and is read and dropped.
    w.u8(2).u8(5).u8(0);
    w.u8(2).u8(0xEE).u8(0xEE);
    w.u16(1).u16(7).string("house").u8(8);
}

std::string storeSummaryEvent(bool flag)
{
    return std::string("onParseCyclopediaStoreSummary(100,4294967295,{{xp boost,2}},3,4,") + (flag ? "true" : "false") +
           ",5,true,6,{1005,1000},{{7,house,8}})";
}

// The equipment page: a count, then the character's inspection body without an id.
void writeInspection(WireWriter& w)
{
    // One item: slot 1, its name, the item, a list with imbuement 7 and a list with one
    // description. The event also has creatureId=0 and inspectionType=3, neither of which is sent.
    page(w, 9).u8(1).u8(1).string("Helmet");
    writeItem(w, {kPlain});
    w.u8(1).u16(7).u8(1).string("Armor").string("5");
    w.string("Hero");
    writeOutfit(w, {kLook}, false);
    // Feature 118 adds wings, auras, effects and a shader name between the outfit and the
    // descriptions. Without it the outfit in the event has none of these keys.
    if (on(Vsk::GameOutfitExtensions))
        w.u16(11).u16(12).u16(13).string("ghost");
    w.u8(1).string("Level").string("20");
}

std::string inspectionEvent(const char* outfit)
{
    return std::string("onParseCyclopediaCharacterInspection({creatureId=0,inspectionType=3,inventoryItems={"
                       "{descriptions={{key=Armor,value=5}},imbuements={7},item=item:100:0,name=Helmet,slot=1}},"
                       "outfit=") +
           outfit + ",playerDescriptions={{key=Level,value=20}},playerName=Hero})";
}

void writeBadges(WireWriter& w)
{
    // Badge ids are unsigned, so the largest u32 is expected as 4294967295 and not as -1.
    page(w, 10).u8(1).u8(0).u8(1).string("Hero").u8(2).u32(5).string("Badge A").u32(0xFFFFFFFF).string("B");
}

// No event follows, so this checks only that two entries of two strings and two bytes each are
// consumed after the leading byte and the count.
void writeTitles(WireWriter& w) { page(w, 11).u8(3).u8(2).string("a").string("b").u8(1).u8(0).string("c").string("").u8(0).u8(1); }

// ---- pages 13, 14, 15: each double written carries the next number, so every field shows where it
// was read; dropped doubles carry 999 ----

class Doubles
{
public:
    // Keeps a reference to the writer, which must therefore outlive this object. The numbering
    // starts again at 1 with each page that makes its own instance.
    explicit Doubles(WireWriter& w) : m_w(w) {}
    // Writes the number with no decimals and returns it as text for the expected event. Calls must
    // follow wire order, since the call itself puts the bytes there.
    std::string next()
    {
        m_w.doubleValue(0, m_next);
        return std::to_string(m_next++);
    }
    void field(Fields& fields, const char* name) { fields.push_back({name, next()}); }
    // Leaves the counter alone, so the reported fields stay numbered without gaps and a 999 in an
    // event means that a dropped value was taken for a field.
    void dropped() { m_w.doubleValue(0, 999); }

private:
    WireWriter& m_w;
    int m_next = 1;
};

// With lean, every list is empty (the fuzz seeds' messages must stay under 256 bytes).
Fields writeOffenceStats(WireWriter& w, uint16_t client, bool lean = false)
{
    // The version is a parameter and not read from the session, because cases() also runs this
    // writer for the expected text before the case's session exists.
    const bool flat = client >= 1510;
    const bool pierce = client >= 1521;
    page(w, 13);
    Doubles d(w);
    Fields f;
    d.field(f, "critChanceTotal");
    d.field(f, "critChanceEquipament");
    // Below 1510 the flat bonus is not sent but is still reported as 0. This shifts the numbers
    // after it: critChanceImbuement is 3 at 1509 and 4 at 1510.
    flat ? d.field(f, "critChanceFlat") : f.push_back({"critChanceFlat", "0"});
    for (const char* name : {"critChanceImbuement", "critChanceWheel", "critChanceConcoction", "critDamageTotal",
                             "critDamageEquipament"})
        d.field(f, name);
    flat ? d.field(f, "critDamageFlat") : f.push_back({"critDamageFlat", "0"});
    for (const char* name : {"critDamageImbuement", "critDamageWheel", "critDamageConcoction", "lifeLeechTotal",
                             "lifeLeechEquipament", "lifeLeechImbuement", "lifeLeechWheel", "lifeLeechEventBonus",
                             "manaLeechTotal", "manaLeechEquipament", "manaLeechImbuement", "manaLeechWheel",
                             "manaLeechEventBonus", "onslaught", "onslaughtBase", "onslaughtBonus",
                             "onslaughtEventBonus", "cleavePercent"})
        d.field(f, name);
    std::vector<std::string> shots;
    // No count is sent for these damages; the version alone decides between five values, 100 to
    // 104, and seven, up to 106. A wrong choice would misplace the fields that follow.
    for (int i = 0; i < (flat ? 7 : 5); ++i) {
        w.u16(static_cast<uint16_t>(100 + i));
        shots.push_back(std::to_string(100 + i));
    }
    f.push_back({"perfectShotDamage", array(shots)});
    w.u16(21).u16(22).u16(23).u16(24).u16(25).u16(26).u8(2).u16(80).u16(3).u8(4);
    f.insert(f.end(), {{"flatDamage", "21"}, {"flatDamageBase", "22"}, {"flatDamageWheel", "23"},
                       {"weaponAttack", "24"}, {"weaponFlatModifier", "25"}, {"weaponDamage", "26"},
                       {"weaponSkillType", "2"}, {"weaponSkillLevel", "80"}, {"weaponSkillModifier", "3"},
                       {"weaponElement", "4"}});
    // The element damage is a double between two single bytes, the weapon element before it and
    // its type after it.
    d.field(f, "weaponElementDamage");
    w.u8(5);
    f.push_back({"weaponElementType", "5"});
    if (lean) {
        w.u8(0);
        f.push_back({"weaponAccuracy", "{}"});
    } else {
        w.u8(2).u8(1);
        // Each chance is drawn right after its range byte and kept in a local. Drawing both later,
        // inside the expected text, would write the doubles behind the second range byte.
        const std::string firstChance = d.next();
        w.u8(2);
        const std::string secondChance = d.next();
        f.push_back({"weaponAccuracy", array({keyed({{"range", "1"}, {"chance", firstChance}}),
                                              keyed({{"range", "2"}, {"chance", secondChance}})})});
    }

    // A list of one element value, or none.
    const auto elements = [&](uint8_t id) -> std::string {
        // The count and the id have to be written before next() adds the value, so the text is
        // built last.
        w.u8(lean ? 0 : 1);
        if (lean)
            return "{}";
        w.u8(id);
        return array({keyed({{"element", std::to_string(id)}, {"value", d.next()}})});
    };
    if (flat) {
        d.field(f, "damagePowerfulFoes");
        if (lean) {
            // This list has a u16 count, while the element and skill lists around it have a u8
            // one.
            w.u16(0);
            f.push_back({"damageSpecificTargets", "{}"});
        } else {
            w.u16(1).string("dragons");
            f.push_back({"damageSpecificTargets", array({keyed({{"name", "dragons"}, {"value", d.next()}})})});
        }
        f.push_back({"damageElements", elements(3)});
        d.field(f, "offensiveRuneDamage");
        d.field(f, "autoAttackDamage");
        f.push_back({"critDamageElements", elements(4)});
        d.field(f, "critDamageOffensiveRunes");
        d.field(f, "critDamageAutoAttack");
        w.u16(31).u16(32).u16(33).u16(34);
        f.insert(f.end(), {{"lifeGainHit", "31"}, {"manaGainHit", "32"}, {"lifeGainKill", "33"}, {"manaGainKill", "34"}});
        // A list of one skill triple, or none.
        const auto triples = [&](uint8_t id) -> std::string {
            w.u8(lean ? 0 : 1);
            if (lean)
                return "{}";
            w.u8(id);
            // The first value is drawn before the text is put together, so valueA is the one that
            // comes first on the wire.
            const std::string a = d.next();
            return array({keyed({{"skillId", std::to_string(id)}, {"valueA", a}, {"valueB", d.next()}})});
        };
        f.push_back({"extraDamageSkills", triples(5)});
        // The spells list is left empty between two filled ones, which shows that its count of 0
        // is read and that the next list starts in the right place.
        w.u8(0);
        f.push_back({"extraDamageSpells", "{}"});
        f.push_back({"extraHealingSpells", triples(6)});
    } else {
        // An older client sends no bytes for these, but the event keeps the same keys with zeros
        // and empty tables, so its shape does not depend on the version.
        f.insert(f.end(), {{"damagePowerfulFoes", "0"}, {"damageSpecificTargets", "{}"}, {"damageElements", "{}"},
                           {"offensiveRuneDamage", "0"}, {"autoAttackDamage", "0"}, {"critDamageElements", "{}"},
                           {"critDamageOffensiveRunes", "0"}, {"critDamageAutoAttack", "0"}, {"lifeGainHit", "0"},
                           {"manaGainHit", "0"}, {"lifeGainKill", "0"}, {"manaGainKill", "0"},
                           {"extraDamageSkills", "{}"}, {"extraDamageSpells", "{}"}, {"extraHealingSpells", "{}"}});
    }
    // From 1521 three more doubles and a list of elements end the page. The 1510 case stops before
    // them and expects the defaults.
    if (pierce) {
        d.field(f, "damageHighHp");
        d.field(f, "damageLowHp");
        d.field(f, "armorPenetration");
        f.push_back({"elementalPierce", elements(7)});
    } else {
        f.insert(f.end(), {{"damageHighHp", "0"}, {"damageLowHp", "0"}, {"armorPenetration", "0"},
                           {"elementalPierce", "{}"}});
    }
    return f;
}

Fields writeDefenceStats(WireWriter& w, bool trailer)
{
    page(w, 14);
    Doubles d(w);
    Fields f;
    d.field(f, "dodgeTotal");
    d.field(f, "dodgeBase");
    d.field(f, "dodgeBonus");
    // Dropped between dodgeBonus, which is 3, and dodgeWheel, which is 4.
    d.dropped();
    d.field(f, "dodgeWheel");
    w.u32(0xFFFFFFFF).u16(11);
    f.insert(f.end(), {{"magicShieldCapacity", "-1"}, {"magicShieldCapacityFlat", "11"}});
    d.field(f, "magicShieldCapacityPercent");
    w.u16(12).u16(13);
    // Feature 130 puts one dropped u16 between armor 13 and defense 14. Reading it without the
    // feature, or missing it with the feature, would shift defense and the fields after it.
    if (trailer)
        w.u16(0xEEEE);
    w.u16(14).u16(15).u8(2).u16(16).u16(17).u16(0xEEEE);
    f.insert(f.end(), {{"reflectPhysical", "12"}, {"armor", "13"}, {"defense", "14"}, {"defenseEquipment", "15"},
                       {"defenseSkillType", "2"}, {"shieldingSkill", "16"}, {"defenseWheel", "17"}});
    for (const char* name : {"mitigation", "mitigationBase", "mitigationEquipment", "mitigationShield",
                             "mitigationWheel", "mitigationCombatTactics"})
        d.field(f, name);
    // Kind 4 carries an element and a value; any other kind is its one byte.
    w.u8(3).u8(4).u8(1);
    const std::string first = d.next();
    // The second of the three entries is kind 2 and has no further bytes, so only two resistances
    // are expected. Their values are 12 and 13, following mitigationCombatTactics at 11.
    w.u8(2).u8(4).u8(3);
    const std::string second = d.next();
    f.push_back({"resistances", array({keyed({{"element", "1"}, {"value", first}}),
                                       keyed({{"element", "3"}, {"value", second}})})});
    return f;
}

Fields writeMiscStats(WireWriter& w)
{
    page(w, 15);
    Doubles d(w);
    Fields f;
    for (const char* name : {"momentumTotal", "momentumBase", "momentumBonus", "momentumWheel"})
        d.field(f, name);
    d.dropped();
    for (const char* name : {"dodgeTotal", "dodgeBase", "dodgeBonus", "dodgeWheel", "damageReflectionTotal",
                             "damageReflectionBase", "damageReflectionBonus"})
        d.field(f, name);
    w.u8(1).u8(5);
    f.insert(f.end(), {{"haveBlesses", "1"}, {"totalBlesses", "5"}});
    // An entry is an id, two dropped bytes and a duration, which is reported as signed. The foods
    // below use the same layout with two entries.
    w.u8(1).u16(9).u8(0xEE).u8(0xEE).u32(0xFFFFFFFF);
    f.push_back({"concoctions", "{{duration=-1,id=9}}"});
    w.u8(2).u16(10).u8(0xEE).u8(0xEE).u32(60).u16(11).u8(0xEE).u8(0xEE).u32(70);
    f.push_back({"activeFoods", "{{duration=60,id=10},{duration=70,id=11}}"});
    // An augment is a spell id, a type byte and a double. The wheel list between the two filled
    // ones is empty, so the values run on from 12 to 13.
    w.u8(1).u16(20).u8(1);
    f.push_back({"weaponProficiencyAugments", array({keyed({{"spellId", "20"}, {"type", "1"}, {"value", d.next()}})})});
    w.u8(0);
    f.push_back({"wheelAugments", "{}"});
    w.u8(1).u16(21).u8(2);
    f.push_back({"equippedAugments", array({keyed({{"spellId", "21"}, {"type", "2"}, {"value", d.next()}})})});
    return f;
}

std::string statsEvent(const char* name, const Fields& fields) { return std::string(name) + "(" + keyed(fields) + ")"; }

// The expected strings are built as the table is made, before any case has set its version or
// features. Writers that ask the session are therefore stored uncalled, and pages 13 and 14 get
// what they need as parameters.
std::vector<MessageCase> cases()
{
    using namespace Vsk;
    // A row holds a label, the client version, the features, the writer and the expected events.
    // An empty event list means the page must be consumed in silence.
    std::vector<MessageCase> all = {
        // ---- header ----
        {"page 1 refused: the two header bytes", 1332, {}, [](WireWriter& w) { w.u8(0xDA).u8(1).u8(3); }, {}},
        {"page 5: no body", 1332, {}, [](WireWriter& w) { page(w, 5); }, {}},
        {"page 12: no body", 1332, {}, [](WireWriter& w) { page(w, 12); }, {}},
        {"page 16: unknown", 1332, {}, [](WireWriter& w) { page(w, 16); }, {}},

        {"page 0", 1332, {}, writeBaseInformation, {}},
        {"page 0 with 92", 1332, {GameTournamentPackets}, writeBaseInformation, {}},
        {"page 1", 1332, {}, writeGeneralStats, {generalStatsEvent(false)}},
        {"page 1 with 131 and 92", 1332, {kLevelPercentU16, GameTournamentPackets}, writeGeneralStats,
         {generalStatsEvent(true)}},
        {"page 1 with 92", 1332, {GameTournamentPackets}, writeGeneralStats, {generalStatsEvent(false)}},

        {"page 2", 1331, {}, writeCombatStats, {combatStatsEvent("{}", "{}")}},
        {"page 2 with 76", 1331, {kAdditionalSkills}, writeCombatStats,
         {combatStatsEvent("{{7,70},{8,80},{9,90},{11,110}}", "{}")}},
        {"page 2 with 76 and 109", 1331, {kAdditionalSkills, kSkills10And12}, writeCombatStats,
         {combatStatsEvent("{{7,70},{8,80},{9,90},{10,100},{11,110},{12,120}}", "{}")}},
        {"page 2 with 126", 1331, {kForgeSkills}, writeCombatStats,
         {combatStatsEvent("{}", "{{13,130},{14,140},{15,150}}")}},
        {"page 2 with 126", 1332, {kForgeSkills}, writeCombatStats,
         {combatStatsEvent("{}", "{{13,130},{14,140},{15,150},{16,160}}")}},
        {"page 2 with 76, 109 and 126", 1332, {kAdditionalSkills, kSkills10And12, kForgeSkills}, writeCombatStats,
         {combatStatsEvent("{{7,70},{8,80},{9,90},{10,100},{11,110},{12,120}}",
                           "{{13,130},{14,140},{15,150},{16,160}}")}},

        {"page 3", 1332, {}, writeRecentDeaths, {kRecentDeathsEvent}},
        {"page 4", 1332, {}, writeRecentKills,
         {"onCyclopediaCharacterRecentKills({{description=killed Bob,status=2,timestamp=-1}})"}},
        {"page 6 by the catalogue", 1332, {}, writeItemSummary, {kItemSummaryEvent}},
        {"page 7", 1332, {}, writeAppearances, {kAppearancesEvent}},
        {"page 7: mounts only", 1332, {},
         [](WireWriter& w) { page(w, 7).u16(0).u16(1).u16(368).string("Horse").u8(0).u32(1).u8(5).u8(6).u8(7).u8(8).u16(0); },
         {"onParseCyclopediaCharacterAppearances(" + colours("0", "0", "0", "0", "5", "6", "7", "8") + ",{}," +
          array({keyed({{"mountId", "368"}, {"name", "Horse"}, {"type", "0"}, {"isCurrent", "1"}})}) + ",{})"}},
        {"page 8", 1332, {}, writeStoreSummary, {storeSummaryEvent(false)}},
        {"page 8 with 134", 1332, {kStoreSummaryFlag}, writeStoreSummary, {storeSummaryEvent(true)}},
        {"page 9: id 0, a character", 1332, {}, writeInspection,
         {inspectionEvent("{auxType=0,body=2,feet=4,head=1,legs=3,type=5}")}},
        {"page 9 with 118", 1332, {Vsk::GameOutfitExtensions}, writeInspection,
         {inspectionEvent("{auras=12,auxType=0,body=2,effects=13,feet=4,head=1,legs=3,shaders=ghost,type=5,wings=11}")}},
        {"page 10", 1332, {}, writeBadges,
         {"onParseCyclopediaCharacterBadges(1,0,1,Hero,{{5,Badge A},{4294967295,B}})"}},
        {"page 11", 1332, {}, writeTitles, {}},

        {"page 14", 1332, {}, [](WireWriter& w) { writeDefenceStats(w, false); },
         {[] { WireWriter w; return statsEvent("onCyclopediaCharacterDefenceStats", writeDefenceStats(w, false)); }()}},
        {"page 14 with 130", 1332, {kDefenceTrailer}, [](WireWriter& w) { writeDefenceStats(w, true); },
         {[] { WireWriter w; return statsEvent("onCyclopediaCharacterDefenceStats", writeDefenceStats(w, true)); }()}},
        {"page 15", 1332, {}, [](WireWriter& w) { writeMiscStats(w); },
         {[] { WireWriter w; return statsEvent("onCyclopediaCharacterMiscStats", writeMiscStats(w)); }()}},
    };
    // The last version before the flat fields, the first with them and the first with the pierce
    // fields.
    for (const uint16_t client : {1509, 1510, 1521}) {
        // Takes the bytes of the run made just for the expected fields and is then thrown away;
        // the stored lambda writes the page again for the test itself.
        WireWriter scratch;
        all.push_back({"page 13", client, {}, [client](WireWriter& w) { writeOffenceStats(w, client); },
                       {statsEvent("onCyclopediaCharacterOffenceStats", writeOffenceStats(scratch, client))}});
    }
    return all;
}

} // namespace

TEST_F(CyclopediaMessagesTest, PagesReadEveryByteAndRaiseTheirEvents) { expectEveryCase(withSentinel(cases())); }

TEST_F(CyclopediaMessagesTest, EveryPageCutAtEveryByteIsAParseErrorAndTheNextReadsNormally)
{
    for (const MessageCase& c : cases()) {
        // Each cut appends the whole message to the log, which each check reads: a fresh log per case.
        std::filesystem::remove("packet.log");
        expectEveryCutFails({c});
    }
}

TEST_F(CyclopediaMessagesTest, AStashIdWithoutATypeIsLeftOutAfterItsAmount)
{
    const ProtocolGamePtr protocol = attachEndpointAt(1332, {});
    // Taken before the dispatch, so the error looked for below belongs to this message.
    LogMark mark;
    WireWriter w;
    page(w, 6).u16(0).u16(0);
    // The unknown id, 105, comes first with amount 9. The classified entry behind it comes out as
    // tier 2 and amount 3 only if those four bytes were consumed and no tier was expected before
    // them.
    w.u16(2).u16(kLastItem + 1).u32(9).u16(kClassified).u8(2).u32(3);
    w.u16(0).u16(0);
    EXPECT_EQ(dispatch(protocol, w), 0);
    EXPECT_TRUE(mark.has(Fw::LogError, "Invalid thing type client id 105 in category 0"));
    EXPECT_EQ(events(), std::vector<std::string>{"onUpdateCyclopediaCharacterItemSummary(" +
                                                 keyed({{"inventory", "{}"}, {"store", "{}"},
                                                        {"stash", array({summaryEntry(kClassified, 2, "3")})},
                                                        {"depot", "{}"}, {"inbox", "{}"}}) +
                                                 ")"});
}

// Over a real connection: one frame from the scripted server with the races, a prey slot and a
// cyclopedia page raises their three events in the order sent.
TEST_F(CyclopediaMessagesTest, AnOnlineSessionReceivesRacesPreyAndAPageInOrder)
{
    // SetUp records only the cyclopedia handlers, so the two events of the other families need
    // their own recorders here.
    run("g_game.onParseBestiaryRaces = recorder('onParseBestiaryRaces') "
        "g_game.onPreyInactive = recorder('onPreyInactive')");
    setVersion(1098, {});
    server.play({}, [](GameServerScript& s) {
        s.expectLogin(false);
        s.send(WireWriter().u8(0x17).u32(5).u16(50).u8(0).u8(0).u8(0).u8(0x0F));
        WireWriter w;
        // One race, Birds, with a count of 5 and 2 unlocked. The prey message after it has slot 1,
        // state 1 and a value of 3; the final 0 in its event is not sent at this version.
        w.u8(0xD5).u16(1).string("Birds").u16(5).u16(2);
        w.u8(0xE8).u8(1).u8(1).u16(3);
        writeRecentDeaths(w);
        // The three messages leave in a single send, so the client has to find the second and
        // third opcodes from the lengths it has read.
        s.send(w);
    });
    login(server.port());
    // The deaths page is last in the frame, so once its event is the latest one, the two messages
    // before it have been handled.
    ASSERT_TRUE(pollUntil([] {
        const auto all = events();
        return !all.empty() && all.back().rfind("onCyclopediaCharacterRecentDeaths", 0) == 0;
    }));
    finishScript();
    std::vector<std::string> family;
    for (const std::string& event : events()) {
        for (const char* name : {"onParseBestiaryRaces(", "onPreyInactive(", "onCyclopediaCharacterRecentDeaths("}) {
            // Events from the login are skipped by keeping those that start with one of the three
            // names. The kept ones stay in arrival order, which the comparison depends on.
            if (event.rfind(name, 0) == 0)
                family.push_back(event);
        }
    }
    EXPECT_EQ(family, (std::vector<std::string>{"onParseBestiaryRaces({{bestClass=Birds,count=5,race=0,unlockedCount=2}})",
                                                "onPreyInactive(1,3,0)", kRecentDeathsEvent}));
}

namespace {

// Every page in the form of the session's version and features, each message raising one event: the
// pages without an event ride in front of the recent deaths. Plain items only: the fuzz target's
// catalogue has no other kind.
std::vector<Bytes> cyclopediaSeedMessages()
{
    // Used for the offence page, whose writer takes the version as a parameter; the other writers
    // ask the session themselves.
    const uint16_t client = g_game.getClientVersion();
    std::vector<Bytes> messages;
    messages.push_back(WireWriter().u8(0x0F));
    // Collects the refused page 1 and the pages without an event. The recent deaths go last, so
    // this message still raises exactly one event.
    WireWriter silent;
    writeBaseInformation(silent);
    silent.u8(0xDA).u8(1).u8(3);
    page(silent, 5);
    writeTitles(silent);
    page(silent, 12);
    page(silent, 16);
    writeRecentDeaths(silent);
    messages.push_back(silent);
    // These writers share one signature and can be run in a loop. The stats writers return their
    // fields and take further arguments, so they are called one by one below.
    for (const auto write : {writeGeneralStats, writeCombatStats, writeRecentKills, writeAppearances,
                             writeStoreSummary, writeInspection, writeBadges}) {
        WireWriter w;
        write(w);
        messages.push_back(w);
    }
    WireWriter summary;
    // Stands in for writeItemSummary, which uses a classified and an unknown id. With plain items
    // no tier byte is sent, and the lists hold 2, 1, 1, 0 and 1 entries.
    page(summary, 6).u16(2).u16(kPlain).u32(5).u16(kPlain + 1).u32(6).u16(1).u16(kPlain).u32(1);
    summary.u16(1).u16(kPlain).u32(2).u16(0).u16(1).u16(kPlain + 2).u32(3);
    messages.push_back(summary);
    WireWriter offence;
    // Lean empties the lists so that the message stays under 256 bytes even at 1521, where the
    // page is longest.
    writeOffenceStats(offence, client, true);
    messages.push_back(offence);
    WireWriter defence;
    // Here the session is already set up, so the trailer can follow its features.
    writeDefenceStats(defence, on(kDefenceTrailer));
    messages.push_back(defence);
    WireWriter misc;
    writeMiscStats(misc);
    messages.push_back(misc);
    return messages;
}

} // namespace

TEST_F(CyclopediaMessagesTest, FuzzSeedsReachEveryPageOfEveryBand)
{
    using namespace Vsk;
    const std::vector<uint8_t> plain = {GameEnterGameOnlyOnEnter};
    const std::vector<uint8_t> all = {GameEnterGameOnlyOnEnter, GameTournamentPackets, kAdditionalSkills,
                                      kSkills10And12, kForgeSkills, kDefenceTrailer, kLevelPercentU16,
                                      kStoreSummaryFlag};
    // Has 76 without 109 and leaves out the other optional fields, which gives the skill list 7,
    // 8, 9, 11 that neither of the other two sets produces.
    const std::vector<uint8_t> some = {GameEnterGameOnlyOnEnter, kAdditionalSkills, kForgeSkills};
    // The message builder is passed uncalled because it reads the session's version and features
    // when it runs. The five versions fall on both sides of the limits used by the writers: 1332
    // for forge skill 16, 1510 for the flat fields and 1521 for the pierce fields.
    expectSeed("cyclopedia1200", 3, 1200, plain, cyclopediaSeedMessages);
    expectSeed("cyclopedia1320", 18, 1320, some, cyclopediaSeedMessages);
    expectSeed("cyclopedia1332", 7, 1332, all, cyclopediaSeedMessages);
    expectSeed("cyclopedia1510", 21, 1510, some, cyclopediaSeedMessages);
    expectSeed("cyclopedia1521", 22, 1521, all, cyclopediaSeedMessages);
}
