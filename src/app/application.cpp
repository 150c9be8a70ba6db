// The application object: start-up and shut-down order of the process-wide services, the poll, and
// the close, exit and restart requests raised as script events.
#include "app/application.h"

#include <csignal>
#include <locale>
#include <thread>

#include <fmt/format.h>

#include "app/configmanager.h"
#include "core/clock.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "core/threadpool.h"
#include "net/connection.h"
#include "net/proxymanager.h"
#include "platform/crashhandler.h"
#include "platform/platform.h"
#include "resources/modulemanager.h"
#include "resources/resourcemanager.h"
#include "resources/scriptloader.h"
#include "script/luainterface.h"

#ifndef VESKAR_BUILD_TYPE
// Starts the process-wide services in init, drives them from poll and takes them down in deinit
// and then terminate. Stopping is a request: exit sets a flag that the poll loop checks, and close
// asks the scripts first. A signal takes a longer way, as its handler only sets atomics; the next
// poll turns them into a posted event that calls close. deinit must come before terminate, since
// it still calls into the scripts and unloads modules while Lua and the file system are up.
#define VESKAR_BUILD_TYPE "RelWithDebInfo"
#endif

namespace {

constexpr std::string_view kScriptTable = "g_app";
constexpr std::string_view kEncryptOption = "--encrypt";

// Written by the signal handler, so only lock-free atomics.
std::atomic<bool> s_exitSignalSeen{false};
// Cleared by the poll that acts on it, while s_exitSignalSeen stays set for the rest of the
// process.
std::atomic<bool> s_closeRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler may only touch lock-free atomics");

void installSignalHandler(int signal, void (*handler)(int))
{
    struct sigaction action{};
    action.sa_handler = handler;
    // No other signal is blocked while the handler runs, so SIGINT may interrupt the handling of
    // SIGTERM; the atomic exchange in the handler lets just one of them make the request.
    sigemptyset(&action.sa_mask);
    // Interrupted waits resume: the handler only records the request.
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

// Clang defines __GNUC__ too, so it has to be tested first.
std::string compilerName()
{
#if defined(__clang__)
    return fmt::format("Clang {}.{}.{}", __clang_major__, __clang_minor__, __clang_patchlevel__);
#elif defined(__GNUC__)
    return fmt::format("GCC {}.{}.{}", __GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__);
#else
    return "unknown compiler";
#endif
}

} // namespace

Application::~Application() = default;

// ---- Start-up ----

void Application::init(const std::vector<std::string>& args, std::unique_ptr<ApplicationContext> context)
{
    m_context = std::move(context);

    installSignalHandler(SIGTERM, &Application::exitSignalHandler);
    installSignalHandler(SIGINT, &Application::exitSignalHandler);
    m_signalsInstalled = true;

    CrashHandler::install({m_name, getVersion(), getBuildCompiler(), getBuildArch(), getBuildDate(), getBuildType(),
                           getBuildRevision(), getBuildCommit()});

    // Keeps number formatting and parsing through the C++ locale independent of the user's
    // settings, such as a decimal comma.
    std::locale::global(std::locale::classic());

    g_dispatcher.init();
    g_mapDrawDispatcher.init();
    g_renderDispatcher.init();

    // The full text is kept for the program; the log gets the masked form.
    const std::string startupOptions = makeStartupOptions(args);
    if (!startupOptions.empty())
        g_logger.info("Startup options: {}", makeLoggedStartupOptions(args));
    m_startupOptions = startupOptions;
    m_startupArgs = args;
    if (selectsMobileDevice(m_startupOptions))
        g_platform.setDevice({Platform::Mobile, Platform::Android});

    // The per-user directory is named after the names scripts may still change.
    g_resources.setAppNamesProvider([this] {
        return ResourceManager::AppNames{m_organizationName, m_compactName};
    });
    g_modules.setAppNameProvider([this] { return m_name; });

    g_configs.setSettings(std::make_shared<Config>());
    g_configs.loadPublicConfig(ConfigManager::kPublicConfigFile);

    g_lua.init();
    ScriptLoader::install();
    registerLuaFunctions();

    // The relays' own I/O runs on the network thread; game connections reach it through the relay route.
    g_proxy.startNetworkThread();
    RelayRoute::install(&g_proxy);
}

void Application::registerLuaFunctions()
{
    // Without an interface start-up goes on after the error, only with no framework names for
    // scripts.
    if (!s_scriptInterface) {
        g_logger.error("No script interface is linked into this program: scripts see no framework names");
        return;
    }
    s_scriptInterface();
}

// Skips the program path and puts a space before each argument, so "app", "-a", "b" gives " -a b",
// and a start without arguments gives an empty string.
std::string Application::makeStartupOptions(const std::vector<std::string>& args)
{
    std::string options;
    for (size_t i = 1; i < args.size(); ++i)
        options.append(" ").append(args[i]);
    return options;
}

// Hides the value of the encrypt option in both spellings: "--encrypt abc" masks the argument
// after it, "--encrypt=abc" the part after the equals sign. A longer word such as "--encrypted"
// matches neither and is copied whole.
std::string Application::makeLoggedStartupOptions(const std::vector<std::string>& args)
{
    std::string options;
    bool maskNext = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        options.append(" ");
        if (maskNext) {
            options.append(kMaskedValue);
            maskNext = false;
        } else if (arg == kEncryptOption) {
            options.append(arg);
            maskNext = true;
        } else if (arg.starts_with(kEncryptOption) && arg.size() > kEncryptOption.size() &&
                   arg[kEncryptOption.size()] == '=') {
            options.append(kEncryptOption).append("=").append(kMaskedValue);
        } else {
            options.append(arg);
        }
    }
    return options;
}

// A plain substring search over the joined text, so the option also counts inside a longer
// argument.
bool Application::selectsMobileDevice(std::string_view startupOptions)
{
    return startupOptions.find(kMobileOption) != std::string_view::npos;
}

// ---- Running ----

void Application::run()
{
    runPollLoop();
}

void Application::runPollLoop()
{
    m_running.store(true, std::memory_order_release);
    while (!isStopping()) {
        poll();
        // Asked again because the poll itself may have run exit; the pause would only delay the
        // end.
        if (!isStopping())
            std::this_thread::sleep_for(kPollLoopPause);
    }
    m_stopping.store(false, std::memory_order_release);
    m_running.store(false, std::memory_order_release);
}

// The signalled close is posted first, so this same round's dispatcher poll can run it.
// Connections are polled on both sides of the dispatcher, so what events leave for them need not
// wait for the next round.
void Application::poll()
{
    postSignalledClose();
    g_clock.update();
    Connection::poll();
    g_dispatcher.poll();
    Connection::poll();
    g_clock.update();
}

// The script's answer is only passed back; the stop is requested whatever it says.
bool Application::exit()
{
    const bool handled = g_lua.callGlobalField<bool>(kScriptTable, "onExit");
    m_stopping.store(true, std::memory_order_release);
    return handled;
}

void Application::setExitCode(int code)
{
    // A POSIX exit status keeps 8 bits, so 256 would arrive as 0, which means success. A refused
    // code leaves the earlier one in place.
    if (code < 0 || code > 255) {
        g_logger.warning("setExitCode: refused the code {}", code);
        return;
    }
    m_exitCode.store(code, std::memory_order_release);
}

// True from onClose means that the scripts took over the request, and the program keeps running.
bool Application::close()
{
    if (g_lua.callGlobalField<bool>(kScriptTable, "onClose"))
        return true;
    return exit();
}

void Application::restart()
{
    g_lua.callGlobalField<bool>(kScriptTable, "onRestart");
    // The new process gets this run's arguments as its own; the program path is its name, not an
    // argument.
    std::vector<std::string> arguments;
    // The check also covers an empty list, where begin() + 1 would be invalid.
    if (m_startupArgs.size() > 1)
        arguments.assign(m_startupArgs.begin() + 1, m_startupArgs.end());
    if (!g_platform.spawnProcess(g_resources.getExecutablePath().string(), arguments))
        g_logger.error("Unable to restart '{}'", g_resources.getExecutablePath().string());
    exit();
}

// ---- Signals ----

void Application::exitSignalHandler(int signal)
{
    if (signal != SIGINT && signal != SIGTERM)
        return;
    if (g_app.isStopping() || g_app.isTerminated())
        return;
    // Only the first signal gets past here; repeated ones change nothing.
    if (s_exitSignalSeen.exchange(true))
        return;
    s_closeRequested.store(true);
}

bool Application::hasSeenExitSignal()
{
    return s_exitSignalSeen.load();
}

void Application::postSignalledClose()
{
    // Reading and clearing in one step makes one request post one close, even if a signal lands in
    // between.
    if (!s_closeRequested.exchange(false))
        return;
    if (isStopping() || isTerminated())
        return;
    g_dispatcher.post([] { g_app.close(); });
}

// ---- Shut-down ----

void Application::deinit()
{
    // Called while every service is still up, so the script's handler can use them.
    g_lua.callGlobalField(kScriptTable, "onTerminate");

    poll();
    // A second round for what the first one queued. The qualified name runs this class's own poll,
    // not an override.
    Application::poll();

    g_mapDrawDispatcher.shutdown();
    g_dispatcher.shutdown();
    g_renderDispatcher.shutdown();

    g_modules.unloadModules();
    g_modules.clear();

    // Modules are gone by now, so the objects only they held can be released before terminate
    // closes the services.
    g_lua.collectGarbage();
}

void Application::terminate()
{
    // Ends every session and relay, then joins the network thread.
    g_proxy.stopNetworkThread();
    // Removes the route only if it is still the one init installed.
    if (RelayRoute::get() == &g_proxy)
        RelayRoute::install(nullptr);
    Connection::terminate();
    // Every task still queued runs to its end before the workers are joined: first, as queued tasks
    // (screenshots, file loads) still read and write through the file system closed below.
    g_threadPool.terminate();

    g_configs.terminate();
    g_resources.terminate();
    g_lua.terminate();

    // From here the signal handler ignores signals; the default actions are restored just below.
    m_terminated.store(true, std::memory_order_release);

    if (m_signalsInstalled) {
        installSignalHandler(SIGTERM, SIG_DFL);
        installSignalHandler(SIGINT, SIG_DFL);
        m_signalsInstalled = false;
        CrashHandler::uninstall();
    }
}

// ---- Build information ----

std::string Application::getBuildRevision() const
{
    // Always three decimals: 1.5 reads "1.500".
    return fmt::format("{:.3f}", kBuildRevision);
}

std::string Application::getBuildCompiler() const
{
    return compilerName();
}

std::string Application::getBuildDate() const
{
    // The day this source file was compiled, which an incremental build may leave older than the
    // program.
    return __DATE__;
}

std::string Application::getBuildType() const
{
    return VESKAR_BUILD_TYPE;
}
