// Platform services against the real system: processes, files, desktop opening and name tables.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/eventdispatcher.h"
#include "platform/platform.h"
#include "platform/tempdir.h"
#include "testpaths.h"

namespace fs = std::filesystem;

namespace {

// Each argument ends with a zero byte, so empty ones survive: "a", zero, zero, "b", zero gives
// "a", "" and "b". Text after the last zero is left out.
std::vector<std::string> splitRecord(const std::string& record)
{
    std::vector<std::string> args;
    size_t start = 0;
    for (size_t zero = record.find('\0'); zero != std::string::npos; zero = record.find('\0', start)) {
        args.push_back(record.substr(start, zero - start));
        start = zero + 1;
    }
    return args;
}

// Runs the argument recorder in place of the desktop opener and collects what it was given.
class RecorderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_record = m_dir / "record";
        // Set before anything is spawned, because a child process gets its environment when it
        // starts. The file does not exist yet in the fresh folder, so its appearance shows that
        // the recorder ran.
        setenv("ARGV_RECORD_FILE", m_record.c_str(), 1);
        m_platform.setOpener(ARGV_RECORDER);
    }
    // The environment belongs to the whole process, so the variable would otherwise reach later
    // tests.
    void TearDown() override { unsetenv("ARGV_RECORD_FILE"); }

    // The arguments the recorder received, or none when it did not run within the bound.
    std::optional<std::vector<std::string>> recorded()
    {
        // The recorder is a separate process and may still be starting when the call that launched
        // it returns, hence the wait.
        if (!eventually([&] { return fs::exists(m_record); }))
            return std::nullopt;
        return splitRecord(readRealFile(m_record));
    }

    TempDir m_dir;
    fs::path m_record;
    Platform m_platform;
};

} // namespace

TEST(PlatformNames, ShortNamesAndLookups)
{
    Platform platform;
    EXPECT_EQ(platform.getDeviceShortName(), "desktop") << "the start-up device is the desktop";
    EXPECT_EQ(platform.getOsShortName(), "linux");
    EXPECT_EQ(platform.getDeviceShortName(Platform::Browser), "") << "the browser has no short name";
    EXPECT_EQ(platform.getDeviceShortName(Platform::Console), "console");
    // A value outside the enumeration gives an empty name, just like a device that has none.
    EXPECT_EQ(platform.getOsShortName(static_cast<Platform::OperatingSystem>(9)), "");

    struct Case { std::string_view name; Platform::OperatingSystem os; };
    // The lookup minds case: "windows" is found and "Windows" is not.
    for (const Case& c : { Case{ "windows", Platform::Windows }, Case{ "Windows", Platform::OsUnknown },
                           Case{ "linux", Platform::Linux }, Case{ "ios", Platform::iOS }, Case{ "", Platform::OsUnknown } })
        EXPECT_EQ(Platform::getOsByName(c.name), c.os) << c.name;
    EXPECT_EQ(Platform::getDeviceTypeByName("mobile"), Platform::Mobile);
    // The browser has no short name, so no text leads back to it.
    EXPECT_EQ(Platform::getDeviceTypeByName("browser"), Platform::DeviceUnknown);

    // The calls without an argument answer for the device set here, both for its type and for its
    // system.
    platform.setDevice({ Platform::Mobile, Platform::Android });
    EXPECT_TRUE(platform.isMobile());
    EXPECT_FALSE(platform.isDesktop());
    EXPECT_EQ(platform.getDeviceShortName(), "mobile");
    EXPECT_EQ(platform.getOsShortName(), "android");
}

TEST_F(RecorderTest, SpawnPassesEachArgumentUntouchedWithoutShell)
{
    // A shell would change nearly all of these: split at the space, strip quotes, run the
    // substitution, drop the empty one or expand the star. The recorder must get eight arguments,
    // byte for byte.
    const std::vector<std::string> args = { "two words", "\"quoted\"", "$(touch injected)", "; rm -rf x", "", "-h",
                                            "back\\slash", "*" };
    ASSERT_TRUE(m_platform.spawnProcess(ARGV_RECORDER, args));
    const auto got = recorded();
    ASSERT_TRUE(got) << "the spawned program did not run";
    EXPECT_EQ(*got, args);
    // The name is relative, so this looks in the current directory, where a shell started from
    // here would have created the file.
    EXPECT_FALSE(fs::exists("injected")) << "an argument was interpreted by a shell";
}

TEST_F(RecorderTest, SpawnOfMissingProgramFails)
{
    // The failure has to show in the return value of the call itself, for a missing file as well
    // as for an empty name.
    EXPECT_FALSE(m_platform.spawnProcess((m_dir / "no-such-program").string(), {}));
    EXPECT_FALSE(m_platform.spawnProcess("", {}));
}

TEST_F(RecorderTest, OpenUrlOnlyHandsOverWebAddresses)
{
    struct Case { std::string url; std::string opened; };
    const Case accepted[] = {
        { "example.com/a b", "http://example.com/a b" },
        { "https://example.com/?next=http://x", "https://example.com/?next=http://x" },
        { "HTTP://EXAMPLE.COM", "HTTP://EXAMPLE.COM" },
        { "-example", "http://-example" },
    };
    for (const Case& c : accepted) {
        // Without this, recorded would find the file of the previous address at once and compare
        // the wrong one.
        fs::remove(m_record);
        ASSERT_TRUE(m_platform.openUrl(c.url, true)) << c.url;
        const auto got = recorded();
        ASSERT_TRUE(got) << c.url;
        EXPECT_EQ(*got, std::vector<std::string>{ c.opened }) << c.url;
    }
    // Removes the last accepted record, so that a file found after the refusals can only come from
    // one of them.
    fs::remove(m_record);

    const std::string refused[] = { "file:///etc/passwd", "file:///etc/passwd?http://x", "ftp://example.com",
                                    "javascript://http://x", "http://", "https://", "http://a\nb", "http://a\x7f" };
    for (const std::string& url : refused) {
        EXPECT_FALSE(m_platform.openUrl(url, true)) << url;
        // A deferred call is also refused at once, through its return value, and not later when
        // the dispatcher runs.
        EXPECT_FALSE(m_platform.openUrl(url, false)) << "deferred: " << url;
    }
    EXPECT_FALSE(fs::exists(m_record)) << "a refused address reached the opener";
}

TEST_F(RecorderTest, OpenDirOnlyOpensExistingDirectoriesAsAbsolutePaths)
{
    const fs::path file = m_dir.write("file.txt", "x");
    EXPECT_FALSE(m_platform.openDir(file.string(), true)) << "a file is not a folder";
    EXPECT_FALSE(m_platform.openDir((m_dir / "missing").string(), true));
    EXPECT_FALSE(m_platform.openDir("", true));
    EXPECT_FALSE(fs::exists(m_record));

    // The leading dash could be taken for an option and the space could split the name, unless the
    // folder is passed as one absolute path.
    const fs::path dir = m_dir.mkdir("-folder with space");
    const fs::path previous = fs::current_path();
    // The folder is given by a relative name, so the current directory has to be its parent during
    // the call. It is shared by the whole process and is put back before the assertion, which may
    // leave the test early.
    fs::current_path(m_dir.path());
    const bool opened = m_platform.openDir("-folder with space", true);
    fs::current_path(previous);
    ASSERT_TRUE(opened);
    const auto got = recorded();
    ASSERT_TRUE(got);
    // The temporary folder's path is canonical, so the two strings match even where the system's
    // temporary folder is a symbolic link.
    EXPECT_EQ(*got, std::vector<std::string>{ dir.string() }) << "the folder must reach the opener as one absolute path";
}

TEST_F(RecorderTest, DeferredOpenRunsOnTheDispatcher)
{
    g_dispatcher.init();
    // Leaving out the second argument defers the opening, so true only means that the address was
    // accepted.
    ASSERT_TRUE(m_platform.openUrl("example.org"));
    EXPECT_FALSE(fs::exists(m_record)) << "a deferred open ran before the dispatcher was polled";
    // Each round advances the clock and polls, which starts the opener, and then looks for its
    // record. The rounds go on because the recorder needs time of its own after the start.
    const bool ran = eventually([&] {
        g_clock.update();
        g_dispatcher.poll();
        return fs::exists(m_record);
    });
    ASSERT_TRUE(ran);
    EXPECT_EQ(*recorded(), std::vector<std::string>{ "http://example.org" });
    g_dispatcher.shutdown();
}

TEST(PlatformFiles, ExistsCopyRemove)
{
    TempDir dir;
    Platform platform;
    const fs::path source = dir.write("a.txt", "first");
    // The old contents are longer than the new ones, so leftovers would show if the destination
    // were not cut to length.
    const fs::path target = dir.write("b.txt", "old contents");
    const fs::path folder = dir.mkdir("folder");

    EXPECT_TRUE(platform.fileExists(source.string()));
    EXPECT_FALSE(platform.fileExists(folder.string())) << "a folder is not a file";
    EXPECT_FALSE(platform.fileExists((dir / "missing").string()));

    EXPECT_TRUE(platform.copyFile(source.string(), target.string()));
    EXPECT_EQ(readRealFile(target), "first") << "copying overwrites the destination";
    // Opening the destination for writing would empty the source here, so the copy is refused and
    // the contents are checked afterwards.
    EXPECT_FALSE(platform.copyFile(source.string(), source.string()));
    EXPECT_EQ(readRealFile(source), "first") << "a file copied onto itself must keep its contents";
    EXPECT_FALSE(platform.copyFile((dir / "missing").string(), target.string()));

    EXPECT_FALSE(platform.removeFile(folder.string())) << "removeFile never removes folders";
    EXPECT_TRUE(fs::exists(folder));
    EXPECT_TRUE(platform.removeFile(target.string()));
    EXPECT_FALSE(fs::exists(target));
    // The file is already gone, and removing nothing counts as a failure.
    EXPECT_FALSE(platform.removeFile(target.string()));
}

TEST(PlatformFiles, ModificationTimeIsAFileTime)
{
    TempDir dir;
    Platform platform;
    const fs::path file = dir.write("a.txt", "x");
    // The access time comes first and the modification time second. Only the second has a
    // fraction, so a mix-up of the two would change the result.
    const timespec times[2] = { { 1'000'000'000, 0 }, { 1'000'000'000, 1'234'567 } };
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    // The offset moves Unix seconds to the earlier start of file times, which count in steps of
    // 100 nanoseconds, ten million to a second. The fraction of 1,234,567 nanoseconds gives 12,345
    // whole steps and the remaining 67 nanoseconds are dropped.
    const int64_t expected = (1'000'000'000LL + 11'644'473'600LL) * 10'000'000LL + 12'345;
    EXPECT_EQ(platform.getFileModificationTime(file.string()), expected);
    // Converting back loses the fraction and gives the whole seconds again.
    EXPECT_EQ(Platform::fileTimeToUnixSeconds(expected), 1'000'000'000);
    EXPECT_EQ(platform.getFileModificationTime((dir / "missing").string()), 0);
}

TEST(PlatformDirs, TempAndCurrentDirEndWithSlash)
{
    Platform platform;
    const char* saved = std::getenv("TMPDIR");
    // Copied into a string because the setenv below may invalidate the pointer getenv returned.
    const std::string restore = saved ? saved : "";

    setenv("TMPDIR", "/some/where", 1);
    EXPECT_EQ(platform.getTempPath(), "/some/where/");
    unsetenv("TMPDIR");
    EXPECT_EQ(platform.getTempPath(), "/tmp/");
    // If the variable was not set before, it is already unset at this point and stays so.
    if (saved)
        setenv("TMPDIR", restore.c_str(), 1);

    const std::string cwd = platform.getCurrentDir();
    ASSERT_FALSE(cwd.empty());
    EXPECT_EQ(cwd.back(), '/');
    // Appending an empty path adds the trailing separator, which counts when paths are compared.
    EXPECT_EQ(fs::path(cwd), fs::current_path() / "");
}

TEST(PlatformProcesses, FindAndKillByName)
{
    TempDir dir;
    Platform platform;
    // A private copy of sleep under a name no other process on the machine carries.
    const std::string name = "vsl" + std::to_string(getpid());
    // Three letters and the process id stay within the 15 characters Linux keeps of a process
    // name.
    const fs::path sleeper = dir / name;
    fs::copy_file("/bin/sleep", sleeper);
    fs::permissions(sleeper, fs::perms::owner_all);

    EXPECT_FALSE(platform.isProcessRunning(name));
    EXPECT_FALSE(platform.killProcess(name)) << "nothing of that name runs yet";
    // The argument makes the process end by itself after a minute if the kill below does not work.
    ASSERT_TRUE(platform.spawnProcess(sleeper.string(), { "60" }));
    // The new process may not carry its name yet when the spawn returns, so the test waits for it
    // before killing.
    ASSERT_TRUE(eventually([&] { return platform.isProcessRunning(name); }));

    EXPECT_TRUE(platform.killProcess(name));
    // A killed child stays in the process table as a zombie until its parent collects it, and in
    // that state it must not be found as running.
    EXPECT_TRUE(eventually([&] { return !platform.isProcessRunning(name); }))
        << "a killed process must stop counting as running";
    EXPECT_FALSE(platform.isProcessRunning(""));
    EXPECT_EQ(platform.getProcessId(), static_cast<int>(getpid()));
}

TEST(PlatformFacts, MachineFacts)
{
    Platform platform;
    EXPECT_GT(platform.getTotalSystemMemory(), 0.0);
    EXPECT_GT(platform.getMemoryUsage(), 0.0);
    // Holds only if both values use the same unit, so it also guards against one of them being
    // scaled differently.
    EXPECT_LE(platform.getMemoryUsage(), platform.getTotalSystemMemory());
    EXPECT_NE(platform.getOSName().find("Linux"), std::string::npos) << platform.getOSName();
    // The name has to be a single line, without a line end left over from where it was read.
    EXPECT_EQ(platform.getCPUName().find('\n'), std::string::npos);
}
