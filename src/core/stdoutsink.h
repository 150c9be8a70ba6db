// The console sink of the logger: standard output in colour, until a write to it fails. Standard
// output may be a pipe whose reader has gone (a pager that quit, a launcher that died); from then on
// the lines go to the other sinks only, and nothing is said about it, since there is nowhere to say it.
#pragma once

#include <atomic>
#include <memory>

#include <spdlog/sinks/ansicolor_sink.h>

// Any thread: the wrapped sink serialises its writes, and the gone flag is atomic.
class StdoutSink final : public spdlog::sinks::sink
{
public:
    StdoutSink();

    void log(const spdlog::details::log_msg& message) override;
    void flush() override;
    void set_pattern(const std::string& pattern) override;
    void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override;

    // True once a write to standard output has failed.
    bool isGone() const { return m_gone.load(); }

private:
    void noteFailure();

    std::unique_ptr<spdlog::sinks::ansicolor_stdout_sink_mt> m_console;
    std::atomic<bool> m_gone{false};
};
