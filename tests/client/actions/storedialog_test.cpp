// Store, text, report, quest, equipment, dialog and inspection actions as the scripted game server
// receives them: one golden message per action and per edge, written by hand; nothing for a closed
// gate, a nil item or an argument the action refuses; the debug report outside the gate.
#include <gtest/gtest.h>

#include "actioncase.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/world/item.h"
#include "support/logmark.h"
#include "support/thingcatalogue.h"

using namespace actiontest;

namespace {

// The constants down to kChallengeOnLogin are feature numbers. A case lists the ones it needs in
// its third field, and the same numbers go to setVersion and enableFeature.
constexpr uint8_t kPagedContainers = 40;
constexpr uint8_t kBrowseField = 58;
constexpr uint8_t kStoreCategoryOnOpen = 75;
constexpr uint8_t kItemTiers = 86;
constexpr uint8_t kCountU16 = 104;
constexpr uint8_t kContainerFilter = 113;
constexpr uint8_t kChallengeOnLogin = 3;

// Ids of the item types that SetUp builds. kLastItem equals kClassified because the catalogue is
// filled up to it, so a new type with a higher id must raise kLastItem too.
constexpr uint16_t kPlain = 100;
constexpr uint16_t kStackable = 101;
constexpr uint16_t kFluid = 102;
constexpr uint16_t kClassified = 103;
constexpr uint16_t kLastItem = 103;

class StoreDialogActionsTest : public ActionCaseTest
{
protected:
    void SetUp() override
    {
        ActionCaseTest::SetUp();
        g_things.init();
        // The list is indexed by client id itself, with no offset, so kLastItem must not be lower
        // than an id marked below.
        auto& items = fillThingTypes(ThingCategoryItem, kLastItem);
        items[kStackable]->setBit(ThingBitStackable);
        items[kFluid]->setBit(ThingBitFluidContainer);
        // Being classified decides whether the equip messages can carry a tier. The other types
        // keep no classification and are sent with a count.
        items[kClassified]->setClassification(2);
    }

    void TearDown() override
    {
        // The types are emptied and the manager shut down before the base fixture, the reverse of
        // SetUp, because g_things is global and the next test fills it again.
        g_things.editThingTypes(ThingCategoryItem).clear();
        g_things.terminate();
        ActionCaseTest::TearDown();
    }
};

// Count and sub-type share one setter: 300 on the stackable type is later sent as its count, and 5
// on the fluid type as its sub-type.
ItemPtr item(uint16_t id, uint16_t countOrSubType, uint8_t tier = 0)
{
    ItemPtr it = Item::create(id);
    it->setCount(countOrSubType);
    it->setTier(tier);
    return it;
}

// The temporary writer is moved out, so the result owns its bytes and a case can go on chaining
// fields after the opcode.
WireWriter op(uint8_t opcode) { return std::move(WireWriter().u8(opcode)); }

} // namespace

TEST_P(StoreDialogActionsTest, SendsTheGoldenMessage)
{
    expectTheGoldenMessage(GetParam());
}

// Runs the same rows as the golden test, but marks the player dead between going online and
// acting. The flag is reset before the script finishes, and what the server then has read after
// the start must be empty.
TEST_P(StoreDialogActionsTest, SendsNothingWithTheGateClosed)
{
    const ActionCase& c = GetParam();
    goOnlineFor(c);
    g_game.setDead(true);
    c.action();
    g_game.setDead(false);
    EXPECT_EQ(finishAfterStart(), std::vector<Bytes>{});
}

// A row holds the test name, protocol version, enabled features, action and expected bytes. The
// Buy rows pass the same three extras, so they show which of them each kind lets through: none for
// 0 and 6, the first string for 1, 2 and 4, string and byte for 3, all for 5. In the history rows
// the first argument shrinks to its low 16 bits, 0x0304, at 1096, while at 1097 it goes out whole
// and the second is cut to its low byte, 0x08.
const ActionCase kStoreCases[] = {
    {"OpenStoreWithCategory", 1098, {kStoreCategoryOnOpen}, [] { g_game.openStore(2, "Mounts"); },
     op(0xFA).u8(2).string("Mounts")},
    {"OpenStorePlain", 1098, {}, [] { g_game.openStore(2, "Mounts"); }, op(0xFA)},
    {"StoreHome", 1098, {}, [] { g_game.sendRequestStoreHome(); }, op(0xFB).u8(0)},
    {"StorePremiumBoost", 1098, {}, [] { g_game.sendRequestStorePremiumBoost(); }, op(0xFB).u8(1).u8(1)},
    {"StoreOffers", 1098, {}, [] { g_game.requestStoreOffers("Mounts", "New", 3, 4); },
     op(0xFB).u8(2).string("Mounts").string("New").u8(3).u8(4)},
    {"StoreUsefulThings", 1098, {}, [] { g_game.sendRequestUsefulThings(9); }, op(0xFB).u8(3).u8(9)},
    {"StoreOfferById", 1098, {}, [] { g_game.sendRequestStoreOfferById(0x01020304, 5, 6); },
     op(0xFB).u8(4).u32(0x01020304).u8(5).u8(6)},
    {"StoreSearch", 1098, {}, [] { g_game.sendRequestStoreSearch("horse", 7, 8); },
     op(0xFB).u8(5).string("horse").u8(7).u8(8)},
    {"BuyKind0SixBytes", 1098, {}, [] { g_game.buyStoreOffer(0x0A0B0C0D, 0, "one", 9, "two"); },
     op(0xFC).u32(0x0A0B0C0D).u8(0)},
    {"BuyKind1", 1098, {}, [] { g_game.buyStoreOffer(7, 1, "one", 9, "two"); }, op(0xFC).u32(7).u8(1).string("one")},
    {"BuyKind2", 1098, {}, [] { g_game.buyStoreOffer(7, 2, "one", 9, "two"); }, op(0xFC).u32(7).u8(2).string("one")},
    {"BuyKind3", 1098, {}, [] { g_game.buyStoreOffer(7, 3, "one", 9, "two"); },
     op(0xFC).u32(7).u8(3).string("one").u8(9)},
    {"BuyKind4", 1098, {}, [] { g_game.buyStoreOffer(7, 4, "one", 9, "two"); }, op(0xFC).u32(7).u8(4).string("one")},
    {"BuyKind5", 1098, {}, [] { g_game.buyStoreOffer(7, 5, "one", 9, "two"); },
     op(0xFC).u32(7).u8(5).string("one").u8(9).string("two")},
    {"BuyKind6", 1098, {}, [] { g_game.buyStoreOffer(7, 6, "one", 9, "two"); }, op(0xFC).u32(7).u8(6)},
    {"OpenTransactionHistory", 1098, {}, [] { g_game.openTransactionHistory(20); }, op(0xFD).u8(20)},
    {"TransactionHistoryAt1096", 1096, {}, [] { g_game.requestTransactionHistory(0x01020304, 0x05060708); },
     op(0xFE).u16(0x0304).u32(0x05060708)},
    {"TransactionHistoryAt1097", 1097, {}, [] { g_game.requestTransactionHistory(0x01020304, 0x05060708); },
     op(0xFE).u32(0x01020304).u8(0x08)},
    {"TransferCoins65535", 1098, {}, [] { g_game.transferCoins("bob", 65535); },
     op(0xEF).string("bob").u8(0xFF).u8(0xFF).u8(0).u8(0)},
};
// Both TEST_P bodies run for each row, so a new row also needs an action that the closed gate
// stops. TransferCoins65535 spells its amount byte by byte to pin a 32-bit field, low byte first.
INSTANTIATE_TEST_SUITE_P(Store, StoreDialogActionsTest, ::testing::ValuesIn(kStoreCases), actionCaseName);

// In the equip rows the field after the id is the tier if the type is classified and kItemTiers is
// on, otherwise the count. The count is 16 bits wide with kCountU16 and one byte without, so 300,
// which is 0x012C, shrinks to 0x2C. ReportBug gains a byte of 3 from protocol 1001 on. The names
// ending in First or BeforeWindow mark messages whose field order differs from the argument order.
const ActionCase kDialogCases[] = {
    {"EditText", 1098, {}, [] { g_game.editText(0x01020304, "hi"); }, op(0x89).u32(0x01020304).string("hi")},
    {"EditListValueBeforeWindow", 1098, {}, [] { g_game.editList(0x01020304, 9, "names"); },
     op(0x8A).u8(9).u32(0x01020304).string("names")},
    {"OpenRuleViolation", 1098, {}, [] { g_game.openRuleViolation("bob"); }, op(0x9B).string("bob")},
    {"CloseRuleViolation", 1098, {}, [] { g_game.closeRuleViolation("bob"); }, op(0x9C).string("bob")},
    {"CancelRuleViolation", 1098, {}, [] { g_game.cancelRuleViolation(); }, op(0x9D)},
    {"ReportBugAtProtocol1000", 1000, {}, [] { g_game.reportBug("stuck"); }, op(0xE6).string("stuck")},
    {"ReportBugAtProtocol1001", 1001, {}, [] { g_game.reportBug("stuck"); }, op(0xE6).u8(3).string("stuck")},
    {"ReportRuleViolation", 1098, {}, [] { g_game.reportRuleViolation("bob", 1, 2, "rude", "said", 0x0506, true); },
     op(0xE7).string("bob").u8(1).u8(2).string("rude").string("said").u16(0x0506).u8(1)},
    {"RequestQuestLog", 1098, {}, [] { g_game.requestQuestLog(); }, op(0xF0)},
    {"RequestQuestLine", 1098, {}, [] { g_game.requestQuestLine(0x0102); }, op(0xF1).u16(0x0102)},
    {"EquipClassifiedByTier", 1098, {kItemTiers}, [] { g_game.equipItem(item(kClassified, 5, 2)); },
     op(0x77).u16(kClassified).u8(2)},
    {"EquipClassifiedWithoutTiersByCount", 1098, {}, [] { g_game.equipItem(item(kClassified, 5, 2)); },
     op(0x77).u16(kClassified).u8(5)},
    {"EquipPlainWithTiersByWideCount", 1098, {kItemTiers, kCountU16}, [] { g_game.equipItem(item(kStackable, 300)); },
     op(0x77).u16(kStackable).u16(300)},
    {"EquipPlainByNarrowCount", 1098, {}, [] { g_game.equipItem(item(kStackable, 300)); },
     op(0x77).u16(kStackable).u8(0x2C)},
    {"EquipIdClassifiedByTier", 1098, {kItemTiers}, [] { g_game.equipItemId(kClassified, 4); },
     op(0x77).u16(kClassified).u8(4)},
    {"EquipIdUnclassifiedWideCount", 1098, {kItemTiers, kCountU16}, [] { g_game.equipItemId(kPlain, 3); },
     op(0x77).u16(kPlain).u8(3).u8(0)},
    {"Mount", 1098, {kMounts}, [] { g_game.mount(true); }, op(0xD4).u8(1)},
    {"Dismount", 1098, {kMounts}, [] { g_game.mount(false); }, op(0xD4).u8(0)},
    {"RequestItemInfo", 1098, {}, [] { g_game.requestItemInfo(item(kFluid, 5), 2); }, op(0xF3).u8(5).u16(kFluid).u8(2)},
    {"AnswerModalDialog", 1098, {}, [] { g_game.answerModalDialog(0x01020304, 1, 2); },
     op(0xF9).u32(0x01020304).u8(1).u8(2)},
    {"BrowseField", 1098, {kBrowseField}, [] { g_game.browseField(Position(100, 200, 7)); },
     op(0xCB).u16(100).u16(200).u8(7)},
    {"SeekInContainer", 1098, {kPagedContainers}, [] { g_game.seekInContainer(3, 0x0102); },
     op(0xCC).u8(3).u16(0x0102)},
    {"SeekInContainerWithFilter", 1098, {kPagedContainers, kContainerFilter}, [] { g_game.seekInContainer(3, 0x0102); },
     op(0xCC).u8(3).u16(0x0102).u8(0)},
    {"OfflineTraining6", 1098, {}, [] { g_game.sendStartOfflineTraining(6); }, op(0x74).u8(6)},
    {"TutorialVocation", 1098, {}, [] { g_game.sendTutorialChangeVocation(4); }, op(0x6E).u8(4)},
    {"GmTeleport", 1098, {}, [] { g_game.sendGmTeleport(Position(100, 200, 7)); }, op(0x73).u16(100).u16(200).u8(7)},
    {"InspectPosition", 1098, {}, [] { g_game.inspectionNormalObject(Position(100, 200, 7)); },
     op(0xCD).u8(0).u16(100).u16(200).u8(7)},
    {"InspectKind1", 1098, {}, [] { g_game.inspectionObject(Vsk::InspectObjectKind1, 0x0102, 3); },
     op(0xCD).u8(1).u16(0x0102).u8(3)},
    {"InspectKind3", 1098, {}, [] { g_game.inspectionObject(Vsk::InspectObjectKind3, 0x0102, 3); },
     op(0xCD).u8(3).u16(0x0102).u8(3)},
    {"InspectKind4", 1098, {}, [] { g_game.inspectionObject(Vsk::InspectObjectKind4, 0x0102, 3); },
     op(0xCD).u8(4).u16(0x0102).u8(3)},
    {"InspectCharacterValueFirst", 1098, {}, [] { g_game.inspectCharacter(0x10000007, 2); },
     op(0xCE).u8(2).u32(0x10000007)},
};
// The container filter feature adds one zero byte to the seek message, but does not enable seeking
// by itself, as the refusal test below checks.
INSTANTIATE_TEST_SUITE_P(Dialog, StoreDialogActionsTest, ::testing::ValuesIn(kDialogCases), actionCaseName);

using StoreDialogArgumentsTest = StoreDialogActionsTest;

// The alias gives the tests without a parameter a suite name of their own. They must not call
// GetParam, so each sets up its own session, or none.
TEST_F(StoreDialogArgumentsTest, RefusedArgumentsAndMissingFeaturesSendNothing)
{
    goOnline(1098);
    // Set once online, so the two counts at the end concern the refused calls and not the login.
    LogMark mark;
    g_game.equipItem(nullptr);
    g_game.requestItemInfo(nullptr, 1);
    // Refused because kBrowseField is off; the same position is sent in the BrowseField row.
    g_game.browseField(Position(100, 200, 7));
    g_game.seekInContainer(3, 1);
    // With the filter feature on but kPagedContainers still off, the second seek must be dropped
    // like the first.
    g_game.enableFeature(kContainerFilter);
    g_game.seekInContainer(3, 1);
    // One past the highest value that the table shows being sent, 6.
    g_game.sendStartOfflineTraining(7);
    // This kind has its own entry, inspectionNormalObject, which takes a position; here it is
    // refused. Kinds 1, 3 and 4 pass, so kind 2 and the out-of-range 5 are tried as well.
    g_game.inspectionObject(Vsk::InspectObjectAtPosition, 1, 1);
    g_game.inspectionObject(Vsk::InspectObjectKind2, 1, 1);
    g_game.inspectionObject(static_cast<Vsk::InspectObjectTypes>(5), 1, 1);
    g_game.inspectCharacter(0, 1);
    EXPECT_EQ(finishAfterStart(), std::vector<Bytes>{});
    EXPECT_EQ(mark.count(Fw::LogError, ""), 0);
    EXPECT_EQ(mark.count(Fw::LogWarning, ""), 0);
}

// Unlike the silent refusals above, a mount request without its feature leaves exactly one error
// in the log.
TEST_F(StoreDialogArgumentsTest, MountingWithoutTheMountsFeatureLogsAndSendsNothing)
{
    goOnline(1098);
    LogMark mark;
    g_game.mount(true);
    EXPECT_EQ(finishAfterStart(), std::vector<Bytes>{});
    EXPECT_EQ(mark.count(Fw::LogError, "ProtocolGame::sendMountStatus does not support the current protocol."), 1);
}

// The counterpart of the closed-gate test: being dead does not hold this report back, so it must
// arrive complete, its four strings in argument order.
TEST_F(StoreDialogArgumentsTest, TheDebugReportGoesOutWhileDead)
{
    goOnline(1098);
    g_game.setDead(true);
    g_game.debugReport("a", "b", "c", "d");
    g_game.setDead(false);
    EXPECT_EQ(finishAfterStart(),
              std::vector<Bytes>{op(0xE8).string("a").string("b").string("c").string("d")});
}

// No session is opened here, so the call finds no protocol to send through and must return without
// logging an error.
TEST_F(StoreDialogArgumentsTest, TheDebugReportWithoutAProtocolDoesNothing)
{
    LogMark mark;
    g_game.debugReport("a", "b", "c", "d");
    EXPECT_EQ(mark.count(Fw::LogError, ""), 0);
}

// Connected and waiting for the challenge, the login is not yet sent: a report then would reach the
// server ahead of it, unencrypted. It is dropped, and the login is the first thing the server reads.
TEST_F(StoreDialogArgumentsTest, TheDebugReportBeforeTheLoginPacketIsNotSent)
{
    // With this feature the client holds its login until the server's challenge arrives, which
    // opens the gap between connecting and logging in that the test needs.
    setVersion(1098, {kChallengeOnLogin});
    Bytes afterLogin;
    server.play({}, [&](GameServerScript& s) {
        // The window in which the client connects and tries to report. A byte sent during these
        // 300 ms breaks the expectation.
        s.expectSilence(std::chrono::milliseconds(300));
        // The challenge releases the login, which must be the first message read.
        s.send(WireWriter().u8(0x1F).u32(1).u8(2));
        s.expectLogin(false);
        // Shows that the early report was dropped and not queued to follow the login.
        s.expectSilence(std::chrono::milliseconds(150));
    });
    login(server.port());
    // The protocol object is tested before isConnected, since it may not exist yet when polling
    // starts.
    ASSERT_TRUE(pollUntil([] { return g_game.getProtocolGame() && g_game.getProtocolGame()->isConnected(); }));
    // Guards the premise: had the login already gone out, the silence would prove nothing about an
    // early report.
    ASSERT_FALSE(g_game.getProtocolGame()->isLoginSent());
    g_game.debugReport("a", "b", "c", "d");
    // The checks that matter stand in the server script, so the test has to wait for it to end.
    finishScript();
}
