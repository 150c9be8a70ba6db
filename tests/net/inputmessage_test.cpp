// The receive buffer: little-endian readers, the bounds of every read, and the framing's access.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "clientversionscope.h"
#include "net/crypt.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"
#include "nettesthelpers.h"
#include "testrsakey.h"

namespace {

using nettest::bytes;
using nettest::expectFailure;



class InputMessageTest : public ::testing::Test
{
protected:
    ClientVersionScope version{1404};
    InputMessagePtr msg = std::make_shared<InputMessage>();

    void load(const std::string& data) { msg->setBuffer(data); }
};

TEST_F(InputMessageTest, HeaderReserveFollowsTheClientVersion)
{
    struct Case
    {
        uint16_t version;
        uint32_t reserve;
    };
    for (const Case c : {Case{0, 8}, Case{1404, 8}, Case{1405, 7}, Case{1500, 7}}) {
        version.set(c.version);
        InputMessage fresh;
        EXPECT_EQ(fresh.getMaxHeaderSize(), c.reserve) << "version " << c.version;
        EXPECT_EQ(fresh.getHeaderPos(), c.reserve);
        EXPECT_EQ(fresh.getReadPos(), c.reserve);
        EXPECT_EQ(fresh.getMessageSize(), 0u);
        EXPECT_EQ(fresh.getPaddingCount(), 0);
        EXPECT_TRUE(fresh.eof());

        // reset takes the version of the moment, not the one of construction.
        version.set(c.version >= 1405 ? 1404 : 1405);
        fresh.reset();
        EXPECT_EQ(fresh.getMaxHeaderSize(), c.version >= 1405 ? 8u : 7u);
    }
}

TEST_F(InputMessageTest, ReadsLittleEndianValuesInOrder)
{
    load(bytes({0x01, 0x00, 0x00, 0x00, 0x34, 0x12, 0xAB, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}));
    EXPECT_EQ(msg->getU32(), 1u);
    EXPECT_EQ(msg->getU16(), 0x1234);
    EXPECT_EQ(msg->getU8(), 0xAB);
    EXPECT_EQ(msg->peekU64(), 0x0102030405060708ull);
    EXPECT_EQ(msg->getU64Bytewise(), 0x0102030405060708ull);
    EXPECT_TRUE(msg->eof());
    EXPECT_EQ(msg->getReadSize(), 15);
    EXPECT_EQ(msg->getUnreadSize(), 0);
}

TEST_F(InputMessageTest, U64ReadersAgree)
{
    const std::string data = bytes({0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0xF1});
    load(data);
    const uint64_t whole = msg->getU64();
    load(data);
    EXPECT_EQ(msg->getU64Bytewise(), whole);
    EXPECT_EQ(whole, 0xF123456789ABCDEFull);
}

TEST_F(InputMessageTest, SetBufferReadsBackByteByByteUntilEof)
{
    load("abc");
    EXPECT_EQ(msg->getU8(), 97);
    EXPECT_EQ(msg->getU8(), 98);
    EXPECT_EQ(msg->getU8(), 99);
    expectFailure([&] { msg->getU8(); }, "InputMessage eof reached");
    EXPECT_TRUE(msg->eof());
    EXPECT_EQ(msg->getBuffer(), "abc");
}

TEST_F(InputMessageTest, EveryReaderRefusesAReadPastTheMessageAndChangesNothing)
{
    // Three bytes: each reader below needs more than what is left after one byte is read.
    load(bytes({0x05, 0x00, 0x41}));
    msg->getU8();
    const std::vector<std::pair<const char*, std::function<void()>>> readers = {
        {"getU32", [&] { msg->getU32(); }},
        {"getU64", [&] { msg->getU64(); }},
        {"getU64Bytewise", [&] { msg->getU64Bytewise(); }},
        {"peekU32", [&] { msg->peekU32(); }},
        {"peekU64", [&] { msg->peekU64(); }},
        {"getDouble", [&] { msg->getDouble(); }},
        {"skipBytes", [&] { msg->skipBytes(3); }},
        {"getString", [&] { msg->getString(); }},
    };
    for (const auto& [name, read] : readers) {
        SCOPED_TRACE(name);
        expectFailure(read, "InputMessage eof reached");
        EXPECT_EQ(msg->getReadSize(), 1);
        EXPECT_EQ(msg->getUnreadSize(), 2);
    }
    EXPECT_EQ(msg->getU16(), 0x4100);
}

TEST_F(InputMessageTest, StringLengthIsCheckedWithItsBytes)
{
    load(bytes({0x03, 0x00, 'a', 'b', 'c', 0x05, 0x00, 'x', 'y'}));
    EXPECT_EQ(msg->getString(), "abc");
    // The second string claims 5 bytes but holds 2: the length itself stays unread.
    expectFailure([&] { msg->getString(); }, "InputMessage eof reached");
    EXPECT_EQ(msg->getReadSize(), 5);
    EXPECT_EQ(msg->peekU16(), 5);
}

TEST_F(InputMessageTest, GetDoubleScalesTheOffsetValue)
{
    struct Case
    {
        std::string data;
        double expected;
    };
    const std::vector<Case> cases = {
        {bytes({0x02, 0x63, 0x00, 0x00, 0x80}), 1.0},         // 100 / 10^2
        {bytes({0x00, 0xFF, 0xFF, 0xFF, 0x7F}), 0.0},         // exactly the offset
        {bytes({0x01, 0xF5, 0xFF, 0xFF, 0x7F}), -1.0},        // -10 / 10
        {bytes({0x00, 0x00, 0x00, 0x00, 0x00}), -2147483647}, // smallest value
        {bytes({0x00, 0xFF, 0xFF, 0xFF, 0xFF}), -2147483648.0}, // wraps around in 32 bits
        {bytes({0x03, 0x38, 0x04, 0x00, 0x80}), 1.081},
    };
    for (const Case& c : cases) {
        load(c.data);
        EXPECT_DOUBLE_EQ(msg->getDouble(), c.expected);
        EXPECT_TRUE(msg->eof());
    }
}

TEST_F(InputMessageTest, PeeksLeaveTheReadPosition)
{
    load(bytes({0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80}));
    EXPECT_EQ(msg->peekU16(), 0x2010);
    EXPECT_EQ(msg->peekU16(), 0x2010);
    EXPECT_EQ(msg->peekU8(), 0x10);
    EXPECT_EQ(msg->peekU32(), 0x40302010u);
    EXPECT_EQ(msg->peekU64(), 0x8070605040302010ull);
    EXPECT_EQ(msg->getReadSize(), 0);
}

TEST_F(InputMessageTest, SkipsAreBoundedByTheMessage)
{
    load(std::string(10, 'x'));
    msg->skipBytes(4);
    EXPECT_EQ(msg->getReadSize(), 4);
    // A skip that would have wrapped a 16-bit position is refused instead of moving anywhere.
    expectFailure([&] { msg->skipBytes(0xFFFF); }, "InputMessage eof reached");
    msg->skipBytes(6);
    EXPECT_TRUE(msg->eof());
    msg->skipBytes(0);
    expectFailure([&] { msg->skipBytes(1); }, "InputMessage eof reached");
}

TEST_F(InputMessageTest, NextUnreadBytesAreCappedAndLeaveThePosition)
{
    load(bytes({1, 2, 3, 4, 5, 6, 7}));
    msg->skipBytes(2);
    struct Case
    {
        int count;
        std::vector<uint8_t> expected;
    };
    const std::vector<Case> cases = {
        {16, {3, 4, 5, 6, 7}}, {3, {3, 4, 5}}, {0, {}}, {-1, {}}, {-100000, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(msg->getNextUnreadBytes(c.count), c.expected) << "count " << c.count;
        EXPECT_EQ(msg->getReadSize(), 2);
    }
    msg->skipBytes(5);
    EXPECT_TRUE(msg->getNextUnreadBytes(16).empty());
}

TEST_F(InputMessageTest, SetBufferRefusesWhatDoesNotFitBehindTheHeader)
{
    load(std::string(InputMessage::kBufferSize - 8, 'z'));
    EXPECT_EQ(msg->getMessageSize(), InputMessage::kBufferSize - 8);
    expectFailure([&] { load(std::string(InputMessage::kBufferSize - 7, 'z')); },
                  "InputMessage max buffer size reached");
}

TEST_F(InputMessageTest, FillBufferAppendsAtTheReadPositionWithinTheBuffer)
{
    const uint8_t header[] = {0x03, 0x00};
    const uint8_t body[] = {'a', 'b', 'c'};
    msg->setHeaderSize(2);
    EXPECT_EQ(msg->getHeaderPos(), 6u);
    msg->fillBuffer(header, 2);
    EXPECT_EQ(msg->getU16(), 3);
    msg->fillBuffer(body, 3);
    EXPECT_EQ(msg->getMessageSize(), 5u);
    EXPECT_EQ(msg->getU8(), 'a');
    EXPECT_EQ(msg->getU16(), ('c' << 8) | 'b');
    EXPECT_TRUE(msg->eof());
    // The message includes the framing header in front of the reserve's end.
    EXPECT_EQ(msg->getBuffer(), bytes({0x03, 0x00, 'a', 'b', 'c'}));
}

TEST_F(InputMessageTest, FillBufferStopsAtTheEndOfTheBuffer)
{
    std::vector<uint8_t> block(InputMessage::kBufferSize, 0x11);
    expectFailure([&] { msg->fillBuffer(block.data(), InputMessage::kBufferSize - 7); },
                  "InputMessage max buffer size reached");
    EXPECT_EQ(msg->getMessageSize(), 0u);
    msg->fillBuffer(block.data(), InputMessage::kBufferSize - 8);
    msg->skipBytes(InputMessage::kBufferSize - 10);
    // The read position is 2 bytes before the end; 3 more would leave the buffer.
    expectFailure([&] { msg->fillBuffer(block.data(), 3); }, "InputMessage max buffer size reached");
    // Two would fit at the read position, yet the message would then end past the buffer.
    expectFailure([&] { msg->fillBuffer(block.data(), 2); }, "InputMessage max buffer size reached");
    EXPECT_EQ(msg->getMessageSize(), InputMessage::kBufferSize - 8);
}

TEST_F(InputMessageTest, SetMessageSizeKeepsTheMessageInsideTheBuffer)
{
    load("abcdef");
    msg->skipBytes(4);
    msg->setMessageSize(5);
    EXPECT_EQ(msg->getUnreadSize(), 1);
    expectFailure([&] { msg->setMessageSize(3); }, "InputMessage eof reached");
    expectFailure([&] { msg->setMessageSize(InputMessage::kBufferSize - 7); },
                  "InputMessage max buffer size reached");
    EXPECT_EQ(msg->getMessageSize(), 5u);
}

TEST_F(InputMessageTest, FramingHelpersReplaceAndAppendBytes)
{
    load(bytes({0x09, 'x', 'y', 'z'}));
    msg->getU8();
    const uint8_t inflated[] = {'h', 'e', 'l', 'l', 'o'};
    msg->replaceUnreadBytes(inflated, sizeof(inflated));
    EXPECT_EQ(msg->getUnreadSize(), 5);
    const uint8_t tail[] = {0x00, 0x00, 0xFF, 0xFF};
    msg->appendBytes(tail, sizeof(tail));
    EXPECT_EQ(msg->getBuffer(), bytes({0x09, 'h', 'e', 'l', 'l', 'o', 0x00, 0x00, 0xFF, 0xFF}));
    EXPECT_EQ(msg->getReadSize(), 1);

    expectFailure([&] { msg->setHeaderSize(2); }, "InputMessage header size 2 does not fit the reserve of 8");
    msg->reset();
    expectFailure([&] { msg->setHeaderSize(9); }, "InputMessage header size 9 does not fit the reserve of 8");
}

class InputMessageRsaTest : public InputMessageTest
{
protected:
    void TearDown() override { g_crypt.terminate(); }
};

TEST_F(InputMessageRsaTest, DecryptRsaWithoutKeyIsAClearError)
{
    load(std::string(128, '\0'));
    expectFailure([&] { msg->decryptRsa(128); }, "InputMessage::decryptRsa: no rsa private key is set");
    EXPECT_EQ(msg->getReadSize(), 0);
}

TEST_F(InputMessageRsaTest, DecryptRsaOfAnotherSizeLeavesTheBytes)
{
    TestRsaKey::install(g_crypt);
    ASSERT_EQ(g_crypt.rsaGetSize(), 128);
    for (const int first : {0, 7}) {
        const std::string data = bytes({first, 1, 2, 3, 4, 5, 6, 7, 8, 9});
        load(data);
        EXPECT_EQ(msg->decryptRsa(10), first == 0);
        EXPECT_EQ(msg->getBuffer(), data);
        EXPECT_EQ(msg->getReadSize(), 1);
    }
    load("short");
    expectFailure([&] { msg->decryptRsa(128); }, "InputMessage eof reached");
    expectFailure([&] { msg->decryptRsa(-1); }, "InputMessage eof reached");
}

TEST_F(InputMessageRsaTest, DecryptRsaRecoversWhatEncryptRsaSealed)
{
    TestRsaKey::install(g_crypt);
    OutputMessage out;
    out.addU8(0xAA); // not part of the block
    out.addU8(0);    // the block starts with a zero byte, so its value is below the modulus
    for (int i = 1; i < 128; ++i)
        out.addU8(static_cast<uint8_t>(i));
    const std::string plain = out.getBuffer();
    out.encryptRsa();
    ASSERT_NE(out.getBuffer(), plain);

    load(out.getBuffer());
    EXPECT_EQ(msg->getU8(), 0xAA);
    EXPECT_TRUE(msg->decryptRsa(128));
    EXPECT_EQ(msg->getReadSize(), 2);
    EXPECT_EQ(msg->getBuffer(), plain);
}

TEST_F(InputMessageRsaTest, DecryptRsaReportsABlockTheKeyCannotDecipher)
{
    TestRsaKey::install(g_crypt);
    // All bits set: a value above the modulus, which RSA refuses.
    const std::string block(128, '\xFF');
    load(block);
    EXPECT_FALSE(msg->decryptRsa(128));
    EXPECT_EQ(msg->getReadSize(), 1) << "a refused block moves the read position as a deciphered one does";
    EXPECT_EQ(msg->getBuffer(), block);
}

} // namespace
