// The crash report seen from outside: a child process installs the handler, faults, and the parent
// reads what it left in its directory and on its standard error.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/threadpool.h"
#include "platform/crashhandler.h"
#include "platform/tempdir.h"

namespace {

// kHeader spells out how these strings are laid out in the report: compiler and platform are
// joined by " - ", and the last string follows "42" in parentheses. A change to one needs the same
// change in the other.
const CrashReportIdentity kIdentity{
    "Crash Test", "9.8", "g++ 12", "x64", "Jan 01 2026", "RelWithDebInfo", "42", "abc123",
};

// The tests check this as a prefix with rfind(kHeader, 0) == 0, which can only match at position
// 0, so nothing may come before it in a report.
const std::string kHeader = "== application crashed\n"
                            "app name: Crash Test\n"
                            "app version: 9.8\n"
                            "build compiler: g++ 12 - x64\n"
                            "build date: Jan 01 2026\n"
                            "build type: RelWithDebInfo\n"
                            "build revision: 42 (abc123)\n";

// The faults themselves stay out of the sanitizers' sight: the point is what the handler does with
// a real fault, not a sanitizer's report of it.
__attribute__((noinline, no_sanitize("address", "undefined"))) void crashWithNullWrite()
{
    // Volatile on the pointer keeps the compiler from using its known null value, and volatile on
    // the target makes it emit the store.
    volatile int* volatile target = nullptr;
    *target = 1;
}

// On x86 the divide instruction itself traps and the kernel sends SIGFPE with a divide-by-zero
// code, which a plain raise(SIGFPE) lacks. Volatile operands stop the division from being folded
// away.
__attribute__((noinline, no_sanitize("address", "undefined"))) int crashWithDivisionByZero()
{
    volatile int dividend = 7;
    volatile int zero = 0;
    volatile int quotient = dividend / zero;
    return quotient;
}

volatile int g_depth = 0;

// Sets g_depth to its own depth first, so the test reads depth < depth + 1 and holds at each
// level. Reading frame[0] after the inner call keeps that call from becoming a jump that reuses
// the frame. With at least 512 bytes per level, an 8 MiB stack is gone after at most 16384 calls.
__attribute__((noinline, no_sanitize("address", "undefined"))) int overflowTheStack(int depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    g_depth = depth;
    // The volatile limit keeps the compiler from seeing an endless recursion.
    if (depth < g_depth + 1)
        return overflowTheStack(depth + 1) + frame[0];
    return frame[0];
}

// The status is the raw value from waitpid, to be read through WIFSIGNALED and WTERMSIG, not
// compared with an exit code.
struct ChildOutcome
{
    int status = 0;
    std::string stderrText;
};

// Runs `crash` in a child whose current directory is `dir`, with the handler installed unless
// `install` is false.
ChildOutcome runChild(const std::filesystem::path& dir, const std::function<void()>& crash, bool install = true)
{
    // The file lies beside `dir`, not in it. That leaves `dir` empty, so a test can remove it from
    // within the child, and O_TRUNC below gives each run only its own output.
    const std::string errors = (dir.parent_path() / "child-stderr.txt").string();
    const pid_t pid = fork();
    if (pid == 0) {
        // Without a zero limit the kernel could drop a core file into the child's current
        // directory for each expected crash.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The chdir decides where the report lands, since the tests look for it under `dir`. Setup
        // failures leave with _exit(100), which is no signal death and so fails the WIFSIGNALED
        // checks; _exit also skips flushing the stdio buffers copied from the parent, which would
        // print their text twice.
        if (fd < 0 || dup2(fd, STDERR_FILENO) < 0 || chdir(dir.c_str()) != 0)
            _exit(100);
        // A handler that blocks is ended by the alarm, which the test sees as the wrong signal.
        alarm(30);
        if (install)
            CrashHandler::install(kIdentity);
        // A crash function is meant not to return. If one does, the child exits with 0 and the
        // caller sees a normal exit instead of a signal.
        crash();
        _exit(0);
    }
    ChildOutcome outcome;
    // Both the report and the captured output are read only after the child has ended, so neither
    // can be half written.
    waitpid(pid, &outcome.status, 0);
    outcome.stderrText = readRealFile(errors);
    return outcome;
}

// Collects the lines between the first backtrace heading and the next empty line, with their
// indentation kept, because the frame patterns match it. Without the heading the result is empty.
// A heading followed by "    0: a", "    1: b" and an empty line gives two entries.
std::vector<std::string> backtraceLines(const std::string& report)
{
    std::vector<std::string> lines;
    const size_t start = report.find("  backtrace:\n");
    if (start == std::string::npos)
        return lines;
    std::istringstream in(report.substr(start + std::string_view("  backtrace:\n").size()));
    for (std::string line; std::getline(in, line) && !line.empty();)
        lines.push_back(line);
    return lines;
}

class CrashHandlerTest : public ::testing::Test
{
protected:
    std::filesystem::path reportFile() const { return m_dir / CrashHandler::kReportFileName; }

    // Must stay declared before m_dir, whose initializer calls it. As googletest builds a new
    // fixture for each test, no report carries over from one test to another.
    TempDir m_tmp;
    std::filesystem::path m_dir = m_tmp.mkdir("cwd");
};

TEST_F(CrashHandlerTest, NullWriteReportsAccessViolationWithReadableBacktraceAndDiesOfTheSignal)
{
    const ChildOutcome child = runChild(m_dir, crashWithNullWrite);

    // WTERMSIG means something only for a child that died of a signal, so this has to stop the
    // test when it fails.
    ASSERT_TRUE(WIFSIGNALED(child.status)) << "status " << child.status << "\n" << child.stderrText;
    EXPECT_EQ(WTERMSIG(child.status), SIGSEGV);

    const std::string report = readRealFile(reportFile());
    ASSERT_EQ(report.rfind(kHeader, 0), 0u) << report;
    // Only the shape of the date is checked, as the time is not known in advance; "Jan 05 2026
    // 13:04:59" would match.
    EXPECT_TRUE(std::regex_search(report, std::regex("\ncrash date: [A-Z][a-z]{2} [0-9]{2} [0-9]{4} "
                                                     "[0-9]{2}:[0-9]{2}:[0-9]{2}\n")))
        << report;
    EXPECT_NE(report.find("\nexception: Access violation (0xC0000005)\n"), std::string::npos) << report;
    EXPECT_TRUE(std::regex_search(report, std::regex("\nexception address: 0x[0-9A-F]{8,16}\n  backtrace:\n")))
        << report;
    // The closing empty line is what ends the loop in backtraceLines and what separates one
    // appended report from the next.
    EXPECT_TRUE(report.ends_with("]\n\n")) << "the report ends with an empty line:\n" << report;

    const std::vector<std::string> frames = backtraceLines(report);
    ASSERT_FALSE(frames.empty()) << report;
    // The handler's own frames must not be listed ahead of the fault. This also relies on
    // noinline: merged into its caller, the function would have no frame to name.
    EXPECT_NE(frames.front().find("crashWithNullWrite()+0x"), std::string::npos)
        << "frame 0 is the faulting function of this test:\n" << report;
    // A frame with a symbol looks like "    3: module(name+0x1f) [0x00007F0000001234]": lowercase
    // digits in the offset, exactly 16 uppercase ones in the address. The second pattern takes
    // frames for which no symbol was found.
    const std::regex symbolLine(R"(    [0-9]+: .+\(.+\+0x[0-9a-f]+\) \[0x[0-9A-F]{16}\])");
    const std::regex plainLine(R"(    [0-9]+: \S.* \[0x[0-9A-F]{16}\])");
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].rfind("    " + std::to_string(i) + ": ", 0), 0u) << "frames are numbered from 0";
        EXPECT_TRUE(std::regex_match(frames[i], symbolLine) || std::regex_match(frames[i], plainLine)) << frames[i];
    }
    EXPECT_NE(report.find("runChild"), std::string::npos) << "callers are named too:\n" << report;

    const std::string expectedPath = (m_dir / CrashHandler::kReportFileName).string();
    EXPECT_NE(child.stderrText.find("The application has crashed.\n\nA crash report has been written to:\n" +
                                    expectedPath + "\n"),
              std::string::npos)
        << child.stderrText;
    EXPECT_NE(child.stderrText.find("Crash report saved to file " + expectedPath), std::string::npos);
    EXPECT_NE(child.stderrText.find(kHeader), std::string::npos) << "the report is logged as well";
}

TEST_F(CrashHandlerTest, EachFatalSignalIsNamedAndEndsTheProcessWithThatSignal)
{
    struct Case
    {
        const char* what;
        std::function<void()> crash;
        int signal;
        const char* exceptionLine;
    };
    // One signal can lead to different lines. SIGFPE from a real division gives 0xC0000094, while
    // a raised one falls back to the signal number, 0x00000008. SIGSEGV likewise splits into
    // access violation and stack overflow.
    const Case cases[] = {
        {"raised SIGSEGV", [] { raise(SIGSEGV); }, SIGSEGV, "exception: Access violation (0xC0000005)"},
        {"raised SIGBUS", [] { raise(SIGBUS); }, SIGBUS, "exception: In page error (0xC0000006)"},
        {"raised SIGILL", [] { raise(SIGILL); }, SIGILL, "exception: Illegal instruction (0xC000001D)"},
        {"division by zero", [] { crashWithDivisionByZero(); }, SIGFPE,
         "exception: Integer divide by zero (0xC0000094)"},
        {"raised SIGFPE (no fault kind)", [] { raise(SIGFPE); }, SIGFPE, "exception: Unknown exception (0x00000008)"},
        {"abort", [] { std::abort(); }, SIGABRT, "exception: Unknown exception (0x00000006)"},
        {"stack overflow", [] { overflowTheStack(0); }, SIGSEGV, "exception: Stack overflow (0xC00000FD)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reports are appended, so a leftover one would satisfy the header check and could hide a
        // missing new report. Removing a file that does not exist is no error.
        std::filesystem::remove(reportFile());
        const ChildOutcome child = runChild(m_dir, c.crash);
        ASSERT_TRUE(WIFSIGNALED(child.status)) << "status " << child.status << "\n" << child.stderrText;
        EXPECT_EQ(WTERMSIG(child.status), c.signal);
        const std::string report = readRealFile(reportFile());
        EXPECT_EQ(report.rfind(kHeader, 0), 0u) << report;
        EXPECT_NE(report.find(std::string("\n") + c.exceptionLine + "\n"), std::string::npos) << report;
        EXPECT_FALSE(backtraceLines(report).empty()) << report;
    }
}

TEST_F(CrashHandlerTest, TheReportIsReadableByTheUserOnly)
{
    const ChildOutcome child = runChild(m_dir, [] { raise(SIGSEGV); });
    ASSERT_TRUE(WIFSIGNALED(child.status)) << child.stderrText;
    ASSERT_TRUE(std::filesystem::exists(reportFile()));
    // The umask can only take permission bits away, so the file has to be created without group
    // and other access; a 0666 file under umask 022 would show up here as 0644.
    EXPECT_EQ(fileMode(reportFile()), 0600u);
}

TEST_F(CrashHandlerTest, LinksAndFifosUnderTheReportNameAreRefusedAndNoReportIsClaimed)
{
    const std::filesystem::path victim = m_tmp.write("victim.txt", "the user's own file\n");
    // Opening a dangling link with O_CREAT creates the file it points to, so this path must still
    // be absent after the crash.
    const std::filesystem::path notCreated = m_tmp.path() / "created-through-a-link";
    struct Case
    {
        const char* what;
        std::function<void()> prepare;
    };
    // Opening a FIFO for writing waits until there is a reader. A handler stuck there would die of
    // SIGALRM, and the SIGSEGV check below would fail.
    const Case cases[] = {
        {"a link to a file", [&] { std::filesystem::create_symlink(victim, reportFile()); }},
        {"a link to nothing yet", [&] { std::filesystem::create_symlink(notCreated, reportFile()); }},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(reportFile().c_str(), 0600), 0); }},
    };
    const std::string path = reportFile().string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the link itself and not what it points to, so the victim file survives from case
        // to case.
        std::filesystem::remove(reportFile());
        c.prepare();
        const ChildOutcome child = runChild(m_dir, [] { raise(SIGSEGV); });
        ASSERT_TRUE(WIFSIGNALED(child.status)) << child.stderrText;
        EXPECT_EQ(WTERMSIG(child.status), SIGSEGV) << "the handler blocked\n" << child.stderrText;
        EXPECT_EQ(readRealFile(victim), "the user's own file\n");
        EXPECT_FALSE(std::filesystem::exists(notCreated));
        EXPECT_NE(child.stderrText.find("Failed to save crash report to " + path + "\n"), std::string::npos)
            << child.stderrText;
        EXPECT_EQ(child.stderrText.find("A crash report has been written to"), std::string::npos) << child.stderrText;
        EXPECT_NE(child.stderrText.find("The application has crashed.\n\nNo crash report could be written to:\n" +
                                        path + "\n"),
                  std::string::npos)
            << child.stderrText;
    }
}

// An overflowed stack has no room for a signal handler, which therefore needs an alternate stack.
// On Linux that setting belongs to a single thread, so what the main thread has does not help a
// worker.
TEST_F(CrashHandlerTest, StackOverflowOnAPoolWorkerIsReportedLikeOneOnTheMainThread)
{
    // A pool of its own: the forked child has none of the parent's worker threads.
    const ChildOutcome child = runChild(m_dir, [] {
        ThreadPool pool(2);
        // The wait holds the child's main thread until the worker faults; it is not expected to
        // return.
        pool.submit([] { overflowTheStack(0); }).wait();
    });
    ASSERT_TRUE(WIFSIGNALED(child.status)) << "status " << child.status << "\n" << child.stderrText;
    EXPECT_EQ(WTERMSIG(child.status), SIGSEGV);
    const std::string report = readRealFile(reportFile());
    EXPECT_EQ(report.rfind(kHeader, 0), 0u) << report;
    EXPECT_NE(report.find("\nexception: Stack overflow (0xC00000FD)\n"), std::string::npos) << report;
    EXPECT_FALSE(backtraceLines(report).empty()) << report;
    EXPECT_NE(child.stderrText.find("The application has crashed."), std::string::npos) << child.stderrText;
}

TEST_F(CrashHandlerTest, ASecondCrashAppendsItsReportAfterTheFirst)
{
    runChild(m_dir, [] { raise(SIGSEGV); });
    const std::string first = readRealFile(reportFile());
    ASSERT_FALSE(first.empty());

    runChild(m_dir, [] { std::abort(); });
    const std::string both = readRealFile(reportFile());
    // The whole first report must be an unchanged prefix, so what follows it is exactly the second
    // one, and that has to begin with the header at once.
    ASSERT_EQ(both.rfind(first, 0), 0u) << "the earlier report stays in front";
    const std::string second = both.substr(first.size());
    EXPECT_EQ(second.rfind(kHeader, 0), 0u) << second;
    EXPECT_NE(second.find("Unknown exception (0x00000006)"), std::string::npos) << second;
}

TEST_F(CrashHandlerTest, AVanishedCurrentDirectoryWritesNoFileButStillEndsWithTheSignal)
{
    const std::filesystem::path gone = m_tmp.mkdir("gone");
    // The directory is empty, so remove succeeds although it is the child's current directory;
    // from then on the path of the current directory can no longer be looked up.
    const ChildOutcome child = runChild(gone, [gone] {
        std::filesystem::remove(gone);
        raise(SIGSEGV);
    });
    ASSERT_TRUE(WIFSIGNALED(child.status)) << child.stderrText;
    EXPECT_EQ(WTERMSIG(child.status), SIGSEGV);
    EXPECT_NE(child.stderrText.find("Failed to get current directory for crash report"), std::string::npos)
        << child.stderrText;
    // With no directory there is no path to show, so even the notice is left out, unlike the
    // refused links, where it names the path that failed.
    EXPECT_EQ(child.stderrText.find("The application has crashed."), std::string::npos) << child.stderrText;
}

TEST_F(CrashHandlerTest, AfterUninstallNoReportIsWritten)
{
    const ChildOutcome child = runChild(m_dir, [] {
        CrashHandler::install(kIdentity);
        EXPECT_TRUE(CrashHandler::isInstalled());
        CrashHandler::uninstall();
        if (CrashHandler::isInstalled())
            _exit(3);
        raise(SIGSEGV);
    }, false);
    // Whatever handled the signal before (the default action, or a sanitizer) handles it again.
    EXPECT_FALSE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << child.stderrText;
    EXPECT_FALSE(std::filesystem::exists(reportFile()));
}

} // namespace
