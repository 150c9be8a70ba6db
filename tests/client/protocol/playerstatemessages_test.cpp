// The player's own state messages: a table of (client version, features, bytes) -> (bytes read,
// events with their new and old values, in order) over the layouts' version and feature edges; the
// same messages without a local player; and every message cut short.
#include <gtest/gtest.h>

#include <functional>

#include "support/gamesessionfixture.h"
#include "support/logmark.h"

using namespace sessiontest;

namespace {

// Feeds hand-built message bytes to a protocol endpoint and compares how far they were read and
// which Lua events they raised with what a table of cases expects. prepare attaches the endpoint,
// binds a fresh LocalPlayer and replaces its event functions with recorders; the test then
// dispatches, compares and calls detach before the next case. The player, the Lua global of the
// same name and g_game are shared state, so a skipped detach would carry values into the next
// case. Builder functions compose the longer messages, and further tests reuse the same bytes
// without a player or cut short.
constexpr uint8_t kCapacity32 = 6;
constexpr uint8_t kExperience64 = 7;
constexpr uint8_t kTotalCapacity = 8;
// Adds base values in more than one message: in 0xA0 a base magic level below 1281 and a base
// speed, and in 0xA1 a base level beside each basic skill. Without it the base is taken from the
// level itself, so level 3 also raises a base of 3.
constexpr uint8_t kBaseStats = 9;
constexpr uint8_t kRegeneration = 10;
constexpr uint8_t kOfflineTraining = 20;
// Widens mana along with health: the case with the wide fields writes mana 90000 of 95000 as two
// u32, and no other feature in its list accounts for that.
constexpr uint8_t kHealth32 = 28;
constexpr uint8_t kSkills16 = 29;
constexpr uint8_t kStamina = 43;
// Matters only below 1281. From there on the condition bits are a u32, and from 1405 a u64,
// whether this feature is set or not.
constexpr uint8_t kStates16 = 48;
constexpr uint8_t kBaseSkills16 = 53;
constexpr uint8_t kPremiumExpiry = 57;
// Its layout changes with the version: one double at 1096, five u16 at 1097 and four u16 at 1281,
// where the rate with index 1 is no longer sent.
constexpr uint8_t kExperienceRates = 66;
// Alone it brings ids 7, 8, 9 and 11; with feature 109 as well, the ids run from 7 to 12 without a
// gap. Each id is a level and a base level, both u16, with no percent.
constexpr uint8_t kAdditionalSkills = 76;
constexpr uint8_t kLevel16 = 78;
constexpr uint8_t kSoul = 79;
constexpr uint8_t kVocationTrailer = 82;
constexpr uint8_t kSpellIds16 = 91;
constexpr uint8_t kSkillsTrailer = 94;
constexpr uint8_t kStatesTrailer = 108;
constexpr uint8_t kAllAdditionalSkills = 109;
// The number of ids depends on the version: 13 to 15 at 1331 and 13 to 16 at 1332. Two u32 follow
// them, the first of which becomes the total capacity without being divided.
constexpr uint8_t kFurtherSkills = 126;
constexpr uint8_t kExtraCombatValues = 127;
constexpr uint8_t kThirdDefenseValue = 130;
constexpr uint8_t kLevelPercent16 = 131;

// Every event of the local player this family raises, and the balance event on g_game, recorded as
// "name(arg,arg)". An array prints as {a,b}, any other table as {key=value} in key order.
constexpr const char* kPlayerEvents = R"lua(
g_game.onResourcesBalanceChange = recorder('onResourcesBalanceChange')
function recordPlayer(player)
  for _, name in ipairs({ 'onBlessingsChange', 'onPremiumChange', 'onVocationChange', 'onSpellsChange',
      'onFreeCapacityChange', 'onTotalCapacityChange', 'onBaseCapacityChange', 'onExperienceChange',
      'onBaseMagicLevelChange', 'onSoulChange', 'onStaminaChange', 'onBaseSpeedChange', 'onRegenerationChange',
      'onOfflineTrainingChange', 'onFlatDamageHealingChange', 'onAttackInfoChange', 'onConvertedDamageChange',
      'onImbuementsChange', 'onDefenseInfoChange', 'onForgeBonusesChange', 'onHealthChange', 'onLevelChange',
      'onManaChange', 'onManaShieldChange', 'onMagicLevelChange', 'onSkillChange', 'onBaseSkillChange',
      'onExperienceRateChange', 'onCombatAbsorbValuesChange', 'onStatesChange' }) do
    local record = recorder(name)
    player[name] = function(self, ...) record(...) end
  end
end
)lua";

// Gives each case a player whose stored values are still at their defaults. This matters because
// events are raised on a change only: a field sent as 0 to a fresh player raises nothing, and the
// expected lists rely on that.
class PlayerStateMessagesTest : public SessionTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, as the script run after it calls the recorder
        // function and needs the Lua state to be ready.
        SessionTest::SetUp();
        run(kPlayerEvents);
    }

    void TearDown() override
    {
        // Runs before the base tear-down because it still executes Lua. After a test that already
        // detached, it simply repeats the steps with no player bound.
        detach();
        SessionTest::TearDown();
    }

    // An endpoint at the version with the features, bound to a fresh local player whose events are
    // recorded (none with withPlayer false, as for an endpoint a script made).
    ProtocolGamePtr prepare(uint16_t version, const std::vector<uint8_t>& features, bool withPlayer = true)
    {
        // The endpoint is attached first, since the player is bound to it as well as to g_game
        // further down.
        auto protocol = attachEndpointAt(version, features);
        player.reset();
        if (withPlayer) {
            player = std::make_shared<LocalPlayer>();
            GameTestAccess::setLocalPlayer(player);
            // The game and the protocol must hold the same player object; otherwise a message
            // could change one player while the recorders listen on another.
            ProtocolGameTestAccess::setLocalPlayer(*protocol, player);
            g_lua.pushScriptObject(player);
            g_lua.setGlobal("player");
            // Needs the global set just above. The recorders are put on this one player object, so
            // they have to be installed again for each new player.
            run("recordPlayer(player)");
        }
        // Drops whatever attaching and binding raised, so that the recorded list begins with the
        // message under test.
        clearEvents();
        return protocol;
    }

    // Releases the player from g_game, from the fixture and from Lua before the endpoint goes. Any
    // of these left in place would keep the old player reachable in the next case.
    void detach()
    {
        GameTestAccess::setLocalPlayer(nullptr);
        player.reset();
        run("player = nil");
        detachEndpoint();
    }

    LocalPlayerPtr player;
};

// One row of the table. The features are the complete list given to the endpoint, and the events
// must match in number, order and text, so an extra event fails a case just as a missing one does.
struct Case
{
    const char* name;
    uint16_t version;
    std::vector<uint8_t> features;
    Bytes bytes;
    // Counts the opcode bytes too. The blessings message at 1199 is one opcode byte and a u16,
    // hence 3; two messages sent together count as their sum.
    int consumed;
    std::vector<std::string> events;
    // Stored values the message then changes, set before it arrives.
    std::function<void(LocalPlayer&)> before = {};
};

// The statistics message of the plainest layout (client 772 to 1096 without features): health 100
// of 150, free capacity 12345, experience 1000, level 8 at 50 %, mana 20 of 30, magic level 3 at
// 40 %. 19 bytes.
Bytes plainStats()
{
    // The sizes in order are 1+2+2+2+4+1+1+2+2+1+1 = 19. The first seven fields, up to the level
    // percent, make up the 13 bytes after which the rates are inserted.
    return WireWriter().u8(0xA0).u16(100).u16(150).u16(12345).u32(1000).u8(8).u8(50).u16(20).u16(30).u8(3).u8(40);
}

// Where the experience rates go in plainStats: after the level percent.
constexpr long kRatesAt = 13;

// The events of plainStats, the free capacity as given.
std::vector<std::string> plainStatsEvents(const std::string& freeCapacity)
{
    // The magic level events come first although their bytes are the last in the message: they are
    // raised as the fields are read, while the others wait until the whole message is in. The free
    // capacity is a parameter because 12345 stays as it is at 772 and becomes 123 from 773 on.
    return {"onMagicLevelChange(3,40,0,0)",  "onBaseMagicLevelChange(3,0)",
            "onHealthChange(100,150,0,0)",   "onFreeCapacityChange(" + freeCapacity + ",0)",
            "onExperienceChange(1000,0)",    "onLevelChange(8,50,0,0)",
            "onManaChange(20,30,0,0)"};
}

// The seven basic skills of the plainest layout (u8 level, u8 percent): skill 0 at level 10, 50 %,
// the others 0 (which raise nothing on a fresh player).
WireWriter& plainSkills(WireWriter& w)
{
    // Only skill 0 has values other than 0, so just one pair of events is expected. The writer is
    // passed in and returned by reference, which lets a caller append the optional blocks in the
    // same expression.
    w.u8(10).u8(50);
    for (int i = 1; i < 7; ++i)
        w.u8(0).u8(0);
    return w;
}

// The extra combat values block: total 123456 and base 100000 hundredths, flat 3, attack 40 of
// element 2, converted 1.5 of element 4, imbuements 0.1 0 0 0 0.5, defence 10 20 (third with its
// feature: 30) 0.25 0 5, absorb entries (3, 0.5) (1, 0.2) (3, 0.75), forge 1 2 3.
WireWriter& extraCombatValues(WireWriter& w, bool third)
{
    // The first argument of doubleValue is the number of decimals and the second the digits, so
    // (1, 15) is 1.5 and (2, 25) is 0.25. Each takes 5 bytes, which makes the block 94 bytes long,
    // or 96 with the third defence value.
    w.u32(123456).u32(100000).u16(3).u16(40).u8(2).doubleValue(1, 15).u8(4);
    w.doubleValue(1, 1).doubleValue(0, 0).doubleValue(0, 0).doubleValue(0, 0).doubleValue(1, 5);
    w.u16(10).u16(20);
    if (third)
        w.u16(30);
    w.doubleValue(2, 25).doubleValue(0, 0).u16(5);
    // A count of 3 and then three entries of an id and a double. Id 3 comes twice on purpose: the
    // later 0.75 replaces 0.5, so two entries remain in the result.
    w.u8(3).u8(3).doubleValue(1, 5).u8(1).doubleValue(1, 2).u8(3).doubleValue(2, 75);
    return w.doubleValue(0, 1).doubleValue(0, 2).doubleValue(0, 3);
}

// The third defence value is passed as text because it is reported even when it isn't sent, as 0.
std::vector<std::string> extraCombatEvents(const std::string& third)
{
    // The capacities arrive in hundredths and lose their fraction: 100000 gives 1000 and 123456
    // gives 1234. The base is announced before the total, the reverse of their order in the bytes.
    return {"onBaseCapacityChange(1000)",
            "onTotalCapacityChange(1234,0)",
            "onFlatDamageHealingChange(3)",
            "onAttackInfoChange(40,2)",
            "onConvertedDamageChange(1.5,4)",
            "onImbuementsChange(0.1,0,0,0,0.5)",
            "onDefenseInfoChange(10,20," + third + ",0.25,0,5)",
            "onCombatAbsorbValuesChange({1=0.2,3=0.75})",
            "onForgeBonusesChange(1,2,3)"};
}

// plainStats with the rates inserted after the level percent and the trailer appended.
Bytes plainStatsWith(const Bytes& rates, const Bytes& trailer = {})
{
    // Works on a copy of the plain message: the 13 bytes before the rates, the rates, the 6 bytes
    // of mana and magic level, then the trailer. Five u16 rates and a 3-byte trailer therefore
    // give 19+10+3 = 32 bytes.
    const Bytes stats = plainStats();
    Bytes result(stats.begin(), stats.begin() + kRatesAt);
    result.insert(result.end(), rates.begin(), rates.end());
    result.insert(result.end(), stats.begin() + kRatesAt, stats.end());
    result.insert(result.end(), trailer.begin(), trailer.end());
    return result;
}

// The first list is taken by value and extended, so the caller's own list is unchanged. The order
// of the arguments is the order in which the events are expected.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Joins messages into one buffer, so that a single dispatch has to find the second opcode exactly
// where the first message ends. The cases that repeat a message use this to show that equal values
// raise nothing the second time.
Bytes concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Writes the opcode first and leaves the fields to the caller, so a body can be made from
// plainSkills, extraCombatValues or a loop. The writer becomes a Bytes value on return.
Bytes skillsWith(const std::function<void(WireWriter&)>& body)
{
    WireWriter w;
    w.u8(0xA1);
    body(w);
    return w;
}

// Builds the whole table anew on each call, so the two tests that walk it can't affect each other.
// Edges are covered by neighbouring versions, such as 772 and 773 or 1280 and 1281, with bytes as
// equal as the layouts allow.
std::vector<Case> cases()
{
    std::vector<Case> all = {
        // ---- blessings ----
        {"0x9C at 1199 has no state", 1199, {}, WireWriter().u8(0x9C).u16(5), 3, {"onBlessingsChange(5,0,0)"}},
        {"0x9C at 1200 reads the state", 1200, {}, WireWriter().u8(0x9C).u16(5).u8(2), 4, {"onBlessingsChange(5,0,2)"}},
        {"0x9C a new state alone raises", 1200, {}, WireWriter().u8(0x9C).u16(0).u8(1), 4, {"onBlessingsChange(0,0,1)"}},
        {"0x9C repeated raises once", 1200, {}, WireWriter().u8(0x9C).u16(5).u8(2).u8(0x9C).u16(5).u8(2), 8,
         {"onBlessingsChange(5,0,2)"}},

        // ---- premium, vocation and spells ----
        {"0x9F plain", 1098, {}, WireWriter().u8(0x9F).u8(1).u8(4).u16(2).u8(10).u8(20), 7,
         {"onPremiumChange(true)", "onVocationChange(4,0)", "onSpellsChange({10,20},{})"}},
        {"0x9F with 57, 82 and 91 at 1281", 1281, {kPremiumExpiry, kVocationTrailer, kSpellIds16},
         WireWriter().u8(0x9F).u8(0).u32(99).u8(3).u8(9).u16(1).u16(300).u8(0), 13,
         {"onVocationChange(3,0)", "onSpellsChange({300},{})"}},
        {"0x9F a new spell order raises only the spells", 1098, {},
         WireWriter().u8(0x9F).u8(1).u8(4).u16(2).u8(1).u8(2).u8(0x9F).u8(1).u8(4).u16(2).u8(2).u8(1), 14,
         {"onPremiumChange(true)", "onVocationChange(4,0)", "onSpellsChange({1,2},{})",
          "onSpellsChange({2,1},{1,2})"}},

        // ---- statistics ----
        {"0xA0 at 772 keeps the free capacity", 772, {}, plainStats(), 19, plainStatsEvents("12345")},
        {"0xA0 at 773 divides it by 100", 773, {}, plainStats(), 19, plainStatsEvents("123")},
        {"0xA0 repeated raises once", 773, {}, concat(plainStats(), plainStats()), 38, plainStatsEvents("123")},
        {"0xA0 at 1280 with 8 and 9", 1280, {kTotalCapacity, kBaseStats},
         WireWriter().u8(0xA0).u16(100).u16(150).u16(12345).u32(250000).u32(1000).u8(8).u8(50).u16(20).u16(30)
             .u8(3).u8(2).u8(40).u16(220).u16(7).u8(0),
         29,
         {"onMagicLevelChange(3,40,0,0)", "onBaseMagicLevelChange(2,0)", "onHealthChange(100,150,0,0)",
          "onFreeCapacityChange(123,0)", "onTotalCapacityChange(2500,0)", "onExperienceChange(1000,0)",
          "onLevelChange(8,50,0,0)", "onManaChange(20,30,0,0)", "onBaseSpeedChange(220,0)"}},
        {"0xA0 at 1281 has no total capacity, magic level or rate 1; the total becomes 0", 1281,
         {kTotalCapacity, kBaseStats},
         WireWriter().u8(0xA0).u16(100).u16(150).u16(12345).u32(1000).u8(8).u8(50).u16(20).u16(30).u16(220).u16(7)
             .u8(0).u16(5).u16(9),
         26,
         {"onHealthChange(100,150,0,0)", "onFreeCapacityChange(123,0)", "onTotalCapacityChange(0,2500)",
          "onExperienceChange(1000,0)", "onLevelChange(8,50,0,0)", "onManaChange(20,30,0,0)",
          "onManaShieldChange(5,9,0,0)", "onBaseSpeedChange(220,0)"},
         [](LocalPlayer& p) { p.setTotalCapacity(2500); }},
        {"0xA0 wide fields and the optional ones", 1098,
         {kHealth32, kCapacity32, kExperience64, kLevel16, kLevelPercent16, kSoul, kStamina, kRegeneration,
          kOfflineTraining},
         WireWriter().u8(0xA0).u32(70000).u32(80000).u32(9000000).u64(5000000000ull).u16(600).u16(4567)
             .u32(90000).u32(95000).u8(3).u8(40).u8(100).u16(2520).u16(300).u16(400).u16(7).u8(0),
         45,
         {"onMagicLevelChange(3,40,0,0)", "onBaseMagicLevelChange(3,0)", "onHealthChange(70000,80000,0,0)",
          "onFreeCapacityChange(90000,0)", "onExperienceChange(5000000000,0)", "onLevelChange(600,4567,0,0)",
          "onManaChange(90000,95000,0,0)", "onStaminaChange(2520,0)", "onSoulChange(100,0)",
          "onRegenerationChange(300,0)", "onOfflineTrainingChange(400,0)"}},
        {"0xA0 with 66 at 1096 reads a double", 1096, {kExperienceRates},
         plainStatsWith(WireWriter().doubleValue(1, 15)),
         24, concat({"onExperienceRateChange(0,150)"}, plainStatsEvents("123"))},
        {"0xA0 with 66 at 1096 clamps a large rate", 1096, {kExperienceRates},
         plainStatsWith(WireWriter().doubleValue(0, 1000)),
         24, concat({"onExperienceRateChange(0,65535)"}, plainStatsEvents("123"))},
        {"0xA0 with 66 at 1096 clamps the lowest double to 0", 1096, {kExperienceRates},
         plainStatsWith(WireWriter().u8(0).u32(0)),
         24, concat({"onExperienceRateChange(0,0)"}, plainStatsEvents("123")),
         [](LocalPlayer& p) { p.setExperienceRate(0, 10); }},
        {"0xA0 with 66 at 1097 reads five rates", 1097, {kExperienceRates},
         plainStatsWith(WireWriter().u16(100).u16(0).u16(50).u16(0).u16(0), WireWriter().u16(7).u8(0)),
         32, concat({"onExperienceRateChange(0,100)", "onExperienceRateChange(2,50)"}, plainStatsEvents("123"))},
        {"0xA0 with 66 at 1281 reads four rates", 1281, {kExperienceRates},
         WireWriter().u8(0xA0).u16(100).u16(150).u16(12345).u32(1000).u8(8).u8(50).u16(100).u16(50).u16(0).u16(25)
             .u16(20).u16(30).u16(7).u8(0).u16(0).u16(0),
         32,
         {"onExperienceRateChange(0,100)", "onExperienceRateChange(2,50)", "onExperienceRateChange(4,25)",
          "onHealthChange(100,150,0,0)", "onFreeCapacityChange(123,0)", "onExperienceChange(1000,0)",
          "onLevelChange(8,50,0,0)", "onManaChange(20,30,0,0)"}},

        // ---- skills ----
        {"0xA1 plain", 1098, {}, skillsWith([](WireWriter& w) { plainSkills(w); }), 15,
         {"onSkillChange(0,10,50,0,0)", "onBaseSkillChange(0,10,0)"}},
        {"0xA1 u16 levels, u8 base levels", 1098, {kBaseStats, kSkills16},
         skillsWith([](WireWriter& w) {
             // Each skill is a u16 level, a u8 base level and a u8 percent, so 7 times 4 bytes and
             // the opcode make 29. Skill 2 has 300, which doesn't fit in a byte, and three
             // different numbers, so swapped or narrowed fields would show.
             for (int i = 0; i < 7; ++i)
                 i == 2 ? w.u16(300).u8(250).u8(5) : w.u16(0).u8(0).u8(0);
         }),
         29, {"onSkillChange(2,300,5,0,0)", "onBaseSkillChange(2,250,0)"}},
        {"0xA1 u16 base levels", 1098, {kBaseStats, kBaseSkills16},
         skillsWith([](WireWriter& w) {
             // The widths are the other way round from the case before: a u8 level and a u16 base
             // level of 280. The total is again 29 bytes, so the values, not the length, tell the
             // two layouts apart.
             for (int i = 0; i < 7; ++i)
                 i == 3 ? w.u8(90).u16(280).u8(5) : w.u8(0).u16(0).u8(0);
         }),
         29, {"onSkillChange(3,90,5,0,0)", "onBaseSkillChange(3,280,0)"}},
        {"0xA1 at 1281: magic level and percents in hundredths", 1281, {kBaseStats, kSkills16, kBaseSkills16},
         skillsWith([](WireWriter& w) {
             // At 1281 the message opens with the magic level in four u16: level, base, a field no
             // event reports, and the percent in hundredths. 25600 becomes 256, a value that would
             // turn into 0 if it were kept in a byte.
             w.u16(70).u16(65).u16(0).u16(25600);
             // The skills have the same four fields as the magic level, and 4567 hundredths are
             // reported as 45, not rounded up to 46. With 8 bytes for the magic level and 56 for
             // the skills, the message is 65 bytes long.
             for (int i = 0; i < 7; ++i)
                 i == 1 ? w.u16(80).u16(75).u16(0).u16(4567) : w.u16(0).u16(0).u16(0).u16(0);
         }),
         65,
         {"onMagicLevelChange(70,256,0,0)", "onBaseMagicLevelChange(65,0)", "onSkillChange(1,80,45,0,0)",
          "onBaseSkillChange(1,75,0)"}},
        {"0xA1 with 76 without 109: ids 7, 8, 9 and 11", 1098, {kAdditionalSkills},
         skillsWith([](WireWriter& w) { plainSkills(w).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).u16(4).u16(3); }),
         31,
         {"onSkillChange(0,10,50,0,0)", "onBaseSkillChange(0,10,0)", "onSkillChange(11,4,0,0,0)",
          "onBaseSkillChange(11,3,0)"}},
        {"0xA1 with 76 and 109: ids 7 to 12", 1098, {kAdditionalSkills, kAllAdditionalSkills},
         skillsWith([](WireWriter& w) {
             // Six pairs for ids 7 to 12, of which only the last is not 0. An event for any id but
             // 12 would mean that a pair was left out or counted twice.
             plainSkills(w).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).u16(6).u16(5);
         }),
         39,
         {"onSkillChange(0,10,50,0,0)", "onBaseSkillChange(0,10,0)", "onSkillChange(12,6,0,0,0)",
          "onBaseSkillChange(12,5,0)"}},
        {"0xA1 with 94 reads a trailer", 1098, {kSkillsTrailer}, skillsWith([](WireWriter& w) { plainSkills(w).u8(1); }),
         16, {"onSkillChange(0,10,50,0,0)", "onBaseSkillChange(0,10,0)"}},
        {"0xA1 with 126 at 1331: ids 13 to 15 and the total capacity", 1331,
         {kBaseStats, kSkills16, kBaseSkills16, kFurtherSkills},
         skillsWith([](WireWriter& w) { w.zeros(64).u16(0).u16(0).u16(0).u16(0).u16(5).u16(4).u32(5000).u32(1); }),
         1 + 64 + 12 + 8, {"onSkillChange(15,5,0,0,0)", "onBaseSkillChange(15,4,0)", "onTotalCapacityChange(5000,0)"}},
        {"0xA1 with 126 at 1332: ids 13 to 16", 1332, {kBaseStats, kSkills16, kBaseSkills16, kFurtherSkills},
         skillsWith([](WireWriter& w) {
             // The 64 zeros stand for the magic level block (8 bytes) and the seven basic skills
             // (56 bytes), which raise nothing. Four pairs follow for ids 13 to 16, then the two
             // u32.
             w.zeros(64).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).u16(7).u16(6).u32(5000).u32(1);
         }),
         1 + 64 + 16 + 8, {"onSkillChange(16,7,0,0,0)", "onBaseSkillChange(16,6,0)", "onTotalCapacityChange(5000,0)"}},
        {"0xA1 with 127: the extra combat values", 1098, {kExtraCombatValues},
         skillsWith([](WireWriter& w) { extraCombatValues(plainSkills(w), false); }), 15 + 94,
         concat({"onSkillChange(0,10,50,0,0)", "onBaseSkillChange(0,10,0)"}, extraCombatEvents("0"))},
        {"0xA1 with 127 and 130: the third defence value", 1098, {kExtraCombatValues, kThirdDefenseValue},
         skillsWith([](WireWriter& w) { extraCombatValues(plainSkills(w), true); }), 15 + 96,
         concat({"onSkillChange(0,10,50,0,0)", "onBaseSkillChange(0,10,0)"}, extraCombatEvents("30"))},
        {"0xA1 with 127 repeated raises once", 1098, {kExtraCombatValues},
         concat(skillsWith([](WireWriter& w) { extraCombatValues(plainSkills(w), false); }),
                skillsWith([](WireWriter& w) { extraCombatValues(plainSkills(w), false); })),
         2 * (15 + 94), concat({"onSkillChange(0,10,50,0,0)", "onBaseSkillChange(0,10,0)"}, extraCombatEvents("0"))},

        // ---- condition bits ----
        {"0xA2 at 1280: u8", 1280, {}, WireWriter().u8(0xA2).u8(0x81), 2, {"onStatesChange(129,0)"}},
        {"0xA2 at 1280 with 48: u16", 1280, {kStates16}, WireWriter().u8(0xA2).u16(0x8001), 3,
         {"onStatesChange(32769,0)"}},
        {"0xA2 at 1281: u32, 48 ignored", 1281, {kStates16}, WireWriter().u8(0xA2).u32(0x80000001u), 5,
         {"onStatesChange(2147483649,0)"}},
        {"0xA2 at 1404 with 108: u32 and a trailer", 1404, {kStatesTrailer}, WireWriter().u8(0xA2).u32(2).u8(1), 6,
         {"onStatesChange(2,0)"}},
        {"0xA2 at 1405: u64", 1405, {}, WireWriter().u8(0xA2).u64(0x100000002ull), 9, {"onStatesChange(4294967298,0)"}},
        {"0xA2 repeated raises once", 1280, {}, WireWriter().u8(0xA2).u8(4).u8(0xA2).u8(4), 4, {"onStatesChange(4,0)"}},
        {"0xEE repeated raises once", 1098, {}, WireWriter().u8(0xEE).u8(0).u64(77).u8(0xEE).u8(0).u64(77), 20,
         {"onResourcesBalanceChange(77,0,0)"}},
    };

    // Resource balances: u32 for six types, u64 for the rest (the neighbours of each edge).
    for (const uint8_t type : {29, 30, 31, 32, 33, 34, 85, 86, 87, 88, 0, 255}) {
        // True for the six types with a u32 balance: 30 to 33, 86 and 87. The types 29, 34, 85 and
        // 88 lie just outside these ranges and must be read as u64.
        const bool narrow = (type >= 30 && type <= 33) || type == 86 || type == 87;
        WireWriter w;
        w.u8(0xEE).u8(type);
        // Both amounts are chosen to show a wrong width or sign: 4000000000 is beyond a signed
        // 32-bit number and 5000000000 beyond an unsigned one.
        narrow ? w.u32(4000000000u) : w.u64(5000000000ull);
        // The length is the opcode, the type byte and the amount: 1+1+4 = 6 or 1+1+8 = 10.
        all.push_back({"0xEE balance", 1098, {}, w, narrow ? 6 : 10,
                       {fmt::format("onResourcesBalanceChange({},0,{})", narrow ? 4000000000ull : 5000000000ull, type)}});
    }
    return all;
}

} // namespace

// Checks the length as well as the events, because a field read with the wrong width can still
// give the right events when the bytes after it are zeros.
TEST_F(PlayerStateMessagesTest, MessagesReadTheirFieldsAndRaiseTheirEvents)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(fmt::format("{} (client {}, {} bytes)", c.name, c.version, c.bytes.size()));
        const ProtocolGamePtr protocol = prepare(c.version, c.features);
        // Some cases need a stored value other than the default, for example a total capacity of
        // 2500 that the message sets to 0. Setting it raises events of its own, so these are
        // cleared before the dispatch.
        if (c.before) {
            c.before(*player);
            clearEvents();
        }
        const InputMessagePtr msg = message(c.bytes);
        protocol->dispatchMessage(msg);
        EXPECT_EQ(msg->getReadSize(), c.consumed);
        EXPECT_EQ(msg->getUnreadSize(), 0);
        EXPECT_EQ(events(), c.events);
        detach();
    }
}

TEST_F(PlayerStateMessagesTest, StoredValuesFollowTheMessages)
{
    // What the events announce is what the getters then read.
    ProtocolGamePtr protocol = prepare(1281, {kBaseStats, kSkills16, kBaseSkills16, kExtraCombatValues});
    protocol->dispatchMessage(message(skillsWith([](WireWriter& w) {
        w.u16(70).u16(65).u16(0).u16(25600);
        // Each skill gets its own numbers, level 10+i and base 5+i, so a value stored under the
        // wrong id is noticed. The percent of 9999 hundredths must be cut to 99 and not rounded to
        // 100.
        for (int i = 0; i < 7; ++i)
            w.u16(static_cast<uint16_t>(10 + i)).u16(static_cast<uint16_t>(5 + i)).u16(0).u16(9999);
        extraCombatValues(w, false);
    })));
    EXPECT_EQ(player->getMagicLevel(), 70);
    // 25600 hundredths is 256: kept whole, not wrapped to a byte.
    EXPECT_EQ(player->getMagicLevelPercent(), 256);
    EXPECT_EQ(player->getBaseMagicLevel(), 65);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(player->getSkillLevel(i), 10 + i);
        EXPECT_EQ(player->getSkillBaseLevel(i), 5 + i);
        EXPECT_EQ(player->getSkillLevelPercent(i), 99);
    }
    EXPECT_EQ(player->getTotalCapacity(), 1234u);
    EXPECT_EQ(player->getBaseCapacity(), 1000u);
    // The doubled id 3 must be stored once, with its last value, in agreement with the event.
    EXPECT_EQ(player->getCombatAbsorbValues(), (std::map<uint8_t, double>{{1, 0.2}, {3, 0.75}}));
    detach();

    // Binds a new player, so the values checked from here on can't be left over from the first
    // message.
    protocol = prepare(1405, {});
    // Three different messages in one buffer, each of which must end exactly where the next
    // begins. At 1405 the 0x9F message has a last byte after the spells that the plain layout at
    // 1098 lacks; if it were left unread, it would be taken for an opcode.
    protocol->dispatchMessage(message(concat(WireWriter().u8(0x9C).u16(9).u8(1),
                                             concat(WireWriter().u8(0xEE).u8(86).u32(12),
                                                    WireWriter().u8(0x9F).u8(1).u8(2).u16(1).u8(33).u8(0)))));
    EXPECT_EQ(player->getBlessings(), 9);
    EXPECT_EQ(player->getResourceBalance(86), 12u);
    EXPECT_TRUE(player->isPremium());
    EXPECT_EQ(player->getVocation(), 2);
    EXPECT_EQ(player->getSpells(), std::vector<uint16_t>{33});

    // The capacity divisions are exact over the whole u32 range, where single precision rounds.
    detach();
    protocol = prepare(1280, {kTotalCapacity, kCapacity32});
    protocol->dispatchMessage(message(WireWriter().u8(0xA0).u16(1).u16(1).u32(4294967295u).u32(4294967295u).u32(0)
                                          .u8(0).u8(0).u16(0).u16(0).u8(0).u8(0).u16(0).u8(0)));
    // 4294967295 divided by 100 is 42949672.95, and the fraction is dropped.
    EXPECT_EQ(player->getFreeCapacity(), 42949672u);
    EXPECT_EQ(player->getTotalCapacity(), 42949672u);
    EXPECT_EQ(player->getStoreExpBoostTime(), 0);
}

// Uses the same bytes and expected lengths as the test with a player, because how far a message is
// read must not depend on whether anyone is there to receive the values. The preparing functions
// of the cases are not called, as they need a player.
TEST_F(PlayerStateMessagesTest, WithoutALocalPlayerEveryMessageIsReadAndNothingApplied)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const ProtocolGamePtr protocol = prepare(c.version, c.features, false);
        LogMark mark;
        const InputMessagePtr msg = message(c.bytes);
        protocol->dispatchMessage(msg);
        EXPECT_EQ(msg->getReadSize(), c.consumed);
        // Covers the balance event too, which is set on g_game rather than on the player and so
        // could still be recorded here.
        EXPECT_TRUE(events().empty());
        EXPECT_EQ(mark.count(Fw::LogError, ""), 0);
        detach();
    }
}

TEST_F(PlayerStateMessagesTest, EveryMessageCutShortIsAParseErrorAndTheNextReadsNormally)
{
    // Needs no expected events or lengths: a whole message only has to be read to its end, and a
    // cut one has to fail.
    struct Whole
    {
        uint16_t version;
        std::vector<uint8_t> features;
        Bytes bytes;
    };
    const std::vector<Whole> messages = {
        {1200, {}, WireWriter().u8(0x9C).u16(5).u8(2)},
        {1281, {kPremiumExpiry, kVocationTrailer, kSpellIds16},
         WireWriter().u8(0x9F).u8(0).u32(99).u8(3).u8(9).u16(2).u16(300).u16(301).u8(0)},
        {1280, {kTotalCapacity, kBaseStats, kExperienceRates, kSoul, kStamina, kRegeneration, kOfflineTraining},
         WireWriter().u8(0xA0).u16(100).u16(150).u16(12345).u32(250000).u32(1000).u8(8).u8(50).u16(1).u16(2).u16(3)
             .u16(4).u16(5).u16(20).u16(30).u8(3).u8(2).u8(40).u8(1).u16(2).u16(220).u16(4).u16(5).u16(7).u8(0)},
        {1096, {kExperienceRates}, plainStatsWith(WireWriter().doubleValue(1, 15))},
        {1332, {kBaseStats, kSkills16, kBaseSkills16, kAdditionalSkills, kAllAdditionalSkills, kSkillsTrailer,
                kFurtherSkills, kExtraCombatValues, kThirdDefenseValue},
         skillsWith([](WireWriter& w) {
             // This message combines the optional blocks of 0xA1, 210 bytes in all, so that a cut
             // falls at least once inside each of them. The order written here is the order of the
             // layout: magic level, basic skills, additional ids, trailer, further ids, capacities
             // and combat values.
             w.u16(70).u16(65).u16(0).u16(2560);
             for (int i = 0; i < 7; ++i)
                 w.u16(1).u16(1).u16(0).u16(100);
             for (int i = 7; i < 13; ++i)
                 w.u16(2).u16(2);
             w.u8(0);
             // At 1332 the further ids go up to 16, hence four rounds; at 1331 there would be
             // three, and the rest of the message would be read out of step.
             for (int i = 13; i < 17; ++i)
                 w.u16(3).u16(3);
             w.u32(5000).u32(0);
             extraCombatValues(w, true);
         })},
        {1405, {kStatesTrailer}, WireWriter().u8(0xA2).u64(3).u8(0)},
        {1098, {}, WireWriter().u8(0xEE).u8(31).u32(9)},
        {1098, {}, WireWriter().u8(0xEE).u8(0).u64(9)},
    };
    for (const Whole& whole : messages) {
        // Starts at 1 so that the opcode itself is there and its handler is reached, and ends one
        // byte before the whole. The 4-byte blessings message is thus cut to 1, 2 and 3 bytes.
        for (size_t length = 1; length < whole.bytes.size(); ++length) {
            SCOPED_TRACE(fmt::format("0x{:02X} at {} cut to {}", whole.bytes[0], whole.version, length));
            const ProtocolGamePtr protocol = prepare(whole.version, whole.features);
            LogMark mark;
            protocol->dispatchMessage(message(Bytes(whole.bytes.begin(), whole.bytes.begin() + static_cast<long>(length))));
            // Exactly one error: the parse stops at the first field that can't be read and doesn't
            // go on to fail at the fields after it.
            EXPECT_EQ(mark.count(Fw::LogError, "InputMessage eof reached"), 1);
            // Sent through the same protocol as the cut message, to show that a failed parse
            // leaves nothing behind that would disturb the next one.
            const InputMessagePtr next = message(whole.bytes);
            protocol->dispatchMessage(next);
            EXPECT_EQ(next->getUnreadSize(), 0);
            detach();
        }
    }
}

TEST_F(PlayerStateMessagesTest, ACutKeepsWhatWasAppliedBeforeIt)
{
    // The rates and the magic level are applied as they are read; the rest waits for the whole
    // message.
    Bytes stats = plainStatsWith(WireWriter().u16(100).u16(0).u16(50).u16(0).u16(0), WireWriter().u16(7).u8(0));
    // Cut after the magic level block: only the store boost trailer is missing.
    stats.resize(stats.size() - 2);
    // At 1097 the five rates are 100, 0, 50, 0 and 0, and only the two that differ from the stored
    // 0 raise an event. One byte of the 3-byte trailer is left, so reading its first u16 fails.
    const ProtocolGamePtr protocol = prepare(1097, {kExperienceRates});
    protocol->dispatchMessage(message(stats));
    EXPECT_EQ(events(), (std::vector<std::string>{"onExperienceRateChange(0,100)", "onExperienceRateChange(2,50)",
                                                  "onMagicLevelChange(3,40,0,0)", "onBaseMagicLevelChange(3,0)"}));
    // The health of 100 was in the bytes and was read without error, but it is stored only when
    // the message is complete, so the player still has 0.
    EXPECT_EQ(player->getHealth(), 0u);
    EXPECT_EQ(player->getExperienceRate(2), 50);

    // The skills are applied one by one.
    clearEvents();
    // Skill 0 has level 4 and percent 1, skill 1 has 5 and 2, and skill 2 has a level of 6 but no
    // percent. A skill is applied once both of its fields are read, so the first two raise events
    // and the third raises none.
    Bytes skills = skillsWith([](WireWriter& w) { w.u8(4).u8(1).u8(5).u8(2).u8(6); });
    protocol->dispatchMessage(message(skills));
    EXPECT_EQ(events(), (std::vector<std::string>{"onSkillChange(0,4,1,0,0)", "onBaseSkillChange(0,4,0)",
                                                  "onSkillChange(1,5,2,0,0)", "onBaseSkillChange(1,5,0)"}));
}
