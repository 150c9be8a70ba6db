// A script handler that calls back into the native call which raised it, without end: the recursion
// is stopped before the stacks run out, with an error that names the overflow and the event, and the
// calls already running finish normally.
#include <gtest/gtest.h>

#include <string>

#include "script/luainterface.h"
#include "support/logmark.h"
#include "text/fontmanager.h"
#include "text/textfixture.h"
#include "ui/uitest.h"

namespace {

class WidgetRecursionTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        g_fonts.setDefaultWidgetFont(texttest::uniformFont());
    }
    void TearDown() override
    {
        UiTest::TearDown();
        g_fonts.setDefaultWidgetFont(nullptr);
    }
};

TEST_F(WidgetRecursionTest, SetTextFromItsOwnTextChangeStopsWithANamedOverflow)
{
    const UIWidgetPtr widget = makeWidget("w", Rect(0, 0, 100, 20));
    setGlobal("w", widget);
    run(R"(
        depth = 0
        finished = 0
        w.onTextChange = function(self, text)
            depth = depth + 1
            self:setText(tostring(depth))
            finished = finished + 1
        end
    )");
    const LogMark log;
    widget->setText("start");

    const int depth = eval<int>("depth");
    EXPECT_EQ(depth, LuaInterface::kMaxEventDepth);
    EXPECT_EQ(eval<int>("finished"), depth) << "every handler that ran got to its end";
    EXPECT_EQ(widget->getText(), std::to_string(depth));
    const auto errors = log.entries();
    ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? std::string() : errors.back().message);
    const std::string& message = errors.front().message;
    EXPECT_NE(message.find("Lua exception: stack overflow"), std::string::npos) << message;
    EXPECT_NE(message.find("UIWidget:onTextChange"), std::string::npos) << message;

    // The depth is given back: the same widget raises its event again.
    run("w.onTextChange = function(self, text) lastText = text end");
    widget->setText("again");
    EXPECT_EQ(eval<std::string>("lastText"), "again");
}

} // namespace
