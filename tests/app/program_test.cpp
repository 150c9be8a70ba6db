// The real program started on work directories made by each test: start-up, work-directory search,
// init.lua, modules, exit paths, signals, the help text and the executable hand-over.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/commandline.h"
#include "app/executablecleanup.h"
#include "platform/tempdir.h"
#include "programrun.h"
#include "testpaths.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNoWorkDir = "Unable to find work directory, the application cannot be initialized.";

// Whether `part` appears in `text`, and where.
size_t positionOf(const std::string& text, std::string_view part)
{
    return text.find(part);
}

// Each part is searched for only behind the end of the one before, so the parts must follow one
// another without overlapping, while other text may lie between them. In "a b a" the parts "b",
// "a" are found at 2 and 4 and give true; "b", "b" gives false. An empty list gives true.
bool appearsInOrder(const std::string& text, const std::vector<std::string_view>& parts)
{
    size_t from = 0;
    for (const std::string_view part : parts) {
        const size_t at = text.find(part, from);
        if (at == std::string::npos)
            return false;
        from = at + part.size();
    }
    return true;
}

void makeExecutable(const fs::path& file)
{
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                    fs::perm_options::replace);
}

// GoogleTest builds a new object of this class for each test, and with it a TempDir, which is why
// many tests can use the name "work". A test that loops over cases must still pick separate
// directories or clear what the previous case left.
class ProgramTest : public ::testing::Test
{
protected:
    // The program in a directory of its own, so that the directories searched beside the executable
    // are the test's too. A hard link where possible (same file system), a copy otherwise.
    fs::path installProgram(std::string_view dir)
    {
        const fs::path target = m_tmp.mkdir(dir) / "veskar";
        std::error_code ec;
        // With the error_code overload a failure lands in ec instead of being thrown, so the copy
        // below can take over. A hard link shares its inode with the built binary, so changing the
        // time, permissions or content of the result may change that binary too.
        fs::create_hard_link(VESKAR_BINARY, target, ec);
        if (ec)
            fs::copy_file(VESKAR_BINARY, target, fs::copy_options::overwrite_existing);
        return target;
    }

    ProgramResult runIn(const fs::path& cwd, std::vector<std::string> args = {},
                        const fs::path& program = VESKAR_BINARY)
    {
        ProgramRun run;
        run.program = program;
        run.args = std::move(args);
        run.workingDir = cwd;
        return run.run();
    }

    TempDir m_tmp;
};

TEST_F(ProgramTest, StartsRunsInitScriptAndExitsOnScriptRequest)
{
    const fs::path work = m_tmp.mkdir("work");
    // The handlers have to be set before g_app.exit() is called. The order checked below shows
    // that an exit asked for from init.lua still passes through both events.
    m_tmp.write("work/init.lua", R"(
        g_app.onExit = function() g_logger.info("event onExit") end
        g_app.onTerminate = function() g_logger.info("event onTerminate") end
        g_logger.info("init ran as " .. g_app.getCompactName() .. " on " .. g_app.getOs())
        g_app.exit()
    )");

    const ProgramResult result = runIn(work);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(appearsInOrder(result.out, {"Application started at ", "init ran as veskar on linux", "event onExit",
                                            "event onTerminate"}))
        << result.out;
    EXPECT_EQ(result.out.find("Startup options"), std::string::npos) << "no options, no options line";
}

TEST_F(ProgramTest, FindsTheWorkDirectoryByCandidateOrder)
{
    // Each case places init.lua in some of the candidates; the first candidate in the search order
    // that holds one wins: current directory, executable's directory, game_data below it, its
    // parent, share/veskar beside it.
    struct Case
    {
        const char* name;
        std::vector<std::string> places;
        std::string expected;
    };
    // Each case names the expected winner first, leaves out the candidates ahead of it and, except
    // in the last case, adds some that come behind it. In "its parent", for instance, root and
    // root/share/veskar hold a script but cwd, root/bin and game_data do not, so root must win.
    const Case cases[] = {
        {"current directory first", {"cwd", "root/bin", "root/bin/game_data"}, "cwd"},
        {"executable directory", {"root/bin", "root/bin/game_data", "root"}, "root/bin"},
        {"game_data below it", {"root/bin/game_data", "root"}, "root/bin/game_data"},
        {"its parent", {"root", "root/share/veskar"}, "root"},
        {"share beside it", {"root/share/veskar"}, "root/share/veskar"},
    };
    int index = 0;
    for (const Case& c : cases) {
        // A tree for each case, such as case0/root/bin and case0/cwd, keeps a script written for
        // an earlier case out of the search. The cwd directory is made even when the case puts
        // nothing in it, so the search has to move past it.
        const std::string base = "case" + std::to_string(index++) + "/";
        const fs::path program = installProgram(base + "root/bin");
        const fs::path cwd = m_tmp.mkdir(base + "cwd");
        for (const std::string& place : c.places)
            m_tmp.write(base + place + "/init.lua", "g_logger.info('work dir is " + place + "') g_app.exit()");

        const ProgramResult result = runIn(cwd, {}, program);
        EXPECT_EQ(result.exitCode, 0) << c.name << "\n" << result.out << result.err;
        // The newline is part of the searched text: without it "work dir is root" would also match
        // inside "work dir is root/bin", and a wrong winner would pass.
        EXPECT_NE(positionOf(result.out, "work dir is " + c.expected + "\n"), std::string::npos) << c.name;
        EXPECT_EQ(positionOf(result.out, "work dir is " + c.expected + "\n"), result.out.rfind("work dir is "))
            << c.name << ": more than one init.lua ran";
    }
}

TEST_F(ProgramTest, WithoutWorkDirectoryEndsWithFatalMessage)
{
    // Nothing under "alone" holds an init.lua and neither does the current directory, so every
    // candidate fails. The built binary is not run from its own path here, because the test has no
    // control over what lies around it.
    const fs::path program = installProgram("alone/bin");
    const fs::path cwd = m_tmp.mkdir("empty");
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"--help"}}) {
        const ProgramResult result = runIn(cwd, args, program);
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.exitCode, 255) << (args.empty() ? "no arguments" : args[0]);
        EXPECT_NE((result.out + result.err).find(kNoWorkDir), std::string::npos) << result.out << result.err;
        EXPECT_EQ(result.out.find("Usage: "), std::string::npos) << "help answered before the work directory";
    }
}

TEST_F(ProgramTest, HelpOptionsPrintUsageOnlyAndExitZero)
{
    const fs::path work = m_tmp.mkdir("work");
    // The script must exist although it must not run: without it the search for a work directory
    // would end the program with the fatal message before any help is printed.
    m_tmp.write("work/init.lua", "g_logger.info('init ran') g_app.exit()");
    const std::string usage = CommandLine::usageText(VESKAR_BINARY);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"-h"}, {"/?"}, {"--user-dir=x", "-h", "--other"}}) {
        const ProgramResult result = runIn(work, args);
        EXPECT_EQ(result.exitCode, 0) << args[0];
        // This has to be an ASSERT: with a shorter output the unsigned subtraction below would
        // wrap round to a huge offset and substr would throw. With 120 characters of output and
        // 100 of usage text, substr(20) gives the last 100.
        ASSERT_GE(result.out.size(), usage.size()) << result.out;
        EXPECT_EQ(result.out.substr(result.out.size() - usage.size()), usage) << "the usage text ends the output";
        EXPECT_EQ(result.out.find("init ran"), std::string::npos) << "init.lua ran after the help";
    }
}

TEST_F(ProgramTest, FailingInitScriptIsFatal)
{
    const fs::path work = m_tmp.mkdir("work");
    m_tmp.write("work/init.lua", "this is not lua");
    const ProgramResult result = runIn(work);
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_NE((result.out + result.err).find("Unable to run script init.lua!"), std::string::npos)
        << result.out << result.err;
}

TEST_F(ProgramTest, AutoLoadsModulesByPriorityAndUnloadsThemAtShutdown)
{
    const fs::path work = m_tmp.mkdir("work");
    // For "early" this writes work/early/early.qxmod and work/early/early.lua. The script sets the
    // global early_value and @onLoad logs it, so "loaded early early-script" appears only if the
    // script ran before the handler; otherwise the line would end in nil.
    const auto module = [&](const std::string& name, bool autoload, int priority) {
        m_tmp.write("work/" + name + "/" + name + ".qxmod",
                    "Module\n  name: " + name + "\n  autoload: " + (autoload ? "true" : "false") +
                        "\n  autoload-priority: " + std::to_string(priority) + "\n  scripts: [ " + name +
                        " ]\n  @onLoad: g_logger.info('loaded " + name + " ' .. tostring(" + name +
                        "_value))\n  @onUnload: g_logger.info('unloaded " + name + "')\n");
        m_tmp.write("work/" + name + "/" + name + ".lua", name + "_value = '" + name + "-script'");
    };
    // "late" is written first but has the higher number, so the expected order does not simply
    // follow creation. "manual" has the lowest number, so only its autoload flag keeps it out; the
    // 9999 passed below lies above all three priorities.
    module("late", true, 200);
    module("early", true, 100);
    module("manual", false, 1);
    m_tmp.write("work/init.lua", R"(
        g_modules.discoverModules()
        g_modules.autoLoadModules(9999)
        g_logger.info("modules done")
        g_app.exit()
    )");

    const ProgramResult result = runIn(work);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    // Lower numbers load first, 100 before 200, and unloading goes the other way round. The script
    // never unloads anything itself, so the last two lines must come from the shutdown that
    // g_app.exit() starts.
    EXPECT_TRUE(appearsInOrder(result.out, {"loaded early early-script", "loaded late late-script", "modules done",
                                            "unloaded late", "unloaded early"}))
        << result.out;
    EXPECT_EQ(result.out.find("loaded manual"), std::string::npos);
}

TEST_F(ProgramTest, SettingsFilesLoadFromTheWorkDirectory)
{
    const fs::path work = m_tmp.mkdir("work");
    m_tmp.write("work/prefs.qxml", "volume: 7\nnames: [ ann, bob ]\n");
    // Loading the same name twice must give an equal object, a missing file must give nil without
    // ending the script, and once unload has answered true, get must give nil for that name.
    m_tmp.write("work/init.lua", R"(
        local prefs = g_configs.load("prefs.qxml")
        local names = prefs:getList("names")
        g_logger.info("volume " .. prefs:getValue("volume") .. " names " .. table.concat(names, "+"))
        g_logger.info("same object " .. tostring(g_configs.load("prefs.qxml") == prefs))
        g_logger.info("missing gives " .. tostring(g_configs.load("absent.qxml")))
        local settings = g_configs.getSettings()
        settings:setValue("key", "value")
        g_logger.info("settings hold " .. settings:getValue("key"))
        g_logger.info("unloaded " .. tostring(g_configs.unload("prefs.qxml")) .. " " .. tostring(g_configs.get("prefs.qxml")))
        g_app.exit()
    )");

    const ProgramResult result = runIn(work);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(appearsInOrder(result.out, {"volume 7 names ann+bob", "same object true", "missing gives nil",
                                            "settings hold value", "unloaded true nil"}))
        << result.out;
}

TEST_F(ProgramTest, TerminationSignalsCloseThroughTheScriptEvents)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        // The signal number keeps the two runs apart: on Linux SIGINT gives work2 and SIGTERM
        // gives work15.
        const fs::path work = m_tmp.mkdir("work" + std::to_string(signal));
        // The script never calls g_app.exit(), so the orderly end has to come from the signal. The
        // ready line is logged last, when the handlers are in place.
        m_tmp.write("work" + std::to_string(signal) + "/init.lua", R"(
            g_app.onClose = function() g_logger.info("event onClose") end
            g_app.onExit = function() g_logger.info("event onExit") end
            g_app.onTerminate = function() g_logger.info("event onTerminate") end
            g_logger.warning("ready for the signal")
        )");
        ProgramRun run;
        run.program = VESKAR_BINARY;
        run.workingDir = work;
        // The signal is tied to this text and not to a delay, since one that arrived before the
        // handlers were set would end the run without the expected events.
        run.signalsAfter = {{"ready for the signal", signal}};
        const ProgramResult result = run.run();
        // This tells a normal process exit from death by the signal itself, which is the default
        // effect of both SIGINT and SIGTERM.
        EXPECT_TRUE(result.exited) << strsignal(signal);
        EXPECT_EQ(result.exitCode, 0) << strsignal(signal) << "\n" << result.out << result.err;
        EXPECT_TRUE(appearsInOrder(result.out, {"event onClose", "event onExit", "event onTerminate"}))
            << strsignal(signal) << "\n" << result.out;
    }
}

TEST_F(ProgramTest, StartupOptionsAreLoggedWithTheEncryptionSecretMasked)
{
    const fs::path work = m_tmp.mkdir("work");
    m_tmp.write("work/init.lua", "g_logger.info('options [' .. g_app.getStartupOptions() .. ']') g_app.exit()");
    const ProgramResult result = runIn(work, {"--encrypt", "hunter2", "-mobile"});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    // The option text puts a space before each argument, hence the two spaces after the colon.
    EXPECT_NE(result.out.find("Startup options:  --encrypt *** -mobile"), std::string::npos) << result.out;
    // The search includes the "Startup options:" prefix because the script's own line holds the
    // raw value as well; a search for the value alone would find it there.
    EXPECT_EQ(result.out.find("Startup options:  --encrypt hunter2"), std::string::npos) << result.out;
    // Scripts still see the arguments as given.
    EXPECT_NE(result.out.find("options [ --encrypt hunter2 -mobile]"), std::string::npos) << result.out;
}

TEST_F(ProgramTest, ScriptsSeeTheStartupOptionsAndTheDeviceTheySelect)
{
    struct Case
    {
        std::vector<std::string> args;
        const char* expected;
    };
    const Case cases[] = {
        {{}, "options [] device 1 2"},
        {{"-mobile"}, "options [ -mobile] device 2 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The directory is named after the number of arguments, giving work-0 and work-1. Two
        // cases with the same count would share one directory.
        const fs::path work = m_tmp.mkdir("work-" + std::to_string(c.args.size()));
        m_tmp.write(work.filename().string() + "/init.lua",
                    "local d = g_platform.getDevice() "
                    "g_logger.info('options [' .. g_app.getStartupOptions() .. '] device ' .. d.type .. ' ' .. d.os) "
                    "g_app.exit()");
        const ProgramResult result = runIn(work, c.args);
        EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
        EXPECT_NE(result.out.find(c.expected), std::string::npos) << result.out;
    }
}

TEST_F(ProgramTest, RestartStartsTheProgramAgainWithTheSameArguments)
{
    const fs::path work = m_tmp.mkdir("work");
    // The first run restarts; the second finds the marker the first left and reports its options.
    m_tmp.write("work/init.lua", R"(
        local marker = io.open("restarted", "r")
        if marker then
            marker:close()
            local out = io.open("second-run.part", "w")
            out:write("options [" .. g_app.getStartupOptions() .. "]")
            out:close()
            os.rename("second-run.part", "second-run")
            g_app.exit()
        else
            io.open("restarted", "w"):close()
            g_app.onRestart = function() g_logger.info("event onRestart") end
            g_app.onExit = function() g_logger.info("event onExit") end
            g_app.restart()
        end
    )");
    const ProgramResult result = runIn(work, {"--flag", "two words"});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(appearsInOrder(result.out, {"event onRestart", "event onExit"})) << result.out;
    // The second run is followed through the file it leaves, by polling. Its script writes
    // second-run.part and renames it after closing, so second-run appears only with its full
    // content. The ASSERT keeps the read below from running on a missing file.
    ASSERT_TRUE(eventually([&] { return fs::exists(work / "second-run"); })) << "the program was not started again";
    EXPECT_EQ(readRealFile(work / "second-run"), "options [ --flag two words]");
}

TEST_F(ProgramTest, ARestartHandlerAnsweringTrueDoesNotStopTheRestart)
{
    const fs::path work = m_tmp.mkdir("work");
    // The script differs from the one in the previous test mainly in that onRestart returns true.
    // Only the existence of second-run is checked here, so it is created directly, without a
    // rename.
    m_tmp.write("work/init.lua", R"(
        local marker = io.open("restarted", "r")
        if marker then
            marker:close()
            io.open("second-run", "w"):close()
            g_app.exit()
        else
            io.open("restarted", "w"):close()
            g_app.onRestart = function() g_logger.info("event onRestart") return true end
            g_app.onExit = function() g_logger.info("event onExit") end
            g_app.restart()
        end
    )");
    const ProgramResult result = runIn(work, {});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(appearsInOrder(result.out, {"event onRestart", "event onExit"})) << result.out;
    EXPECT_TRUE(eventually([&] { return fs::exists(work / "second-run"); })) << "the program was not started again";
}

// ---- Hand-over to an updated executable ----

class HandOverTest : public ProgramTest
{
protected:
    // Puts a newer executable beside the program and creates the user directory that is to hold
    // the hash record. No record is written here, so each test decides what the program finds
    // there.
    void SetUp() override
    {
        m_program = installProgram("bin");
        m_userDir = m_tmp.mkdir("user");
        m_work = m_tmp.mkdir("work");
        m_tmp.write("work/init.lua", "g_logger.info('old copy ran init') g_app.exit()");
        // The updated copy: records the arguments it was started with.
        m_update = m_tmp.write("bin/veskar-1700000000",
                               "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args.part\"\n"
                               "mv \"$0.args.part\" \"$0.args\"\n");
        makeExecutable(m_update);
        // One hour is added so that the copy counts as newer however quickly the two files were
        // made. The time is changed on the copy because m_program may share its inode with the
        // built binary, and it is set after the write, which would reset it.
        const auto later = fs::last_write_time(m_program) + std::chrono::hours(1);
        fs::last_write_time(m_update, later);
    }

    // The line is the hash, two spaces and the file name, the layout that sha256sum prints. The
    // name argument lets a test record a file other than m_update.
    void recordUpdate(const std::string& hash, const std::string& name = "veskar-1700000000")
    {
        m_tmp.write("user/" + std::string(ExecutableCleanup::kHashRecordFile), hash + "  " + name + "\n");
    }

    fs::path m_program;
    fs::path m_userDir;
    fs::path m_work;
    fs::path m_update;
};

TEST_F(HandOverTest, RecordedNewerCopyIsStartedWithTheSameArguments)
{
    recordUpdate(ExecutableCleanup::fileSha256(m_update));
    const std::string userDirOption = "--user-dir=" + m_userDir.string();
    const ProgramResult result = runIn(m_work, {userDirOption, "--help"}, m_program);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(result.out.find("old copy ran init"), std::string::npos);
    EXPECT_EQ(result.out.find("Usage: "), std::string::npos) << "the old copy answered instead of handing over";

    // The script names its output after $0, its own path, and moves it into place when done, so
    // the file is complete as soon as it exists.
    const fs::path argsFile = m_update.string() + ".args";
    ASSERT_TRUE(eventually([&] { return fs::exists(argsFile); })) << "the newer copy was not started";
    // Each argument has its own line, so two arguments merged into one, or one split in two, would
    // show up here.
    EXPECT_EQ(readRealFile(argsFile), userDirOption + "\n--help\n");
    EXPECT_TRUE(fs::exists(m_program)) << "the running executable was deleted";
}

TEST_F(HandOverTest, UnrecordedOrMismatchingCopyIsNeitherStartedNorTrusted)
{
    const std::string userDirOption = "--user-dir=" + m_userDir.string();
    struct Case
    {
        const char* name;
        std::string record;
    };
    // An empty record means that no file is written at all. The last case has the right hash but
    // ties it to veskar-other, so comparing hashes without the name would let the copy start.
    const Case cases[] = {
        {"no record", ""},
        {"another file's hash", std::string(64, 'a')},
        {"right hash under another name", ExecutableCleanup::fileSha256(m_update) + "  veskar-other"},
    };
    for (const Case& c : cases) {
        // Takes away the record of the previous case. On the first pass there is none, and
        // fs::remove then just returns false.
        fs::remove(m_userDir / ExecutableCleanup::kHashRecordFile);
        if (!c.record.empty())
            m_tmp.write("user/" + std::string(ExecutableCleanup::kHashRecordFile), c.record + "\n");
        const ProgramResult result = runIn(m_work, {userDirOption}, m_program);
        EXPECT_EQ(result.exitCode, 0) << c.name << "\n" << result.out << result.err;
        EXPECT_NE(result.out.find("old copy ran init"), std::string::npos) << c.name;
        EXPECT_NE(result.out.find("Not starting newer executable"), std::string::npos) << c.name << result.out;
        EXPECT_TRUE(fs::exists(m_update)) << c.name;
    }
}

TEST_F(HandOverTest, OlderCopiesAreRemovedButNothingElse)
{
    fs::remove(m_update);
    const auto earlier = fs::last_write_time(m_program) - std::chrono::hours(1);
    // This is the one entry expected to go: a regular executable file, an hour older than the
    // program and recorded below with its hash. The others made here each differ from it in some
    // respect, and none of them gets a record.
    const auto oldCopy = m_tmp.write("bin/veskar-1600000000", "#!/bin/sh\n");
    makeExecutable(oldCopy);
    // Writing the file stamps it with the current time, so the older time has to be set
    // afterwards.
    fs::last_write_time(oldCopy, earlier);
    const auto notExecutable = m_tmp.write("bin/veskar-data", "data");
    fs::last_write_time(notExecutable, earlier);
    const auto otherExtension = m_tmp.write("bin/veskar-1.sh", "#!/bin/sh\n");
    makeExecutable(otherExtension);
    fs::last_write_time(otherExtension, earlier);
    const fs::path directory = m_tmp.mkdir("bin/veskar-dir");
    const fs::path link = m_tmp.path() / "bin" / "veskar-link";
    fs::create_symlink(oldCopy, link);
    // Named like a copy, but not one the updater wrote.
    const auto helper = m_tmp.write("bin/veskar-helper", "#!/bin/sh\necho helper\n");
    makeExecutable(helper);
    fs::last_write_time(helper, earlier);
    recordUpdate(ExecutableCleanup::fileSha256(oldCopy), "veskar-1600000000");

    const ProgramResult result = runIn(m_work, {"--user-dir=" + m_userDir.string()}, m_program);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("old copy ran init"), std::string::npos);
    EXPECT_FALSE(fs::exists(oldCopy)) << "an older copy was kept";
    EXPECT_NE(result.out.find("Removed superseded executable '" + oldCopy.string() + "'"), std::string::npos)
        << result.out;
    EXPECT_TRUE(fs::exists(helper)) << "a file the updater did not write was deleted";
    EXPECT_TRUE(fs::exists(m_program));
    EXPECT_TRUE(fs::exists(notExecutable)) << "a file without execute permission was deleted";
    EXPECT_TRUE(fs::exists(otherExtension)) << "a file of another extension was deleted";
    EXPECT_TRUE(fs::is_directory(directory)) << "a directory was deleted";
    // The link points to oldCopy, which is gone by now, so fs::exists would follow it and answer
    // false. is_symlink looks at the link itself.
    EXPECT_TRUE(fs::is_symlink(link)) << "a link was deleted";
}

} // namespace
