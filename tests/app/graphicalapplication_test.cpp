// The parts of the loops that need no window: frame limiting and counting, the periodic release of
// thing textures and the script face of the graphical application.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/graphicalapplication.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "core/threadpool.h"
#include "script/luainterface.h"
#include "support/logmark.h"

namespace {

// ---- Frame counter ----

// A clock the test moves and a sleep that only advances it, so nothing really waits.
struct FakeTime
{
    int64_t now = 0;
    std::vector<int64_t> sleeps;

    FrameCounter counter()
    {
        return FrameCounter([this] { return now; },
                            [this](int64_t micros) {
                                sleeps.push_back(micros);
                                now += micros;
                            });
    }
};

TEST(FrameCounterTest, SleepIsTheRestOfTheFrameBudgetLessTheSlack)
{
    struct Case
    {
        const char* name;
        int64_t lastFrame;
        int64_t now;
        uint16_t fps;
        int64_t expected;
    };
    constexpr int64_t kLongRun = int64_t{40} * 365 * 24 * 3600 * 1'000'000; // forty years of microseconds
    const Case cases[] = {
        {"no limit", 0, 0, 0, 0},
        {"60 fps at once", 0, 0, 60, 1'000'000 / 60 - 1000},
        {"half the budget used", 0, 8000, 60, 1'000'000 / 60 - 8000 - 1000},
        {"budget already spent", 0, 20'000, 60, 0},
        {"slack alone left", 0, 1'000'000 / 60 - 1000, 60, 0},
        {"1 fps is capped at a second", 0, -500'000, 1, 1'000'000},
        {"times beyond 32 bits", kLongRun, kLongRun + 2000, 100, 10'000 - 2000 - 1000},
        {"times near the 64-bit end", std::numeric_limits<int64_t>::max() / 2,
         std::numeric_limits<int64_t>::max() / 2 + 1, 500, 2000 - 1 - 1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameCounter::sleepMicros(c.lastFrame, c.now, c.fps), c.expected) << c.name;
}

TEST(FrameCounterTest, TargetWinsOverMaximumAndValuesAboveAByteStay)
{
    FakeTime time;
    FrameCounter counter = time.counter();
    EXPECT_EQ(counter.getTargetFps(), FrameCounter::kDefaultTargetFps);
    counter.setMaxFps(30);
    counter.setTargetFps(300);
    EXPECT_EQ(counter.getLimit(), 300) << "the target is the limit when set";
    counter.resetTargetFps();
    EXPECT_EQ(counter.getTargetFps(), 0);
    EXPECT_EQ(counter.getLimit(), 30) << "without a target the maximum applies";
    counter.setMaxFps(1000);
    EXPECT_EQ(counter.getMaxFps(), 1000);
    counter.setMaxFps(0);
    EXPECT_EQ(counter.getLimit(), 0);
}

TEST(FrameCounterTest, LimitsEachFrameAndRenewsTheRateOncePerSecond)
{
    FakeTime time;
    time.now = 5'000'000;
    FrameCounter counter = time.counter();
    counter.setTargetFps(100);

    int renewals = 0;
    for (int frame = 0; frame < 250; ++frame) {
        time.now += 1000; // the frame's own work
        renewals += counter.update() ? 1 : 0;
    }
    ASSERT_EQ(time.sleeps.size(), 250u);
    EXPECT_EQ(time.sleeps.front(), 10'000 - 1000 - 1000);
    // 9 ms per frame: a second holds 111 frames, and the rate is renewed after more than 1000 ms.
    EXPECT_EQ(renewals, 2);
    EXPECT_EQ(counter.getFps(), 112);

    // Unlimited: no sleep at all.
    counter.setTargetFps(0);
    const size_t sleeps = time.sleeps.size();
    for (int frame = 0; frame < 10; ++frame) {
        time.now += 1;
        counter.update();
    }
    EXPECT_EQ(time.sleeps.size(), sleeps);
}

TEST(FrameCounterTest, AnUnthrottledSecondOfMoreFramesThanTheFieldHoldsSaturates)
{
    FakeTime time;
    FrameCounter counter = time.counter();
    counter.setTargetFps(0);
    bool renewed = false;
    for (int frame = 0; frame < 70'000 && !renewed; ++frame) {
        time.now += 15; // 70,000 frames take 1.05 s
        renewed = counter.update();
    }
    ASSERT_TRUE(renewed);
    EXPECT_EQ(counter.getFps(), std::numeric_limits<uint16_t>::max());
}

TEST(FrameCounterTest, TheLogicLoopIsThrottledOnlyWhileTheRenderSideIsLimited)
{
    struct Case
    {
        bool verticalSync;
        uint16_t maxFps;
        uint16_t targetFps;
        uint16_t expected;
    };
    const Case cases[] = {
        {false, 0, 0, 0},
        {true, 0, 0, GraphicalApplication::kLimitedProcessingFps},
        {false, 30, 0, GraphicalApplication::kLimitedProcessingFps},
        {false, 0, 60, GraphicalApplication::kLimitedProcessingFps},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GraphicalApplication::processingTargetFor(c.verticalSync, c.maxFps, c.targetFps), c.expected)
            << c.verticalSync << " " << c.maxFps << " " << c.targetFps;
}

// ---- Thing-texture release ----

class FakeThingTextures : public ThingTextureService
{
public:
    struct Thing
    {
        bool built = true;
        int64_t lastUse = 0;
        int releases = 0;
    };

    std::size_t getThingTypeCount(uint8_t category) const override { return things[category].size(); }
    bool hasBuiltTexture(uint8_t category, std::size_t index) const override { return things[category][index].built; }
    int64_t getLastTextureUse(uint8_t category, std::size_t index) const override
    {
        return things[category][index].lastUse;
    }
    void releaseTextures(uint8_t category, std::size_t index) override { ++things[category][index].releases; }

    std::vector<Thing> things[GraphicalApplication::kThingCategoryCount];
};

class ThingTextureReleaseTest : public ::testing::Test
{
protected:
    void SetUp() override { m_app.setThingTextures(m_textures); }

    int releasesIn(uint8_t category) const
    {
        int total = 0;
        for (const auto& thing : m_textures->things[category])
            total += thing.releases;
        return total;
    }

    GraphicalApplication m_app;
    std::shared_ptr<FakeThingTextures> m_textures = std::make_shared<FakeThingTextures>();
};

TEST_F(ThingTextureReleaseTest, OnlyBuiltTexturesUnusedForMoreThanAMinuteAreReleased)
{
    constexpr int64_t kNow = 100'000;
    m_textures->things[0] = {
        {true, kNow - 60'001, 0}, // idle long enough
        {true, kNow - 60'000, 0}, // exactly a minute: kept
        {false, 0, 0},            // nothing built in the first slot
        {true, kNow, 0},          // in use
    };
    m_app.releaseIdleThingTextures(kNow);
    EXPECT_EQ(m_textures->things[0][0].releases, 1);
    EXPECT_EQ(m_textures->things[0][1].releases, 0);
    EXPECT_EQ(m_textures->things[0][2].releases, 0);
    EXPECT_EQ(m_textures->things[0][3].releases, 0);
}

TEST_F(ThingTextureReleaseTest, PassesWalkAtMostFiveHundredThingsOfOneCategoryAtATime)
{
    constexpr int64_t kNow = 1'000'000;
    m_textures->things[0].resize(1200);
    m_textures->things[1].resize(3);
    m_textures->things[3].resize(2);

    EXPECT_EQ(m_app.getThingCategoryCursor(), GraphicalApplication::kThingCategoryCount) << "starts past the end";
    m_app.releaseIdleThingTextures(kNow);
    EXPECT_EQ(releasesIn(0), 500) << "the first pass runs on category 0";
    EXPECT_EQ(m_app.getThingPosition(), 500u);
    m_app.releaseIdleThingTextures(kNow);
    m_app.releaseIdleThingTextures(kNow);
    EXPECT_EQ(releasesIn(0), 1200);
    EXPECT_EQ(m_app.getThingCategoryCursor(), 1) << "the end of a category moves on to the next";
    EXPECT_EQ(m_app.getThingPosition(), 0u);

    m_app.releaseIdleThingTextures(kNow); // category 1, all three
    m_app.releaseIdleThingTextures(kNow); // category 2, empty
    m_app.releaseIdleThingTextures(kNow); // category 3
    EXPECT_EQ(releasesIn(1), 3);
    EXPECT_EQ(releasesIn(3), 2);
    m_app.releaseIdleThingTextures(kNow); // wraps back to category 0
    EXPECT_EQ(releasesIn(0), 1700);
    EXPECT_EQ(m_app.getThingCategoryCursor(), 0);
}

TEST_F(ThingTextureReleaseTest, ACategoryThatShrankBelowThePositionStartsOver)
{
    m_textures->things[0].resize(800);
    m_app.releaseIdleThingTextures(1'000'000);
    m_textures->things[0].resize(100);
    m_app.releaseIdleThingTextures(1'000'000);
    EXPECT_EQ(m_app.getThingCategoryCursor(), 1);
    EXPECT_EQ(m_app.getThingPosition(), 0u);
}

// ---- Script face ----

class GraphicalScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_dispatcher.init(2);
        g_lua.init();
        g_app.registerLuaFunctions();
    }
    void TearDown() override
    {
        g_app.setMaxFps(0);
        g_app.setTargetFps(FrameCounter::kDefaultTargetFps);
        g_lua.terminate();
    }

    static std::string run(const std::string& code)
    {
        EXPECT_EQ(luaL_loadstring(g_lua.getState(), code.c_str()), 0) << code;
        g_lua.protectedCall(0, 0);
        g_lua.getGlobal("result");
        return g_lua.popString();
    }
};

TEST_F(GraphicalScriptTest, FrameRatesAndFlagsReadBackAsSet)
{
    EXPECT_EQ(run(R"(
        g_app.setMaxFps(300)
        g_app.setTargetFps(500)
        local set = g_app.getMaxFps() .. "/" .. g_app.getTargetFps()
        g_app.resetTargetFps()
        result = set .. " " .. g_app.getTargetFps() .. " " .. tostring(g_app.getFps() == g_app.getGraphicsFps()) ..
                 " " .. tostring(g_app.isScaled()) .. " " .. tostring(g_app.isEncrypted()) ..
                 " " .. tostring(g_app.isOnInputEvent()) .. " " .. tostring(g_app.isDrawingTexts())
        g_app.setDrawTexts(false)
        result = result .. " " .. tostring(g_app.isDrawingTexts())
        g_app.setDrawTexts(true)
    )"),
              "300/500 0 true false false false true false");
    EXPECT_EQ(g_app.getMaxFps(), 300);
}

TEST_F(GraphicalScriptTest, SettersReachTheApplication)
{
    run(R"(
        g_app.optimize(false)
        g_app.forceEffectOptimization(false)
        g_app.setDrawEffectOnTop(true)
        g_app.setCreatureInformationScale(1.5)
        g_app.setAnimatedTextScale(2)
        g_app.setStaticTextScale(0.5)
    )");
    EXPECT_FALSE(g_app.canOptimize());
    EXPECT_FALSE(g_app.isForcedEffectOptimization());
    EXPECT_TRUE(g_app.isDrawingEffectsOnTop());
    EXPECT_FLOAT_EQ(g_app.getCreatureInformationScale(), 1.5f);
    EXPECT_FLOAT_EQ(g_app.getAnimatedTextScale(), 2.0f);
    EXPECT_FLOAT_EQ(g_app.getStaticTextScale(), 0.5f);
    g_app.optimize(true);
    g_app.forceEffectOptimization(true);
    g_app.setDrawEffectOnTop(false);
    g_app.setCreatureInformationScale(1.0f);
    g_app.setAnimatedTextScale(1.0f);
    g_app.setStaticTextScale(1.0f);
}

} // namespace
