// The NPC shop and player trade messages through the dispatcher: a table of (client version, features,
// bytes) -> (events, every byte read) over the layouts' version and feature edges; the goods money
// from the balances; items the catalogue lacks; every message cut at every byte; the fuzz seeds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "client/world/localplayer.h"
#include "support/gamesessionfixture.h"
#include "support/logmark.h"
#include "support/thingwirewriters.h"
#include "messagefamilytest.h"

using namespace familytest;
using namespace sessiontest;
using namespace thingwire;

namespace {

// The events of this family. The online test adds a recorder for the outfit window itself, as no
// other test here needs it.
constexpr const char* kTradeEvents = R"lua(
for _, name in ipairs({ 'onOpenNpcTrade', 'onPlayerGoods', 'onCloseNpcTrade', 'onOwnTrade', 'onCounterTrade',
    'onCloseTrade' }) do
  g_game[name] = recorder(name)
end
)lua";

// Adds the trade recorders to the base fixture. Rows that need a player bring their own through
// balances().
class TradeMessagesTest : public MessageFamilyTest
{
protected:
    void SetUp() override
    {
        MessageFamilyTest::SetUp();
        run(kTradeEvents);
    }
};

// The endpoint's player with the bank and inventory balances.
std::function<void(ProtocolGame&)> balances(uint64_t bank, uint64_t inventory)
{
    // Captured by value: the function runs after balances() has returned.
    return [bank, inventory](ProtocolGame& protocol) {
        auto player = std::make_shared<LocalPlayer>();
        // Types 0 and 1 are the two that make up the goods money, 1000 + 500 = 1500 in the table.
        // If type 2 were added as well, the event would read 1001500.
        player->setResourceBalance(0, bank);
        player->setResourceBalance(1, inventory);
        // A balance that is not money.
        player->setResourceBalance(2, 1000000);
        ProtocolGameTestAccess::setLocalPlayer(protocol, player);
    };
}

// A shop entry: the item id, the count byte and the three values.
void shopEntry(WireWriter& w, uint16_t id, uint8_t count, const char* name, uint32_t a, uint32_t b, uint32_t c)
{
    // The count byte is there for items of all kinds, unlike in the item form of writeItem(), so
    // an entry can be read without knowing the item's type.
    w.u16(id).u8(count).string(name).u32(a).u32(b).u32(c);
}

std::string manyGoods(int count)
{
    // The expected text for the goods message of 300 entries. It has to follow the same rule as
    // the loop that writes it: id kPlain + i % 5 and amount i, so entry 6 reads {item:101:0,6}.
    // The item's own count stays 0, since the amount is a separate field.
    std::string text = "{";
    for (int i = 0; i < count; ++i)
        text += fmt::format("{}{{item:{}:0,{}}}", i ? "," : "", kPlain + i % 5, i);
    return text + "}";
}

// Rows stand on both sides of the version edges 899/900, 1280/1281 and 1333/1334, where a count
// changes its width or a field comes or goes. Money of 1 << 40 has zero low 32 bits, so a narrowed
// value would show as 0. In the saturation row the largest uint64_t plus 5 would wrap round to 4;
// the event shows the maximum instead, in the form Lua prints a number of that size.
std::vector<MessageCase> cases()
{
    using namespace Vsk;
    return {
        // ---- NPC shop ----
        {"0x7A at 899: a u8 count", 899, {},
         [](WireWriter& w) { w.u8(0x7A).u8(1); shopEntry(w, kStackable, 5, "rope", 10, 20, 30); },
         {"onOpenNpcTrade({{item:101:5,rope,10,20,30}})"}},
        {"0x7A at 900: a u16 count; not-offered values 0, the first kept", 900, {},
         [](WireWriter& w) {
             w.u8(0x7A).u16(2);
             // 0xFFFFFFFF marks a value as not offered, which turns the second and third into 0
             // but leaves the first as it came.
             shopEntry(w, kFluid, 3, "milk", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
             // 0xFFFFFFFE, one below the mark, is an ordinary value and must arrive unchanged.
             shopEntry(w, kPlain, 0, "axe", 1, 0xFFFFFFFE, 2);
         },
         {"onOpenNpcTrade({{item:102:3,milk,4294967295,0,0},{item:100:0,axe,1,4294967294,2}})"}},
        {"0x7A with 5: a leading string", 1098, {GameNpcTradeHeader},
         [](WireWriter& w) { w.u8(0x7A).string("Tom").u16(0); }, {"onOpenNpcTrade({})"}},
        {"0x7A at 1281: a u16 and a string before the count", 1281, {},
         [](WireWriter& w) { w.u8(0x7A).u16(3).string("gold").u16(1); shopEntry(w, kPlain, 1, "axe", 1, 2, 3); },
         {"onOpenNpcTrade({{item:100:1,axe,1,2,3}})"}},
        {"0x7A: ids 0 and past the catalogue give id 0 and stay", 1098, {},
         [](WireWriter& w) {
             w.u8(0x7A).u16(2);
             // Both ids come out as item:0 while count, name and values stay. The entry after the
             // bad one is still found, because its position does not depend on the item.
             shopEntry(w, 0, 4, "none", 1, 2, 3);
             shopEntry(w, kLastItem + 1, 6, "far", 4, 5, 6);
         },
         {"onOpenNpcTrade({{item:0:4,none,1,2,3},{item:0:6,far,4,5,6}})"}},

        // ---- player goods ----
        {"0x7B at 1280: u32 money, u8 count and amounts", 1280, {},
         [](WireWriter& w) { w.u8(0x7B).u32(4000000000u).u8(2).u16(kPlain).u8(3).u16(kStackable).u8(250); },
         {"onPlayerGoods(4000000000,{{item:100:0,3},{item:101:0,250}})"}},
        {"0x7B with 98: u64 money arrives whole; 39: u16 amounts", 1280, {GameGoodsMoney64, GameTradeAmountsU16},
         [](WireWriter& w) { w.u8(0x7B).u64(1ull << 40).u8(1).u16(kPlain).u16(300); },
         {"onPlayerGoods(1099511627776,{{item:100:0,300}})"}},
        {"0x7B at 1281: the bank and inventory balances, nothing read", 1281, {GameGoodsMoney64},
         [](WireWriter& w) { w.u8(0x7B).u8(1).u16(kPlain).u8(2); }, {"onPlayerGoods(1500,{{item:100:0,2}})"}, {},
         balances(1000, 500)},
        {"0x7B at 1281: the sum saturates", 1281, {},
         [](WireWriter& w) { w.u8(0x7B).u8(0); }, {"onPlayerGoods(1.844674407371e+19,{})"}, {},
         balances(std::numeric_limits<uint64_t>::max(), 5)},
        {"0x7B at 1281 without a local player: money 0", 1281, {},
         [](WireWriter& w) { w.u8(0x7B).u8(0); }, {"onPlayerGoods(0,{})"}},
        {"0x7B at 1333: a u8 count", 1333, {},
         [](WireWriter& w) { w.u8(0x7B).u8(1).u16(kLastItem + 1).u8(1); }, {"onPlayerGoods(0,{{item:0:0,1}})"}},
        {"0x7B at 1334: a u16 count", 1334, {},
         [](WireWriter& w) { w.u8(0x7B).u16(1).u16(kStackable).u8(2); }, {"onPlayerGoods(0,{{item:101:0,2}})"}},
        {"0x7B at 1334: a u16 count, 300 entries", 1334, {GameTradeAmountsU16},
         [](WireWriter& w) {
             // 300 does not fit in a byte, so a reader with a u8 count would go wrong at once. The
             // amounts run up to 299 and put the u16 amounts to the same test.
             w.u8(0x7B).u16(300);
             for (int i = 0; i < 300; ++i)
                 w.u16(static_cast<uint16_t>(kPlain + i % 5)).u16(static_cast<uint16_t>(i));
         },
         {"onPlayerGoods(0," + manyGoods(300) + ")"}},

        // ---- player trade ----
        {"0x7C", 1098, {}, [](WireWriter& w) { w.u8(0x7C); }, {"onCloseNpcTrade()"}},
        {"0x7D: items in wire order", 1098, {},
         [](WireWriter& w) {
             w.u8(0x7D).string("bob smith").u8(3);
             // The ids are neither rising nor falling, so the event shows that the items keep the
             // order of the wire.
             writeItem(w, {kStackable, 0, 0, 0, 9});
             writeItem(w, {kBag});
             writeItem(w, {kPlain});
         },
         {"onOwnTrade(bob smith,{item:101:9,item:103:0,item:100:0})"}},
        {"0x7D with 22 and 104: the name formatted, u16 counts", 1098, {GameFormatCreatureName, GameCountU16},
         [](WireWriter& w) {
             w.u8(0x7D).string("bob smith").u8(1);
             // A count of 300 needs the u16 form that GameCountU16 switches on.
             writeItem(w, {kStackable, 0, 0, 0, 300});
         },
         {"onOwnTrade(Bob Smith,{item:101:300})"}},
        {"0x7E with 22: count 0", 1098, {GameFormatCreatureName},
         [](WireWriter& w) { w.u8(0x7E).string("ann").u8(0); }, {"onCounterTrade(Ann,{})"}},
        {"0x7E", 1281, {},
         [](WireWriter& w) {
             w.u8(0x7E).string("ann").u8(2);
             // For a fluid the last value is recorded in the count's place, as the 2 in
             // item:102:2.
             writeItem(w, {kFluid, 0, 0, 0, 2});
             writeItem(w, {kClassified});
         },
         {"onCounterTrade(ann,{item:102:2,item:104:0})"}},
        {"0x7F", 1098, {}, [](WireWriter& w) { w.u8(0x7F); }, {"onCloseTrade()"}},
    };
}

} // namespace

TEST_F(TradeMessagesTest, MessagesReadEveryByteAndRaiseTheirEvents) { expectEveryCase(cases()); }

TEST_F(TradeMessagesTest, EveryMessageCutAtEveryByteIsAParseErrorAndTheNextReadsNormally)
{
    std::vector<MessageCase> cut;
    // cases() builds a new table for this call, and the loop keeps it alive to its end, so the
    // rows can be moved out. The size is taken before the move, which empties the row.
    for (MessageCase& c : cases()) {
        // The shorter goods messages cut the same fields as the one of 300 entries.
        if (bytesOf(c).size() < 300)
            cut.push_back(std::move(c));
    }
    expectEveryCutFails(cut);
}

TEST_F(TradeMessagesTest, AnOfferedItemPastTheCatalogueFailsTheOffer)
{
    // The item form's fields depend on the type: the rest of the offer cannot be found, unlike the
    // shop's and the goods' plain ids.
    for (const uint8_t opcode : {0x7D, 0x7E}) {
        const ProtocolGamePtr protocol = attachEndpointAt(1098, {});
        LogMark mark;
        WireWriter w;
        // Announces two items. The first is good, so the failure comes in the middle of the list.
        w.u8(opcode).string("bob").u8(2);
        writeItem(w, {kPlain});
        // The id alone is enough: creating the item fails before more fields are asked for.
        // kLastItem + 1 is the 105 in the log line.
        w.u16(kLastItem + 1);
        EXPECT_EQ(dispatch(protocol, w), -1);
        EXPECT_TRUE(mark.has(Fw::LogError, "unable to create item with invalid id 105"));
        // The first item was read, yet there is no event: an offer is raised whole or not at all.
        EXPECT_TRUE(events().empty());
        detachEndpoint();
    }
}

// Over a real connection: a logged-in session receives a shop, an own offer and the outfit window in
// one message from the scripted server, in the order sent.
TEST_F(TradeMessagesTest, AnOnlineSessionReceivesShopOfferAndOutfitWindowInOrder)
{
    // Has to be installed before the login, since the events arrive while the session is being
    // polled.
    run("g_game.onOpenOutfitWindow = recorder('onOpenOutfitWindow')");
    setVersion(1098, {});
    server.play({}, [](GameServerScript& s) {
        s.expectLogin(false);
        // The u32 5 is the player's id, which comes back as creature:5 in the outfit window's
        // event. The closing 0x0F is an opcode of its own in the same message.
        s.send(WireWriter().u8(0x17).u32(5).u16(50).u8(0).u8(0).u8(0).u8(0x0F));
        WireWriter w;
        w.u8(0x7A).u16(1);
        shopEntry(w, kStackable, 5, "rope", 10, 20, 30);
        // Written by hand in the 1098 form without features: the id and a one-byte count of 9.
        w.u8(0x7D).string("bob").u8(1).u16(kStackable).u8(9);
        // The outfit type and its four colours, then the two 4s that come out as the single outfit
        // 4 in the event.
        w.u8(0xC8).u8(kLook).u8(1).u8(2).u8(3).u8(4).u8(4).u8(4);
        s.send(w);
    });
    login(server.port());
    // The outfit window is sent last, so once it is the latest event the two before it have been
    // handled. rfind(name, 0) == 0 tests for a prefix.
    ASSERT_TRUE(pollUntil([] {
        const auto all = events();
        return !all.empty() && all.back().rfind("onOpenOutfitWindow", 0) == 0;
    }));
    finishScript();
    std::vector<std::string> family;
    // Logging in may raise events of its own. Keeping just these three names, in the order
    // recorded, checks their sequence without depending on the rest.
    for (const std::string& event : events()) {
        for (const char* name : {"onOpenNpcTrade(", "onOwnTrade(", "onOpenOutfitWindow("}) {
            if (event.rfind(name, 0) == 0)
                family.push_back(event);
        }
    }
    EXPECT_EQ(family, (std::vector<std::string>{"onOpenNpcTrade({{item:101:5,rope,10,20,30}})",
                                                "onOwnTrade(bob,{item:101:9})",
                                                "onOpenOutfitWindow(creature:5,{{4,,0,0}},nil,{},{},{},{},{},{})"}));
}

namespace {

// Every message of the family in the form of the session's version and features, each raising one
// event. Plain items only: the fuzz target's catalogue has no other kind.
std::vector<Bytes> tradeSeedMessages()
{
    // Version and features are read from the session at the time of the call, so both must be set
    // before it.
    const uint16_t version = g_game.getClientVersion();
    const auto has = [](uint8_t f) { return g_game.getFeature(f); };
    std::vector<Bytes> messages;
    messages.push_back(WireWriter().u8(0x0F));

    WireWriter shop;
    shop.u8(0x7A);
    if (has(Vsk::GameNpcTradeHeader))
        shop.string("Tom");
    if (version >= 1281)
        shop.u16(3).string("gold");
    // Used as a statement: the condition picks the width of the count. The two entries below must
    // agree with the number written here.
    version >= 900 ? shop.u16(2) : shop.u8(2);
    shopEntry(shop, kPlain, 1, "axe", 10, 0xFFFFFFFF, 5);
    shopEntry(shop, kPlain + 1, 2, "rope", 3, 4, 0xFFFFFFFF);
    messages.push_back(shop);

    WireWriter goods;
    goods.u8(0x7B);
    // From 1281 on the money comes from the player's balances and is not on the wire; writing it
    // would shift the fields after it.
    if (version < 1281)
        has(Vsk::GameGoodsMoney64) ? goods.u64(1000) : goods.u32(1000);
    version >= 1334 ? goods.u16(2) : goods.u8(2);
    // Adding to a uint16_t gives an int, and the braced list needs one type throughout, hence the
    // cast.
    for (const uint16_t id : {kPlain, uint16_t(kPlain + 1)}) {
        goods.u16(id);
        // 300 is used where amounts are u16, since it does not fit the one-byte form, which gets
        // 30.
        has(Vsk::GameTradeAmountsU16) ? goods.u16(300) : goods.u8(30);
    }
    messages.push_back(goods);
    messages.push_back(WireWriter().u8(0x7C));
    for (const uint8_t opcode : {0x7D, 0x7E}) {
        WireWriter offer;
        offer.u8(opcode).string("bob smith").u8(2);
        writeItem(offer, {kPlain});
        writeItem(offer, {uint16_t(kPlain + 1)});
        messages.push_back(offer);
    }
    messages.push_back(WireWriter().u8(0x7F));
    return messages;
}

} // namespace

TEST_F(TradeMessagesTest, FuzzSeedsReachEveryMessageOfEveryBand)
{
    using namespace Vsk;
    const std::vector<uint8_t> plain = {GameEnterGameOnlyOnEnter};
    const std::vector<uint8_t> all = {GameEnterGameOnlyOnEnter, GameNpcTradeHeader, GameFormatCreatureName,
                                      GameTradeAmountsU16, GameGoodsMoney64};
    // Together the seeds cross the layout edges: 860 has one-byte counts and u32 money, 1100 the
    // u16 shop count, the leading string and u64 money, and 1281 the extra shop fields with no
    // money on the wire. 1332 is that band without the optional features, and 1405 has the u16
    // goods count. No event counter is passed, as each message here raises one event.
    expectSeed("trade860", 1, 860, plain, tradeSeedMessages);
    expectSeed("trade1100", 2, 1100, all, tradeSeedMessages);
    expectSeed("trade1281", 4, 1281, all, tradeSeedMessages);
    expectSeed("trade1332", 7, 1332, plain, tradeSeedMessages);
    expectSeed("trade1405", 5, 1405, all, tradeSeedMessages);
}
