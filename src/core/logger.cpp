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
constexpr std::string_view kFrameBreak = "\n\t";
// A script error's head, then its text on the next line (an error that already carries its traceback).
constexpr std::string_view kScriptErrorHead = "LUA ERROR:";
// What a native function's failure starts with, before the error it caught and a traceback.
constexpr std::string_view kNativeFailureHeads[] = {"C++ call failed: ", "C++ std::exception: "};
// Where require's error ends its first line: each reason of its searchers follows on an indented line.
constexpr std::string_view kModuleNotFound = "' not found:";
constexpr std::string_view kModuleNameStart = "module '";

// The message without the one line feed that may end it.
std::string_view withoutFinalLineFeed(std::string_view message)
{
    if (message.ends_with('\n'))
        message.remove_suffix(1);
    return message;
}

// The last traceback header of the text that starts a line and begins before `end`.
size_t lastHeaderBefore(std::string_view text, size_t end)
{
    if (end == 0)
        return std::string_view::npos;
    size_t header = text.rfind(kTracebackHeader, end - 1);
    while (header != std::string_view::npos && header > 0 && text[header - 1] != '\n')
        header = text.rfind(kTracebackHeader, header - 1);
    return header;
}

// A header followed by frames only, each on one line of its own.
bool isWholeTraceback(std::string_view block)
{
    std::string_view frames = block.substr(kTracebackHeader.size());
    for (size_t at = frames.find('\n'); at != std::string_view::npos; at = frames.find('\n', at + 1))
        if (at + 1 >= frames.size() || frames[at + 1] != '\t')
            return false;
    return frames.empty() || frames.starts_with(kFrameBreak);
}

// Splits at every frame break: the first piece, then each indented line with its tab.
void appendIndented(std::vector<std::string>& lines, std::string_view text)
{
    for (size_t at = text.find(kFrameBreak); at != std::string_view::npos; at = text.find(kFrameBreak)) {
        lines.emplace_back(text.substr(0, at));
        text.remove_prefix(at + 1);
    }
    lines.emplace_back(text);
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
    logSafe(level, stdext::escapeControl(withoutFinalLineFeed(message), true));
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
    std::vector<std::string> lines;
    // The heads the script engine writes before the error it reports. A native function's failure
    // holds the error it caught, which may be a script error with its own head.
    std::string line;
    for (;;) {
        for (const std::string_view head : kNativeFailureHeads) {
            if (text.starts_with(head)) {
                line += head;
                text.remove_prefix(head.size());
                break;
            }
        }
        if (!text.starts_with(kScriptErrorHead) || text.size() == kScriptErrorHead.size() ||
            text[kScriptErrorHead.size()] != '\n')
            break;
        line += kScriptErrorHead;
        lines.push_back(std::move(line));
        line.clear();
        text.remove_prefix(kScriptErrorHead.size() + 1);
    }

    // The tracebacks end the text: the last header at a line's start is one, and so is each whole one
    // right before it (the traceback of the error a native function caught, then that of its call).
    std::vector<std::string_view> tracebacks;
    size_t messageEnd = lastHeaderBefore(text, text.size());
    if (messageEnd != std::string_view::npos) {
        tracebacks.push_back(text.substr(messageEnd));
        while (messageEnd > 0) {
            // The line break before the header ends the block before it.
            const size_t header = lastHeaderBefore(text, messageEnd - 1);
            if (header == std::string_view::npos)
                break;
            const std::string_view block = text.substr(header, messageEnd - 1 - header);
            if (!isWholeTraceback(block))
                break;
            tracebacks.push_back(block);
            messageEnd = header;
        }
        std::reverse(tracebacks.begin(), tracebacks.end());
    } else {
        messageEnd = text.size();
    }
    std::string_view message = withoutFinalLineFeed(text.substr(0, messageEnd));

    // The error of require: the reasons of its searchers, each on an indented line.
    const size_t nameStart = message.find(kModuleNameStart);
    const size_t notFound = nameStart == std::string_view::npos ? nameStart : message.find(kModuleNotFound, nameStart);
    if (notFound != std::string_view::npos && message.substr(notFound + kModuleNotFound.size()).starts_with(kFrameBreak)) {
        const size_t firstLineEnd = notFound + kModuleNotFound.size();
        line += message.substr(0, firstLineEnd);
        lines.push_back(std::move(line));
        appendIndented(lines, message.substr(firstLineEnd + 1));
    } else {
        line += message;
        lines.push_back(std::move(line));
    }
    for (const std::string_view traceback : tracebacks)
        appendIndented(lines, traceback);
    return lines;
}

void Logger::logTraced(Fw::LogLevel level, std::string_view head, std::string_view text)
{
    if (level != Fw::LogFatal && isDropped(level))
        return;
    std::vector<std::string> lines = tracedLines(text);
    lines.front().insert(0, head);
    logLines(level, lines);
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

void Logger::logFatal(std::string_view message)
{
    writeFatal(stdext::escapeControl(withoutFinalLineFeed(message), true));
}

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
    writeNow(level, stdext::escapeControl(withoutFinalLineFeed(message), true));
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
            const auto from = traced.front().empty() ? traced.begin() + 1 : traced.begin();
            lines.insert(lines.end(), std::make_move_iterator(from), std::make_move_iterator(traced.end()));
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
