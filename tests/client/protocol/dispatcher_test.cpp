// The dispatcher: game start, the "onOpcode" hook, the opcode table's conditional rows and inline
// drops, unhandled opcodes and parse errors with their "packet.log" record.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "client/protocol/opcodetable.h"
#include "support/gamesessionfixture.h"
#include "support/logmark.h"
#include "support/manualclock.h"

using namespace sessiontest;

namespace {

class DispatcherTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        m_inDir.emplace(m_dir.path());
        setVersion(1098);
        protocol = attachEndpoint();
        clearEvents();
    }
    void TearDown() override
    {
        protocol.reset();
        m_inDir.reset();
        SessionTest::TearDown();
    }

    // Dispatches one message; returns how many of its bytes were read.
    int dispatch(const Bytes& body)
    {
        const InputMessagePtr msg = message(body);
        protocol->errorLogThrottle().reset();
        protocol->dispatchMessage(msg);
        return msg->getReadSize();
    }

    static std::string packetLog()
    {
        std::ifstream in("packet.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void setHook(const std::string& body)
    {
        g_lua.pushScriptObject(protocol);
        g_lua.setGlobal("protocol");
        run("function protocol:onOpcode(opcode, msg) " + body + " end");
    }

    ProtocolGamePtr protocol;

private:
    TempDir m_dir;
    std::optional<ScopedCurrentPath> m_inDir;
};

} // namespace

TEST_F(DispatcherTest, GameStartsAtTheFirstGameOpcodeOnly)
{
    // Only session opcodes (up to 0x32): no start.
    dispatch(WireWriter().u8(0x19).u8(1).u8(2).u8(0x32).u8(0).string(""));
    EXPECT_FALSE(g_game.isOnline());
    EXPECT_TRUE(events().empty());

    // 0x64 starts the game before its own handler runs (which then fails on the short message).
    dispatch(WireWriter().u8(0x64).u8(0));
    EXPECT_TRUE(g_game.isOnline());
    EXPECT_TRUE(protocol->isGameInitialized());
    EXPECT_EQ(events(), std::vector<std::string>{"onGameStart()"});

    // Once per connection: a later game opcode or 0x0F does not start it again.
    clearEvents();
    dispatch(WireWriter().u8(0x9A).u8(0x0F));
    EXPECT_EQ(events(), std::vector<std::string>{"onEnterGame()"});
}

TEST_F(DispatcherTest, WithFeature35OnlyEnterGameStartsTheGame)
{
    g_game.enableFeature(Vsk::GameEnterGameOnlyOnEnter);
    dispatch(WireWriter().u8(0x9A).u8(0x9A));
    EXPECT_FALSE(g_game.isOnline());
    dispatch(WireWriter().u8(0x0F));
    EXPECT_TRUE(g_game.isOnline());
    EXPECT_EQ(events(), (std::vector<std::string>{"onEnterGame()", "onGameStart()"}));
    clearEvents();
    dispatch(WireWriter().u8(0x0F));
    EXPECT_EQ(events(), std::vector<std::string>{"onEnterGame()"});
}

TEST_F(DispatcherTest, AnotherEndpointNeverStartsTheGame)
{
    const ProtocolGamePtr own = ProtocolGame::create();
    const InputMessagePtr msg = message(WireWriter().u8(0x9A).u8(0x0F));
    own->dispatchMessage(msg);
    EXPECT_FALSE(g_game.isOnline());
    EXPECT_FALSE(own->isGameInitialized());
    EXPECT_EQ(events(), std::vector<std::string>{"onEnterGame()"});
}

TEST_F(DispatcherTest, HookConsumesOrDeclines)
{
    // Declining after reading: the position goes back and the handler reads the fields.
    setHook("msg:getU8() msg:getU8() return false");
    EXPECT_EQ(dispatch(WireWriter().u8(0x18).u8(7)), 2);
    EXPECT_EQ(events(), std::vector<std::string>{"onSessionEnd(7)"});

    // Consuming: the script's reads stand, no handler runs, the next opcode follows.
    clearEvents();
    setHook("if opcode == 0x18 then msg:getU8() return true end return false");
    EXPECT_EQ(dispatch(WireWriter().u8(0x18).u8(7).u8(0x18).u8(9)), 4);
    EXPECT_TRUE(events().empty());

    // Consuming without reading: the fields are read as opcodes (0x05 is unhandled).
    clearEvents();
    LogMark mark;
    setHook("return opcode == 0x18");
    dispatch(WireWriter().u8(0x18).u8(5).u8(0x15).string("x"));
    EXPECT_EQ(mark.count(Fw::LogWarning, "Unhandled opcode 0x05 (5)"), 1);

    // Several results: the last one decides.
    clearEvents();
    setHook("return true, false");
    dispatch(WireWriter().u8(0x18).u8(3));
    EXPECT_EQ(events(), std::vector<std::string>{"onSessionEnd(3)"});
}

TEST_F(DispatcherTest, UnhandledOpcodeLogsThirtyTwoByteGroupsAndDropsTheRest)
{
    LogMark mark;
    WireWriter body;
    body.u8(0x0C);
    for (int i = 0; i < 40; ++i)
        body.u8(static_cast<uint8_t>(0xA0 + i));
    EXPECT_EQ(dispatch(body), 41);
    const auto entries = mark.entries();
    const LogMessage* warning = nullptr;
    for (const auto& entry : entries)
        if (entry.level == Fw::LogWarning && entry.message.find("Unhandled opcode") != std::string::npos)
            warning = &entry;
    ASSERT_NE(warning, nullptr);
    std::string groups;
    for (int i = 0; i < 32; ++i)
        groups += fmt::format("{:02X} ", 0xA0 + i);
    EXPECT_NE(warning->message.find("[1098] Unhandled opcode 0x0C (12) with 40 unread bytes; previous opcode: 0x-1 "
                                    "(-1); next bytes: " +
                                    groups),
              std::string::npos)
        << warning->message;
    EXPECT_EQ(warning->message.find(fmt::format("{:02X} ", 0xA0 + 32)), std::string::npos);
}

TEST_F(DispatcherTest, MessageEndingInsideAHandlerIsAParseErrorRecordedInPacketLog)
{
    LogMark mark;
    // A login-wait message without its time byte.
    dispatch(WireWriter().u8(0x9A).u8(0x16).string("wait"));
    EXPECT_EQ(mark.count(Fw::LogError, "ProtocolGame parse message exception"), 1);
    EXPECT_EQ(mark.count(Fw::LogError, "last opcode: 0x16 (22), prev opcode: 0x9A (154), protocol: 1098): "
                                       "InputMessage eof reached"),
              1);
    const std::string log = packetLog();
    EXPECT_NE(log.find("[EXCEPTION] 0 unread bytes at pos: "), std::string::npos);
    EXPECT_NE(log.find("current: 0x16 (22), prev: 0x9A (154), error: InputMessage eof reached"), std::string::npos);
    EXPECT_NE(log.find("Full message (8 bytes): 9A 16 04 00 77 61 69 74 "), std::string::npos) << log;

    // The next message is handled normally.
    clearEvents();
    dispatch(WireWriter().u8(0x16).string("wait").u8(3));
    EXPECT_EQ(events(), std::vector<std::string>{"onLoginWait(wait,3)"});
}

// The records of earlier runs stay in packet.log, this run's follow them; a file an earlier run
// filled is kept as packet.log.1 and this run starts a fresh one.
TEST_F(DispatcherTest, PacketLogOfAnEarlierRunIsAppendedToAndKeptAsideOnceFull)
{
    const std::string earlierRecord = "[EXCEPTION] of the run before\n";
    {
        std::ofstream file("packet.log", std::ios::binary);
        file << earlierRecord;
    }
    dispatch(WireWriter().u8(0x16));
    std::string log = packetLog();
    EXPECT_TRUE(log.starts_with(earlierRecord + "[EXCEPTION] ")) << log.substr(0, 200);
    EXPECT_FALSE(std::filesystem::exists("packet.log.1"));

    // A run in another folder, whose file an earlier run filled.
    TempDir other;
    const ScopedCurrentPath inOther(other.path());
    const std::string limitLine =
        "[LIMIT] packet.log has reached its size limit: no further parse errors are recorded in it\n";
    const std::string earlier = std::string(1024 * 1024 - limitLine.size(), 'x') + limitLine;
    {
        std::ofstream full("packet.log", std::ios::binary);
        full << earlier;
    }
    dispatch(WireWriter().u8(0x16));
    log = packetLog();
    EXPECT_TRUE(log.starts_with("[EXCEPTION] ")) << log.substr(0, 200);
    EXPECT_EQ(log.find("[LIMIT]"), std::string::npos);
    std::ifstream kept("packet.log.1", std::ios::binary);
    std::stringstream keptText;
    keptText << kept.rdbuf();
    EXPECT_EQ(keptText.str(), earlier);
}

TEST_F(DispatcherTest, ParseErrorLinesShowAtMost64BytesAndTheRecordEveryByte)
{
    // A handler that fails at the start of a 60,000-byte body: the log line shows the start and counts
    // the rest, instead of 180 KB of hexadecimal; packet.log holds the message whole.
    WireWriter w;
    w.u8(0x9A).u8(0x16).u16(60000);
    for (int i = 0; i < 60000 - 1; ++i)
        w.u8(0xAB);
    LogMark mark;
    dispatch(w);
    const auto entries = mark.entries();
    const auto error = std::find_if(entries.begin(), entries.end(), [](const LogMessage& entry) {
        return entry.level == Fw::LogError && entry.message.find("parse message exception") != std::string::npos;
    });
    ASSERT_NE(error, entries.end());
    EXPECT_LE(error->message.size(), 1024u + 3u) << error->message.size();
    const auto shownBytes = [](const std::string& text, const std::string& from) {
        const size_t start = text.find(from);
        const size_t end = text.find("... (", start);
        return (start == std::string::npos || end == std::string::npos) ? -1 : static_cast<int>(end - start - from.size()) / 3;
    };
    EXPECT_EQ(shownBytes(error->message, "Next unread bytes: "), 64) << error->message;
    // The fault and the bytes are the two lines the dispatcher lays out; no other line break is written.
    EXPECT_EQ(std::count(error->message.begin(), error->message.end(), '\n'), 1) << error->message;
    EXPECT_NE(error->message.find("\nNext unread bytes: "), std::string::npos) << error->message;
    EXPECT_NE(error->message.find(" more bytes)"), std::string::npos);
    const std::string log = packetLog();
    EXPECT_EQ(log.find("... ("), std::string::npos) << "a dump of the record was cut";
    const std::string header = "Full message (60003 bytes): ";
    const size_t full = log.find(header);
    ASSERT_NE(full, std::string::npos) << log.substr(0, 400);
    const size_t end = log.find('\n', full);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(end - full - header.size(), 60003u * 3) << "every byte of the message, as hexadecimal and a blank";
    EXPECT_EQ(log.compare(full + header.size(), 15, "9A 16 60 EA AB "), 0);
    EXPECT_EQ(log.compare(end - 3, 3, "AB "), 0);
}

TEST_F(DispatcherTest, AFloodOfOneBadMessageWritesAFewLinesAndOneCount)
{
    // 100,000 four-byte messages whose handler runs out of bytes, all within one loop iteration (the
    // clock held still), then the clock moves on and the next error line comes after the count.
    ManualClock clock;
    protocol->errorLogThrottle().reset();
    const Bytes bad = WireWriter().u8(0x16).u16(5).u8(1);
    LogMark mark;
    for (int i = 0; i < 100000; ++i)
        protocol->dispatchMessage(message(bad));
    EXPECT_EQ(mark.count(Fw::LogError, "parse message exception"), 5);
    // Besides them at most the one line saying packet.log is full, as the flood fills it.
    const auto floodEntries = mark.entries();
    EXPECT_EQ(std::count_if(floodEntries.begin(), floodEntries.end(),
                            [](const LogMessage& entry) { return entry.message.find("packet.log") == std::string::npos; }),
              5);

    clock.advance(1000);
    LogMark next;
    protocol->dispatchMessage(message(bad));
    const auto entries = next.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, Fw::LogWarning);
    EXPECT_NE(entries[0].message.find("99995 more messages like this were left out within one second: ProtocolGame "
                                      "parse message exception, last opcode: 0x16: InputMessage eof reached"),
              std::string::npos)
        << entries[0].message;
    EXPECT_NE(entries[1].message.find("parse message exception"), std::string::npos);
}

TEST_F(DispatcherTest, ConditionalRowsOnBothSidesOfTheirThresholds)
{
    struct Case
    {
        uint8_t opcode;
        uint16_t client;
        int feature;
        const char* name;
    };
    const Case cases[] = {
        {0x0A, 1098, Vsk::GameEnterGameOnlyOnEnter, "parsePendingGame"},
        {0x0A, 1098, -1, "parseLogin"},
        {0x1D, 1098, Vsk::GameClientPing, "parsePing"},
        {0x1D, 1098, -1, "parsePingBack"},
        {0x1E, 1098, Vsk::GameClientPing, "parsePingBack"},
        {0x1E, 1098, -1, "parsePing"},
        {0x84, 1320, -1, "parseRemoveMagicEffect"},
        {0x84, 1319, -1, "parseAnimatedText"},
        {0x85, 1098, Vsk::GameIgnoredDistanceMissile, "parseIgnoredValue"},
        {0x85, 1098, -1, "parseDistanceMissile"},
        {0x86, 1281, -1, "parseForgeData"},
        {0x86, 1280, -1, "parseCreatureMark"},
        {0x87, 1281, -1, "parseOpenForge"},
        {0x87, 1280, -1, "parseTrappers"},
        {0x8A, 1281, -1, "parseForgeResultData"},
        {0x8A, 1280, -1, "skipNothing"},
        {0xB1, 1310, -1, "parseHighscores"},
        {0xB1, 1309, -1, "parseRuleViolationLock"},
        {0xE6, 1098, Vsk::GameDroppedPreyRerolls, "skipOpcodeE6"},
        {0xE6, 1098, -1, "parsePreyFreeRerolls"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("0x{:02X} at {} feature {}", c.opcode, c.client, c.feature));
        g_game.setClientVersion(c.client);
        if (c.feature >= 0)
            g_game.enableFeature(static_cast<uint8_t>(c.feature));
        const OpcodeRow* row = OpcodeTable::find(c.opcode, g_game);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->name, c.name);
        g_game.setClientVersion(0);
    }
    // Opcodes without a row.
    for (const uint8_t opcode : {0x00, 0x09, 0x0C, 0xFF})
        EXPECT_EQ(OpcodeTable::find(opcode, g_game), nullptr);
}

TEST_F(DispatcherTest, InlineDropsConsumeExactlyTheirBytesAndCutShortIsAParseError)
{
    struct Case
    {
        uint8_t opcode;
        uint16_t client;
        int feature;
        int fieldBytes;
    };
    const Case cases[] = {
        {0x19, 1098, -1, 2}, {0x98, 1098, -1, 5}, {0xE1, 1098, -1, 5}, {0x9A, 1098, -1, 0},
        {0x9D, 1098, -1, 4}, {0xA8, 1098, -1, 1}, {0xE6, 1098, Vsk::GameDroppedPreyRerolls, 4},
        {0x8A, 1280, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("0x{:02X}", c.opcode));
        g_game.setClientVersion(c.client);
        // The game start stays out of the way.
        g_game.enableFeature(Vsk::GameEnterGameOnlyOnEnter);
        if (c.feature >= 0)
            g_game.enableFeature(static_cast<uint8_t>(c.feature));
        // The fields, then a ping answer to show the next opcode is read where the drop stopped.
        WireWriter whole;
        whole.u8(c.opcode).zeros(static_cast<size_t>(c.fieldBytes)).u8(0x18).u8(4);
        clearEvents();
        EXPECT_EQ(dispatch(whole), c.fieldBytes + 3);
        EXPECT_EQ(events(), std::vector<std::string>{"onSessionEnd(4)"});

        if (c.fieldBytes > 0) {
            LogMark mark;
            WireWriter cut;
            cut.u8(c.opcode).zeros(static_cast<size_t>(c.fieldBytes - 1));
            EXPECT_LE(dispatch(cut), static_cast<int>(cut.size())) << "a cut-short drop reads nothing past the message";
            EXPECT_EQ(mark.count(Fw::LogError, "InputMessage eof reached"), 1);
        }
        g_game.setClientVersion(0);
    }
}

TEST_F(DispatcherTest, DispatchStopsOnceTheEndpointIsDisconnected)
{
    setHook("if opcode == 0x18 then g_test_disconnect() end return false");
    g_lua.pushNativeFunction(LuaCppFunction([](LuaInterface*) {
        g_game.processDisconnect();
        return 0;
    }));
    g_lua.setGlobal("g_test_disconnect");
    dispatch(WireWriter().u8(0x18).u8(1).u8(0x18).u8(2));
    EXPECT_EQ(events(), std::vector<std::string>{"onSessionEnd(1)"});
    EXPECT_FALSE(g_game.getProtocolGame());
}
