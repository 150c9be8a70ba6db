// The real program on a copy of the default work directory, as scripts/run.sh starts it on a virtual
// display: with --exit-after-replay it replays the bundled session and ends by itself when the replay
// does, within a memory budget; its window is named and shows the creatures' names, as another X
// client sees it; with a bundled file broken, or the system's font missing, it says so in one line,
// and a replay that cannot be played ends the program in order with a failure status.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/tempdir.h"
#include "programrun.h"
#include "support/privatexserver.h"
#include "support/x11events.h"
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

// Where the default run draws in its window of 600 x 480: the map's 15 x 11 tiles of 40 pixels
// (less a one-pixel frame) fill the width and are centred in the height, the followed player on the
// middle tile; while the monster speaks it stands one tile east and two south of the player.
constexpr int kTile = 40;
constexpr int kMiddleX = 300;
constexpr int kMiddleY = 240;

// The pixels of a name's black outline in the rows just above a creature's tile; the health bar sits
// below them, against the tile's top.
int nameOutlinePixels(const x11test::X11Client::Capture& shown, int tileX, int tileY)
{
    const int middleX = kMiddleX + tileX * kTile;
    const int top = kMiddleY + tileY * kTile - kTile / 2;
    int count = 0;
    for (int y = top - 14; y < top - 4; ++y)
        for (int x = middleX - kTile / 2; x < middleX + kTile / 2; ++x) {
            const auto rgb = shown.at(x, y);
            if (rgb[0] + rgb[1] + rgb[2] < 100)
                ++count;
        }
    return count;
}

// What the window shows is read from the X server, where another client's window over it would show
// instead: the program runs on a display of the test's own, so tests that run at once on the shared
// display (here a window raised over all of it right before the capture) cannot reach the capture.
TEST_F(DefaultRunTest, TheWindowIsNamedAfterTheClientAndTheCreaturesShowTheirNames)
{
    x11test::PrivateXServer server;
    ASSERT_TRUE(server.display()) << "no X server of the test's own could be started (Xvfb)";
    x11test::X11Client client(*server.display());
    ASSERT_TRUE(client.isOpen()) << "no display";
    x11test::X11Client shared;
    ProgramRun run;
    run.program = VESKAR_BINARY;
    run.args = {std::string(kExitOption)};
    run.workingDir = copyOfData("work");
    run.environment = {"ALSOFT_DRIVERS=null", "DISPLAY=" + *server.display()};
    run.bound = kBound;
    unsigned long window = 0;
    std::string name;
    std::string netName;
    std::vector<unsigned long> icon;
    x11test::X11Client::Capture shown;
    run.actionsAfter = {{"veskar: Rat says", [&](pid_t pid) {
                             for (int i = 0; i < 200 && window == 0; ++i) {
                                 window = client.findTopLevelOfProcess(static_cast<unsigned long>(pid));
                                 if (window == 0)
                                     std::this_thread::sleep_for(std::chrono::milliseconds(5));
                             }
                             if (window == 0)
                                 return;
                             name = client.textProperty(window, "WM_NAME");
                             netName = client.textProperty(window, "_NET_WM_NAME");
                             icon = client.cardinalProperty(window, "_NET_WM_ICON");
                             if (shared.isOpen())
                                 shared.coverScreen();
                             // A few frames after the speech arrived, both creatures standing.
                             std::this_thread::sleep_for(std::chrono::milliseconds(150));
                             shown = client.capture(window);
                         }}};
    const ProgramResult result = run.run();
    const std::string output = result.out + result.err;
    ASSERT_NE(window, 0u) << "the program's window was not found\n" << output;
    EXPECT_EQ(result.exitCode, 0) << output;
    EXPECT_EQ(name, "Veskar - Lanternfall");
    EXPECT_EQ(netName, "Veskar - Lanternfall");
    EXPECT_EQ(icon.size(), 2u + 32u * 32u) << "_NET_WM_ICON: width, height and one value per pixel";
    if (icon.size() >= 2) {
        EXPECT_EQ(std::vector<unsigned long>(icon.begin(), icon.begin() + 2), (std::vector<unsigned long>{32, 32}));
    }
    ASSERT_EQ(shown.width, 600);
    ASSERT_EQ(shown.height, 480);
    EXPECT_GT(nameOutlinePixels(shown, 0, 0), 20) << "no name over the player";
    EXPECT_GT(nameOutlinePixels(shown, 1, 2), 20) << "no name over the monster";
    EXPECT_EQ(nameOutlinePixels(shown, -3, -2), 0) << "bare ground";
}

// Without the system's font the replay still plays to its end; one line says what is missing and
// what the user then does without.
TEST_F(DefaultRunTest, AMissingFontIsOneLineAndTheReplayStillPlays)
{
    const fs::path work = copyOfData("work");
    const fs::path init = work / "init.lua";
    std::string script;
    {
        std::ifstream in(init, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        script = text.str();
    }
    const std::string systemDir = "'/usr/share/fonts/truetype/dejavu'";
    const size_t at = script.find(systemDir);
    ASSERT_NE(at, std::string::npos) << "init.lua names the font folder otherwise";
    script.replace(at, systemDir.size(), "'/nonexistent/fonts'");
    std::ofstream(init, std::ios::binary | std::ios::trunc) << script;

    const ProgramResult result = runOn(work);
    const std::string output = result.out + result.err;
    EXPECT_EQ(result.exitCode, 0) << output;
    EXPECT_EQ(occurrences(output, "DejaVuSans.ttf is missing"), 1u) << output;
    EXPECT_EQ(occurrences(output, "/nonexistent/fonts"), 1u) << "only the one line names the folder\n" << output;
    EXPECT_EQ(errorLines(output), 0u) << output;
    for (const char* line : {"veskar: Rat says: squeak squeak", "veskar: the replay has ended"})
        EXPECT_EQ(occurrences(output, line), 1u) << line << "\n" << output;
}

// A module of the work directory makes its widgets when it loads, before the replay starts: they take
// the widget font config.ini names, so their text shows.
TEST_F(DefaultRunTest, AModulesWidgetsMadeAsItLoadsTakeTheWidgetFont)
{
    const fs::path work = copyOfData("work");
    fs::create_directories(work / "probe");
    std::ofstream(work / "probe/probe.qxmod") << "Module\n  name: probe\n  autoload: true\n  autoload-priority: 500\n"
                                                 "  scripts: [ probe ]\n  @onLoad: probe()\n";
    std::ofstream(work / "probe/probe.lua")
        << "function probe()\n"
           "  local label = g_ui.loadUIFromString('UIWidget\\n  text: hello', g_ui.getRootWidget())\n"
           "  g_logger.info('probe: font [' .. label:getFont() .. '] widget font [' ..\n"
           "                g_gameConfig.getWidgetTextFontName() .. ']')\n"
           "end\n";
    const ProgramResult result = runOn(work);
    const std::string output = result.out + result.err;
    EXPECT_EQ(result.exitCode, 0) << output;
    const size_t at = output.find("probe: font [");
    ASSERT_NE(at, std::string::npos) << output;
    const std::string line = output.substr(at, output.find('\n', at) - at);
    const size_t open = line.find('[') + 1;
    const std::string font = line.substr(open, line.find(']') - open);
    EXPECT_FALSE(font.empty()) << line;
    EXPECT_NE(line.find("widget font [" + font + "]"), std::string::npos) << line;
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
        EXPECT_EQ(result.exitCode, 1) << "a run that could not replay must not read as a success\n" << output;
        EXPECT_EQ(occurrences(output, kCannotReplay), 1u) << output;
        EXPECT_NE(output.find(c.reason), std::string::npos) << output;
        EXPECT_EQ(errorLines(output), c.errors) << "one line and no other error\n" << output;
        EXPECT_EQ(occurrences(output, "veskar: shutting down"), 1u) << output;
    }
}

} // namespace
