// g_logger from a script: levels, the history, the script callback at the poll, and the replay.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/tempdir.h"
#include "script/bindings/bindingstest.h"

namespace {

class LoggerBindingsTest : public BindingsTest
{
protected:
    void SetUp() override
    {
        BindingsTest::SetUp();
        m_level = g_logger.getLevel();
        g_logger.setLevel(Fw::LogInfo);
    }

    void TearDown() override
    {
        g_logger.setOnLog(nullptr);
        g_logger.setLevel(m_level);
        BindingsTest::TearDown();
    }

    static std::string lastHistoryText()
    {
        const auto& history = g_logger.getHistory();
        return history.empty() ? std::string() : history.back().message;
    }

    Fw::LogLevel m_level = Fw::LogInfo;
};

TEST_F(LoggerBindingsTest, LevelsDecideWhatIsWrittenKeptAndHandedOn)
{
    const TempDir tmp;
    const std::filesystem::path file = tmp / "bindings_logger.log";
    run("g_logger.setLogFile('" + file.string() + "') calls = {} "
        "g_logger.setOnLog(function(level, text, when) calls[#calls + 1] = text end)");

    struct Case
    {
        const char* statement;
        const char* text;
        bool kept;
    };
    const Case cases[] = {
        {"g_logger.debug('dbg-line')", "dbg-line", false},
        {"g_logger.info('info-line')", "info-line", true},
        {"g_logger.warning('warn-line')", "warn-line", true},
        {"g_logger.error('error-line')", "error-line", true},
        {"g_logger.log(2, 'log-line')", "log-line", true},
        {"g_logger.log(1, 'log-debug')", "log-debug", false},
        {"g_logger.setLevel(4) g_logger.warning('dropped-warn')", "dropped-warn", false},
        {"g_logger.error('kept-error') g_logger.setLevel(2)", "kept-error", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        LogCapture log;
        run("calls = {} " + std::string(c.statement));
        EXPECT_EQ(log.contains(c.text), c.kept);
        EXPECT_EQ(eval<int>("#calls"), 0) << "the callback ran before the poll";
        poll();
        EXPECT_EQ(eval<int>("#calls"), c.kept ? 1 : 0);
        if (c.kept) {
            EXPECT_NE(eval<std::string>("calls[1]").find(c.text), std::string::npos);
        }
    }
    std::ifstream in(file);
    std::stringstream written;
    written << in.rdbuf();
    EXPECT_NE(written.str().find("info-line"), std::string::npos);
    EXPECT_NE(written.str().find("kept-error"), std::string::npos);
    EXPECT_EQ(written.str().find("dbg-line"), std::string::npos);
    EXPECT_EQ(written.str().find("dropped-warn"), std::string::npos);
}

TEST_F(LoggerBindingsTest, LevelNumbersAndTextsAsTheyArrive)
{
    struct Case
    {
        const char* level;
        int stored;
    };
    for (const Case& c : {Case{"4", 4}, Case{"259", 3}, Case{"nil", 0}, Case{"2.9", 2}}) {
        SCOPED_TRACE(c.level);
        run(std::string("g_logger.setLevel(") + c.level + ")");
        EXPECT_EQ(eval<int>("g_logger.getLevel()"), c.stored);
    }
    run("g_logger.setLevel(2)");
    expectCastError("g_logger.setLevel('high')");
    EXPECT_EQ(eval<int>("g_logger.getLevel()"), 2);

    run("g_logger.info('a\\0b')");
    EXPECT_TRUE(lastHistoryText().ends_with("a"));
    EXPECT_EQ(lastHistoryText().find('b'), std::string::npos);
    run("g_logger.info('marker') g_logger.info({})");
    EXPECT_EQ(lastHistoryText().find("marker"), std::string::npos);
    // A level past the last name is still written, without reading beyond the names.
    LogCapture log;
    run("g_logger.log(7, 'beyond-fatal')");
    EXPECT_TRUE(log.contains("beyond-fatal"));
    expectCastError("g_logger.setOnLog(5)");
    expectCastError("g_logger.log('x', 'text')");
}

TEST_F(LoggerBindingsTest, CallbackGetsLevelTextAndWallClockAtThePoll)
{
    run("got = nil g_logger.setOnLog(function(level, text, when) got = {level, text, when} end) "
        "g_logger.info('x')");
    EXPECT_EQ(eval<std::string>("type(got)"), "nil");
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    poll();
    EXPECT_EQ(eval<int>("got[1]"), 2);
    EXPECT_TRUE(eval<std::string>("got[2]").ends_with("x"));
    EXPECT_NEAR(static_cast<double>(eval<int64_t>("got[3]")), static_cast<double>(now), 2.0);

    // Cleared with an event already queued: that event calls nothing.
    run("got = nil g_logger.info('queued') g_logger.setOnLog(nil)");
    poll();
    EXPECT_EQ(eval<std::string>("type(got)"), "nil");

    // What the callback logs itself is not handed back to it.
    run("seen = 0 g_logger.setOnLog(function(level, text) seen = seen + 1 g_logger.info('from callback') end) "
        "g_logger.info('outer')");
    poll();
    poll();
    EXPECT_EQ(eval<int>("seen"), 1);
}

TEST_F(LoggerBindingsTest, FireOldMessagesReplaysTheLastThousandOldestFirst)
{
    // The callback is held in a global as a script holds it: the logger keeps only a weak reference,
    // and the replay runs in a later chunk, after a collection may have run.
    run("for i = 1, 1200 do g_logger.info('old-' .. i) end "
        "replayed = {} onLog = function(level, text) replayed[#replayed + 1] = text "
        "  if #replayed == 1 then g_logger.info('during replay') end end g_logger.setOnLog(onLog)");
    run("g_logger.fireOldMessages()");
    EXPECT_EQ(eval<int>("#replayed"), 1000);
    EXPECT_TRUE(eval<std::string>("replayed[1]").ends_with("old-201"));
    EXPECT_TRUE(eval<std::string>("replayed[1000]").ends_with("old-1200"));
}

} // namespace

TEST_F(LoggerBindingsTest, WhatAScriptLogsIsOneLineWithItsControlCharactersShown)
{
    // A speech or a login error from a server, logged as the default run and the session module do:
    // it may not forge a line of its own nor send escapes to the terminal; the script's text is kept.
    run("text = 'hi\\n[2026-01-01 00:00:00.000] [error] forged\\27[2J\\r\\tend'");
    struct Case
    {
        const char* statement;
        Fw::LogLevel level;
    };
    const Case cases[] = {
        {"g_logger.info('veskar: Bob says: ' .. text)", Fw::LogInfo},
        {"g_logger.error('game session lost: ' .. text)", Fw::LogError},
        {"g_logger.warning(text)", Fw::LogWarning},
        {"g_logger.log(3, text)", Fw::LogWarning},
    };
    // A tab stays a tab: it cannot start a line.
    const std::string shown = "hi\\n[2026-01-01 00:00:00.000] [error] forged\\x1b[2J\\r\tend";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        run(c.statement);
        const auto& last = g_logger.getHistory().back();
        EXPECT_EQ(last.level, c.level);
        EXPECT_NE(last.message.find(shown), std::string::npos) << last.message;
        EXPECT_EQ(last.message.find_first_of("\n\r\x1b"), std::string::npos) << last.message;
    }
    EXPECT_EQ(eval<int>("#text"), 52);
    EXPECT_TRUE(eval<bool>("text:find('\\n', 1, true) == 3 and text:find('\\27', 1, true) ~= nil"));
}
