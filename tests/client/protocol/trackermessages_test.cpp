// The tracker, analyzer and supply messages through the dispatcher: one table of (protocol and client
// version, features, bytes) -> state and events with their whole records, each row followed by a
// sentinel that must be read where the message stopped; the local player's virtues and stash flag;
// the party analyzer's throttle on a held clock; the exiva options read from the bytes the client
// sends; every message cut at every byte; the fuzz seeds.
#include <gtest/gtest.h>

#include "client/world/localplayer.h"
#include "support/logmark.h"
#include "support/manualclock.h"
#include "support/sessionaccess.h"
#include "support/thingwirewriters.h"
#include "messagefamilytest.h"
#include "sentinelcases.h"

using namespace familytest;
using namespace sessiontest;
using namespace thingwire;

namespace {

// The handlers have to be in place before a message is dispatched, because events() holds what
// these recorders write down. A player's handler gets the player itself as first argument, and the
// wrapper in recordPlayer drops it, so the text starts with the new value: onHarmonyChange(5,4).
constexpr const char* kTrackerEvents = R"lua(
for _, name in ipairs({ 'onSupplyStashEnter', 'onPartyAnalyzer', 'onQuickLootContainers', 'onReceiveExivaOptions',
    'onImpactTracker', 'onSupplyTracker', 'onLootStats', 'onQuestTracker', 'onUpdateQuestTracker', 'onKillTracker',
    'onRestingAreaState' }) do
  g_game[name] = recorder(name)
end
function recordPlayer(player)
  for _, name in ipairs({ 'onHarmonyChange', 'onSereneChange' }) do
    local record = recorder(name)
    player[name] = function(self, ...) record(...) end
  end
end
)lua";

// Installs the recorders on top of the base fixture and lets go of the player at the end, so that
// harmony, serene and the stash flag do not pass from one test to the next.
class TrackerMessagesTest : public MessageFamilyTest
{
protected:
    void SetUp() override
    {
        // The base goes first: the chunk calls recorder(), which it does not define itself.
        MessageFamilyTest::SetUp();
        run(kTrackerEvents);
    }

    void TearDown() override
    {
        // Two references hold the player, the Lua global and g_player. Both are dropped while the
        // base fixture is still up.
        run("player = nil");
        g_player.reset();
        MessageFamilyTest::TearDown();
    }
};

// A player whose virtues are already set, so that an event's old value shows.
void bindPlayerWithVirtues(ProtocolGame& protocol)
{
    // The setters work through g_player, so the binding has to come first. The cut test clears the
    // events after calling this, so whatever the setters raise is not taken for the message's own
    // event.
    bindPlayer(protocol);
    g_player->setHarmony(4);
    g_player->setSerene(true);
}

// The recorded text of one member. Its keys stand in alphabetical order, while the parameters
// follow the wire: id, highlight, loot, supply, damage, healing. Loot is passed as text because
// its test value does not fit an int.
std::string member(int id, int highlight, const char* loot, int supply, int damage, int healing)
{
    return fmt::format("{{damage={},healing={},highlight={},loot={},memberID={},supply={}}}", damage, healing,
                       highlight, loot, id, supply);
}

// Leaves the message open after the three values that come first in the event (7,8,9). The caller
// still has to write the member count with its members, then the names flag.
void writeAnalyzerHead(WireWriter& w) { w.u8(0x2B).u32(7).u32(8).u8(9); }

void writeMembers(WireWriter& w)
{
    // The count has to match the records below, and kMembers has to change together with them.
    w.u8(2);
    // The loot is 3 * 2^32, whose low 32 bits are zero: a read of half the width would record 0.
    // The other values all differ, so two swapped fields would show.
    w.u32(11).u8(1).u64(12'884'901'888ull).u64(2).u64(3).u64(4);
    w.u32(12).u8(0).u64(5).u64(6).u64(7).u64(8);
}

// What writeMembers() must come out as, in the same order; the arguments here repeat the numbers
// written there.
const std::string kMembers = "{" + member(11, 1, "12884901888", 2, 3, 4) + "," + member(12, 0, "5", 6, 7, 8) + "}";

// Versions come in pairs around a layout edge, such as 1219 and 1220 or 1409 and 1410. The last
// field, where given, prepares the endpoint before the bytes arrive. The cut test walks the same
// rows and expects a parse error for each shorter prefix, so a row must hold a single message: of
// two messages in a row, the first alone would parse.
std::vector<MessageCase> cases()
{
    return {
        {"0x29 1409", 1409, {}, [](WireWriter& w) { w.u8(0x29).u16(2).u16(100).u32(5).u16(0xFFFF).u32(0xFFFFFFFF).u16(1); },
         {"onSupplyStashEnter({{100,5},{65535,4294967295}})"}},
        {"0x29 1410", 1410, {}, [](WireWriter& w) { w.u8(0x29).u16(1).u16(100).u32(5); },
         {"onSupplyStashEnter({{100,5}})"}},
        {"0x29 empty", 1410, {}, [](WireWriter& w) { w.u8(0x29).u16(0); }, {"onSupplyStashEnter({})"}},
        {"0x2A 1219", 1219, {}, [](WireWriter& w) { w.u8(0x2A).u8(1); }, {}, {}, bindPlayer},
        {"0x2A 1220", 1220, {}, [](WireWriter& w) { w.u8(0x2A).u8(1).u8(0xEE); }, {}, {}, bindPlayer},
        {"0x2A without a player", 1220, {}, [](WireWriter& w) { w.u8(0x2A).u8(1).u8(0xEE); }, {}},
        {"0x2B members and names", 1100, {},
         [](WireWriter& w) {
             writeAnalyzerHead(w);
             writeMembers(w);
             // Names flag 1, then a count of its own and pairs of id and name. The names travel
             // apart from the members and arrive as a separate table.
             w.u8(1).u8(2).u32(11).string("Ann").u32(12).string("Bo");
         },
         {"onPartyAnalyzer(7,8,9," + kMembers + ",{{memberID=11,memberName=Ann},{memberID=12,memberName=Bo}})"}},
        {"0x2B names flag 0", 1100, {},
         [](WireWriter& w) {
             writeAnalyzerHead(w);
             writeMembers(w);
             // With the flag at 0 the message ends here, without a names count; the event still
             // carries an empty table. The row after this one has the flag at 1 and a count of 0,
             // which gives the same empty table from one byte more.
             w.u8(0);
         },
         {"onPartyAnalyzer(7,8,9," + kMembers + ",{})"}},
        {"0x2B empty", 1100, {}, [](WireWriter& w) { writeAnalyzerHead(w); w.u8(0).u8(1).u8(0); },
         {"onPartyAnalyzer(7,8,9,{},{})"}},
        {"0xC0 1331", 1331, {}, [](WireWriter& w) { w.u8(0xC0).u8(1).u8(2).u8(3).u16(4).u8(5).u16(6); },
         {"onQuickLootContainers(true,{{3,4,0},{5,6,0}})"}},
        {"0xC0 1332", 1332, {}, [](WireWriter& w) { w.u8(0xC0).u8(0).u8(1).u8(3).u16(4).u16(7); },
         {"onQuickLootContainers(false,{{3,4,7}})"}},
        {"0xC1 harmony", 1332, {}, [](WireWriter& w) { w.u8(0xC1).u8(0).u8(5); }, {"onHarmonyChange(5,4)"}, {},
         bindPlayerWithVirtues},
        {"0xC1 harmony unchanged", 1332, {}, [](WireWriter& w) { w.u8(0xC1).u8(0).u8(4); }, {"onHarmonyChange(4,4)"},
         {}, bindPlayerWithVirtues},
        {"0xC1 serene", 1332, {}, [](WireWriter& w) { w.u8(0xC1).u8(1).u8(0); }, {"onSereneChange(false,true)"}, {},
         bindPlayerWithVirtues},
        {"0xC1 serene unchanged", 1332, {}, [](WireWriter& w) { w.u8(0xC1).u8(1).u8(2); },
         {"onSereneChange(true,true)"}, {}, bindPlayerWithVirtues},
        {"0xC1 harmony without a player", 1332, {}, [](WireWriter& w) { w.u8(0xC1).u8(0).u8(5); }, {}},
        {"0xC1 serene without a player", 1332, {}, [](WireWriter& w) { w.u8(0xC1).u8(1).u8(1); }, {}},
        {"0xC1 virtue list", 1332, {}, [](WireWriter& w) { w.u8(0xC1).u8(2).u8(2).u16(1).u16(2); }, {}, {},
         bindPlayerWithVirtues},
        {"0xC1 kind 3", 1332, {}, [](WireWriter& w) { w.u8(0xC1).u8(3); }, {}, {}, bindPlayerWithVirtues},
        {"0xCA", 1332, {},
         [](WireWriter& w) {
             // Six flags. The third is 2 and is recorded as true, so a flag is tested against zero
             // and not against 1.
             w.u8(0xCA).u8(1).u8(0).u8(2).u8(0).u8(0).u8(1);
             // Four lists, each a u16 count and its strings. The second and fourth are empty, so a
             // name put in the wrong list would change the text.
             w.u16(2).string("Ann").string("Bo").u16(0).u16(1).string("Cy").u16(0);
         },
         {"onReceiveExivaOptions(true,false,true,false,false,true,{Ann,Bo},{},{Cy},{})"}},
        {"0xCC type 1", 1332, {}, [](WireWriter& w) { w.u8(0xCC).u8(1).u32(500).u8(3); },
         {"onImpactTracker(1,500,3,)"}},
        {"0xCC type 2", 1332, {}, [](WireWriter& w) { w.u8(0xCC).u8(2).u32(500).u8(3).string("Rat"); },
         {"onImpactTracker(2,500,3,Rat)"}},
        {"0xCC type 3", 1332, {}, [](WireWriter& w) { w.u8(0xCC).u8(3).u32(500); }, {"onImpactTracker(3,500,0,)"}},
        {"0xCC type 0", 1332, {}, [](WireWriter& w) { w.u8(0xCC).u8(0).u32(1); }, {"onImpactTracker(0,1,0,)"}},
        {"0xCE", 1332, {}, [](WireWriter& w) { w.u8(0xCE).u16(3031); }, {"onSupplyTracker(3031)"}},
        {"0xCF", 1332, {},
         [](WireWriter& w) {
             // The last value of the initializer is the count, recorded as the 30 in item:101:30.
             // The string after it is read correctly only if the item took exactly its own bytes.
             writeItem(w.u8(0xCF), {kStackable, 0, 0, 0, 30});
             w.string("a rat");
         },
         {"onLootStats(item:101:30,a rat)"}},
        {"0xD0 list 1409", 1409, {},
         [](WireWriter& w) { w.u8(0xD0).u8(1).u8(4).u8(1).u16(7).string("s1").string("s2").string("s3"); },
         {"onQuestTracker(4,{{0,7,s1,s2,s3}})"}},
        {"0xD0 list 1410", 1410, {},
         [](WireWriter& w) {
             // From 1410 an entry has two leading ids, and the event gives them in reverse: 7 then
             // 9 on the wire becomes {9,7,...}. The 1409 row has one id and records 0 in the place
             // of the other.
             w.u8(0xD0).u8(1).u8(4).u8(2).u16(7).u16(9).string("s1").string("s2").string("s3");
             // A second entry with empty strings: each still takes its length on the wire and
             // leaves an empty place in {2,1,,,}.
             w.u16(1).u16(2).string("").string("").string("");
         },
         {"onQuestTracker(4,{{9,7,s1,s2,s3},{2,1,,,}})"}},
        {"0xD0 update 1409", 1409, {}, [](WireWriter& w) { w.u8(0xD0).u8(0).u16(9).string("s2").string("s3"); },
         {"onUpdateQuestTracker(0,9,,s2,s3)"}},
        {"0xD0 update 1410", 1410, {},
         [](WireWriter& w) { w.u8(0xD0).u8(0).u16(7).u16(9).string("s1").string("s2").string("s3"); },
         {"onUpdateQuestTracker(7,9,s1,s2,s3)"}},
        {"0xD0 kind 2", 1410, {}, [](WireWriter& w) { w.u8(0xD0).u8(2); }, {}},
        {"0xD1 no items", 1332, {},
         [](WireWriter& w) {
             writeOutfit(w.u8(0xD1).string("Rat"), OutfitForm{kLook}, false);
             // An item count of 0 still raises the event, with an empty table.
             w.u8(0);
         },
         {"onKillTracker(Rat,{auxType=0,body=2,feet=4,head=1,legs=3,type=5},{})"}},
        {"0xD1 two items", 1332, {},
         [](WireWriter& w) {
             writeOutfit(w.u8(0xD1).string("Rat"), OutfitForm{kLook}, false);
             w.u8(2);
             // The two items differ in kind, so the list comes out right only if the reader finds
             // the second one by the first one's own form.
             writeItem(w, {kPlain});
             writeItem(w, {kStackable, 0, 0, 0, 3});
         },
         {"onKillTracker(Rat,{auxType=0,body=2,feet=4,head=1,legs=3,type=5},{item:100:0,item:101:3})"}},
        {"0xA9", 1332, {}, [](WireWriter& w) { w.u8(0xA9).u8(1).u8(0).string("Resting"); },
         {"onRestingAreaState(1,0,Resting)"}},
    };
}

} // namespace

TEST_F(TrackerMessagesTest, MessagesReadEveryByteAndRaiseTheirRecords)
{
    // The analyzer's throttle reads this clock, so the 0x2B rows do not depend on how long the
    // test runs.
    ManualClock clock;
    expectEveryCase(withSentinel(cases()));
}

// Each whole message after a cut one starts from the case's state again: the virtues from their
// values before, the analyzer's throttle a second later.
TEST_F(TrackerMessagesTest, EveryMessageCutAtEveryByteIsAParseErrorAndTheNextReadsNormally)
{
    ManualClock clock;
    for (const MessageCase& c : cases()) {
        // One endpoint serves all cuts of a row, which is what shows that a parse error leaves it
        // able to read the next message.
        const ProtocolGamePtr protocol = prepare(c);
        const Bytes whole = bytesOf(c);
        // Starts at 1, since the opcode must be there to choose a handler, and stops before the
        // full size, which is dispatched below. The three bytes of "0x2A 1220" give two cuts, of
        // lengths 1 and 2.
        for (size_t length = 1; length < whole.size(); ++length) {
            SCOPED_TRACE(fmt::format("{} cut to {}", c.name, length));
            // The whole analyzer message of the round before stamped its time, and less than a
            // full second later the next one would raise nothing. The clock then stands still
            // within a round, so the whole message also shows that the cut one did not use up the
            // gap.
            clock.advance(1000);
            // Without a reset the second round would find harmony at 5 from the first and record
            // onHarmonyChange(5,5) in place of (5,4).
            if (c.before)
                c.before(*protocol);
            clearEvents();
            // Taken right before the dispatch, so that the count below covers this cut alone.
            LogMark mark;
            const int recordsBefore = packetLogRecords();
            EXPECT_EQ(dispatch(protocol, Bytes(whole.begin(), whole.begin() + static_cast<long>(length))), -1);
            EXPECT_EQ(mark.count(Fw::LogError, "InputMessage eof reached"), 1);
            // A failed message leaves exactly one record in the packet log, however early it was
            // cut.
            EXPECT_EQ(packetLogRecords(), recordsBefore + 1);
            // For these rows the event comes after the last field has been read; a handler that
            // raised it halfway would fail here.
            EXPECT_TRUE(events().empty());
            if (c.before)
                c.before(*protocol);
            clearEvents();
            EXPECT_EQ(dispatch(protocol, whole), 0);
            EXPECT_EQ(events(), c.events);
        }
        detachEndpoint();
    }
}

TEST_F(TrackerMessagesTest, TheStashFlagAndTheVirtuesAreWrittenToTheLocalPlayer)
{
    for (const uint16_t version : {1219, 1220}) {
        SCOPED_TRACE(version);
        const ProtocolGamePtr protocol = attachEndpointAt(version, {});
        bindPlayer(*protocol);
        WireWriter on;
        // 7 and not 1: a nonzero byte means available.
        on.u8(0x2A).u8(7);
        // The extra byte from 1220 on is the opposite of the flag, here 0 after 7 and below 1
        // after 0. A handler that took the flag from the wrong byte would turn both results
        // around.
        if (version >= 1220)
            on.u8(0);
        EXPECT_EQ(dispatch(protocol, on), 0);
        EXPECT_TRUE(g_player->isSupplyStashAvailable());
        WireWriter off;
        off.u8(0x2A).u8(0);
        if (version >= 1220)
            off.u8(1);
        EXPECT_EQ(dispatch(protocol, off), 0);
        EXPECT_FALSE(g_player->isSupplyStashAvailable());
        // The flag is stored without an event, so a script has to ask the player for it.
        EXPECT_TRUE(events().empty());
        detachEndpoint();
    }

    const ProtocolGamePtr protocol = attachEndpointAt(1332, {});
    bindPlayer(*protocol);
    // Two messages in one buffer: the dispatcher goes on with the next opcode where the first
    // message ended. The old values in the events, 0 and false, are those of a newly bound player.
    EXPECT_EQ(dispatch(protocol, WireWriter().u8(0xC1).u8(0).u8(6).u8(0xC1).u8(1).u8(1)), 0);
    EXPECT_EQ(g_player->getHarmony(), 6);
    EXPECT_TRUE(g_player->isSerene());
    EXPECT_EQ(events(), (std::vector<std::string>{"onHarmonyChange(6,0)", "onSereneChange(true,false)"}));
}

TEST_F(TrackerMessagesTest, WhatTheStashFlagAndTheVirtuesWroteBeforeACutStays)
{
    const ProtocolGamePtr protocol = attachEndpointAt(1220, {});
    bindPlayer(*protocol);
    // The byte that follows the flag from 1220 on is missing. The flag is stored before that byte
    // is read, so it stays set although the message fails.
    EXPECT_EQ(dispatch(protocol, WireWriter().u8(0x2A).u8(1)), -1);
    EXPECT_TRUE(g_player->isSupplyStashAvailable());
    // The second virtue is cut: the first one's value and event stay.
    EXPECT_EQ(dispatch(protocol, WireWriter().u8(0xC1).u8(0).u8(6).u8(0xC1).u8(1)), -1);
    EXPECT_EQ(g_player->getHarmony(), 6);
    // The kind byte of the second virtue was read but not its value, so serene keeps its initial
    // false.
    EXPECT_FALSE(g_player->isSerene());
    EXPECT_EQ(events(), (std::vector<std::string>{"onHarmonyChange(6,0)"}));
}

TEST_F(TrackerMessagesTest, ThePartyAnalyzerRaisesAtMostOncePerSecondAndKeepsTheFirstTime)
{
    // A start well away from 0 tells a stamped time from that of a fresh endpoint, which is 0.
    ManualClock clock(50'000);
    const ProtocolGamePtr protocol = attachEndpointAt(1100, {});
    WireWriter w;
    writeAnalyzerHead(w);
    w.u8(0).u8(0);
    const std::string event = "onPartyAnalyzer(7,8,9,{},{})";

    EXPECT_EQ(dispatch(protocol, w), 0);
    EXPECT_EQ(protocol->getPartyAnalyzerTime(), 50'000);
    // One millisecond short: the message is read to its end and returns 0, but raises nothing and
    // leaves the time at 50,000. The gap therefore runs from the last raised event, so a steady
    // stream of messages cannot hold the event back.
    clock.advance(999);
    EXPECT_EQ(dispatch(protocol, w), 0);
    EXPECT_EQ(protocol->getPartyAnalyzerTime(), 50'000);
    // Exactly 1000 ms after the first event the next one is let through; the limit belongs to the
    // open side.
    clock.advance(1);
    EXPECT_EQ(dispatch(protocol, w), 0);
    EXPECT_EQ(protocol->getPartyAnalyzerTime(), 51'000);
    EXPECT_EQ(events(), (std::vector<std::string>{event, event}));
}

TEST_F(TrackerMessagesTest, AnEndpointsFirstPartyAnalyzerRaisesWithinTheProcesssFirstSecond)
{
    ManualClock clock(0);
    const ProtocolGamePtr protocol = attachEndpointAt(1100, {});
    WireWriter w;
    writeAnalyzerHead(w);
    w.u8(0).u8(0);
    // A fresh endpoint's time is 0, so a plain comparison would see 400 - 0 < 1000 and drop the
    // event. The first message has to pass regardless.
    clock.set(400);
    EXPECT_EQ(dispatch(protocol, w), 0);
    EXPECT_EQ(events(), (std::vector<std::string>{"onPartyAnalyzer(7,8,9,{},{})"}));
    EXPECT_EQ(protocol->getPartyAnalyzerTime(), 400);
    // From then on the gap holds.
    clock.set(1399);
    // 1399 - 400 = 999, one short of the gap.
    EXPECT_EQ(dispatch(protocol, w), 0);
    EXPECT_EQ(events().size(), 1u);
    // A new endpoint starts afresh.
    detachEndpoint();
    // The clock still stands at 1399. Had the time 400 come over from the old endpoint, the
    // message below would be dropped again.
    const ProtocolGamePtr next = attachEndpointAt(1100, {});
    EXPECT_EQ(next->getPartyAnalyzerTime(), 0);
    EXPECT_EQ(dispatch(next, w), 0);
    // One event and not two: the list was emptied when the endpoint was replaced.
    EXPECT_EQ(events(), (std::vector<std::string>{"onPartyAnalyzer(7,8,9,{},{})"}));
}

// The layout is the client's own: these are the bytes the action tests hold the sent exiva options
// to for the same values.
TEST_F(TrackerMessagesTest, TheExivaOptionsReadTheBytesTheClientSendsForThem)
{
    const ProtocolGamePtr protocol = attachEndpointAt(1332, {});
    // Six flags, then the four lists: one name, none, two, none.
    const Bytes sent = WireWriter().u8(0xCA).u8(1).u8(0).u8(1).u8(0).u8(1).u8(1).u16(1).string("a").u16(0).u16(2)
                           .string("bc").string("d").u16(0);
    EXPECT_EQ(dispatch(protocol, sent), 0);
    EXPECT_EQ(events(), (std::vector<std::string>{"onReceiveExivaOptions(true,false,true,false,true,true,{a},{},{bc,d},{})"}));
    // The eight zero bytes are the four u16 counts, all 0.
    const Bytes empty = WireWriter().u8(0xCA).u8(1).u8(0).u8(1).u8(0).u8(1).u8(1).zeros(8);
    clearEvents();
    EXPECT_EQ(dispatch(protocol, empty), 0);
    EXPECT_EQ(events(), (std::vector<std::string>{"onReceiveExivaOptions(true,false,true,false,true,true,{},{},{},{})"}));
}

namespace {

// Every message of the family in the form of the session's versions: the stash tails, the quick-loot
// second id and the quest tracker's ids follow them.
std::vector<Bytes> trackerSeedMessages()
{
    // Both versions are needed: the stash forms follow the protocol version, the quick-loot and
    // quest forms the client version. They are read at the time of the call, so the session's
    // versions must be set before it.
    const uint16_t protocol = g_game.getProtocolVersion();
    const uint16_t client = g_game.getClientVersion();
    std::vector<Bytes> messages;
    messages.push_back(WireWriter().u8(0x0F));
    WireWriter stash;
    stash.u8(0x29).u16(2).u16(100).u32(5).u16(101).u32(6);
    // Below 1410 one more u16 follows the entries.
    if (protocol < 1410)
        stash.u16(1);
    messages.push_back(stash);
    WireWriter available;
    available.u8(0x2A).u8(1);
    if (protocol >= 1220)
        available.u8(0);
    messages.push_back(available);
    WireWriter analyzer;
    writeAnalyzerHead(analyzer);
    writeMembers(analyzer);
    // One name for two members: the names have their own count and need not cover the member list.
    analyzer.u8(1).u8(1).u32(11).string("Ann");
    messages.push_back(analyzer);
    WireWriter quickLoot;
    quickLoot.u8(0xC0).u8(1).u8(1).u8(3).u16(4);
    // The second id of a quick-loot entry, present from 1332 on.
    if (client >= 1332)
        quickLoot.u16(5);
    messages.push_back(quickLoot);
    messages.push_back(WireWriter().u8(0xC1).u8(0).u8(5));
    messages.push_back(WireWriter().u8(0xC1).u8(1).u8(1));
    // The list form of the virtues is read to its end but raises nothing, even with a player.
    messages.push_back(WireWriter().u8(0xC1).u8(2).u8(2).u16(1).u16(2));
    messages.push_back(WireWriter().u8(0xCA).u8(1).u8(0).u8(1).u8(0).u8(1).u8(1).u16(1).string("a").u16(0).u16(2)
                           .string("bc").string("d").u16(0));
    messages.push_back(WireWriter().u8(0xCC).u8(1).u32(500).u8(3));
    messages.push_back(WireWriter().u8(0xCC).u8(2).u32(500).u8(3).string("Rat"));
    messages.push_back(WireWriter().u8(0xCE).u16(3031));
    WireWriter loot;
    writeItem(loot.u8(0xCF), {kPlain});
    loot.string("a rat");
    messages.push_back(loot);
    WireWriter quests;
    quests.u8(0xD0).u8(1).u8(4).u8(1).u16(7);
    if (client >= 1410)
        quests.u16(9);
    quests.string("s1").string("s2").string("s3");
    messages.push_back(quests);
    WireWriter update;
    update.u8(0xD0).u8(0);
    // The 1410 form adds two fields in different places, an id in front and the first string after
    // the second id, so the remaining fields are written between the checks.
    if (client >= 1410)
        update.u16(7);
    update.u16(9);
    if (client >= 1410)
        update.string("s1");
    update.string("s2").string("s3");
    messages.push_back(update);
    WireWriter kills;
    writeOutfit(kills.u8(0xD1).string("Rat"), OutfitForm{kLook}, false);
    kills.u8(2);
    writeItem(kills, {kPlain});
    writeItem(kills, {kPlain});
    messages.push_back(kills);
    messages.push_back(WireWriter().u8(0xA9).u8(1).u8(0).string("Resting"));
    return messages;
}

// The stash flag and the virtues raise nothing on an endpoint without a local player.
size_t trackerSeedEvents(const Bytes& message) { return message[0] == 0x2A || message[0] == 0xC1 ? 0 : 1; }

} // namespace

TEST_F(TrackerMessagesTest, FuzzSeedsReachEveryMessageOfEveryLayout)
{
    ManualClock clock;
    // The three versions divide the optional fields: 1220 has the stash tails but no second
    // quick-loot id, 1332 adds that id, and 1410 drops the u16 after the stash entries and has the
    // longer quest forms.
    expectSeed("trackers1220", 25, 1220, {Vsk::GameEnterGameOnlyOnEnter}, trackerSeedMessages, trackerSeedEvents);
    expectSeed("trackers1410", 20, 1410, {Vsk::GameEnterGameOnlyOnEnter}, trackerSeedMessages, trackerSeedEvents);
    expectSeed("trackers1332", 7, 1332, {Vsk::GameEnterGameOnlyOnEnter}, trackerSeedMessages, trackerSeedEvents);
}
