// The real program must always end: fatal messages and script exits on the logic thread, a lost X
// connection, closed standard descriptors and start-up files that are not regular files. And the
// live-reload title as another X client sees it on the real window.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tempdir.h"
#include "programrun.h"
#include "support/privatexserver.h"
#include "support/x11events.h"
#include "testpaths.h"

namespace fs = std::filesystem;

namespace {

// Well above what any of these runs needs; a program that hangs is killed there and fails.
constexpr std::chrono::seconds kBound{30};

// Counts matches that do not overlap, because each search starts behind the last match: "aa"
// occurs twice in "aaaa", not three times. The part must not be empty, or the search would never
// move on.
size_t occurrences(const std::string& text, std::string_view part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class ProgramEndTest : public ::testing::Test
{
protected:
    fs::path workWith(const std::string& name, const std::string& initScript)
    {
        const fs::path work = m_tmp.mkdir(name);
        m_tmp.write(name + "/init.lua", initScript);
        return work;
    }

    // Returned by value, so a test can add arguments, environment, descriptors or actions to its
    // own run. The bound set here is what turns a hang into killedAtBound.
    ProgramRun runner(const fs::path& work) const
    {
        ProgramRun run;
        run.program = VESKAR_BINARY;
        run.workingDir = work;
        run.bound = kBound;
        return run;
    }

    TempDir m_tmp;
};

TEST_F(ProgramEndTest, FatalsAndScriptExitsOnTheLogicThreadEndTheProcess)
{
    struct Case
    {
        const char* name;
        // Runs in the first g_app.onFps handler, on the logic thread while both loops run.
        std::string handler;
        int exitCode;
        std::string logged;
    };
    // Lua's os.exit uses a number as the status, treats a missing argument as success, 0, and
    // false as failure, 1. An empty last field means that no further text is looked for.
    const Case cases[] = {
        {"g_logger.fatal", "g_logger.fatal('fatal from onFps')", 255, "fatal from onFps"},
        {"a module that is not there", "g_modules.ensureModuleLoaded('ghost')", 255, "Unable to load 'ghost' module"},
        {"os.exit with a code", "os.exit(5)", 5, ""},
        {"os.exit without a code", "os.exit()", 0, ""},
        {"os.exit(false)", "os.exit(false)", 1, ""},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler is spliced between two raw strings, right after the info line, so every case
        // logs first and then ends the process from the same place.
        const fs::path work = workWith("work" + std::to_string(index++), R"(
            g_app.onFps = function()
                g_logger.info("logged before the end")
                )" + c.handler + R"(
            end
        )");
        const ProgramResult result = runner(work).run();
        EXPECT_FALSE(result.killedAtBound) << "the program hung\n" << result.out << result.err;
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
        EXPECT_NE(result.out.find("logged before the end"), std::string::npos)
            << "what was logged before the end must reach the output\n" << result.out;
        if (!c.logged.empty()) {
            EXPECT_NE((result.out + result.err).find(c.logged), std::string::npos) << result.out << result.err;
        }
    }
}

TEST_F(ProgramEndTest, ScriptExitDuringStartUpEndsWithItsCode)
{
    // Here the process is ended from init.lua itself, before any onFps handler could run; the test
    // above makes the same call from the running loops.
    const fs::path work = workWith("work", "g_logger.info('init ran') os.exit(7)");
    const ProgramResult result = runner(work).run();
    EXPECT_FALSE(result.killedAtBound) << result.out << result.err;
    EXPECT_EQ(result.exitCode, 7) << result.out << result.err;
    EXPECT_NE(result.out.find("init ran"), std::string::npos) << result.out;
}

// g_app.exit ends the program in order (onTerminate runs, the services go down) with the status a
// script set before, or 0; a status the shell would read as another is refused.
TEST_F(ProgramEndTest, AScriptSetExitCodeEndsTheOrderlyExitWithIt)
{
    struct Case
    {
        const char* name;
        // Runs in the first g_app.onFps handler, on the logic thread while both loops run.
        std::string handler;
        int exitCode;
        std::string warned;
    };
    // A refused code leaves the earlier one in force: 2 followed by 256 ends with 2, and -1 with
    // nothing set ends with 0. The system passes on only the low eight bits of a status, so 256
    // would arrive as 0 and -1 as 255.
    const Case cases[] = {
        {"no code set", "g_app.exit()", 0, ""},
        {"a code set", "g_app.setExitCode(3) g_app.exit()", 3, ""},
        {"set back to 0", "g_app.setExitCode(3) g_app.setExitCode(0) g_app.exit()", 0, ""},
        {"too large", "g_app.setExitCode(2) g_app.setExitCode(256) g_app.exit()", 2, "setExitCode: refused the code 256"},
        {"negative", "g_app.setExitCode(-1) g_app.exit()", 0, "setExitCode: refused the code -1"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path work = workWith("work" + std::to_string(index++), R"(
            g_app.onTerminate = function() g_logger.info("terminated in order") end
            g_app.onFps = function()
                )" + c.handler + R"(
            end
        )");
        const ProgramResult result = runner(work).run();
        EXPECT_FALSE(result.killedAtBound) << "the program hung\n" << result.out << result.err;
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
        EXPECT_EQ(occurrences(result.out, "terminated in order"), 1u) << result.out;
        // The words common to the warnings are counted in every case, so a valid code that is
        // refused fails here too, not just a warning that stays away.
        EXPECT_EQ(occurrences(result.out + result.err, "refused the code"), c.warned.empty() ? 0u : 1u)
            << result.out << result.err;
        if (!c.warned.empty()) {
            EXPECT_NE((result.out + result.err).find(c.warned), std::string::npos) << result.out << result.err;
        }
    }
}

TEST_F(ProgramEndTest, ClosedStandardDescriptorsDoNotCaptureTheDisplayConnection)
{
    // A new descriptor gets the lowest free number. With standard output closed, the next socket
    // opened can become descriptor 1, and log lines would then go into the X connection. Each
    // descriptor is closed alone, then all three together.
    const std::vector<std::vector<int>> cases = {{STDOUT_FILENO}, {STDERR_FILENO}, {STDIN_FILENO},
                                                 {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}};
    int index = 0;
    for (const std::vector<int>& closed : cases) {
        const std::string name = "work" + std::to_string(index++);
        SCOPED_TRACE(name);
        // Logs on every path while the window and both loops run, then leaves a mark and exits.
        const fs::path work = workWith(name, R"(
            g_logger.info("init ran")
            g_app.onFps = function()
                g_logger.warning("a second passed")
                local mark = io.open("ran", "w")
                mark:write("ok")
                mark:close()
                g_app.exit()
            end
        )");
        ProgramRun run = runner(work);
        run.closedDescriptors = closed;
        const ProgramResult result = run.run();
        EXPECT_FALSE(result.killedAtBound) << "the program hung\n" << result.out << result.err;
        EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
        // The file serves as proof that the loops ran, because with standard output or standard
        // error closed the captured text may be missing.
        EXPECT_EQ(readRealFile(work / "ran"), "ok") << result.out << result.err;
    }
}

TEST_F(ProgramEndTest, AStandardOutputWhoseReaderHasGoneLosesNeitherTheRunNorTheSettings)
{
    // Far more than a pipe's buffer, logged before and after standard output is found gone, then a
    // setting changed and a line from the running loops.
    const fs::path work = workWith("work", R"(
        g_logger.setLogFile("client.log")
        assert(g_resources.setupUserWriteDir("veskar"))
        g_resources.addSearchPath(g_resources.getWriteDir(), true)
        local settings = assert(g_configs.loadSettings("settings.qxml"))
        for i = 1, 2000 do g_logger.info("line " .. i .. " " .. string.rep("x", 60)) end
        settings:setValue("survived", "yes")
        g_app.onFps = function()
            g_logger.warning("a second passed")
            g_app.exit()
        end
    )");
    const fs::path user = m_tmp.mkdir("user");
    // The file starts with "no", so a "yes" after the run can only come from the script's change.
    // The script never asks for a save, which means the change has to be written on the way out.
    m_tmp.write("user/settings.qxml", "survived: no\n");
    ProgramRun run = runner(work);
    run.args = {"--user-dir=" + user.string()};
    // Writing to a pipe that has no reader raises SIGPIPE, which ends a process by default, or
    // fails with EPIPE if the signal is ignored. The check of exited below tells the two outcomes
    // apart.
    run.readerGoneDescriptors = {STDOUT_FILENO};
    const ProgramResult result = run.run();
    EXPECT_TRUE(result.exited) << "ended by a signal\n" << result.err;
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(readRealFile(user / "settings.qxml").find("survived: yes"), std::string::npos)
        << readRealFile(user / "settings.qxml");
    const std::string log = readRealFile(work / "client.log");
    EXPECT_NE(log.find("line 2000 "), std::string::npos);
    EXPECT_NE(log.find("a second passed"), std::string::npos) << "the log file went on";
    EXPECT_EQ(result.err.find("LOG ERROR"), std::string::npos) << result.err;
}

TEST_F(ProgramEndTest, StartUpAndSettingsFilesThatAreFifosDoNotBlock)
{
    const fs::path work = workWith("work", R"(
        g_logger.info("settings load gives " .. tostring(g_configs.load("prefs.qxml")))
        g_logger.info("settings file gives " .. tostring(g_configs.loadSettings("settings.qxml")))
        g_app.exit()
    )");
    // Opening a FIFO for reading normally waits until another process opens it for writing, and
    // none does here, so a plain blocking open would hang until the bound. The script names only
    // two of them; config.ini is read without its asking.
    for (const char* fifo : {"config.ini", "prefs.qxml", "settings.qxml"})
        ASSERT_EQ(mkfifo((work / fifo).c_str(), 0600), 0) << fifo;

    const ProgramResult result = runner(work).run();
    EXPECT_FALSE(result.killedAtBound) << "a reader blocked on a FIFO\n" << result.out << result.err;
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("Failed to parse public config 'config.ini': "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("settings load gives nil"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("settings file gives nil"), std::string::npos) << result.out;
    EXPECT_EQ(occurrences(result.out, "Unable to parse configuration file '"), 2u) << result.out;
}

// ---- The X connection ----

constexpr std::string_view kConnectionLost = "Lost the connection to the X server";

// Logs once when both loops run; the test then takes the connection away.
constexpr const char* kRunningScript = R"(
    g_app.onFps = function()
        if not reported then
            reported = true
            g_logger.warning("loops are running")
        end
    end
)";

TEST_F(ProgramEndTest, KilledByAnotherClientEndsWithOneLogLine)
{
    x11test::X11Client client;
    ASSERT_TRUE(client.isOpen()) << "no display";
    const fs::path work = workWith("work", kRunningScript);
    ProgramRun run = runner(work);
    bool killed = false;
    // The action runs while run.run() is still going on and is handed the program's process id. An
    // ASSERT in here would leave only the lambda, so the outcome is carried out in killed and
    // checked after the run.
    run.actionsAfter = {{"loops are running", [&](pid_t pid) {
                             unsigned long window = 0;
                             // The search is repeated because the window may not be found at the
                             // first try. The assignment inside the comparison keeps the id that
                             // ended the wait.
                             eventually([&] {
                                 return (window = client.findTopLevelOfProcess(static_cast<unsigned long>(pid))) != 0;
                             });
                             if (window == 0) {
                                 // Left running, the program would only end at the bound and read as a hang.
                                 kill(pid, SIGKILL);
                                 return;
                             }
                             // XKillClient makes the server close the connection of the client
                             // that owns the window; the process itself gets no signal. Xlib
                             // queues requests, so the sync is needed to get this one sent.
                             XKillClient(client.display(), window);
                             client.sync();
                             killed = true;
                         }}};
    const ProgramResult result = run.run();
    // Checked first: if no window was found, the process died of SIGKILL, and the checks below
    // would say nothing about a lost connection.
    ASSERT_TRUE(killed) << "the program's window was not found\n" << result.out << result.err;
    EXPECT_FALSE(result.killedAtBound) << "the program hung\n" << result.out << result.err;
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_EQ(occurrences(result.out + result.err, kConnectionLost), 1u) << result.out << result.err;
}

TEST_F(ProgramEndTest, AServerThatGoesAwayEndsTheProgramWithOneLogLine)
{
    // The test needs a server of its own, since stopping a shared display would cut off every
    // other client on it.
    x11test::PrivateXServer server("640x480x24");
    if (!server.display())
        GTEST_SKIP() << "no private X server could be started";
    const fs::path work = workWith("work", kRunningScript);
    ProgramRun run = runner(work);
    run.environment = {"DISPLAY=" + *server.display()};
    run.actionsAfter = {{"loops are running", [&](pid_t) { server.stop(); }}};
    const ProgramResult result = run.run();
    EXPECT_NE(result.out.find("loops are running"), std::string::npos) << result.out << result.err;
    EXPECT_FALSE(result.killedAtBound) << "the program hung\n" << result.out << result.err;
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_EQ(occurrences(result.out + result.err, kConnectionLost), 1u) << result.out << result.err;
}

TEST_F(ProgramEndTest, LiveReloadShowsInTheTitleOfTheRealWindow)
{
    x11test::X11Client client;
    ASSERT_TRUE(client.isOpen()) << "no display";
    const std::string title = "Title Probe (LIVE RELOAD ENABLED)";
    // The second enableAutoReload must not add the suffix again: the title read back below has to
    // equal the text with a single "(LIVE RELOAD ENABLED)".
    const fs::path work = workWith("work", R"(
        g_app.setName("Title Probe")
        g_modules.enableAutoReload()
        g_modules.enableAutoReload()
        g_app.onFps = function()
            if not reported then
                reported = true
                g_logger.warning("title asked")
            end
        end
    )");
    ProgramRun run = runner(work);
    unsigned long window = 0;
    std::string netTitle;
    run.actionsAfter = {{"title asked", [&](pid_t pid) {
                             eventually([&] { return (window = client.findTopLevel(title)) != 0; });
                             if (window != 0) {
                                 // Confirms that the window with this title belongs to the process
                                 // just started and not to another client of the same display.
                                 EXPECT_EQ(client.cardinalProperty(window, "_NET_WM_PID"),
                                           std::vector<unsigned long>{static_cast<unsigned long>(pid)});
                                 netTitle = client.textProperty(window, "_NET_WM_NAME");
                             }
                             // Sent whether or not a window was found, because the script never
                             // exits by itself and the run would last until the bound. The signal
                             // is expected to lead to an orderly end, hence the exit code 0 below.
                             kill(pid, SIGTERM);
                         }}};
    const ProgramResult result = run.run();
    EXPECT_NE(window, 0u) << "no window is titled '" << title << "'\n" << result.out << result.err;
    EXPECT_EQ(netTitle, title);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
}

} // namespace
