// Message modes to and from the bytes of every band of protocol versions.
#include <gtest/gtest.h>

#include "client/protocol/messagemodes.h"

namespace {

// The table is static and outlives a test, so each test builds the version it needs.
class MessageModeTest : public ::testing::Test
{
protected:
    // Building for 0 empties the table, so no pairs reach the next test.
    void TearDown() override { MessageModeTable::build(0); }
};

} // namespace

TEST_F(MessageModeTest, EdgeCases)
{
    struct Case
    {
        uint16_t protocol;
        // mode -> byte sent
        std::vector<std::pair<uint8_t, uint8_t>> sent;
        // byte -> mode received
        std::vector<std::pair<uint8_t, uint8_t>> received;
    };
    // 255 stands for no translation in either direction. At 1036 mode 11 is sent as 12, while byte
    // 11 received gives no mode.
    const Case cases[] = {
        {1100, {{19, 21}}, {{20, 50}, {45, 255}}},
        {1041, {{38, 49}, {41, 255}}, {{39, 255}}},
        {1036, {{11, 12}}, {{11, 255}}},
        {900, {}, {{42, 42}, {43, 255}}},
        {739, {{0, 255}, {1, 255}, {56, 255}}, {{0, 255}, {1, 255}}},
        {0, {{0, 255}}, {{0, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protocol);
        MessageModeTable::build(c.protocol);
        for (const auto& [mode, byte] : c.sent)
            EXPECT_EQ(MessageModeTable::translateToServer(mode), byte) << int(mode);
        for (const auto& [byte, mode] : c.received)
            EXPECT_EQ(MessageModeTable::translateFromServer(byte), mode) << int(byte);
    }
    // Values of 57 and more have no byte.
    MessageModeTable::build(1100);
    EXPECT_EQ(MessageModeTable::translateToServer(57), 255);
    EXPECT_EQ(MessageModeTable::translateToServer(255), 255);
}

TEST_F(MessageModeTest, RebuildKeepsNoPairOfTheEarlierVersion)
{
    MessageModeTable::build(1100);
    // Byte 52 has a mode at 1100 but none at 740, so a rebuild that only added pairs would still
    // give 56 below.
    EXPECT_EQ(MessageModeTable::translateFromServer(52), 56);
    MessageModeTable::build(740);
    EXPECT_EQ(MessageModeTable::translateFromServer(52), 255);
    MessageModeTable::build(0);
    EXPECT_EQ(MessageModeTable::size(), 0);
}

TEST_F(MessageModeTest, EveryModeTranslatesBackInEveryBandExceptTheSharedPairs)
{
    // Mostly the two sides of each band edge, such as 839 and 840.
    for (const uint16_t protocol : {740, 839, 840, 860, 861, 899, 900, 1035, 1036, 1040, 1041, 1054, 1055, 1400}) {
        SCOPED_TRACE(protocol);
        MessageModeTable::build(protocol);
        // Before 900 modes 4 and 5 share one byte, as do 14 and 15; a received byte gives the
        // lower mode.
        const bool sharedBand = protocol < 900;
        int pairs = 0;
        for (uint8_t mode = 0; mode < Vsk::MessageModeCount; ++mode) {
            const uint8_t byte = MessageModeTable::translateToServer(mode);
            // A mode without a byte in this band has nothing to translate back and is not counted.
            if (byte == Vsk::MessageNone)
                continue;
            ++pairs;
            uint8_t expected = mode;
            if (sharedBand && mode == 5)
                expected = 4;
            if (sharedBand && mode == 15)
                expected = 14;
            EXPECT_EQ(MessageModeTable::translateFromServer(byte), expected) << int(mode);
        }
        // The size counts modes that have a byte, so two modes sharing one count as two.
        EXPECT_EQ(MessageModeTable::size(), pairs);
    }
}
