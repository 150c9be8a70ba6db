// The command line of the program entry: help options, the user-directory option, the usage text and
// the start log's time; and the start-up options text of the application.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/commandline.h"

namespace {

using Args = std::vector<std::string>;

// The comparison covers whole arguments and is case-sensitive, so a longer word, a capital letter
// or a leading blank does not match, while other options before or after a match change nothing.
TEST(CommandLineTest, HelpIsAnyArgumentThatIsExactlyAHelpOption)
{
    struct Case
    {
        Args args;
        bool help;
    };
    const Case cases[] = {
        {{"prog"}, false},
        {{"prog", "--help"}, true},
        {{"prog", "-h"}, true},
        {{"prog", "/?"}, true},
        {{"--help"}, true}, // the program path counts too
        {{"prog", "--user-dir=x", "-h", "other"}, true},
        {{"prog", "--helpme", "-H", "help", " -h"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandLine::isHelpRequested(c.args), c.help) << ::testing::PrintToString(c.args);
}

// The value is whatever follows "--user-dir=" in the first argument that starts with it. An empty
// value ends the search and gives nullopt, never an empty string, so a caller has a single "not
// given" case. The form with a blank between option and value is not recognised.
TEST(CommandLineTest, UserDirIsTheFirstNonEmptyOptionValue)
{
    struct Case
    {
        Args args;
        std::optional<std::string> dir;
    };
    const Case cases[] = {
        {{"prog"}, std::nullopt},
        {{"prog", "--user-dir=/home/u/x"}, "/home/u/x"},
        {{"prog", "--user-dir="}, std::nullopt},
        // Only the first option counts, even when it is empty.
        {{"prog", "--user-dir=", "--user-dir=/b"}, std::nullopt},
        {{"prog", "--user-dir=a", "--user-dir=b"}, "a"},
        {{"--user-dir=p", "--user-dir=q"}, "p"},
        {{"prog", "--user-dir", "x"}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandLine::userDir(c.args), c.dir) << ::testing::PrintToString(c.args);
}

TEST(CommandLineTest, UsageTextIsExact)
{
    // The program path passed in appears only in the first line. The rest is compared byte for
    // byte, so a change to an option's wording or column spacing has to be made here as well.
    const std::string expected =
        "Usage: ./veskar [options]\n"
        "\n"
        "General options:\n"
        "  --help, -h, /?              Show this help message and exit\n"
        "  --user-dir=<path>           Use <path> for configs/profiles instead of the default user dir\n"
        "  --encrypt <password>        Encrypt assets (requires ENABLE_ENCRYPTION == 1 && ENABLE_ENCRYPTION_BUILDER == 1 build)\n"
        "\n"
        "DAT debugging:\n"
        "  --dump-dat-to-json=<path|ver> Dump the specified Marel DAT file or version as JSON (requires FRAMEWORK_EDITOR build)\n"
        "    --dump-dat-output=<path>    Write JSON to file instead of stdout\n"
        "    --dump-dat-compact          Emit compact (single-line) JSON\n";
    EXPECT_EQ(CommandLine::usageText("./veskar"), expected);
}

TEST(CommandLineTest, StartTimeIsLocalTimeInTheLogFormat)
{
    // The text is in local time, so the zone is pinned before the first conversion; otherwise the
    // expected hours would depend on the machine. The variable stays set for the rest of the
    // process.
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(CommandLine::startTimeText(0), "Jan 01 1970 00:00:00");
    // 1700000000 seconds are 19675 whole days and 80000 seconds, and 80000 seconds are 22 h 13 min
    // 20 s.
    EXPECT_EQ(CommandLine::startTimeText(1700000000), "Nov 14 2023 22:13:20");
    // A time whose year does not fit the calendar cannot be converted.
    EXPECT_EQ(CommandLine::startTimeText(std::numeric_limits<std::time_t>::max()), "unknown");
}

// The first argument is dropped and each of the others is written as a blank plus its text. The
// result therefore starts with a blank unless it is empty, and an empty argument list must be
// accepted too.
TEST(StartupOptionsTest, EachArgumentAfterTheProgramPathFollowsABlank)
{
    EXPECT_EQ(Application::makeStartupOptions({"prog"}), "");
    EXPECT_EQ(Application::makeStartupOptions({}), "");
    EXPECT_EQ(Application::makeStartupOptions({"prog", "--user-dir=x", "-mobile"}), " --user-dir=x -mobile");
    EXPECT_EQ(Application::makeStartupOptions({"prog", ""}), " ");
}

TEST(StartupOptionsTest, LoggedFormMasksTheEncryptionSecret)
{
    struct Case
    {
        Args args;
        std::string logged;
    };
    // The secret is either the rest of the argument after "=" or the whole next argument. The next
    // argument is masked even if it looks like an option: in "--encrypt --encrypt x" the second
    // word becomes *** and x stays readable. With nothing after the option there is nothing to
    // mask, and a longer word such as --encryption is left alone.
    const Case cases[] = {
        {{"prog", "--encrypt", "hunter2"}, " --encrypt ***"},
        {{"prog", "--encrypt=hunter2", "-mobile"}, " --encrypt=*** -mobile"},
        {{"prog", "-mobile", "--encrypt"}, " -mobile --encrypt"},
        {{"prog", "--encrypt", "--encrypt", "x"}, " --encrypt *** x"},
        {{"prog", "--encryption", "x"}, " --encryption x"},
        {{"prog", "--user-dir=x", "-mobile"}, " --user-dir=x -mobile"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Application::makeLoggedStartupOptions(c.args), c.logged) << ::testing::PrintToString(c.args);
}

TEST(StartupOptionsTest, MobileDeviceIsSelectedByTheOptionAnywhere)
{
    // The cases fit a case-sensitive search for "-mobile" anywhere in the text: "--mobile"
    // contains it and so does "-mobilex", but "-mobil" does not.
    const std::pair<const char*, bool> cases[] = {
        {" -mobile", true}, {" --mobile", true}, {" --user-dir=x -mobile", true}, {" -mobilex", true},
        {" -mobil", false}, {"", false},         {" -MOBILE", false},
    };
    for (const auto& [options, mobile] : cases)
        EXPECT_EQ(Application::selectsMobileDevice(options), mobile) << options;
}

TEST(BuildInformationTest, FixedTextsDescribeThisBuild)
{
    const Application& app = g_app;
    EXPECT_EQ(app.getOs(), "linux");
    EXPECT_EQ(app.getVersion(), "4.x");
    EXPECT_EQ(app.getBuildCommit(), "desenv");
    EXPECT_EQ(app.getBuildArch(), "x64");
    EXPECT_EQ(app.getBuildRevision(), "0.000");
    EXPECT_EQ(app.getBuildDate(), __DATE__);
    // Compiler and build type differ between builds, so they are only required to be present.
    EXPECT_FALSE(app.getBuildCompiler().empty());
    EXPECT_FALSE(app.getBuildType().empty());
    EXPECT_FALSE(app.isEncrypted());
}

} // namespace
