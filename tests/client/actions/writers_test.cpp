// The writers the player actions share, decoded by the scripted game server: item use, equipping,
// speech, combat modes, the party analyzer request, the VIP edit and positions.
#include <gtest/gtest.h>

#include "client/world/position.h"
#include "net/outputmessage.h"
#include "onlinesession.h"
#include "support/logmark.h"

using namespace actiontest;

namespace {

using WritersTest = OnlineSessionTest;

// The longest text sendSpeech lets through; the constant below is one character longer and is
// refused.
const std::string k255(255, 'a');
const std::string k256(256, 'a');

} // namespace

// Default modes at the game start: fight 2, chase 0, safe fight on, PVP 0; then fight 3, chase 1, safe
// fight off, PVP 2.
TEST_F(WritersTest, CombatModesWithoutTheFightModeByte)
{
    goOnline(1098, {Vsk::GameCombatModesWithoutFightMode, Vsk::GamePVPMode});
    protocol().sendCombatModes(3, 1, false, 2);
    // finish() also returns the frame sent at the game start, which finishAfterStart() leaves out.
    // Without the fight byte the second call's 3 is dropped, leaving chase 1, safe fight 0 and PVP
    // 2.
    EXPECT_EQ(finish(), (std::vector<Bytes>{{0xA0, 0x00, 0x01, 0x00}, {0xA0, 0x01, 0x00, 0x02}}));
}

TEST_F(WritersTest, CombatModesWithoutPvpMode)
{
    goOnline(1098);
    protocol().sendCombatModes(3, 1, false, 2);
    // The PVP argument 2 is dropped without its feature, so the frame ends with the safe fight
    // byte.
    EXPECT_EQ(finish(), (std::vector<Bytes>{{0xA0, 0x02, 0x00, 0x01}, {0xA0, 0x03, 0x01, 0x00}}));
}

TEST_F(WritersTest, CombatModesWithPvpMode)
{
    goOnline(1098, {Vsk::GamePVPMode});
    protocol().sendCombatModes(3, 1, false, 2);
    // With the feature the PVP mode follows as a fourth byte, in the start frame as well.
    EXPECT_EQ(finish(), (std::vector<Bytes>{{0xA0, 0x02, 0x00, 0x01, 0x00}, {0xA0, 0x03, 0x01, 0x00, 0x02}}));
}

TEST_F(WritersTest, ItemUseEquipAndPartyAnalyzer)
{
    goOnline(1098);
    protocol().sendItemUse(Position(100, 200, 7), 0x0BCD, 2, 3);
    // Coordinates are cut to 16 bits, low byte first: -1 becomes 0xFFFF, and 70000 - 65536 = 4464
    // = 0x1170 becomes 0x70, 0x11.
    protocol().sendItemUseWith(Position(0xFFFF, 0x41, 4), 0x0102, 4, Position(-1, 70000, 15), 0x0304, 0xFF);
    protocol().sendItemUseOnCreature(Position(1, 2, 3), 0x0506, 1, 0x10203040);
    protocol().sendEquipByTier(0x0708, 3);
    // Shares opcode 0x77 with the tier form. Without the wide count feature only the low byte of
    // 300 (0x012C) is sent, 0x2C.
    protocol().sendEquipByCount(0x0708, 300);
    protocol().sendPartyAnalyzerRequest(2);
    EXPECT_EQ(finishAfterStart(), (std::vector<Bytes>{
                                      {0x82, 100, 0, 200, 0, 7, 0xCD, 0x0B, 2, 3},
                                      {0x83, 0xFF, 0xFF, 0x41, 0, 4, 0x02, 0x01, 4, 0xFF, 0xFF, 0x70, 0x11, 15, 0x04,
                                       0x03, 0xFF},
                                      {0x84, 1, 0, 2, 0, 3, 0x06, 0x05, 1, 0x40, 0x30, 0x20, 0x10},
                                      {0x77, 0x08, 0x07, 3},
                                      {0x77, 0x08, 0x07, 0x2C},
                                      {0x2B, 2},
                                  }));
}

TEST_F(WritersTest, EquipByCountIsWideWithTheWideCountFeature)
{
    goOnline(1098, {Vsk::GameCountU16});
    protocol().sendEquipByCount(0x0708, 300);
    // The same call as in the test above now carries both bytes of 300.
    EXPECT_EQ(finishAfterStart(), (std::vector<Bytes>{{0x77, 0x08, 0x07, 0x2C, 0x01}}));
}

TEST_F(WritersTest, PositionsCarryTheLowSixteenBits)
{
    OutputMessage message;
    // Remembered because the write position need not start at zero; the last check measures the
    // advance from here.
    const uint32_t start = message.getWritePos();
    ProtocolGame::putPosition(message, Position(-1, 70000, 254));
    // An assertion, not an expectation: the next lines read five bytes from the buffer and must
    // not run on a shorter message.
    ASSERT_EQ(message.getMessageSize(), 5u);
    const uint8_t* bytes = message.getHeaderBuffer();
    EXPECT_EQ(Bytes(bytes, bytes + 5), (Bytes{0xFF, 0xFF, 0x70, 0x11, 0xFE}));
    EXPECT_EQ(message.getWritePos(), start + 5);
}

TEST_F(WritersTest, SpeechModesAtTheNewerBand)
{
    goOnline(1100);
    LogMark mark;
    protocol().sendSpeech(1, 9, "Bob", "hi");
    protocol().sendSpeech(5, 9, "Bob", "hi");
    protocol().sendSpeech(6, 9, "Bob", "hi");
    // Modes 57 and 200 both go out as byte 255 with the text alone, with no receiver or channel
    // and nothing logged.
    protocol().sendSpeech(57, 9, "Bob", "hi");
    protocol().sendSpeech(200, 9, "Bob", "hi");
    // An empty text is dropped silently: it has no frame in the list below. The 256 characters
    // after it are dropped too, but with an error line, so the log is checked between the two.
    protocol().sendSpeech(1, 0, "", "");
    EXPECT_EQ(mark.entries().size(), 0u);
    protocol().sendSpeech(1, 0, "", k256);
    EXPECT_EQ(mark.count(Fw::LogError, "message too large"), 1);
    protocol().sendSpeech(1, 0, "", k255);
    Bytes longOne = WireWriter().u8(0x96).u8(1).string(k255);
    EXPECT_EQ(finishAfterStart(), (std::vector<Bytes>{
                                      WireWriter().u8(0x96).u8(1).string("hi"),
                                      WireWriter().u8(0x96).u8(5).string("Bob").string("hi"),
                                      WireWriter().u8(0x96).u8(6).u16(9).string("hi"),
                                      WireWriter().u8(0x96).u8(255).string("hi"),
                                      WireWriter().u8(0x96).u8(255).string("hi"),
                                      longOne,
                                  }));
}

TEST_F(WritersTest, SpeechModeBytesFollowTheProtocolVersion)
{
    // At 850 the private mode is byte 6 and the channel mode byte 8; at 1100 they are 5 and 6.
    goOnline(850);
    // The caller's mode numbers stay the same as at 1100. What follows the mode byte goes by the
    // mode and not by the byte: a receiver for 5, a channel id for 6.
    protocol().sendSpeech(5, 9, "Bob", "hi");
    protocol().sendSpeech(6, 9, "Bob", "hi");
    EXPECT_EQ(finishAfterStart(), (std::vector<Bytes>{
                                      WireWriter().u8(0x96).u8(6).string("Bob").string("hi"),
                                      WireWriter().u8(0x96).u8(8).u16(9).string("hi"),
                                  }));
}

TEST_F(WritersTest, VipEditWithGroups)
{
    goOnline(1098, {Vsk::GameVipGroups});
    LogMark mark;
    protocol().sendVipEdit(0x01020304, "pal", 7, true, {4, 5, 6});
    // A count byte cannot hold 300: refused, logged.
    protocol().sendVipEdit(0x01020304, "pal", 7, false, std::vector<uint8_t>(300, 1));
    // Cut to one byte, 300 would announce 44 groups with 300 following.
    EXPECT_EQ(mark.count(Fw::LogError, "300 groups"), 1);
    EXPECT_EQ(finishAfterStart(),
              (std::vector<Bytes>{WireWriter().u8(0xDE).u32(0x01020304).string("pal").u32(7).u8(1).u8(3).u8(4).u8(5).u8(6)}));
}

TEST_F(WritersTest, VipEditWithoutGroupsEndsWithTheNotifyByte)
{
    goOnline(1098);
    protocol().sendVipEdit(0x01020304, "pal", 7, true, {4, 5, 6});
    // Without the feature the groups are not looked at, so the 300 that were refused above do no
    // harm and the edit is sent.
    protocol().sendVipEdit(0x01020304, "pal", 7, false, std::vector<uint8_t>(300, 1));
    EXPECT_EQ(finishAfterStart(), (std::vector<Bytes>{WireWriter().u8(0xDE).u32(0x01020304).string("pal").u32(7).u8(1),
                                                      WireWriter().u8(0xDE).u32(0x01020304).string("pal").u32(7).u8(0)}));
}

TEST_F(WritersTest, AnOverflowingMessageLeavesNothingOnTheWire)
{
    goOnline(1098, {Vsk::GameVipGroups});
    // Fits as a string, but not with the groups after it.
    const std::string description(65400, 'd');
    // The 255 groups fit their count byte, so it is the buffer that gives out here, after part of
    // the message has been written.
    EXPECT_THROW(protocol().sendVipEdit(1, description, 0, false, std::vector<uint8_t>(255, 1)), stdext::exception);
    try {
        // Repeated because EXPECT_THROW checks the type and not the text.
        protocol().sendVipEdit(1, description, 0, false, std::vector<uint8_t>(255, 1));
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "OutputMessage max buffer size reached");
    }
    // A small message afterwards shows that the session still sends, and that no part of the two
    // failed edits comes before it.
    protocol().sendPartyAnalyzerRequest(0);
    EXPECT_EQ(finishAfterStart(), (std::vector<Bytes>{{0x2B, 0}}));
}
