// The application's close and exit requests answer with what their script handlers returned: a close
// that onClose cancels reports true and leaves the application running, one that goes ahead reports
// what exit reports, and exit reports onExit's truth while stopping whatever it says.
#include <gtest/gtest.h>

#include <string>

#include "script/bindings/bindingstest.h"

namespace {

class AppEventsTest : public BindingsTest
{
protected:
    void TearDown() override
    {
        // A loop asked to stop before it runs ends at once and clears the stop request.
        if (g_app.isStopping())
            g_app.run();
        BindingsTest::TearDown();
    }
};

struct CloseCase
{
    const char* handlers;
    bool closeResult;
    bool stopping;
    const char* events;
};

TEST_F(AppEventsTest, CloseAndExitReportTheirHandlersAnswers)
{
    const CloseCase cases[] = {
        {"g_app.onClose = function() note('close') return true end", true, false, "close"},
        {"g_app.onClose = function() note('close') return 1 end", true, false, "close"},
        {"g_app.onClose = function() note('close') end", false, true, "close exit"},
        {"g_app.onClose = function() note('close') return false end g_app.onExit = function() note('exit') return true end",
         true, true, "close exit"},
        {"g_app.onClose = nil g_app.onExit = nil", false, true, ""},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.handlers);
        run(std::string("events = {} function note(e) events[#events + 1] = e end "
                        "g_app.onExit = function() note('exit') end ") +
            c.handlers);
        EXPECT_EQ(g_app.close(), c.closeResult);
        EXPECT_EQ(g_app.isStopping(), c.stopping);
        EXPECT_EQ(eval<std::string>("table.concat(events, ' ')"), c.events);
        if (g_app.isStopping())
            g_app.run();
    }
}

TEST_F(AppEventsTest, ExitStopsWhateverItsHandlerAnswersAndScriptsGetNoResult)
{
    run("g_app.onExit = function() return true end");
    EXPECT_TRUE(g_app.exit());
    EXPECT_TRUE(g_app.isStopping());
    g_app.run();
    run("g_app.onExit = function() return nil end");
    EXPECT_FALSE(g_app.exit());
    EXPECT_TRUE(g_app.isStopping());
    g_app.run();
    run("g_app.onExit = function() return true end");
    EXPECT_EQ(eval<int>("select('#', g_app.exit())"), 0);
    EXPECT_TRUE(g_app.isStopping());
}

} // namespace
