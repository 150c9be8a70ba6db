// The base of the application object g_app: the program's names and start-up arguments, the fixed order in
// which the process-wide services come up and go down, the per-iteration poll, and the close and
// exit requests that scripts see as events.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/applicationcontext.h"

// init, deinit, terminate and restart run on the main thread before or after the loops; poll, exit
// and close run on the thread that runs scripts while the loops run. The signal handler may run on
// any thread at any moment: it only stores to lock-free atomics, and the next poll turns what it
// stored into a close request.
class Application
{
public:
    // Build information returned to scripts.
    static constexpr std::string_view kOs = "linux";
    static constexpr std::string_view kVersion = "4.x";
    static constexpr std::string_view kBuildCommit = "desenv";
    static constexpr std::string_view kBuildArch = "x64";
    static constexpr double kBuildRevision = 0.0;
    // What the start-up options log shows in place of a secret given on the command line.
    static constexpr std::string_view kMaskedValue = "***";
    // Start-up options that hold kMobileOption select the mobile device.
    static constexpr std::string_view kMobileOption = "-mobile";
    // Pause between two iterations of the plain poll loop (an application without a window).
    static constexpr std::chrono::milliseconds kPollLoopPause{1};

    Application() = default;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    virtual ~Application();

    // Brings the process-wide services up; takes the context (a previous one is deleted).
    virtual void init(const std::vector<std::string>& args, std::unique_ptr<ApplicationContext> context);
    // Raises onTerminate, polls once more, shuts the dispatchers down and unloads the modules.
    virtual void deinit();
    // Takes the services down: connections, the thread pool (after its last task, which may still use
    // the files), settings files, files, the script state, the network thread, signals.
    virtual void terminate();
    // Runs until the application stops; see runPollLoop.
    virtual void run();
    // One non-graphical poll: clock, connections, g_dispatcher.
    virtual void poll();
    // Raises onExit, then stops the loops whatever the handler says; returns the handler's truth.
    virtual bool exit();
    // Raises onClose; a handler returning true cancels (and true is returned), otherwise exit follows
    // and its result is returned.
    virtual bool close();
    // Raises onRestart, starts the executable again with the same arguments, then exits.
    virtual void restart();
    // The status the process ends with once the loops have stopped and the services are down: 0
    // unless a script sets another, so a failure that ends the program in order still tells the shell
    // it failed. A code outside 0 to 255, which the shell would read as another, is refused with a
    // warning and the code stays as it was.
    void setExitCode(int code);
    int getExitCode() const { return m_exitCode.load(std::memory_order_acquire); }

    // Registers the script interface of the framework services that exist so far: the lists of the
    // bindings library, which sits above the application and hands them over with setScriptInterface.
    // A program that links no script interface logs an error and registers nothing.
    void registerLuaFunctions();
    // Called before main in every program that links the bindings library (its hook file).
    static void setScriptInterface(void (*registerInterface)()) { s_scriptInterface = registerInterface; }

    // Views: names reach C interfaces (paths, window titles) that stop at a zero byte.
    void setName(std::string_view name) { m_name = name; }
    void setCompactName(std::string_view compactName) { m_compactName = compactName; }
    void setOrganizationName(std::string_view organizationName) { m_organizationName = organizationName; }

    bool isRunning() const { return m_running.load(std::memory_order_acquire); }
    bool isStopping() const { return m_stopping.load(std::memory_order_acquire); }
    bool isTerminated() const { return m_terminated.load(std::memory_order_acquire); }
    const std::string& getName() const { return m_name; }
    const std::string& getCompactName() const { return m_compactName; }
    const std::string& getOrganizationName() const { return m_organizationName; }
    const std::string& getStartupOptions() const { return m_startupOptions; }
    const std::vector<std::string>& getStartupArgs() const { return m_startupArgs; }
    ApplicationContext* getContext() const { return m_context.get(); }

    std::string getOs() const { return std::string(kOs); }
    std::string getVersion() const { return std::string(kVersion); }
    std::string getBuildCommit() const { return std::string(kBuildCommit); }
    std::string getBuildArch() const { return std::string(kBuildArch); }
    std::string getBuildRevision() const;
    std::string getBuildCompiler() const;
    std::string getBuildDate() const;
    std::string getBuildType() const;
    bool isEncrypted() const { return false; }

    // The start-up options text: each argument after the program path, each preceded by one blank.
    static std::string makeStartupOptions(const std::vector<std::string>& args);
    // The same text as the start-up log shows it: the value given after "--encrypt" (as the next
    // argument or after "=") is masked.
    static std::string makeLoggedStartupOptions(const std::vector<std::string>& args);
    // Whether the start-up options ask for the mobile device (any text holding kMobileOption).
    static bool selectsMobileDevice(std::string_view startupOptions);

    // Installed for SIGINT and SIGTERM. Acts once per process, only while the application is neither
    // stopping nor terminated; it only records the request, which the next poll posts as a close.
    static void exitSignalHandler(int signal);
    // True once a signal was recorded (never reset).
    static bool hasSeenExitSignal();

protected:
    // The loop of an application without a window (tests of the non-graphical services): polls with
    // a short pause until the application stops. The graphical application runs its render and
    // logic loops instead.
    void runPollLoop();
    // Posts the close that a signal asked for, if any (normal code, never the signal handler).
    void postSignalledClose();

    // The loops' flags. Stores release and loads acquire, so that what one loop wrote before it
    // changed a flag is visible to the loop that sees the change.
    void setRunning(bool running) { m_running.store(running, std::memory_order_release); }
    void requestStop() { m_stopping.store(true, std::memory_order_release); }
    void clearStopping() { m_stopping.store(false, std::memory_order_release); }
    void setTerminated(bool terminated) { m_terminated.store(terminated, std::memory_order_release); }

private:
    std::string m_organizationName = "qxbr";
    std::string m_name = "Veskar - Lanternfall";
    std::string m_compactName = "veskar";
    std::string m_startupOptions;
    std::vector<std::string> m_startupArgs;
    // Atomic because the signal handler reads them.
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_stopping{false};
    // Set on the thread that runs scripts, read by main once the loops are over.
    std::atomic<int> m_exitCode{0};
    std::unique_ptr<ApplicationContext> m_context;
    bool m_signalsInstalled = false;
    // Constant-initialised, so the hook may fill it from any static initialiser.
    static inline void (*s_scriptInterface)() = nullptr;
};

// The one application object of the process, g_app, is the graphical application.
#include "app/graphicalapplication.h"
