// The send buffer: little-endian writers, the bounds of every write and of what a send hands over,
// the framing's prepends and the RSA block.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "clientversionscope.h"
#include "net/crypt.h"
#include "net/outputmessage.h"
#include "nettesthelpers.h"
#include "testrsakey.h"

namespace {

using nettest::bytes;
using nettest::expectFailure;



// Writes into a single OutputMessage and reads back its positions, size and bytes, checking both
// what a successful call stores and what a refused call leaves alone. The fixture fixes the client
// version before it creates the message, because the place where the body starts depends on that
// version: index 8 for 1404. Body writes move the write position forward from there, and prepends
// move the header position back towards index 0. The RSA tests share the global g_crypt, so their
// fixture clears it after each test.
class OutputMessageTest : public ::testing::Test
{
protected:
    ClientVersionScope version{1404};
    OutputMessagePtr msg = std::make_shared<OutputMessage>();

    // Position, size and content together: a failed write must change none of them.
    struct Snapshot
    {
        uint32_t writePos;
        uint32_t size;
        std::string content;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() const { return {msg->getWritePos(), msg->getMessageSize(), msg->getBuffer()}; }
};

TEST_F(OutputMessageTest, BodyStartsBehindTheHeaderReserveOfTheVersion)
{
    struct Case
    {
        uint16_t version;
        uint32_t start;
    };
    // The version is set before the message is made, as the constructor already places the body.
    // The header position, the write position and the largest header size all begin at the same
    // index, 8 or 7.
    for (const Case c : {Case{1404, 8}, Case{1405, 7}}) {
        version.set(c.version);
        OutputMessage fresh;
        EXPECT_EQ(fresh.getWritePos(), c.start) << "version " << c.version;
        EXPECT_EQ(fresh.getHeaderPos(), c.start);
        EXPECT_EQ(fresh.getMaxHeaderSize(), c.start);
        EXPECT_EQ(fresh.getMessageSize(), 0u);
        fresh.addU8(0x14);
        fresh.addU16(0x0102);
        EXPECT_EQ(fresh.getBuffer(), bytes({0x14, 0x02, 0x01}));
        EXPECT_EQ(fresh.getWritePos(), c.start + 3);
    }
}

TEST_F(OutputMessageTest, WritesLittleEndianValues)
{
    msg->addU16(4660);
    msg->addU32(1);
    msg->addU64(0x0102030405060708ull);
    msg->addU8(0xFF);
    // 4660 is 0x1234, so it is stored as 34 12. The values take 2 + 4 + 8 + 1 = 15 bytes, and the
    // write position is that much behind the body start at 8.
    EXPECT_EQ(msg->getBuffer(), bytes({0x34, 0x12, 0x01, 0x00, 0x00, 0x00, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03,
                                       0x02, 0x01, 0xFF}));
    EXPECT_EQ(msg->getMessageSize(), 15u);
    EXPECT_EQ(msg->getWritePos(), 8u + 15u);
}

TEST_F(OutputMessageTest, StringsCarryA16BitLength)
{
    const std::string text(70, 't');
    msg->addString(text);
    // 70 is 0x46, so the length bytes are 46 00. An empty string still writes its two length
    // bytes.
    EXPECT_EQ(msg->getBuffer(), bytes({0x46, 0x00}) + text);
    msg->reset();
    msg->addString("");
    EXPECT_EQ(msg->getBuffer(), bytes({0x00, 0x00}));
}

TEST_F(OutputMessageTest, OverlongStringIsRefusedBeforeAnythingIsWritten)
{
    msg->addU8(1);
    const Snapshot before = snapshot();
    expectFailure([&] { msg->addString(std::string(65537, 's')); }, "string length > 65536");
    EXPECT_EQ(snapshot(), before);
    // 65,536 bytes cannot be counted in the 16-bit length either.
    expectFailure([&] { msg->addString(std::string(65536, 's')); }, "string length > 65536");
    EXPECT_EQ(snapshot(), before);
    // Within the length limit but not within the room left: also refused as a whole.
    expectFailure([&] { msg->addString(std::string(65536 - 8 - 1 - 1, 's')); },
                  "OutputMessage max buffer size reached");
    // One byte is written, so the write position is 9 and 65,527 bytes are left. The two length
    // bytes and 65,526 characters need 65,528, one too many, and the length must not be left
    // behind alone.
    EXPECT_EQ(snapshot(), before);
}

TEST_F(OutputMessageTest, FillsExactlyToTheEndOfTheBuffer)
{
    // The body starts at 8, so 65,528 bytes bring the write position to exactly 65,536, the end of
    // the buffer. From here a write of even one byte has no room.
    msg->addPaddingBytes(65536 - 8, 0x5A);
    EXPECT_EQ(msg->getMessageSize(), 65536u - 8);
    const Snapshot before = snapshot();
    const std::vector<std::pair<const char*, std::function<void()>>> writers = {
        {"addU8", [&] { msg->addU8(1); }},
        {"addU16", [&] { msg->addU16(1); }},
        {"addU32", [&] { msg->addU32(1); }},
        {"addU64", [&] { msg->addU64(1); }},
        {"addString", [&] { msg->addString(""); }},
        {"addBytes", [&] { msg->addBytes("x"); }},
        {"addPaddingBytes", [&] { msg->addPaddingBytes(1, 0); }},
    };
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        expectFailure(write, "OutputMessage max buffer size reached");
        EXPECT_EQ(snapshot(), before);
    }
    // Writes of nothing succeed in a full buffer, unlike addString(""), which needs two bytes for
    // its length. A negative count writes nothing as well; it must not turn into a huge unsigned
    // one.
    msg->addBytes("");
    msg->addPaddingBytes(0, 1);
    msg->addPaddingBytes(-5, 1);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(OutputMessageTest, PaddingWritesCopiesOfTheByte)
{
    msg->addPaddingBytes(3, 0x7E);
    msg->addPaddingBytes(1);
    EXPECT_EQ(msg->getBuffer(), bytes({0x7E, 0x7E, 0x7E, 0x00}));
    expectFailure([&] { msg->addPaddingBytes(70000, 1); }, "OutputMessage max buffer size reached");
}

TEST_F(OutputMessageTest, SetBufferStartsAFreshBody)
{
    msg->addU32(0xDEADBEEF);
    // The version changes after the message was made, and setBuffer places the body anew by the
    // current one: it starts at 7, and five characters end at 12. The four bytes written before
    // are gone.
    version.set(1405);
    msg->setBuffer("hello");
    EXPECT_EQ(msg->getHeaderPos(), 7u);
    EXPECT_EQ(msg->getBuffer(), "hello");
    EXPECT_EQ(msg->getWritePos(), 12u);
    // From index 7, 65,530 bytes would end at 65,537, one past the buffer.
    expectFailure([&] { msg->setBuffer(std::string(65536 - 6, 'x')); }, "OutputMessage max buffer size reached");
}

TEST_F(OutputMessageTest, SizeAndWritePositionCannotPointPastTheBuffer)
{
    msg->addBytes("abc");
    // The largest size that still ends at the buffer's end is accepted; what a send reads stays inside.
    msg->setMessageSize(65536 - 8);
    EXPECT_EQ(msg->getBuffer().size(), 65536u - 8);
    expectFailure([&] { msg->setMessageSize(65536 - 7); }, "OutputMessage max buffer size reached");
    msg->setMessageSize(3);

    // The end of the buffer is a valid position, though nothing can be written there. One further
    // is refused, and so is 7, which lies before the body start of 8.
    msg->setWritePos(65536);
    expectFailure([&] { msg->addU8(0); }, "OutputMessage max buffer size reached");
    expectFailure([&] { msg->setWritePos(65537); }, "OutputMessage write position 65537 out of range");
    expectFailure([&] { msg->setWritePos(7); }, "OutputMessage write position 7 out of range");
    EXPECT_EQ(msg->getWritePos(), 65536u);
}

TEST_F(OutputMessageTest, RewritingKeepsTheSizeInsideTheBuffer)
{
    // Going back and writing again grows the size as every write does; it may never outgrow the buffer.
    msg->addU16(0);
    // Going back does not shrink the size. The second write covers the same two bytes but still
    // adds 2, so the size is 4 while the write position is only 8 + 2 = 10.
    msg->setWritePos(8);
    msg->addU16(0x0201);
    EXPECT_EQ(msg->getBuffer().substr(0, 2), bytes({0x01, 0x02}));
    EXPECT_EQ(msg->getMessageSize(), 4u);
    EXPECT_EQ(msg->getWritePos(), 10u);

    msg->reset();
    msg->addPaddingBytes(65536 - 8 - 4, 0);
    msg->setWritePos(8);
    msg->addU32(1);
    // The size was 65,524 and the rewritten four bytes raised it to 65,528, the most that fits
    // behind index 8. The next byte is refused although the write position is only 12.
    expectFailure([&] { msg->addU8(1); }, "OutputMessage max buffer size reached");
    EXPECT_EQ(msg->getMessageSize(), 65536u - 8);
}

TEST_F(OutputMessageTest, PrependsGrowTheMessageTowardsTheFront)
{
    msg->addBytes(bytes({0xAA, 0xBB}));
    msg->prependU8(0x01);
    msg->prependU32(0x05040302);
    msg->prependU16(0x0706);
    // The prepends take 1 + 4 + 2 = 7 of the 8 reserved bytes, so one is left: too few for another
    // prependU16, enough for a prependU8. The write position stays at 10, and the last value
    // prepended comes first.
    EXPECT_EQ(msg->getHeaderPos(), 1u);
    EXPECT_EQ(msg->getWritePos(), 10u);
    EXPECT_EQ(msg->getBuffer(), bytes({0x06, 0x07, 0x02, 0x03, 0x04, 0x05, 0x01, 0xAA, 0xBB}));
    expectFailure([&] { msg->prependU16(0); }, "OutputMessage header space exhausted");
    msg->prependU8(0x08);
    EXPECT_EQ(msg->getHeaderBuffer()[0], 0x08);
    EXPECT_EQ(msg->getMessageSize(), 10u);

    msg->reset();
    EXPECT_EQ(msg->getHeaderPos(), 8u);
    EXPECT_EQ(msg->getBuffer(), "");
}

class OutputMessageRsaTest : public OutputMessageTest
{
protected:
    // A key installed by one test would otherwise still be set in the next, and the test without a
    // key needs g_crypt to have none.
    void TearDown() override { g_crypt.terminate(); }
};

TEST_F(OutputMessageRsaTest, EncryptRsaWithoutKeyIsAClearError)
{
    msg->addPaddingBytes(128, 0);
    expectFailure([&] { msg->encryptRsa(); }, "OutputMessage::encryptRsa: no rsa public key is set");
}

TEST_F(OutputMessageRsaTest, EncryptRsaNeedsAWholeBlockInTheMessage)
{
    TestRsaKey::install(g_crypt);
    msg->addPaddingBytes(127, 0);
    expectFailure([&] { msg->encryptRsa(); }, "insufficient bytes in buffer to encrypt");
    // Enough bytes in the buffer behind index 0, but the block would start before the message.
    msg->setMessageSize(200);
    // The block is the 128 bytes before the write position. That is 8 + 127 = 135, so the block
    // would start at 7, one byte before the body, whatever size is set.
    expectFailure([&] { msg->encryptRsa(); }, "insufficient bytes in buffer to encrypt");
}

TEST_F(OutputMessageRsaTest, EncryptRsaReplacesTheLastBlockInPlace)
{
    TestRsaKey::install(g_crypt);
    msg->addU32(0x11223344);
    // This zero is the first byte of the 128-byte block and keeps its number below the modulus.
    // The four bytes before it lie outside the block and must stay readable.
    msg->addU8(0);
    msg->addPaddingBytes(127, 0x42);
    const std::string plain = msg->getBuffer();
    msg->encryptRsa();
    const std::string sealed = msg->getBuffer();
    EXPECT_EQ(sealed.size(), plain.size());
    EXPECT_EQ(sealed.substr(0, 4), plain.substr(0, 4));
    EXPECT_NE(sealed.substr(4), plain.substr(4));
    EXPECT_EQ(msg->getWritePos(), 8u + 132u);

    std::string block = sealed.substr(4);
    // Decrypting with the test key's private half shows that the block was really enciphered and
    // not merely changed.
    ASSERT_TRUE(g_crypt.rsaDecrypt(reinterpret_cast<uint8_t*>(block.data()), 128));
    EXPECT_EQ(block, plain.substr(4));
}

TEST_F(OutputMessageRsaTest, EncryptRsaReportsARefusedBlock)
{
    TestRsaKey::install(g_crypt);
    // All bits set is above any 1024-bit modulus: raw RSA refuses it.
    msg->addPaddingBytes(128, 0xFF);
    const Snapshot before = snapshot();
    expectFailure([&] { msg->encryptRsa(); }, "rsa encryption failed");
    EXPECT_EQ(snapshot(), before);
}

} // namespace
