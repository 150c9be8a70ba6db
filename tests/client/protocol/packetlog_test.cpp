// packet.log on its own: records whole, runs that append until the file reaches its bound, nothing
// after the limit line, the full file kept as packet.log.1 by the next run, a bound that holds for two
// clients of one folder, and a file that cannot be written or is no regular file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <fstream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A file that an earlier run filled is kept once beside the new one, which starts empty and records
// again; an older kept file gives way.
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

// Short runs append to the file of the runs before, whose records stay; only a run whose first record
// finds no room for it (the file ends short of the bound without a limit line) moves the file aside.
TEST_F(PacketLogTest, RunsAppendUntilTheFileHasNoRoomForARunsFirstRecord)
{
    dir.write("packet.log.1", "older\n");
    for (const char fill : {'a', 'b', 'c'}) {
        PacketLog run;
        run.record(recordOf(300, fill));
    }
    const std::string three = recordOf(300, 'a') + recordOf(300, 'b') + recordOf(300, 'c');
    EXPECT_EQ(contentsOf(dir / "packet.log"), three);
    EXPECT_EQ(contentsOf(dir / "packet.log.1"), "older\n");

    const std::string nearlyFull = recordOf(PacketLog::kLimit - PacketLog::kLimitLine.size() - 200, 'n');
    dir.write("packet.log", nearlyFull);
    {
        PacketLog run;
        run.record(recordOf(100, 'd'));
    }
    EXPECT_EQ(contentsOf(dir / "packet.log"), nearlyFull + recordOf(100, 'd')) << "a record that fits is appended";
    PacketLog run;
    run.record(recordOf(300, 'e'));
    EXPECT_EQ(contentsOf(dir / "packet.log"), recordOf(300, 'e'));
    EXPECT_EQ(contentsOf(dir / "packet.log.1"), nearlyFull + recordOf(100, 'd'));
}

// Two clients in one folder at once: the bound and the one limit line hold for the file, not per
// client, and neither writes after the limit line the other wrote.
TEST_F(PacketLogTest, TwoClientsOfOneFolderShareTheBound)
{
    PacketLog first;
    PacketLog second;
    LogMark mark;
    for (int i = 0; i < 300; ++i) {
        first.record(recordOf(5000, 'f'));
        second.record(recordOf(3000, 's'));
    }
    const std::string file = contentsOf(dir / "packet.log");
    EXPECT_LE(file.size(), PacketLog::kLimit);
    EXPECT_GT(file.size(), PacketLog::kLimit - 5000 - PacketLog::kLimitLine.size());
    EXPECT_EQ(countOf(file, "[LIMIT]"), 1u);
    EXPECT_TRUE(file.ends_with(PacketLog::kLimitLine));
    EXPECT_GT(countOf(file, recordOf(5000, 'f')), 0u);
    EXPECT_GT(countOf(file, recordOf(3000, 's')), 0u);
    EXPECT_FALSE(first.takesRecords());
    EXPECT_FALSE(second.takesRecords());
    EXPECT_EQ(mark.count(Fw::LogWarning, "packet.log has reached its limit"), 2) << "each client says so once";
    EXPECT_FALSE(std::filesystem::exists(dir / "packet.log.1")) << "the second client's first record moved the file";
}

// Two client processes recording at once, after each made its first record: the file stays within
// its bound and holds whole records, one limit line at its end.
TEST_F(PacketLogTest, TwoProcessesRecordingAtOnceKeepTheBoundAndWholeRecords)
{
    const std::string mine = recordOf(5000, 'f');
    const std::string theirs = recordOf(3000, 's');
    PacketLog log;
    log.record(mine);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PacketLog other;
        other.record(theirs);
        const char done = 1;
        const bool told = write(ready[1], &done, 1) == 1;
        for (int i = 0; told && i < 400; ++i)
            other.record(theirs);
        _exit(told ? 0 : 1);
    }
    close(ready[1]);
    char done = 0;
    ASSERT_EQ(read(ready[0], &done, 1), 1);
    close(ready[0]);
    for (int i = 0; i < 300; ++i)
        log.record(mine);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::string file = contentsOf(dir / "packet.log");
    EXPECT_LE(file.size(), PacketLog::kLimit);
    ASSERT_TRUE(file.ends_with(PacketLog::kLimitLine));
    EXPECT_EQ(countOf(file, "[LIMIT]"), 1u);
    file.resize(file.size() - PacketLog::kLimitLine.size());
    size_t records = 0;
    for (size_t at = 0; at < file.size(); ++records) {
        const std::string& record = file.compare(at, mine.size(), mine) == 0 ? mine : theirs;
        ASSERT_EQ(file.compare(at, record.size(), record), 0) << "a record cut or mixed at byte " << at;
        at += record.size();
    }
    EXPECT_GT(records, 2u);
    EXPECT_FALSE(std::filesystem::exists(dir / "packet.log.1"));
}

// A file that cannot be written (a folder stands where it would be, which no user, root included,
// can open for writing): one warning, no limit line claimed, and no further records asked for.
TEST_F(PacketLogTest, AFileThatCannotBeWrittenGivesOneWarningAndTakesNoRecords)
{
    dir.mkdir("packet.log");
    LogMark mark;
    PacketLog log;
    EXPECT_TRUE(log.takesRecords());
    for (int i = 0; i < 3 && log.takesRecords(); ++i)
        log.record(recordOf(300, 'y'));
    EXPECT_FALSE(log.takesRecords());
    EXPECT_EQ(mark.count(Fw::LogWarning, "Unable to write packet.log: "), 1);
    EXPECT_EQ(mark.count(Fw::LogWarning, "has reached its limit"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "packet.log"));
    EXPECT_FALSE(std::filesystem::exists(dir / "packet.log.1"));
}

// A device that is always full: the same, and refused before any write, as no regular file.
TEST_F(PacketLogTest, AFileThatTakesNoBytesGivesOneWarningAndTakesNoRecords)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    std::filesystem::create_symlink("/dev/full", dir / "packet.log");
    LogMark mark;
    PacketLog log;
    for (int i = 0; i < 3 && log.takesRecords(); ++i)
        log.record(recordOf(300, 'y'));
    EXPECT_FALSE(log.takesRecords());
    EXPECT_EQ(mark.count(Fw::LogWarning, "Unable to write packet.log: "), 1);
    EXPECT_EQ(mark.count(Fw::LogWarning, "has reached its limit"), 0);
}

// A name that is no regular file gets the warning of a file that cannot be written and no bytes: a FIFO
// no one reads would otherwise hold the logic thread in a write for good once its buffer is full (here
// 200 records are several times that buffer), and a FIFO or a device that swallows the records would
// lose them without a word.
TEST_F(PacketLogTest, ANameThatIsNoRegularFileGivesOneWarningAndTakesNoRecords)
{
    struct Case
    {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
    };
    const Case cases[] = {
        {"a FIFO", [](const std::filesystem::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0644), 0); }},
        {"a link to /dev/null", [](const std::filesystem::path& at) { std::filesystem::create_symlink("/dev/null", at); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir / "packet.log");
        c.make(dir / "packet.log");
        LogMark mark;
        PacketLog log;
        auto recording = std::async(std::launch::async, [&log] {
            for (int i = 0; i < 200 && log.takesRecords(); ++i)
                log.record(recordOf(1000, 'f'));
        });
        if (recording.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Frees the blocked writer so that the failure is reported rather than the run hanging.
            const int reader = ::open((dir / "packet.log").c_str(), O_RDONLY | O_NONBLOCK);
            char sink[65536];
            while (recording.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
                [[maybe_unused]] const ssize_t drained = ::read(reader, sink, sizeof sink);
            ::close(reader);
            FAIL() << "a write into packet.log blocked";
        }
        EXPECT_FALSE(log.takesRecords());
        EXPECT_EQ(mark.count(Fw::LogWarning, "Unable to write packet.log: not a regular file"), 1);
        EXPECT_EQ(mark.entries().size(), 1u);
    }
}

// A link to a regular file is that file: the records land in it.
TEST_F(PacketLogTest, ALinkToARegularFileTakesTheRecords)
{
    { std::ofstream(dir / "elsewhere.log"); }
    std::filesystem::create_symlink(dir / "elsewhere.log", dir / "packet.log");
    PacketLog log;
    const std::string record = recordOf(300, 'l');
    log.record(record);
    EXPECT_TRUE(log.takesRecords());
    EXPECT_EQ(contentsOf(dir / "elsewhere.log"), record);
}

// A record of any size up to the bound is written as it is, every byte of it.
TEST_F(PacketLogTest, ALargeRecordIsWrittenWhole)
{
    PacketLog log;
    const std::string record = recordOf(400000, 'q');
    log.record(record);
    EXPECT_EQ(contentsOf(dir / "packet.log"), record);
}

// When a full file cannot be moved aside (here a folder stands where it would go), it is neither
// appended to nor removed: its records stay, and this run records nothing, saying so once.
TEST_F(PacketLogTest, AFullFileThatCannotBeMovedAsideIsKeptAsItIs)
{
    const std::string full = std::string(PacketLog::kLimit - PacketLog::kLimitLine.size(), 'x') +
                             std::string(PacketLog::kLimitLine);
    dir.write("packet.log", full);
    dir.write("packet.log.1/kept", "a folder in the way\n");
    LogMark mark;
    PacketLog log;
    log.record(recordOf(300, 'y'));
    log.record(recordOf(300, 'z'));
    EXPECT_EQ(contentsOf(dir / "packet.log"), full);
    EXPECT_EQ(mark.count(Fw::LogWarning, "Unable to keep the previous packet.log as packet.log.1"), 1);
    EXPECT_FALSE(log.takesRecords());
}

} // namespace
