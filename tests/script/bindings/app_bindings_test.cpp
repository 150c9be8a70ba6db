// g_app from a script: frame rates, names, flags, and the scales that refuse values the UI cannot use.
#include <gtest/gtest.h>

#include <string>

#include "platform/platformwindow.h"
#include "script/bindings/bindingstest.h"

namespace {

class AppBindingsTest : public BindingsTest
{
protected:
    void TearDown() override
    {
        run("g_app.setMaxFps(0) g_app.setTargetFps(60) g_app.setCreatureInformationScale(1) "
            "g_app.setAnimatedTextScale(1) g_app.setStaticTextScale(1)");
        BindingsTest::TearDown();
    }
};

TEST_F(AppBindingsTest, FrameRatesAndFlags)
{
    struct Case
    {
        const char* statement;
        const char* read;
        int value;
    };
    const Case cases[] = {
        {"g_app.setMaxFps(300)", "g_app.getMaxFps()", 300},
        {"g_app.setMaxFps(65536 + 30)", "g_app.getMaxFps()", 30},
        {"g_app.setTargetFps(70000)", "g_app.getTargetFps()", 4464},
        {"g_app.setTargetFps(120) g_app.resetTargetFps()", "g_app.getTargetFps()", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        run(c.statement);
        EXPECT_EQ(eval<int>(c.read), c.value);
    }
    EXPECT_EQ(eval<int>("g_app.getFps()"), eval<int>("g_app.getGraphicsFps()"));
    EXPECT_FALSE(eval<bool>("g_app.isEncrypted()"));
    EXPECT_EQ(eval<std::string>("g_app.getStartupOptions()"), "");
    EXPECT_EQ(eval<std::string>("g_app.getOs()"), "linux");

    run("g_app.setMaxFps(90)");
    for (const char* statement : {"g_app.setMaxFps('fast')", "g_app.setTargetFps({})",
                                  "g_app.setHUDScale('big')", "g_app.setStaticTextScale({})"})
        expectCastError(statement);
    EXPECT_EQ(eval<int>("g_app.getMaxFps()"), 90);
}

TEST_F(AppBindingsTest, NameSettersStopAtAZeroByte)
{
    const std::string name = g_app.getName();
    const std::string compact = g_app.getCompactName();
    run("g_app.setName('Client\\0tail') g_app.setCompactName('cl\\0x')");
    EXPECT_EQ(eval<std::string>("g_app.getName()"), "Client");
    EXPECT_EQ(eval<std::string>("g_app.getCompactName()"), "cl");
    g_app.setName(name);
    g_app.setCompactName(compact);
}

TEST_F(AppBindingsTest, UnusableScalesAreRefusedWithAWarning)
{
    const float density = g_window.getDisplayDensity();
    struct Case
    {
        const char* value;
        bool hudTakes;
        bool textTakes;
    };
    const Case cases[] = {
        {"0", false, true}, {"-1", false, false}, {"tonumber('nan')", false, false},
        {"tonumber('inf')", false, false}, {"-tonumber('inf')", false, false}, {"0.5", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        g_window.setDisplayDensity(density);
        run("g_app.setCreatureInformationScale(3) g_app.setAnimatedTextScale(3) g_app.setStaticTextScale(3)");
        LogCapture log;
        const std::string v = c.value;
        run("g_app.setHUDScale(" + v + ") g_app.setCreatureInformationScale(" + v +
            ") g_app.setAnimatedTextScale(" + v + ") g_app.setStaticTextScale(" + v + ")");
        EXPECT_EQ(g_window.getDisplayDensity() != density, c.hudTakes);
        EXPECT_EQ(log.count(Fw::LogWarning, "refused the scale"), (c.hudTakes ? 0 : 1) + (c.textTakes ? 0 : 3));
        const float text = c.textTakes ? static_cast<float>(eval<double>(v)) : 3.0f;
        EXPECT_FLOAT_EQ(g_app.getCreatureInformationScale(), text);
        EXPECT_FLOAT_EQ(g_app.getAnimatedTextScale(), text);
        EXPECT_FLOAT_EQ(g_app.getStaticTextScale(), text);
    }
    g_window.setDisplayDensity(density);
}

} // namespace
