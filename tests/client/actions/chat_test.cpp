// Speech, channel and party actions as the scripted game server receives them: one golden message per
// action and per version edge, nothing when a condition fails. The golden-case runner lives here; the
// outfit, VIP and mode cases add their own tables.
#include <gtest/gtest.h>

#include "actioncase.h"
#include "support/logmark.h"

using namespace actiontest;

namespace {

using ChatActionsTest = OnlineSessionTest;

Bytes speech(uint8_t modeByte, const std::string& text) { return WireWriter().u8(0x96).u8(modeByte).string(text); }
Bytes u16Message(uint8_t opcode, uint16_t value) { return WireWriter().u8(opcode).u16(value); }
Bytes u32Message(uint8_t opcode, uint32_t value) { return WireWriter().u8(opcode).u32(value); }
Bytes stringMessage(uint8_t opcode, const std::string& value) { return WireWriter().u8(opcode).string(value); }

} // namespace

TEST_P(ActionCaseTest, SendsTheGoldenMessage)
{
    const ActionCase& c = GetParam();
    goOnlineFor(c);
    c.action();
    EXPECT_EQ(finishAfterStart(), std::vector<Bytes>{c.expected});
    EXPECT_EQ(events(), c.events);
}

TEST_P(ActionCaseTest, SendsAndRaisesNothingWithTheGateClosed)
{
    const ActionCase& c = GetParam();
    goOnlineFor(c);
    g_game.setDead(true);
    c.action();
    EXPECT_EQ(g_game.getFightMode(), Game::kDefaultFightMode);
    EXPECT_EQ(g_game.getChaseMode(), 0);
    EXPECT_TRUE(g_game.isSafeFight());
    EXPECT_EQ(g_game.getPVPMode(), 0);
    g_game.setDead(false);
    EXPECT_EQ(finishAfterStart(), std::vector<Bytes>{});
    EXPECT_EQ(events(), std::vector<std::string>{});
}

// The mode bytes come from the table of the protocol's band: at 850 the private mode is byte 6 and
// the channel mode byte 8, from 900 on each is its own number.
const ActionCase kSpeechCases[] = {
    {"TalkAt740", 740, {}, [] { g_game.talk("hi"); }, speech(1, "hi")},
    {"TalkAt860", 860, {}, [] { g_game.talk("hi"); }, speech(1, "hi")},
    {"TalkAt1100", 1100, {}, [] { g_game.talk("hi"); }, speech(1, "hi")},
    {"TalkAt1334", 1334, {}, [] { g_game.talk("hi"); }, speech(1, "hi")},
    {"TalkChannelAt850", 850, {}, [] { g_game.talkChannel(6, 0x0109, "hi"); },
     WireWriter().u8(0x96).u8(8).u16(0x0109).string("hi")},
    {"TalkChannelAt1100", 1100, {}, [] { g_game.talkChannel(6, 0x0109, "hi"); },
     WireWriter().u8(0x96).u8(6).u16(0x0109).string("hi")},
    // A mode without a channel writes none, whatever the id.
    {"TalkChannelInSayMode", 1100, {}, [] { g_game.talkChannel(1, 9, "hi"); }, speech(1, "hi")},
    {"TalkPrivateAt850", 850, {}, [] { g_game.talkPrivate(5, "Bob", "hi"); },
     WireWriter().u8(0x96).u8(6).string("Bob").string("hi")},
    {"TalkPrivateAt1100", 1100, {}, [] { g_game.talkPrivate(5, "Bob", "hi"); },
     WireWriter().u8(0x96).u8(5).string("Bob").string("hi")},
    // A mode the band lacks goes out as 255.
    {"TalkPrivateWithoutAModeByte", 1100, {}, [] { g_game.talkPrivate(48, "Bob", "hi"); },
     WireWriter().u8(0x96).u8(255).string("Bob").string("hi")},
    {"OpenPrivateChannel", 1100, {}, [] { g_game.openPrivateChannel("Bob"); }, stringMessage(0x9A, "Bob")},
    {"RequestChannels", 1100, {}, [] { g_game.requestChannels(); }, {0x97}},
    {"JoinChannel", 1100, {}, [] { g_game.joinChannel(0x1234); }, u16Message(0x98, 0x1234)},
    {"LeaveChannel", 1100, {}, [] { g_game.leaveChannel(0x1234); }, u16Message(0x99, 0x1234)},
    {"CloseNpcChannel", 1100, {}, [] { g_game.closeNpcChannel(); }, {0x9E}},
    {"OpenOwnChannel", 1100, {}, [] { g_game.openOwnChannel(); }, {0xAA}},
    {"InviteToOwnChannel", 1100, {}, [] { g_game.inviteToOwnChannel("Bob"); }, stringMessage(0xAB, "Bob")},
    {"ExcludeFromOwnChannel", 1100, {}, [] { g_game.excludeFromOwnChannel("Bob"); }, stringMessage(0xAC, "Bob")},
};
INSTANTIATE_TEST_SUITE_P(Speech, ActionCaseTest, ::testing::ValuesIn(kSpeechCases), actionCaseName);

const ActionCase kPartyCases[] = {
    {"PartyInvite", 1100, {}, [] { g_game.partyInvite(0x10203040); }, u32Message(0xA3, 0x10203040)},
    {"PartyJoin", 1100, {}, [] { g_game.partyJoin(0x10203040); }, u32Message(0xA4, 0x10203040)},
    {"PartyRevokeInvitation", 1100, {}, [] { g_game.partyRevokeInvitation(0x10203040); },
     u32Message(0xA5, 0x10203040)},
    {"PartyPassLeadership", 1100, {}, [] { g_game.partyPassLeadership(0x10203040); }, u32Message(0xA6, 0x10203040)},
    {"PartyLeave", 1100, {}, [] { g_game.partyLeave(); }, {0xA7}},
    {"ShareExperienceBelow910", 900, {}, [] { g_game.partyShareExperience(true); }, {0xA8, 0x01, 0x00}},
    {"ShareExperienceOffBelow910", 909, {}, [] { g_game.partyShareExperience(false); }, {0xA8, 0x00, 0x00}},
    {"ShareExperienceFrom910", 910, {}, [] { g_game.partyShareExperience(true); }, {0xA8, 0x01}},
    {"PartyAnalyzerReset", 1334, {}, [] { g_game.sendPartyAnalyzerReset(); }, {0x2B, 0x00}},
    {"PartyAnalyzerPriceType", 1334, {}, [] { g_game.sendPartyAnalyzerPriceType(); }, {0x2B, 0x01}},
    {"PartyAnalyzerPriceValue", 1334, {}, [] { g_game.sendPartyAnalyzerPriceValue(); }, {0x2B, 0x02}},
};
INSTANTIATE_TEST_SUITE_P(Party, ActionCaseTest, ::testing::ValuesIn(kPartyCases), actionCaseName);

TEST_F(ChatActionsTest, EmptyTextsReceiversAndNamesSendNothing)
{
    goOnline(1100);
    LogMark mark;
    g_game.talk("");
    g_game.talkChannel(6, 9, "");
    g_game.talkPrivate(5, "", "hi");
    g_game.talkPrivate(5, "Bob", "");
    g_game.openPrivateChannel("");
    g_game.inviteToOwnChannel("");
    g_game.excludeFromOwnChannel("");
    g_game.addVip("");
    EXPECT_EQ(mark.entries().size(), 0u);
    EXPECT_EQ(finishAfterStart(), std::vector<Bytes>{});
}

// The length limit is the speech writer's: each speaking action meets it.
TEST_F(ChatActionsTest, SpeechOver255BytesIsRefusedAndLogged)
{
    goOnline(1100);
    const std::string longest(255, 'a');
    const std::string tooLong(256, 'a');
    LogMark mark;
    g_game.talk(tooLong);
    g_game.talkChannel(6, 9, tooLong);
    g_game.talkPrivate(5, "Bob", tooLong);
    EXPECT_EQ(mark.count(Fw::LogError, "message too large"), 3);
    g_game.talk(longest);
    EXPECT_EQ(finishAfterStart(), std::vector<Bytes>{speech(1, longest)});
}
