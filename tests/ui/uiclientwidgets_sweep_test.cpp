// The progress and graph members as scripts will reach them: the client registers these classes, so
// the test binds the same members under the same names in its own state and sweeps them with a
// missing object, wrong kinds and bad graph indexes. Warnings or cast errors, never a crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/logmark.h"
#include "ui/uigraph.h"
#include "ui/uiprogressrect.h"
#include "ui/uitest.h"

namespace {

// Binds the progress and graph members in the fixture's script state and calls them by name
// through Lua's pcall, so a script error comes back as text to be checked. Two sweeps walk the
// name lists below, one with nil for the object and one with wrong argument kinds. Two further
// tests check graph indexes out of range and a progress run to its end. A name listed here but
// bound nowhere reaches pcall as nil and gives "attempt to call a nil value", which neither sweep
// accepts.
const std::vector<std::string> kProgressMethods = {"setPercent", "getPercent",   "stop",         "setDuration",
                                                   "start",      "showTime",     "showProgress", "getTimeElapsed",
                                                   "getDuration"};
const std::vector<std::string> kGraphMethods = {"clear",         "createGraph",      "getGraphsCount", "addValue",
                                                "setCapacity",   "setTitle",         "setShowLabels",  "setShowInfo",
                                                "setLineWidth",  "setLineColor",     "setInfoText",    "setInfoLineColor",
                                                "setTextBackground", "setGraphVisible"};

class ClientWidgetSweepTest : public UiTest
{
protected:
    // The lists above and these bindings must be kept in step. UIWidget as the base class is what
    // lets the scripts below call setId and destroy, which are not bound here.
    void SetUp() override
    {
        UiTest::SetUp();
        g_lua.registerScriptClass<UIProgressRect, UIWidget>();
        g_lua.bindScriptStaticFunction<UIProgressRect>("create", [] { return UIProgressRect::create(); });
        g_lua.bindScriptMethod<UIProgressRect>("setPercent", &UIProgressRect::setPercent);
        g_lua.bindScriptMethod<UIProgressRect>("getPercent", &UIProgressRect::getPercent);
        g_lua.bindScriptMethod<UIProgressRect>("stop", &UIProgressRect::stop);
        g_lua.bindScriptMethod<UIProgressRect>("setDuration", &UIProgressRect::setDuration);
        g_lua.bindScriptMethod<UIProgressRect>("start", &UIProgressRect::start);
        g_lua.bindScriptMethod<UIProgressRect>("showTime", &UIProgressRect::showTime);
        g_lua.bindScriptMethod<UIProgressRect>("showProgress", &UIProgressRect::showProgress);
        g_lua.bindScriptMethod<UIProgressRect>("getTimeElapsed", &UIProgressRect::getTimeElapsed);
        g_lua.bindScriptMethod<UIProgressRect>("getDuration", &UIProgressRect::getDuration);

        g_lua.registerScriptClass<UIGraph, UIWidget>();
        g_lua.bindScriptStaticFunction<UIGraph>("create", [] { return UIGraph::create(); });
        g_lua.bindScriptMethod<UIGraph>("clear", &UIGraph::clear);
        g_lua.bindScriptMethod<UIGraph>("createGraph", &UIGraph::createGraph);
        g_lua.bindScriptMethod<UIGraph>("getGraphsCount", &UIGraph::getGraphsCount);
        g_lua.bindScriptMethod<UIGraph>("addValue", &UIGraph::addValue);
        g_lua.bindScriptMethod<UIGraph>("setCapacity", &UIGraph::setCapacity);
        g_lua.bindScriptMethod<UIGraph>("setTitle", &UIGraph::setTitle);
        g_lua.bindScriptMethod<UIGraph>("setShowLabels", &UIGraph::setShowLabels);
        g_lua.bindScriptMethod<UIGraph>("setShowInfo", &UIGraph::setShowInfo);
        g_lua.bindScriptMethod<UIGraph>("setLineWidth", &UIGraph::setLineWidth);
        g_lua.bindScriptMethod<UIGraph>("setLineColor", &UIGraph::setLineColor);
        g_lua.bindScriptMethod<UIGraph>("setInfoText", &UIGraph::setInfoText);
        g_lua.bindScriptMethod<UIGraph>("setInfoLineColor", &UIGraph::setInfoLineColor);
        g_lua.bindScriptMethod<UIGraph>("setTextBackground", &UIGraph::setTextBackground);
        g_lua.bindScriptMethod<UIGraph>("setGraphVisible", &UIGraph::setGraphVisible);
    }

    // Calls Class.method with the arguments; the outcome as "ok" or "error <message>".
    std::string call(const std::string& cls, const std::string& method, const std::string& args)
    {
        // The method is taken with a dot and the object passed as a plain argument, since
        // nil:method() would fail in Lua before reaching the binding. The wrapping function
        // reduces pcall's results to the one string eval returns. The arguments are pasted in as
        // Lua source and evaluated before pcall starts, so an error raised while building them is
        // not caught here.
        return eval<std::string>("(function() local ok, e = pcall(" + cls + "." + method + ", " + args +
                                 ") return ok and 'ok' or ('error ' .. tostring(e)) end)()");
    }
};

} // namespace

TEST_F(ClientWidgetSweepTest, AMissingObjectWarnsAndCallsNothing)
{
    // The first element fixes the list's type as a pair; the second, bare braces, is converted to
    // it.
    for (const auto& [cls, methods] : {std::pair{"UIProgressRect", &kProgressMethods}, {"UIGraph", &kGraphMethods}})
        for (const std::string& method : *methods) {
            // A new mark for each call keeps the expected count at 1 whatever the earlier calls
            // logged.
            LogMark log;
            const std::string outcome = call(cls, method, "nil");
            // Only the object is passed, so a method with more parameters also finds those missing
            // and may end in a cast error instead of the warning.
            if (outcome == "ok")
                EXPECT_EQ(log.count(Fw::LogWarning, luabinder::kNilObjectWarning), 1) << cls << "." << method;
            else
                EXPECT_NE(outcome.find("attempt to cast"), std::string::npos) << cls << "." << method << ": " << outcome;
        }
}

TEST_F(ClientWidgetSweepTest, WrongKindsAreCastErrorsOrDefaults)
{
    // The graph is given one entry, so the index 1 passed below can name an existing graph.
    run("progress = UIProgressRect.create() graph = UIGraph.create() graph:createGraph()");
    // 1e300 and 0/0 are numbers with no integer value, and UIWidget.create() is a real object of
    // the base class, not of the swept one.
    const std::vector<std::string> values = {"nil", "{}", "'text'", "1e300", "-1", "true", "function() end",
                                             "0/0", "UIWidget.create()"};
    for (const auto& [cls, object, methods] :
         {std::tuple{"UIProgressRect", "progress", &kProgressMethods}, {"UIGraph", "graph", &kGraphMethods}})
        for (const std::string& method : *methods) {
            // start is left to the other tests: the nil sweep calls it, and the last test runs it
            // on a real object.
            if (method == "start")
                continue;
            // Each value is tried twice: behind a valid first argument 1, so that it reaches the
            // later parameters, and in the first place itself. For addValue and {} the calls are
            // (graph, 1, {}, {}) and (graph, {}, {}, {}). The same two objects serve all calls, so
            // what one method changes is still there for the next.
            for (const std::string& a : values)
                for (const std::string& b : {std::string("1"), a}) {
                    const std::string outcome = call(cls, method, std::string(object) + ", " + b + ", " + a + ", " + a);
                    // The last message is Lua's own, for a number such as 1e300 given where an
                    // integer is wanted.
                    EXPECT_TRUE(outcome == "ok" || outcome.find("attempt to cast") != std::string::npos ||
                                outcome.find("number has no integer representation") != std::string::npos)
                        << cls << "." << method << "(" << b << ", " << a << "): " << outcome;
                }
        }
    run("progress:destroy() graph:destroy()");
}

TEST_F(ClientWidgetSweepTest, BadGraphIndexesFromScriptsWarn)
{
    // The id is set because the warnings checked below carry it in parentheses.
    run("graph = UIGraph.create() graph:setId('g') graph:createGraph()");
    // With one graph, 0 lies just below index 1 and 2 just above it. 2^31 and 2^53 are floats in
    // Lua but have exact integer values, so they pass as integers too large for any graph.
    for (const std::string index : {"0", "2", "2^31", "2^53"}) {
        LogMark log;
        EXPECT_EQ(call("UIGraph", "setLineWidth", "graph, " + index + ", 3"), "ok") << index;
        EXPECT_EQ(log.count(Fw::LogWarning, "[UIGraph::setLineWidth (g)] Graph of index "), 1) << index;
    }
    LogMark log;
    const std::string negative = call("UIGraph", "addValue", "graph, -1, 5, false");
    // A negative index may be refused by the cast or arrive as an index without a graph; the
    // outcome decides which trace is required.
    EXPECT_TRUE(negative == "ok" ? log.has(Fw::LogWarning, "[UIGraph::addValue (g)] Graph of index ")
                                 : negative.find("attempt to cast") != std::string::npos)
        << negative;
    // None of the refused indexes may have created a graph.
    EXPECT_TRUE(eval<bool>("graph:getGraphsCount() == 1"));
    run("graph:destroy()");
}

TEST_F(ClientWidgetSweepTest, ScriptsDriveAProgressToItsEnd)
{
    // The handler is set before start, because with a duration of 0 the finish comes during start
    // itself: the flag is read without polling the dispatcher. finished is a global so that the
    // later eval, a separate chunk, can see it.
    run(R"(
        progress = UIProgressRect.create()
        finished = false
        progress.onProgressFinish = function(self) finished = true end
        progress:setDuration(0)
        progress:start()
    )");
    EXPECT_TRUE(eval<bool>("finished"));
    EXPECT_TRUE(eval<bool>("progress:getPercent() == 100"));
    run("progress:destroy()");
}
