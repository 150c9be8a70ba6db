// The one logging service: spdlog console and file output, a history of recent messages for scripts,
// an optional script callback, and the fatal stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace Fw {
// The numbers are spdlog's level numbers as well.
enum LogLevel : uint8_t
{
    LogTrace = 0,
    LogDebug = 1,
    LogInfo = 2,
    LogWarning = 3,
    LogError = 4,
    LogFatal = 5,
};
} // namespace Fw

// One entry of the history: the text exactly as it was written (with the level prefix only when the
// fallback console was used) and the wall-clock second it was handled.
struct LogMessage
{
    Fw::LogLevel level;
    std::string message;
    int64_t when;
};

// Owned by the designated script thread (the logic thread): history, callback, own stream and level are
// touched there only, and messages logged on any other thread are re-posted to g_dispatcher, fatal ones
// excepted (they are written at once where they are logged and end the process). Until a script thread
// is designated, messages are handled at once on the calling thread, one at a time.
class Logger
{
public:
    static constexpr size_t kMaxHistory = 1000;

    using OnLogCallback = std::function<void(Fw::LogLevel level, std::string_view message, int64_t when)>;
    // Supplies the script traceback while a script-called native function runs, empty otherwise.
    using TracebackProvider = std::function<std::string()>;
    // Shows a fatal message to the user and returns once it has been acknowledged.
    using FatalErrorDisplay = std::function<void(std::string_view message)>;

    Logger() = default;
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // A message is one line: it carries names and texts from outside (servers, files, scripts), so
    // every control character of it, line breaks included, is written as a visible escape ("\\n",
    // "\\x1b", ...) and no text can start a line of its own. A tab is kept: it cannot start a line.
    // One line feed that ends the message is dropped instead.
    void log(Fw::LogLevel level, std::string_view message);
    // The one way to write a message on several lines: the program lays it out itself. Each line is
    // escaped as a message is, its tabs kept for indenting, and the lines are one entry.
    void logLines(Fw::LogLevel level, const std::vector<std::string>& lines);
    // A failure reported with the error text the script engine made: the head (the caller's own words,
    // names in them escaped as in a message) and the text laid out by tracedLines, on as many lines.
    void logTraced(Fw::LogLevel level, std::string_view head, std::string_view text);
    // Appends the script traceback (when a script-called native function runs) and the function's
    // name, each on lines of their own.
    void logFunc(Fw::LogLevel level, std::string_view message, std::string_view prettyFunction);

    // The lines of an error text of the script engine, as the engine laid it out; the one place that
    // tells its line breaks from those of the texts it holds. Its own are: the break after "LUA
    // ERROR:" at the text's start (a native function's "C++ call failed: " may stand before it, and
    // the error it caught then follows with a head of its own); the tracebacks that end the text, the
    // last header "stack traceback:" at a line's start and every whole traceback right before it, a
    // header line and one line per frame (a line break followed by a tab); and the reasons of
    // require's "module '...' not found:", each on an indented line. Any other line break stays
    // inside its line, to be escaped there, so a script's or a server's text can at most add to an
    // indented line or follow that head. The first line, which may be empty, is the one a head joins.
    static std::vector<std::string> tracedLines(std::string_view text);

    void debug(std::string_view message) { log(Fw::LogDebug, message); }
    void info(std::string_view message) { log(Fw::LogInfo, message); }
    void warning(std::string_view message) { log(Fw::LogWarning, message); }
    void error(std::string_view message) { log(Fw::LogError, message); }
    // Never returns: the message is written at once on the calling thread, whichever it is, and the
    // process ends with -1. Callers may rely on it, e.g. never going on with a failed GPU object.
    [[noreturn]] void fatal(std::string_view message) { logFatal(message); }

    void traceWarning(std::string_view message) { logFunc(Fw::LogWarning, message, __PRETTY_FUNCTION__); }
    void traceError(std::string_view message) { logFunc(Fw::LogError, message, __PRETTY_FUNCTION__); }

    // Formatted variants: the text is formatted before the level filter runs.
    template<typename... Args>
        requires(sizeof...(Args) > 0)
    void debug(fmt::format_string<Args...> format, Args&&... args)
    {
        log(Fw::LogDebug, fmt::format(format, std::forward<Args>(args)...));
    }
    template<typename... Args>
        requires(sizeof...(Args) > 0)
    void info(fmt::format_string<Args...> format, Args&&... args)
    {
        log(Fw::LogInfo, fmt::format(format, std::forward<Args>(args)...));
    }
    template<typename... Args>
        requires(sizeof...(Args) > 0)
    void warning(fmt::format_string<Args...> format, Args&&... args)
    {
        log(Fw::LogWarning, fmt::format(format, std::forward<Args>(args)...));
    }
    template<typename... Args>
        requires(sizeof...(Args) > 0)
    void error(fmt::format_string<Args...> format, Args&&... args)
    {
        log(Fw::LogError, fmt::format(format, std::forward<Args>(args)...));
    }
    template<typename... Args>
        requires(sizeof...(Args) > 0)
    [[noreturn]] void fatal(fmt::format_string<Args...> format, Args&&... args)
    {
        logFatal(fmt::format(format, std::forward<Args>(args)...));
    }
    template<typename... Args>
        requires(sizeof...(Args) > 0)
    void traceDebug(fmt::format_string<Args...> format, Args&&... args)
    {
        logFunc(Fw::LogDebug, fmt::format(format, std::forward<Args>(args)...), __PRETTY_FUNCTION__);
    }
    template<typename... Args>
        requires(sizeof...(Args) > 0)
    void traceError(fmt::format_string<Args...> format, Args&&... args)
    {
        logFunc(Fw::LogError, fmt::format(format, std::forward<Args>(args)...), __PRETTY_FUNCTION__);
    }

    // Writes a message at once on the calling thread, whichever it is, to spdlog's sinks (console and
    // log file) or the standard-error fallback and the own log file: no hand-over to the script
    // thread, no history, no script callback. For the last words of a process that ends without polling again.
    void logNow(Fw::LogLevel level, std::string_view message);
    // Pushes what the output sinks hold to their files (any thread).
    void flushOutput();

    void setLogFile(std::string_view file);
    void fireOldMessages();
    void setOnLog(const OnLogCallback& onLog);

    // Stored without validation; trace and debug stay dropped whatever is stored.
    void setLevel(Fw::LogLevel level) { m_level.store(level, std::memory_order_relaxed); }
    Fw::LogLevel getLevel() const { return m_level.load(std::memory_order_relaxed); }

    // The logger's copy of the designated script thread's index (stdext::getThreadId); -1 for none.
    void setLuaThreadId(int16_t threadId) { m_luaThreadId.store(threadId, std::memory_order_relaxed); }
    int16_t getLuaThreadId() const { return m_luaThreadId.load(std::memory_order_relaxed); }

    // Seams filled by higher layers at start-up: the script engine and the window.
    void setTracebackProvider(TracebackProvider provider) { m_tracebackProvider = std::move(provider); }
    void setFatalErrorDisplay(FatalErrorDisplay display) { m_fatalErrorDisplay = std::move(display); }

    // Oldest first, at most kMaxHistory entries. Script thread only.
    const std::deque<LogMessage>& getHistory() const { return m_history; }

    // The function name of a compiler-supplied signature: the text before the first "(" with any
    // return type and qualifiers before its last blank removed.
    static std::string_view extractFunctionName(std::string_view prettyFunction);

private:
    bool isDropped(Fw::LogLevel level) const;
    bool isOffScriptThread() const;
    void handle(Fw::LogLevel level, std::string_view message);
    // Writes a text already made safe (escaped, laid out): the level filter, the hand-over and handle.
    void logSafe(Fw::LogLevel level, std::string text);
    // Escapes the message, then writeFatal.
    [[noreturn]] void logFatal(std::string_view message);
    // Off the script thread a fatal is not handed over: that thread may be the one the caller waits
    // for, or the dispatcher may no longer take posts, and the message would be lost with the exit.
    [[noreturn]] void writeFatal(std::string_view safe);
    // logNow for a text already made safe.
    void writeNow(Fw::LogLevel level, std::string_view safe);
    void postToCallback(Fw::LogLevel level, std::string text, int64_t when);
    void runCallback(Fw::LogLevel level, std::string_view text, int64_t when);
    [[noreturn]] void endProcessOnFatal(std::string_view message);

    std::deque<LogMessage> m_history;
    OnLogCallback m_onLog;
    std::ofstream m_outFile;
    // Read by the filter on every thread, so atomic although only the script thread writes it.
    std::atomic<Fw::LogLevel> m_level{Fw::LogDebug};
    std::atomic<int16_t> m_luaThreadId{-1};
    TracebackProvider m_tracebackProvider;
    FatalErrorDisplay m_fatalErrorDisplay;
};

extern Logger g_logger;
