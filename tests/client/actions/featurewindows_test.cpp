// Prey, task board, soulseal, forge, exiva, imbuing, stash, highscore, bless and quick-loot actions
// as the scripted game server receives them: one golden message per action and per edge, written by
// hand; the refused kinds, zero values and lists with their log lines; every case also with the gate
// closed, where nothing at all may happen.
#include <gtest/gtest.h>

#include "actioncase.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/world/item.h"
#include "support/logmark.h"
#include "support/thingcatalogue.h"

using namespace actiontest;

namespace {

// Runs tables of g_game calls through two parameterised suites and compares what the scripted
// server recorded with bytes spelled out in the tables. FeatureWindowActionsTest takes the calls
// that send one message; LoggedActionsTest takes calls whose arguments are refused, mended or
// dropped, and checks the log as well. The rows hold lambdas, so a call runs only inside a test,
// after SetUp has filled the item types. Each row is used twice, with the gate open and with it
// closed. The last test goes below g_game and calls the protocol's task board sender directly.
constexpr uint16_t kItem = 105;
// Upper bound handed to fillThingTypes. kItem has to stay within it, because itemAt creates that
// id and the quick-loot rows expect it back in the message.
constexpr uint16_t kLastItem = 110;

// Adds an item catalogue to the session fixture, for the rows that create a real Item. It is a
// suite of its own, and googletest does not hand a base fixture's TEST_P bodies down to a derived
// suite, so both bodies are stated again below.
class FeatureWindowActionsTest : public ActionCaseTest
{
protected:
    void SetUp() override
    {
        ActionCaseTest::SetUp();
        g_things.init();
        fillThingTypes(ThingCategoryItem, kLastItem);
    }

    // Undoes SetUp in reverse: the filled item list is emptied while the manager is still up, then
    // the manager ends, and the base fixture goes last.
    void TearDown() override
    {
        g_things.editThingTypes(ThingCategoryItem).clear();
        g_things.terminate();
        ActionCaseTest::TearDown();
    }
};

const Position kTile(100, 200, 7);

// Appends the five position bytes of kTile to a message begun by the caller. The numbers are
// repeated here instead of read from kTile, so both must change together. The writer calls chain
// on a reference, which a return would copy; std::move hands the parameter's buffer on instead.
WireWriter tile(WireWriter w) { return std::move(w.u16(100).u16(200).u8(7)); }

// The item is never placed on a map; it only carries the position and stack position set here.
// Call it from inside a row's lambda, since the item types exist only between SetUp and TearDown.
ItemPtr itemAt(const Position& position, uint8_t stackPos)
{
    ItemPtr item = Item::create(kItem);
    item->setPosition(position);
    item->setStackPos(stackPos);
    return item;
}

// The braces pick the vector's iterator-range constructor, because a pointer to const char* cannot
// become a string; each literal is converted on the way in.
std::vector<std::string> names(std::initializer_list<const char*> list) { return {list.begin(), list.end()}; }

// Fills only the first and third name lists, so every filled list is followed by an empty one and
// a list written in the wrong place shows up in the bytes.
void exiva(const std::vector<std::string>& first, const std::vector<std::string>& third)
{
    // Without this permission sendExivaOptions sends nothing, as the row ExivaOptionsNotAllowed
    // shows.
    g_game.setExivaOptions(true);
    // The six flags go out as 1, 0, 1, 0, 1, 1, then four lists, each led by a 16-bit count. With
    // all lists empty that leaves four zero counts, the zeros(8) of ExivaOptionsEmptyLists.
    g_game.sendExivaOptions(true, false, true, false, true, true, first, {}, third, {});
}

} // namespace

TEST_P(FeatureWindowActionsTest, SendsTheGoldenMessage)
{
    expectTheGoldenMessage(GetParam());
}

TEST_P(FeatureWindowActionsTest, SendsNothingWithTheGateClosed)
{
    expectNothingWithTheGateClosed(GetParam());
}

// Values too wide for their byte are treated in two ways. Prey values and the forge history page
// keep the low byte: 0x1234 goes out as 0x34, and page 258 (0x0102) as 2. Bounty and weekly values
// are clamped: 300 and 256 both become 0xFF. Difficulties count from one here and from zero on the
// wire, with a ceiling: 1 becomes 0, 2 becomes 1, 7 and 9 become 3. Versions appear in pairs where
// a layout changes: the imbuement flag is there at 1509 and gone at 1510.
const ActionCase kFeatureWindowCases[] = {
    // ---- prey and forge ----
    {"PreyActionWordValue", 1332, {}, [] { g_game.preyAction(1, 4, 500); }, WireWriter().u8(0xEB).u8(1).u8(4).u16(500)},
    {"PreyActionByteValueTwo", 1332, {}, [] { g_game.preyAction(2, 2, 0x1234); },
     WireWriter().u8(0xEB).u8(2).u8(2).u8(0x34)},
    {"PreyActionByteValueFive", 1332, {}, [] { g_game.preyAction(0, 5, 7); }, WireWriter().u8(0xEB).u8(0).u8(5).u8(7)},
    {"PreyActionWithoutValue", 1332, {}, [] { g_game.preyAction(1, 3, 500); }, WireWriter().u8(0xEB).u8(1).u8(3)},
    {"PreyRequest", 1332, {}, [] { g_game.preyRequest(); }, WireWriter().u8(0xED)},
    {"OpenPortableForgeIsThePreyRequest", 1332, {}, [] { g_game.openPortableForgeRequest(); }, WireWriter().u8(0xED)},
    {"ForgeFusion", 1332, {}, [] { g_game.forgeRequest(0, true, 0x0102, 3, 0x0405, false, true); },
     WireWriter().u8(0xBF).u8(0).u8(1).u16(0x0102).u8(3).u16(0x0405).u8(0).u8(1)},
    {"ForgeTransfer", 1332, {}, [] { g_game.forgeRequest(1, false, 7, 0, 8, true, false); },
     WireWriter().u8(0xBF).u8(1).u8(0).u16(7).u8(0).u16(8).u8(1).u8(0)},
    {"ForgeOtherActionAlone", 1332, {}, [] { g_game.forgeRequest(2, true, 7, 1, 8, true, true); },
     WireWriter().u8(0xBF).u8(2)},
    {"ForgeHistoryPageLowByte", 1332, {}, [] { g_game.sendForgeBrowseHistoryRequest(258); },
     WireWriter().u8(0xC0).u8(2)},
    {"SoulsealFight", 1332, {}, [] { g_game.soulsealFightAction(300); }, WireWriter().u8(0xBA).u16(300)},

    // ---- task board ----
    {"BountyReroll", 1332, {}, [] { g_game.bountyTaskAction(0, 9); }, WireWriter().u8(0x5F).u8(3)},
    {"BountyValueClamped", 1332, {}, [] { g_game.bountyTaskAction(1, 300); }, WireWriter().u8(0x5F).u8(5).u8(0xFF)},
    {"BountyValue", 1332, {}, [] { g_game.bountyTaskAction(1, 7); }, WireWriter().u8(0x5F).u8(5).u8(7)},
    {"BountyKindTwo", 1332, {}, [] { g_game.bountyTaskAction(2, 9); }, WireWriter().u8(0x5F).u8(6)},
    {"BountyDifficultyTwo", 1332, {}, [] { g_game.bountyTaskAction(3, 2); }, WireWriter().u8(0x5F).u8(2).u8(1)},
    {"BountyDifficultyAboveFour", 1332, {}, [] { g_game.bountyTaskAction(3, 9); }, WireWriter().u8(0x5F).u8(2).u8(3)},
    {"BountyKindFour", 1332, {}, [] { g_game.bountyTaskAction(4, 9); }, WireWriter().u8(0x5F).u8(0)},
    {"BountyKindFive", 1332, {}, [] { g_game.bountyTaskAction(5, 9); }, WireWriter().u8(0x5F).u8(4)},
    {"WeeklyDifficultySeven", 1332, {}, [] { g_game.weeklyTaskAction(0, 7); }, WireWriter().u8(0x5F).u8(9).u8(3)},
    {"WeeklyDifficultyOne", 1332, {}, [] { g_game.weeklyTaskAction(0, 1); }, WireWriter().u8(0x5F).u8(9).u8(0)},
    {"WeeklyValueClamped", 1332, {}, [] { g_game.weeklyTaskAction(1, 256); }, WireWriter().u8(0x5F).u8(8).u8(0xFF)},
    {"WeeklyKindTwo", 1332, {}, [] { g_game.weeklyTaskAction(2, 9); }, WireWriter().u8(0x5F).u8(1)},
    {"ShopRequest", 1332, {}, [] { g_game.taskHuntingShopRequest(); }, WireWriter().u8(0x5F).u8(10)},
    {"ShopPurchase", 1332, {}, [] { g_game.taskHuntingShopPurchase(4); }, WireWriter().u8(0x5F).u8(11).u8(4).u8(0)},
    {"TalismanFirstPath", 1332, {}, [] { g_game.bountyTalismanUpgrade(0); }, WireWriter().u8(0x5F).u8(7).u8(0)},
    {"TalismanLastPath", 1332, {}, [] { g_game.bountyTalismanUpgrade(3); }, WireWriter().u8(0x5F).u8(7).u8(3)},
    {"PreferredKindZero", 1332, {}, [] { g_game.bountyPreferredAction(0, 0, 0); }, WireWriter().u8(0x5F).u8(0)},
    {"PreferredKindOne", 1332, {}, [] { g_game.bountyPreferredAction(1, 0x1234, 0); },
     WireWriter().u8(0x5F).u8(12).u16(0x1234)},
    {"PreferredKindTwo", 1332, {}, [] { g_game.bountyPreferredAction(2, 10, 20); },
     WireWriter().u8(0x5F).u8(15).u16(10).u16(20)},
    {"PreferredKindThree", 1332, {}, [] { g_game.bountyPreferredAction(3, 10, 20); },
     WireWriter().u8(0x5F).u8(16).u16(10).u16(20)},
    {"PreferredKindFour", 1332, {}, [] { g_game.bountyPreferredAction(4, 5, 0); }, WireWriter().u8(0x5F).u8(13).u16(5)},
    {"PreferredKindFive", 1332, {}, [] { g_game.bountyPreferredAction(5, 6, 9); }, WireWriter().u8(0x5F).u8(14).u16(6)},

    // ---- exiva and imbuing ----
    {"ExivaOptions", 1332, {}, [] { exiva(names({"a"}), names({"bc", "d"})); },
     WireWriter().u8(0xCA).u8(1).u8(0).u8(1).u8(0).u8(1).u8(1).u16(1).string("a").u16(0).u16(2).string("bc").string(
         "d").u16(0)},
    {"ExivaOptionsEmptyLists", 1332, {}, [] { exiva({}, {}); },
     WireWriter().u8(0xCA).u8(1).u8(0).u8(1).u8(0).u8(1).u8(1).zeros(8)},
    {"ApplyImbuementWithFlagAt1509", 1509, {}, [] { g_game.applyImbuement(2, 0x01020304, true); },
     WireWriter().u8(0xD5).u8(2).u32(0x01020304).u8(1)},
    {"ApplyImbuementAt1510", 1510, {}, [] { g_game.applyImbuement(2, 0x01020304, true); },
     WireWriter().u8(0xD5).u8(2).u32(0x01020304)},
    {"ClearImbuement", 1332, {}, [] { g_game.clearImbuement(1); }, WireWriter().u8(0xD6).u8(1)},
    {"CloseImbuingWindow", 1332, {}, [] { g_game.closeImbuingWindow(); }, WireWriter().u8(0xD7)},
    {"SelectImbuementItem", 1332, {}, [] { g_game.selectImbuementItem(3031, kTile, 2); },
     tile(WireWriter().u8(0xB2).u8(1)).u16(3031).u8(2)},
    {"SelectImbuementScroll", 1332, {}, [] { g_game.selectImbuementScroll(); }, WireWriter().u8(0xB2).u8(2)},
    {"ImbuementDurations", 1332, {}, [] { g_game.imbuementDurations(true); }, WireWriter().u8(0x60).u8(1)},

    // ---- stash, highscore and bless ----
    {"StashWithdraw", 1332, {}, [] { g_game.stashWithdraw(3031, 70000, 1); },
     WireWriter().u8(0x28).u8(3).u16(3031).u32(70000).u8(1)},
    {"StashStowWithCount", 1332, {}, [] { g_game.stashStowItem(kTile, 3031, 70000, 2, 0); },
     tile(WireWriter().u8(0x28).u8(0)).u16(3031).u8(2).u32(70000)},
    {"StashStowWithoutCount", 1332, {}, [] { g_game.stashStowItem(kTile, 3031, 70000, 2, 1); },
     tile(WireWriter().u8(0x28).u8(1)).u16(3031).u8(2)},
    {"RequestHighscore", 1332, {}, [] { g_game.requestHighscore(1, 2, 0x01020304, "world", 3, 4, 0x0506, 7); },
     WireWriter().u8(0xB1).u8(1).u8(2).u32(0x01020304).string("world").u8(3).u8(4).u16(0x0506).u8(7)},
    {"RequestBless", 1332, {}, [] { g_game.requestBless(); }, WireWriter().u8(0xCF)},

    // ---- quick loot ----
    {"QuickLootAnItem", 1332, {}, [] { g_game.sendQuickLoot(1, itemAt(kTile, 3)); },
     tile(WireWriter().u8(0x8F).u8(1)).u16(kItem).u8(3)},
    {"QuickLootPositionOnly", 1332, {}, [] { g_game.sendQuickLoot(2, itemAt(kTile, 3)); },
     tile(WireWriter().u8(0x8F).u8(2))},
    {"QuickLootNilBeforeVariants", 1331, {}, [] { g_game.sendQuickLoot(1, nullptr); }, WireWriter().u8(0x8F).zeros(8)},
    // The invalid position goes out as 0, 0, 0; the stack position is still the item's own answer.
    {"QuickLootNowhere", 1332, {}, [] { g_game.sendQuickLoot(0, itemAt(Position(), 4)); },
     WireWriter().u8(0x8F).u8(0).zeros(5).u16(kItem).u8(255)},
    {"QuickLootFilter", 1332, {}, [] { g_game.requestQuickLootBlackWhiteList(1, 2, {100, 200}); },
     WireWriter().u8(0x91).u8(1).u16(2).u16(100).u16(200)},
    {"QuickLootFilterEmpty", 1332, {}, [] { g_game.requestQuickLootBlackWhiteList(0, 0, {}); },
     WireWriter().u8(0x91).u8(0).u16(0)},
    {"LootContainerActionZero", 1332, {}, [] { g_game.openContainerQuickLoot(0, 5, kTile, 3031, 1, true); },
     tile(WireWriter().u8(0x90).u8(0).u8(5)).u16(3031).u8(1)},
    {"LootContainerActionFour", 1332, {}, [] { g_game.openContainerQuickLoot(4, 5, kTile, 3031, 1, true); },
     tile(WireWriter().u8(0x90).u8(4).u8(5)).u16(3031).u8(1)},
    {"LootContainerActionThree", 1332, {}, [] { g_game.openContainerQuickLoot(3, 5, kTile, 3031, 1, true); },
     WireWriter().u8(0x90).u8(3).u8(1)},
    {"LootContainerActionOne", 1332, {}, [] { g_game.openContainerQuickLoot(1, 5, kTile, 3031, 1, true); },
     WireWriter().u8(0x90).u8(1).u8(5)},
    {"LootContainerActionTwo", 1332, {}, [] { g_game.openContainerQuickLoot(2, 6, kTile, 3031, 1, true); },
     WireWriter().u8(0x90).u8(2).u8(6)},
    {"LootContainerActionFive", 1332, {}, [] { g_game.openContainerQuickLoot(5, 7, kTile, 3031, 1, true); },
     WireWriter().u8(0x90).u8(5).u8(7)},
    {"LootContainerActionSix", 1332, {}, [] { g_game.openContainerQuickLoot(6, 8, kTile, 3031, 1, true); },
     WireWriter().u8(0x90).u8(6).u8(8)},
    {"LootContainerActionSeven", 1332, {}, [] { g_game.openContainerQuickLoot(7, 8, kTile, 3031, 1, true); },
     WireWriter().u8(0x90).u8(7)},
};
// The name function supplies the last part of each test name, so row names must be unique and keep
// to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(FeatureWindows, FeatureWindowActionsTest, ::testing::ValuesIn(kFeatureWindowCases),
                         actionCaseName);

namespace {

// An action whose arguments the action refuses or mends: what the server receives (often nothing)
// and the one line logged at the level (none when text is null).
struct LoggedCase
{
    const char* name;
    uint16_t version;
    std::function<void()> action;
    // Whole frames in order of arrival; an empty list means that nothing may be sent.
    std::vector<Bytes> expected;
    // Read only when text is set, so rows that expect silence leave both defaults in place.
    Fw::LogLevel level = Fw::LogWarning;
    const char* text = nullptr;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LoggedCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const LoggedCase& c, std::ostream* os) { *os << c.name; }

std::string loggedCaseName(const ::testing::TestParamInfo<LoggedCase>& info) { return info.param.name; }

// Takes WithParamInterface rather than TestWithParam, because OnlineSessionTest already is a
// googletest fixture and TestWithParam would bring in a second Test base.
class LoggedActionsTest : public OnlineSessionTest, public ::testing::WithParamInterface<LoggedCase>
{
protected:
    void SetUp() override
    {
        OnlineSessionTest::SetUp();
        g_things.init();
        fillThingTypes(ThingCategoryItem, kLastItem);
    }

    void TearDown() override
    {
        g_things.editThingTypes(ThingCategoryItem).clear();
        g_things.terminate();
        OnlineSessionTest::TearDown();
    }
};

// The parentheses matter: they ask for count copies of id 100, while braces would list two
// elements.
std::vector<uint16_t> manyIds(size_t count) { return std::vector<uint16_t>(count, 100); }

} // namespace

TEST_P(LoggedActionsTest, SendsWhatTheArgumentsAllowAndLogsOnce)
{
    const LoggedCase& c = GetParam();
    goOnline(c.version);
    // Set after goOnline, so that lines logged during the login do not count.
    LogMark mark;
    c.action();
    if (c.text) {
        EXPECT_EQ(mark.count(c.level, c.text), 1);
        // The total is checked too, so a second line at another level or with other words also
        // fails the row.
        EXPECT_EQ(mark.entries().size(), 1u);
    } else {
        EXPECT_TRUE(mark.entries().empty());
    }
    // Comes after the log checks because it logs out, and the logout might add lines of its own.
    // The server records every frame up to the logout frame, so an empty result proves that the
    // action sent nothing. The combat modes from the game start are already removed.
    EXPECT_EQ(finishAfterStart(), c.expected);
}

// Uses only the version and the action of a row. Even the warnings must be absent, which holds the
// actions to testing the gate before they judge their arguments.
TEST_P(LoggedActionsTest, SendsAndLogsNothingWithTheGateClosed)
{
    const LoggedCase& c = GetParam();
    goOnline(c.version);
    expectNothingWhileDead(c.action);
}

// Three outcomes share this table. Unknown kinds and oversized lists send nothing and log one
// line; zero ids send nothing and log nothing; mended arguments are sent with a warning. A
// difficulty of 0 goes out as 1, the same byte that difficulty 2 gives, not as the lowest value. A
// filter count of 5 with one id goes out as count 1. Lists of 65536 entries are one more than a
// 16-bit count can hold; the filter row passes 0 as its count, which is what 65536 leaves in 16
// bits, and still expects the size error alone.
const LoggedCase kLoggedCases[] = {
    {"BountyKindSix", 1332, [] { g_game.bountyTaskAction(6, 1); }, {}, Fw::LogWarning,
     "Unknown bounty task action type 6"},
    {"WeeklyKindThree", 1332, [] { g_game.weeklyTaskAction(3, 1); }, {}, Fw::LogWarning,
     "Unknown weekly task action type 3"},
    {"PreferredKindSix", 1332, [] { g_game.bountyPreferredAction(6, 1, 1); }, {}, Fw::LogWarning,
     "Unknown bounty preferred action type 6"},
    {"TalismanPathFour", 1332, [] { g_game.bountyTalismanUpgrade(4); }, {}, Fw::LogWarning,
     "BountyTalismanUpgrade: invalid pathIndex 4"},
    {"WeeklyDifficultyZeroIsSentAsOne", 1332, [] { g_game.weeklyTaskAction(0, 0); },
     {WireWriter().u8(0x5F).u8(9).u8(1)}, Fw::LogWarning, "ToServerDifficulty received invalid UI difficulty 0"},
    {"BountyDifficultyZeroIsSentAsOne", 1332, [] { g_game.bountyTaskAction(3, 0); },
     {WireWriter().u8(0x5F).u8(2).u8(1)}, Fw::LogWarning, "ToServerDifficulty received invalid UI difficulty 0"},
    {"PreferredKindOneRaceZero", 1332, [] { g_game.bountyPreferredAction(1, 0, 5); }, {}},
    {"PreferredKindTwoSecondZero", 1332, [] { g_game.bountyPreferredAction(2, 10, 0); }, {}},
    {"PreferredKindThreeFirstZero", 1332, [] { g_game.bountyPreferredAction(3, 0, 5); }, {}},
    {"PreferredKindFourRaceZero", 1332, [] { g_game.bountyPreferredAction(4, 0, 0); }, {}},
    {"PreferredKindFiveRaceZero", 1332, [] { g_game.bountyPreferredAction(5, 0, 9); }, {}},
    {"SoulsealFightIdZero", 1332, [] { g_game.soulsealFightAction(0); }, {}},
    {"ExivaOptionsNotAllowed", 1332,
     [] {
         // Withdraws the permission explicitly, so the row does not depend on what the login left
         // behind.
         g_game.setExivaOptions(false);
         g_game.sendExivaOptions(true, true, true, true, true, true, {}, {}, {}, {});
     },
     {}},
    {"ExivaOptionsTooManyNames", 1332, [] { exiva({}, std::vector<std::string>(65536)); }, {}, Fw::LogError,
     "unable to send the exiva options: 65536 names in one list, at most 65535 fit"},
    {"QuickLootFilterCountMended", 1332, [] { g_game.requestQuickLootBlackWhiteList(2, 5, {100}); },
     {WireWriter().u8(0x91).u8(2).u16(1).u16(100)}, Fw::LogWarning,
     "requestQuickLootBlackWhiteList: count 5 differs from the 1 item ids given; sending 1"},
    {"QuickLootFilterTooManyIds", 1332, [] { g_game.requestQuickLootBlackWhiteList(2, 0, manyIds(65536)); }, {},
     Fw::LogError, "unable to send the quick loot filter: 65536 item ids, at most 65535 fit"},
};
// The prefix is the same as for the first table; the full test names still differ, because the
// suite name is part of them.
INSTANTIATE_TEST_SUITE_P(FeatureWindows, LoggedActionsTest, ::testing::ValuesIn(kLoggedCases), loggedCaseName);

using TaskBoardSenderTest = FeatureWindowActionsTest;

// The alias gives this test its own suite name, since googletest does not allow TEST_F and TEST_P
// in one suite. No parameter is set here, so the body must not call GetParam().
TEST_F(TaskBoardSenderTest, AnOptionPastTheTableIsRefusedByTheSender)
{
    // protocol() dereferences the current game protocol, so the session has to be online before
    // the first send.
    goOnline(1332);
    LogMark mark;
    protocol().sendTaskBoardAction(17, 1, 2);
    EXPECT_EQ(mark.count(Fw::LogError, "Unknown task board action option 17"), 1);
    // The sender clamps as well: 300 and 256 both arrive as 0xFF in the two single bytes of option
    // 11. Option 16, the last one accepted, writes its two values as 16-bit numbers.
    protocol().sendTaskBoardAction(11, 300, 256);
    protocol().sendTaskBoardAction(16, 1, 2);
    // Exactly two frames: the refused option 17 left nothing on the wire, and the session still
    // carried the messages after it.
    EXPECT_EQ(finishAfterStart(), (std::vector<Bytes>{WireWriter().u8(0x5F).u8(11).u8(0xFF).u8(0xFF),
                                                      WireWriter().u8(0x5F).u8(16).u16(1).u16(2)}));
}
