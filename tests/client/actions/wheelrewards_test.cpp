// Bestiary, charm, cyclopedia, bosstiary, tracker, reward, wheel and weapon proficiency actions as
// the scripted game server receives them: one golden message per action and per edge, written by
// hand; the lists too long for their count refused with one error line; every case also with the
// gate closed, where nothing at all may happen.
#include <gtest/gtest.h>

#include "actioncase.h"
#include "support/logmark.h"

using namespace actiontest;

namespace {

using WheelRewardActionsTest = ActionCaseTest;

// Marks an unfilled gem slot. The writer sends a lone byte 0 for it, while 0 itself counts as a
// gem: the arguments 5, kNoGem, 0, 0x1234 come out as 1 and 5, then 0, then 1 and 0, then 1 and
// 0x1234.
constexpr uint16_t kNoGem = 0xFFFF;

// Gives the numbers 1 to count. Zero is left out on purpose of the wheel cases, where a zero on
// the wire has to mean a padded slot and not a value that was sent.
std::vector<uint16_t> sequence(size_t count)
{
    std::vector<uint16_t> values(count);
    for (size_t i = 0; i < count; ++i)
        values[i] = static_cast<uint16_t>(i + 1);
    return values;
}

// Appends 36 two-byte slots whatever the count: slots(w, 3) adds 1, 2, 3 and then 33 zeros, 72
// bytes in all. The writer comes in by value and is returned, so a row can go on chaining the gem
// bytes after the call.
WireWriter slots(WireWriter w, size_t count)
{
    for (size_t i = 0; i < 36; ++i)
        w.u16(i < count ? static_cast<uint16_t>(i + 1) : 0);
    return w;
}

// The unpadded counterpart of slots: exactly count numbers and no length in front. The caller
// writes the count byte itself first, as the capped quest log row does with 255.
WireWriter ids(WireWriter w, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        w.u16(static_cast<uint16_t>(i + 1));
    return w;
}

} // namespace

// Runs once for each row of kWheelRewardCases; a row carries its own protocol version, which is
// how 1409 and 1410 can be compared side by side.
TEST_P(WheelRewardActionsTest, SendsTheGoldenMessage)
{
    expectTheGoldenMessage(GetParam());
}

TEST_P(WheelRewardActionsTest, SendsNothingWithTheGateClosed)
{
    expectNothingWithTheGateClosed(GetParam());
}

// The actions are lambdas, so g_game is used only when a test runs, while the expected bytes are
// built as the array is initialised. Arguments that a kind must drop still get values, so one that
// leaks onto the wire fails the row: character info kinds 3 and 4 append 5 and 6, kinds 0 and 5 do
// not. The value 300 is 0x012C, which shows the width: gem kinds 0 and 3 send both bytes, kinds 1,
// 4 and 5 only 0x2C.
const ActionCase kWheelRewardCases[] = {
    // ---- bestiary, charms and cyclopedia ----
    {"RequestBestiary", 1332, {}, [] { g_game.requestBestiary(); }, WireWriter().u8(0xE1)},
    {"BestiaryOverviewByName", 1332, {}, [] { g_game.requestBestiaryOverview("Rats", false, {1, 2}); },
     WireWriter().u8(0xE2).u8(0).string("Rats")},
    {"BestiaryOverviewByList", 1332, {}, [] { g_game.requestBestiaryOverview("Rats", true, {7, 0x1234}); },
     WireWriter().u8(0xE2).u8(1).u16(2).u16(7).u16(0x1234)},
    {"BestiaryOverviewEmptyList", 1332, {}, [] { g_game.requestBestiaryOverview("", true, {}); },
     WireWriter().u8(0xE2).u8(1).u16(0)},
    {"BestiarySearch", 1332, {}, [] { g_game.requestBestiarySearch(300); }, WireWriter().u8(0xE3).u16(300)},
    {"BuyCharmRune", 1332, {}, [] { g_game.BuyCharmRune(4, 1, 0x1234); },
     WireWriter().u8(0xE4).u8(4).u8(1).u16(0x1234)},
    {"CharacterInfoPlain", 1332, {}, [] { g_game.requestCharacterInfo(0x01020304, 0, 5, 6); },
     WireWriter().u8(0xE5).u32(0x01020304).u8(0)},
    {"CharacterInfoThree", 1332, {}, [] { g_game.requestCharacterInfo(9, 3, 5, 6); },
     WireWriter().u8(0xE5).u32(9).u8(3).u16(5).u16(6)},
    {"CharacterInfoFour", 1332, {}, [] { g_game.requestCharacterInfo(9, 4, 5, 6); },
     WireWriter().u8(0xE5).u32(9).u8(4).u16(5).u16(6)},
    {"CharacterInfoFive", 1332, {}, [] { g_game.requestCharacterInfo(9, 5, 5, 6); },
     WireWriter().u8(0xE5).u32(9).u8(5)},
    {"HouseAuctionText", 1332, {}, [] { g_game.sendCyclopediaHouseAuction(0, 1, 2, 3, "Venore"); },
     WireWriter().u8(0xAD).u8(0).string("Venore")},
    {"HouseAuctionBid", 1332, {}, [] { g_game.sendCyclopediaHouseAuction(1, 1, 2, 12'884'901'888ull, "x"); },
     WireWriter().u8(0xAD).u8(1).u32(1).u64(12'884'901'888ull)},
    {"HouseAuctionBothNumbers", 1332, {}, [] { g_game.sendCyclopediaHouseAuction(2, 1, 2, 3, "x"); },
     WireWriter().u8(0xAD).u8(2).u32(1).u32(2)},
    {"HouseAuctionTransfer", 1332, {}, [] { g_game.sendCyclopediaHouseAuction(3, 1, 2, 3, "Ann"); },
     WireWriter().u8(0xAD).u8(3).u32(1).u32(2).string("Ann").u64(3)},
    {"HouseAuctionFour", 1332, {}, [] { g_game.sendCyclopediaHouseAuction(4, 1, 2, 3, "x"); },
     WireWriter().u8(0xAD).u8(4).u32(1)},
    {"HouseAuctionSeven", 1332, {}, [] { g_game.sendCyclopediaHouseAuction(7, 1, 2, 3, "x"); },
     WireWriter().u8(0xAD).u8(7).u32(1)},
    {"HouseAuctionEight", 1332, {}, [] { g_game.sendCyclopediaHouseAuction(8, 1, 2, 3, "x"); },
     WireWriter().u8(0xAD).u8(8)},
    {"HouseAuctionNine", 1332, {}, [] { g_game.sendCyclopediaHouseAuction(9, 1, 2, 3, "x"); },
     WireWriter().u8(0xAD).u8(9)},
    {"BosstiaryInfo", 1332, {}, [] { g_game.requestBosstiaryInfo(); }, WireWriter().u8(0xAE)},
    {"BossSlotInfo", 1332, {}, [] { g_game.requestBossSlootInfo(); }, WireWriter().u8(0xAF)},
    {"BossSlotAction", 1332, {}, [] { g_game.requestBossSlotAction(2, 0x01020304); },
     WireWriter().u8(0xB0).u8(2).u32(0x01020304)},
    {"TrackerBestiary", 1332, {}, [] { g_game.sendStatusTrackerBestiary(300, true); },
     WireWriter().u8(0x2A).u16(300).u8(1)},
    {"TrackerBestiaryOff", 1332, {}, [] { g_game.sendStatusTrackerBestiary(300, false); },
     WireWriter().u8(0x2A).u16(300).u8(0)},

    // ---- rewards and trackers ----
    {"OpenRewardWall", 1332, {}, [] { g_game.sendOpenRewardWall(); }, WireWriter().u8(0xD8)},
    {"OpenRewardHistory", 1332, {}, [] { g_game.requestOpenRewardHistory(); }, WireWriter().u8(0xD9)},
    {"RewardDailyAscendingKeys", 1332, {}, [] { g_game.requestGetRewardDaily(1, {{300, 2}, {5, 1}, {70, 9}}); },
     WireWriter().u8(0xDA).u8(1).u8(3).u16(5).u8(1).u16(70).u8(9).u16(300).u8(2)},
    {"RewardDailyEmpty", 1332, {}, [] { g_game.requestGetRewardDaily(0, {}); }, WireWriter().u8(0xDA).u8(0).u8(0)},
    {"RewardDaily255", 1332, {},
     [] {
         // The map orders its keys, which is why the three-entry row above expects 5, 70, 300
         // although it lists 300 first. Here 255 entries are the most a count byte can state.
         std::map<uint16_t, uint8_t> entries;
         // The counter has to be wider than a byte: a uint8_t would go from 255 back to 0 and the
         // loop would not end.
         for (uint16_t key = 1; key <= 255; ++key)
             entries[key] = 1;
         g_game.requestGetRewardDaily(0, entries);
     },
     [] {
         // This lambda is called on the spot, so the row holds finished bytes: three in front and
         // 255 entries of three each, 768 in all.
         WireWriter w;
         w.u8(0xDA).u8(0).u8(255);
         for (uint16_t key = 1; key <= 255; ++key)
             w.u16(key).u8(1);
         return w;
     }()},
    {"QuestLogAt1409", 1409, {}, [] { g_game.sendRequestTrackerQuestLog({7, 8}, true, false, 3); },
     WireWriter().u8(0xD0).u8(2).u16(7).u16(8)},
    {"QuestLogAt1410", 1410, {}, [] { g_game.sendRequestTrackerQuestLog({7, 8}, true, false, 3); },
     WireWriter().u8(0xD0).u8(2).u16(7).u16(8).u8(1).u8(0).u8(3)},
    {"QuestLogCappedAt255", 1410, {}, [] { g_game.sendRequestTrackerQuestLog(sequence(300), false, true, 0); },
     ids(WireWriter().u8(0xD0).u8(255), 255).u8(0).u8(1).u8(0)},

    // ---- the wheel ----
    {"OpenWheel", 1332, {}, [] { g_game.openWheel(0x01020304); }, WireWriter().u8(0x61).u32(0x01020304)},
    {"WheelPointsEmpty", 1332, {}, [] { g_game.sendApplyWheelPoints({}, kNoGem, kNoGem, kNoGem, kNoGem); },
     WireWriter().u8(0x62).zeros(77)},
    {"WheelPointsFortyOnlyThirtySixGo", 1332, {},
     [] { g_game.sendApplyWheelPoints(sequence(40), kNoGem, kNoGem, kNoGem, kNoGem); },
     slots(WireWriter().u8(0x62), 36).zeros(5)},
    {"WheelPointsShortWithGems", 1332, {}, [] { g_game.sendApplyWheelPoints(sequence(3), 5, kNoGem, 0, 0x1234); },
     slots(WireWriter().u8(0x62), 3).u8(1).u16(5).u8(0).u8(1).u16(0).u8(1).u16(0x1234).u8(0)},
    {"GemActionZero", 1332, {}, [] { g_game.gemAction(0, 300, 2); }, WireWriter().u8(0xE7).u8(0).u16(300)},
    {"GemActionOneLowByte", 1332, {}, [] { g_game.gemAction(1, 300, 2); }, WireWriter().u8(0xE7).u8(1).u8(0x2C)},
    {"GemActionTwo", 1332, {}, [] { g_game.gemAction(2, 300, 2); }, WireWriter().u8(0xE7).u8(2).u8(0x2C).u8(0x01)},
    {"GemActionThree", 1332, {}, [] { g_game.gemAction(3, 300, 2); }, WireWriter().u8(0xE7).u8(3).u16(300)},
    {"GemActionFourWithPosition", 1332, {}, [] { g_game.gemAction(4, 300, 2); },
     WireWriter().u8(0xE7).u8(4).u8(0x2C).u8(2)},
    {"GemActionFiveLowByte", 1332, {}, [] { g_game.gemAction(5, 300, 2); }, WireWriter().u8(0xE7).u8(5).u8(0x2C)},

    // ---- weapon proficiency ----
    {"ProficiencyActionZero", 1332, {}, [] { g_game.sendWeaponProficiencyAction(0, 300); },
     WireWriter().u8(0xB3).u8(0).u16(300)},
    {"ProficiencyActionOne", 1332, {}, [] { g_game.sendWeaponProficiencyAction(1, 300); },
     WireWriter().u8(0xB3).u8(1)},
    {"ProficiencyActionTwo", 1332, {}, [] { g_game.sendWeaponProficiencyAction(2, 300); },
     WireWriter().u8(0xB3).u8(2).u16(300)},
    {"ProficiencyActionThree", 1332, {}, [] { g_game.sendWeaponProficiencyAction(3, 300); },
     WireWriter().u8(0xB3).u8(3)},
    {"ProficiencyApplyShorterList", 1332, {}, [] { g_game.sendWeaponProficiencyApply(3031, {1, 2}, {3, 4, 5}); },
     WireWriter().u8(0xB3).u8(3).u16(3031).u8(2).u8(1).u8(3).u8(2).u8(4)},
    {"ProficiencyApplyEmpty", 1332, {}, [] { g_game.sendWeaponProficiencyApply(3031, {}, {3}); },
     WireWriter().u8(0xB3).u8(3).u16(3031).u8(0)},
};
// Each row yields two tests, one per TEST_P above. The row names become part of the test names, so
// they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(WheelRewards, WheelRewardActionsTest, ::testing::ValuesIn(kWheelRewardCases),
                         actionCaseName);

namespace {

// A list too long for its count: nothing reaches the server and one error line says why.
struct RefusedCase
{
    const char* name;
    // Called inside the test body, once the session is online; building the table sends nothing.
    std::function<void()> action;
    // The text LogMark looks for among the error lines. It quotes the refused count, so it has to
    // change along with the action's list size.
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefusedCase. Without it a failing test would print the struct as raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// Names the tests after their rows; by default GoogleTest would number them 0, 1, 2.
std::string refusedCaseName(const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; }

// Adds the parameter to the plain online fixture, since these rows need neither a version nor an
// expected message.
class RefusedListsTest : public OnlineSessionTest, public ::testing::WithParamInterface<RefusedCase>
{};

} // namespace

TEST_P(RefusedListsTest, SendsNothingAndLogsOneError)
{
    const RefusedCase& c = GetParam();
    goOnline(1410);
    // Set after going online, so that the count below concerns the action alone.
    LogMark mark;
    c.action();
    EXPECT_EQ(mark.count(Fw::LogError, c.text), 1);
    // The line above finds the right error; this one rules out a second line of any level.
    EXPECT_EQ(mark.entries().size(), 1u);
    // A refused list goes out neither whole nor shortened, unlike the quest log, which is cut to
    // 255 ids and sent.
    EXPECT_EQ(finishAfterStart(), std::vector<Bytes>{});
}

// The gate comes before the length check: with it closed, even an oversized list must not produce
// its error line.
TEST_P(RefusedListsTest, SendsAndLogsNothingWithTheGateClosed)
{
    const RefusedCase& c = GetParam();
    goOnline(1410);
    expectNothingWhileDead(c.action);
}

// Each list is one past what its count field holds. Cut to the field's width, 256 and 65536 would
// both be announced as 0. The proficiency row pairs 256 perks with 300 values, and the shorter
// list sets the count, hence 256 in its text.
const RefusedCase kRefusedCases[] = {
    {"RewardDaily256Entries",
     [] {
         std::map<uint16_t, uint8_t> entries;
         // Keys 0 to 255 make 256 distinct entries; repeated keys would merge in the map and fall
         // short of the limit.
         for (uint16_t key = 0; key < 256; ++key)
             entries[key] = 1;
         g_game.requestGetRewardDaily(0, entries);
     },
     "unable to collect the daily reward: 256 entries, at most 255 fit"},
    {"ProficiencyApply256Pairs",
     [] { g_game.sendWeaponProficiencyApply(3031, std::vector<uint8_t>(256, 1), std::vector<uint8_t>(300, 2)); },
     "unable to apply the weapon proficiency: 256 perks, at most 255 fit"},
    {"BestiaryOverview65536Ids", [] { g_game.requestBestiaryOverview("", true, std::vector<uint16_t>(65536, 1)); },
     "unable to request the bestiary overview: 65536 race ids, at most 65535 fit"},
};
// The prefix may repeat the one above because the test suite differs; the full names stay
// distinct.
INSTANTIATE_TEST_SUITE_P(WheelRewards, RefusedListsTest, ::testing::ValuesIn(kRefusedCases), refusedCaseName);

// A long name list is not a list: the overview by name ignores the ids, however many.
using BestiaryOverviewTest = ActionCaseTest;

// A plain TEST_F may use the parameterised fixture as long as it does not call GetParam. The alias
// gives it a suite name of its own.
TEST_F(BestiaryOverviewTest, ByNameIgnoresAnyNumberOfIds)
{
    goOnline(1332);
    LogMark mark;
    // The same 65536 ids that the list form refuses. With the flag false they are neither counted
    // nor written, so no error may appear.
    g_game.requestBestiaryOverview("Rats", false, std::vector<uint16_t>(65536, 1));
    EXPECT_TRUE(mark.entries().empty());
    EXPECT_EQ(finishAfterStart(), std::vector<Bytes>{WireWriter().u8(0xE2).u8(0).string("Rats")});
}
