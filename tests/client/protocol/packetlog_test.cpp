// packet.log on its own: records whole, the bound of one run with nothing after its limit line, and a
// new run that keeps the file of the run before as packet.log.1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "client/protocol/packetlog.h"
#include "platform/tempdir.h"
#include "support/logmark.h"

namespace {

std::string contentsOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t countOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// A record of the given size: one "[EXCEPTION]" line padded with its size in letters.
std::string recordOf(size_t size, char fill)
{
    std::string record = "[EXCEPTION] ";
    record += std::string(size - record.size() - 1, fill);
    record += '\n';
    return record;
}

class PacketLogTest : public ::testing::Test
{
protected:
    TempDir dir;
    ScopedCurrentPath inDir{dir.path()};
};

// Once a record does not fit, the limit line is the last thing of the run, even for records small
// enough to fit in what is left.
TEST_F(PacketLogTest, NothingIsRecordedAfterTheLimitLine)
{
    PacketLog log;
    LogMark mark;
    const size_t sizes[] = {5000, 5000, 5000, 300};
    // What the run writes: every record up to the first that does not fit.
    size_t written = 0;
    bool full = false;
    for (int i = 0; i < 1000; ++i) {
        const std::string record = recordOf(sizes[i % 4], static_cast<char>('a' + i % 4));
        log.record(record);
        full = full || written + record.size() + PacketLog::kLimitLine.size() > PacketLog::kLimit;
        if (!full)
            written += record.size();
    }
    const std::string file = contentsOf(dir / "packet.log");
    EXPECT_EQ(countOf(file, "[LIMIT]"), 1u);
    ASSERT_TRUE(file.ends_with(PacketLog::kLimitLine)) << "a record follows the limit line";
    EXPECT_EQ(file.size(), written + PacketLog::kLimitLine.size());
    EXPECT_LE(file.size(), PacketLog::kLimit);
    EXPECT_EQ(mark.count(Fw::LogWarning, "packet.log has reached its limit"), 1);
    EXPECT_FALSE(log.takesRecords());
}

// The bound is counted per run: a file the run before filled is kept once beside the new one, which
// starts empty and records again; an older kept file gives way.
TEST_F(PacketLogTest, ANewRunStartsAFreshFileAndKeepsThePreviousOne)
{
    dir.write("packet.log.1", "from the run before the last\n");
    {
        PacketLog firstRun;
        for (int i = 0; i < 300; ++i)
            firstRun.record(recordOf(5000, 'x'));
    }
    const std::string full = contentsOf(dir / "packet.log");
    ASSERT_TRUE(full.ends_with(PacketLog::kLimitLine));

    PacketLog secondRun;
    secondRun.record(recordOf(300, 'y'));
    secondRun.record(recordOf(300, 'z'));
    EXPECT_EQ(contentsOf(dir / "packet.log"), recordOf(300, 'y') + recordOf(300, 'z'));
    EXPECT_EQ(contentsOf(dir / "packet.log.1"), full);
}

// A record of any size up to the bound is written as it is, every byte of it.
TEST_F(PacketLogTest, ALargeRecordIsWrittenWhole)
{
    PacketLog log;
    const std::string record = recordOf(400000, 'q');
    log.record(record);
    EXPECT_EQ(contentsOf(dir / "packet.log"), record);
}

// When the run before's file cannot be moved aside (here a folder stands where it would go), it is
// neither appended to nor removed: its records stay, and this run records nothing, saying so once.
TEST_F(PacketLogTest, APreviousFileThatCannotBeMovedAsideIsKeptAsItIs)
{
    dir.write("packet.log", "from the run before\n");
    dir.write("packet.log.1/kept", "a folder in the way\n");
    LogMark mark;
    PacketLog log;
    log.record(recordOf(300, 'y'));
    log.record(recordOf(300, 'z'));
    EXPECT_EQ(contentsOf(dir / "packet.log"), "from the run before\n");
    EXPECT_EQ(mark.count(Fw::LogWarning, "Unable to keep the previous packet.log as packet.log.1"), 1);
    EXPECT_FALSE(log.takesRecords());
}

} // namespace
