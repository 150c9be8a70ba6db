// Speech, channel, party, outfit, VIP and mode actions as the scripted game server receives them: one
// golden message per action and per version or feature edge, and nothing at all when a condition fails.
#include <gtest/gtest.h>

#include "onlinesession.h"
#include "support/logmark.h"

using namespace actiontest;

namespace {

using ChatActionsTest = OnlineSessionTest;

// One action at one version and feature set, and the one message it must send.
struct ActionCase
{
    const char* name;
    uint16_t version;
    std::initializer_list<uint8_t> features;
    std::function<void()> action;
    Bytes expected;
};

class ChatActionCaseTest : public OnlineSessionTest, public ::testing::WithParamInterface<ActionCase>
{
};

void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.name; }

std::string caseName(const ::testing::TestParamInfo<ActionCase>& info) { return info.param.name; }

} // namespace

TEST_P(ChatActionCaseTest, SendsTheGoldenMessage)
{
    const ActionCase& c = GetParam();
    goOnline(c.version, c.features);
    c.action();
    EXPECT_EQ(finishAfterStart(), std::vector<Bytes>{c.expected});
    EXPECT_EQ(events(), std::vector<std::string>{});
}

// The say mode is byte 1 in every band of the mode table.
const ActionCase kSpeechCases[] = {
    {"TalkAt740", 740, {}, [] { g_game.talk("hi"); }, {0x96, 0x01, 0x02, 0x00, 'h', 'i'}},
    {"TalkAt860", 860, {}, [] { g_game.talk("hi"); }, {0x96, 0x01, 0x02, 0x00, 'h', 'i'}},
    {"TalkAt1100", 1100, {}, [] { g_game.talk("hi"); }, {0x96, 0x01, 0x02, 0x00, 'h', 'i'}},
};
INSTANTIATE_TEST_SUITE_P(Speech, ChatActionCaseTest, ::testing::ValuesIn(kSpeechCases), caseName);

TEST_F(ChatActionsTest, TalkSendsNothingForAnEmptyOrOverlongText)
{
    goOnline(1100);
    LogMark mark;
    g_game.talk("");
    EXPECT_EQ(mark.entries().size(), 0u);
    g_game.talk(std::string(256, 'a'));
    EXPECT_EQ(mark.count(Fw::LogError, "message too large"), 1);
    g_game.talk(std::string(255, 'a'));
    EXPECT_EQ(finishAfterStart(), std::vector<Bytes>{WireWriter().u8(0x96).u8(1).string(std::string(255, 'a'))});
}

TEST_F(ChatActionsTest, AClosedGateStopsSpeech)
{
    goOnline(1100);
    g_game.setDead(true);
    g_game.talk("hi");
    g_game.setDead(false);
    EXPECT_EQ(finishAfterStart(), std::vector<Bytes>{});
}
