// The pool manager: configuration, the per-thread current pool, discarded versus forced hand-over,
// parallel preparation, and the replay of recorded frames checked on the drawn pixels.
#include <atomic>
#include <stdexcept>
#include <thread>

#include "core/clock.h"
#include "gltest.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/framebuffer.h"

namespace {

// Works on the pools without a GL context: frames are recorded, handed over and inspected as
// object lists. GoogleTest builds a new fixture for each test, so no waiting frame or repaint time
// of one test reaches the next.
class DrawPoolManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { pools.createPools(); }

    // Records one frame of a pool with a filled rectangle of the colour.
    void frame(DrawPoolType type, const Color& color, const Rect& rect = Rect(0, 0, 10, 10))
    {
        // The lambda holds its captures by reference, which works because preDraw runs it before
        // returning. The tests depend on that too, since they look at the hand-over directly after
        // this call.
        pools.preDraw(type, [&] { pools.addFilledRect(rect, color); });
    }

    DrawPoolManager pools;
    const Color red{255, 0, 0, 255};
};

} // namespace

TEST_F(DrawPoolManagerTest, PoolsAreConfiguredByType)
{
    struct Row
    {
        DrawPoolType type;
        bool frameBuffer;
        uint16_t delay;
        bool grouping;
    };
    // Expected settings, one row per type. The two pools with a frame buffer differ in their
    // delay: 0 for the map and 100 for the foreground. That difference decides how an unchanged
    // frame is treated in the discard tests below.
    constexpr Row rows[] = {
        {DrawPoolType::MAP, true, 0, false},
        {DrawPoolType::CREATURE_INFORMATION, false, 2, true},
        {DrawPoolType::LIGHT, false, 0, false},
        {DrawPoolType::FOREGROUND_MAP, false, 2, true},
        {DrawPoolType::FOREGROUND, true, 100, false},
    };
    for (const Row& row : rows) {
        DrawPool* pool = pools.get(row.type);
        // Stops the test here, because the lines below dereference the pointer.
        ASSERT_NE(pool, nullptr);
        EXPECT_EQ(pool->getType(), row.type);
        EXPECT_EQ(pool->hasFrameBuffer(), row.frameBuffer);
        EXPECT_EQ(pool->getRefreshDelay(), row.delay);
        EXPECT_EQ(pool->isGrouping(), row.grouping);
        EXPECT_EQ(pool->getAtlas(), nullptr) << "no atlas code installed";
    }
    // LAST is the end marker and not a pool, so asking for it gives null. getCurrentType uses the
    // same value to say that no pool is current.
    EXPECT_EQ(pools.get(DrawPoolType::LAST), nullptr);
    EXPECT_EQ(pools.getStats(), "map=disabled | fg=disabled");
}

TEST_F(DrawPoolManagerTest, CurrentPoolIsPerThreadAndOnlyDuringRecording)
{
    EXPECT_EQ(pools.getCurrentType(), DrawPoolType::LAST);
    // Starts as LAST so that the check after the recording also fails if the lambda was not run at
    // all.
    DrawPoolType inside = DrawPoolType::LAST;
    pools.preDraw(DrawPoolType::LIGHT, [&] {
        inside = pools.getCurrentType();
        EXPECT_TRUE(DrawPoolManager::isPreDrawing());
        // The thread is joined inside the recording, so LIGHT is still current on this thread
        // while the other one asks. Joined later, the check could pass merely because the
        // recording had ended.
        std::thread([&] { EXPECT_EQ(pools.getCurrentType(), DrawPoolType::LAST) << "a new thread has no pool"; }).join();
    });
    EXPECT_EQ(inside, DrawPoolType::LIGHT);

    // A pool recorded inside another's recording gives the outer one back when it ends.
    pools.preDraw(DrawPoolType::FOREGROUND_MAP, [&] {
        // The inner pool has a recording of its own: when it ends, its frame is handed over, while
        // the outer recording carries on.
        pools.preDraw(DrawPoolType::CREATURE_INFORMATION, [&] { pools.addFilledRect(Rect(0, 0, 4, 4), red); });
        EXPECT_EQ(pools.getCurrentType(), DrawPoolType::FOREGROUND_MAP);
    });
    EXPECT_EQ(pools.getCurrentType(), DrawPoolType::LAST);
    EXPECT_FALSE(DrawPoolManager::isPreDrawing());

    // Drawing with no pool current is ignored.
    pools.addFilledRect(Rect(0, 0, 4, 4), red);
    // The type is made from the index, so this relies on the pools being numbered from 0 to
    // kDrawPoolCount - 1. Frames recorded above have already left these lists, so an object found
    // here could only come from the stray draw.
    for (std::size_t i = 0; i < kDrawPoolCount; ++i)
        EXPECT_TRUE(pools.get(static_cast<DrawPoolType>(i))->getObjects(DrawOrder::FIRST).empty());

    // A failing recording hands nothing over and leaves no pool current.
    ASSERT_TRUE(pools.get(DrawPoolType::LIGHT)->takeFrame());
    // The waiting LIGHT frame was taken just before. A new frame seen after the exception would
    // therefore have to come from the failed recording.
    EXPECT_THROW(pools.preDraw(DrawPoolType::LIGHT,
                               [&] {
                                   pools.addFilledRect(Rect(0, 0, 4, 4), red);
                                   throw std::runtime_error("draw failed");
                               }),
                 std::runtime_error);
    EXPECT_EQ(pools.getCurrentType(), DrawPoolType::LAST);
    // The rectangle was recorded before the throw, so it has to be dropped as well, or it would
    // turn up in the pool's next frame.
    EXPECT_TRUE(pools.get(DrawPoolType::LIGHT)->getObjects(DrawOrder::FIRST).empty());
    EXPECT_FALSE(pools.get(DrawPoolType::LIGHT)->hasNewFrame());
}

TEST_F(DrawPoolManagerTest, EntriesRejectInvalidInputAndResetOnlyOnceValues)
{
    const TexturePtr texture = std::make_shared<Texture>(std::make_shared<Image>(Size(8, 8)));
    DrawPool* pool = pools.get(DrawPoolType::LIGHT);
    // Makes the pool current without a recording around it, so nothing is handed over and the
    // recorded objects can be read directly.
    pools.select(DrawPoolType::LIGHT);
    // One unusable input per entry: an empty target, a triangle with two equal corners, a border
    // of width 0, an empty source, a null texture and a buffer without coordinates.
    const std::function<void()> rejected[] = {
        [&] { pools.addFilledRect(Rect(), red); },
        [&] { pools.addFilledTriangle(Point(0, 0), Point(0, 0), Point(5, 5), red); },
        [&] { pools.addBoundingRect(Rect(0, 0, 10, 10), red, 0); },
        [&] { pools.addTexturedRect(Rect(0, 0, 8, 8), texture, Rect()); },
        [&] { pools.addTexturedRect(Rect(0, 0, 8, 8), nullptr, Rect(0, 0, 8, 8)); },
        [&] { pools.addTexturedCoordsBuffer(texture, std::make_shared<CoordsBuffer>()); },
    };
    for (const auto& draw : rejected) {
        // The second argument makes the opacity last for one draw. A rejected draw has to use it
        // up as well: if 0.5 stayed set, it would be applied to the next valid draw, which has
        // nothing to do with it.
        pools.setOpacity(0.5f, true);
        draw();
        EXPECT_EQ(pools.getOpacity(), 1.0f);
    }
    EXPECT_TRUE(pool->getObjects(DrawOrder::FIRST).empty());

    pools.addTexturedPos(texture, 3, 4);
    ASSERT_EQ(pool->getObjects(DrawOrder::FIRST).size(), 1u);
    // Vertices are stored as x, y pairs. The 8x8 texture placed at (3, 4) starts with its left top
    // corner, and the third float is the x of the right edge: 3 + 8 = 11.
    const float* v = pool->getObjects(DrawOrder::FIRST)[0].coords->getVertexArray().vertices();
    EXPECT_EQ(v[0], 3.0f);
    EXPECT_EQ(v[1], 4.0f);
    EXPECT_EQ(v[2], 11.0f);
    // Gives up the pool made current by select, as no recording ends here to do it.
    pools.select(DrawPoolType::LAST);
}

TEST_F(DrawPoolManagerTest, UnchangedForegroundFrameIsDiscardedUntilItsDelayPasses)
{
    DrawPool* pool = pools.get(DrawPoolType::FOREGROUND);
    frame(DrawPoolType::FOREGROUND, red);
    ASSERT_TRUE(pool->takeFrame()) << "the first frame differs from nothing";
    const auto first = pool->getDrawingObjects().size();

    frame(DrawPoolType::FOREGROUND, red);
    EXPECT_FALSE(pool->hasNewFrame()) << "unchanged within 100 ms: discarded";
    EXPECT_TRUE(pool->getObjects(DrawOrder::FIRST).empty()) << "a discarded frame leaves nothing behind";
    EXPECT_EQ(pool->getDrawingObjects().size(), first) << "the main thread keeps what it has";

    frame(DrawPoolType::FOREGROUND, Color(0, 255, 0, 255));
    EXPECT_TRUE(pool->takeFrame()) << "a changed frame goes through at once";

    // The comparison is with the last frame handed over, which is green by now, so this one counts
    // as unchanged although the test began with red.
    frame(DrawPoolType::FOREGROUND, Color(0, 255, 0, 255));
    EXPECT_FALSE(pool->hasNewFrame());
    // Moves the last hand-over back by the full delay instead of sleeping. The next frame then
    // finds at least 100 ms gone by, and exactly 100 ms already has to be enough.
    pool->setLastRepaintTime(g_clock.millis() - DrawPoolManager::kForegroundRefreshDelay);
    frame(DrawPoolType::FOREGROUND, Color(0, 255, 0, 255));
    EXPECT_TRUE(pool->takeFrame()) << "after 100 ms an unchanged frame is handed over";
    // The hand-over itself stamps the repaint time, which starts the delay again.
    EXPECT_EQ(pool->getLastRepaintTime(), g_clock.millis());
}

TEST_F(DrawPoolManagerTest, UnchangedMapFrameIsDiscardedUntilForced)
{
    DrawPool* pool = pools.get(DrawPoolType::MAP);
    frame(DrawPoolType::MAP, red);
    ASSERT_TRUE(pool->takeFrame());
    for (int i = 0; i < 3; ++i) {
        frame(DrawPoolType::MAP, red);
        EXPECT_FALSE(pool->hasNewFrame()) << "the map has no delay: unchanged is discarded";
    }
    pools.repaint(DrawPoolType::MAP); // what a resize or an animated texture does
    // The request shows up as a repaint time moved into the past by kForcedRepaintAge.
    EXPECT_EQ(pool->getLastRepaintTime(), g_clock.millis() - DrawPool::kForcedRepaintAge);
    frame(DrawPoolType::MAP, red);
    EXPECT_TRUE(pool->takeFrame()) << "a forced frame goes through although unchanged";
    frame(DrawPoolType::MAP, red);
    EXPECT_FALSE(pool->hasNewFrame()) << "forcing lasts one frame";

    // A moved object is a change even when everything else is equal.
    frame(DrawPoolType::MAP, red, Rect(1, 0, 10, 10));
    EXPECT_TRUE(pool->takeFrame());
    // A shader's temporary delay would let the frame through by time; draws under it are a change.
}

TEST_F(DrawPoolManagerTest, PoolsWithoutFrameBufferHandOverEveryFrame)
{
    DrawPool* pool = pools.get(DrawPoolType::LIGHT);
    for (int i = 0; i < 3; ++i) {
        // Identical frames on purpose: with a frame buffer and no delay, as for the map, the
        // second and third would be discarded. Taking each one in the loop ties every hand-over to
        // its own recording.
        frame(DrawPoolType::LIGHT, red);
        EXPECT_TRUE(pool->takeFrame());
    }
}

TEST_F(DrawPoolManagerTest, StalledMainThreadGetsTheLatestFrameNotABacklog)
{
    DrawPool* pool = pools.get(DrawPoolType::FOREGROUND_MAP);
    // Counting from 1 gives each frame its own red value, so the colour tells which of the five
    // arrived.
    for (int i = 1; i <= 5; ++i)
        frame(DrawPoolType::FOREGROUND_MAP, Color(i, 0, 0, 255));
    EXPECT_FALSE(pool->canRepaint()) << "the preparing side skips a pool whose frame was not taken";
    ASSERT_TRUE(pool->takeFrame());
    // One object means that newer frames replaced the waiting one. Had they been appended, the
    // differing colours would have left more than one object here.
    ASSERT_EQ(pool->getDrawingObjects().size(), 1u);
    EXPECT_EQ(pool->getDrawingObjects()[0].state.color.rgba(), Color(5, 0, 0, 255).rgba());
    EXPECT_FALSE(pool->takeFrame());
}

TEST_F(DrawPoolManagerTest, PoolsPrepareInParallelWhileTheMainThreadTakesFrames)
{
    constexpr int kFrames = 300;
    std::atomic<bool> done{false};
    // Run by two threads at once, each with its own type, so no pool is recorded by two threads.
    const auto prepare = [&](DrawPoolType type) {
        for (int i = 0; i < kFrames; ++i)
            pools.preDraw(type, [&, i] {
                // The y position i % 7 differs between neighbouring frames, for example 6 for i =
                // 6 and 0 for i = 7. The map frames are thus real changes and are not discarded as
                // equal.
                for (int k = 0; k < 20; ++k)
                    pools.addFilledRect(Rect(k, i % 7, 4, 4), Color(k, i % 255, 0, 255));
            });
    };
    std::thread map(prepare, DrawPoolType::MAP);
    std::thread light(prepare, DrawPoolType::LIGHT);
    std::thread taker([&] {
        std::size_t seen = 0;
        // The second condition covers a taker that starts late: with done already set it still has
        // to take something. The last frame waits in its pool until it is taken, so the loop can
        // end.
        while (!done.load(std::memory_order_acquire) || seen == 0) {
            for (DrawPoolType type : {DrawPoolType::MAP, DrawPoolType::LIGHT}) {
                DrawPool* pool = pools.get(type);
                // Taking a frame and walking its objects happen on this one thread, so the list is
                // not exchanged during the walk.
                if (pool->takeFrame())
                    for (const auto& object : pool->getDrawingObjects())
                        seen += object.coords ? object.coords->getVertexCount() : 0;
            }
        }
        EXPECT_GT(seen, 0u);
    });
    // Both preparing threads end before done is set, and the taker is joined last. All three use
    // locals of this test by reference, so they must finish before it returns.
    map.join();
    light.join();
    done.store(true, std::memory_order_release);
    taker.join();
}

// The replay, read back from the screen.
class DrawPoolReplayTest : public GlTest
{
protected:
    void SetUp() override
    {
        // The base class comes first because frame buffers need its GL context. The pools must
        // exist before their frame buffers are created and sized to the test screen.
        GlTest::SetUp();
        pools.createPools();
        pools.createFrameBuffers();
        pools.resize(Size(kSize, kSize));
    }
    void TearDown() override
    {
        // Releases the pools' GL resources while the context still exists, hence before the base
        // class tears it down.
        pools.terminate();
        GlTest::TearDown();
    }

    static ::testing::AssertionResult rgbNear(const Rgba& actual, const Rgba& expected)
    {
        // Sets alpha to 0 on both sides so that only the colour is compared. This is why the
        // expected values below end in 0.
        return near({actual[0], actual[1], actual[2], 0}, {expected[0], expected[1], expected[2], 0});
    }

    DrawPoolManager pools;
};

TEST_F(DrawPoolReplayTest, FrameBufferPoolAndPlainPoolDrawTheirFrames)
{
    const TexturePtr texture = createdTexture(solidImage(8, 8, {0, 0, 255, 255}));
    pools.preDraw(DrawPoolType::FOREGROUND, [&] {
        pools.addFilledRect(Rect(10, 10, 20, 20), Color(255, 0, 0, 255));
        pools.addTexturedRect(Rect(100, 100, 16, 16), texture, Rect(0, 0, 8, 8));
    });
    pools.preDraw(DrawPoolType::LIGHT, [&] {
        // This square lies inside the red one, which covers 10 to 29, while the next lies outside.
        // Pixel (22, 22) thus shows the drawing order, and (42, 42) proves that the light pool was
        // drawn at all. LIGHT is recorded second but drawn first, so recording order does not
        // decide.
        pools.addFilledRect(Rect(20, 20, 5, 5), Color(0, 255, 0, 255));
        pools.addFilledRect(Rect(40, 40, 5, 5), Color(0, 255, 0, 255));
    });
    pools.draw();

    EXPECT_TRUE(rgbNear(readPixel(12, 12), {255, 0, 0, 0}));
    EXPECT_TRUE(rgbNear(readPixel(22, 22), {255, 0, 0, 0})) << "the foreground UI pool is drawn after the light pool";
    EXPECT_TRUE(rgbNear(readPixel(42, 42), {0, 255, 0, 0}));
    EXPECT_TRUE(rgbNear(readPixel(108, 108), {0, 0, 255, 0}));
    EXPECT_TRUE(rgbNear(readPixel(60, 60), {0, 0, 0, 0}));
    EXPECT_TRUE(rgbNear(readPixel(12, 115), {0, 0, 0, 0})) << "the frame buffer is not drawn upside down";
}

TEST_F(DrawPoolReplayTest, DiscardedFrameKeepsTheFrameBufferContent)
{
    pools.preDraw(DrawPoolType::MAP, [&] { pools.addFilledRect(Rect(0, 0, 50, 50), Color(255, 0, 0, 255)); });
    pools.draw();
    // Wipes the screen, so red found afterwards can only come from the pool's frame buffer being
    // drawn again.
    glClear(GL_COLOR_BUFFER_BIT);
    pools.preDraw(DrawPoolType::MAP, [&] { pools.addFilledRect(Rect(0, 0, 50, 50), Color(255, 0, 0, 255)); });
    ASSERT_FALSE(pools.get(DrawPoolType::MAP)->hasNewFrame());
    pools.draw();
    EXPECT_TRUE(rgbNear(readPixel(25, 25), {255, 0, 0, 0})) << "the previous frame is drawn again";
}

TEST_F(DrawPoolReplayTest, ManyQuadsOfOneTextureReplayAsOneDraw)
{
    const TexturePtr texture = createdTexture(solidImage(4, 4, {255, 255, 0, 255}));
    pools.preDraw(DrawPoolType::LIGHT, [&] {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                pools.addTexturedRect(Rect(x * 8, y * 8, 4, 4), texture, Rect(0, 0, 4, 4));
    });
    DrawPool* pool = pools.get(DrawPoolType::LIGHT);
    ASSERT_TRUE(pool->takeFrame());
    // replay returns the number of draws. The 32 x 32 = 1024 quads share texture and state, so
    // they have to merge into one. It is called directly here, after takeFrame, to get at that
    // number.
    EXPECT_EQ(pool->replay(), 1u);
    // Points inside quads at a pitch of 8: x = 130 is 16 * 8 + 2 and y = 250 is 31 * 8 + 2, both
    // within the 4 pixels drawn. Pixel (5, 5) below falls into the gap from 4 to 7.
    for (const Point p : {Point(1, 1), Point(130, 250), Point(249, 9)})
        EXPECT_TRUE(rgbNear(readPixel(p.x, p.y), {255, 255, 0, 0})) << p.x << "," << p.y;
    EXPECT_TRUE(rgbNear(readPixel(5, 5), {0, 0, 0, 0}));
}

TEST_F(DrawPoolReplayTest, ClipRectanglesAndExtraFrameBuffersApply)
{
    pools.preDraw(DrawPoolType::LIGHT, [&] {
        pools.setClipRect(Rect(0, 0, 20, 20));
        pools.addFilledRect(Rect(0, 0, 100, 100), Color(255, 0, 0, 255));
        // Only the clip differs from the first rectangle. If the two were merged under the first
        // clip, rows 20 to 59 would stay black, which pixel (10, 50) would reveal.
        pools.setClipRect(Rect(0, 0, 20, 60));
        pools.addFilledRect(Rect(0, 0, 100, 100), Color(255, 0, 0, 255));
        // Without this, the 20 x 60 clip would still hold and cut away the target at (150, 150).
        pools.resetClipRect();
        // Rendered into an extra frame buffer, then drawn to (150, 150) at twice its size.
        pools.bindFrameBuffer(Size(10, 10));
        // Coordinates count from the extra buffer's own corner, so this fills all of its 10 x 10
        // pixels.
        pools.addFilledRect(Rect(0, 0, 10, 10), Color(0, 255, 0, 255));
        pools.releaseFrameBuffer(Rect(150, 150, 20, 20));
    });
    pools.draw();
    EXPECT_TRUE(rgbNear(readPixel(10, 50), {255, 0, 0, 0})) << "the second clip is its own object";
    EXPECT_TRUE(rgbNear(readPixel(30, 10), {0, 0, 0, 0}));
    EXPECT_TRUE(rgbNear(readPixel(10, 70), {0, 0, 0, 0}));
    EXPECT_TRUE(rgbNear(readPixel(160, 160), {0, 255, 0, 0}));
    // The target covers 150 to 169, so this is its last pixel, and (175, 175) lies outside.
    EXPECT_TRUE(rgbNear(readPixel(169, 169), {0, 255, 0, 0}));
    EXPECT_TRUE(rgbNear(readPixel(175, 175), {0, 0, 0, 0}));
}

TEST_F(DrawPoolReplayTest, ShaderActionsKeepTheirOwnObjects)
{
    const PainterShaderProgramPtr& program = g_painter->getDrawTexturedProgram();
    const TexturePtr texture = createdTexture(solidImage(4, 4, {255, 255, 255, 255}));
    int firstRuns = 0;
    int secondRuns = 0;
    pools.preDraw(DrawPoolType::LIGHT, [&] {
        // The action is stored with the draws and runs at replay, so the counters stay 0 during
        // recording.
        pools.setShaderProgram(program, false, [&] { ++firstRuns; });
        pools.addTexturedRect(Rect(0, 0, 4, 4), texture, Rect(0, 0, 4, 4));
        pools.addTexturedRect(Rect(4, 0, 4, 4), texture, Rect(0, 0, 4, 4));
        // The program and texture are the same as before and only the action differs, which has to
        // be enough to start a new object.
        pools.setShaderProgram(program, false, [&] { ++secondRuns; });
        pools.addTexturedRect(Rect(8, 0, 4, 4), texture, Rect(0, 0, 4, 4));
        pools.resetShaderProgram();
        pools.addTexturedRect(Rect(12, 0, 4, 4), texture, Rect(0, 0, 4, 4));
    });
    DrawPool* pool = pools.get(DrawPoolType::LIGHT);
    EXPECT_EQ(pool->getTemporaryRefreshDelay(), DrawPool::kShaderRefreshDelay);
    ASSERT_TRUE(pool->takeFrame());
    // Four rectangles give three objects: the first two together, the third under its own action,
    // and the fourth without a shader.
    EXPECT_EQ(pool->getDrawingObjects().size(), 3u) << "draws under one action merge, other actions do not";
    pool->replay();
    // Once for the merged object, not once for each of its two rectangles.
    EXPECT_EQ(firstRuns, 1);
    EXPECT_EQ(secondRuns, 1);
    EXPECT_TRUE(rgbNear(readPixel(9, 1), {255, 255, 255, 0}));

    // A silhouette program stays until it is cleared.
    pools.preDraw(DrawPoolType::LIGHT, [&] {
        pools.setShaderProgram(g_painter->getReplaceColorShader());
        // While the replace-colour shader is set, another program is ignored instead of taking its
        // place. Only after resetShaderProgram is the state free again.
        pools.setShaderProgram(program);
        EXPECT_EQ(pool->getCurrentState().shaderProgram, g_painter->getReplaceColorShader());
        pools.resetShaderProgram();
        EXPECT_EQ(pool->getCurrentState().shaderProgram, nullptr);
    });
}
