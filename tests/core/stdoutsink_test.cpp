// The console sink on a standard output whose reader has gone: it falls silent at the failed write
// and stays so, while one with a reader gets every line.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "core/stdoutsink.h"

namespace {

// Standard output on a pipe for one scope, SIGPIPE ignored as the program has it; both put back after.
class StdoutOnPipe
{
public:
    explicit StdoutOnPipe(bool readerGone)
    {
        struct sigaction ignore{};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &m_previousAction);
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        reopen(readerGone);
    }
    ~StdoutOnPipe()
    {
        std::fflush(stdout);
        std::clearerr(stdout);
        dup2(m_saved, STDOUT_FILENO);
        close(m_saved);
        if (m_reader >= 0)
            close(m_reader);
        sigaction(SIGPIPE, &m_previousAction, nullptr);
    }

    // A fresh pipe in place of the current one.
    void reopen(bool readerGone)
    {
        std::fflush(stdout);
        std::clearerr(stdout);
        if (m_reader >= 0)
            close(m_reader);
        int ends[2];
        ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
        dup2(ends[1], STDOUT_FILENO);
        close(ends[1]);
        m_reader = ends[0];
        if (readerGone) {
            close(m_reader);
            m_reader = -1;
        }
    }

    // What reached the reader so far.
    std::string received()
    {
        std::fflush(stdout);
        std::string text;
        char buffer[4096];
        for (ssize_t got; m_reader >= 0 && (got = read(m_reader, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(got));
        return text;
    }

private:
    struct sigaction m_previousAction{};
    int m_saved = -1;
    int m_reader = -1;
};

void logLine(StdoutSink& sink, const char* text)
{
    sink.log(spdlog::details::log_msg("test", spdlog::level::info, text));
    sink.flush();
}

TEST(StdoutSink, WithAReaderEveryLineArrives)
{
    StdoutOnPipe out(false);
    StdoutSink sink;
    sink.set_pattern("%v");
    logLine(sink, "one");
    logLine(sink, "two");
    EXPECT_FALSE(sink.isGone());
    EXPECT_EQ(out.received(), "one\ntwo\n");
}

TEST(StdoutSink, AGoneReaderSilencesItForGood)
{
    StdoutOnPipe out(true);
    StdoutSink sink;
    sink.set_pattern("%v");
    logLine(sink, "into the void");
    EXPECT_TRUE(sink.isGone()) << "the failed write went unnoticed";

    // Even a standard output that could be written again gets nothing: the sink stopped for good.
    out.reopen(false);
    logLine(sink, "later");
    EXPECT_EQ(out.received(), "");
}

} // namespace
