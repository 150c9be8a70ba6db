// The executable clean-up's parts: name keys, candidates, the newest copy and the hash record.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/executablecleanup.h"
#include "core/logger.h"
#include "platform/tempdir.h"
#include "support/logmark.h"

namespace fs = std::filesystem;

namespace {

void makeExecutable(const fs::path& file)
{
    fs::permissions(file, fs::perms::owner_all, fs::perm_options::replace);
}

TEST(ExecutableCleanupTest, NameKeyIsTheLowerCaseStemBeforeTheFirstDash)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Client-1.2.exe", "client"}, {"veskar", "veskar"},       {"veskar-1700000000", "veskar"},
        {"VESKAR-new", "veskar"},     {"/a/b-c/Veskar.bin", "veskar"}, {"-x", ""},
        {"a.b.c", "a.b"},
    };
    for (const auto& [file, key] : cases)
        EXPECT_EQ(ExecutableCleanup::nameKey(file), key) << file;
}

TEST(ExecutableCleanupTest, CandidatesAreExecutableRegularFilesOfTheSameKeyAndExtension)
{
    TempDir tmp;
    const auto exe = tmp.write("veskar-2.bin", "x");
    makeExecutable(exe);
    const auto plain = tmp.write("veskar-3.bin", "x");
    const auto upper = tmp.write("veskar-4.BIN", "x");
    makeExecutable(upper);
    const auto other = tmp.write("other-1.bin", "x");
    makeExecutable(other);
    const auto dir = tmp.mkdir("veskar-5.bin");
    fs::create_symlink(exe, tmp / "veskar-6.bin");

    EXPECT_TRUE(ExecutableCleanup::isCandidate(exe, "veskar", ".bin"));
    EXPECT_FALSE(ExecutableCleanup::isCandidate(plain, "veskar", ".bin")) << "no execute permission";
    EXPECT_FALSE(ExecutableCleanup::isCandidate(upper, "veskar", ".bin")) << "extension differs in case";
    EXPECT_FALSE(ExecutableCleanup::isCandidate(other, "veskar", ".bin"));
    EXPECT_FALSE(ExecutableCleanup::isCandidate(dir, "veskar", ".bin"));
    EXPECT_FALSE(ExecutableCleanup::isCandidate(tmp / "veskar-6.bin", "veskar", ".bin")) << "a link";
}

TEST(ExecutableCleanupTest, NewestNeedsAStrictlyLaterTimeAndTiesKeepTheRunningOne)
{
    TempDir tmp;
    const auto running = tmp.write("veskar", "run");
    makeExecutable(running);
    const auto now = fs::last_write_time(running);
    const auto tie = tmp.write("veskar-tie", "tie");
    makeExecutable(tie);
    fs::last_write_time(tie, now);
    EXPECT_EQ(ExecutableCleanup::findNewest(running), running);

    const auto newer = tmp.write("veskar-new", "new");
    makeExecutable(newer);
    fs::last_write_time(newer, now + std::chrono::seconds(10));
    EXPECT_EQ(ExecutableCleanup::findNewest(running), newer);

    const auto record = tmp.write("record", ExecutableCleanup::fileSha256(tie) + "  veskar-tie\n" +
                                                ExecutableCleanup::fileSha256(running) + "  veskar\n" +
                                                ExecutableCleanup::fileSha256(newer) + "  veskar-new\n");
    ExecutableCleanup::removeSuperseded(running, newer, record);
    EXPECT_TRUE(fs::exists(running)) << "the running executable is never deleted";
    EXPECT_TRUE(fs::exists(newer));
    EXPECT_FALSE(fs::exists(tie));
}

TEST(ExecutableCleanupTest, OnlyCopiesTheUpdaterRecordedAreRemovedAndEachRemovalIsLogged)
{
    TempDir tmp;
    const auto dir = tmp.mkdir("bin");
    const auto running = tmp.write("bin/veskar", "run");
    makeExecutable(running);
    struct Copy
    {
        const char* name;
        bool recorded;
    };
    // Same key and extension, older than the running one, executable: only the record tells the
    // updater's copies from other programs.
    const Copy copies[] = {
        {"veskar-1600000000", true},
        {"veskar-1500000000", true},
        {"veskar-helper", false},
        {"VESKAR-old", false},
    };
    std::string record;
    for (const Copy& copy : copies) {
        const auto file = tmp.write(std::string("bin/") + copy.name, std::string("build of ") + copy.name);
        makeExecutable(file);
        fs::last_write_time(file, fs::last_write_time(running) - std::chrono::hours(1));
        if (copy.recorded)
            record += ExecutableCleanup::fileSha256(file) + "  " + copy.name + "\n";
    }
    // A copy whose content changed after the updater wrote it is not the updater's any more.
    const auto changed = tmp.write("bin/veskar-1400000000", "written by the updater");
    makeExecutable(changed);
    record += ExecutableCleanup::fileSha256(changed) + "  veskar-1400000000\n";
    tmp.write("bin/veskar-1400000000", "changed since");
    const auto recordFile = tmp.write("executable.sha256", record);

    const LogMark mark;
    ExecutableCleanup::removeSuperseded(running, running, recordFile);

    for (const Copy& copy : copies) {
        EXPECT_EQ(fs::exists(dir / copy.name), !copy.recorded) << copy.name;
        EXPECT_EQ(mark.count(Fw::LogInfo, "Removed superseded executable '" + (dir / copy.name).string() + "'"),
                  copy.recorded ? 1 : 0)
            << copy.name;
    }
    EXPECT_TRUE(fs::exists(changed)) << "a file changed after the update was deleted";
    EXPECT_TRUE(fs::exists(running));

    // Without a record nothing at all is deleted.
    const auto older = tmp.write("bin/veskar-1300000000", "old build");
    makeExecutable(older);
    fs::last_write_time(older, fs::last_write_time(running) - std::chrono::hours(2));
    ExecutableCleanup::removeSuperseded(running, running, tmp / "no-record");
    EXPECT_TRUE(fs::exists(older));
}

TEST(ExecutableCleanupTest, RecordMustListTheCandidatesHash)
{
    TempDir tmp;
    const auto candidate = tmp.write("veskar-9", "new build");
    const std::string hash = ExecutableCleanup::fileSha256(candidate);
    ASSERT_EQ(hash.size(), ExecutableCleanup::kSha256HexLength);
    EXPECT_EQ(ExecutableCleanup::fileSha256(tmp.write("empty", "")),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    std::string upper = hash;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Case
    {
        const char* name;
        std::string record;
        bool accepted;
    };
    const Case cases[] = {
        {"hash alone", hash + "\n", true},
        {"hash and name", hash + "  veskar-9\n", true},
        {"binary mark", hash + " *veskar-9\n", true},
        {"upper-case digits", upper + "\n", true},
        {"among other lines", std::string(64, '0') + "  old\n" + hash + "  veskar-9\n", true},
        {"another name", hash + "  veskar-8\n", false},
        {"replaced by a later line", hash + "  veskar-9\n" + std::string(64, 'f') + "  veskar-9\n", false},
        {"another hash", std::string(64, 'f') + "\n", false},
        {"cut hash", hash.substr(0, 63) + "\n", false},
        {"empty record", "", false},
    };
    for (const Case& c : cases) {
        const auto record = tmp.write("record", c.record);
        EXPECT_EQ(ExecutableCleanup::isRecordedUpdate(candidate, record), c.accepted) << c.name;
    }
    EXPECT_FALSE(ExecutableCleanup::isRecordedUpdate(candidate, tmp / "no-record"));
    EXPECT_FALSE(ExecutableCleanup::isRecordedUpdate(tmp / "no-candidate", tmp / "record"));
}

TEST(ExecutableCleanupTest, RecordLivesInTheUserDirectory)
{
    EXPECT_EQ(ExecutableCleanup::hashRecordPath(std::string("/u/dir"), "veskar"),
              fs::path("/u/dir") / ExecutableCleanup::kHashRecordFile);
    setenv("XDG_DATA_HOME", "/xdg", 1);
    EXPECT_EQ(ExecutableCleanup::hashRecordPath(std::nullopt, "veskar"),
              fs::path("/xdg/veskar") / ExecutableCleanup::kHashRecordFile);
}

} // namespace
