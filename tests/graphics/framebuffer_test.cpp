// Frame buffers: off-screen rendering, drawing back with flips, clearing, nesting and screenshots.
#include <filesystem>
#include <thread>

#include "gltest.h"
#include "graphics/framebuffer.h"
#include "graphics/shader.h"
#include "platform/tempdir.h"
#include "resources/resourcemanager.h"
#include "support/logmark.h"
#include "workdirtest.h"

namespace {

// Draws into off-screen targets, draws their content onto the 256 x 256 surface and compares
// single pixels there. The usual path is resize, bind, fill, release, then prepare with a
// destination and source, a white painter colour, draw and readPixel. The white matters because
// the fills leave their own colour in the shared g_painter, which would tint the content. The last
// tests leave the GL thread: work asked for on a worker thread waits until
// g_renderDispatcher.poll() runs it here.
constexpr int kFbo = 32;

// A frame buffer with its top half red and bottom half blue.
FrameBufferPtr twoColourFrameBuffer()
{
    // The first resize creates the texture and so returns true. The fills must stay between bind
    // and release, since outside that pair they would land on the screen. The target comes back
    // released, with rows 0 to 15 red and 16 to 31 blue.
    auto fb = FrameBuffer::create();
    EXPECT_TRUE(fb->resize(Size(kFbo, kFbo)));
    fb->bind();
    GlTest::fillRectFor(Rect(0, 0, kFbo, kFbo / 2), Color(255, 0, 0, 255));
    GlTest::fillRectFor(Rect(0, kFbo / 2, kFbo, kFbo / 2), Color(0, 0, 255, 255));
    fb->release();
    return fb;
}

} // namespace

class FrameBufferTest : public GlTest
{};

// The return value of resize says whether a new texture was made, so a repeated size gives false
// and keeps the same texture object.
TEST_F(FrameBufferTest, ResizeToTheSameSizeKeepsTheTexture)
{
    auto fb = FrameBuffer::create();
    ASSERT_NE(fb->getFrameBufferId(), 0u);
    EXPECT_TRUE(fb->resize(Size(16, 8)));
    const TexturePtr texture = fb->getTexture();
    EXPECT_FALSE(fb->resize(Size(16, 8)));
    EXPECT_EQ(fb->getTexture(), texture);
    EXPECT_TRUE(texture->isUpsideDown());
    EXPECT_TRUE(texture->isSmooth());
    EXPECT_TRUE(fb->resize(Size(8, 8)));
    EXPECT_NE(fb->getTexture(), texture);
    // Changing the smoothing drops the texture, so the frame buffer is invalid until the next
    // resize. That resize returns true although the size is still 8 x 8.
    fb->setSmooth(false);
    EXPECT_FALSE(fb->isValid());
    EXPECT_TRUE(fb->resize(Size(8, 8)));
    EXPECT_FALSE(fb->getTexture()->isSmooth());
}

TEST_F(FrameBufferTest, RendersOffScreenAndDrawsBack)
{
    auto fb = twoColourFrameBuffer();
    EXPECT_TRUE(near(readPixel(5, 5), {0, 0, 0, 0})) << "nothing reached the screen";
    EXPECT_EQ(g_painter->getResolution(), Size(kSize, kSize)) << "release restores the resolution";
    EXPECT_EQ(g_graphics.getBoundFrameBuffer(), 0u);

    // An empty source rectangle means the whole content. The 32 pixels are stretched to 64, so
    // screen rows 50 to 81 are red and 82 to 113 blue: row 60 shows content row 5 and row 105
    // shows row 27. Column 99 lies just left of the destination.
    fb->prepare(Rect(100, 50, 64, 64), Rect());
    g_painter->setColor(Color::white);
    fb->draw();
    EXPECT_TRUE(near(readPixel(110, 60), {255, 0, 0, 255})) << "top half";
    EXPECT_TRUE(near(readPixel(110, 105), {0, 0, 255, 255})) << "bottom half";
    EXPECT_TRUE(near(readPixel(99, 60), {0, 0, 0, 0}));
}

TEST_F(FrameBufferTest, VerticalFlipShowsTheContentUpsideDown)
{
    auto fb = twoColourFrameBuffer();
    // Drawn at its own size, content row y appears at 31 - y, so screen row 5 shows blue row 26
    // and screen row 26 shows red row 5.
    fb->prepare(Rect(0, 0, kFbo, kFbo), Rect(), Color::alpha, FrameBuffer::FlipVertical);
    g_painter->setColor(Color::white);
    fb->draw();
    EXPECT_TRUE(near(readPixel(5, 5), {0, 0, 255, 255}));
    EXPECT_TRUE(near(readPixel(5, 26), {255, 0, 0, 255}));
}

TEST_F(FrameBufferTest, HorizontalFlipMirrorsLeftAndRight)
{
    auto fb = FrameBuffer::create();
    fb->resize(Size(kFbo, kFbo));
    fb->bind();
    // Only columns 0 to 15 are filled. Mirrored, screen column 5 shows empty column 26 and screen
    // column 26 shows green column 5.
    fillRectFor(Rect(0, 0, kFbo / 2, kFbo), Color(0, 255, 0, 255));
    fb->release();
    fb->prepare(Rect(0, 0, kFbo, kFbo), Rect(), Color::alpha, FrameBuffer::FlipHorizontal);
    g_painter->setColor(Color::white);
    fb->draw();
    EXPECT_TRUE(near(readPixel(5, 5), {0, 0, 0, 0}));
    EXPECT_TRUE(near(readPixel(26, 5), {0, 255, 0, 255}));
}

TEST_F(FrameBufferTest, SourceRectangleSelectsPartOfTheContent)
{
    auto fb = twoColourFrameBuffer();
    // The source is the blue half, 32 x 16, squeezed into 8 x 8. With the source ignored, pixel
    // (2, 2) would come from about row 10 and be red.
    fb->prepare(Rect(0, 0, 8, 8), Rect(0, kFbo / 2, kFbo, kFbo / 2));
    g_painter->setColor(Color::white);
    fb->draw();
    EXPECT_TRUE(near(readPixel(2, 2), {0, 0, 255, 255}));
    EXPECT_TRUE(near(readPixel(6, 6), {0, 0, 255, 255}));
}

TEST_F(FrameBufferTest, TransparentClearClearsAndOpaqueClearPaints)
{
    auto fb = twoColourFrameBuffer();
    fb->bind(); // transparent clear colour: cleared
    fb->release();
    fb->prepare(Rect(0, 0, kFbo, kFbo), Rect());
    g_painter->setColor(Color::white);
    fb->draw();
    EXPECT_TRUE(near(readPixel(5, 5), {0, 0, 0, 0}));

    // The bind below paints this green over the whole target before prepare is called. Rows 5 and
    // 30 are read because the target was empty, and red and blue before that, so a partial paint
    // would show.
    fb->setClearColor(Color(0, 255, 0, 255));
    fb->bind();
    fb->release();
    fb->prepare(Rect(0, 0, kFbo, kFbo), Rect(), Color(0, 255, 0, 255));
    g_painter->setColor(Color::white);
    fb->draw();
    EXPECT_TRUE(near(readPixel(5, 5), {0, 255, 0, 255}));
    EXPECT_TRUE(near(readPixel(5, 30), {0, 255, 0, 255}));
}

TEST_F(FrameBufferTest, ClearOnBindOffKeepsTheContent)
{
    auto fb = twoColourFrameBuffer();
    // Without automatic clearing, an empty bind and release pair leaves the earlier drawing in
    // place, so row 5 is still red.
    fb->setAutoClear(false);
    fb->bind();
    fb->release();
    fb->prepare(Rect(0, 0, kFbo, kFbo), Rect());
    g_painter->setColor(Color::white);
    fb->draw();
    EXPECT_TRUE(near(readPixel(5, 5), {255, 0, 0, 255}));
}

// A release brings back the target and resolution that were current at the matching bind, so inner
// has to be released before outer. While outer is bound again, inner's content is drawn into it at
// (10, 10), and outer then carries it to the screen.
TEST_F(FrameBufferTest, NestedBindsUnwind)
{
    auto outer = FrameBuffer::create();
    auto inner = FrameBuffer::create();
    outer->resize(Size(64, 64));
    inner->resize(Size(16, 16));
    outer->bind();
    EXPECT_EQ(g_graphics.getBoundFrameBuffer(), outer->getFrameBufferId());
    EXPECT_EQ(g_painter->getResolution(), Size(64, 64));
    inner->bind();
    fillRectFor(Rect(0, 0, 16, 16), Color(255, 255, 0, 255));
    EXPECT_EQ(g_painter->getResolution(), Size(16, 16));
    inner->release();
    EXPECT_EQ(g_graphics.getBoundFrameBuffer(), outer->getFrameBufferId());
    EXPECT_EQ(g_painter->getResolution(), Size(64, 64));
    inner->prepare(Rect(10, 10, 16, 16), Rect());
    g_painter->setColor(Color::white);
    inner->draw();
    outer->release();
    EXPECT_EQ(g_graphics.getBoundFrameBuffer(), 0u);
    EXPECT_EQ(g_painter->getResolution(), Size(kSize, kSize));

    outer->prepare(Rect(0, 0, 64, 64), Rect());
    g_painter->setColor(Color::white);
    outer->draw();
    // Pixel (12, 12) is inside the yellow square at 10 to 25, while (5, 5) is outside it and stays
    // empty.
    EXPECT_TRUE(near(readPixel(12, 12), {255, 255, 0, 255}));
    EXPECT_TRUE(near(readPixel(5, 5), {0, 0, 0, 0}));
}

TEST_F(FrameBufferTest, CompositionModeAndBlendingOfTheDraw)
{
    auto fb = FrameBuffer::create();
    fb->resize(Size(8, 8));
    fb->bind();
    // White at alpha 128 blended onto the cleared target stores 255 * 128 / 255 = 128 in the
    // colour channels and 128 in alpha. Both draws below start from this content.
    fillRectFor(Rect(0, 0, 8, 8), Color(255, 255, 255, 128));
    fb->release();

    fillRect(Rect(0, 0, 8, 8), Color(0, 0, 255, 255));
    fb->disableBlend();
    fb->prepare(Rect(0, 0, 8, 8), Rect());
    g_painter->setColor(Color::white);
    fb->draw();
    EXPECT_TRUE(near(readPixel(4, 4), {128, 128, 128, 128})) << "no blending copies the content";
    // The draw turns blending on again itself, so later draws are not affected by disableBlend.
    EXPECT_TRUE(glIsEnabled(GL_BLEND));

    fillRect(Rect(0, 0, 8, 8), Color(0, 0, 255, 255));
    fb->disableBlend(false);
    fb->setCompositionMode(Painter::CompositionMode_Light);
    g_painter->setColor(Color::white);
    // Draws again with the rectangles from the earlier prepare. The blue destination is multiplied
    // by the content: 255 * 128 / 255 = 128 for blue and alpha, and 0 for red and green.
    // Afterwards the painter's mode is back at 0.
    fb->draw();
    EXPECT_TRUE(near(readPixel(4, 4), {0, 0, 128, 128})) << "light multiplies the destination by the source colour";
    EXPECT_EQ(g_painter->getCompositionMode(), 0u);
}

TEST_F(FrameBufferTest, ResetOnBindResetsThePainter)
{
    auto fb = FrameBuffer::create();
    fb->resize(Size(8, 8));
    // With this set, bind resets the painter state, so the opacity of 0.3 from outside does not
    // reach what is drawn into the target.
    fb->setAutoResetState(true);
    g_painter->setOpacity(0.3f);
    fb->bind();
    EXPECT_EQ(g_painter->getOpacity(), 1.0f);
    fb->release();
}

TEST_F(FrameBufferTest, ReleaseOffTheMainThreadDeletesOnIt)
{
    auto fb = FrameBuffer::create();
    fb->resize(Size(8, 8));
    // The ids are read first because fb is moved into the thread, which drops the last reference.
    // The GL objects outlive that, since the deletion is posted, and they go away when poll runs
    // on the thread that owns the context.
    const uint32_t fbo = fb->getFrameBufferId();
    const uint32_t texture = fb->getTexture()->getId();
    std::thread([f = std::move(fb)]() mutable { f.reset(); }).join();
    EXPECT_TRUE(glIsFramebuffer(fbo));
    g_renderDispatcher.poll();
    EXPECT_FALSE(glIsFramebuffer(fbo));
    EXPECT_FALSE(glIsTexture(texture));
}

using FrameBufferScreenshotTest = WorkDirTest<GlTest>;

TEST_F(FrameBufferScreenshotTest, ScreenshotSavesTheReadAreaOpaque)
{
    auto fb = FrameBuffer::create();
    fb->resize(Size(30, 24));
    fb->bind();
    fillRectFor(Rect(0, 0, 30, 24), Color(0, 0, 255, 100));
    // In GL rows from the bottom, the read starts at (x / 3, y * 2 / 3) = (2, 4).
    fillRectFor(Rect(2, 24 - 4 - 1, 1, 1), Color(255, 0, 0, 255));
    fb->release();
    fb->doScreenshot("/shot.png", 6, 6);

    ImagePtr shot = Image::load("/shot.png");
    ASSERT_TRUE(shot);
    // The margins are taken off the size: 30 - 6 = 24 wide and 24 - 6 = 18 high.
    EXPECT_EQ(shot->getSize(), Size(24, 18));
    // The marker is 4 rows above the bottom of the target, where the read begins, so it becomes
    // the first row read. Flipping the 18 rows moves it to row 17.
    const uint8_t* corner = shot->pixel(0, 17);
    EXPECT_EQ(corner[0], 255) << "the read origin ends at the bottom left after the flip";
    EXPECT_EQ(corner[3], 255);
    EXPECT_EQ(shot->pixel(5, 5)[2], 100) << "blue at alpha 100 blended onto the cleared target";
    EXPECT_EQ(shot->pixel(5, 5)[3], 255) << "alpha is made opaque";
}

TEST_F(FrameBufferScreenshotTest, ScreenshotAskedOffTheMainThreadReadsWhatTheMainThreadHasWhenItRuns)
{
    auto fb = FrameBuffer::create();
    fb->resize(Size(30, 24));
    // The worker merely queues the screenshot. The size is looked up when the queued work runs, so
    // the resize that follows decides it: 60 - 6 = 54 by 48 - 6 = 42.
    std::thread([&fb] { fb->doScreenshot("/later.png", 6, 6); }).join();
    EXPECT_FALSE(std::filesystem::exists(m_workDir / "later.png")) << "the read waits for the main thread";
    fb->resize(Size(60, 48));
    g_renderDispatcher.poll();
    ImagePtr shot = Image::load("/later.png");
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->getSize(), Size(54, 42)) << "the size the frame buffer has when it is read";

    std::thread([&fb] { fb->doScreenshot("/gone.png", 6, 6); }).join();
    // The queued screenshot does not keep the frame buffer alive. When it runs and finds the
    // object gone, it logs a message and writes no file.
    fb.reset();
    LogMark log;
    g_renderDispatcher.poll();
    EXPECT_TRUE(log.has("Can't do map screenshot: the frame buffer is gone"));
    EXPECT_FALSE(std::filesystem::exists(m_workDir / "gone.png"));
}

TEST_F(FrameBufferScreenshotTest, ShaderSourceFromAFile)
{
    // The directory work is the root of the virtual file system here, so this file is opened as
    // /green.frag. The uniform carries lowp because GLSL ES fragment shaders have no default
    // precision for floats.
    m_tmp.write("work/green.frag", "lowp vec4 calculatePixel() { return vec4(0.0, 1.0, 0.0, 1.0); }\n"
                                   "uniform lowp float u_Opacity;\n"
                                   "void main() { gl_FragColor = calculatePixel(); gl_FragColor.a *= u_Opacity; }\n");
    auto shader = std::make_shared<Shader>(GL_FRAGMENT_SHADER);
    EXPECT_TRUE(shader->compileSourceFile("/green.frag"));
    EXPECT_EQ(shader->log().find("error"), std::string::npos);

    auto missing = std::make_shared<Shader>(GL_FRAGMENT_SHADER);
    // A file that cannot be read makes the call return false and log an error with the path.
    EXPECT_FALSE(missing->compileSourceFile("/no-such-shader-815.frag"));
    EXPECT_TRUE(logged(Fw::LogError, "Unable to load shader source form file '/no-such-shader-815.frag'"));
}
