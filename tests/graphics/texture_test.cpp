// Textures: matrices, sizing limits, upload and drawing, flags, and GL work kept on the main thread.
#include <thread>

#include "gltest.h"
#include "graphics/animatedtexture.h"

namespace {

// Binds the texture straight through GL, behind the painter's back, to read one of its parameters.
// Binding the painter's recorded texture again afterwards keeps that record equal to the real GL
// state; otherwise a later draw could skip a bind it needs.
GLint textureParameter(uint32_t id, GLenum name)
{
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, id);
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    glBindTexture(GL_TEXTURE_2D, g_painter->getBoundTexture());
    return value;
}

} // namespace

using TextureTest = GlTest;

TEST(TextureMatrices, EqualSizesShareAnEntryAndFlipsDoNot)
{
    const uint16_t a = TextureMatrices::indexFor(Size(32, 32), false);
    const uint16_t b = TextureMatrices::indexFor(Size(32, 32), false);
    const uint16_t flipped = TextureMatrices::indexFor(Size(32, 32), true);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, flipped);
    const Matrix3* m = TextureMatrices::get(flipped);
    ASSERT_NE(m, nullptr);
    // The matrix maps pixels to texture coordinates. With a height of 32 the flipped row gives y *
    // -1/32 + 1, so y = 0 maps to 1 and y = 32 to 0.
    EXPECT_FLOAT_EQ((*m)[0], 1.0f / 32);
    EXPECT_FLOAT_EQ((*m)[4], -1.0f / 32);
    EXPECT_FLOAT_EQ((*m)[7], 1.0f);
    EXPECT_EQ(TextureMatrices::get(static_cast<uint16_t>(TextureMatrices::count())), nullptr);
}

TEST(TextureMatrices, ConcurrentSizingAgreesOnIndices)
{
    std::vector<std::thread> threads;
    std::vector<uint16_t> indices(8);
    for (std::size_t t = 0; t < indices.size(); ++t)
        threads.emplace_back([&indices, t] {
            // Each of the eight threads asks for the same 200 sizes, 1001x7 to 1200x7, so they
            // race to add the same entries. 1100x7 is among them, which means that the last
            // request must find an entry that already exists.
            for (int i = 1; i <= 200; ++i)
                TextureMatrices::indexFor(Size(1000 + i, 7), false);
            indices[t] = TextureMatrices::indexFor(Size(1100, 7), false);
        });
    for (auto& thread : threads)
        thread.join();
    for (uint16_t index : indices)
        EXPECT_EQ(index, indices.front());
    EXPECT_FLOAT_EQ((*TextureMatrices::get(indices.front()))[0], 1.0f / 1100);
}

TEST(Texture, HashFollowsTheGlName)
{
    Texture blank;
    EXPECT_EQ(blank.getHash(), Texture::mixHash(blank.getUniqueId()));
    // The expected value is spelled out for the input 1, for which multiplying by the constant
    // gives the constant itself, so a change to the mixing steps shows here.
    EXPECT_EQ(Texture::mixHash(1), 0xFF51AFD7ED558CCDULL ^ (0xFF51AFD7ED558CCDULL >> 33));
}

TEST_F(TextureTest, TooLargeTextureStaysBlankWithAnError)
{
    const int previous = g_graphics.getMaxTextureSize();
    // A lowered limit makes the outcome independent of the driver: 4097 is one over. The size is
    // checked while the texture is constructed, so the former limit can return before anything
    // else happens.
    g_graphics.setMaxTextureSize(4096);
    auto texture = std::make_shared<Texture>(std::make_shared<Image>(Size(4097, 16)));
    g_graphics.setMaxTextureSize(previous);
    EXPECT_EQ(texture->getSize(), Size(-1, -1));
    EXPECT_TRUE(logged(Fw::LogError, "Loading texture with size 4097x16 failed, the maximum size allowed by the "
                                     "graphics card is 4096x4096"));
    // With the image refused there is nothing to upload, and creating and drawing the blank
    // texture must both pass without effect.
    texture->create();
    g_painter->setTexture(texture);
    CoordsBuffer coords;
    coords.addRect(Rect(0, 0, 10, 10), Rect(0, 0, 10, 10));
    g_painter->drawCoords(coords);
    EXPECT_TRUE(near(readPixel(5, 5), {0, 0, 0, 0})) << "a blank texture draws nothing";
}

TEST_F(TextureTest, UploadedTextureDrawsItsPixels)
{
    // Four quadrants of distinct colours.
    auto image = std::make_shared<Image>(Size(2, 2));
    const uint8_t px[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
    std::copy(std::begin(px), std::end(px), image->getPixelData());
    TexturePtr texture = createdTexture(image);
    ASSERT_NE(texture->getId(), 0u);
    EXPECT_FALSE(texture->hasPendingImage());
    EXPECT_EQ(texture->getHash(), Texture::mixHash(texture->getId()));

    // Each texel is stretched to 20x20 pixels: red and green share the top row, blue and
    // half-transparent white the bottom one.
    drawTexture(texture, Rect(10, 20, 40, 40));
    EXPECT_TRUE(near(readPixel(15, 25), {255, 0, 0, 255}));
    EXPECT_TRUE(near(readPixel(45, 25), {0, 255, 0, 255}));
    EXPECT_TRUE(near(readPixel(15, 55), {0, 0, 255, 255}));
    // Normal composition: colour blended by source alpha, alpha factors one and one.
    EXPECT_TRUE(near(readPixel(45, 55), {128, 128, 128, 128 + 0}));
    EXPECT_TRUE(near(readPixel(9, 25), {0, 0, 0, 0}));
    EXPECT_TRUE(near(readPixel(50, 25), {0, 0, 0, 0}));
}

TEST_F(TextureTest, ColourTintsTheTexture)
{
    TexturePtr texture = createdTexture(solidImage(4, 4, {200, 100, 50, 255}));
    CoordsBuffer coords;
    coords.addRect(Rect(0, 0, 8, 8), Rect(0, 0, 4, 4));
    g_painter->setTexture(texture);
    g_painter->setColor(Color(128, 255, 255, 255));
    g_painter->drawCoords(coords);
    // Red is 200 * 128 / 255, about 100; the other channels are multiplied by 255 / 255 and keep
    // their value.
    EXPECT_TRUE(near(readPixel(4, 4), {100, 100, 50, 255}));
}

TEST_F(TextureTest, SmoothAndRepeatReachGl)
{
    TexturePtr texture = createdTexture(solidImage(4, 4, {1, 2, 3, 255}));
    EXPECT_EQ(textureParameter(texture->getId(), GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(textureParameter(texture->getId(), GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    texture->setSmooth(true);
    texture->setRepeat(true);
    EXPECT_EQ(textureParameter(texture->getId(), GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(textureParameter(texture->getId(), GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(textureParameter(texture->getId(), GL_TEXTURE_WRAP_T), GL_REPEAT);
    texture->buildHardwareMipmaps();
    EXPECT_TRUE(texture->hasMipmaps());
    EXPECT_EQ(textureParameter(texture->getId(), GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
}

TEST_F(TextureTest, RepeatTilesTheTexture)
{
    auto image = std::make_shared<Image>(Size(2, 1));
    const uint8_t px[] = {255, 0, 0, 255, 0, 0, 255, 255};
    std::copy(std::begin(px), std::end(px), image->getPixelData());
    TexturePtr texture = createdTexture(image);
    texture->setRepeat(true);
    CoordsBuffer coords;
    // The source is 4 texels wide on a 2-texel image, so it runs through the image twice. Over 8
    // pixels each texel takes 2: red at 0 and 1, blue at 2 and 3, then red again at 4.
    coords.addRect(Rect(0, 0, 8, 4), Rect(0, 0, 4, 1));
    g_painter->setTexture(texture);
    g_painter->drawCoords(coords);
    EXPECT_TRUE(near(readPixel(0, 1), {255, 0, 0, 255}));
    EXPECT_TRUE(near(readPixel(2, 1), {0, 0, 255, 255}));
    EXPECT_TRUE(near(readPixel(4, 1), {255, 0, 0, 255})) << "the second copy";
}

TEST_F(TextureTest, FlagChangesOffTheMainThreadArePostedToIt)
{
    TexturePtr texture = createdTexture(solidImage(4, 4, {1, 2, 3, 255}));
    std::thread([texture] {
        texture->setSmooth(true);
        texture->setRepeat(true);
    }).join();
    // The flag itself changes at once on the calling thread, while the GL parameter waits for the
    // poll.
    EXPECT_TRUE(texture->isSmooth());
    EXPECT_EQ(textureParameter(texture->getId(), GL_TEXTURE_MIN_FILTER), GL_NEAREST) << "not before the poll";
    g_renderDispatcher.poll();
    EXPECT_EQ(textureParameter(texture->getId(), GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(textureParameter(texture->getId(), GL_TEXTURE_WRAP_S), GL_REPEAT);
}

TEST_F(TextureTest, ReleaseOffTheMainThreadDeletesOnIt)
{
    TexturePtr texture = createdTexture(solidImage(4, 4, {1, 2, 3, 255}));
    const uint32_t id = texture->getId();
    // The texture stays bound in the painter while it is destroyed, which is the case the last
    // check needs.
    g_painter->setTexture(texture);
    // Moving the pointer into the thread makes its reset drop the last reference there.
    std::thread([t = std::move(texture)]() mutable { t.reset(); }).join();
    EXPECT_TRUE(glIsTexture(id)) << "still alive until the main thread polls";
    g_renderDispatcher.poll();
    EXPECT_FALSE(glIsTexture(id));
    EXPECT_EQ(g_painter->getBoundTexture(), 0u) << "the painter forgets a deleted binding";
}

TEST_F(TextureTest, CreateOffTheMainThreadIsRefused)
{
    auto texture = std::make_shared<Texture>(solidImage(2, 2, {1, 1, 1, 1}));
    std::thread([texture] { texture->create(); }).join();
    EXPECT_EQ(texture->getId(), 0u);
    // The refused call must keep the image, or the later create() on the main thread would have
    // nothing to upload.
    EXPECT_TRUE(texture->hasPendingImage());
    texture->create();
    EXPECT_NE(texture->getId(), 0u);
}

TEST_F(TextureTest, StorageTextureHasItsSize)
{
    Texture texture(Size(64, 32));
    EXPECT_NE(texture.getId(), 0u);
    EXPECT_EQ(texture.getSize(), Size(64, 32));
}

TEST_F(TextureTest, AtlasReleaserGetsTheNameAndFilterGroup)
{
    // Static so that the lambda can reach it without a capture; cleared below in case the test
    // runs more than once in the process.
    static std::vector<std::pair<uint32_t, bool>> released;
    released.clear();
    Texture::setAtlasReleaser([](uint32_t id, bool smooth) { released.emplace_back(id, smooth); });
    TexturePtr texture = createdTexture(solidImage(8, 8, {1, 1, 1, 255}));
    const uint32_t id = texture->getId();
    texture->allowAtlasCache();
    EXPECT_TRUE(texture->canCacheInAtlas());
    // The region was filed under the old filter, so the releaser must get false here. The reset
    // further down then reports true, the filter at that time.
    texture->setSmooth(true);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0], std::make_pair(id, false)) << "the previous filter group";
    EXPECT_EQ(textureParameter(id, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    texture.reset();
    ASSERT_EQ(released.size(), 2u);
    EXPECT_EQ(released[1], std::make_pair(id, true));
    Texture::setAtlasReleaser(nullptr);
}

namespace {
// Written by the repaint callback, which captures nothing and so needs variables at namespace
// scope.
int g_repaints = 0;
bool g_lastOnMap = false;
} // namespace

TEST_F(TextureTest, AnimatedTextureLoopsAndStops)
{
    AnimatedTexture::setRepaintRequest([](bool onMap) {
        ++g_repaints;
        g_lastOnMap = onMap;
    });
    std::vector<ImagePtr> frames = {solidImage(2, 2, {255, 0, 0, 255}), solidImage(2, 2, {0, 255, 0, 255}),
                                    solidImage(2, 2, {0, 0, 255, 255})};
    AnimatedTexture animation(Size(2, 2), frames, {0, 0, 0}, 2);
    animation.setOnMap(true);
    animation.create();
    ASSERT_EQ(animation.getFrameCount(), 3u);
    ASSERT_NE(animation.getFrame(2)->getId(), 0u);

    g_repaints = 0;
    animation.update();
    EXPECT_EQ(animation.getId(), animation.getFrame(0)->getId()) << "the first update only shows frame 0";
    EXPECT_EQ(g_repaints, 1);
    EXPECT_TRUE(g_lastOnMap);
    // Three frames and two loops take six steps after the first update: 1, 2, 0, 1, 2, 0. With the
    // first one that makes the seven repaints checked below.
    for (int i = 0; i < 6; ++i)
        animation.update();
    EXPECT_TRUE(animation.isFinished());
    EXPECT_EQ(animation.getLoopsDone(), 2u);
    EXPECT_EQ(animation.getCurrentFrame(), 0u) << "stops on its first frame after the second wrap";
    animation.update();
    EXPECT_EQ(g_repaints, 7) << "a finished animation asks for nothing";

    // A loop count of 0 means that it goes on without end.
    AnimatedTexture forever(Size(2, 2), frames, {0, 0, 0}, 0);
    forever.create();
    for (int i = 0; i < 50; ++i)
        forever.update();
    EXPECT_FALSE(forever.isFinished());
    AnimatedTexture::setRepaintRequest(nullptr);
}

TEST_F(TextureTest, AnimatedTextureDrawsItsCurrentFrame)
{
    std::vector<ImagePtr> frames = {solidImage(2, 2, {255, 0, 0, 255}), solidImage(2, 2, {0, 255, 0, 255})};
    auto animation = std::make_shared<AnimatedTexture>(Size(2, 2), frames, std::vector<uint16_t>{0, 0}, 0);
    animation->create();
    animation->update();
    animation->update();
    drawTexture(animation, Rect(0, 0, 4, 4));
    EXPECT_TRUE(near(readPixel(1, 1), {0, 255, 0, 255}));
    const uint32_t frameId = animation->getFrame(1)->getId();
    animation.reset();
    g_renderDispatcher.poll();
    EXPECT_FALSE(glIsTexture(frameId)) << "frames are deleted once, by themselves";
}

TEST_F(TextureTest, AnimatedTextureGetKeepsTheCallersTimer)
{
    std::vector<ImagePtr> frames = {solidImage(1, 1, {1, 1, 1, 1}), solidImage(1, 1, {2, 2, 2, 2})};
    // Frame 0 has no delay, so the first call moves on to frame 1 and stores its progress in the
    // caller's variables. Frame 1 lasts 60 seconds, so the second call stays there.
    AnimatedTexture animation(Size(1, 1), frames, {0, 60000}, 0);
    uint32_t frame = 0;
    int64_t timer = 0;
    EXPECT_EQ(animation.get(frame, timer), animation.getFrame(1));
    EXPECT_EQ(frame, 1u);
    EXPECT_EQ(animation.get(frame, timer), animation.getFrame(1)) << "its delay has not passed";
}

TEST_F(TextureTest, AnimatedTextureWithARefusedSizeHasNoFrames)
{
    const int previous = g_graphics.getMaxTextureSize();
    g_graphics.setMaxTextureSize(8);
    AnimatedTexture animation(Size(16, 16), {solidImage(16, 16, {1, 1, 1, 1})}, {10}, 0);
    g_graphics.setMaxTextureSize(previous);
    EXPECT_EQ(animation.getFrameCount(), 0u);
    // With the frame list empty, both calls must return without reaching for a current frame.
    animation.update();
    animation.create();
}

TEST_F(TextureTest, BuiltMipmapLevelsAverageTheVisiblePixels)
{
    // Red, transparent white, blue, red: the 1 x 1 level averages the three visible pixels and sums
    // their alpha over four.
    auto image = std::make_shared<Image>(Size(2, 2));
    // White has alpha 10 and is left out of the colour: red is (255 + 0 + 255) / 3 = 170 and blue
    // 255 / 3 = 85. The expected alpha is 3 * 255 / 4, about 191.
    const uint8_t px[] = {255, 0, 0, 255, 255, 255, 255, 10, 0, 0, 255, 255, 255, 0, 0, 255};
    std::copy(std::begin(px), std::end(px), image->getPixelData());
    auto texture = std::make_shared<Texture>(image, true);
    texture->create();
    glBindTexture(GL_TEXTURE_2D, texture->getId());
    // Drawing 2x2 texels on a single pixel selects the 1x1 level, and this filter reads it without
    // mixing in the level above.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    // Replace writes the texel as it is, so that its alpha can be read back unblended.
    g_painter->setCompositionMode(Painter::CompositionMode_Replace);
    drawTexture(texture, Rect(0, 0, 1, 1));
    g_painter->setCompositionMode(Painter::CompositionMode_Normal);
    EXPECT_TRUE(near(readPixel(0, 0), {170, 0, 85, 191}));
}
