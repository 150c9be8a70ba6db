// Recording a session to a text file and replaying it: the file format, what is left out of it, the
// safe handling of names and permissions, and the replay timing.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <boost/asio/error.hpp>

#include "clientversionscope.h"
#include "core/clock.h"
#include "net/packetplayer.h"
#include "net/packetrecorder.h"
#include "netpoll.h"
#include "platform/tempdir.h"
#include "support/logmark.h"
#include "testprotocol.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Records sessions with a fake game server, or single packets, into files under "records" and
// reads them back as text or through a replay. Each line of a record holds a direction, a time and
// the body in hex; the tests compare direction and body exactly and treat the time on its own. The
// paths are relative, so the fixture moves the process into a temporary directory for each test.
// Replays run on the polled clock and dispatcher: nothing arrives unless a test keeps polling, and
// the end of a replay shows up as an error in the protocol's list.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The direction and body of a line, without the time.
std::string withoutTime(const std::string& line)
{
    // For "> 12 6401" the spaces are at 1 and 4, which gives "> 6401". The time differs from run
    // to run, so it is cut out before comparing.
    const size_t first = line.find(' ');
    const size_t second = line.find(' ', first + 1);
    return line.substr(0, first) + " " + line.substr(second + 1);
}

// Runs each test in a fresh working directory, where "records" is created.
class RecordingTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The dispatcher is global and is set up once per process. The static flag holds even when
        // the suite is run repeatedly in the same process.
        static bool dispatcherReady = false;
        if (!dispatcherReady)
            g_dispatcher.init();
        dispatcherReady = true;
    }

    void SetUp() override
    {
        Connection::setDefaultTimeout(5s);
        // The old working directory is kept because the change applies to the whole process and
        // would reach later tests.
        m_previous = fs::current_path();
        fs::current_path(m_dir.path());
    }
    void TearDown() override
    {
        // Remaining completions run while the temporary directory is still the current one. The
        // directory is left before m_dir is destroyed, which happens after TearDown.
        pollFor(2ms);
        fs::current_path(m_previous);
        Connection::setDefaultTimeout(Connection::kDefaultTimeout);
    }

    void writeRecord(const std::string& name, const std::string& text)
    {
        // An existing folder is no error here, so a test can write several records. Binary mode
        // keeps the line ends exactly as given.
        fs::create_directory("records");
        std::ofstream(fs::path("records") / name, std::ios::binary) << text;
    }

    // Replays a record into a fresh protocol until it reports the end.
    std::shared_ptr<TestProtocol> replay(const std::string& name)
    {
        auto protocol = std::make_shared<TestProtocol>();
        protocol->playRecord(std::make_shared<PacketPlayer>(name));
        EXPECT_EQ(protocol->connects, 1) << "the replay raises onConnect at once";
        EXPECT_TRUE(pollUntil([&] { return !protocol->errors.empty(); })) << "the replay did not end";
        return protocol;
    }

    ClientVersionScope version{1200};
    fs::path m_previous;
    TempDir m_dir;
};

TEST_F(RecordingTest, SessionIsRecordedWithoutCredentialsAndReplays)
{
    FakeGameServer server;
    FrameCodec codec({false, FrameOptions::Checksum, false, {}, FrameOptions::Uncompressed});
    {
        auto protocol = std::make_shared<TestProtocol>();
        protocol->setRecorder(std::make_shared<PacketRecorder>("session.txt"));
        // The order matters: the raw world-name line goes out before the checksum is switched on,
        // then the login packet with opcode 0x0A, then an ordinary game message. Reading starts
        // last, once the options are set.
        protocol->connectHook = [](TestProtocol& p) {
            p.send(messageWith({'W', 'o', 'r', 'l', 'd', '\n'}), true);
            p.enableChecksum();
            p.send(messageWith({0x0A, 's', 'e', 'c', 'r', 'e', 't'}));
            p.send(messageWith({0x64, 0x01}));
            p.recv();
        };
        protocol->connect("127.0.0.1", server.port());
        // The client's connect and the server's accept complete separately, so both are awaited
        // before the server sends.
        ASSERT_TRUE(pollUntil([&] { return protocol->connects == 1 && server.hasClient(); }));
        server.send(codec.encode({0x0F, 0xAB}));
        server.send(codec.encode({0x1E}));
        ASSERT_TRUE(pollUntil([&] { return protocol->bodies.size() == 2; }));
        protocol->disconnect();
    }

    const fs::path file = fs::path("records") / "session.txt";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(fileMode(file), 0600u) << "the record is for the user alone";
    const auto recorded = lines(readRealFile(file));
    // Three messages were sent and two received, yet there are four lines: the world-name line,
    // sent first, is left out. The login keeps its length, opcode 0A followed by six zero bytes
    // for the six letters of "secret".
    ASSERT_EQ(recorded.size(), 4u) << readRealFile(file);
    EXPECT_EQ(withoutTime(recorded[0]), "> 0a000000000000") << "the login packet keeps only its opcode";
    EXPECT_EQ(withoutTime(recorded[1]), "> 6401");
    EXPECT_EQ(withoutTime(recorded[2]), "< 0fab");
    EXPECT_EQ(withoutTime(recorded[3]), "< 1e");
    // 736563726574 is "secret" in hex, the form in which it would appear in a record.
    EXPECT_EQ(readRealFile(file).find("736563726574"), std::string::npos) << "the secret reached the file";

    const auto replayed = replay("session.txt");
    // Of the four lines only the two received ones come back as bodies; the sent lines are not
    // delivered to the protocol.
    ASSERT_EQ(replayed->bodies.size(), 2u);
    EXPECT_EQ(replayed->bodies[0], (Bytes{0x0F, 0xAB}));
    EXPECT_EQ(replayed->bodies[1], (Bytes{0x1E}));
    EXPECT_EQ(replayed->errors[0], boost::asio::error::eof);
    EXPECT_FALSE(replayed->isConnected());
}

TEST_F(RecordingTest, RecordIsCompleteOnceTheProtocolDisconnectsWhileStillHeld)
{
    FakeGameServer server;
    FrameCodec codec({false, FrameOptions::None, false, {}, FrameOptions::Uncompressed});
    // Still held after the session ends, as a script value awaiting collection holds it.
    auto protocol = std::make_shared<TestProtocol>();
    protocol->setRecorder(std::make_shared<PacketRecorder>("held.txt"));
    // No world-name line is sent here, so the login is the first message and is left out
    // altogether. The record therefore starts with "> 65".
    protocol->connectHook = [](TestProtocol& p) {
        p.send(messageWith({0x0A, 'p', 'w'}));
        p.send(messageWith({0x65}));
        p.recv();
    };
    protocol->connect("127.0.0.1", server.port());
    ASSERT_TRUE(pollUntil([&] { return protocol->connects == 1 && server.hasClient(); }));
    server.send(codec.encode({0x64, 0x02}));
    ASSERT_TRUE(pollUntil([&] { return protocol->bodies.size() == 1; }));
    EXPECT_EQ(readRealFile("records/held.txt"), "") << "a short session waits in the buffer while it lasts";
    // Disconnecting must finish the file by itself. The protocol is still referenced here, so no
    // destructor has run that could write out the buffer.
    protocol->disconnect();

    const auto recorded = lines(readRealFile("records/held.txt"));
    ASSERT_EQ(recorded.size(), 2u) << readRealFile("records/held.txt");
    EXPECT_EQ(withoutTime(recorded[0]), "> 65");
    EXPECT_EQ(withoutTime(recorded[1]), "< 6402");
    const auto replayed = replay("held.txt");
    ASSERT_EQ(replayed->bodies.size(), 1u);
    EXPECT_EQ(replayed->bodies[0], (Bytes{0x64, 0x02}));
}

TEST_F(RecordingTest, WithoutAWorldLineTheSkippedFirstMessageIsTheLogin)
{
    {
        // The inner block destroys the recorder, which completes the file before it is read.
        auto recorder = std::make_shared<PacketRecorder>("old.txt");
        const Bytes login{0x0A, 'p', 'w'}, walk{0x65};
        recorder->addOutputPacket(login.data(), login.size(), false);
        recorder->addOutputPacket(walk.data(), walk.size(), false);
    }
    const auto recorded = lines(readRealFile("records/old.txt"));
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(withoutTime(recorded[0]), "> 65") << "a game message after the login is written whole";
}

TEST_F(RecordingTest, UnsafeNamesRecordNothing)
{
    // The names cover a step to the parent, both kinds of separator, an empty name and a line
    // break. "a..b" is refused too, although it is no step upwards: two dots in a row are enough.
    for (const std::string name : {"../escape.txt", "sub/file.txt", "sub\\file.txt", "", "..", "a..b", "line\nbreak"}) {
        PacketRecorder recorder(name);
        EXPECT_FALSE(recorder.isOpen()) << "accepted \"" << name << "\"";
        EXPECT_FALSE(PacketRecorder::isValidFileName(name));
    }
    // Taken from "records", "../escape.txt" would land in the working directory, so that is where
    // the test looks for it.
    EXPECT_FALSE(fs::exists("escape.txt"));
    EXPECT_TRUE(PacketRecorder::isValidFileName("session-1.log"));
}

TEST_F(RecordingTest, ExistingFileIsTruncatedAndMadeUserOnly)
{
    writeRecord("again.txt", "old contents\n");
    // The file starts out readable by others. A mode given on opening applies only to a file being
    // created, so an existing one has to be changed explicitly.
    fs::permissions("records/again.txt", fs::perms(0644));
    {
        PacketRecorder recorder("again.txt");
        const Bytes body{0x01};
        recorder.addInputPacket(body.data(), body.size());
    }
    EXPECT_EQ(fileMode("records/again.txt"), 0600u);
    const auto recorded = lines(readRealFile("records/again.txt"));
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(withoutTime(recorded[0]), "< 01");
}

TEST_F(RecordingTest, SymbolicLinkInRecordsIsNotFollowed)
{
    fs::create_directory("records");
    std::ofstream("target.txt") << "keep";
    // A relative link target is resolved from the link's own folder, so the path is made absolute;
    // otherwise the link would point to "records/target.txt". The content check afterwards also
    // shows that the target was not truncated.
    fs::create_symlink(fs::absolute("target.txt"), "records/link.txt");
    {
        PacketRecorder recorder("link.txt");
        EXPECT_FALSE(recorder.isOpen());
    }
    EXPECT_EQ(readRealFile("target.txt"), "keep");
}

TEST_F(RecordingTest, LoadingReadsTokensAndStopsAtTheFirstBadLine)
{
    PacketPlayer::Queue received, sent;
    EXPECT_EQ(PacketPlayer::parse("< 0 0102\r\n> 5 14\r\n? 6 ff\n< 7 abc\n< x 99\n< 9 01\n", received, sent), 5u);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].first, 0);
    EXPECT_EQ(*received[0].second, (Bytes{0x01, 0x02}));
    EXPECT_EQ(received[1].first, 7);
    EXPECT_EQ(*received[1].second, (Bytes{0xAB, 0x0C})) << "a trailing single digit is a byte of its own";
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(*sent[0].second, (Bytes{0x14}));
}

TEST_F(RecordingTest, MalformedLineEndsLoadingAndSignedTimesRead)
{
    // A text, the received entries that must remain and the result of parse. Line numbers start at
    // 1, so 0 is free to mean that the whole text was read.
    struct Case
    {
        const char* text;
        std::vector<std::pair<int64_t, Bytes>> received;
        // The line loading stopped at, 0 when it read the whole text.
        size_t badLine;
    };
    const Case cases[] = {
        // A hex text that is not hex ends loading at its line; the lines before it stay.
        {"< 5 01\n< 10 zz\n< 11 02\n", {{5, {0x01}}}, 2},
        {"< 5 01\n< 10 1z\n< 11 02\n", {{5, {0x01}}}, 2},
        {"< 5 -1\n< 6 02\n", {}, 1},
        {"< 5 +1\n", {}, 1},
        {"< 5 0x10\n", {}, 1},
        // A time is a signed decimal, a "+" sign included; a sign alone or two signs are not.
        {"< +5 01\n< -3 02\n", {{5, {0x01}}, {-3, {0x02}}}, 0},
        {"< +-5 01\n", {}, 1},
        {"< + 01\n", {}, 1},
        {"< 5 01\n< ++5 02\n", {{5, {0x01}}}, 2},
        // Blank lines count; an entry whose bytes are missing stops at its own line.
        {"\n\n< 5 01\n\n< 6\n", {{5, {0x01}}}, 5},
        {"< 5 01\n \t\n", {{5, {0x01}}}, 0},
        {"", {}, 0},
    };
    for (const Case& c : cases) {
        PacketPlayer::Queue received, sent;
        EXPECT_EQ(PacketPlayer::parse(c.text, received, sent), c.badLine) << c.text;
        std::vector<std::pair<int64_t, Bytes>> got;
        // The queue holds pointers to the bytes. They are copied out so that the comparison is by
        // content and not by address.
        for (const auto& [time, bytes] : received)
            got.emplace_back(time, *bytes);
        EXPECT_EQ(got, c.received) << c.text;
    }
}

TEST_F(RecordingTest, RecordsFolderThatIsALinkIsRefused)
{
    fs::create_directory("elsewhere");
    // This is a valid record. An empty queue further down can therefore only come from refusing
    // the folder, not from a fault in the file.
    std::ofstream("elsewhere/old.txt") << "< 0 01\n";
    fs::create_directory_symlink(fs::absolute("elsewhere"), "records");
    {
        PacketRecorder recorder("new.txt");
        EXPECT_FALSE(recorder.isOpen()) << "a records folder that is a link must not be written through";
    }
    EXPECT_FALSE(fs::exists("elsewhere/new.txt"));
    const PacketPlayer player("old.txt");
    EXPECT_TRUE(player.getReceivedQueue().empty()) << "a records folder that is a link must not be read through";
}

TEST_F(RecordingTest, LinkOrFifoInRecordsIsNotReplayed)
{
    fs::create_directory("records");
    std::ofstream("target.txt") << "< 0 01\n";
    fs::create_symlink(fs::absolute("target.txt"), "records/link.txt");
    // Opening a FIFO for reading normally blocks until a writer appears, so a player that simply
    // opened it would hang the test rather than fail it.
    ASSERT_EQ(::mkfifo("records/fifo.txt", 0600), 0);
    for (const char* name : {"link.txt", "fifo.txt"}) {
        const PacketPlayer player(name);
        EXPECT_TRUE(player.getReceivedQueue().empty()) << name;
        PacketRecorder recorder(name);
        EXPECT_FALSE(recorder.isOpen()) << name;
    }
    // The counterpart: the same text in a regular file is read, so the empty queues above are due
    // to the kind of file.
    writeRecord("plain.txt", "< 0 01\n");
    EXPECT_EQ(PacketPlayer("plain.txt").getReceivedQueue().size(), 1u);
}

TEST_F(RecordingTest, LinesOfOneTimeArriveInOneStepInFileOrder)
{
    writeRecord("same.txt", "< 0 01\n< 0 02\n< 120 03\n");
    auto protocol = std::make_shared<TestProtocol>();
    protocol->playRecord(std::make_shared<PacketPlayer>("same.txt"));
    ASSERT_TRUE(pollUntil([&] { return !protocol->bodies.empty(); }));
    // A loaded machine may reach the first poll after the third line is due too: then it comes along.
    ASSERT_GE(protocol->bodies.size(), 2u) << "both lines of time 0 in the first step";
    EXPECT_EQ(protocol->bodies[0], (Bytes{0x01}));
    EXPECT_EQ(protocol->bodies[1], (Bytes{0x02}));
    // The third line is due 120 ms into the replay, and the end is reported no earlier than that
    // line.
    ASSERT_TRUE(pollUntil([&] { return !protocol->errors.empty(); }));
    ASSERT_EQ(protocol->bodies.size(), 3u);
    EXPECT_EQ(protocol->bodies[2], (Bytes{0x03}));
    EXPECT_EQ(protocol->errors[0], boost::asio::error::eof);
}

TEST_F(RecordingTest, AnEarlierReplayStillRunningDoesNotReachTheNextOne)
{
    writeRecord("first.txt", "< 0 aa\n");
    writeRecord("second.txt", "< 0 bb\n< 120 cc\n");
    auto protocol = std::make_shared<TestProtocol>();
    // Kept alive and running: only its deliveries must stop counting.
    const auto first = std::make_shared<PacketPlayer>("first.txt");
    protocol->playRecord(first);
    protocol->playRecord(std::make_shared<PacketPlayer>("second.txt"));
    ASSERT_TRUE(pollUntil([&] { return !protocol->errors.empty(); })) << "the second replay did not end";
    // The extra polls give a late delivery of the first replay the chance to show up before the
    // lists are checked.
    pollFor(20ms);
    EXPECT_EQ(protocol->bodies, (std::vector<Bytes>{{0xBB}, {0xCC}})) << "nothing of the first replay arrives";
    ASSERT_EQ(protocol->errors.size(), 1u) << "the first replay's end does not end the second";
    // The queue started with one line and is now empty: the player did hand it out, and the
    // protocol ignored it.
    EXPECT_TRUE(first->getReceivedQueue().empty()) << "the first replay did run";
}

TEST_F(RecordingTest, MissingOrEmptyRecordEndsAtTheFirstStep)
{
    writeRecord("empty.txt", "");
    // A missing file, an empty one and a refused name behave alike for the protocol: it connects,
    // gets no body and then gets the end. Whoever waits for the end is not left waiting.
    for (const std::string name : {"missing.txt", "empty.txt", "../escape.txt"}) {
        const auto protocol = replay(name);
        EXPECT_TRUE(protocol->bodies.empty());
        ASSERT_EQ(protocol->errors.size(), 1u);
        EXPECT_EQ(protocol->errors[0], boost::asio::error::eof);
    }
}

TEST_F(RecordingTest, ARecordThatCannotBeReplayedWholeIsReportedOnce)
{
    writeRecord("empty.txt", "");
    // The bad line is the third and has the sent direction: "1g" is not hex. It ends loading for
    // both directions, so "< 12 02" is dropped and two received lines remain.
    writeRecord("damaged.txt", "< 0 01\n< 5 01\n> 9 1g\n< 12 02\n");
    const struct
    {
        const char* name;
        const char* line; // empty: nothing to report
    } cases[] = {
        {"missing.txt", "PacketPlayer: cannot read the record file 'records/missing.txt'"},
        {"../escape.txt", "PacketPlayer: a record file name must be a plain file name in 'records'"},
        {"damaged.txt", "PacketPlayer: the record file 'records/damaged.txt' is damaged at line 3; the replay stops there"},
        {"empty.txt", ""},
    };
    for (const auto& c : cases) {
        // The mark is set before the player is made, because the report is written while the
        // player loads the file.
        LogMark log;
        const PacketPlayer player(c.name);
        // An empty record is valid, so nothing may be logged for it, in contrast to a missing one.
        if (*c.line == '\0') {
            EXPECT_TRUE(log.entries().empty()) << c.name;
            continue;
        }
        EXPECT_EQ(log.count(Fw::LogError, c.line), 1) << c.name;
        EXPECT_EQ(log.entries().size(), 1u) << c.name;
    }
    EXPECT_EQ(PacketPlayer("damaged.txt").getReceivedQueue().size(), 2u) << "the lines before the damage replay";
}

TEST_F(RecordingTest, ReplaySendsNothingAndLogoutEndsIt)
{
    // The line is due after 600,000 ms, or ten minutes, so the replay cannot reach its own end
    // during the test.
    writeRecord("long.txt", "< 600000 01\n");
    auto protocol = std::make_shared<TestProtocol>();
    protocol->playRecord(std::make_shared<PacketPlayer>("long.txt"));
    auto message = messageWith({0x64});
    protocol->send(message);
    EXPECT_EQ(protocol->sends, 0);
    EXPECT_EQ(message->getMessageSize(), 1u) << "a message held back by a replay is not reset";
    // A message with opcode 0x14 ends the replay with eof, while the 0x64 message before it had no
    // effect. The polls afterwards check that no second end follows.
    protocol->send(messageWith({0x14}));
    ASSERT_TRUE(pollUntil([&] { return !protocol->errors.empty(); }));
    EXPECT_EQ(protocol->errors[0], boost::asio::error::eof);
    pollFor(60ms);
    EXPECT_EQ(protocol->errors.size(), 1u);
    EXPECT_TRUE(protocol->bodies.empty());
}

} // namespace

namespace {

TEST_F(RecordingTest, ReplayLastsUntilTheRecordsLastLine)
{
    // The recorded client logged out well after the server's last message: the replay keeps the
    // session until then, whichever direction the last line has; a record of received lines only
    // ends with its last one.
    struct Case
    {
        // The record, the time at which its end is due and the number of bodies. A lastLine of -1
        // marks a replay that must still be running when the test looks.
        const char* text;
        int64_t lastLine;
        size_t bodies;
    };
    // In the second row the latest time, 40, belongs to a received line although the file ends
    // with a sent one of time 20: the greatest time counts, not the position. The third row has
    // sent lines only and still lasts 250 ms without any body.
    const Case cases[] = {
        {"< 0 0f\n> 300 14\n", 300, 1},
        {"< 0 0f\n< 40 10\n> 20 65\n", 40, 2},
        {"> 250 65\n", 250, 0},
        {"< 0 0f\n< 9223372036854775807 10\n> 9223372036854775807 14\n", -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        writeRecord("tail.txt", c.text);
        auto protocol = std::make_shared<TestProtocol>();
        const int64_t start = g_clock.millis();
        protocol->playRecord(std::make_shared<PacketPlayer>("tail.txt"));
        if (c.lastLine < 0) {
            // A time at the end of the range waits (as long as it says) without wrapping to now.
            ASSERT_TRUE(pollUntil([&] { return protocol->bodies.size() == c.bodies; }));
            pollFor(100ms);
            EXPECT_TRUE(protocol->errors.empty());
            // This replay would go on waiting, so the test ends it before the next row starts one
            // of its own.
            protocol->disconnect();
            continue;
        }
        ASSERT_TRUE(pollUntil([&] { return !protocol->errors.empty(); })) << "the replay did not end";
        EXPECT_GE(g_clock.millis() - start, c.lastLine) << "ended before the record's last line";
        EXPECT_EQ(protocol->bodies.size(), c.bodies);
        EXPECT_EQ(protocol->errors[0], boost::asio::error::eof);
    }
}

} // namespace

namespace {

TEST_F(RecordingTest, ReceivedLineIsTheBodyWhateverTheFraming)
{
    // Sequence numbers with and without the checksum option, each also under XTEA: the line holds the
    // body as the handler reads it, none of the frame's fields.
    struct Case
    {
        const char* name;
        bool checksum;
        bool xtea;
    };
    const std::array<uint32_t, 4> key{0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10};
    for (const Case& c : {Case{"sequence", false, false}, Case{"sequence, checksum", true, false},
                          Case{"sequence, xtea", false, true}, Case{"sequence, checksum, xtea", true, true}}) {
        SCOPED_TRACE(c.name);
        FakeGameServer server;
        // The server uses sequence numbers in all four rows. Where the client switches the
        // checksum on as well, the four-byte field is still read as a sequence number.
        FrameCodec codec({false, FrameOptions::Sequence, c.xtea, key, FrameOptions::Uncompressed});
        {
            auto protocol = std::make_shared<TestProtocol>();
            protocol->setRecorder(std::make_shared<PacketRecorder>("framed.txt"));
            protocol->connectHook = [&](TestProtocol& p) {
                p.enabledSequencedPackets();
                if (c.checksum)
                    p.enableChecksum();
                if (c.xtea) {
                    p.setXteaKey(key[0], key[1], key[2], key[3]);
                    p.enableXteaEncryption();
                }
                p.recv();
            };
            protocol->connect("127.0.0.1", server.port());
            ASSERT_TRUE(pollUntil([&] { return protocol->connects == 1 && server.hasClient(); }));
            server.send(codec.encode({0x0A, 0x0B, 0x0C}));
            ASSERT_TRUE(pollUntil([&] { return protocol->bodies.size() == 1; }));
            EXPECT_EQ(protocol->bodies[0], (Bytes{0x0A, 0x0B, 0x0C}));
            protocol->disconnect();
        }
        const auto recorded = lines(readRealFile("records/framed.txt"));
        // The client sends nothing here, so the single received frame makes the only line.
        ASSERT_EQ(recorded.size(), 1u);
        EXPECT_EQ(withoutTime(recorded[0]), "< 0a0b0c");
    }
}

} // namespace
