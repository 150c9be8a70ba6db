// The crash report: on a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) the handler appends a
// report with the application's identity, the fault and a backtrace to "crashreport.log" in the
// current directory, tells the user on standard error and lets the signal's default action end the
// process.
#pragma once

#include <string>

// Who the report says crashed; the application object fills it when it installs the handler.
struct CrashReportIdentity
{
    std::string name;
    std::string version;
    std::string buildCompiler;
    std::string buildArch;
    std::string buildDate;
    std::string buildType;
    std::string buildRevision;
    std::string buildCommit;
};

// Installed and removed on the main thread (Application::init / Application::terminate). The handler
// itself runs on whichever thread faulted, on that thread's alternate signal stack when it has one;
// it uses only memory prepared by install() and plain system calls as far as practical (symbol names
// are demangled with abi::__cxa_demangle, which may allocate).
class CrashHandler
{
public:
    static constexpr const char* kReportFileName = "crashreport.log";

    // Prepares every buffer the handler needs, gives the calling thread an alternate signal stack
    // (so a stack overflow can still be reported) and installs the handler for the fatal signals.
    // Thread-pool workers started afterwards prepare their own stack first (ThreadPool::
    // setWorkerStart). Calling it again only replaces the identity.
    static void install(const CrashReportIdentity& identity);
    // Restores the default action of the fatal signals and releases the calling thread's stack.
    static void uninstall();
    static bool isInstalled();

    // Gives the calling thread its own alternate signal stack, released when the thread ends.
    // Threads that may overflow their stack call it once when they start.
    static void prepareThread();
};
