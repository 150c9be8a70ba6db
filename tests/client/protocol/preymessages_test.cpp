// The prey messages through the dispatcher: a table of (client and protocol version, features, bytes)
// -> (events with all their arguments, every byte read, the next opcode handled) over every slot state
// at the reroll trailer's edge and the reroll prices' edge; every message cut at every byte; the fuzz
// seeds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/game/gamefeatures.h"
#include "messagefamilytest.h"
#include "sentinelcases.h"
#include "support/thingwirewriters.h"

using namespace familytest;
using namespace thingwire;

namespace {

// Puts a recorder in place of each prey handler on g_game, so a raised event becomes a line of
// text such as onPreyTimeLeft(2,60) that the tables can compare. A new prey event has to be named
// here before a case can expect it.
constexpr const char* kPreyEvents = R"lua(
for _, name in ipairs({ 'onPreyFreeRerolls', 'onPreyTimeLeft', 'onPreyLocked', 'onPreyInactive', 'onPreyActive',
    'onPreySelection', 'onPreySelectionChangeMonster', 'onPreyListSelection', 'onPreyWildcardSelection',
    'onPreyRerollPrice' }) do
  g_game[name] = recorder(name)
end
)lua";

// Ends 0xE9 after its two price bytes from protocol 1230 on. Below 1230 it changes nothing, which
// the case at 1229 checks.
constexpr uint8_t kShortRerollPrices = 134;

class PreyMessagesTest : public MessageFamilyTest
{
protected:
    void SetUp() override
    {
        // The base goes first: the script calls recorder and indexes g_game, and it defines
        // neither itself.
        MessageFamilyTest::SetUp();
        run(kPreyEvents);
    }
};

// The outfit form without its mount part, and its table without the optional keys of features off.
void writePreyOutfit(WireWriter& w, uint16_t look) { writeOutfit(w, {look}, false); }
// The keys stand in alphabetical order, not in wire order. The colours are fixed at 1 to 4, so two
// outfits in a case differ by their look alone.
std::string outfitText(int look) { return "{auxType=0,body=2,feet=4,head=1,legs=3,type=" + std::to_string(look) + "}"; }

// Sets the protocol version and leaves the client version alone, so that a case can hold the two
// on opposite sides of an edge. The version is captured by value because the hook runs after this
// call has returned.
std::function<void(ProtocolGame&)> protocolAt(uint16_t version)
{
    return [version](ProtocolGame&) { g_game.setProtocolVersion(version); };
}

// Builds one case per slot state for a client version. The protocol version passed in lies on the
// other side of 1150, so a reader that chose the trailer by protocol instead of client would read
// the wrong number of bytes.
std::vector<MessageCase> slotCases(uint16_t client, uint16_t otherProtocol)
{
    const bool wide = client >= 1150;
    const auto trailer = [wide](WireWriter& w) {
        // The wide trailer is five bytes, the narrow one two. 0x80000001 is 2147483649, above the
        // signed 32-bit range, so a signed read would show up as a negative number in the event.
        if (wide)
            w.u32(0x80000001).u8(7);
        else
            w.u16(9);
    };
    // The free-reroll value and the trailer byte as the events carry them.
    const std::string tail = wide ? "2147483649,7" : "9,0";
    const std::string rat = outfitText(5);
    const std::string bat = outfitText(7);
    std::vector<MessageCase> all = {
        {"0xE8 locked", client, {}, [=](WireWriter& w) { w.u8(0xE8).u8(0).u8(0).u8(2); trailer(w); },
         {"onPreyLocked(0,2," + tail + ")"}},
        {"0xE8 inactive", client, {}, [=](WireWriter& w) { w.u8(0xE8).u8(1).u8(1); trailer(w); },
         {"onPreyInactive(1," + tail + ")"}},
        {"0xE8 active: 0 before the trailer byte", client, {},
         [=](WireWriter& w) {
             w.u8(0xE8).u8(2).u8(2).string("Rat");
             writePreyOutfit(w, 5);
             // These four values reach the event in wire order. The trailer's two values do not
             // stay together there: the wide form gives 2147483649,0,7 and the narrow one 9,0,0,
             // which is why this case spells out its ending instead of using tail.
             w.u8(1).u16(2).u8(3).u16(50);
             trailer(w);
         },
         {"onPreyActive(2,Rat," + rat + ",1,2,3,50," + (wide ? "2147483649,0,7" : "9,0,0") + ")"}},
        {"0xE8 selection: names and outfits side by side", client, {},
         [=](WireWriter& w) {
             // On the wire each name is followed by its outfit. The event carries two lists
             // instead, where the same position means the same monster.
             w.u8(0xE8).u8(0).u8(3).u8(2).string("Rat");
             writePreyOutfit(w, 5);
             w.string("Bat");
             writePreyOutfit(w, 7);
             trailer(w);
         },
         {"onPreySelection(0,{Rat,Bat},{" + rat + "," + bat + "}," + tail + ")"}},
        {"0xE8 selection of none", client, {}, [=](WireWriter& w) { w.u8(0xE8).u8(0).u8(3).u8(0); trailer(w); },
         {"onPreySelection(0,{},{}," + tail + ")"}},
        {"0xE8 selection with a change of monster", client, {},
         [=](WireWriter& w) {
             // State 4 puts the triple 1,2,3 ahead of the monster count, while its event lists the
             // triple after the names and outfits.
             w.u8(0xE8).u8(1).u8(4).u8(1).u16(2).u8(3).u8(1).string("Rat");
             writePreyOutfit(w, 5);
             trailer(w);
         },
         {"onPreySelectionChangeMonster(1,{Rat},{" + rat + "},1,2,3," + tail + ")"}},
        {"0xE8 list selection", client, {},
         [=](WireWriter& w) { w.u8(0xE8).u8(2).u8(5).u16(2).u16(10).u16(11); trailer(w); },
         {"onPreyListSelection(2,{10,11}," + tail + ")"}},
        {"0xE8 list selection of none", client, {},
         [=](WireWriter& w) { w.u8(0xE8).u8(2).u8(5).u16(0); trailer(w); },
         {"onPreyListSelection(2,{}," + tail + ")"}},
        {"0xE8 wildcard selection: the triple dropped", client, {},
         [=](WireWriter& w) { w.u8(0xE8).u8(0).u8(6).u8(1).u16(2).u8(3).u16(1).u16(12); trailer(w); },
         {"onPreyWildcardSelection(0,{12}," + tail + ")"}},
        {"0xE8 state 7: nothing more", client, {}, [](WireWriter& w) { w.u8(0xE8).u8(0).u8(7); }, {}},
    };
    for (MessageCase& c : all)
        c.before = protocolAt(otherProtocol);
    return all;
}

std::vector<MessageCase> cases()
{
    using namespace Vsk;
    std::vector<MessageCase> all = slotCases(1149, 1150);
    // The second half swaps the versions: client 1150 with protocol 1149. Moving out of the
    // elements is fine, since the loop owns the temporary vector it walks.
    for (MessageCase& c : slotCases(1150, 1149))
        all.push_back(std::move(c));
    // The 0xE9 rows cross the versions the other way round to show that the price form follows the
    // protocol: client 1300 at protocol 1229 reads 4 bytes after the opcode, client 1100 at 1230
    // reads 16, or 6 with feature 134.
    const std::vector<MessageCase> more = {
        {"0xE6 without 97", 1200, {}, [](WireWriter& w) { w.u8(0xE6).u8(1).u16(3); }, {"onPreyFreeRerolls(1,3)"}},
        {"0xE6 with 97: four bytes dropped", 1200, {GameDroppedPreyRerolls}, [](WireWriter& w) { w.u8(0xE6).u32(5); },
         {}},
        {"0x9D: four bytes dropped", 1200, {}, [](WireWriter& w) { w.u8(0x9D).u32(5); }, {}},
        {"0xE7", 1200, {}, [](WireWriter& w) { w.u8(0xE7).u8(2).u16(60); }, {"onPreyTimeLeft(2,60)"}},
        {"0xE9 at protocol 1229: the price alone", 1300, {}, [](WireWriter& w) { w.u8(0xE9).u32(500); },
         {"onPreyRerollPrice(500,0,0)"}, {}, protocolAt(1229)},
        {"0xE9 at protocol 1229 with 134", 1300, {kShortRerollPrices}, [](WireWriter& w) { w.u8(0xE9).u32(500); },
         {"onPreyRerollPrice(500,0,0)"}, {}, protocolAt(1229)},
        {"0xE9 at protocol 1230: the price bytes and ten more", 1100, {},
         [](WireWriter& w) { w.u8(0xE9).u32(0xFFFFFFFF).u8(1).u8(2).u32(3).u32(4).u8(5).u8(6); },
         {"onPreyRerollPrice(4294967295,1,2)"}, {}, protocolAt(1230)},
        {"0xE9 at protocol 1230 with 134: the price bytes only", 1100, {kShortRerollPrices},
         [](WireWriter& w) { w.u8(0xE9).u32(500).u8(1).u8(2); }, {"onPreyRerollPrice(500,1,2)"}, {},
         protocolAt(1230)},
    };
    all.insert(all.end(), more.begin(), more.end());
    return all;
}
} // namespace

TEST_F(PreyMessagesTest, MessagesReadEveryByteAndRaiseTheirEvents) { expectEveryCase(withSentinel(cases())); }

TEST_F(PreyMessagesTest, EveryMessageCutAtEveryByteIsAParseErrorAndTheNextReadsNormally)
{
    for (const MessageCase& c : cases()) {
        // Each cut appends the whole message to the log, which each check reads: a fresh log per case.
        std::filesystem::remove("packet.log");
        expectEveryCutFails({c});
    }
}

namespace {

// Every message of the family in the form of the session's versions and features, each raising one
// event: every slot state, the free rerolls, the time left and the prices.
std::vector<Bytes> preySeedMessages()
{
    // The versions are read when the builder is called, so the session must already have them set.
    const bool wide = g_game.getClientVersion() >= 1150;
    const auto trailer = [wide](WireWriter& w) -> WireWriter& { return wide ? w.u32(3).u8(1) : w.u16(3); };
    std::vector<Bytes> messages;
    messages.push_back(WireWriter().u8(0x0F));
    messages.push_back(WireWriter().u8(0xE6).u8(0).u16(2));
    messages.push_back(WireWriter().u8(0xE7).u8(1).u16(60));
    WireWriter locked;
    messages.push_back(trailer(locked.u8(0xE8).u8(0).u8(0).u8(1)));
    WireWriter inactive;
    messages.push_back(trailer(inactive.u8(0xE8).u8(1).u8(1)));
    WireWriter active;
    active.u8(0xE8).u8(2).u8(2).string("Rat");
    writePreyOutfit(active, 5);
    messages.push_back(trailer(active.u8(1).u16(2).u8(3).u16(50)));
    // The two selection states share a body. State 4 only adds its triple before the count.
    for (const uint8_t state : {3, 4}) {
        WireWriter selection;
        selection.u8(0xE8).u8(0).u8(state);
        if (state == 4)
            selection.u8(1).u16(2).u8(3);
        selection.u8(2).string("Rat");
        writePreyOutfit(selection, 5);
        selection.string("Bat");
        writePreyOutfit(selection, 6);
        messages.push_back(trailer(selection));
    }
    WireWriter list;
    messages.push_back(trailer(list.u8(0xE8).u8(1).u8(5).u16(2).u16(10).u16(11)));
    WireWriter wildcard;
    messages.push_back(trailer(wildcard.u8(0xE8).u8(2).u8(6).u8(1).u16(2).u8(3).u16(1).u16(12)));
    WireWriter price;
    price.u8(0xE9).u32(500);
    // Must match the reader's choice: 4 bytes of price below 1230, 6 with feature 134, otherwise 4
    // + 2 + 10 = 16. A wrong length here would throw off whatever follows in the seed.
    if (g_game.getProtocolVersion() >= 1230) {
        price.u8(1).u8(2);
        if (!g_game.getFeature(kShortRerollPrices))
            price.u32(3).u32(4).u8(5).u8(6);
    }
    messages.push_back(price);
    return messages;
}

} // namespace

TEST_F(PreyMessagesTest, FuzzSeedsReachEveryMessageOfEveryBand)
{
    // Neither set turns on GameDroppedPreyRerolls, so the 0xE6 seed message keeps the form that
    // raises an event.
    const std::vector<uint8_t> plain = {Vsk::GameEnterGameOnlyOnEnter};
    const std::vector<uint8_t> shortPrices = {Vsk::GameEnterGameOnlyOnEnter, kShortRerollPrices};
    // 1100 has the short trailer, 1150 the long one, and 1230 adds the longer prices. Feature 134
    // matters only from 1230, so just that version is repeated with it.
    expectSeed("prey1100", 2, 1100, plain, preySeedMessages);
    expectSeed("prey1150", 16, 1150, plain, preySeedMessages);
    expectSeed("prey1230", 17, 1230, plain, preySeedMessages);
    expectSeed("prey1230short", 17, 1230, shortPrices, preySeedMessages);
}
