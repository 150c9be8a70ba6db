// The logger: filter, hand-over to the script thread, spdlog output with a standard-error fallback,
// history, script callback and the fatal stop.
#include "core/logger.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <mutex>

#include <spdlog/sinks/ansicolor_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include "core/eventdispatcher.h"
#include "core/processexit.h"
#include "core/stdoutsink.h"
#include "core/stringutils.h"
#include "core/thread.h"

Logger g_logger;

namespace {

constexpr std::string_view kSpdlogName = "veskar";
// Seen as 255 by the shell.
constexpr int kFatalExitCode = -1;
constexpr std::string_view kConsolePattern = "[%Y-%m-%d %H:%M:%S.%e] [%^%l%$] %v";
constexpr std::string_view kFilePattern = "[%Y-%m-%d %H:%M:%S.%e] [%l] %v";

// Prefixes of the standard-error fallback, by level number.
constexpr std::string_view kFallbackPrefixes[] = {"", "", "", "WARNING: ", "ERROR: ", "FATAL ERROR: "};

// What every Logger shares: one spdlog logger per process and the lock that keeps two threads out of
// the handling while no script thread is designated. Never destroyed, so that destructors of other
// static objects may still log while the process ends.
struct SharedState
{
    std::recursive_mutex mutex;
    std::shared_ptr<spdlog::logger> spdlogger;
    std::shared_ptr<spdlog::sinks::sink> fileSink;
    bool creationTried = false;
    std::atomic<bool> fatal{false};
};

// Set while this thread runs a log callback, so that what the callback logs is not handed back to it.
thread_local bool t_inLogCallback = false;

// Sets t_inLogCallback for one scope, exceptions included.
class CallbackGuard
{
public:
    CallbackGuard() { t_inLogCallback = true; }
    ~CallbackGuard() { t_inLogCallback = false; }
    CallbackGuard(const CallbackGuard&) = delete;
    CallbackGuard& operator=(const CallbackGuard&) = delete;
};

SharedState& shared()
{
    static SharedState* const state = new SharedState;
    return *state;
}

// Created on first use; stays null for good when spdlog cannot be set up.
spdlog::logger* spdlogger()
{
    SharedState& state = shared();
    if (!state.creationTried) {
        state.creationTried = true;
        try {
            auto console = std::make_shared<StdoutSink>();
            console->set_pattern(std::string(kConsolePattern));
            auto logger = std::make_shared<spdlog::logger>(std::string(kSpdlogName), console);
            logger->set_level(spdlog::level::trace);
            logger->flush_on(spdlog::level::warn);
            spdlog::register_logger(logger);
            spdlog::set_default_logger(logger);
            state.spdlogger = std::move(logger);
        } catch (const std::exception&) {
            state.spdlogger.reset();
        }
    }
    return state.spdlogger.get();
}

spdlog::level::level_enum spdlogLevel(Fw::LogLevel level)
{
    return level <= Fw::LogFatal ? static_cast<spdlog::level::level_enum>(level) : spdlog::level::info;
}

std::string_view fallbackPrefix(Fw::LogLevel level)
{
    return level <= Fw::LogFatal ? kFallbackPrefixes[level] : std::string_view();
}

int64_t wallClockSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

constexpr std::string_view kTracebackHeader = "stack traceback:";

// The message without the one line feed that may end it.
std::string_view withoutFinalLineFeed(std::string_view message)
{
    if (message.ends_with('\n'))
        message.remove_suffix(1);
    return message;
}

} // namespace

bool Logger::isDropped(Fw::LogLevel level) const
{
    // Trace and debug are never handled, whatever level is stored. No stored level silences a fatal:
    // its callers count on the process ending.
    const Fw::LogLevel lowest = std::min(getLevel(), Fw::LogFatal);
    return level < Fw::LogInfo || level < lowest || (shared().fatal.load() && level <= Fw::LogInfo);
}

bool Logger::isOffScriptThread() const
{
    const int16_t luaThreadId = getLuaThreadId();
    return luaThreadId >= 0 && stdext::getThreadId() != luaThreadId;
}

void Logger::log(Fw::LogLevel level, std::string_view message)
{
    // Nothing to escape for a message the filter drops.
    if (level != Fw::LogFatal && isDropped(level))
        return;
    logSafe(level, stdext::escapeControl(withoutFinalLineFeed(message)));
}

void Logger::logLines(Fw::LogLevel level, const std::vector<std::string>& lines)
{
    if (level != Fw::LogFatal && isDropped(level))
        return;
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += stdext::escapeControl(lines[i], true);
    }
    logSafe(level, std::move(text));
}

std::vector<std::string> Logger::tracedLines(std::string_view text)
{
    // Only a header at the start of a line counts.
    size_t header = text.rfind(kTracebackHeader);
    while (header != std::string_view::npos && header > 0 && text[header - 1] != '\n')
        header = text.rfind(kTracebackHeader, header - 1);
    if (header == std::string_view::npos)
        return {std::string(text)};

    std::vector<std::string> lines;
    const std::string_view before = withoutFinalLineFeed(text.substr(0, header));
    if (!before.empty())
        lines.emplace_back(before);
    std::string_view rest = text.substr(header);
    for (size_t frame = rest.find("\n\t"); frame != std::string_view::npos; frame = rest.find("\n\t")) {
        lines.emplace_back(rest.substr(0, frame));
        rest.remove_prefix(frame + 1);
    }
    lines.emplace_back(rest);
    return lines;
}

void Logger::logSafe(Fw::LogLevel level, std::string text)
{
    if (level == Fw::LogFatal)
        writeFatal(text);
    if (isDropped(level))
        return;
    if (isOffScriptThread()) {
        g_dispatcher.post([this, level, text = std::move(text)] { logSafe(level, text); });
        return;
    }
    const std::lock_guard lock(shared().mutex);
    handle(level, text);
}

void Logger::logFatal(std::string_view message) { writeFatal(stdext::escapeControl(withoutFinalLineFeed(message))); }

void Logger::writeFatal(std::string_view message)
{
    if (isOffScriptThread()) {
        // The history and the script callback belong to the script thread, which will not poll them
        // again: the process ends here.
        writeNow(Fw::LogFatal, message);
    } else {
        const std::lock_guard lock(shared().mutex);
        handle(Fw::LogFatal, message);
    }
    // The lock is released first: exit handlers may wait for threads that are about to log.
    endProcessOnFatal(message);
}

void Logger::handle(Fw::LogLevel level, std::string_view message)
{
    // The message is safe here: escaped by log, logLines or logNow, so no control character of a
    // text from outside reaches a terminal or the files, and line breaks are only those laid out.
    spdlog::logger* const logger = spdlogger();
    std::string text;
    if (logger) {
        text = message;
        logger->log(spdlogLevel(level), "{}", message);
        if (level >= Fw::LogError)
            logger->flush();
    } else {
        text = fallbackPrefix(level);
        text += message;
        std::cerr << text << std::endl;
    }

    if (m_outFile.is_open() && m_outFile.good()) {
        m_outFile << text << '\n';
        m_outFile.flush();
    }

    const int64_t when = wallClockSeconds();
    m_history.push_back({level, text, when});
    if (m_history.size() > kMaxHistory)
        m_history.pop_front();

    // What the callback logs itself is not handed back to it, or a callback that logs would feed
    // itself one message per poll for ever.
    if (m_onLog && !t_inLogCallback)
        postToCallback(level, std::move(text), when);
}

void Logger::postToCallback(Fw::LogLevel level, std::string text, int64_t when)
{
    g_dispatcher.post([this, level, text = std::move(text), when] { runCallback(level, text, when); });
}

void Logger::runCallback(Fw::LogLevel level, std::string_view text, int64_t when)
{
    OnLogCallback onLog;
    {
        const std::lock_guard lock(shared().mutex);
        if (!m_onLog || t_inLogCallback)
            return;
        // A copy, so that a callback which replaces or clears itself does not destroy what is running.
        onLog = m_onLog;
    }
    const CallbackGuard guard;
    try {
        onLog(level, text, when);
    } catch (const std::exception& e) {
        // Logged while still guarded: a failing callback must not be handed its own failure.
        error("Log callback failed: {}", e.what());
    }
    // Anything else is not ours (a script engine's unwinding) and goes on to its owner.
}

void Logger::endProcessOnFatal(std::string_view message)
{
    if (m_fatalErrorDisplay)
        m_fatalErrorDisplay(message);
    else
        std::cerr << fallbackPrefix(Fw::LogFatal) << message << std::endl;
    // A fatal message from an exit handler: exit is already running and must not be entered twice.
    if (shared().fatal.exchange(true))
        std::_Exit(kFatalExitCode);
    // The logic thread is a pool task: exit handlers started from it would wait for it to end.
    stdext::exitProcess(kFatalExitCode);
}

void Logger::logNow(Fw::LogLevel level, std::string_view message)
{
    writeNow(level, stdext::escapeControl(withoutFinalLineFeed(message)));
}

void Logger::writeNow(Fw::LogLevel level, std::string_view message)
{
    if (isDropped(level))
        return;
    SharedState& state = shared();
    spdlog::logger* logger = nullptr;
    {
        // The thread holding the lock may be one that waits for this thread and never releases it;
        // without the lock the logger is only read, and the first message of the run made it.
        const std::unique_lock lock(state.mutex, std::try_to_lock);
        logger = lock.owns_lock() ? spdlogger() : state.spdlogger.get();
        if (lock.owns_lock() && m_outFile.is_open() && m_outFile.good()) {
            // Written only while no other thread can be writing the same stream.
            m_outFile << (logger ? std::string_view() : fallbackPrefix(level)) << message << '\n';
            m_outFile.flush();
        }
    }
    if (logger) {
        logger->log(spdlogLevel(level), "{}", message);
        logger->flush();
        return;
    }
    std::cerr << fallbackPrefix(level) << message << std::endl;
}

void Logger::flushOutput()
{
    // The sinks serialise their own writes; the logger is never destroyed.
    if (const std::shared_ptr<spdlog::logger>& logger = shared().spdlogger)
        logger->flush();
    std::cerr.flush();
}

std::string_view Logger::extractFunctionName(std::string_view prettyFunction)
{
    std::string_view name = prettyFunction.substr(0, prettyFunction.find('('));
    const size_t blank = name.rfind(' ');
    if (blank != std::string_view::npos)
        name.remove_prefix(blank + 1);
    return name;
}

void Logger::logFunc(Fw::LogLevel level, std::string_view message, std::string_view prettyFunction)
{
    // Nothing to build for a message the filter drops (every trace debug message).
    if (isDropped(level))
        return;
    const bool offScriptThread = isOffScriptThread();
    if (offScriptThread && level != Fw::LogFatal) {
        g_dispatcher.post([this, level, text = std::string(message), function = std::string(prettyFunction)] {
            logFunc(level, text, function);
        });
        return;
    }

    const std::string_view name = extractFunctionName(prettyFunction);
    if (name.empty()) {
        log(level, message);
        return;
    }
    std::vector<std::string> lines{std::string(message)};
    // The script state may be read on its own thread only.
    if (m_tracebackProvider && !offScriptThread) {
        const std::string traceback = m_tracebackProvider();
        if (!traceback.empty()) {
            // The provider's traceback starts on a line of its own; its header and frames follow.
            std::vector<std::string> traced = tracedLines(traceback);
            lines.insert(lines.end(), std::make_move_iterator(traced.begin()), std::make_move_iterator(traced.end()));
        }
    }
    lines.emplace_back("at:");
    lines.push_back("\t[C++]: " + std::string(name));
    logLines(level, lines);
}

void Logger::setLogFile(std::string_view file)
{
    if (isOffScriptThread()) {
        g_dispatcher.post([this, name = std::string(file)] { setLogFile(name); });
        return;
    }

    const std::lock_guard lock(shared().mutex);
    // File names stay UTF-8: that is what the file system takes here.
    const std::string fileName(file);
    SharedState& state = shared();
    if (spdlog::logger* const logger = spdlogger()) {
        try {
            auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(fileName, true);
            sink->set_pattern(std::string(kFilePattern));
            std::vector<spdlog::sink_ptr>& sinks = logger->sinks();
            if (state.fileSink)
                std::erase(sinks, state.fileSink);
            state.fileSink = sink;
            sinks.push_back(std::move(sink));
            logger->flush();
            return;
        } catch (const spdlog::spdlog_ex& e) {
            error("Unable to save log to '{}' using spdlog: {}", file, e.what());
        }
    }

    if (m_outFile.is_open())
        m_outFile.close();
    m_outFile.clear();
    m_outFile.open(fileName, std::ios::out | std::ios::app);
    if (!m_outFile.is_open() || !m_outFile.good())
        error("Unable to save log to '{}'", file);
    else
        m_outFile.flush();
}

void Logger::setOnLog(const OnLogCallback& onLog)
{
    const std::lock_guard lock(shared().mutex);
    m_onLog = onLog;
}

void Logger::fireOldMessages()
{
    std::deque<LogMessage> history;
    OnLogCallback onLog;
    {
        const std::lock_guard lock(shared().mutex);
        // A callback that replays the history from inside itself would never end.
        if (!m_onLog || t_inLogCallback)
            return;
        // Snapshots: what the callback logs is appended to the history while it is being replayed.
        history = m_history;
        onLog = m_onLog;
    }
    const CallbackGuard guard;
    for (const LogMessage& entry : history)
        onLog(entry.level, entry.message, entry.when);
}
