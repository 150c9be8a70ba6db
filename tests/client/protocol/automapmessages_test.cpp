// The automap flag and the messages read and dropped: one table of (client version, features, bytes)
// -> events, each row followed by a sentinel that must be read where the message stopped; the
// cyclopedia map subtypes without a reader fail naming themselves; the item list's tier byte follows
// the catalogue; every message cut at every byte; the fuzz seeds.
#include <gtest/gtest.h>

#include "support/logmark.h"
#include "messagefamilytest.h"
#include "sentinelcases.h"

using namespace familytest;
using namespace sessiontest;

namespace {

// Feature number that adds a last byte to the flag message. With it on, the rows expect 0 there to
// raise onAddAutomapFlag and 1 to raise onRemoveAutomapFlag; rows whose message ends at the text
// name it in their last list.
constexpr uint8_t kAutomapRemove = 38;

constexpr const char* kAutomapEvents = R"lua(
for _, name in ipairs({ 'onAddAutomapFlag', 'onRemoveAutomapFlag' }) do
  g_game[name] = recorder(name)
end
)lua";

class AutomapMessagesTest : public MessageFamilyTest
{
protected:
    void SetUp() override
    {
        MessageFamilyTest::SetUp();
        run(kAutomapEvents);
    }
};

// Has to change together with writeFlag: the position, the 3 and the text written there come back
// here as the recorded arguments.
const std::string kFlagArgs = "({x=100,y=200,z=7},3,Mine)";

// Writes only the body the layouts share. The caller puts the opcode and, from 1200, the subtype 0
// in front, and the remove byte behind when the feature is on.
void writeFlag(WireWriter& w) { w.u16(100).u16(200).u8(7).u8(3).string("Mine"); }

// A row that expects no event. An empty event list would also fit a reader that stops early or
// reads too far, so the sentinel after the message is what proves its length.
MessageCase dropped(const char* name, uint16_t version, std::function<void(WireWriter&)> write)
{
    return {name, version, {}, std::move(write), {}};
}

std::vector<MessageCase> cases()
{
    // For 0xDD the edge is 1200: at 1199 the position follows the opcode, from 1200 a subtype byte
    // stands between them. The position 0xFFFF, 0xFFFF, 0xFF is expected in Lua as nil, with the
    // event still raised.
    std::vector<MessageCase> all = {
        {"0xDD 1199 without the remove byte", 1199, {}, [](WireWriter& w) { writeFlag(w.u8(0xDD)); },
         {"onAddAutomapFlag" + kFlagArgs}, {kAutomapRemove}},
        {"0xDD 1199 removed", 1199, {kAutomapRemove}, [](WireWriter& w) { writeFlag(w.u8(0xDD)); w.u8(1); },
         {"onRemoveAutomapFlag" + kFlagArgs}},
        {"0xDD 1200 subtype 0 kept", 1200, {kAutomapRemove},
         [](WireWriter& w) { writeFlag(w.u8(0xDD).u8(0)); w.u8(0); }, {"onAddAutomapFlag" + kFlagArgs}},
        {"0xDD 1200 subtype 0 removed", 1200, {kAutomapRemove},
         [](WireWriter& w) { writeFlag(w.u8(0xDD).u8(0)); w.u8(1); }, {"onRemoveAutomapFlag" + kFlagArgs}},
        {"0xDD 1200 subtype 0 without the remove byte", 1200, {},
         [](WireWriter& w) { writeFlag(w.u8(0xDD).u8(0)); }, {"onAddAutomapFlag" + kFlagArgs}, {kAutomapRemove}},
        {"0xDD invalid position", 1200, {},
         [](WireWriter& w) { w.u8(0xDD).u8(0).u16(0xFFFF).u16(0xFFFF).u8(0xFF).u8(0).string(""); },
         {"onAddAutomapFlag(nil,0,)"}, {kAutomapRemove}},
        dropped("0xDD subtype 1", 1200,
                [](WireWriter& w) {
                    // Three counted lists: 2 entries of four bytes (1, 2, 3 and 4, 5, 6), then 1
                    // number (7), then 3 numbers (8, 9, 10). The counts differ, so a reader that
                    // took one list's count for the next would end in the wrong place.
                    w.u8(0xDD).u8(1).u16(2).u16(1).u8(2).u8(3).u16(4).u8(5).u8(6);
                    w.u16(1).u16(7).u16(3).u16(8).u16(9).u16(10);
                }),
        dropped("0xDD subtype 1 empty", 1200, [](WireWriter& w) { w.u8(0xDD).u8(1).u16(0).u16(0).u16(0); }),
        dropped("0xDD subtype 5", 1200,
                [](WireWriter& w) { w.u8(0xDD).u8(5).u16(1).u8(2).u8(3).u8(2).u16(4).u16(5).u8(6).u8(7).u16(8).u16(9).u8(10).u8(11); }),
        dropped("0xDD subtype 9", 1200,
                [](WireWriter& w) { w.u8(0xDD).u8(9).u64(1).u8(2).u16(3).u8(4).u64(5).u16(6).u8(7).u64(8); }),
        dropped("0xDD subtype 10", 1200, [](WireWriter& w) { w.u8(0xDD).u8(10).u16(0x1234); }),
        dropped("0xDD subtype 11", 1200, [](WireWriter& w) { w.u8(0xDD).u8(11).u16(0x1234); }),
        dropped("0x63 count 0", 1100, [](WireWriter& w) { w.u8(0x63).u32(0); }),
        dropped("0x63 count 3", 1100, [](WireWriter& w) { w.u8(0x63).u32(3).u8(1).u8(2).u8(3); }),
        dropped("0xC3 kind 0", 1100, [](WireWriter& w) { w.u8(0xC3).u32(1).u8(0).u8(9); }),
        dropped("0xC3 kind 1", 1100, [](WireWriter& w) { w.u8(0xC3).u32(1).u8(1).u8(9).u8(9); }),
        dropped("0xC3 kind 2", 1100, [](WireWriter& w) { w.u8(0xC3).u32(1).u8(2).u8(9); }),
        dropped("0xC6", 1100,
                [](WireWriter& w) {
                    // The bytes 1 to 4 fill the place of the u32 that is 0 in the empty row below.
                    // The head is 4 + 4 + 3 + 4 bytes, then come a count of 2 and two u32: 25
                    // bytes after the opcode, against 17 when empty.
                    w.u8(0xC6).u32(1).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(7).u32(8).u16(2).u32(9).u32(10);
                }),
        dropped("0xC6 empty", 1100, [](WireWriter& w) { w.u8(0xC6).u32(1).u32(0).u8(0).u8(0).u8(0).u32(8).u16(0); }),
        dropped("0xC7 empty", 1100, [](WireWriter& w) { w.u8(0xC7).u16(0); }),
    };

    // 0xC7 entries: each state with its flags, one entry per message.
    const std::vector<std::pair<const char*, std::function<void(WireWriter&)>>> entries = {
        {"state 0 empty text, flag 1", [](WireWriter& w) { w.u8(0).string("").u8(1).u8(2); }},
        {"state 0 text, flag 0", [](WireWriter& w) { w.u8(0).string("a").u8(0).u8(2).u32(3).u64(4); }},
        {"state 0 text, flag 1", [](WireWriter& w) { w.u8(0).string("a").u8(1).u8(2).u32(3).u64(4).u64(5); }},
        {"state 1", [](WireWriter& w) { w.u8(1); }},
        {"state 2 flag 0", [](WireWriter& w) { w.u8(2).string("b").u32(1).u8(0); }},
        {"state 2 flag 1", [](WireWriter& w) { w.u8(2).string("b").u32(1).u8(1).u8(2).u8(3); }},
        {"state 3 flags 0 0", [](WireWriter& w) { w.u8(3).string("c").u32(1).u8(0).u32(2).string("d").u8(3).u64(4).u8(0); }},
        {"state 3 flags 1 1",
         [](WireWriter& w) {
             // The first flag brings two bytes at once (5, 6) and one more at the very end; the
             // second flag brings two after itself. So 1 1 ends with three bytes, 1 0 with one and
             // 0 0 with none.
             w.u8(3).string("c").u32(1).u8(1).u8(5).u8(6).u32(2).string("d").u8(3).u64(4).u8(1).u8(7).u8(8).u8(9);
         }},
        {"state 3 flags 1 0",
         [](WireWriter& w) { w.u8(3).string("c").u32(1).u8(1).u8(5).u8(6).u32(2).string("d").u8(3).u64(4).u8(0).u8(9); }},
        {"state 4 flag 0", [](WireWriter& w) { w.u8(4).string("e").u32(1).u8(0).u32(2); }},
        {"state 4 flag 1", [](WireWriter& w) { w.u8(4).string("e").u32(1).u8(1).u8(2).u8(3).u32(4).u8(5); }},
        {"state 5", [](WireWriter& w) { w.u8(5); }},
    };
    // The list of entries is gone when the rows are run, so each lambda holds its own copy of the
    // writer; the name may stay a pointer because it is a literal.
    for (const auto& [name, entry] : entries)
        all.push_back(dropped(name, 1100, [entry = entry](WireWriter& w) {
            w.u8(0xC7).u16(1).u32(0x01020304).u8(7);
            entry(w);
        }));
    all.push_back(dropped("0xC7 two entries", 1100, [](WireWriter& w) {
        // The first entry is in state 1, which has no body, so the second entry's u32 3 must be
        // read straight after the state byte.
        w.u8(0xC7).u16(2).u32(1).u8(2).u8(1).u32(3).u8(4).u8(2).string("b").u32(1).u8(0);
    }));

    // 0xCD: an entry is u16 and u32 before 1281; from 1281 a classified type's entry has its tier.
    all.push_back(dropped("0xCD 1280", 1280, [](WireWriter& w) {
        w.u8(0xCD).u16(2).u16(kClassified).u32(1).u16(kPlain).u32(2);
    }));
    all.push_back(dropped("0xCD 1281", 1281, [](WireWriter& w) {
        // The amount is now a u64. Only the classified type has a tier byte (3), which makes its
        // entry 11 bytes and the others 10; id 0 and the id after kLastItem must be read without a
        // tier instead of failing.
        w.u8(0xCD).u16(4).u16(kClassified).u8(3).u64(1).u16(kPlain).u64(2).u16(0).u64(3).u16(kLastItem + 1).u64(4);
    }));
    all.push_back(dropped("0xCD 1281 empty", 1281, [](WireWriter& w) { w.u8(0xCD).u16(0); }));
    return all;
}

} // namespace

TEST_F(AutomapMessagesTest, MessagesReadEveryByteAndRaiseTheirFlags) { expectEveryCase(withSentinel(cases())); }

TEST_F(AutomapMessagesTest, EveryMessageCutAtEveryByteIsAParseErrorAndTheNextReadsNormally)
{
    // The rows go in without a sentinel, so that the cuts fall only inside the message under test.
    expectEveryCutFails(cases());
}

TEST_F(AutomapMessagesTest, ACyclopediaMapSubtypeWithoutAReaderIsAParseErrorNamingIt)
{
    // These are the gaps between the subtypes the table reads (0, 1, 5, 9, 10, 11) and the values
    // above them. Two bytes still follow the subtype, so the error cannot come from the message
    // running out.
    for (const int subtype : {2, 3, 4, 6, 7, 8, 12, 255}) {
        SCOPED_TRACE(subtype);
        const ProtocolGamePtr protocol = attachEndpointAt(1200, {kAutomapRemove});
        LogMark mark;
        EXPECT_EQ(dispatch(protocol, WireWriter().u8(0xDD).u8(static_cast<uint8_t>(subtype)).u8(0x18).u8(4)), -1);
        EXPECT_TRUE(mark.has(Fw::LogError,
                             fmt::format("ProtocolGame::parseAutomapFlag: unhandled cyclopedia map data subtype {}",
                                         subtype)));
        EXPECT_TRUE(events().empty());
        detachEndpoint();
    }
}

TEST_F(AutomapMessagesTest, BelowTheCyclopediaMapTheFirstByteIsThePosition)
{
    // At 1199 a first byte of 2 is the position's low byte, not a subtype.
    const ProtocolGamePtr protocol = attachEndpointAt(1199, {});
    // With the feature on, a remove byte would be expected after the text, where this message
    // ends.
    g_game.disableFeature(kAutomapRemove);
    EXPECT_EQ(dispatch(protocol, WireWriter().u8(0xDD).u16(2).u16(3).u8(4).u8(5).string("x")), 0);
    EXPECT_EQ(events(), (std::vector<std::string>{"onAddAutomapFlag({x=2,y=3,z=4},5,x)"}));
}

namespace {

// Builds the messages from the current session's version and features, so it is handed to
// expectSeed as a function and must run only once that session is set up.
std::vector<Bytes> automapSeedMessages()
{
    std::vector<Bytes> messages;
    messages.push_back(WireWriter().u8(0x0F));
    WireWriter flag;
    flag.u8(0xDD);
    if (g_game.getClientVersion() >= 1200)
        flag.u8(0);
    writeFlag(flag);
    if (g_game.getFeature(kAutomapRemove))
        flag.u8(1);
    messages.push_back(flag);
    // Below 1200 the byte after the opcode belongs to the position, so these subtypes can be
    // written only from 1200 on. Their lists hold one element each, enough to enter every loop
    // once.
    if (g_game.getClientVersion() >= 1200) {
        messages.push_back(WireWriter().u8(0xDD).u8(1).u16(1).u16(1).u8(2).u8(3).u16(1).u16(7).u16(1).u16(8));
        messages.push_back(WireWriter().u8(0xDD).u8(5).u16(1).u8(2).u8(3).u8(1).u16(4).u16(5).u8(6).u8(7));
        messages.push_back(WireWriter().u8(0xDD).u8(9).u64(1).u8(1).u16(3).u8(4).u64(5));
        messages.push_back(WireWriter().u8(0xDD).u8(10).u16(1));
    }
    messages.push_back(WireWriter().u8(0x63).u32(2).u8(1).u8(2));
    messages.push_back(WireWriter().u8(0xC3).u32(1).u8(1).u8(2).u8(3));
    messages.push_back(WireWriter().u8(0xC6).u32(1).u32(0).u8(0).u8(0).u8(0).u32(2).u16(1).u32(3));
    WireWriter auction;
    // Five entries, each a u32, a byte and a state: 0, 2, 3, 4 and 4 again, the last one with flag
    // 0 so that both forms of state 4 are in the seed.
    auction.u8(0xC7).u16(5);
    auction.u32(1).u8(0).u8(0).string("a").u8(1).u8(2).u32(3).u64(4).u64(5);
    auction.u32(1).u8(0).u8(2).string("b").u32(1).u8(1).u8(2).u8(3);
    auction.u32(1).u8(0).u8(3).string("c").u32(1).u8(1).u8(5).u8(6).u32(2).string("d").u8(3).u64(4).u8(1).u8(7).u8(8).u8(9);
    auction.u32(1).u8(0).u8(4).string("e").u32(1).u8(1).u8(2).u8(3).u32(4).u8(5);
    auction.u32(1).u8(0).u8(4).string("e").u32(1).u8(0).u32(2);
    messages.push_back(auction);
    WireWriter items;
    items.u8(0xCD).u16(2);
    if (g_game.getClientVersion() >= 1281)
        items.u16(kClassified).u8(1).u64(1).u16(kPlain).u64(2);
    else
        items.u16(kClassified).u32(1).u16(kPlain).u32(2);
    messages.push_back(items);
    return messages;
}

// Only the flag raises an event.
size_t automapSeedEvents(const Bytes& message)
{
    // The opcode is tested first because the message 0x0F has no second byte. The version comes
    // before message[1], which at 1100 is 100, the low byte of x, and not a subtype.
    const bool flag = message[0] == 0xDD && (g_game.getClientVersion() < 1200 || message[1] == 0);
    return flag ? 1 : 0;
}

} // namespace

TEST_F(AutomapMessagesTest, FuzzSeedsReachEveryMessageOfEveryLayout)
{
    // One seed for each layout: subtype and remove byte at 1200, neither subtype nor cyclopedia
    // messages at 1100, and the tier with u64 amounts at 1281.
    expectSeed("automap1200", 3, 1200, {Vsk::GameEnterGameOnlyOnEnter, kAutomapRemove}, automapSeedMessages,
               automapSeedEvents);
    expectSeed("automap1100", 2, 1100, {Vsk::GameEnterGameOnlyOnEnter}, automapSeedMessages, automapSeedEvents);
    expectSeed("automap1281", 4, 1281, {Vsk::GameEnterGameOnlyOnEnter}, automapSeedMessages, automapSeedEvents);
}
