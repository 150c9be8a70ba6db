// Image effects drawn through a real pool and read back from the screen: placed at their direction's
// offset, at the image's size or their own.
#include "../../graphics/gltest.h"
#include "app/gameconfig.h"
#include "client/world/attachedeffectmanager.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/texturemanager.h"
#include "platform/tempdir.h"
#include "resources/resourcemanager.h"
#include "support/glstage.h"
#include "support/manualclock.h"
#include "support/pngwriter.h"

namespace {

// Registers an 8 × 8 red image as effect 1, draws effects made from it through the foreground
// pool, and reads pixels to find where the image landed. Tests get their effect with getById,
// which hands out a separate object per call, so changing an offset, size or frame on one leaves
// the next one untouched. drawFrame does not clear the screen, so a test that needs an empty
// background before a later frame clears it itself.
class ImageEffectGlTest : public GlTest
{
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        g_resources.init("world_gl_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_tmp.path().string()));
        g_textures.init();
        glstage::openDrawPools(kSize);
        // The image must be on disk before registerByImage is asked for it, and the texture
        // manager must be running by then.
        m_tmp.write("images/red.png", testpng::encodeRgba(8, 8, testpng::solid(8, 8, 255, 0, 0, 255)));
        ASSERT_TRUE(g_attachedEffects.registerByImage(1, "red", "/images/red", false));
    }
    void TearDown() override
    {
        // Effects hold textures, so they are released before the draw pool and the texture manager
        // shut down.
        g_attachedEffects.clear();
        g_drawPool.terminate();
        g_textures.terminate();
        g_resources.terminate();
        GlTest::TearDown();
    }

    void drawFrame(const AttachedEffectPtr& effect, const Point& dest)
    {
        // The check sits inside the callback because draw reports there whether it drew; a false
        // result fails the test even if the pixels happen to match.
        g_drawPool.preDraw(DrawPoolType::FOREGROUND, [&] { EXPECT_TRUE(effect->draw(dest, false, nullptr)); });
        g_drawPool.draw();
    }
    static ::testing::AssertionResult rgbNear(const Rgba& actual, const Rgba& expected)
    {
        return near({actual[0], actual[1], actual[2], 0}, {expected[0], expected[1], expected[2], 0});
    }

    ManualClock m_clock;
    TempDir m_tmp;
};

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kNothing{0, 0, 0, 0};

TEST_F(ImageEffectGlTest, DrawsAtTheOffsetOfItsDirection)
{
    const AttachedEffectPtr effect = g_attachedEffects.getById(1);
    ASSERT_TRUE(effect && effect->getTexture());
    effect->setDirOffset(2, -20, -30);
    // Offsets are kept per direction, so the one set for direction 2 applies only once the effect
    // faces that way.
    effect->setDirection(2);
    drawFrame(effect, Point(50, 50));
    // dest − offset: (70, 80), 8 × 8 pixels.
    EXPECT_TRUE(rgbNear(readPixel(70, 80), kRed));
    // The image covers 70 to 77 across and 80 to 87 down. This reads its last pixel and the next
    // line the first one outside, so an error of one pixel in place or size is caught.
    EXPECT_TRUE(rgbNear(readPixel(77, 87), kRed));
    EXPECT_TRUE(rgbNear(readPixel(78, 88), kNothing));
    EXPECT_TRUE(rgbNear(readPixel(52, 52), kNothing)) << "not at the unmoved point";
}

TEST_F(ImageEffectGlTest, OwnSizeStretchesTheImage)
{
    const AttachedEffectPtr effect = g_attachedEffects.getById(1);
    ASSERT_TRUE(effect);
    // The effect's own size replaces the image's 8 × 8: drawn at 100, 100 it covers 100 to 119
    // across and 100 to 109 down.
    effect->setSize(Size(20, 10));
    drawFrame(effect, Point(100, 100));
    EXPECT_TRUE(rgbNear(readPixel(100, 100), kRed));
    EXPECT_TRUE(rgbNear(readPixel(119, 109), kRed));
    // The outside probes leave a gap of one pixel: row 110 and column 120, right at the edge, are
    // not checked.
    EXPECT_TRUE(rgbNear(readPixel(119, 111), kNothing));
    EXPECT_TRUE(rgbNear(readPixel(121, 105), kNothing));
}

} // namespace

namespace {

TEST_F(ImageEffectGlTest, AnimatedImageCopiesStartAtFrameZero)
{
    std::vector<testpng::ApngFrame> frames(3);
    const uint8_t reds[] = {255, 0, 0};
    const uint8_t greens[] = {0, 255, 0};
    for (int i = 0; i < 3; ++i) {
        frames[i].width = frames[i].height = 4;
        // A delay of 100/1000 of a second is 100 ms, so advancing the clock by 100 moves the
        // animation on by exactly one frame.
        frames[i].delayNum = 100;
        frames[i].delayDen = 1000;
        // The frames are solid red, green and blue in turn, so the colour read back tells which
        // frame was drawn.
        frames[i].rgba = testpng::solid(4, 4, reds[i], greens[i], i == 2 ? 255 : 0, 255);
    }
    m_tmp.write("images/cycle.png", testpng::encodeApng(4, 4, frames));
    ASSERT_TRUE(g_attachedEffects.registerByImage(2, "cycle", "/images/cycle", false));
    const AttachedEffectPtr first = g_attachedEffects.getById(2);
    ASSERT_TRUE(first && first->getTexture() && first->getTexture()->isAnimatedTexture());
    drawFrame(first, Point(10, 10));
    EXPECT_TRUE(rgbNear(readPixel(11, 11), kRed)) << "frame 0";
    m_clock.advance(100);
    drawFrame(first, Point(10, 10));
    EXPECT_EQ(first->getImageFrame(), 1u);
    EXPECT_TRUE(rgbNear(readPixel(11, 11), {0, 255, 0, 255})) << "frame 1";
    // Fetched only after the first effect has reached frame 1; a frame counter shared between the
    // two would show 1 here instead of 0.
    const AttachedEffectPtr second = g_attachedEffects.getById(2);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->getImageFrame(), 0u);
    EXPECT_EQ(first->getImageFrame(), 1u) << "copies keep their own frame";
}

} // namespace

namespace {

TEST_F(ImageEffectGlTest, MoveGlidesOverItsDurationAndBounceLifts)
{
    const AttachedEffectPtr effect = g_attachedEffects.getById(1);
    ASSERT_TRUE(effect);
    const int sprite = g_gameConfig.getSpriteSize();
    effect->setDuration(1000);
    // One tile to the east over 1000 ms, so after 500 ms the image has gone half a sprite: with a
    // sprite size of 32 its left edge would be at 10 + 16 = 26.
    effect->move(Position(100, 100, 7), Position(101, 100, 7));
    m_clock.advance(500);
    drawFrame(effect, Point(10, 10));
    EXPECT_TRUE(rgbNear(readPixel(10 + sprite / 2, 10), kRed)) << "half way";
    // The pixel just left of the expected edge must be empty; red there would mean the image was
    // stretched or had not moved far enough.
    EXPECT_TRUE(rgbNear(readPixel(10 + sprite / 2 - 1, 10), kNothing));

    // A new effect has no movement of its own, so the lift measured below comes from the bounce
    // alone.
    const AttachedEffectPtr bouncing = g_attachedEffects.getById(1);
    bouncing->setBounce(0, 10, 100);
    m_clock.advance(10);
    glClear(GL_COLOR_BUFFER_BIT);
    drawFrame(bouncing, Point(100, 100));
    // At the top of the wave the lift is 10 pixels both left and up, so the image covers 90 to 97
    // each way. Pixel 98, 98 is then the first one outside it, and would be empty only if the
    // image had moved.
    EXPECT_TRUE(rgbNear(readPixel(90, 90), kRed)) << "lifted by the top of the wave";
    EXPECT_TRUE(rgbNear(readPixel(98, 98), kNothing));
}

} // namespace
