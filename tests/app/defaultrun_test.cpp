// The real program on a copy of the default work directory, as scripts/run.sh starts it on a virtual
// display: with --exit-after-replay it replays the bundled session and ends by itself when the replay
// does, within a memory budget; with a bundled file broken it ends in order with one clear line.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/tempdir.h"
#include "programrun.h"
#include "testpaths.h"

namespace fs = std::filesystem;

namespace {

// Well above the few seconds the replay lasts; a program that hangs is killed there and fails.
constexpr std::chrono::seconds kBound{60};
constexpr std::string_view kExitOption = "--exit-after-replay";
constexpr std::string_view kCannotReplay = "the bundled session cannot be replayed";

size_t occurrences(const std::string& text, std::string_view part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The log lines of the error level: "[time] [level] message", the level possibly in colour codes.
size_t errorLines(const std::string& output)
{
    size_t count = 0;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const size_t start = line.find("] [");
        const size_t end = start == std::string::npos ? start : line.find("] ", start + 3);
        if (end != std::string::npos && line.substr(start, end - start).find("error") != std::string::npos)
            ++count;
    }
    return count;
}

class DefaultRunTest : public ::testing::Test
{
protected:
    // A copy of the repository's data/, so that nothing the program writes reaches the repository.
    fs::path copyOfData(const std::string& name)
    {
        const fs::path work = m_tmp.mkdir(name);
        fs::copy(VESKAR_DATA_DIR, work, fs::copy_options::recursive);
        return work;
    }

    static ProgramResult runOn(const fs::path& work)
    {
        ProgramRun run;
        run.program = VESKAR_BINARY;
        run.args = {std::string(kExitOption)};
        run.workingDir = work;
        run.environment = {"ALSOFT_DRIVERS=null"};
        run.bound = kBound;
        return run.run();
    }

    TempDir m_tmp;
};

TEST_F(DefaultRunTest, ReplaysTheBundledSessionAndEndsWithIt)
{
    const ProgramResult result = runOn(copyOfData("work"));
    const std::string output = result.out + result.err;
    EXPECT_FALSE(result.killedAtBound) << "the program hung\n" << output;
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitCode, 0) << output;
    for (const char* line : {"welcome module loaded", "veskar: Rat says: squeak squeak", "veskar: Hero says: hello rat",
                             "veskar: the replay has ended", "veskar: shutting down"})
        EXPECT_EQ(occurrences(output, line), 1u) << line << "\n" << output;
    EXPECT_EQ(occurrences(output, kCannotReplay), 0u) << output;
    EXPECT_EQ(errorLines(output), 0u) << output;
}

// The resident memory the default run may take at its peak, on the software renderer the tests draw
// with: the catalogue holds three sprites, and atlases sized for a real one would take hundreds of
// megabytes more. The sanitizers' own memory comes on top, so their builds are not held to it.
constexpr long kPeakResidentKb = 160 * 1024;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMemoryBudgetHolds = false;
#else
constexpr bool kMemoryBudgetHolds = true;
#endif

TEST_F(DefaultRunTest, StaysWithinItsMemoryBudget)
{
    if (!kMemoryBudgetHolds)
        GTEST_SKIP() << "a sanitizer's memory comes on top of the program's";
    const ProgramResult result = runOn(copyOfData("work"));
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_LT(result.peakResidentKb, kPeakResidentKb) << "peak resident memory in kilobytes";
}

TEST_F(DefaultRunTest, BrokenBundledFilesEndTheProgramWithOneClearLine)
{
    const auto truncate = [](const fs::path& file, double part) {
        fs::resize_file(file, static_cast<uintmax_t>(static_cast<double>(fs::file_size(file)) * part));
    };
    const auto damage = [](const fs::path& file) {
        std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(3);
        out.write("zz", 2);
    };
    struct Case
    {
        const char* name;
        std::function<void(const fs::path& work)> breakIt;
        const char* reason;
        // A file that is there but unreadable is also reported by its loader, before the default run's line.
        size_t errors = 1;
    };
    const Case cases[] = {
        {"record cut in half", [&](const fs::path& w) { truncate(w / "records/session.rec", 0.5); }, "cut short"},
        {"record cut before its last line",
         [&](const fs::path& w) { truncate(w / "records/session.rec", 0.97); }, "cut short"},
        {"record empty", [&](const fs::path& w) { truncate(w / "records/session.rec", 0); }, "is empty"},
        {"record missing", [](const fs::path& w) { fs::remove(w / "records/session.rec"); }, "cannot be opened"},
        {"record damaged", [&](const fs::path& w) { damage(w / "records/session.rec"); }, "damaged at line 1"},
        {"sprites missing", [](const fs::path& w) { fs::remove(w / "things/session.spr"); }, "session.spr is missing"},
        {"thing types missing", [](const fs::path& w) { fs::remove(w / "things/session.dat"); },
         "session.dat is missing"},
        {"thing types damaged", [&](const fs::path& w) { truncate(w / "things/session.dat", 0.5); },
         "the thing types could not be loaded", 2},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path work = copyOfData("work" + std::to_string(index++));
        c.breakIt(work);
        const ProgramResult result = runOn(work);
        const std::string output = result.out + result.err;
        EXPECT_FALSE(result.killedAtBound) << "the program hung\n" << output;
        EXPECT_TRUE(result.exited) << output;
        EXPECT_EQ(result.exitCode, 0) << output;
        EXPECT_EQ(occurrences(output, kCannotReplay), 1u) << output;
        EXPECT_NE(output.find(c.reason), std::string::npos) << output;
        EXPECT_EQ(errorLines(output), c.errors) << "one line and no other error\n" << output;
        EXPECT_EQ(occurrences(output, "veskar: shutting down"), 1u) << output;
    }
}

} // namespace
