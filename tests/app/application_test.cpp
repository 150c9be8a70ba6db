// The application's close and exit requests as script events, and the signal path: the handler only
// records, the next poll raises the close on the script thread.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "app/application.h"
#include "core/eventdispatcher.h"
#include "script/luainterface.h"
#include "support/logmark.h"
#include "support/luarun.h"

namespace {

class ApplicationEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_dispatcher.init(kQueues);
        g_lua.init();
        g_app.registerLuaFunctions();
    }
    void TearDown() override { g_lua.terminate(); }

    static constexpr size_t kQueues = 2;
};

// One test for the whole signal path: the handler acts once per process.
TEST_F(ApplicationEventsTest, SignalRaisesOneCancellableCloseThenExitStops)
{
    testlua::run(R"(
        closes = 0
        events = ""
        g_app.onClose = function() closes = closes + 1; events = events .. "close "; return true end
        g_app.onExit = function() events = events .. "exit " end
    )");

    Application::exitSignalHandler(SIGUSR1);
    g_app.poll();
    EXPECT_EQ(testlua::global("closes"), "0") << "only SIGINT and SIGTERM close";
    EXPECT_FALSE(Application::hasSeenExitSignal());

    Application::exitSignalHandler(SIGINT);
    EXPECT_EQ(testlua::global("closes"), "0") << "the handler itself runs no script";
    g_app.poll();
    EXPECT_EQ(testlua::global("closes"), "1");
    EXPECT_FALSE(g_app.isStopping()) << "onClose returning true cancels";

    Application::exitSignalHandler(SIGTERM);
    Application::exitSignalHandler(SIGINT);
    g_app.poll();
    g_app.poll();
    EXPECT_EQ(testlua::global("closes"), "1") << "a later signal is ignored";

    // A close that nobody cancels exits.
    testlua::run("g_app.onClose = function() events = events .. 'close ' end");
    g_app.close();
    EXPECT_EQ(testlua::global("events"), "close close exit ");
    EXPECT_TRUE(g_app.isStopping());

    // The loop ends at once when stopping was requested before it ran, and clears both flags.
    g_app.run();
    EXPECT_FALSE(g_app.isStopping());
    EXPECT_FALSE(g_app.isRunning());
}

TEST_F(ApplicationEventsTest, ScriptsReachTheApplicationTable)
{
    testlua::run(R"(
        g_app.setName("Other")
        g_app.setCompactName("other")
        result = g_app.getName() .. "|" .. g_app.getCompactName() .. "|" .. g_app.getOs() .. "|" ..
                 tostring(g_app.isRunning()) .. "|" .. tostring(g_app.isEncrypted()) .. "|" ..
                 g_app.getBuildRevision() .. "|" .. g_app.getStartupOptions()
    )");
    EXPECT_EQ(testlua::global("result"), "Other|other|linux|false|false|0.000|");
    g_app.setName("Veskar - Lanternfall");
    g_app.setCompactName("veskar");
}

TEST_F(ApplicationEventsTest, LoggerTableLogsAtFixedLevels)
{
    const LogMark mark;
    testlua::run(R"(
        g_logger.debug("dropped")
        g_logger.info("kept info")
        g_logger.setLevel(4)
        g_logger.warning("dropped warning")
        level = g_logger.getLevel()
        g_logger.setLevel(1)
    )");
    std::string seen;
    for (const LogMessage& entry : mark.entries())
        seen += entry.message + ";";
    EXPECT_EQ(seen, "kept info;");
    EXPECT_EQ(testlua::global("level"), "4");
}

} // namespace
