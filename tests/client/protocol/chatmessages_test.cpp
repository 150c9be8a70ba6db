// Chat, channel and text messages through the dispatcher, with a real script state recording the
// events: which fields each mode and version reads, the names as scripts receive them, the errors of
// modes a message does not accept, and every message cut short.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <fmt/format.h>

#include "client/game/gamefeatures.h"
#include "client/world/map.h"
#include "client/world/maptexts.h"
#include "core/eventdispatcher.h"
#include "support/gamesessionfixture.h"
#include "support/logmark.h"
#include "testpaths.h"

using namespace sessiontest;

namespace {

// With this feature, 0xAC and 0xB2 carry two name lists after the channel name, each a u16 count
// and that many strings. The names are read but no event passes them on. The case names below
// refer to features by number, so "with 11" means this one.
constexpr uint8_t kChannelPlayerLists = 11;
// Changes only how names reach the scripts, not what is read: talk and 0xAD title-case the name,
// while the other messages tested with it leave names as sent.
constexpr uint8_t kFormatNames = Vsk::GameFormatCreatureName;
// Puts a u32 before the speaker's name in a talk message. From 1281 an id other than 0 also brings
// one extra byte right after the name.
constexpr uint8_t kStatementIds = 45;
// Puts a u16 between the name (or its extra byte) and the mode byte. It arrives as the second
// argument of onTalk, which is 0 without this feature.
constexpr uint8_t kSpeakerLevel = 46;

// The events of this family: positions as x:y:z, tables as {a,b}, keyed entries as key=value.
constexpr const char* kChatEvents = R"lua(
local function show(v)
  if type(v) ~= 'table' then return tostring(v) end
  if v.x ~= nil then return v.x .. ':' .. v.y .. ':' .. v.z end
  if v.npcIds ~= nil then return 'npcs' .. show(v.npcIds) .. 'buttons' .. show(v.buttons) end
  if v.text ~= nil then return v.id .. '=' .. v.text end
  local parts = {}
  for i = 1, #v do parts[#parts + 1] = show(v[i]) end
  return '{' .. table.concat(parts, ',') .. '}'
end
for _, name in ipairs({ 'onTalk', 'onChannelList', 'onOpenChannel', 'onOpenPrivateChannel',
    'onRuleViolationChannel', 'onRuleViolationRemove', 'onRuleViolationCancel', 'onRuleViolationLock',
    'onOpenOwnPrivateChannel', 'onCloseChannel', 'onTextMessage', 'onTutorialHint', 'onChannelEvent',
    'onNpcChatWindow', 'onNpcChatWindowClose' }) do
  g_game[name] = function(...)
    local parts = {}
    for i = 1, select('#', ...) do parts[#parts + 1] = show((select(i, ...))) end
    events[#events + 1] = name .. '(' .. table.concat(parts, ',') .. ')'
  end
end
)lua";

// One message at a version and feature set: the events it raises, or the error it fails with (and then
// no event). A message that succeeds is read to its last byte.
struct Case
{
    const char* name;
    uint16_t version;
    std::vector<uint8_t> features;
    Bytes bytes;
    // Compared as a whole list, so an extra event or a changed order fails the case just as a
    // missing one does.
    std::vector<std::string> events;
    // Left empty it selects the success checks, which is why most rows omit it. Otherwise this
    // text must be logged as an error exactly once.
    std::string error = {};
};

// Replaces the script handlers of this family with recorders, so a test compares strings such as
// onTalk(Rat,0,1,hi,0,100:200:7) instead of inspecting Lua values. Each test attaches an endpoint
// through prepare, dispatches bytes and reads the result with events(). TextMessagesTest builds on
// this class and adds the map.
class ChatMessagesTest : public SessionTest
{
protected:
    void SetUp() override
    {
        // The base goes first because the recorder chunk neither creates the script state nor
        // defines the events table its handlers append to.
        SessionTest::SetUp();
        run(kChatEvents);
    }

    void TearDown() override
    {
        // Covers tests that leave their endpoint attached. It also runs after runCases has already
        // detached the last one, so detaching twice has to stay harmless.
        detachEndpoint();
        SessionTest::TearDown();
    }

    static ProtocolGamePtr prepare(uint16_t version, const std::vector<uint8_t>& features)
    {
        return attachEndpointAt(version, features);
    }

    // Runs each row on an endpoint of its own, so that the version, the features and a failed
    // parse of one row cannot affect the next. The events are compared exactly, which relies on
    // each row starting with an empty event list.
    void runCases(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const ProtocolGamePtr protocol = prepare(c.version, c.features);
            // Taken after the endpoint is attached and anew for each row: two rows in a row may
            // expect the same error text, and each must count only its own.
            LogMark mark;
            const InputMessagePtr msg = message(c.bytes);
            protocol->dispatchMessage(msg);
            EXPECT_EQ(events(), c.events);
            if (c.error.empty()) {
                // Checked only on success, since a message that fails may stop with bytes still
                // unread.
                EXPECT_EQ(msg->getUnreadSize(), 0);
                EXPECT_FALSE(mark.has(Fw::LogError, "ProtocolGame parse message exception"));
            } else {
                EXPECT_EQ(mark.count(Fw::LogError, c.error), 1) << c.error;
            }
            detachEndpoint();
        }
    }
};

} // namespace

// A talk message: what precedes the name (statement id), the name, what follows it (extra byte, level,
// mode byte), then the mode's own field and the text.
TEST_F(ChatMessagesTest, TalkReadsTheFieldsOfItsModeAndVersion)
{
    // The plain form, without statement id or speaker level. It returns the writer so that each
    // row can append the fields of its mode; rows with feature 45 or 46 spell out the whole
    // message instead.
    auto talk = [](uint8_t modeByte) { return WireWriter().u8(0xAA).string("Rat").u8(modeByte); };
    // The arguments of onTalk are name, level, mode, text, channel id and position; level and
    // channel id are 0 and the position is nil where the message has none. The mode is the
    // translated one, not the wire byte: byte 36 at 1098 arrives as 34, byte 12 at 760 as 8. Error
    // texts quote the wire byte instead, so the refused 23 is the code of text mode 21.
    const std::vector<Case> cases = {
        {"say carries a position", 1098, {}, talk(1).u16(100).u16(200).u8(7).string("hi"),
         {"onTalk(Rat,0,1,hi,0,100:200:7)"}},
        {"yell carries a position", 1098, {}, talk(3).u16(1).u16(2).u8(3).string("HI"), {"onTalk(Rat,0,3,HI,0,1:2:3)"}},
        {"private from has nothing more", 1098, {}, talk(4).string("psst"), {"onTalk(Rat,0,4,psst,0,nil)"}},
        {"channel carries its id", 1098, {}, talk(7).u16(9).string("all"), {"onTalk(Rat,0,7,all,9,nil)"}},
        {"channel 6 at 1098", 1098, {}, talk(6).u16(65535).string("x"), {"onTalk(Rat,0,6,x,65535,nil)"}},
        {"monster say carries a position", 1098, {}, talk(36).u16(5).u16(6).u8(7).string("grr"),
         {"onTalk(Rat,0,34,grr,0,5:6:7)"}},
        {"empty text", 1098, {}, talk(1).u16(1).u16(1).u8(7).string(""), {"onTalk(Rat,0,1,,0,1:1:7)"}},
        {"760 say", 760, {}, talk(1).u16(10).u16(20).u8(7).string("a"), {"onTalk(Rat,0,1,a,0,10:20:7)"}},
        {"760 byte 12 is channel mode 8", 760, {}, talk(12).u16(3).string("b"), {"onTalk(Rat,0,8,b,3,nil)"}},
        {"760 mode 47 drops a u32", 760, {}, talk(6).u32(0xDEADBEEF).string("c"), {"onTalk(Rat,0,47,c,0,nil)"}},
        {"850 mode 47 drops a u32", 850, {}, talk(9).u32(1).string("c"), {"onTalk(Rat,0,47,c,0,nil)"}},
        // In the oldest bands modes 4 and 5 share a byte, and so do 14 and 15: the lower mode is taken,
        // and talk accepts it.
        {"760 shared byte of 4 and 5", 760, {}, talk(4).string("d"), {"onTalk(Rat,0,4,d,0,nil)"}},
        {"760 shared byte of 14 and 15", 760, {}, talk(11).string("e"), {"onTalk(Rat,0,14,e,0,nil)"}},
        {"850 shared byte of 4 and 5", 850, {}, talk(6).string("d"), {"onTalk(Rat,0,4,d,0,nil)"}},
        {"850 shared byte of 14 and 15", 850, {}, talk(14).string("e"), {"onTalk(Rat,0,14,e,0,nil)"}},
        {"870 shared byte of 4 and 5", 870, {}, talk(6).string("d"), {"onTalk(Rat,0,4,d,0,nil)"}},
        {"870 shared byte of 14 and 15", 870, {}, talk(11).string("e"), {"onTalk(Rat,0,14,e,0,nil)"}},
        {"level with 46", 1098, {kSpeakerLevel},
         WireWriter().u8(0xAA).string("Rat").u16(250).u8(1).u16(1).u16(2).u8(7).string("hi"),
         {"onTalk(Rat,250,1,hi,0,1:2:7)"}},
        {"statement id 0 at 1281 has no extra byte", 1281, {kStatementIds},
         WireWriter().u8(0xAA).u32(0).string("Rat").u8(1).u16(1).u16(2).u8(7).string("hi"),
         {"onTalk(Rat,0,1,hi,0,1:2:7)"}},
        {"statement id 5 at 1281 has one", 1281, {kStatementIds, kSpeakerLevel},
         WireWriter().u8(0xAA).u32(5).string("Rat").u8(0x77).u16(9).u8(1).u16(1).u16(2).u8(7).string("hi"),
         {"onTalk(Rat,9,1,hi,0,1:2:7)"}},
        {"statement id 5 at 1280 has none", 1280, {kStatementIds},
         WireWriter().u8(0xAA).u32(5).string("Rat").u8(1).u16(1).u16(2).u8(7).string("hi"),
         {"onTalk(Rat,0,1,hi,0,1:2:7)"}},
        {"names as sent without 22", 1098, {}, WireWriter().u8(0xAA).string("old rat").u8(4).string("t"),
         {"onTalk(old rat,0,4,t,0,nil)"}},
        {"names title-cased with 22", 1098, {kFormatNames}, WireWriter().u8(0xAA).string("old rat").u8(4).string("t"),
         {"onTalk(Old Rat,0,4,t,0,nil)"}},
        // A byte past 0x7F after a blank is left alone (and is no negative char to the case mapping).
        {"a high byte after a blank stays", 1098, {kFormatNames},
         WireWriter().u8(0xAA).string("sir \xE9lan").u8(4).string("t"), {"onTalk(Sir \xE9lan,0,4,t,0,nil)"}},
        {"a text-message mode is refused", 1098, {}, talk(23).u16(1).u16(2).u8(7).string("x"), {},
         "ProtocolGame::parseTalk: unknown message mode 23"},
        {"a byte without a mode is refused", 1098, {}, talk(200).string("x"), {},
         "ProtocolGame::parseTalk: unknown message mode 200"},
        {"mode 0 is refused", 1098, {}, talk(0).string("x"), {}, "ProtocolGame::parseTalk: unknown message mode 0"},
    };
    runCases(cases);
}

TEST_F(ChatMessagesTest, ChannelAndWindowMessagesRaiseTheirEvents)
{
    // Ids at the top of their range, 65535 and 4294967295, must come out unsigned. Buttons print
    // as id=text, so id 9 with an empty text gives "9=". The second byte of 0x1C selects the form:
    // 0 reads both lists, while 1 and 255 close the window and read nothing more. From 1200 the
    // remove message expects no event but must still be read to its end. The two rows with short
    // name lists also show that the event waits until both lists are read.
    const std::vector<Case> cases = {
        {"npc window without npcs or buttons", 1098, {}, WireWriter().u8(0x1C).u8(0).u8(0).u8(0),
         {"onNpcChatWindow(npcs{}buttons{})"}},
        {"npc window in wire order", 1098, {},
         WireWriter().u8(0x1C).u8(0).u8(2).u32(7).u32(4294967295u).u8(2).u8(1).string("Yes").u8(9).string(""),
         {"onNpcChatWindow(npcs{7,4294967295}buttons{1=Yes,9=})"}},
        {"npc window kind 1 closes and reads one byte", 1098, {}, WireWriter().u8(0x1C).u8(1),
         {"onNpcChatWindowClose()"}},
        {"npc window kind 255 closes", 1098, {}, WireWriter().u8(0x1C).u8(255), {"onNpcChatWindowClose()"}},
        {"channel list in wire order, names as sent", 1098, {kFormatNames},
         WireWriter().u8(0xAB).u8(2).u16(1).string("help desk").u16(65535).string("Own"),
         {"onChannelList({{1,help desk},{65535,Own}})"}},
        {"empty channel list", 1098, {}, WireWriter().u8(0xAB).u8(0), {"onChannelList({})"}},
        {"open channel without 11", 1098, {}, WireWriter().u8(0xAC).u16(5).string("game chat"),
         {"onOpenChannel(5,game chat)"}},
        {"open channel with 11 reads both name lists", 1098, {kChannelPlayerLists, kFormatNames},
         WireWriter().u8(0xAC).u16(5).string("game chat").u16(2).string("ann").string("bob").u16(1).string("cid"),
         {"onOpenChannel(5,game chat)"}},
        {"open channel with 11 and empty lists", 1098, {kChannelPlayerLists},
         WireWriter().u8(0xAC).u16(0).string("").u16(0).u16(0), {"onOpenChannel(0,)"}},
        {"private channel name as sent", 1098, {}, WireWriter().u8(0xAD).string("old rat"),
         {"onOpenPrivateChannel(old rat)"}},
        {"private channel name formatted with 22", 1098, {kFormatNames}, WireWriter().u8(0xAD).string("old rat"),
         {"onOpenPrivateChannel(Old Rat)"}},
        {"rule violation channel", 1098, {}, WireWriter().u8(0xAE).u16(65535), {"onRuleViolationChannel(65535)"}},
        {"rule violation remove below 1200", 1199, {kFormatNames}, WireWriter().u8(0xAF).string("bob"),
         {"onRuleViolationRemove(bob)"}},
        {"rule violation remove from 1200 drops two u64", 1200, {},
         WireWriter().u8(0xAF).u64(1).u64(0xFFFFFFFFFFFFFFFFull), {}},
        {"rule violation cancel, name as sent", 1098, {kFormatNames}, WireWriter().u8(0xB0).string("bob"),
         {"onRuleViolationCancel(bob)"}},
        {"rule violation lock below 1310", 1309, {}, WireWriter().u8(0xB1), {"onRuleViolationLock()"}},
        {"own private channel without 11", 1098, {}, WireWriter().u8(0xB2).u16(0xFFFF).string("Hero's Channel"),
         {"onOpenOwnPrivateChannel(65535,Hero's Channel)"}},
        {"own private channel with 11", 1098, {kChannelPlayerLists},
         WireWriter().u8(0xB2).u16(9).string("mine").u16(1).string("ann").u16(2).string("bob").string("cid"),
         {"onOpenOwnPrivateChannel(9,mine)"}},
        {"close channel", 1098, {}, WireWriter().u8(0xB3).u16(7), {"onCloseChannel(7)"}},
        {"tutorial hint", 1098, {}, WireWriter().u8(0xDC).u8(42), {"onTutorialHint(42)"}},
        {"channel event, name as sent", 1098, {kFormatNames}, WireWriter().u8(0xF3).u16(4).string("rat man").u8(3),
         {"onChannelEvent(4,rat man,3)"}},
        // The name counts only steer the reading: a count the message cannot hold is a short read.
        {"a name count past the message", 1098, {kChannelPlayerLists},
         WireWriter().u8(0xAC).u16(5).string("c").u16(65535).string("ann"), {}, "InputMessage eof reached"},
        {"own channel name count past the message", 1098, {kChannelPlayerLists},
         WireWriter().u8(0xB2).u16(5).string("c").u16(0).u16(65535), {}, "InputMessage eof reached"},
    };
    runCases(cases);
}

// The counterpart of the 1309 row above, where the same single byte raises onRuleViolationLock.
// Only the absence of events is checked here, and TearDown detaches the endpoint.
TEST_F(ChatMessagesTest, From1310Opcode0xB1IsNoRuleViolationLock)
{
    const ProtocolGamePtr protocol = prepare(1310, {});
    protocol->dispatchMessage(message(WireWriter().u8(0xB1)));
    EXPECT_TRUE(events().empty());
}

namespace {

// A floating number as the map holds it once placed.
struct ShownText
{
    std::string text;
    // The colour index as sent on the wire, found again by colorIndexOf; -1 if no index gives the
    // colour.
    int color;
    bool operator==(const ShownText&) const = default;
};

// Lets a failed comparison print "10@180" instead of raw bytes. It has to stay in the namespace of
// ShownText, where googletest finds it through argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const ShownText& shown) { return out << shown.text << "@" << shown.color; }

// Text messages put their numbers on the map, which places them between frames.
class TextMessagesTest : public ChatMessagesTest
{
protected:
    // The map and its dispatcher are set up by hand because no frame loop runs in these tests; the
    // dispatcher does its work when shownTexts polls it.
    void SetUp() override
    {
        ChatMessagesTest::SetUp();
        g_map.init();
        g_mapDrawDispatcher.init(2);
    }

    // Undoes SetUp with the base last, so the endpoint and the script state outlive the map
    // clean-up.
    void TearDown() override
    {
        g_map.cleanTexts();
        g_mapDrawDispatcher.shutdown();
        g_map.clean();
        ChatMessagesTest::TearDown();
    }

    // The numbers placed since the last call, all at kAt.
    static std::vector<ShownText> shownTexts()
    {
        // Parsing a message only queues its numbers. Without this poll the map would still be
        // empty and tests expecting numbers would fail.
        g_mapDrawDispatcher.poll();
        std::vector<ShownText> shown;
        for (const AnimatedTextPtr& text : g_map.getAnimatedTexts()) {
            // The position is checked here, for each number, so ShownText does not need to carry
            // it.
            EXPECT_EQ(text->getPosition(), kAt);
            shown.push_back({text->getText(), colorIndexOf(text->getColor())});
        }
        // Makes each call report only what is new. Some tests call shownTexts just for this effect
        // and ignore the result.
        g_map.cleanTexts();
        return shown;
    }

    // Reverses the index-to-colour mapping by building a text for each index and comparing
    // colours. The lowest match wins, so if two indices share a colour, a test must expect the
    // lower one.
    static int colorIndexOf(const Color& color)
    {
        for (int index = 0; index < 256; ++index) {
            if (AnimatedText("", index).getColor().rgba() == color.rgba())
                return index;
        }
        return -1;
    }

    // Counts the lines of packet.log, in the working directory, that start with "[EXCEPTION]". A
    // file that does not exist counts as 0. The file may hold records from earlier messages, so
    // callers compare the count before and after a dispatch instead of expecting a fixed number.
    static size_t packetLogRecords()
    {
        std::ifstream in("packet.log");
        size_t count = 0;
        for (std::string line; std::getline(in, line);)
            count += line.rfind("[EXCEPTION]", 0) == 0 ? 1 : 0;
        return count;
    }

    static WireWriter text(uint8_t code) { return WireWriter().u8(0xB4).u8(code); }
    // The start of a message whose mode shows numbers: the position comes right after the code,
    // before the values.
    static WireWriter textAt(uint8_t code) { return text(code).u16(kAt.x).u16(kAt.y).u8(kAt.z); }

    // shownTexts expects each number here. seedMessages writes the same tile as plain numbers, so
    // the two must change together.
    static constexpr Position kAt{100, 200, 7};
};

} // namespace

// Channel modes read a u16 that the event does not pass on. Two-value modes skip a value of 0, but
// one-value and wide modes show it: at 1098 code 24 with 0 and 15 shows only "15", while code 28
// with 0 shows "0".
TEST_F(TextMessagesTest, EachModeGroupReadsItsFieldsAndShowsItsNumbers)
{
    struct TextCase
    {
        const char* name;
        uint16_t version;
        // The wide row at 1332 uses 5000000000 because it does not fit in 32 bits: keeping only
        // the low four bytes would show 705032704.
        Bytes bytes;
        std::vector<std::string> events;
        // In the order the values stand in the message. Left empty, the row demands that nothing
        // is placed on the map.
        std::vector<ShownText> shown;
        std::string error = {};
    };
    // Codes at 1098 unless named: channel modes 6, 31, 32, 33 are codes 6, 33, 34, 35; two-value modes
    // 21, 22, 25 are 23, 24, 27; one-value modes 23, 26, 41 are 25, 28, 43; wide modes 24, 27 are 26, 29.
    const std::vector<TextCase> cases = {
        {"channel mode 6", 1098, text(6).u16(5).string("hello"), {"onTextMessage(6,hello)"}, {}},
        {"channel mode 33", 1098, text(35).u16(5).string("hello"), {"onTextMessage(33,hello)"}, {}},
        {"two values", 1098, textAt(23).u32(10).u8(180).u32(15).u8(35).string("hit"), {"onTextMessage(21,hit)"},
         {{"10", 180}, {"15", 35}}},
        {"two values, the first 0", 1098, textAt(24).u32(0).u8(180).u32(15).u8(35).string("heal"),
         {"onTextMessage(22,heal)"}, {{"15", 35}}},
        {"two values, the second 0", 1098, textAt(27).u32(4294967295u).u8(1).u32(0).u8(2).string("x"),
         {"onTextMessage(25,x)"}, {{"4294967295", 1}}},
        {"two values both 0 show none", 1098, textAt(23).u32(0).u8(180).u32(0).u8(35).string("miss"),
         {"onTextMessage(21,miss)"}, {}},
        {"two values and an empty text", 1098, textAt(23).u32(3).u8(180).u32(0).u8(35).string(""),
         {"onTextMessage(21,)"}, {{"3", 180}}},
        {"one value", 1098, textAt(25).u32(70).u8(5).string("exp"), {"onTextMessage(23,exp)"}, {{"70", 5}}},
        {"one value of 0 is shown", 1098, textAt(28).u32(0).u8(5).string("none"), {"onTextMessage(26,none)"},
         {{"0", 5}}},
        {"one value mode 41", 1098, textAt(43).u32(12).u8(210).string("t"), {"onTextMessage(41,t)"}, {{"12", 210}}},
        {"wide value at 1331 is four bytes", 1331, textAt(26).u32(70000).u8(9).string("exp"),
         {"onTextMessage(24,exp)"}, {{"70000", 9}}},
        {"wide value at 1332 is eight bytes", 1332, textAt(26).u64(5000000000ull).u8(9).string("exp"),
         {"onTextMessage(24,exp)"}, {{"5000000000", 9}}},
        {"wide mode 27 at 1332", 1332, textAt(29).u64(0).u8(9).string("e"), {"onTextMessage(27,e)"}, {{"0", 9}}},
        {"text alone", 1098, text(18).string("look"), {"onTextMessage(17,look)"}, {}},
        {"mode 0 is text alone", 1098, text(0).string("a"), {"onTextMessage(0,a)"}, {}},
        {"a talk mode is text alone", 1098, text(1).string("say"), {"onTextMessage(1,say)"}, {}},
        {"760 text alone", 760, text(23).string("x"), {"onTextMessage(19,x)"}, {}},
        {"960 two values", 960, textAt(21).u32(8).u8(1).u32(9).u8(2).string("d"), {"onTextMessage(21,d)"},
         {{"8", 1}, {"9", 2}}},
        {"a code without a mode", 1098, textAt(200).u32(1).u8(1).string("x"), {}, {},
         "ProtocolGame::parseTextMessage: unknown message mode 200"},
        {"760 code of a mode without a byte there", 760, text(40).string("x"), {}, {},
         "ProtocolGame::parseTextMessage: unknown message mode 40"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ProtocolGamePtr protocol = prepare(c.version, {});
        LogMark mark;
        const InputMessagePtr msg = message(c.bytes);
        protocol->dispatchMessage(msg);
        EXPECT_EQ(events(), c.events);
        // Also clears the map, so the next row starts without this row's numbers.
        EXPECT_EQ(shownTexts(), c.shown);
        if (c.error.empty()) {
            EXPECT_EQ(msg->getUnreadSize(), 0);
            EXPECT_FALSE(mark.has(Fw::LogError, "ProtocolGame parse message exception"));
        } else {
            EXPECT_EQ(mark.count(Fw::LogError, c.error), 1) << c.error;
        }
        detachEndpoint();
    }
}

TEST_F(TextMessagesTest, EveryMessageCutShortIsAParseErrorAndTheNextReadsNormally)
{
    // A message that reads whole at its version and features. It needs at least two bytes to be of
    // use: one with only an opcode has nothing to cut off.
    struct Whole
    {
        uint16_t version;
        std::vector<uint8_t> features;
        Bytes bytes;
    };
    // The features that add fields, so that the cuts also fall inside the optional ones. Name
    // formatting is left out because it does not change what is read.
    const std::vector<uint8_t> all = {kChannelPlayerLists, kStatementIds, kSpeakerLevel};
    const std::vector<Whole> messages = {
        {1281, all, WireWriter().u8(0x1C).u8(0).u8(1).u32(7).u8(1).u8(2).string("Bye")},
        {1281, all, WireWriter().u8(0x1C).u8(1)},
        {1281, all, WireWriter().u8(0xAA).u32(5).string("Rat").u8(1).u16(9).u8(1).u16(1).u16(2).u8(7).string("hi")},
        {1281, all, WireWriter().u8(0xAA).u32(0).string("Rat").u16(9).u8(7).u16(3).string("ch")},
        {760, {}, WireWriter().u8(0xAA).string("Rat").u8(6).u32(1).string("x")},
        {1281, all, WireWriter().u8(0xAB).u8(2).u16(1).string("a").u16(2).string("b")},
        {1281, all, WireWriter().u8(0xAC).u16(5).string("c").u16(1).string("ann").u16(1).string("bob")},
        {1281, all, WireWriter().u8(0xAD).string("ann")},
        {1281, all, WireWriter().u8(0xAE).u16(3)},
        {1199, {}, WireWriter().u8(0xAF).string("bob")},
        {1200, {}, WireWriter().u8(0xAF).u64(1).u64(2)},
        {1281, all, WireWriter().u8(0xB0).string("bob")},
        {1281, all, WireWriter().u8(0xB2).u16(5).string("c").u16(1).string("ann").u16(1).string("bob")},
        {1281, all, WireWriter().u8(0xB3).u16(3)},
        {1281, all, WireWriter().u8(0xB4).u8(6).u16(5).string("hello")},
        {1281, all, textAt(23).u32(10).u8(180).u32(15).u8(35).string("hit")},
        {1281, all, textAt(25).u32(70).u8(5).string("exp")},
        {1332, all, textAt(26).u64(70).u8(5).string("exp")},
        {1281, all, WireWriter().u8(0xB4).u8(18).string("look")},
        {1281, all, WireWriter().u8(0xDC).u8(1)},
        {1281, all, WireWriter().u8(0xF3).u16(4).string("ann").u8(1)},
    };
    for (const Whole& whole : messages) {
        // Cuts at each length from the opcode alone to one byte short of the whole: the three
        // bytes of 0xAE are tried with 1 and with 2. The opcode is always kept, so each cut still
        // reaches its handler.
        for (size_t length = 1; length < whole.bytes.size(); ++length) {
            SCOPED_TRACE(fmt::format("0x{:02X} at {} cut to {}", whole.bytes[0], whole.version, length));
            const ProtocolGamePtr protocol = prepare(whole.version, whole.features);
            // Taken before the dispatch, so that exactly one new record can be demanded whatever
            // the log already holds.
            const size_t records = packetLogRecords();
            LogMark mark;
            const Bytes cut(whole.bytes.begin(), whole.bytes.begin() + static_cast<long>(length));
            protocol->dispatchMessage(message(cut));
            EXPECT_EQ(mark.count(Fw::LogError, "InputMessage eof reached"), 1);
            EXPECT_EQ(packetLogRecords(), records + 1);
            // Holds even when only the last byte is gone, so a handler may raise its event only
            // after reading its last field.
            EXPECT_TRUE(events().empty());
            // Numbers go on the map only once their whole message is read.
            EXPECT_TRUE(shownTexts().empty());
            // The next message reads normally.
            const InputMessagePtr next = message(whole.bytes);
            // Goes to the same endpoint on purpose: a failed parse must leave nothing behind that
            // disturbs the next message.
            protocol->dispatchMessage(next);
            EXPECT_EQ(next->getUnreadSize(), 0);
            // Still one more than at the start, so the whole message added no record of its own.
            EXPECT_EQ(packetLogRecords(), records + 1);
            // From 1200 on 0xAF is read and dropped without an event, so it is the one message
            // exempt here.
            if (whole.bytes[0] != 0xAF || whole.version < 1200) {
                EXPECT_EQ(events().size(), 1u);
            }
            // Drops the numbers the whole message has just placed. Otherwise the next cut would
            // find them, such as "10" and "15", and fail its check for an empty map.
            shownTexts();
            detachEndpoint();
        }
    }
}

namespace {

// The game message fuzz target's version list (its input's first byte indexes it): one version per band
// of mode bytes.
struct SeedBand
{
    const char* file;
    // The first byte of the seed file. It is a position in the fuzz target's list, not in this
    // array: 870 stands third here but has index 10.
    uint8_t versionIndex;
    uint16_t version;
};
constexpr SeedBand kSeedBands[] = {
    {"chat740", 0, 740},    {"chat860", 1, 860},    {"chat870", 10, 870},   {"chat960", 11, 960},
    {"chat1037", 12, 1037}, {"chat1050", 13, 1050}, {"chat1100", 2, 1100},
};
// Room for one bit per feature, so 18 bytes hold features 0 to 143. The size is part of the seed
// layout, and changing it moves all the messages that follow.
constexpr size_t kSeedFeatureBytes = 18;

// Every chat message at the band's version, each with the mode bytes of that version; modes without a
// byte there are left out. The features are the seed's, so the fuzzer starts from forms that read whole.
std::vector<Bytes> seedMessages(uint16_t version, const std::vector<uint8_t>& features)
{
    // Has to come before the first byteOf call: the table is shared state, and translateToServer
    // answers for the version it was last built for.
    MessageModeTable::build(version);
    const auto has = [&](uint8_t f) { return std::find(features.begin(), features.end(), f) != features.end(); };
    // Gives Vsk::MessageNone for a mode that has no byte at this version, so each use below is
    // guarded by that check.
    const auto byteOf = [](uint8_t mode) { return MessageModeTable::translateToServer(mode); };
    std::vector<Bytes> messages;
    // The session's start stays at index 0, because the test that replays the seeds begins at
    // index 1 to skip it.
    messages.push_back(WireWriter().u8(0x0F));

    // Writes the fields in the order a talk message is read: statement id, name, extra byte,
    // level, mode byte. The optional ones depend on the same features and version as in the talk
    // cases above.
    const auto talk = [&](uint8_t mode, uint32_t statement) {
        WireWriter wire;
        wire.u8(0xAA);
        if (has(kStatementIds))
            wire.u32(statement);
        wire.string("old rat");
        if (statement != 0 && version >= 1281)
            wire.u8(0);
        if (has(kSpeakerLevel))
            wire.u16(12);
        wire.u8(byteOf(mode));
        return wire;
    };
    // One talk message for each kind of mode field: a position for 1, nothing for 4, a channel id
    // for 7 and a dropped u32 for 47.
    if (byteOf(1) != Vsk::MessageNone)
        messages.push_back(talk(1, 3).u16(100).u16(100).u8(7).string("hello"));
    if (byteOf(4) != Vsk::MessageNone)
        messages.push_back(talk(4, 0).string("psst"));
    if (byteOf(7) != Vsk::MessageNone)
        messages.push_back(talk(7, 0).u16(5).string("all"));
    if (byteOf(47) != Vsk::MessageNone)
        messages.push_back(talk(47, 0).u32(1).string("x"));

    // 0xAC and 0xB2 have the same fields, so both are built here, with one name in each list when
    // the feature is on.
    const auto channel = [&](uint8_t opcode) {
        WireWriter wire;
        wire.u8(opcode).u16(5).string("game chat");
        if (has(kChannelPlayerLists))
            wire.u16(1).string("ann").u16(1).string("bob");
        return wire;
    };
    messages.push_back(WireWriter().u8(0xAB).u8(2).u16(1).string("help").u16(5).string("game chat"));
    messages.push_back(channel(0xAC));
    messages.push_back(WireWriter().u8(0xAD).string("old rat"));
    messages.push_back(WireWriter().u8(0xAE).u16(3));
    messages.push_back(version >= 1200 ? WireWriter().u8(0xAF).u64(1).u64(2) : WireWriter().u8(0xAF).string("bob"));
    messages.push_back(WireWriter().u8(0xB0).string("bob"));
    // From 1310 this opcode raises no lock event, and the replaying test expects one event from
    // each message except 0xAF.
    if (version < 1310)
        messages.push_back(WireWriter().u8(0xB1));
    messages.push_back(channel(0xB2));
    messages.push_back(WireWriter().u8(0xB3).u16(5));

    // At the tile the text tests look at.
    const auto at = [&](uint8_t mode) { return WireWriter().u8(0xB4).u8(byteOf(mode)).u16(100).u16(200).u8(7); };
    // One text message for each group of fields: text alone, channel, two values, one value and
    // wide value.
    if (byteOf(17) != Vsk::MessageNone)
        messages.push_back(WireWriter().u8(0xB4).u8(byteOf(17)).string("look"));
    if (byteOf(6) != Vsk::MessageNone)
        messages.push_back(WireWriter().u8(0xB4).u8(byteOf(6)).u16(5).string("channel"));
    if (byteOf(21) != Vsk::MessageNone)
        messages.push_back(at(21).u32(10).u8(180).u32(0).u8(35).string("hit"));
    if (byteOf(23) != Vsk::MessageNone)
        messages.push_back(at(23).u32(0).u8(5).string("exp"));
    // The writer is kept in a variable because the width of the value depends on the version,
    // while the colour and the text after it do not.
    if (byteOf(24) != Vsk::MessageNone) {
        WireWriter wide = at(24);
        if (version >= 1332)
            wide.u64(70);
        else
            wide.u32(70);
        messages.push_back(wide.u8(5).string("exp"));
    }
    messages.push_back(WireWriter().u8(0x1C).u8(0).u8(1).u32(7).u8(1).u8(1).string("Yes"));
    messages.push_back(WireWriter().u8(0x1C).u8(1));
    messages.push_back(WireWriter().u8(0xDC).u8(2));
    messages.push_back(WireWriter().u8(0xF3).u16(5).string("ann").u8(1));
    return messages;
}

// Both the feature bits in the seed and the fields in seedMessages come from this list. If they
// differed, the fuzzer would read the messages with the wrong layout.
std::vector<uint8_t> seedFeatures(uint16_t version)
{
    std::vector<uint8_t> features = {Vsk::GameEnterGameOnlyOnEnter, kChannelPlayerLists, kFormatNames};
    if (version >= 900) {
        features.push_back(kStatementIds);
        features.push_back(kSpeakerLevel);
    }
    return features;
}

// Builds the file as one version index byte, 18 bytes of feature bits, then each message behind a
// length byte. The first message is the single byte 0x0F, so bytes 19 and 20 of each seed are 01
// 0F.
std::string seedFile(const SeedBand& band)
{
    const std::vector<uint8_t> features = seedFeatures(band.version);
    std::string seed(1 + kSeedFeatureBytes, '\0');
    seed[0] = static_cast<char>(band.versionIndex);
    // Feature n sets bit n % 8 of byte n / 8, counted after the index byte. Feature 46 is bit 6 of
    // feature byte 5, which is byte 6 of the file. A feature of 144 or more would fall outside the
    // reserved bytes.
    for (const uint8_t feature : features)
        seed[1 + feature / 8] = static_cast<char>(seed[1 + feature / 8] | (1 << (feature % 8)));
    for (const Bytes& message : seedMessages(band.version, features)) {
        // The length is a single byte, so a message may have at most 255 bytes; one of 300 would
        // be stored as 44 and shift all that follows.
        seed.push_back(static_cast<char>(message.size()));
        seed.append(message.begin(), message.end());
    }
    return seed;
}

} // namespace

// With VESKAR_WRITE_SEEDS set the fuzz seeds of these messages are written into the corpus; either way
// every stored seed must be what the writers make, and each of its messages must read whole and raise
// its event (the session's start excepted), so the fuzzer starts from inputs that reach every field.
TEST_F(TextMessagesTest, FuzzSeedsReachEveryMessageOfEveryBand)
{
    const std::filesystem::path folder = std::filesystem::path(VESKAR_FUZZ_CORPUS) / "fuzz_gamemessages";
    for (const SeedBand& band : kSeedBands) {
        SCOPED_TRACE(band.file);
        const std::string expected = seedFile(band);
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before it is read back below. Opening it does not create the folder.
        if (std::getenv("VESKAR_WRITE_SEEDS"))
            std::ofstream(folder / band.file, std::ios::binary) << expected;
        // Binary mode keeps bytes such as 0x0A unchanged on Windows. A file that cannot be opened
        // reads as an empty string, so a missing seed fails the comparison instead of being
        // skipped.
        std::ifstream in(folder / band.file, std::ios::binary);
        const std::string stored{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(stored, expected);

        const std::vector<uint8_t> features = seedFeatures(band.version);
        const std::vector<Bytes> messages = seedMessages(band.version, features);
        // Starts at 1 to leave out the session's start. Each other message gets a fresh endpoint,
        // so one that fails does not hide the result of the next.
        for (size_t i = 1; i < messages.size(); ++i) {
            SCOPED_TRACE(fmt::format("0x{:02X}", messages[i][0]));
            const ProtocolGamePtr protocol = prepare(band.version, features);
            LogMark mark;
            const InputMessagePtr msg = message(messages[i]);
            protocol->dispatchMessage(msg);
            EXPECT_EQ(msg->getUnreadSize(), 0);
            EXPECT_FALSE(mark.has(Fw::LogError, "ProtocolGame parse message exception"));
            if (messages[i][0] != 0xAF || band.version < 1200) {
                EXPECT_EQ(events().size(), 1u);
            }
            // Called for its clean-up, so numbers such as the "10" of the two-value message do not
            // stay on the map. It also checks that they were placed at kAt.
            shownTexts();
            detachEndpoint();
        }
    }
}

// Over a real connection: a logged-in session receives speech, a channel and a server text in one
// message from the scripted server, in the order sent.
TEST_F(ChatMessagesTest, AnOnlineSessionHearsTalkChannelsAndTexts)
{
    // Name formatting is on, so "old rat" must arrive as "Old Rat", while the channel name stays
    // as sent.
    setVersion(1098, {kFormatNames});
    server.play({}, [](GameServerScript& s) {
        s.expectLogin(false);
        // Brings the session into the game with a message of its own, ending in the 0x0F start,
        // before any chat is sent.
        s.send(WireWriter().u8(0x17).u32(5).u16(50).u8(0).u8(0).u8(0).u8(0x0F));
        // Three opcodes share one message, so each handler must read exactly its own fields: a
        // byte too many or too few would make the next opcode wrong.
        s.send(WireWriter()
                   .u8(0xAA).string("old rat").u8(1).u16(100).u16(100).u8(7).string("squeak")
                   .u8(0xAC).u16(5).string("game chat")
                   .u8(0xB4).u8(18).string("You see a rat."));
    });
    login(server.port());
    // The text is sent last, so once it is the newest event the talk and the channel have arrived
    // too. The assertion ends the test if that does not happen, since the comparison below would
    // have nothing to work on.
    ASSERT_TRUE(pollUntil([] {
        const auto all = events();
        return !all.empty() && all.back().rfind("onTextMessage", 0) == 0;
    }));
    finishScript();
    // The session's own events (login, game start, modes) are not this test's.
    std::vector<std::string> chat;
    for (const std::string& event : events()) {
        // The opening bracket is part of each prefix, so only the exact event name matches. Events
        // keep their order while being filtered, which lets the comparison below check the order
        // as well.
        for (const char* name : {"onTalk(", "onOpenChannel(", "onTextMessage("}) {
            if (event.rfind(name, 0) == 0)
                chat.push_back(event);
        }
    }
    // Code 18 on the wire arrives as mode 17, as in the text-alone row at 1098.
    EXPECT_EQ(chat, (std::vector<std::string>{"onTalk(Old Rat,0,1,squeak,0,100:100:7)", "onOpenChannel(5,game chat)",
                                              "onTextMessage(17,You see a rat.)"}));
}
