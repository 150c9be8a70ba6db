// NPC shop, player trade and market actions as the scripted game server receives them: one golden
// message per action and per edge, written by hand; nothing for a closed gate or a nil argument; the
// classified-type test the tier bytes follow.
#include <gtest/gtest.h>

#include "actioncase.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/world/creature.h"
#include "client/world/item.h"
#include "support/logmark.h"
#include "support/thingcatalogue.h"

using namespace actiontest;

namespace {

constexpr uint8_t kCountU16 = 104;
// Widens the amounts of buying and selling; kCountU16 widens the count of an inspected stack.
// Without its feature each field is one byte and 300 arrives as 0x2C.
constexpr uint8_t kTradeAmountsU16 = 39;

// Item types: plain, a stack, a fluid container and an upgradable one.
constexpr uint16_t kPlain = 100;
constexpr uint16_t kStackable = 101;
constexpr uint16_t kFluid = 102;
constexpr uint16_t kClassified = 103;
// The catalogue ends here, and kLastItem + 1 serves as an unknown id. Another type moves that id,
// and the log text expected further down spells it out as 104.
constexpr uint16_t kLastItem = 103;

class TradeActionsTest : public ActionCaseTest
{
protected:
    void SetUp() override
    {
        ActionCaseTest::SetUp();
        g_things.init();
        auto& items = fillThingTypes(ThingCategoryItem, kLastItem);
        items[kStackable]->setBit(ThingBitStackable);
        items[kFluid]->setBit(ThingBitFluidContainer);
        // A classification above zero makes the market messages carry a tier for this type; the
        // other types have none.
        items[kClassified]->setClassification(2);
        // Installed for each test, so the closed-gate and offline tests can show that the event is
        // absent, not merely unrecorded.
        run("g_game.onMarketLeave = recorder('onMarketLeave')");
    }

    void TearDown() override
    {
        // The catalogue is global and is emptied before the base fixture goes down, so that the
        // next SetUp starts from nothing.
        g_things.editThingTypes(ThingCategoryItem).clear();
        g_things.terminate();
        ActionCaseTest::TearDown();
    }
};

// An item of the type holding the count or subtype, at the position with the stack position.
ItemPtr item(uint16_t id, uint16_t countOrSubType = 0, const Position& position = Position(), int16_t stackPos = -1)
{
    ItemPtr it = Item::create(id);
    it->setCount(countOrSubType);
    it->setPosition(position);
    // The default of -1 leaves the stack index unset, which the trade rows without a tile rely on:
    // the message then has to get its stack byte some other way.
    if (stackPos >= 0)
        it->setStackPos(stackPos);
    return it;
}

CreaturePtr partner()
{
    auto c = std::make_shared<Creature>();
    // The trade request ends with this id as a u32.
    c->setCreatureId(0x10000007);
    return c;
}

// The message's first bytes: opcode and u16 item id.
WireWriter idMessage(uint8_t opcode, uint16_t id) { return std::move(WireWriter().u8(opcode).u16(id)); }

} // namespace

TEST_P(TradeActionsTest, SendsTheGoldenMessage)
{
    const ActionCase& c = GetParam();
    goOnlineFor(c);
    c.action();
    EXPECT_EQ(finishAfterStart(), std::vector<Bytes>{c.expected});
    // Rows without a sixth field expect no event, so an action that raises a recorded one by
    // mistake fails here even if its bytes are right.
    EXPECT_EQ(events(), c.events);
}

// Covers the event as well as the message: leaving the market while dead must not raise
// onMarketLeave either.
TEST_P(TradeActionsTest, SendsAndRaisesNothingWithTheGateClosed)
{
    const ActionCase& c = GetParam();
    goOnlineFor(c);
    g_game.setDead(true);
    c.action();
    g_game.setDead(false);
    EXPECT_EQ(finishAfterStart(), std::vector<Bytes>{});
    EXPECT_EQ(events(), std::vector<std::string>{});
}

// Inspecting sends a count just for stackable types, so the fluid's 6 goes out as 1, while buying
// and selling do send a fluid's sub-type. A plain item is sold with sub-type 1 at 862 and 0 at
// 863, whatever count it holds. In a trade request the stack byte is the item's index on a tile
// (2), its z in a container slot (4), and 255 for a map position with no index.
const ActionCase kTradeCases[] = {
    // ---- NPC shop ----
    {"InspectPlainSendsOne", 1098, {}, [] { g_game.inspectNpcTrade(item(kFluid, 6)); },
     idMessage(0x79, kFluid).u8(1)},
    {"InspectStackWide", 1098, {kCountU16}, [] { g_game.inspectNpcTrade(item(kStackable, 300)); },
     idMessage(0x79, kStackable).u16(300)},
    {"InspectStackNarrow", 1098, {}, [] { g_game.inspectNpcTrade(item(kStackable, 300)); },
     idMessage(0x79, kStackable).u8(0x2C)},
    {"BuyWideAmount", 1098, {kTradeAmountsU16}, [] { g_game.buyItem(item(kFluid, 3), 300, true, false); },
     idMessage(0x7A, kFluid).u8(3).u16(300).u8(1).u8(0)},
    {"BuyNarrowAmount", 1098, {}, [] { g_game.buyItem(item(kFluid, 3), 300, true, false); },
     idMessage(0x7A, kFluid).u8(3).u8(0x2C).u8(1).u8(0)},
    {"SellPlainAt862", 862, {}, [] { g_game.sellItem(item(kPlain, 9), 2, true); },
     idMessage(0x7B, kPlain).u8(1).u8(2).u8(1)},
    {"SellPlainAt863", 863, {}, [] { g_game.sellItem(item(kPlain, 9), 2, false); },
     idMessage(0x7B, kPlain).u8(0).u8(2).u8(0)},
    {"SellFluid", 1098, {kTradeAmountsU16}, [] { g_game.sellItem(item(kFluid, 5), 300, false); },
     idMessage(0x7B, kFluid).u8(5).u16(300).u8(0)},
    {"CloseNpcTrade", 1098, {}, [] { g_game.closeNpcTrade(); }, WireWriter().u8(0x7C)},

    // ---- player trade ----
    {"RequestTradeOnATile", 1098, {}, [] { g_game.requestTrade(item(kPlain, 0, Position(100, 200, 7), 2), partner()); },
     WireWriter().u8(0x7D).u16(100).u16(200).u8(7).u16(kPlain).u8(2).u32(0x10000007)},
    {"RequestTradeInAContainerSlot", 1098, {},
     [] { g_game.requestTrade(item(kPlain, 0, Position(0xFFFF, 0x43, 4)), partner()); },
     WireWriter().u8(0x7D).u16(0xFFFF).u16(0x43).u8(4).u16(kPlain).u8(4).u32(0x10000007)},
    {"RequestTradeOnNoTile", 1098, {},
     [] { g_game.requestTrade(item(kPlain, 0, Position(1, 2, 3)), partner()); },
     WireWriter().u8(0x7D).u16(1).u16(2).u8(3).u16(kPlain).u8(255).u32(0x10000007)},
    {"InspectTrade", 1098, {}, [] { g_game.inspectTrade(true, 3); }, WireWriter().u8(0x7E).u8(1).u8(3)},
    {"AcceptTrade", 1098, {}, [] { g_game.acceptTrade(); }, WireWriter().u8(0x7F)},
    {"RejectTrade", 1098, {}, [] { g_game.rejectTrade(); }, WireWriter().u8(0x80)},

    // ---- market ----
    {"LeaveMarket", 1098, {}, [] { g_game.leaveMarket(); }, WireWriter().u8(0xF4), {"onMarketLeave()"}},
    {"BrowseAt1250", 1250, {}, [] { g_game.browseMarket(3, kClassified, 5); }, WireWriter().u8(0xF5).u16(kClassified)},
    {"BrowseAt1250IdZero", 1250, {}, [] { g_game.browseMarket(1, 0, 5); }, WireWriter().u8(0xF5).u16(0)},
    {"BrowseKind3IdZero", 1251, {}, [] { g_game.browseMarket(3, 0, 5); }, WireWriter().u8(0xF5).u8(3)},
    {"BrowseKind1IdZero", 1251, {}, [] { g_game.browseMarket(1, 0, 5); }, WireWriter().u8(0xF5).u8(1)},
    {"BrowseKind3Plain", 1251, {}, [] { g_game.browseMarket(3, kPlain, 5); }, WireWriter().u8(0xF5).u8(3).u16(kPlain)},
    {"BrowseKind3Classified", 1251, {}, [] { g_game.browseMarket(3, kClassified, 5); },
     WireWriter().u8(0xF5).u8(3).u16(kClassified).u8(5)},
    {"BrowseKind1Classified", 1251, {}, [] { g_game.browseMarket(1, kClassified, 5); },
     WireWriter().u8(0xF5).u8(1).u16(kClassified)},
    {"CreateOfferPlain", 1251, {}, [] { g_game.createMarketOffer(1, kPlain, 4, 300, 1ull << 40, 1); },
     WireWriter().u8(0xF6).u8(1).u16(kPlain).u16(300).u64(1ull << 40).u8(1)},
    {"CreateOfferClassified", 1251, {}, [] { g_game.createMarketOffer(0, kClassified, 4, 2, 99, 0); },
     WireWriter().u8(0xF6).u8(0).u16(kClassified).u8(4).u16(2).u64(99).u8(0)},
    {"CreateOfferPastTheCatalogue", 1251, {}, [] { g_game.createMarketOffer(0, kLastItem + 1, 4, 2, 99, 0); },
     WireWriter().u8(0xF6).u8(0).u16(kLastItem + 1).u16(2).u64(99).u8(0)},
    {"CancelOffer", 1251, {}, [] { g_game.cancelMarketOffer(0x01020304, 0x0506); },
     WireWriter().u8(0xF7).u32(0x01020304).u16(0x0506)},
    {"AcceptOffer", 1251, {}, [] { g_game.acceptMarketOffer(0x01020304, 0x0506, 300); },
     WireWriter().u8(0xF8).u32(0x01020304).u16(0x0506).u16(300)},
};
// In the market rows, 1250 sends the bare item id and 1251 puts the kind byte first. An id of zero
// is then left out, and the tier follows only for kind 3 with a classified type. An offer carries
// its tier when the type is classified; the unknown id 104 counts as unclassified and is still
// sent. The price 1 << 40 does not fit 32 bits, which pins the u64 field.
INSTANTIATE_TEST_SUITE_P(Trade, TradeActionsTest, ::testing::ValuesIn(kTradeCases), actionCaseName);

using TradeArgumentsTest = TradeActionsTest;

TEST_F(TradeArgumentsTest, ANilItemOrCreatureSendsNothing)
{
    // Online with the gate open, so a null argument is the one reason left for sending nothing.
    goOnline(1098);
    g_game.inspectNpcTrade(nullptr);
    g_game.buyItem(nullptr, 1, false, false);
    g_game.sellItem(nullptr, 1, false);
    g_game.requestTrade(nullptr, partner());
    // The item is complete and on a tile, so the refusal can come from the missing creature alone.
    g_game.requestTrade(item(kPlain, 0, Position(100, 200, 7), 1), nullptr);
    EXPECT_EQ(finishAfterStart(), std::vector<Bytes>{});
}

TEST_F(TradeArgumentsTest, ClassifiedTypesAreFoundTypesOfAClassificationAboveZero)
{
    // The function is static and reads the catalogue, so no session is needed. Id 0 answers false
    // like an unclassified type.
    EXPECT_TRUE(Game::isClassifiedItemType(kClassified));
    EXPECT_FALSE(Game::isClassifiedItemType(kPlain));
    EXPECT_FALSE(Game::isClassifiedItemType(0));
    // Set after the first three lookups, so the error found below belongs to the id past the end.
    LogMark mark;
    // 104 is one past the last type: the lookup logs an error and the answer is a plain false.
    EXPECT_FALSE(Game::isClassifiedItemType(kLastItem + 1));
    EXPECT_TRUE(mark.has(Fw::LogError, "Invalid thing type client id 104 in category 0"));
}

TEST_F(TradeArgumentsTest, LeavingTheMarketOfflineRaisesNothing)
{
    // No session was opened. The event is tied to a request that can be sent, unlike the online
    // LeaveMarket row, where message and event come together.
    g_game.leaveMarket();
    EXPECT_EQ(events(), std::vector<std::string>{});
}
