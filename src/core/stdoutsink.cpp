// The console sink that falls silent when standard output has gone.
#include "core/stdoutsink.h"

#include <cstdio>

StdoutSink::StdoutSink()
    : m_console(std::make_unique<spdlog::sinks::ansicolor_stdout_sink_mt>(spdlog::color_mode::always))
{}

void StdoutSink::log(const spdlog::details::log_msg& message)
{
    if (m_gone.load())
        return;
    m_console->log(message);
    noteFailure();
}

void StdoutSink::flush()
{
    if (m_gone.load())
        return;
    m_console->flush();
    noteFailure();
}

void StdoutSink::set_pattern(const std::string& pattern)
{
    m_console->set_pattern(pattern);
}

void StdoutSink::set_formatter(std::unique_ptr<spdlog::formatter> formatter)
{
    m_console->set_formatter(std::move(formatter));
}

void StdoutSink::noteFailure()
{
    // A pipe to standard output is fully buffered: the failure shows at the write that fills the
    // buffer or at a flush, and stays recorded in the stream's error flag.
    if (std::ferror(stdout) != 0)
        m_gone = true;
}
