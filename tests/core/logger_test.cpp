// The logger: output in the console and file patterns, the level filter, history, the script
// callback and its guard, hand-over from other threads, trace texts and the fatal stop.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "core/thread.h"

namespace {

namespace fs = std::filesystem;

struct Received
{
    Fw::LogLevel level;
    std::string message;
    int64_t when;
};

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A logger of its own per test; g_dispatcher is the queue it hands callbacks and other threads'
// messages to, polled here as the logic thread would.
class LoggerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        runFolder(); // before any death test starts its child
        if (g_dispatcher.getQueueCount() == 0)
            g_dispatcher.init();
        ASSERT_FALSE(g_dispatcher.isDisabled());
        logger.setOnLog([this](Fw::LogLevel level, std::string_view message, int64_t when) {
            received.push_back({level, std::string(message), when});
        });
    }

    void TearDown() override
    {
        // Nothing posted for this logger may outlive it.
        logger.setOnLog(nullptr);
        logger.setLuaThreadId(-1);
        g_dispatcher.poll();
        std::error_code ignored;
        fs::remove_all(testFolder(), ignored);
        fs::remove(testFolder().parent_path(), ignored); // only once it is empty
    }

    // A folder of this run's own, so two runs at once never share files. A death test's child is this
    // program started again: it finds the parent's folder through the environment it inherits.
    static fs::path runFolder()
    {
        static const fs::path folder = [] {
            constexpr const char* variable = "VESKAR_LOGGER_TEST_DIR";
            if (const char* inherited = std::getenv(variable))
                return fs::path(inherited);
            std::string pattern = (fs::temp_directory_path() / "veskar-logger-test-XXXXXX").string();
            if (mkdtemp(pattern.data()) == nullptr)
                throw std::runtime_error("mkdtemp failed for " + pattern);
            setenv(variable, pattern.c_str(), 1);
            return fs::path(pattern);
        }();
        return folder;
    }

    // One folder per test within it, named after the test.
    static fs::path testFolder()
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        return runFolder() / (std::string(info->test_suite_name()) + "." + info->name());
    }

    static fs::path tempFile(const std::string& name)
    {
        const fs::path dir = testFolder();
        fs::create_directories(dir);
        const fs::path path = dir / name;
        fs::remove(path);
        return path;
    }

    Logger logger;
    std::vector<Received> received;
};

// "[YYYY-MM-DD HH:MM:SS.mmm] " as both patterns begin.
const std::string kStamp = R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] )";

} // namespace

TEST_F(LoggerTest, ConsoleLineHasTheColouredLevelAndTheTextVerbatim)
{
    testing::internal::CaptureStdout();
    logger.info("braces {} stay");
    logger.warning("careful {}", 7);
    const std::string out = testing::internal::GetCapturedStdout();
    // The level name is wrapped in colour codes even though the output is no terminal.
    const std::string colour = "(\x1b\\[[0-9;]*m)+";
    const std::regex info(kStamp + "\\[" + colour + "info\x1b\\[m\\] braces \\{\\} stay\n");
    const std::regex warning(kStamp + "\\[" + colour + "warning\x1b\\[m\\] careful 7\n");
    EXPECT_TRUE(std::regex_search(out, info)) << out;
    EXPECT_TRUE(std::regex_search(out, warning)) << out;
}

TEST_F(LoggerTest, ControlCharactersOfAMessageNeverReachTheTerminalOrTheFile)
{
    // A text from outside that would move the cursor, recolour the terminal or wipe the line: the
    // logger's own colour codes around the level stay, the message's escapes are shown, not obeyed.
    const fs::path file = tempFile("escaped.log");
    logger.setLogFile(file.string());
    testing::internal::CaptureStdout();
    logger.warning(std::string("red \x1b[31mtext\r\x07 end\nnext\tcolumn"));
    const std::string out = testing::internal::GetCapturedStdout();
    // A tab stays: it cannot start a line.
    const std::string shown = "red \\x1b[31mtext\\r\\x07 end\\nnext\tcolumn";
    const std::string colour = "(\x1b\\[[0-9;]*m)+";
    EXPECT_TRUE(std::regex_search(out, std::regex(kStamp + "\\[" + colour + "warning\x1b\\[m\\] "))) << out;
    EXPECT_NE(out.find(shown), std::string::npos) << out;
    EXPECT_EQ(out.find("\x1b[31m"), std::string::npos) << out;
    const std::string written = readFile(file);
    EXPECT_NE(written.find(shown), std::string::npos) << written;
    EXPECT_EQ(written.find('\x1b'), std::string::npos) << written;
    EXPECT_EQ(logger.getHistory().back().message, shown);
}

// A server's text with a line break and a line of its own made up to look like the logger's: one
// entry, one line on the terminal and in the file, whichever way the message was built.
TEST_F(LoggerTest, TextFromOutsideCannotStartALineOfItsOwn)
{
    const fs::path file = tempFile("forged.log");
    logger.setLogFile(file.string());
    const std::string forged = "Wrong password\n[2026-01-01 00:00:00.000] [error] ERROR: forged\r\nsecond";
    testing::internal::CaptureStdout();
    logger.error("Login failed: {}", forged);
    logger.warning(forged);
    logger.info(forged + "\n");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string shown = "Wrong password\\n[2026-01-01 00:00:00.000] [error] ERROR: forged\\r\\nsecond";
    ASSERT_EQ(logger.getHistory().size(), 3u);
    EXPECT_EQ(logger.getHistory()[0].message, "Login failed: " + shown);
    EXPECT_EQ(logger.getHistory()[1].message, shown);
    EXPECT_EQ(logger.getHistory()[2].message, shown) << "a line feed that ends a message ends its line";
    for (const std::string& written : {out, readFile(file)}) {
        EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 3) << written;
        EXPECT_EQ(written.find("\n[2026-01-01"), std::string::npos) << written;
    }
}

// The program's own layouts keep their lines, and only those: each line is escaped on its own, the
// script engine's breaks (after its error head, before each traceback and frame, before each reason
// of require) are lines, and what a script or server said stays inside its line.
TEST_F(LoggerTest, OnlyLinesTheProgramLaysOutStayLines)
{
    logger.logLines(Fw::LogWarning, {"first: a\nb", "\tindented", "x\x1by"});
    EXPECT_EQ(logger.getHistory().back().message, "first: a\\nb\n\tindented\nx\\x1by");

    struct Case
    {
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"no traceback\nERROR: forged", {"no traceback\nERROR: forged"}},
        {"LUA ERROR: bad\nERROR: forged\nstack traceback:\n\t[C]: in function 'error'\n\tx.lua:1: in main chunk",
         {"LUA ERROR: bad\nERROR: forged", "stack traceback:", "\t[C]: in function 'error'", "\tx.lua:1: in main chunk"}},
        // A header inside the text is not one; the last at a line's start is the traceback's.
        {"said stack traceback:\nstack traceback:\n\tf", {"said stack traceback:", "stack traceback:", "\tf"}},
        // A traceback before the last is one only when it is whole, every frame a line of its own.
        {"own\nstack traceback:\n\tfake\nERROR: forged\nstack traceback:\n\t[C]: ?\nERROR: forged",
         {"own\nstack traceback:\n\tfake\nERROR: forged", "stack traceback:", "\t[C]: ?\nERROR: forged"}},
        {"\nstack traceback:\n\t[C]: ?", {"", "stack traceback:", "\t[C]: ?"}},
        // The error a handler's call reports: its head, then the script's text on a line of its own.
        {"LUA ERROR:\n/init.lua:30: bad\nERROR: forged\nstack traceback:\n\t[C]: in function 'error'",
         {"LUA ERROR:", "/init.lua:30: bad\nERROR: forged", "stack traceback:", "\t[C]: in function 'error'"}},
        // A failed native call: the traceback of the error it caught, then that of the call.
        {"C++ call failed: LUA ERROR: attempt to cast\nstack traceback:\n\t[C]: in function 'f'\n\tx.lua:1: in main "
         "chunk\nstack traceback:\n\t[C]: in function 'f'",
         {"C++ call failed: LUA ERROR: attempt to cast", "stack traceback:", "\t[C]: in function 'f'",
          "\tx.lua:1: in main chunk", "stack traceback:", "\t[C]: in function 'f'"}},
        // One that caught a handler's error: both heads break.
        {"LUA ERROR:\nC++ call failed: LUA ERROR:\nx.lua:1: boom\nstack traceback:\n\tA\nstack traceback:\n\tB",
         {"LUA ERROR:", "C++ call failed: LUA ERROR:", "x.lua:1: boom", "stack traceback:", "\tA", "stack traceback:",
          "\tB"}},
        // The reasons of require, one per indented line.
        {"init.lua:3: module 'x' not found:\n\tno field package.preload['x']\n\tno file './x.lua'\nstack "
         "traceback:\n\t[C]: in function 'require'",
         {"init.lua:3: module 'x' not found:", "\tno field package.preload['x']", "\tno file './x.lua'",
          "stack traceback:", "\t[C]: in function 'require'"}},
        // A head, a frame break or a reason inside what a script said is no layout.
        {"LUA ERROR:\nx.lua:1: said LUA ERROR:\n[forged]\n\tfake frame\nstack traceback:\n\t[C]: ?",
         {"LUA ERROR:", "x.lua:1: said LUA ERROR:\n[forged]\n\tfake frame", "stack traceback:", "\t[C]: ?"}},
        {"x.lua:1: bad\n\tno file 'y'", {"x.lua:1: bad\n\tno file 'y'"}},
        {"LUA ERROR:", {"LUA ERROR:"}},
        {"LUA ERROR:\n", {"LUA ERROR:", ""}},
        {"", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Logger::tracedLines(c.text), c.lines);
    }
    // The head joins the first line and is escaped as a message is.
    logger.logTraced(Fw::LogError, "Unable to load module 'a\nb': ", cases[9].text);
    EXPECT_EQ(logger.getHistory().back().message,
              "Unable to load module 'a\\nb': LUA ERROR:\nx.lua:1: said LUA ERROR:\\n[forged]\\n\tfake "
              "frame\nstack traceback:\n\t[C]: ?");
    logger.logTraced(Fw::LogError, "Server onAccept: ", "plain failure\r\n[forged]");
    EXPECT_EQ(logger.getHistory().back().message, "Server onAccept: plain failure\\r\\n[forged]");

    // A text of 200,000 empty tracebacks is laid out as fast as any: one header line each.
    std::string many = "x";
    for (int i = 0; i < 200000; ++i)
        many += "\nstack traceback:";
    const std::vector<std::string> manyLines = Logger::tracedLines(many);
    ASSERT_EQ(manyLines.size(), 200001u);
    EXPECT_EQ(manyLines.front(), "x");
    EXPECT_EQ(manyLines.back(), "stack traceback:");
}

TEST_F(LoggerTest, FileLinesUseThePlainPatternAndASecondFileTakesOver)
{
    const fs::path first = tempFile("first.log");
    const fs::path second = tempFile("second.log");
    logger.setLogFile(first.string());
    logger.info("into the first");
    logger.error("an error");
    logger.setLogFile(second.string());
    logger.info("into the second");
    logger.warning("flushes"); // warnings and above flush the file

    const std::string firstText = readFile(first);
    EXPECT_TRUE(std::regex_match(firstText, std::regex(kStamp + R"(\[info\] into the first\n)" + kStamp +
                                                      R"(\[error\] an error\n)")))
        << firstText;
    EXPECT_TRUE(std::regex_match(readFile(second), std::regex(kStamp + R"(\[info\] into the second\n)" + kStamp + R"(\[warning\] flushes\n)")))
        << readFile(second);
    // History entries carry no prefix while spdlog is in use.
    ASSERT_FALSE(logger.getHistory().empty());
    EXPECT_EQ(logger.getHistory().back().message, "flushes");
}

TEST_F(LoggerTest, TraceAndDebugAreDroppedWhateverTheLevel)
{
    logger.setLevel(Fw::LogTrace);
    testing::internal::CaptureStdout();
    logger.log(Fw::LogTrace, "t");
    logger.log(Fw::LogDebug, "d");
    logger.debug("d");
    logger.debug("d {}", 1);
    logger.traceDebug("d {}", 2);
    const std::string out = testing::internal::GetCapturedStdout();
    g_dispatcher.poll();
    EXPECT_EQ(out, "");
    EXPECT_TRUE(logger.getHistory().empty());
    EXPECT_TRUE(received.empty());
}

TEST_F(LoggerTest, StoredLevelDropsWhatIsBelowIt)
{
    logger.setLevel(Fw::LogWarning);
    EXPECT_EQ(logger.getLevel(), Fw::LogWarning);
    logger.info("dropped");
    logger.warning("kept warning");
    logger.error("kept error");
    ASSERT_EQ(logger.getHistory().size(), 2u);
    EXPECT_EQ(logger.getHistory()[0].message, "kept warning");
    EXPECT_EQ(logger.getHistory()[0].level, Fw::LogWarning);
    EXPECT_EQ(logger.getHistory()[1].level, Fw::LogError);
}

TEST_F(LoggerTest, HistoryKeepsTheLast1000AndReplaysThemOldestFirst)
{
    logger.setOnLog(nullptr); // no 1001 posted callbacks
    testing::internal::CaptureStdout();
    for (int i = 1; i <= 1001; ++i)
        logger.info(std::to_string(i));
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(logger.getHistory().size(), Logger::kMaxHistory);
    EXPECT_EQ(logger.getHistory().front().message, "2");
    EXPECT_EQ(logger.getHistory().back().message, "1001");

    std::vector<std::string> replayed;
    logger.setOnLog([&](Fw::LogLevel, std::string_view message, int64_t) { replayed.emplace_back(message); });
    logger.fireOldMessages();
    ASSERT_EQ(replayed.size(), Logger::kMaxHistory);
    EXPECT_EQ(replayed.front(), "2");
    EXPECT_EQ(replayed.back(), "1001");
    EXPECT_EQ(logger.getHistory().size(), Logger::kMaxHistory); // nothing removed
}

TEST_F(LoggerTest, CallbackRunsAtTheNextPollNotInsideLog)
{
    const int64_t before = std::time(nullptr);
    logger.warning("later");
    EXPECT_TRUE(received.empty());
    g_dispatcher.poll();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].level, Fw::LogWarning);
    EXPECT_EQ(received[0].message, "later");
    EXPECT_GE(received[0].when, before);
    EXPECT_LE(received[0].when, std::time(nullptr));
}

TEST_F(LoggerTest, CallbackClearedBeforeThePollNeverRuns)
{
    logger.warning("never delivered");
    logger.setOnLog(nullptr);
    g_dispatcher.poll();
    EXPECT_TRUE(received.empty());
}

TEST_F(LoggerTest, CallbackThatLogsIsNotFedItsOwnMessages)
{
    int calls = 0;
    logger.setOnLog([&](Fw::LogLevel, std::string_view message, int64_t) {
        ++calls;
        logger.warning("callback saw: {}", message);
    });
    logger.warning("first");
    for (int poll = 0; poll < 5; ++poll)
        g_dispatcher.poll();
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(logger.getHistory().size(), 2u);
    EXPECT_EQ(logger.getHistory()[1].message, "callback saw: first");

    // Later messages from outside the callback still reach it.
    logger.warning("second");
    g_dispatcher.poll();
    EXPECT_EQ(calls, 2);
}

TEST_F(LoggerTest, ThrowingCallbackIsReportedOnceAndNotFedItsFailure)
{
    int calls = 0;
    logger.setOnLog([&](Fw::LogLevel, std::string_view, int64_t) {
        ++calls;
        throw std::runtime_error("handler broke");
    });
    logger.warning("trigger");
    for (int poll = 0; poll < 5; ++poll)
        g_dispatcher.poll();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(logger.getHistory().back().message, "Log callback failed: handler broke");
}

TEST_F(LoggerTest, ReplayWhoseCallbackLogsEndsAfterTheOldEntries)
{
    logger.setOnLog(nullptr);
    logger.warning("one");
    logger.warning("two");
    int calls = 0;
    logger.setOnLog([&](Fw::LogLevel, std::string_view, int64_t) {
        ++calls;
        logger.warning("logged during replay");
        logger.fireOldMessages(); // a nested replay is refused
    });
    logger.fireOldMessages();
    g_dispatcher.poll();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(logger.getHistory().size(), 4u);
}

TEST_F(LoggerTest, MessagesFromOtherThreadsAreHandledAtTheNextPoll)
{
    logger.setLuaThreadId(stdext::getThreadId());
    std::thread([this] {
        logger.warning("from a worker");
        logger.traceError("traced");
        logger.log(Fw::LogDebug, "dropped before the hand-over");
    }).join();
    EXPECT_TRUE(logger.getHistory().empty());
    g_dispatcher.poll();
    ASSERT_EQ(logger.getHistory().size(), 2u);
    EXPECT_EQ(logger.getHistory()[0].message, "from a worker");
    EXPECT_EQ(logger.getHistory()[1].message, "traced\nat:\n\t[C++]: Logger::traceError");
    g_dispatcher.poll();
    EXPECT_EQ(received.size(), 2u);
}

TEST_F(LoggerTest, LogFuncAppendsTheFunctionNameAndTheScriptTraceback)
{
    logger.logFunc(Fw::LogError, "failed", "void ProtocolGame::parseMessage(const InputMessagePtr&)");
    logger.logFunc(Fw::LogError, "bare", "");
    logger.setTracebackProvider([] { return std::string("\nstack traceback:\n\t[string \"x\"]:1"); });
    logger.logFunc(Fw::LogWarning, "from script", "int lua_call(lua_State*)");
    logger.traceError("formatted {}", 3);

    const auto& history = logger.getHistory();
    ASSERT_EQ(history.size(), 4u);
    EXPECT_EQ(history[0].message, "failed\nat:\n\t[C++]: ProtocolGame::parseMessage");
    EXPECT_EQ(history[1].message, "bare");
    EXPECT_EQ(history[2].message, "from script\nstack traceback:\n\t[string \"x\"]:1\nat:\n\t[C++]: lua_call");
    EXPECT_TRUE(history[3].message.starts_with("formatted 3")) << history[3].message;
    EXPECT_TRUE(history[3].message.ends_with("\nat:\n\t[C++]: Logger::traceError")) << history[3].message;
}

TEST(LoggerFunctionName, ExtractsTheQualifiedName)
{
    EXPECT_EQ(Logger::extractFunctionName("void A::b(int)"), "A::b");
    EXPECT_EQ(Logger::extractFunctionName("static std::string A::B::c() const"), "A::B::c");
    EXPECT_EQ(Logger::extractFunctionName("plain"), "plain");
    EXPECT_EQ(Logger::extractFunctionName(""), "");
}

TEST_F(LoggerTest, UnopenableLogFileReportsBothFailuresAndKeepsLogging)
{
    // Below a regular file, so that neither sink can create the directory.
    const fs::path notADirectory = tempFile("plain-file");
    std::ofstream(notADirectory) << "x";
    const std::string file = (notADirectory / "x.log").string();
    logger.setLogFile(file);
    const auto& history = logger.getHistory();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_TRUE(history[0].message.starts_with("Unable to save log to '" + file + "' using spdlog: ")) << history[0].message;
    EXPECT_EQ(history[1].message, "Unable to save log to '" + file + "'");
    logger.warning("still here");
    EXPECT_EQ(history.back().message, "still here");
}

using LoggerDeathTest = LoggerTest;

TEST_F(LoggerDeathTest, FatalShowsTheMessageAndEndsTheProcessWithMinusOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(logger.fatal("the end"), testing::ExitedWithCode(255), "FATAL ERROR: the end");
    EXPECT_EXIT(
        {
            logger.setFatalErrorDisplay([](std::string_view message) {
                std::fprintf(stderr, "box says <%.*s>\n", static_cast<int>(message.size()), message.data());
            });
            logger.fatal("code {}", 9);
        },
        testing::ExitedWithCode(255), "box says <code 9>");
}

namespace {
// The index of a thread that has ended, to stand for a script thread other than the caller's.
int16_t anotherThreadsId()
{
    int16_t id = -1;
    std::thread([&id] { id = stdext::getThreadId(); }).join();
    return id;
}

struct FatalOffTheScriptThread
{
    const char* what;
    bool dispatcherShutDown;
    std::function<void(Logger&)> logFatal;
};
} // namespace

TEST_F(LoggerDeathTest, FatalOffTheScriptThreadIsWrittenAtOnceAndEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const FatalOffTheScriptThread cases[] = {
        {"while the dispatcher takes posts", false, [](Logger& l) { l.fatal("the end"); }},
        {"once the dispatcher refuses posts", true, [](Logger& l) { l.fatal("the {}", "end"); }},
        {"through logFunc", true, [](Logger& l) { l.logFunc(Fw::LogFatal, "the end", "void Shader::create()"); }},
        {"through log, with a stored level above fatal", true,
         [](Logger& l) {
             l.setLevel(static_cast<Fw::LogLevel>(Fw::LogFatal + 1));
             l.log(Fw::LogFatal, "the end");
         }},
    };
    for (const FatalOffTheScriptThread& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                logger.setLuaThreadId(anotherThreadsId());
                if (c.dispatcherShutDown)
                    g_dispatcher.shutdown();
                c.logFatal(logger);
                std::fprintf(stderr, "the caller went on\n");
                std::_Exit(0);
            },
            testing::ExitedWithCode(255), "FATAL ERROR: the end");
    }
}

namespace {
// Runs while the process ends after a fatal message.
void logWhileExiting()
{
    g_logger.info("after-info");
    g_logger.warning("after-warning");
    const auto& history = g_logger.getHistory();
    std::fprintf(stderr, "last=%s|%s\n", history[history.size() - 2].message.c_str(), history.back().message.c_str());
    g_logger.fatal("again"); // exit is already running: this one ends the process at once
}
} // namespace

TEST_F(LoggerDeathTest, ExitHandlersAfterAFatalOnlyLogWarningsAndAbove)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(logWhileExiting);
            g_logger.fatal("first");
        },
        testing::ExitedWithCode(255), "FATAL ERROR: first\nlast=first\\|after-warning\nFATAL ERROR: again");
}

TEST_F(LoggerDeathTest, WithoutSpdlogMessagesGoToStandardErrorWithPrefixes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // A logger already registered under the name makes setting up spdlog fail.
            spdlog::register_logger(std::make_shared<spdlog::logger>("veskar"));
            logger.warning("careful");
            logger.info("plain");
            const auto& history = logger.getHistory();
            const bool ok = history.size() == 2 && history[0].message == "WARNING: careful" && history[1].message == "plain";
            std::fflush(stderr);
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "WARNING: careful\nplain\n");
}

TEST_F(LoggerDeathTest, WithoutSpdlogTheLogFileIsTheOwnStreamAppended)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path file = tempFile("own.log");
    {
        std::ofstream(file) << "kept\n";
    }
    EXPECT_EXIT(
        {
            spdlog::register_logger(std::make_shared<spdlog::logger>("veskar"));
            logger.setLogFile(file.string());
            logger.error("appended");
            std::_Exit(readFile(file) == "kept\nERROR: appended\n" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
