// Thing textures, read back from a real GL context: the picture layout, shared and mask cells, the
// drawn rectangle with displacement, scale and opacity, the light, the asynchronous build with its
// busy retries, the release, missing protobuf sprites and degenerate layouts.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "app/gameconfig.h"
#include "app/graphicalapplication.h"
#include "client/client.h"
#include "client/clientdoubles.h"
#include "client/things/spriteappearances.h"
#include "client/things/spritemanager.h"
#include "client/things/thingtextures.h"
#include "client/things/thingtypemanager.h"
#include "client/view/lightview.h"
#include "core/clock.h"
#include "core/threadpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/gltest.h"
#include "graphics/shadermanager.h"
#include "platform/tempdir.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"
#include "support/glstage.h"
#include "support/logmark.h"
#include "support/spritesheetwriter.h"
#include "support/sprwriter.h"

namespace {

using SprRun = testspr::Run;
using testspr::SprWriter;

// Builds textures from small generated sprite files, draws them in a real GL context and reads
// pixels back to check layout and placement. A typical test writes sprites with loadSprites,
// describes a thing with makeType, and then inspects the texture entry or draws it through
// drawFrame. Builds run either inside the request or, with the asynchronous flag set, on
// g_threadPool, where a test has to call waitForBuilds before looking at the result. Sprite
// sources, draw pools and the flag are global, so TearDown lets queued builds finish before it
// unloads them.
class ThingTextureTest : public GlTest
{
protected:
    // The search path has to be in place before sprites can be loaded by names such as "/things",
    // which refer to files in the temporary directory.
    void SetUp() override
    {
        GlTest::SetUp();
        LuaInterface::designateLuaThread(-1);
        g_lua.init();
        g_app.registerLuaFunctions();
        g_client.registerLuaFunctions();
        g_resources.init("thingtexture_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_tmp.path().generic_string()));
        g_client.setGame(m_game);
        g_things.init();
        glstage::openDrawPools(kSize);
    }

    // The wait comes first because a queued build may still be reading the sprites that are
    // unloaded below. The asynchronous flag is cleared so that the next test again builds inside
    // the request.
    void TearDown() override
    {
        waitForBuilds();
        g_drawPool.terminate();
        g_sprites.unload();
        g_spriteAppearances.unload();
        g_app.setLoadingAsyncTexture(false);
        g_things.terminate();
        g_client.resetServices();
        g_resources.terminate();
        g_lua.terminate();
        GlTest::TearDown();
    }

    // Waiting for an empty task gives builds queued before it the chance to start. One of them may
    // still be running on another worker, and the pause gives it time to finish.
    static void waitForBuilds()
    {
        g_threadPool.submit([] {}).wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    // Sprites are numbered from 1 in the order they were added to the writer. A failed ASSERT here
    // leaves just this helper, not the calling test.
    void loadSprites(const SprWriter& writer)
    {
        m_tmp.write("things.spr", writer.bytes());
        ASSERT_TRUE(g_sprites.loadSpr("/things"));
    }

    // The type is not entered in g_things; tests that go through ThingTextures add it themselves.
    // The fixed id 1 and the name "probe" turn up in the expected log messages.
    static std::shared_ptr<ThingType> makeType(ThingCategory category, Size size, uint8_t layers, uint8_t px, uint8_t py,
                                               uint8_t pz, uint8_t phases, std::vector<uint32_t> sprites)
    {
        auto type = std::make_shared<ThingType>();
        type->setIdentity(1, category);
        type->setName("probe");
        type->setSize(size);
        type->setGrid(layers, px, py, pz, phases);
        type->setSprites(std::move(sprites));
        return type;
    }

    // Records one frame of the light pool (a plain pool drawn straight to the screen) and shows it.
    void drawFrame(const std::function<void()>& draw)
    {
        // Starts from an empty picture, so a reading of zero means that nothing was drawn at that
        // point in this frame.
        glClear(GL_COLOR_BUFFER_BIT);
        g_drawPool.preDraw(DrawPoolType::LIGHT, draw);
        g_drawPool.draw();
    }

    // The light pool writes no alpha: colours only.
    static ::testing::AssertionResult rgbNear(const Rgba& actual, const Rgba& expected)
    {
        // Sets both alpha values to 0 before comparing, so the fourth number in an expected colour
        // has no effect.
        return near({actual[0], actual[1], actual[2], 0}, {expected[0], expected[1], expected[2], 0});
    }

    CallLog m_log;
    std::shared_ptr<FakeGame> m_game = std::make_shared<FakeGame>(m_log);
    TempDir m_tmp;
};

// Gives the ids 1 to count, or the same id count times when value is not 0: ids(3) is 1, 2, 3 and
// ids(3, 1) is 1, 1, 1.
std::vector<uint32_t> ids(uint32_t count, uint32_t value = 0)
{
    std::vector<uint32_t> out(count);
    for (uint32_t i = 0; i < count; ++i)
        out[i] = value ? value : i + 1;
    return out;
}

// Twelve patterns with two layers of four tiles need 12 x 2 x 4 = 96 sprite ids, all of them
// sprite 1 here. The picture has more cells than that suggests because a creature's mask layer is
// split into four cells, one for each mask colour, beside the base layer.
TEST_F(ThingTextureTest, SixtyCellCreatureFitsInA512PictureOfEightColumns)
{
    loadSprites(SprWriter().addSolid(0, 1024, 200, 0, 0));
    // 2 x 2 tiles, 4 x 3 x 1 patterns, 2 layers: 5 layer cells each, 60 cells, 240 tiles.
    auto type = makeType(ThingCategoryCreature, {2, 2}, 2, 4, 3, 1, 1, ids(96, 1));
    const ThingTexturePtr entry = type->getTexture(0);
    ASSERT_TRUE(entry->texture);
    // Each cell is 64 pixels square, so eight columns take 512 pixels, and 60 cells need eight
    // rows, the last one partly filled.
    EXPECT_EQ(entry->texture->getSize(), Size(512, 512));
    ASSERT_EQ(entry->rects.size(), 60u);
    EXPECT_EQ(entry->rects[9].origin, Rect(64, 64, 64, 64)) << "cell 9: column 1, row 1";
    // 59 = 7 x 8 + 3, which is column 3 of row 7, the last cell in use.
    EXPECT_EQ(entry->rects[59].origin, Rect(3 * 64, 7 * 64, 64, 64));
    EXPECT_EQ(entry->rects[0].drawn, Rect(0, 0, 64, 64));
    // The solid sprite covers its tile completely, so the build reports the type as opaque.
    EXPECT_EQ(type->getOpaque(), 1);
    EXPECT_FALSE(type->isLoading());
}

TEST_F(ThingTextureTest, ItemLayersShareTheirCellAndDrawOneRectangle)
{
    testspr::Sprite lower;
    // Skips 512 transparent pixels, which is 16 rows of 32, so the green run that follows starts
    // at the middle of the sprite.
    lower.runs.push_back(SprRun{512, {}});
    SprRun green;
    for (int i = 0; i < 512; ++i)
        green.pixels.insert(green.pixels.end(), {0, 255, 0});
    lower.runs.push_back(green);
    // Layer 0 red all over, layer 1 green on its lower half, drawn over it.
    SprWriter writer;
    writer.addSolid(0, 1024, 255, 0, 0).add(lower);
    loadSprites(writer);
    auto type = makeType(ThingCategoryItem, {1, 1}, 2, 1, 1, 1, 1, {1, 2});
    // The 32-pixel tile covers 100 to 131 on both axes. Row 5 of the tile must show layer 0 and
    // row 25 layer 1, while 99 and 132 lie just outside the tile.
    drawFrame([&] { type->draw(Point(100, 100), 0, 0, 0, 0, 0); });
    EXPECT_TRUE(rgbNear(readPixel(105, 105), {255, 0, 0, 255}));
    EXPECT_TRUE(rgbNear(readPixel(105, 125), {0, 255, 0, 255}));
    EXPECT_TRUE(rgbNear(readPixel(99, 99), {0, 0, 0, 0}));
    EXPECT_TRUE(rgbNear(readPixel(132, 132), {0, 0, 0, 0}));
}

TEST_F(ThingTextureTest, ExactSizeDisplacementScaleOpacityAndLight)
{
    // Visible from 4 pixels from the left and 10 from the top.
    testspr::Sprite sprite;
    // A run is a count of transparent pixels followed by coloured ones. This one skips ten full
    // rows and four pixels, then fills columns 4 to 31 of row 10.
    SprRun first{10 * 32 + 4, {}};
    for (int i = 0; i < 28; ++i)
        first.pixels.insert(first.pixels.end(), {0, 0, 255});
    sprite.runs.push_back(first);
    // Each further run skips 4 pixels and paints 28, exactly one row of 32, so the left edge stays
    // straight down to row 31. The visible part is 28 wide and 22 high.
    for (int row = 11; row < 32; ++row) {
        SprRun run{4, first.pixels};
        sprite.runs.push_back(run);
    }
    loadSprites(SprWriter().add(sprite));
    auto type = makeType(ThingCategoryItem, {1, 1}, 1, 1, 1, 1, 1, {1});
    // The larger side of the visible 28 x 22 part, not the tile's 32.
    EXPECT_EQ(type->getExactSize(), 28);
    EXPECT_EQ(type->getTexture(0)->rects[0].offset, Point(4, 10));

    type->setDisplacement(Point(8, 8));
    type->setLight(Light{5, 100});
    type->setAttribute(ThingAttrLight);
    LightView lights(g_drawPool.get(DrawPoolType::LIGHT));
    drawFrame([&] { type->draw(Point(100, 100), 0, 0, 0, 0, 0, Color::white, true, &lights); });
    // Drawn box: 28 x 22 at (100 + 4 - 8, 100 + 10 - 8).
    EXPECT_TRUE(rgbNear(readPixel(96, 102), {0, 0, 255, 255}));
    // Last pixel of the box: 96 + 28 - 1 = 123 across and 102 + 22 - 1 = 123 down.
    EXPECT_TRUE(rgbNear(readPixel(123, 123), {0, 0, 255, 255}));
    EXPECT_TRUE(rgbNear(readPixel(95, 102), {0, 0, 0, 0}));
    EXPECT_TRUE(rgbNear(readPixel(96, 101), {0, 0, 0, 0}));
    ASSERT_EQ(lights.getSources().size(), 1u);
    // The light sits at the middle of the drawn box, not of the tile. Integer division rounds
    // down: 219 / 2 gives 109 across and 225 / 2 gives 112 down.
    EXPECT_EQ(lights.getSources()[0].x, (2 * 96 + 28 - 1) / 2);
    EXPECT_EQ(lights.getSources()[0].y, (2 * 102 + 22 - 1) / 2);
    EXPECT_EQ(lights.getSources()[0].intensity, 5);

    // Scale 2 doubles offsets and size.
    g_drawPool.get(DrawPoolType::LIGHT)->setScaleFactor(2.0f);
    drawFrame([&] { type->draw(Point(100, 100), 0, 0, 0, 0, 0); });
    // The factor belongs to the pool, not to the frame, so it is put back before the next drawing.
    g_drawPool.get(DrawPoolType::LIGHT)->setScaleFactor(1.0f);
    EXPECT_TRUE(rgbNear(readPixel(92, 104), {0, 0, 255, 255}));
    EXPECT_TRUE(rgbNear(readPixel(147, 147), {0, 0, 255, 255}));
    EXPECT_TRUE(rgbNear(readPixel(149, 149), {0, 0, 0, 0}));

    // Half opacity: drawn with alpha 0.5, and the first build finds the type not opaque.
    auto faded = makeType(ThingCategoryItem, {1, 1}, 1, 1, 1, 1, 1, {1});
    // Set before the first request, because that build decides whether the type counts as opaque.
    faded->setOpacity(0.5f);
    drawFrame([&] { faded->draw(Point(100, 100), 0, 0, 0, 0, 0); });
    const Rgba half = readPixel(110, 115);
    // Blue 255 at half opacity over the cleared background is 127.5; the tolerance allows for
    // rounding.
    EXPECT_NEAR(half[2], 128, 3);
    EXPECT_EQ(faded->getOpaque(), 0);
}

// The mask sprite is red in its upper 16 rows and blue in its lower 16, so one sprite shows both
// that a cell picks up its own colour and that it ignores the other.
TEST_F(ThingTextureTest, CreatureMaskCellsHoldOneMaskColourEach)
{
    SprRun mixed;
    for (int i = 0; i < 1024; ++i) {
        if (i < 512)
            mixed.pixels.insert(mixed.pixels.end(), {255, 0, 0}); // red: the first mask colour
        else
            mixed.pixels.insert(mixed.pixels.end(), {0, 0, 255}); // blue: the third
    }
    testspr::Sprite mask;
    mask.runs.push_back(mixed);
    loadSprites(SprWriter().addSolid(0, 1024, 10, 10, 10).add(mask));
    auto type = makeType(ThingCategoryCreature, {1, 1}, 2, 1, 1, 1, 1, {1, 2});
    // One base cell plus four mask cells, although the type has only two layers.
    ASSERT_EQ(type->getTexture(0)->rects.size(), 5u);
    // Frame 1 is the red mask cell: white where the mask is red, clear elsewhere.
    drawFrame([&] { type->draw(Point(100, 100), 1, 0, 0, 0, 0); });
    EXPECT_TRUE(rgbNear(readPixel(110, 105), {255, 255, 255, 255}));
    EXPECT_TRUE(rgbNear(readPixel(110, 125), {0, 0, 0, 0}));
    drawFrame([&] { type->draw(Point(100, 100), 3, 0, 0, 0, 0); });
    EXPECT_TRUE(rgbNear(readPixel(110, 125), {255, 255, 255, 255})) << "blue mask cell";
    drawFrame([&] { type->draw(Point(100, 100), 0, 0, 0, 0, 0); });
    EXPECT_TRUE(rgbNear(readPixel(110, 105), {10, 10, 10, 255})) << "the base layer";
}

// Follows one type through its whole life: a build that finds no free slot, a successful retry, a
// release, and a rebuild inside the request.
TEST_F(ThingTextureTest, AsynchronousBuildsRetryABusySlotAndReleaseKeepsTheRectangles)
{
    loadSprites(SprWriter().addSolid(0, 1024, 0, 200, 0).addSolid(0, 1024, 0, 0, 200));
    g_app.setLoadingAsyncTexture(true);
    g_sprites.openWorkerStreams();
    auto type = makeType(ThingCategoryItem, {1, 1}, 1, 1, 1, 1, 2, {1, 2});

    // Every slot held: the queued build stops without a texture and the next request tries again.
    const auto set = g_sprites.current();
    // State 1 marks a slot as held, so the worker finds none it can use. The loop further down
    // stores 2 to make them available again.
    for (const auto& slot : set->slots)
        slot->state.store(1);
    EXPECT_FALSE(type->getTexture(0)->texture) << "the first request only queues the build";
    waitForBuilds();
    // The loading flag must be cleared even when a build gives up; if it stayed set, the type
    // would look busy and the retry below could not be queued.
    EXPECT_FALSE(type->isLoading());
    EXPECT_FALSE(type->hasTexture());
    for (const auto& slot : set->slots)
        slot->state.store(2);

    // Drawing asks for the texture itself, so this frame is also what queues the second build.
    drawFrame([&] { type->draw(Point(10, 10), 0, 0, 0, 0, 0); });
    EXPECT_TRUE(rgbNear(readPixel(20, 20), {0, 0, 0, 0})) << "nothing drawn while the build runs";
    waitForBuilds();
    ASSERT_TRUE(type->hasTexture());
    // Phase 1 has not been requested before this line, and a fresh request would only queue a
    // build. A texture here therefore comes from the task that was queued for phase 0.
    ASSERT_TRUE(type->getTexture(1)->texture) << "the task builds every phase";
    drawFrame([&] { type->draw(Point(10, 10), 0, 0, 0, 0, 1); });
    EXPECT_TRUE(rgbNear(readPixel(20, 20), {0, 0, 200, 255}));

    // The housekeeping's view: built, used now, released, rebuilt on the next request.
    g_things.editThingTypes(ThingCategoryItem).push_back(type);
    ThingTextures textures;
    const std::size_t index = g_things.getThingTypes(ThingCategoryItem).size() - 1;
    EXPECT_TRUE(textures.hasBuiltTexture(ThingCategoryItem, index));
    // An exact comparison: it holds as long as g_clock reports the same millisecond value as at
    // the type's last use.
    EXPECT_EQ(textures.getLastTextureUse(ThingCategoryItem, index), g_clock.millis());
    // Kept as a copy, so it can be compared after the entry has been released.
    const Rect drawnBefore = type->getTexture(0)->rects[0].drawn;
    textures.releaseTextures(ThingCategoryItem, index);
    EXPECT_FALSE(textures.hasBuiltTexture(ThingCategoryItem, index));
    EXPECT_FALSE(type->hasTexture());
    // With the flag off, the request below builds before it returns, and no wait is needed.
    g_app.setLoadingAsyncTexture(false);
    const ThingTexturePtr rebuilt = type->getTexture(0);
    EXPECT_TRUE(rebuilt->texture);
    EXPECT_EQ(rebuilt->rects[0].drawn, drawnBefore);
}

// Puts a type in the state where one phase has its texture and the build of another is pending,
// then checks that the housekeeping neither reports nor releases it.
TEST_F(ThingTextureTest, TheHousekeepingLeavesATypeAloneWhileItBuilds)
{
    loadSprites(SprWriter().addSolid(0, 1024, 0, 200, 0).addSolid(0, 1024, 0, 0, 200));
    auto type = makeType(ThingCategoryItem, {1, 1}, 1, 1, 1, 1, 2, {1, 2});
    ASSERT_TRUE(type->getTexture(0)->texture) << "phase 0 built at once";
    g_things.editThingTypes(ThingCategoryItem).push_back(type);
    const std::size_t index = g_things.getThingTypes(ThingCategoryItem).size() - 1;
    ThingTextures textures;
    EXPECT_TRUE(textures.hasBuiltTexture(ThingCategoryItem, index));

    // Every worker held: the build of phase 1 waits in the queue with the loading flag set.
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::vector<std::future<void>> blockers;
    // One blocking task for each worker leaves none free to pick up the build. Each lambda keeps
    // its own copy of the shared future.
    for (std::size_t w = 0; w < g_threadPool.getWorkerCount(); ++w)
        blockers.push_back(g_threadPool.submit([gate] { gate.wait(); }));
    // Switched on only now, because phase 0 had to be built inside its request.
    g_app.setLoadingAsyncTexture(true);
    EXPECT_FALSE(type->getTexture(1)->texture);
    EXPECT_TRUE(type->isLoading());
    // Phase 0 does have a texture, so the answer changes purely because the type is loading.
    EXPECT_FALSE(textures.hasBuiltTexture(ThingCategoryItem, index)) << "never released while building";
    textures.releaseTextures(ThingCategoryItem, index);
    EXPECT_TRUE(type->getTexture(0)->texture) << "the release skipped the building type";

    // Frees all workers at once. The build was queued behind the blockers, so they are waited for
    // before the build itself.
    release.set_value();
    for (auto& blocker : blockers)
        blocker.wait();
    waitForBuilds();
    EXPECT_FALSE(type->isLoading());
    EXPECT_TRUE(type->getTexture(1)->texture);
    EXPECT_TRUE(textures.hasBuiltTexture(ThingCategoryItem, index));
}

// Repeated draws of a thing whose sprite cannot be found must not fill the log, yet a new sprite
// source deserves a fresh attempt. With the game's protocol at 1281, sprites come from
// g_spriteAppearances, which holds no sheet here.
TEST_F(ThingTextureTest, MissingProtobufSpritesLogOnceUntilTheSourceChanges)
{
    m_game->protocolVersion = 1281;
    auto type = makeType(ThingCategoryEffect, {1, 1}, 1, 1, 1, 1, 1, {4242});
    LogMark mark;
    drawFrame([&] {
        // In the foreground pool the build happens during the draw, so the failure is logged
        // before drawFrame returns.
        g_drawPool.select(DrawPoolType::FOREGROUND);
        type->draw(Point(0, 0), 0, 0, 0, 0, 0);
        type->draw(Point(0, 0), 0, 0, 0, 0, 0);
    });
    EXPECT_FALSE(type->hasTexture());
    // Two draws but one message: the second draw does not attempt the build again.
    EXPECT_EQ(mark.count(Fw::LogError, "Failed to fetch sprite id 4242 for thing probe (1, effect), layer 0, pattern 0x0x0, frame 0"), 1);
    // Unloading counts as a change of source. The counter still includes the first message, so one
    // new attempt brings it to 2.
    g_spriteAppearances.unload();
    drawFrame([&] {
        g_drawPool.select(DrawPoolType::FOREGROUND);
        type->draw(Point(0, 0), 0, 0, 0, 0, 0);
    });
    EXPECT_EQ(mark.count(Fw::LogError, "Failed to fetch sprite id 4242"), 2) << "tried again after a reload";
}

// A sprite wider than its cell would spill into the cell beside it in the shared picture. Green
// and red sprites in adjacent cells make such a spill visible.
TEST_F(ThingTextureTest, ProtobufSpritesLargerThanTheTypeStayInTheirCell)
{
    m_game->protocolVersion = 1281;
    m_tmp.write("assets/small.lzma", testsheet::sheetFile(testsheet::solidSheet(0, 255, 0, 255)));
    m_tmp.write("assets/large.lzma", testsheet::sheetFile(testsheet::solidSheet(255, 0, 0, 255)));
    g_spriteAppearances.setPath("/assets/");
    // Ids 1 to 144 come from the green sheet and 145 to 180 from the red one. The 36 sprites of 64
    // x 64 pixels cover the same area as the 144 of 32 x 32.
    g_spriteAppearances.addSpriteSheet(std::make_shared<SpriteSheet>(1, 144, 0, "small.lzma"));
    g_spriteAppearances.addSpriteSheet(std::make_shared<SpriteSheet>(145, 180, 3, "large.lzma"));
    // Cell 0 a 32-pixel green sprite, cell 1 a 64-pixel red one whose corner meets the cell's.
    auto type = makeType(ThingCategoryItem, {1, 1}, 1, 2, 1, 1, 1, {1, 145});
    // This first frame is there for the immediate build; the frames after it draw the finished
    // texture through the light pool. The ASSERT leaves just the lambda, so the test carries on
    // after a failure.
    drawFrame([&] {
        g_drawPool.select(DrawPoolType::FOREGROUND);
        ASSERT_TRUE(type->getTexture(0)->texture) << "foreground drawing builds protobuf types at once";
    });
    drawFrame([&] { type->draw(Point(100, 100), 0, 0, 0, 0, 0); });
    EXPECT_TRUE(rgbNear(readPixel(101, 101), {0, 255, 0, 0})) << "the neighbour's sprite stays out";
    EXPECT_TRUE(rgbNear(readPixel(130, 130), {0, 255, 0, 0}));
    // The third argument picks the pattern, here the red cell. Its sprite is 64 pixels wide, but
    // at (133, 133), just past the 32-pixel cell, nothing may appear.
    drawFrame([&] { type->draw(Point(100, 100), 0, 1, 0, 0, 0); });
    EXPECT_TRUE(rgbNear(readPixel(101, 101), {255, 0, 0, 0}));
    EXPECT_TRUE(rgbNear(readPixel(133, 133), {0, 0, 0, 0}));
}

// A custom image that cannot be loaded costs one log entry but no picture: the same request goes
// on to build from the type's sprite.
TEST_F(ThingTextureTest, AFailingCustomImageFallsBackToTheSprites)
{
    loadSprites(SprWriter().addSolid(0, 1024, 0, 0, 255));
    auto type = makeType(ThingCategoryItem, {1, 1}, 1, 1, 1, 1, 1, {1});
    type->setCustomImage("/no/such/picture");
    LogMark mark;
    ASSERT_TRUE(type->getTexture(0)->texture);
    EXPECT_EQ(mark.count(Fw::LogError, "Failed to load the image '/no/such/picture' of thing 1"), 1);
    drawFrame([&] { type->draw(Point(100, 100), 0, 0, 0, 0, 0); });
    EXPECT_TRUE(rgbNear(readPixel(110, 110), {0, 0, 255, 0}));
}

// Drawing through an intermediate buffer must not move or enlarge the thing. The sprite is red and
// the shader paints green, so green pixels also prove that the shader ran.
TEST_F(ThingTextureTest, ShadersThatNeedAFrameBufferDrawThroughACentredSquare)
{
    // Paints the texture's visible pixels green.
    constexpr const char* kGreen = R"glsl(
varying mediump vec2 v_TexCoord;
uniform sampler2D u_Tex0;
void main()
{
    gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0) * texture2D(u_Tex0, v_TexCoord).a;
}
)glsl";
    g_shaders.createFragmentShaderFromCode("thing-green", kGreen, true);
    const PainterShaderProgramPtr shader = g_shaders.getShader("thing-green");
    ASSERT_TRUE(shader);
    loadSprites(SprWriter().addSolid(0, 1024, 255, 0, 0));
    auto type = makeType(ThingCategoryItem, {1, 1}, 1, 1, 1, 1, 1, {1});
    drawFrame([&] {
        // Set on the pool before the draw, which uses it for this thing and must leave no shader
        // behind for whatever is drawn next.
        g_drawPool.setShaderProgram(shader);
        type->draw(Point(100, 100), 0, 0, 0, 0, 0);
        EXPECT_FALSE(g_drawPool.getCurrentPool()->getCurrentState().shaderProgram) << "the shader is reset afterwards";
    });
    // The frame buffer's square is placed so that the thing lands where it would without the shader.
    EXPECT_TRUE(rgbNear(readPixel(116, 116), {0, 255, 0, 0}));
    EXPECT_TRUE(rgbNear(readPixel(100, 100), {0, 255, 0, 0}));
    // The corners (100, 100) and (131, 131) are the first and last pixels of the tile, and the
    // checks one pixel further out would catch a shift in either direction.
    EXPECT_TRUE(rgbNear(readPixel(131, 131), {0, 255, 0, 0}));
    EXPECT_TRUE(rgbNear(readPixel(99, 99), {0, 0, 0, 0}));
    EXPECT_TRUE(rgbNear(readPixel(132, 132), {0, 0, 0, 0}));
    EXPECT_TRUE(rgbNear(readPixel(150, 150), {0, 0, 0, 0})) << "nothing beyond the square";
    EXPECT_TRUE(rgbNear(readPixel(70, 70), {0, 0, 0, 0}));
    // TearDown does not touch g_shaders, so the program is removed here, while the GL context
    // still exists.
    g_shaders.clear();
}

// Layouts without any cell must give an empty result for each question asked of them, and drawing
// them must not leave a build pending.
TEST_F(ThingTextureTest, DegenerateLayoutsBuildNothing)
{
    loadSprites(SprWriter().addSolid(0, 1024, 1, 1, 1));
    // In turn: no width, no pattern across, a negative size, and no phases. The negative case
    // matters because -1 x -1 gives 1, which a check of the product alone would accept.
    const std::shared_ptr<ThingType> types[] = {
        makeType(ThingCategoryItem, {0, 1}, 1, 1, 1, 1, 1, {1}),
        makeType(ThingCategoryItem, {1, 1}, 1, 0, 1, 1, 1, {1}),
        makeType(ThingCategoryItem, {-1, -1}, 1, 1, 1, 1, 1, {1}),
        makeType(ThingCategoryItem, {1, 1}, 1, 1, 1, 1, 0, {1}),
    };
    for (const auto& type : types) {
        EXPECT_FALSE(type->getTexture(0)->texture);
        EXPECT_EQ(type->getExactSize(), 0);
        drawFrame([&] { type->draw(Point(10, 10), 0, 0, 0, 0, 0); });
        EXPECT_FALSE(type->isLoading());
    }
    // A type with nothing set at all, not even an identity, must give the same empty answers.
    const auto null = std::make_shared<ThingType>();
    EXPECT_FALSE(null->getTexture(0)->texture);
    EXPECT_EQ(null->getExactSize(), 0);
}

} // namespace
