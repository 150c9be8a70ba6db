// The network classes from a script: message bytes as the writers lay them down, reads and peeks at
// the end of a message, protocols and servers against peers on 127.0.0.1, and the events they raise.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "net/clientversionscope.h"
#include "net/inputmessage.h"
#include "net/netpoll.h"
#include "net/protocol.h"
#include "net/scriptevents.h"
#include "net/server.h"
#include "script/bindings/bindingstest.h"
#include "support/fakegameserver.h"
#include "support/logmark.h"

namespace {

using namespace std::chrono_literals;

// Fixture for driving the network classes from Lua: run executes a chunk, eval brings a value back
// to C++, and errorOf gives the text of a call that fails. What a test has to share between chunks
// is kept in Lua globals such as m, p and s. Network work advances only while a test polls, so the
// connection tests start something, then wait with pollUntil for its visible result.
class NetBindingsTest : public BindingsTest
{
protected:
    // Defines hex as a global, since each later chunk needs to reach it. The pattern '.' matches
    // zero bytes too, and the parentheses around gsub drop its second result, the replacement
    // count, so hex returns the string alone.
    void SetUp() override
    {
        BindingsTest::SetUp();
        Connection::setDefaultTimeout(5s);
        // The message's bytes as lowercase hex, for the tables below.
        run(R"(
            function hex(text)
                return (text:gsub('.', function(c) return string.format('%02x', c:byte()) end))
            end
        )");
    }

    // The order matters: the collection releases script objects that are no longer reachable, and
    // the short poll then lets handlers that are still pending run before the base class ends its
    // part.
    void TearDown() override
    {
        run("collectgarbage()");
        pollFor(2ms);
        // The default timeout is static, so without this the five seconds would carry over into
        // tests of other fixtures.
        Connection::setDefaultTimeout(Connection::kDefaultTimeout);
        BindingsTest::TearDown();
    }

    // Gives C++ the object a script global holds, for checks the bindings do not offer. getGlobal
    // pushes the value and popValue takes it off again, so the Lua stack is left as it was.
    template<class T>
    std::shared_ptr<T> global(const std::string& name)
    {
        g_lua.getGlobal(name);
        return g_lua.popValue<std::shared_ptr<T>>();
    }

    // As a member it is set before SetUp and outlives TearDown, so the whole test runs at this
    // version. Tests that need another one call version.set, and must do so before creating what
    // depends on it.
    ClientVersionScope version{1404};
};

// ---- OutputMessage ----

struct WriteCase
{
    // Lua statements on the global m, appended to the chunk that creates it.
    const char* writes;
    // The expected buffer in hex, two digits a byte; an empty string means nothing was written.
    const char* bytes;
};

// Integers keep their low bits and are laid down low byte first: 70000 is 0x11170, so addU16 keeps
// 0x1170 and writes 70 11. Strings get a two-byte length in front. addBytes and addString stop at
// a zero byte, while setBuffer keeps it, hence 61 against 610062 for the same text.
TEST_F(NetBindingsTest, WritersLayDownTheBytesOfTheirWidth)
{
    const WriteCase cases[] = {
        {"m:addU8(256)", "00"},
        {"m:addU8(-1)", "ff"},
        {"m:addU8('65')", "41"},
        {"m:addU16(70000)", "7011"},
        {"m:addU32(-1)", "ffffffff"},
        {"m:addU64(2^53)", "0000000000002000"},
        {"m:addU64('12')", "0c00000000000000"},
        {"m:addU64(nil)", "0000000000000000"},
        {"m:addBytes('a\\0b')", "61"},
        {"m:setBuffer('a\\0b')", "610062"},
        {"m:addString(nil)", "0000"},
        {"m:addString('a\\0b')", "010061"},
        {"m:addString(12)", "02003132"},
        {"m:addPaddingBytes(3)", "000000"},
        {"m:addPaddingBytes(2, 0x41)", "4141"},
        {"m:addPaddingBytes(-1, 0x41)", ""},
        {"m:addU8(1) m:reset()", ""},
    };
    for (const WriteCase& c : cases) {
        run(std::string("m = OutputMessage.create() ") + c.writes);
        EXPECT_EQ(eval<std::string>("hex(m:getBuffer())"), c.bytes) << c.writes;
        // The size must agree with the bytes: "610062" has six digits, so three bytes.
        EXPECT_EQ(eval<int>("m:getMessageSize()"), static_cast<int>(std::string(c.bytes).size() / 2)) << c.writes;
    }
}

TEST_F(NetBindingsTest, SixtyFourBitValuesOutsideWholeNumbersUpToTwoToTheFiftyThirdAreRefused)
{
    run("m = OutputMessage.create()");
    // One value for each way to fall outside: negative, fractional, above 2^53, and infinite.
    // Unlike the narrower writers, addU64 does not reduce them to their low bits.
    for (const char* value : {"-1", "1.5", "2^60", "1/0"}) {
        const std::string error = errorOf(std::string("m:addU64(") + value + ")");
        EXPECT_NE(error.find("attempt to cast a 'number' lua value to"), std::string::npos) << value << ": " << error;
    }
    // All four calls went to the same message, so a size of 0 covers every refusal at once.
    EXPECT_EQ(eval<int>("m:getMessageSize()"), 0) << "a refused value writes nothing";
    expectCastError("m:addU16({})");
}

TEST_F(NetBindingsTest, PositionsFollowTheBufferAndRefuseWhatItCannotHold)
{
    // The value is written low byte first, so the body reads 01 02 03 04 and the position stands
    // four past the header reserve.
    run("m = OutputMessage.create() m:addU32(0x04030201)");
    EXPECT_EQ(eval<int>("m:getWritePos()"), OutputMessage::kMaxHeaderSizeOld + 4);
    // A write behind a moved-back position overwrites there and still counts into the size.
    run("m:setWritePos(m:getWritePos() - 2) m:addU8(9)");
    // Two back from the end is the third byte, so 03 becomes 09. Only the first four bytes are
    // compared, because the size has grown to 5 although just four were laid down.
    EXPECT_EQ(eval<std::string>("hex(m:getBuffer()):sub(1, 8)"), "01020904");
    EXPECT_EQ(eval<int>("m:getMessageSize()"), 5);
    EXPECT_NE(errorOf("m:setMessageSize(65535)").find("OutputMessage max buffer size reached"), std::string::npos);
    EXPECT_EQ(eval<int>("m:getMessageSize()"), 5) << "a refused size changes nothing";
    EXPECT_NE(errorOf("m:setWritePos(1)").find("out of range"), std::string::npos) << "a position inside the header";
    // The position itself is accepted here; it is the two-byte write from it that no longer fits,
    // and that write must leave the size at 5.
    run("m:setWritePos(65535)");
    EXPECT_NE(errorOf("m:addU16(1)").find("OutputMessage max buffer size reached"), std::string::npos);
    EXPECT_EQ(eval<int>("m:getMessageSize()"), 5);
}

// A size, position or count past what the native call takes is refused as one too large for the
// buffer is, never wrapped into range (65541 is no message size of 5).
TEST_F(NetBindingsTest, SizesAndCountsPastTheirWidthAreRefusedNotWrapped)
{
    struct Case
    {
        const char* call;
        const char* error;
    };
    // Most values are chosen so that their low 16 or 32 bits would be acceptable: 65536 + 1 would
    // wrap to a skip of 1, which the four bytes of i allow, and 2^32 + 3 to three bytes of
    // padding. A wrapped call would therefore succeed quietly instead of giving the error expected
    // here.
    const Case cases[] = {
        {"o:setMessageSize(65536 + 5)", "OutputMessage max buffer size reached"},
        {"o:setMessageSize(2^32 + 5)", "OutputMessage max buffer size reached"},
        {"o:setMessageSize(-1)", "OutputMessage max buffer size reached"},
        {"o:setWritePos(65536 + 20)", "OutputMessage write position 65556 out of range"},
        {"o:setWritePos(2^32 + 20)", "OutputMessage write position 4294967316 out of range"},
        {"o:setWritePos(-1)", "OutputMessage write position -1 out of range"},
        {"o:addPaddingBytes(2^32 + 3)", "OutputMessage max buffer size reached"},
        {"i:skipBytes(65536 + 1)", "InputMessage eof reached"},
        {"i:skipBytes(2^32 + 1)", "InputMessage eof reached"},
        {"i:skipBytes(-1)", "InputMessage eof reached"},
        {"i:decryptRsa(2^32 + 2)", "InputMessage eof reached"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // Both messages are made anew for each case, so the sizes and positions checked below show
        // the effect of that one call.
        run("o = OutputMessage.create() o:addU32(1) i = InputMessage.create() i:setBuffer('abcd')");
        // The errorOf after the stream operator runs the call a second time, but only when the
        // expectation has failed.
        EXPECT_NE(errorOf(c.call).find(c.error), std::string::npos) << errorOf(c.call);
        EXPECT_EQ(eval<int>("o:getMessageSize()"), 4) << "a refused call changes nothing";
        EXPECT_EQ(eval<int>("o:getWritePos()"), OutputMessage::kMaxHeaderSizeOld + 4);
        EXPECT_EQ(eval<int>("i:getUnreadSize()"), 4);
    }
    // Within the range the calls work as before.
    run("o:setMessageSize(2) i:skipBytes(1) o:addPaddingBytes(-5)");
    // The o and i of the last case are still in use, unchanged by its refused call. Skipping one
    // byte of 'abcd' leaves 'b' next, and the negative padding count adds nothing to the size of
    // 2.
    EXPECT_EQ(eval<int>("i:getU8()"), 'b');
    EXPECT_EQ(eval<int>("o:getMessageSize()"), 2);
}

// ---- InputMessage ----

TEST_F(NetBindingsTest, SetBufferKeepsEveryByteAndTheFirstReadReturnsTheFirst)
{
    // A message that was never filled is already at its end, so a script may test eof before any
    // read.
    run("m = InputMessage.create()");
    EXPECT_EQ(eval<int>("m:getMessageSize()"), 0);
    EXPECT_TRUE(eval<bool>("m:eof()"));
    run("m:setBuffer('a\\0b')");
    EXPECT_EQ(eval<int>("m:getReadSize()"), 0);
    EXPECT_EQ(eval<std::string>("hex(m:getBuffer())"), "610062");
    EXPECT_EQ(eval<int>("m:getU8()"), 0x61);
    // The text starts with its own length, 2 in two bytes low byte first, so getString returns the
    // two characters after it. Setting the buffer again also starts reading from the front,
    // although a byte of the previous content had been read.
    run("m:setBuffer('\\2\\0xy')");
    EXPECT_EQ(eval<std::string>("m:getString()"), "xy");
    EXPECT_NE(errorOf("m:setBuffer(string.rep('x', 65536))").find("InputMessage max buffer size reached"),
              std::string::npos);
}

TEST_F(NetBindingsTest, SetBufferKeepsAScriptsMessageWithinItsRoomThoughTheBufferIsLarger)
{
    // 65,536 bytes with the header reserve of the version (8 below 1405, 7 from it), though the
    // buffer has room for a 65,535-byte frame behind an 8-byte header.
    ASSERT_GT(InputMessage::kBufferSize, InputMessage::kScriptRoom);
    // The limits follow from the room less the reserve: 65536 - 8 = 65528 at 1404 and 65536 - 7 =
    // 65529 at 1405. Each version is tried at its limit, one past it, and at larger lengths.
    const struct
    {
        uint16_t version;
        int length;
        bool fits;
    } cases[] = {{1404, 65528, true},  {1404, 65529, false}, {1404, 65532, false}, {1404, 65535, false},
                 {1405, 65529, true},  {1405, 65530, false}, {1405, 65535, false}, {1405, 65536, false}};
    for (const auto& c : cases) {
        // The version is set before the message is created, so that the message is made and filled
        // under the same header reserve.
        version.set(c.version);
        run("m = InputMessage.create()");
        const std::string call = "m:setBuffer(string.rep('x', " + std::to_string(c.length) + "))";
        if (c.fits) {
            run(call);
            EXPECT_EQ(eval<int>("m:getMessageSize()"), c.length) << c.version << " " << c.length;
            EXPECT_EQ(eval<int>("m:getUnreadSize()"), c.length) << c.version << " " << c.length;
        } else {
            EXPECT_NE(errorOf(call).find("InputMessage max buffer size reached"), std::string::npos)
                << c.version << " " << c.length;
            // A refused buffer leaves the new message empty, with no part of the text taken over.
            EXPECT_EQ(eval<int>("m:getMessageSize()"), 0) << c.version << " " << c.length;
        }
    }
    version.set(1404);
}

// Each width is peeked twice and then read, so the next width starts where the last read ended.
// The 64-bit value, made of bytes 8 to 15, is above 2^53 and is rounded on its way to a double,
// but in the same way for the peek and the get, so comparing for equality holds.
TEST_F(NetBindingsTest, PeeksReturnTwiceWhatTheNextGetReturns)
{
    run(R"(
        m = InputMessage.create()
        m:setBuffer('\1\2\3\4\5\6\7\8\9\10\11\12\13\14\15\16\17\18\19\20\21\22\23\24\25\26\27\28\29\30')
    )");
    for (const char* width : {"U8", "U16", "U32", "U64"}) {
        const std::string peek = std::string("m:peek") + width + "()";
        const double first = eval<double>(peek);
        EXPECT_EQ(eval<double>(peek), first) << width;
        EXPECT_EQ(eval<double>(std::string("m:get") + width + "()"), first) << width;
    }
    // The four gets take 1 + 2 + 4 + 8 = 15 bytes; a peek that moved the position would make this
    // larger.
    EXPECT_EQ(eval<int>("m:getReadSize()"), 15);
}

// Skipping two of five bytes leaves 3, 4 and 5, enough for a 16-bit peek (0x0403, low byte first)
// but not for 32 or 64 bits.
TEST_F(NetBindingsTest, WithThreeBytesLeftOnlyTheNarrowPeeksRead)
{
    run("m = InputMessage.create() m:setBuffer('\\1\\2\\3\\4\\5') m:skipBytes(2)");
    EXPECT_NE(errorOf("m:peekU32()").find("InputMessage eof reached"), std::string::npos);
    EXPECT_NE(errorOf("m:peekU64()").find("InputMessage eof reached"), std::string::npos);
    EXPECT_EQ(eval<int>("m:getReadSize()"), 2) << "a refused peek moves nothing";
    EXPECT_EQ(eval<int>("m:peekU16()"), 0x0403);
    EXPECT_EQ(eval<int>("m:getReadSize()"), 2);
    EXPECT_NE(errorOf("m:skipBytes(4)").find("InputMessage eof reached"), std::string::npos);
    EXPECT_NE(errorOf("m:getU32()").find("InputMessage eof reached"), std::string::npos);
    // Reading 3 shows that the refused skip and the refused get before it consumed nothing, not
    // even the bytes that were left.
    EXPECT_EQ(eval<int>("m:getU8()"), 3);
}

// The check runs inside Lua after every step and collects the names of the steps that fail, so a
// failure message lists them all. The 15 bytes are exactly what the four reads consume, which puts
// the last check at the end of the message.
TEST_F(NetBindingsTest, ReadAndUnreadSizesAlwaysAddUpToTheMessage)
{
    run(R"(
        m = InputMessage.create()
        m:setBuffer('\1\2\3\4\5\6\7\8\9\10\11\12\13\14\15')
        failures = {}
        local function check(step)
            if m:getReadSize() + m:getUnreadSize() ~= m:getMessageSize() then failures[#failures + 1] = step end
            if m:eof() ~= (m:getUnreadSize() <= 0) then failures[#failures + 1] = 'eof ' .. step end
        end
        check('start')
        for _, read in ipairs({'getU8', 'getU16', 'getU32', 'getU64'}) do m[read](m) check(read) end
    )");
    EXPECT_EQ(eval<int>("#failures"), 0) << eval<std::string>("table.concat(failures, ', ')");
    EXPECT_TRUE(eval<bool>("m:eof()"));
}

TEST_F(NetBindingsTest, EightFullBytesReadAsTheNearestNumber)
{
    run("m = InputMessage.create() m:setBuffer(string.rep('\\255', 8))");
    // Eight bytes of 255 are 2^64 - 1, which a Lua number cannot hold exactly; the nearest double
    // is 2^64.
    EXPECT_EQ(eval<double>("m:getU64()"), 18446744073709551616.0);
}

TEST_F(NetBindingsTest, AMessageMethodOnTheOtherMessageClassWarns)
{
    LogCapture log;
    // A receiver of the wrong class and a missing one are treated alike: the call returns 0 and
    // logs a warning, and no Lua error is raised. The two calls account for the count of 2.
    EXPECT_EQ(eval<int>("InputMessage.getU8(OutputMessage.create())"), 0);
    EXPECT_EQ(eval<int>("InputMessage.getU8()"), 0);
    EXPECT_EQ(log.count(Fw::LogWarning, luabinder::kNilObjectWarning), 2);
}

// ---- Protocol ----

TEST_F(NetBindingsTest, XteaKeyWordsComeBackUnsignedInKeyOrder)
{
    // Each word is kept as 32 bits, so -1 comes back as 4294967295. Words left out of the call
    // become 0, as the single-argument call below shows, and they replace the earlier ones.
    run("p = Protocol.create() p:setXteaKey(4294967295, 1, -1, 3)");
    EXPECT_EQ(eval<std::string>("table.concat(p:getXteaKey(), ' ')"), "4294967295 1 4294967295 3");
    run("p:setXteaKey(7)");
    EXPECT_EQ(eval<std::string>("table.concat(p:getXteaKey(), ' ')"), "7 0 0 0");
    EXPECT_FALSE(global<Protocol>("p")->isXteaEncryptionEnabled()) << "setting a key enables nothing";
    EXPECT_EQ(eval<int>("#Protocol.getXteaKey(nil)"), 0);
}

TEST_F(NetBindingsTest, ProtocolsConnectToTheHostBeforeAZeroByte)
{
    FakeGameServer server;
    for (const std::string host : {"'127.0.0.1'", "'127.0.0.1\\0.example'"}) {
        SCOPED_TRACE(host);
        // The server is shared by both rounds and its count keeps growing, so each round waits for
        // one more than it found.
        const int accepted = server.acceptedCount();
        run("p = Protocol.create() p:connect(" + host + ", " + std::to_string(server.port()) + ")");
        EXPECT_TRUE(eval<bool>("p:isConnecting()"));
        ASSERT_TRUE(pollUntil([&] { return server.acceptedCount() == accepted + 1 && eval<bool>("p:isConnected()"); }));
        // Compared with what stringtoip gives, so the test does not depend on the byte order of
        // the number.
        EXPECT_EQ(eval<double>("p:getConnection():getIp()"), eval<double>("stringtoip('127.0.0.1')"));
        run("p:disconnect()");
        EXPECT_FALSE(eval<bool>("p:isConnected()"));
        server.dropClient();
    }
}

// A port outside 0-65535 names no port: it is not wrapped to the one its low 16 bits name (where a
// server listens here), but refused with one line and, from a later poll, the error of a name that
// does not resolve. The relay hosts take the same road.
TEST_F(NetBindingsTest, AProtocolRefusesAPortOutsideSixteenBitsAsABadAddress)
{
    if (!g_netScriptEvents.protocolError)
        GTEST_SKIP() << "the protocol's script events are not filled in this build";
    FakeGameServer server;
    const std::string port = std::to_string(server.port());
    // The first, second and fourth values share their low 16 bits with the port the server listens
    // on, so a wrapped port would connect. The last two lie at the ends of the signed 64-bit
    // range: 2^63 is one past its largest value and -2^63 is its smallest.
    const std::string ports[] = {port + " + 65536", port + " + 2^32", "-1", "-65536 + " + port, "2^63", "-2^63"};
    for (const std::string& bad : ports) {
        for (const char* host : {"'127.0.0.1'", "'proxy'"}) {
            SCOPED_TRACE(bad + " at " + host);
            LogMark mark;
            run("errors = {} p = Protocol.create()"
                " p.onError = function(self, text, code) errors[#errors + 1] = text .. '|' .. code end"
                " p:connect(" + std::string(host) + ", " + bad + ")");
            EXPECT_EQ(eval<int>("#errors"), 0) << "reported from a later poll, as a resolve failure is";
            ASSERT_TRUE(pollUntil([&] { return eval<int>("#errors") > 0; }));
            // Polling on after the first error gives a second error or a late connection time to
            // show up before the counts are checked.
            pollFor(20ms);
            const boost::system::error_code badAddress = boost::asio::error::host_not_found;
            EXPECT_EQ(eval<std::string>("table.concat(errors, ', ')"),
                      badAddress.message() + "|" + std::to_string(badAddress.value()));
            EXPECT_EQ(server.acceptedCount(), 0);
            EXPECT_FALSE(eval<bool>("p:isConnected() or p:isConnecting()"));
            EXPECT_EQ(mark.count(Fw::LogError, "the port lies outside 0-65535"), 1);
            // Counts entries of every level, so a further warning or info line would fail here
            // too.
            EXPECT_EQ(mark.entries().size(), 1u);
        }
    }
    // A port within the range connects.
    run("p = Protocol.create() p:connect('127.0.0.1', " + port + ")");
    ASSERT_TRUE(pollUntil([&] { return server.acceptedCount() == 1; }));
    run("p:disconnect()");
}

TEST_F(NetBindingsTest, SendFramesUnlessRawAndRefusesNil)
{
    FakeGameServer server;
    run("p = Protocol.create() p:connect('127.0.0.1', " + std::to_string(server.port()) + ")");
    ASSERT_TRUE(pollUntil([&] { return eval<bool>("p:isConnected()") && server.hasClient(); }));
    run("m = OutputMessage.create() m:addU8(9) m:addU8(8) p:send(m)");
    ASSERT_TRUE(pollUntil([&] { return server.received().size() >= 4; }));
    run("m = OutputMessage.create() m:addU8(7) p:send(m, 0)");
    // The last byte is part of the condition because size alone could be met before the raw
    // message arrives.
    ASSERT_TRUE(pollUntil([&] { return server.received().size() > 5 && server.received().back() == 7; }));
    const Bytes received = server.received();
    ASSERT_GT(received.size(), 5u) << "the framed message carries a header before its body";
    // Looking at the end of the stream leaves the header's length open while still showing that
    // nothing lies between the framed body and the raw byte.
    EXPECT_EQ(Bytes(received.end() - 3, received.end()), (Bytes{9, 8, 7})) << "the body, then the raw one as it is";
    EXPECT_NE(errorOf("p:send(nil)").find("Protocol.send needs an OutputMessage"), std::string::npos);
    run("p:disconnect()");
}

TEST_F(NetBindingsTest, GetConnectionGivesNilThenTheConnectionSetThenNilAgain)
{
    FakeGameServer server;
    run("a = Protocol.create() a:connect('127.0.0.1', " + std::to_string(server.port()) + ")");
    ASSERT_TRUE(pollUntil([&] { return eval<bool>("a:isConnected()"); }));
    run("b = Protocol.create()");
    EXPECT_TRUE(eval<bool>("b:getConnection() == nil"));
    run("b:setConnection(a:getConnection())");
    EXPECT_EQ(global<Protocol>("b")->getConnection(), global<Protocol>("a")->getConnection());
    // Two null pointers would also compare equal above, so this makes sure a connection was really
    // handed over.
    EXPECT_TRUE(global<Protocol>("b")->getConnection() != nullptr);
    run("b:setConnection(nil)");
    EXPECT_TRUE(eval<bool>("b:getConnection() == nil"));
    EXPECT_TRUE(eval<bool>("a:isConnected()")) << "a released connection is not closed";
    run("a:disconnect()");
}

TEST_F(NetBindingsTest, APeerClosingEndsTheConnectionWithoutAnyHandler)
{
    FakeGameServer server;
    run("p = Protocol.create() p:connect('127.0.0.1', " + std::to_string(server.port()) + ")");
    ASSERT_TRUE(pollUntil([&] { return eval<bool>("p:isConnected()") && server.hasClient(); }));
    // A read has to be waiting for the close to be noticed. No onError is set, so the connection
    // must end by itself.
    run("p:recv()");
    server.dropClient();
    ASSERT_TRUE(pollUntil([&] { return !eval<bool>("p:isConnected()"); }));
}

// The object events come through the network layer's script seam, which the script engine fills.
TEST_F(NetBindingsTest, ProtocolEventsReachTheScriptInOrder)
{
    if (!g_netScriptEvents.protocolConnect || !g_netScriptEvents.protocolRecv || !g_netScriptEvents.protocolError)
        GTEST_SKIP() << "the protocol's script events are not filled in this build";
    FakeGameServer server;
    // Each recv asks for one message, so the handlers call it again to hear the next one. The recv
    // left waiting after the message is also what turns the server's drop into the error event.
    run(R"(
        events = {}
        p = Protocol.create()
        p.onConnect = function(self) events[#events + 1] = 'connect' self:recv() end
        p.onRecv = function(self, message)
            events[#events + 1] = 'recv ' .. message:getClassName() .. ' ' .. message:getU8()
            self:recv()
        end
        p.onError = function(self, text, code)
            events[#events + 1] = 'error ' .. type(text) .. ' ' .. type(code)
        end
    )");
    run("p:connect('127.0.0.1', " + std::to_string(server.port()) + ")");
    ASSERT_TRUE(pollUntil([&] { return eval<int>("#events") == 1 && server.hasClient(); }));
    // From 1200 a connection sends the world line first and numbers every frame after it.
    FrameCodec codec({false, FrameOptions::Sequence, false, {}, FrameOptions::Uncompressed});
    server.send(codec.encode({42}));
    ASSERT_TRUE(pollUntil([&] { return eval<int>("#events") == 2; }));
    server.dropClient();
    ASSERT_TRUE(pollUntil([&] { return eval<int>("#events") == 3; }));
    EXPECT_EQ(eval<std::string>("table.concat(events, ', ')"), "connect, recv InputMessage 42, error string number");
    EXPECT_FALSE(eval<bool>("p:isConnected()")) << "the error is followed by the disconnect";
}

// One deflate stream runs through the whole connection: a frame of it that does not inflate leaves the
// stream broken for every frame after it, so the connection ends there with one line, and the script
// hears one message and one error instead of an error line per later frame.
TEST_F(NetBindingsTest, ACorruptFrameOfTheConnectionsDeflateStreamEndsTheConnection)
{
    if (!g_netScriptEvents.protocolRecv || !g_netScriptEvents.protocolError)
        GTEST_SKIP() << "the protocol's script events are not filled in this build";
    version.set(1200);
    FakeGameServer server;
    run(R"(
        received = 0
        errors = 0
        p = Protocol.create()
        p.onConnect = function(self) self:recv() end
        p.onRecv = function(self, message) received = received + 1 self:recv() end
        p.onError = function(self, text, code) errors = errors + 1 end
    )");
    run("p:connect('127.0.0.1', " + std::to_string(server.port()) + ")");
    ASSERT_TRUE(pollUntil([&] { return eval<bool>("p:isConnected()") && server.hasClient(); }));

    FrameCodec codec({false, FrameOptions::Sequence, false, {}, FrameOptions::Continuous});
    const Bytes stream = codec.encodeCorruptDeflateStream(2000);
    // Taken after the connection is up and before the frames are sent, so the lines counted are
    // those this stream causes.
    LogMark log;
    server.send(stream);
    ASSERT_TRUE(pollUntil([&] { return eval<int>("errors") == 1; }, 2s)) << "the connection is left open";
    // Later frames of the broken stream would raise their errors in this time if the connection
    // were still being read.
    pollFor(50ms);
    EXPECT_EQ(eval<int>("received"), 1);
    EXPECT_EQ(eval<int>("errors"), 1);
    EXPECT_FALSE(eval<bool>("p:isConnected()"));
    EXPECT_EQ(log.count(Fw::LogError, "failed to decompress message - "), 1);
    int errorLines = 0;
    // Counts by level and not by text, so an error worded differently from the one above is found
    // as well.
    for (const LogMessage& entry : log.entries())
        errorLines += entry.level >= Fw::LogError ? 1 : 0;
    EXPECT_EQ(errorLines, 1);
}

// The same script protocol connected again after its deflate stream failed reads the messages of each
// new connection: every connection begins a stream of its own.
TEST_F(NetBindingsTest, AProtocolConnectedAgainAfterAnInflateFailureReadsItsMessages)
{
    if (!g_netScriptEvents.protocolRecv || !g_netScriptEvents.protocolError)
        GTEST_SKIP() << "the protocol's script events are not filled in this build";
    version.set(1200);
    FakeGameServer server;
    run(R"(
        received = {}
        errors = 0
        p = Protocol.create()
        p.onConnect = function(self) self:recv() end
        p.onRecv = function(self, message)
            received[#received + 1] = message:getString()
            self:recv()
        end
        p.onError = function(self, text, code) errors = errors + 1 end
    )");
    // Clears received but not errors, so the single failure of the first connection must still be
    // the total at the end. An ASSERT inside the lambda leaves only the lambda, not the test.
    const auto connect = [&](int accepted) {
        run("received = {} p:connect('127.0.0.1', " + std::to_string(server.port()) + ")");
        ASSERT_TRUE(pollUntil([&] { return eval<bool>("p:isConnected()") && server.acceptedCount() == accepted; }));
    };
    // Builds the body getString reads: a length in two bytes, low byte first, then the characters.
    // The high byte is fixed at 0, so a word may have at most 255 characters; "first" begins with
    // 5, 0.
    const auto text = [](const std::string& word) {
        Bytes body{static_cast<uint8_t>(word.size()), 0};
        body.insert(body.end(), word.begin(), word.end());
        return body;
    };

    connect(1);
    {
        FrameCodec codec({false, FrameOptions::Sequence, false, {}, FrameOptions::Continuous});
        Bytes stream = codec.encode(text("first"));
        const Bytes& corrupt = FrameCodec::kCorruptSecondDeflateFrame;
        stream.insert(stream.end(), corrupt.begin(), corrupt.end());
        server.send(stream);
        ASSERT_TRUE(pollUntil([&] { return eval<int>("errors") == 1; }, 2s));
        EXPECT_EQ(eval<std::string>("table.concat(received, ' ')"), "first");
    }
    for (int again = 2; again <= 3; ++again) {
        SCOPED_TRACE(again);
        connect(again);
        LogMark log;
        // Every connection gets its own codec, because both the sequence numbers and the deflate
        // stream start afresh with it.
        FrameCodec codec({false, FrameOptions::Sequence, false, {}, FrameOptions::Continuous});
        Bytes stream;
        for (const char* word : {"one", "two", "three"}) {
            const Bytes frame = codec.encode(text(word));
            stream.insert(stream.end(), frame.begin(), frame.end());
        }
        server.send(stream);
        // Also stops on a second error, so that a failure is reported by the checks below without
        // waiting out the two seconds.
        ASSERT_TRUE(pollUntil([&] { return eval<int>("#received") == 3 || eval<int>("errors") > 1; }, 2s));
        EXPECT_EQ(eval<std::string>("table.concat(received, ' ')"), "one two three");
        EXPECT_EQ(eval<int>("errors"), 1);
        EXPECT_FALSE(log.has(Fw::LogError, "failed to decompress message"));
    }
    run("p:disconnect()");
}

// A script that connects again from its error handler (the usual way to retry) keeps that connection:
// the server sees it, the script hears its connect and reads on it.
TEST_F(NetBindingsTest, AProtocolConnectedAgainFromItsErrorHandlerStaysConnected)
{
    if (!g_netScriptEvents.protocolConnect || !g_netScriptEvents.protocolRecv || !g_netScriptEvents.protocolError)
        GTEST_SKIP() << "the protocol's script events are not filled in this build";
    struct Case
    {
        const char* name;
        std::function<void(FakeGameServer&)> fail;
        int code;
    };
    // Each case breaks the first connection in its own way and names the code onError must
    // receive. In the second, the leading 8 counts the bytes after the length field: four for the
    // sequence number and its flag, four of payload.
    const Case cases[] = {
        {"the server closes", [](FakeGameServer& server) { server.dropClient(); },
         boost::asio::error::misc_errors::eof},
        // Sequence number 0 with the compressed flag, then bytes that are no deflate block.
        {"a frame that cannot be opened",
         [](FakeGameServer& server) { server.send({8, 0, 0, 0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0xFF}); },
         Protocol::badMessageError().value()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeGameServer server;
        // The handler reconnects only when its error is the second event, that is, after the first
        // connect. A later error is just recorded, so a failing retry cannot loop. The port is a
        // global because the handler reads it long after this chunk has ended.
        run(R"(
            events = {}
            p = Protocol.create()
            p.onConnect = function(self) events[#events + 1] = 'connect' self:recv() end
            p.onRecv = function(self, message) events[#events + 1] = 'recv ' .. message:getU8() self:recv() end
            p.onError = function(self, text, code)
                events[#events + 1] = 'error ' .. code
                if #events == 2 then self:connect('127.0.0.1', port) end
            end
        )");
        run("port = " + std::to_string(server.port()) + " p:connect('127.0.0.1', port)");
        ASSERT_TRUE(pollUntil([&] { return eval<int>("#events") == 1 && server.acceptedCount() == 1; }));
        c.fail(server);
        ASSERT_TRUE(pollUntil([&] { return eval<int>("#events") >= 3 && server.acceptedCount() == 2; }, 2s))
            << eval<std::string>("table.concat(events, ', ')") << "; the server saw " << server.acceptedCount();
        // Gives any cleanup still due from the first connection time to run, since the new
        // connection has to survive it.
        pollFor(20ms);
        EXPECT_TRUE(eval<bool>("p:isConnected()"));
        FrameCodec codec({false, FrameOptions::Sequence, false, {}, FrameOptions::Uncompressed});
        server.send(codec.encode({42}));
        ASSERT_TRUE(pollUntil([&] { return eval<int>("#events") == 4; }, 2s));
        EXPECT_EQ(eval<std::string>("table.concat(events, ', ')"),
                  "connect, error " + std::to_string(c.code) + ", connect, recv 42");
        run("p:disconnect()");
        EXPECT_TRUE(pollUntil([&] { return server.peerClosed(); }, 2s));
    }
}

// From 1200 the world line is the first thing on the wire: a handler's bytes, raw or framed, follow it.
TEST_F(NetBindingsTest, OnConnectIsRaisedOnceAfterTheWorldLine)
{
    if (!g_netScriptEvents.protocolConnect)
        GTEST_SKIP() << "the protocol's script events are not filled in this build";
    version.set(1200);
    // The source is static, so it is cleared in a destructor, which also runs when an ASSERT
    // leaves the test early.
    struct WorldName
    {
        WorldName() { Protocol::setWorldNameSource([] { return std::string("Veskaria"); }); }
        ~WorldName() { Protocol::setWorldNameSource(nullptr); }
    } worldName;
    FakeGameServer server;
    run(R"(
        connects = 0
        p = Protocol.create()
        p.onConnect = function(self)
            connects = connects + 1
            local m = OutputMessage.create() m:addU8(0x42) m:addU8(0x43) self:send(m, true)
        end
    )");
    run("p:connect('127.0.0.1', " + std::to_string(server.port()) + ")");
    const std::string line = "Veskaria\n";
    ASSERT_TRUE(pollUntil([&] { return server.received().size() >= line.size() + 2; }));
    Bytes expected(line.begin(), line.end());
    expected.push_back(0x42);
    expected.push_back(0x43);
    // Compares everything received, so nothing may stand before the world line or between it and
    // the two raw bytes.
    EXPECT_EQ(server.received(), expected);
    // A frame both ways afterwards: the connection stays the one it was, and raises nothing more.
    run("m = OutputMessage.create() m:addU8(7) p:send(m)");
    ASSERT_TRUE(pollUntil([&] { return server.received().size() > expected.size(); }));
    EXPECT_EQ(eval<int>("connects"), 1);
    run("p:disconnect()");
}

// ---- Server ----

TEST_F(NetBindingsTest, AServerIsOpenUntilClosed)
{
    // Port 0 lets the system pick a free port, so the test cannot collide with one already in use.
    run("s = Server.create(0)");
    ASSERT_TRUE(eval<bool>("s ~= nil"));
    EXPECT_TRUE(eval<bool>("s:isOpen()"));
    run("s:close()");
    EXPECT_FALSE(eval<bool>("s:isOpen()"));
}

TEST_F(NetBindingsTest, AServerOnAPortInUseIsNilWithOneLine)
{
    run("s = Server.create(0)");
    // The port the system picked is asked of the server itself; s stays open, so the second create
    // below meets a port that is taken.
    const uint16_t port = global<Server>("s")->getLocalPort();
    LogCapture log;
    EXPECT_TRUE(eval<bool>("Server.create(" + std::to_string(port) + ") == nil"));
    EXPECT_EQ(log.count(Fw::LogError, "Failed to initialize server: "), 1);
    EXPECT_EQ(log.entries().size(), 1u);
    run("s:close()");
}

// A server port past 16 bits, or one of 32 bits that would wrap to a free port, opens nothing.
TEST_F(NetBindingsTest, AServerOnAPortOutsideSixteenBitsIsNilWithOneLine)
{
    // 65536 and 2^32 would wrap to 0, which stands for any free port and so would open a server
    // instead of failing.
    for (const char* port : {"65536", "-1", "2^32", "2^32 + 1", "2^40"}) {
        SCOPED_TRACE(port);
        LogCapture log;
        EXPECT_TRUE(eval<bool>(std::string("Server.create(") + port + ") == nil"));
        EXPECT_EQ(log.count(Fw::LogError, "Failed to initialize server: the port "), 1);
        EXPECT_EQ(log.count(Fw::LogError, " lies outside 0-65535"), 1);
        // With only one entry in all, the two halves matched above must belong to the same line,
        // with the port between them.
        EXPECT_EQ(log.entries().size(), 1u);
    }
}

TEST_F(NetBindingsTest, AnAcceptedConnectionReachesOnAccept)
{
    if (!g_netScriptEvents.serverAccept)
        GTEST_SKIP() << "the server's script event is not filled in this build";
    // acceptNext has to be called before a connection can be handed to onAccept. The handler sets
    // accepted and ip in one run, so once the test sees the first, the second is there too.
    run(R"(
        s = Server.create(0)
        s.onAccept = function(self, connection, message, code)
            accepted = connection:getClassName() .. ' ' .. type(message) .. ' ' .. code
            ip = connection:getIp()
        end
        s:acceptNext()
    )");
    // The peer has its own context and connects synchronously. This does not need the server to be
    // polled, since the system completes a connection to a listening socket; the poll afterwards
    // delivers it to the script.
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket peer(io);
    peer.connect({boost::asio::ip::make_address("127.0.0.1"), global<Server>("s")->getLocalPort()});
    ASSERT_TRUE(pollUntil([&] { return eval<bool>("accepted ~= nil"); }));
    // The code 0 means the accept succeeded; the message is passed as a string even then.
    EXPECT_EQ(eval<std::string>("accepted"), "Connection string 0");
    EXPECT_EQ(eval<double>("ip"), eval<double>("stringtoip('127.0.0.1')"));
    run("s:close()");
}

} // namespace
