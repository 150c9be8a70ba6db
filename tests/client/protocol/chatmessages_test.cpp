// Chat, channel and text messages through the dispatcher, with a real script state recording the
// events: which fields each mode and version reads, the names as scripts receive them, the errors of
// modes a message does not accept, and every message cut short.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "client/game/gamefeatures.h"
#include "support/gamesessionfixture.h"
#include "support/logmark.h"

using namespace sessiontest;

namespace {

constexpr uint8_t kFormatNames = Vsk::GameFormatCreatureName;
constexpr uint8_t kStatementIds = 45;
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
    std::vector<std::string> events;
    std::string error = {};
};

class ChatMessagesTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        run(kChatEvents);
    }

    void TearDown() override
    {
        detach();
        SessionTest::TearDown();
    }

    ProtocolGamePtr prepare(uint16_t version, const std::vector<uint8_t>& features)
    {
        g_game.setProtocolVersion(0);
        g_game.setClientVersion(0);
        g_game.setProtocolVersion(version);
        g_game.setClientVersion(version);
        // The session starts with its enter-game message, not with the first message of the test.
        g_game.enableFeature(Vsk::GameEnterGameOnlyOnEnter);
        for (const uint8_t feature : features)
            g_game.enableFeature(feature);
        auto protocol = attachEndpoint();
        clearEvents();
        return protocol;
    }

    void detach()
    {
        GameTestAccess::setProtocol(nullptr);
        g_game.resetSessionState();
        for (int f = 1; f < Game::kFeatureCount; ++f)
            g_game.disableFeature(static_cast<uint8_t>(f));
    }

    void runCases(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const ProtocolGamePtr protocol = prepare(c.version, c.features);
            LogMark mark;
            const InputMessagePtr msg = message(c.bytes);
            protocol->dispatchMessage(msg);
            EXPECT_EQ(events(), c.events);
            if (c.error.empty()) {
                EXPECT_EQ(msg->getUnreadSize(), 0);
                EXPECT_FALSE(mark.has(Fw::LogError, "ProtocolGame parse message exception"));
            } else {
                EXPECT_EQ(mark.count(Fw::LogError, c.error), 1) << c.error;
            }
            detach();
        }
    }
};

} // namespace

// A talk message: what precedes the name (statement id), the name, what follows it (extra byte, level,
// mode byte), then the mode's own field and the text.
TEST_F(ChatMessagesTest, TalkReadsTheFieldsOfItsModeAndVersion)
{
    auto talk = [](uint8_t modeByte) { return WireWriter().u8(0xAA).string("Rat").u8(modeByte); };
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
