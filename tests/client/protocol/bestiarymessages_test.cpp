// The bestiary, charm and bosstiary messages through the dispatcher: a table of (client version, bytes)
// -> (events with their whole tables, every byte read, the next opcode handled) over the layouts'
// version and level edges; the race counter past 255; every message cut at every byte; the fuzz seeds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "messagefamilytest.h"
#include "sentinelcases.h"
#include "recordtext.h"
#include "support/thingwirewriters.h"

using namespace familytest;
using namespace recordtext;

namespace {

constexpr const char* kBestiaryEvents = R"lua(
for _, name in ipairs({ 'onParseBestiaryRaces', 'onParseBestiaryOverview', 'onUpdateBestiaryMonsterData',
    'onUpdateBestiaryCharmsData', 'onParseSendBosstiary', 'onParseBosstiarySlots', 'onBossCooldown',
    'onParseCyclopediaTracker' }) do
  g_game[name] = recorder(name)
end
)lua";

class BestiaryMessagesTest : public MessageFamilyTest
{
protected:
    void SetUp() override
    {
        MessageFamilyTest::SetUp();
        run(kBestiaryEvents);
    }
};

// ---- 0xD7, one monster's data, at every level and version edge ----

void writeMonsterData(WireWriter& w, uint16_t client, uint8_t level)
{
    // Used by the table and by the fuzz seeds. monsterDataEvent spells out the same values as
    // text, so a change to the bytes here needs the same change there.
    w.u8(0xD7).u16(42).string("Birds").u8(level);
    if (client >= 1340)
        w.u16(7).u16(8);
    // In the order of the event's fields: killCounter 500, thirdDifficulty 25, secondUnlock 250,
    // lastProgressKillCount 500, difficulty 2.
    w.u32(500).u16(25).u16(250).u16(500).u8(2);
    // From 1530 a level 0 monster ends here; its event still has the occurrence and the loot, as 0
    // and an empty list.
    if (client >= 1530 && level == 0)
        return;
    w.u8(3);
    // 0xEE stands for a byte that is read and dropped. No expected event contains 238, so a reader
    // that takes such a byte for a field shows up at once.
    if (client >= 1530)
        w.u8(0xEE);
    // A loot entry with item id 0 after one with an amount: four bytes, no name, no amount.
    w.u8(2).u16(kPlain).u8(1).u8(0).string("axe").u8(2).u16(0).u8(4).u8(1);
    // The maximum health 0xFFFFFFFF is expected as -1, so it reaches Lua signed. The mitigation is
    // sent as 150 with 2 decimals and arrives as 1.5.
    if (level > 1)
        w.u16(15).u8(1).u8(0xEE).u32(0xFFFFFFFF).u32(300).u16(200).u16(10).doubleValue(2, 150);
    if (level > 2) {
        // A repeated key keeps its last value.
        w.u8(3).u8(0).u16(5).u8(2).u16(6).u8(0).u16(9);
        // Level 3 sends an empty list of places, expected as an empty text; level 4 sends one.
        if (level == 3)
            w.u16(0);
        else
            w.u16(1).string("north");
    }
    // Only 1339 takes the long form, six bytes against two for the other versions. Nothing of it
    // reaches the event, so a wrong length is caught only by what is read next.
    if (client < 1410 && level > 3) {
        // The charm flag: four more bytes when it is not 0.
        if (client == 1339)
            w.u8(1).u8(0xEE).u32(77);
        else
            w.u8(0).u8(0xEE);
    }
}

// The expected text for writeMonsterData with the same client and level. Fields that a version
// does not send are listed with 0, while the blocks of higher levels are left out altogether.
std::string monsterDataEvent(uint16_t client, uint8_t level)
{
    const bool animus = client >= 1340;
    const bool ended = client >= 1530 && level == 0;
    Fields fields = {
        {"id", "42"}, {"class", "Birds"}, {"currentLevel", std::to_string(level)},
        {"AnimusMasteryBonus", animus ? "7" : "0"}, {"AnimusMasteryPoints", animus ? "8" : "0"},
        {"killCounter", "500"}, {"thirdDifficulty", "25"}, {"secondUnlock", "250"},
        {"lastProgressKillCount", "500"}, {"difficulty", "2"}, {"ocorrence", ended ? "0" : "3"},
        {"loot", ended ? "{}"
                       : array({keyed({{"itemId", "100"}, {"diffculty", "1"}, {"specialEvent", "0"},
                                       {"name", "axe"}, {"amount", "2"}}),
                                keyed({{"itemId", "0"}, {"diffculty", "4"}, {"specialEvent", "1"}, {"name", ""},
                                       {"amount", "0"}})})},
    };
    // Below level 2 these keys are absent from the table and not 0, which is why they are appended
    // instead of standing in the list above.
    if (level > 1) {
        for (auto& field : Fields{{"charmValue", "15"}, {"attackMode", "1"}, {"maxHealth", "-1"},
                                  {"experience", "300"}, {"speed", "200"}, {"armor", "10"}, {"mitigation", "1.5"}})
            fields.push_back(field);
    }
    if (level > 2) {
        fields.push_back({"combat", "{1=9,3=6}"});
        fields.push_back({"location", level == 3 ? "" : "north"});
    }
    return "onUpdateBestiaryMonsterData(" + keyed(fields) + ")";
}

// The slot count inside a charm is expected to be 0 in every row, even where the outer table has
// 4. The tier is not sent before 1410: the rows at 1409 expect 1 for an unlocked charm and 0 for a
// locked one.
std::string charm(const char* id, const char* name, const char* description, const char* price, bool unlocked,
                  bool assigned, const char* race, const char* cost, const char* tier)
{
    return keyed({{"id", id}, {"name", name}, {"description", description}, {"unlockPrice", price},
                  {"unlocked", unlocked ? "true" : "false"}, {"asignedStatus", assigned ? "true" : "false"},
                  {"raceId", race}, {"removeRuneCost", cost}, {"availableCharmSlots", "0"}, {"tier", tier}});
}

// The text of what writeSlotEntry writes. Its two u32 values 0xFFFFFFFF and 0xFFFFFFFE come back
// signed, as -1 and -2.
std::string slotEntry()
{
    return keyed({{"bossRace", "3"}, {"killCount", "-1"}, {"lootBonus", "250"}, {"killBonus", "25"},
                  {"bossRaceRepeat", "1"}, {"removePrice", "-2"}, {"inactive", "0"}});
}

void writeSlotEntry(WireWriter& w) { w.u8(3).u32(0xFFFFFFFF).u16(250).u8(25).u8(1).u32(0xFFFFFFFE).u8(0); }

std::vector<MessageCase> cases()
{
    std::vector<MessageCase> all = {
        // ---- races ----
        {"0xD5: the race counts from 0", 1290, {},
         [](WireWriter& w) { w.u8(0xD5).u16(2).string("Amphibic").u16(10).u16(3).string("Birds").u16(5).u16(5); },
         {"onParseBestiaryRaces({" +
          keyed({{"race", "0"}, {"bestClass", "Amphibic"}, {"count", "10"}, {"unlockedCount", "3"}}) + "," +
          keyed({{"race", "1"}, {"bestClass", "Birds"}, {"count", "5"}, {"unlockedCount", "5"}}) + "})"}},
        {"0xD5: none", 1290, {}, [](WireWriter& w) { w.u8(0xD5).u16(0); }, {"onParseBestiaryRaces({})"}},
    };

    // ---- race overview: the occurrence only from level 1, the animus mastery from 1340, the dropped bytes
    // from 1530 ----
    const auto overview = [](uint16_t client) {
        // The client is captured by value because the writer runs long after the loop that made it
        // has moved on.
        return [client](WireWriter& w) {
            w.u8(0xD6).string("Birds").u16(2);
            // Level 0 has no occurrence byte and level 1 has one, so the two entries differ in
            // length: 3 and 4 bytes at 1339, 6 and 8 at 1530. A reader that assumes one size loses
            // its place in the second entry or after it.
            for (const uint8_t level : {0, 1}) {
                w.u16(static_cast<uint16_t>(10 + level));
                if (client >= 1530)
                    w.u8(0xEE);
                w.u8(level);
                if (level != 0) {
                    w.u8(4);
                    if (client >= 1530)
                        w.u8(0xEE);
                }
                if (client >= 1340)
                    w.u16(static_cast<uint16_t>(300 + level));
            }
            if (client >= 1340)
                w.u16(900);
        };
    };
    // Both sides of the two edges. At 1339 neither the bonuses 300 and 301 nor the closing 900 are
    // sent, and the event must show 0 for all three.
    for (const uint16_t client : {1339, 1340, 1529, 1530}) {
        const bool animus = client >= 1340;
        all.push_back(
            {"0xD6 levels 0 and 1", client, {}, overview(client),
             {"onParseBestiaryOverview(Birds,{" +
              keyed({{"id", "10"}, {"currentLevel", "0"}, {"occurrence", "0"},
                     {"creatureAnimusMasteryBonus", animus ? "300" : "0"}}) +
              "," +
              keyed({{"id", "11"}, {"currentLevel", "1"}, {"occurrence", "4"},
                     {"creatureAnimusMasteryBonus", animus ? "301" : "0"}}) +
              "}," + (animus ? "900" : "0") + ")"}});
    }

    // ---- one monster's data: levels 0 to 4 on each side of the version edges ----
    constexpr const char* kLevelNames[] = {"0xD7 level 0", "0xD7 level 1", "0xD7 level 2", "0xD7 level 3",
                                           "0xD7 level 4"};
    // 1339 and 1409 lie on either side of the animus fields, 1409 and 1410 of the charm flag, 1529
    // and 1530 of the early end at level 0. With five levels each this makes 25 rows.
    for (const uint16_t client : {1339, 1409, 1410, 1529, 1530}) {
        for (uint8_t level = 0; level <= 4; ++level)
            all.push_back({kLevelNames[level], client, {},
                           [client, level](WireWriter& w) { writeMonsterData(w, client, level); },
                           {monsterDataEvent(client, level)}});
    }

    // ---- charms ----
    all.push_back(
        {"0xD8 at 1409: unlocked not assigned, assigned, locked", 1409, {},
         [](WireWriter& w) {
             // A u32 of points and three charms. Only the assigned one, Dodge, has a race and a
             // cost after its flags. The locked Zap still has a byte in the place of the assigned
             // flag, and its 0xEE must not count as assigned.
             w.u8(0xD8).u32(1234).u8(3);
             w.u8(1).string("Wound").string("cuts").u8(0xEE).u16(500).u8(1).u8(0);
             w.u8(2).string("Dodge").string("evades").u8(0).u16(600).u8(1).u8(1).u16(77).u32(0xFFFFFFFF);
             w.u8(3).string("Zap").string("bolts").u8(0).u16(700).u8(0).u8(0xEE);
             w.u8(0xEE).u16(2).u16(10).u16(11);
         },
         {"onUpdateBestiaryCharmsData(" +
          keyed({{"points", "1234"}, {"resetAllCharmsCost", "0"}, {"availableCharmSlots", "0"},
                 {"charms", array({charm("1", "Wound", "cuts", "500", true, false, "0", "0", "1"),
                                   charm("2", "Dodge", "evades", "600", true, true, "77", "-1", "1"),
                                   charm("3", "Zap", "bolts", "700", false, false, "0", "0", "0")})},
                 {"finishedMonsters", "{10,11}"}}) +
          ")"}});
    all.push_back(
        {"0xD8 at 1410: the cost whole, finished entries of four bytes", 1410, {},
         [](WireWriter& w) {
             // The cost 2^32 + 5 has to arrive as 4294967301; kept in 32 bits it would be 5.
             // Charms now have only an id, a tier and the assigned flag, so name, description and
             // price are expected empty or 0. Of the finished entry 0x00050010 only the low 16
             // bits count, which gives 16.
             w.u8(0xD8).u64((1ull << 32) + 5).u8(2);
             w.u8(1).u8(2).u8(1).u16(77).u32(900);
             w.u8(2).u8(0).u8(0);
             w.u8(4).u16(2).u32(0x00050010).u32(20);
         },
         {"onUpdateBestiaryCharmsData(" +
          keyed({{"points", "0"}, {"resetAllCharmsCost", "4294967301"}, {"availableCharmSlots", "4"},
                 {"charms", array({charm("1", "", "", "0", true, true, "77", "900", "2"),
                                   charm("2", "", "", "0", false, false, "0", "0", "0")})},
                 {"finishedMonsters", "{16,20}"}}) +
          ")"}});

    // ---- boss list and tracker: the tracker flags from 1320 ----
    for (const uint16_t client : {1319, 1320}) {
        const bool flags = client >= 1320;
        all.push_back({"0x73", client, {},
                       [flags](WireWriter& w) {
                           // The race id 0xFFFFFFFF is expected as -1 here, but as 4294967295 in
                           // the tracker message 0xB9 below.
                           w.u8(0x73).u16(1).u32(0xFFFFFFFF).u8(2).u32(40).u8(0xEE);
                           if (flags)
                               w.u8(1);
                       },
                       {"onParseSendBosstiary({" +
                        keyed({{"raceId", "-1"}, {"category", "2"}, {"kills", "40"},
                               {"isTrackerActived", flags ? "1" : "0"}}) +
                        "})"}});
        all.push_back({"0xB9", client, {},
                       [flags](WireWriter& w) {
                           w.u8(0xB9);
                           if (flags)
                               w.u8(2);
                           w.u8(2).u16(1).u32(0xFFFFFFFF).u16(3).u16(4).u16(5).u8(6);
                           w.u16(7).u32(8).u16(9).u16(10).u16(11).u8(12);
                       },
                       {std::string("onParseCyclopediaTracker(") + (flags ? "2" : "0") +
                        ",{{1,4294967295,3,4,5,6},{7,8,9,10,11,12}})"}});
    }

    // ---- boss slots ----
    all.push_back({"0x62: locked, unlocked with boss 0, full; nothing unlocked", 1320, {},
                   [](WireWriter& w) {
                       // A slot's entry follows only if the slot is unlocked and its boss id is
                       // not 0. So the locked slot with id 5 and the unlocked one with id 0 have
                       // none, and their data keys are missing from the event.
                       w.u8(0x62).u32(0xFFFFFFFF).u32(100).u16(5).u16(6);
                       w.u8(0).u32(5);
                       w.u8(1).u32(0);
                       w.u8(1).u32(9);
                       writeSlotEntry(w);
                       w.u8(0);
                   },
                   {"onParseBosstiarySlots(" +
                    keyed({{"playerPoints", "-1"}, {"totalPointsNextBonus", "100"}, {"currentBonus", "5"},
                           {"nextBonus", "6"}, {"isSlotOneUnlocked", "false"}, {"bossIdSlotOne", "5"},
                           {"isSlotTwoUnlocked", "true"}, {"bossIdSlotTwo", "0"}, {"isTodaySlotUnlocked", "true"},
                           {"boostedBossId", "9"}, {"todaySlotData", slotEntry()}, {"bossesUnlocked", "false"},
                           {"bossesUnlockedData", "{}"}}) +
                    ")"}});
    all.push_back({"0x62: two full slots, bosses unlocked", 1320, {},
                   [](WireWriter& w) {
                       w.u8(0x62).u32(1).u32(2).u16(3).u16(4);
                       // An id that reads as -1 is still a boss, so its entry follows: the test is
                       // for not 0, not for above 0.
                       w.u8(1).u32(0xFFFFFFFF);
                       writeSlotEntry(w);
                       // An unlocked byte of 2 counts as true, just like 1.
                       w.u8(2).u32(8);
                       writeSlotEntry(w);
                       w.u8(0).u32(0);
                       w.u8(1).u16(2).u32(0xFFFFFFFF).u8(1).u32(12).u8(2);
                   },
                   {"onParseBosstiarySlots(" +
                    keyed({{"playerPoints", "1"}, {"totalPointsNextBonus", "2"}, {"currentBonus", "3"},
                           {"nextBonus", "4"}, {"isSlotOneUnlocked", "true"}, {"bossIdSlotOne", "-1"},
                           {"slotOneData", slotEntry()}, {"isSlotTwoUnlocked", "true"}, {"bossIdSlotTwo", "8"},
                           {"slotTwoData", slotEntry()}, {"isTodaySlotUnlocked", "false"}, {"boostedBossId", "0"},
                           {"bossesUnlocked", "true"},
                           {"bossesUnlockedData", array({keyed({{"bossId", "-1"}, {"bossRace", "1"}}),
                                                         keyed({{"bossId", "12"}, {"bossRace", "2"}})})}}) +
                    ")"}});

    // ---- the dropped block and the cooldowns ----
    all.push_back({"0x61: 36 bytes, nothing raised", 1320, {}, [](WireWriter& w) { w.u8(0x61).zeros(36); }, {}});
    // As with the charm cost, the time 2^32 + 5 shows that all 64 bits reach Lua. The second entry
    // pairs the id -1 with a cooldown of 0.
    all.push_back({"0xBD: the cooldown whole", 1320, {},
                   [](WireWriter& w) { w.u8(0xBD).u16(2).u32(7).u64((1ull << 32) + 5).u32(0xFFFFFFFF).u64(0); },
                   {"onBossCooldown({" + keyed({{"bossRaceId", "7"}, {"cooldownTime", "4294967301"}}) + "," +
                    keyed({{"bossRaceId", "-1"}, {"cooldownTime", "0"}}) + "})"}});
    return all;
}
} // namespace

TEST_F(BestiaryMessagesTest, MessagesReadEveryByteAndRaiseTheirEvents) { expectEveryCase(withSentinel(cases())); }

TEST_F(BestiaryMessagesTest, EveryMessageCutAtEveryByteIsAParseErrorAndTheNextReadsNormally)
{
    for (const MessageCase& c : cases()) {
        // Each cut appends the whole message to the log, which each check reads: a fresh log per case.
        std::filesystem::remove("packet.log");
        expectEveryCutFails({c});
    }
}

TEST_F(BestiaryMessagesTest, TheRaceCounterWrapsPast255)
{
    const ProtocolGamePtr protocol = attachEndpointAt(1290, {});
    // Replaces the recorder with a short summary, since 300 whole tables would bury the four
    // values that matter. Lua counts from 1, so races[256] holds 255, races[257] is back at 0 and
    // races[300] holds 299 - 256 = 43.
    run("g_game.onParseBestiaryRaces = function(races) "
        "  events[#events + 1] = #races .. ':' .. races[1].race .. ',' .. races[256].race .. ',' .. "
        "races[257].race .. ',' .. races[300].race end");
    WireWriter w;
    w.u8(0xD5).u16(300);
    for (int i = 0; i < 300; ++i)
        w.string("c").u16(1).u16(0);
    EXPECT_EQ(dispatch(protocol, w), 0);
    EXPECT_EQ(events(), std::vector<std::string>{"300:0,255,0,43"});
}

namespace {

// Every message of the family in the form of the session's client version, each raising one event;
// the dropped block rides in front of the races.
std::vector<Bytes> bestiarySeedMessages()
{
    const uint16_t client = g_game.getClientVersion();
    std::vector<Bytes> messages;
    messages.push_back(WireWriter().u8(0x0F));
    // On its own 0x61 would raise nothing; with 0xD5 behind it the message still raises its one
    // event, and only if all 36 bytes were skipped.
    messages.push_back(WireWriter().u8(0x61).zeros(36).u8(0xD5).u16(1).string("Birds").u16(5).u16(2));
    WireWriter overview;
    overview.u8(0xD6).string("Birds").u16(2);
    // Levels 0 and 2 take both branches, without and with the occurrence byte.
    for (const uint8_t level : {0, 2}) {
        overview.u16(10);
        if (client >= 1530)
            overview.u8(0);
        overview.u8(level);
        if (level != 0) {
            overview.u8(1);
            if (client >= 1530)
                overview.u8(0);
        }
        if (client >= 1340)
            overview.u16(3);
    }
    if (client >= 1340)
        overview.u16(4);
    messages.push_back(overview);
    // The shortest and the longest form: level 4 has every block its version knows, and level 0
    // takes the early end at 1530.
    for (const uint8_t level : {0, 4}) {
        WireWriter monster;
        writeMonsterData(monster, client, level);
        messages.push_back(monster);
    }
    WireWriter charms;
    // Both forms hold an assigned and an unassigned charm; the older one adds a locked charm,
    // whose second flag byte is dropped.
    if (client >= 1410) {
        charms.u8(0xD8).u64(1000).u8(2).u8(1).u8(1).u8(1).u16(7).u32(50).u8(2).u8(0).u8(0).u8(3).u16(1).u32(9);
    } else {
        charms.u8(0xD8).u32(10).u8(3);
        charms.u8(1).string("Wound").string("cuts").u8(0).u16(500).u8(1).u8(0);
        charms.u8(2).string("Dodge").string("evades").u8(0).u16(600).u8(1).u8(1).u16(77).u32(5);
        charms.u8(3).string("Zap").string("bolts").u8(0).u16(700).u8(0).u8(0);
        charms.u8(0).u16(1).u16(9);
    }
    messages.push_back(charms);
    WireWriter bosses;
    bosses.u8(0x73).u16(2);
    for (int i = 0; i < 2; ++i) {
        bosses.u32(5).u8(1).u32(3).u8(0);
        if (client >= 1320)
            bosses.u8(1);
    }
    messages.push_back(bosses);
    WireWriter slots;
    // The first slot has a boss and so an entry, the second is unlocked but empty, today's is
    // locked, and one unlocked boss closes the message. The form is the same for every version.
    slots.u8(0x62).u32(1).u32(2).u16(3).u16(4).u8(1).u32(5);
    writeSlotEntry(slots);
    slots.u8(1).u32(0).u8(0).u32(0).u8(1).u16(1).u32(6).u8(1);
    messages.push_back(slots);
    messages.push_back(WireWriter().u8(0xBD).u16(1).u32(7).u64(100));
    WireWriter tracker;
    tracker.u8(0xB9);
    if (client >= 1320)
        tracker.u8(1);
    tracker.u8(1).u16(1).u32(2).u16(3).u16(4).u16(5).u8(6);
    messages.push_back(tracker);
    return messages;
}

} // namespace

TEST_F(BestiaryMessagesTest, FuzzSeedsReachEveryMessageOfEveryBand)
{
    const std::vector<uint8_t> plain = {Vsk::GameEnterGameOnlyOnEnter};
    // One seed for each band between the edges 1320, 1340, 1410 and 1530, at which fields are
    // added or dropped. The messages follow the session's version, so the same builder serves all
    // five.
    expectSeed("bestiary1100", 2, 1100, plain, bestiarySeedMessages);
    expectSeed("bestiary1320", 18, 1320, plain, bestiarySeedMessages);
    expectSeed("bestiary1340", 19, 1340, plain, bestiarySeedMessages);
    expectSeed("bestiary1410", 20, 1410, plain, bestiarySeedMessages);
    expectSeed("bestiary1530", 9, 1530, plain, bestiarySeedMessages);
}
