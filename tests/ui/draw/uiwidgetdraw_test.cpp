// Widget drawing read back from the screen: background, border, icon, image and text of one widget,
// and clipping, opacity and visibility down the tree.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <absl/strings/escaping.h>

#include "graphics/drawpoolmanager.h"
#include "graphics/graphics.h"
#include "graphics/painter.h"
#include "graphics/texturemanager.h"
#include "markup/qxmldocument.h"
#include "platform/tempdir.h"
#include "resources/resourcemanager.h"
#include "support/glstage.h"
#include "support/pngwriter.h"
#include "text/fontmanager.h"
#include "text/textfixture.h"
#include "ui/uimanager.h"
#include "ui/uitest.h"

#include "ui/draw/widgetdrawfixture.h"

// The widget covers x 10..49 and y 10..39. The border lies inside that rectangle, so with width 2
// the background first shows at (12, 12), and pixels 9 and 50 lie just outside.
TEST_F(WidgetDrawTest, BackgroundAndBorderFillTheirPixels)
{
    const UIWidgetPtr widget = makeWidget("w", Rect(10, 10, 40, 30));
    widget->setBackgroundColor(Color(255, 0, 0, 255));
    widget->setBorderWidth(2);
    widget->setBorderColor(Color(0, 0, 255, 255));
    drawWidget(widget);
    EXPECT_TRUE(near(pixel(30, 25), kRed));
    EXPECT_TRUE(near(pixel(10, 10), kBlue));
    EXPECT_TRUE(near(pixel(11, 30), kBlue));
    EXPECT_TRUE(near(pixel(12, 12), kRed));
    EXPECT_TRUE(near(pixel(49, 39), kBlue));
    EXPECT_TRUE(near(pixel(50, 25), kBlack));
    EXPECT_TRUE(near(pixel(9, 25), kBlack));

    // A background offset with a size: 10 x 10 starting 5, 5 inside the widget.
    widget->setBorderWidth(0);
    widget->setBackgroundOffset(Point(5, 5));
    // The patch covers 15..24 on both axes; the probes sit on its first and last pixel and one
    // step beyond each.
    widget->setBackgroundSize(Size(10, 10));
    drawWidget(widget);
    EXPECT_TRUE(near(pixel(14, 14), kBlack));
    EXPECT_TRUE(near(pixel(15, 15), kRed));
    EXPECT_TRUE(near(pixel(24, 24), kRed));
    EXPECT_TRUE(near(pixel(25, 25), kBlack));

    // Alpha at the invisibility bound draws nothing.
    widget->setBackgroundColor(Color(255, 0, 0, 0));
    drawWidget(widget);
    EXPECT_TRUE(near(pixel(20, 20), kBlack));
}

// The parent covers 20..59 on both axes and its padding of 5 leaves 25..54 for children.
TEST_F(WidgetDrawTest, ClippingParentCutsItsChildrenToItsPaddingRect)
{
    const UIWidgetPtr parent = makeWidget("p", Rect(20, 20, 40, 40));
    parent->setClipping(true);
    parent->setPaddingTop(5);
    parent->setPaddingLeft(5);
    parent->setPaddingRight(5);
    parent->setPaddingBottom(5);
    const UIWidgetPtr child = makeWidget("c", Rect(0, 0, 100, 100));
    child->setBackgroundColor(Color(0, 255, 0, 255));
    parent->addChild(child);
    // Placed once the child is in the tree. It spans 10..109 and so overhangs the parent on all
    // sides, which means each edge probed is made by the clipping and not by the child.
    child->setRect(Rect(10, 10, 100, 100));
    drawWidget(parent);
    EXPECT_TRUE(near(pixel(24, 24), kBlack));
    EXPECT_TRUE(near(pixel(25, 25), kGreen));
    EXPECT_TRUE(near(pixel(54, 54), kGreen));
    EXPECT_TRUE(near(pixel(55, 55), kBlack));

    // A hidden child is not drawn at all.
    child->setVisible(false);
    drawWidget(parent);
    EXPECT_TRUE(near(pixel(40, 40), kBlack));
}

TEST_F(WidgetDrawTest, OpacityDownTheTreeIsTheSmallestOnTheChain)
{
    const UIWidgetPtr root = makeWidget("r", Rect(0, 0, 200, 200));
    const UIWidgetPtr parent = makeWidget("p", Rect(0, 0, 200, 200));
    parent->setOpacity(0.5f);
    root->addChild(parent);
    const UIWidgetPtr dim = makeWidget("a", Rect(0, 0, 10, 10));
    dim->setOpacity(0.8f);
    dim->setBackgroundColor(Color(255, 255, 255, 255));
    parent->addChild(dim);
    const UIWidgetPtr dimmer = makeWidget("b", Rect(20, 0, 10, 10));
    dimmer->setOpacity(0.2f);
    dimmer->setBackgroundColor(Color(255, 255, 255, 255));
    parent->addChild(dimmer);
    const UIWidgetPtr invisible = makeWidget("c", Rect(40, 0, 10, 10));
    // Comes to 0.77 of a single alpha step out of 255, so the widget counts as invisible and is
    // skipped.
    invisible->setOpacity(0.003f);
    invisible->setBackgroundColor(Color(255, 255, 255, 255));
    parent->addChild(invisible);
    // Out of the parent's rectangle: skipped with overflow hidden.
    const UIWidgetPtr outside = makeWidget("d", Rect(0, 0, 10, 10));
    outside->setBackgroundColor(Color(255, 255, 255, 255));
    dim->addChild(outside);
    // Still inside the root and the grandparent, both 200 x 200, so only the 10 x 10 rectangle of
    // its direct parent can exclude it.
    outside->setRect(Rect(100, 100, 10, 10));

    drawWidget(root);
    EXPECT_NEAR(pixel(5, 5)[3], 128, 3);
    EXPECT_NEAR(pixel(25, 5)[3], 51, 3);
    EXPECT_TRUE(near(pixel(45, 5), kBlack));
    EXPECT_TRUE(near(pixel(105, 105), kBlack));
}

TEST_F(WidgetDrawTest, IconPlacedByAlignmentAndImageStretchedOrCropped)
{
    const UIWidgetPtr widget = makeWidget("w", Rect(10, 10, 100, 50));
    // solidPng writes the file and returns the path to load it by.
    widget->setIconTexture(g_textures.getTexture(solidPng("icon.png", 8, 8, 0, 0, 255)));
    ASSERT_NE(widget->getIcon(), nullptr);
    EXPECT_EQ(widget->getIconClip(), Rect(0, 0, 8, 8));
    // The widget ends at (109, 59), so an 8 x 8 icon in that corner starts at (102, 52).
    widget->setIconAlign(Fw::AlignBottomRight);
    drawWidget(widget);
    EXPECT_TRUE(near(pixel(102, 52), kBlue));
    EXPECT_TRUE(near(pixel(109, 59), kBlue));
    EXPECT_TRUE(near(pixel(101, 51), kBlack));
    widget->setIconAlign(Fw::AlignNone);
    drawWidget(widget);
    // Centred: the centre column of the widget is 59, the icon spans 56..63.
    EXPECT_TRUE(near(pixel(56, 31), kBlue));
    EXPECT_TRUE(near(pixel(55, 31), kBlack));
    // The icon is removed so that its blue cannot cover the pixels the image checks read.
    widget->setIconTexture(nullptr);

    widget->setImageSource(solidPng("red.png", 4, 4, 255, 0, 0));
    // Without an image size the offset only shifts the image, which keeps the widget's 100 x 50
    // and so runs past its edge, to (114, 64).
    widget->setImageOffset(Point(5, 5));
    drawWidget(widget);
    EXPECT_TRUE(near(pixel(14, 14), kBlack));
    EXPECT_TRUE(near(pixel(15, 15), kRed));
    EXPECT_TRUE(near(pixel(114, 64), kRed));
    EXPECT_TRUE(near(pixel(115, 65), kBlack));

    // An image rect gives the image its own size at the widget's corner.
    widget->setImageRect(Rect(5, 5, 20, 10));
    drawWidget(widget);
    EXPECT_TRUE(near(pixel(34, 24), kRed));
    EXPECT_TRUE(near(pixel(35, 24), kBlack));
    EXPECT_TRUE(near(pixel(34, 25), kBlack));

    widget->setImageSource({});
    EXPECT_EQ(widget->getImageTexture(), nullptr);
    drawWidget(widget);
    EXPECT_TRUE(near(pixel(20, 20), kBlack));
}

TEST_F(WidgetDrawTest, ImageSourceFromStyleResolvesAndAutoResizes)
{
    solidPng("styles/tile.png", 12, 6, 0, 255, 0);
    const UIWidgetPtr widget = makeWidget("w");
    // The parser returns a document node, so the style itself is its first child. The path passed
    // along is what relative sources are resolved against.
    const QXMLNodePtr node =
        QXMLDocument::parseText("Tile\n  image-smooth: true\n  image-source: tile\n  image-color: #ff0000\n",
                                "/styles/tiles.qxui")
            ->children()
            .front();
    widget->parseImageStyle(node);
    // The bare name takes the directory of the style file and stays without an extension, although
    // the file on disk is tile.png.
    EXPECT_EQ(widget->getImageSource(), "/styles/tile");
    EXPECT_TRUE(widget->isImageSmooth());
    // No size yet: the widget takes the texture's.
    EXPECT_EQ(widget->getSize(), Size(12, 6));
    EXPECT_EQ(widget->getImageTextureWidth(), 12);

    // The word none is not looked up as a file: it clears both the texture and the stored source.
    widget->parseImageStyle(QXMLDocument::parseText("Tile\n  image-source: none\n", "/styles/tiles.qxui")
                                ->children()
                                .front());
    EXPECT_EQ(widget->getImageTexture(), nullptr);
    EXPECT_EQ(widget->getImageSource(), "");
}

TEST_F(WidgetDrawTest, InlineBase64ImageLoadsWithoutTouchingTheSourceAndBadDataKeepsTheOldImage)
{
    const UIWidgetPtr widget = makeWidget("w", Rect(10, 10, 20, 20));
    // Gives the widget a source and a texture first, so the checks below can tell which of the two
    // the inline data replaces.
    widget->setImageSource(solidPng("red.png", 4, 4, 255, 0, 0));
    const TexturePtr red = widget->getImageTexture();
    ASSERT_NE(red, nullptr);

    // 2 x 2, unlike the 4 x 4 red image, so the width alone shows which texture is in place.
    const std::string blue = absl::Base64Escape(testpng::encodeRgba(2, 2, testpng::solid(2, 2, 0, 0, 255, 255)));
    widget->parseImageStyle(
        QXMLDocument::parseText("Tile\n  image-source: base64:" + blue + "\n", "/styles/tiles.qxui")->children().front());
    ASSERT_NE(widget->getImageTexture(), nullptr);
    EXPECT_NE(widget->getImageTexture(), red);
    EXPECT_EQ(widget->getImageTexture()->getWidth(), 2);
    EXPECT_EQ(widget->getImageSource(), "/red.png") << "inline data leaves the source text alone";
    drawWidget(widget);
    EXPECT_TRUE(near(pixel(15, 15), kBlue));

    const TexturePtr before = widget->getImageTexture();
    // The second argument marks the text as base64 data and not a path. Decoding fails before the
    // texture is touched, so the caller gets an exception and the old image.
    EXPECT_THROW(widget->setImageSource("not base64 at all!", true), stdext::exception);
    EXPECT_EQ(widget->getImageTexture(), before) << "malformed data keeps the previous texture";
}

TEST_F(WidgetDrawTest, TextDrawsInTheWidgetColour)
{
    const TexturePtr sheet = std::make_shared<Texture>(texttest::sheetImage(testfont::buildSheet(8, 8)));
    // The default font is picked up when a widget is created and kept from then on. It is
    // therefore set only around makeWidget, and clearing the global afterwards does not take the
    // font from this widget.
    g_fonts.setDefaultWidgetFont(texttest::patternFont(sheet));
    const UIWidgetPtr widget = makeWidget("w", Rect(10, 10, 100, 20));
    g_fonts.setDefaultWidgetFont(nullptr);
    widget->setText("HI");
    widget->setTextAlign(Fw::AlignTopLeft);
    widget->setColor(Color(255, 0, 0, 255));
    drawWidget(widget);
    int red = 0;
    // Counts matching pixels over the area of the two glyphs instead of probing fixed ones, so the
    // test does not depend on exact glyph shapes.
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 30; ++x)
            red += near(pixel(x, y), kRed) ? 1 : 0;
    EXPECT_GT(red, 10);
    EXPECT_TRUE(near(pixel(60, 25), kBlack));

    // Fully transparent text draws nothing.
    widget->setColor(Color(255, 0, 0, 0));
    drawWidget(widget);
    // Row 12 crosses the glyphs, so any text still drawn would be likely to show here.
    for (int x = 10; x < 30; ++x)
        EXPECT_TRUE(near(pixel(x, 12), kBlack)) << x;
}

TEST_F(WidgetDrawTest, DebugBoxesOutlineEveryDrawnChild)
{
    const UIWidgetPtr parent = makeWidget("p", Rect(0, 0, 200, 200));
    const UIWidgetPtr child = makeWidget("c", Rect(0, 0, 20, 20));
    parent->addChild(child);
    child->setRect(Rect(50, 50, 20, 20));
    // The switch belongs to the global manager and not to a widget, so it goes off again straight
    // after the one draw that needs it.
    g_ui.setDebugBoxesDrawing(true);
    drawWidget(parent);
    g_ui.setDebugBoxesDrawing(false);
    // The child has no background of its own: its corner is green from the outline alone, and its
    // middle stays empty.
    EXPECT_TRUE(near(pixel(50, 50), kGreen));
    EXPECT_TRUE(near(pixel(60, 60), kBlack));
    // Draws once more to show that the outlines belong to one recording and do not persist.
    drawWidget(parent);
    EXPECT_TRUE(near(pixel(50, 50), kBlack));
}

namespace {

// Red inside, blue where the predicate says the pixel is on the frame.
std::string framedPng(uint32_t w, uint32_t h, const std::function<bool(uint32_t, uint32_t)>& onFrame)
{
    // Starts zeroed, so the green byte, which the loop never writes, stays 0.
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // Rows are packed without padding, four bytes to a pixel: with w = 16, pixel (4, 1)
            // begins at byte (16 + 4) * 4 = 80.
            uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            const bool frame = onFrame(x, y);
            p[0] = frame ? 0 : 255;
            p[2] = frame ? 255 : 0;
            p[3] = 255;
        }
    return testpng::encodeRgba(w, h, rgba);
}

} // namespace

TEST_F(WidgetDrawTest, BorderedImageKeepsItsFrameAndFixedRatioCropsTheMiddle)
{
    m_tmp.write("frame.png", framedPng(16, 16, [](uint32_t x, uint32_t y) { return x < 4 || y < 4 || x >= 12 || y >= 12; }));
    const UIWidgetPtr widget = makeWidget("w", Rect(10, 10, 40, 20));
    widget->setImageSource("/frame.png");
    // The border is given in texture pixels and matches the 4 pixel frame of the picture. A plain
    // stretch from 16 to 40 columns would widen the frame to 10 pixels and make (14, 20) blue.
    widget->setImageBorder(4);
    drawWidget(widget);
    // Nine slices: the frame stays 4 pixels wide whatever the destination size.
    EXPECT_TRUE(near(pixel(13, 20), kBlue));
    EXPECT_TRUE(near(pixel(14, 20), kRed));
    EXPECT_TRUE(near(pixel(30, 13), kBlue));
    EXPECT_TRUE(near(pixel(30, 14), kRed));
    EXPECT_TRUE(near(pixel(45, 25), kRed));
    EXPECT_TRUE(near(pixel(46, 25), kBlue));
    EXPECT_TRUE(near(pixel(49, 29), kBlue));

    // 64 x 32 with blue outer quarters: the centred 32 x 32 crop is all red.
    m_tmp.write("wide.png", framedPng(64, 32, [](uint32_t x, uint32_t) { return x < 16 || x >= 48; }));
    const UIWidgetPtr square = makeWidget("s", Rect(100, 100, 100, 100));
    square->setImageSource("/wide.png");
    // Without the fixed ratio all 64 columns are stretched over 100 pixels, so each blue quarter
    // is 25 wide and x = 101 falls in the left one. The crop keeps source columns 16..47 and
    // leaves both quarters out.
    drawWidget(square);
    EXPECT_TRUE(near(pixel(101, 150), kBlue));
    square->setImageFixedRatio(true);
    drawWidget(square);
    EXPECT_TRUE(near(pixel(101, 150), kRed));
    EXPECT_TRUE(near(pixel(198, 101), kRed));
}

// Goes through the manager's own render() instead of drawWidget, so it needs a real root widget,
// created by init and sized to the stage, with something visible in it.
TEST_F(WidgetDrawTest, RenderPreparesTheForegroundPoolFromTheRoot)
{
    g_ui.init();
    g_ui.resizeRoot(Size(kSize, kSize));
    const UIWidgetPtr child = UIWidget::create();
    g_ui.getRootWidget()->addChild(child);
    child->setRect(Rect(0, 0, 30, 30));
    child->setBackgroundColor(Color(255, 0, 0, 255));
    // Asks for a repaint first, so that render() has a reason to record the pool.
    g_drawPool.repaint(DrawPoolType::FOREGROUND);
    g_ui.render();
    DrawPool* pool = g_drawPool.get(DrawPoolType::FOREGROUND);
    // True only when a newly recorded frame is waiting, which is the evidence that render() filled
    // this pool.
    EXPECT_TRUE(pool->takeFrame());
    g_ui.terminate();
}

TEST_F(WidgetDrawTest, ScaledTextDrawsLargerAndAZeroScaleIsRefused)
{
    const TexturePtr sheet = std::make_shared<Texture>(texttest::sheetImage(testfont::buildSheet(8, 8)));
    g_fonts.setDefaultWidgetFont(texttest::patternFont(sheet));
    const UIWidgetPtr widget = makeWidget("w", Rect(10, 10, 100, 40));
    g_fonts.setDefaultWidgetFont(nullptr);
    widget->setText("HI");
    widget->setTextAlign(Fw::AlignTopLeft);
    // Measures the text's height as the number of rows with at least one bright pixel. The 120 x
    // 60 area takes in the whole widget, and a row's scan stops at its first hit because one is
    // enough.
    const auto litRows = [] {
        int rows = 0;
        for (int y = 0; y < 60; ++y) {
            bool lit = false;
            for (int x = 0; x < 120 && !lit; ++x)
                lit = pixel(x, y)[0] > 128;
            rows += lit ? 1 : 0;
        }
        return rows;
    };
    drawWidget(widget);
    const int plain = litRows();
    EXPECT_EQ(plain, testfont::kPatternHeight);
    widget->setFontScale(2.0f);
    drawWidget(widget);
    // Doubling the scale must double the lit rows exactly, so the glyphs are enlarged without
    // extra or missing rows.
    EXPECT_EQ(litRows(), 2 * plain);
    // Drawing divides by the scale: a zero scale is refused and the text keeps the scale it had.
    widget->setFontScale(0.0f);
    EXPECT_EQ(widget->getFontScale(), 2.0f);
    drawWidget(widget);
    EXPECT_EQ(litRows(), 2 * plain);
}

// setIcon only schedules the load, which runs in poll(). Whatever changes in between is seen by
// the load: a clip set by then is kept, and a destroyed widget gets no icon.
TEST_F(WidgetDrawTest, SetIconLoadsOnTheNextPollAndKeepsAnExplicitClip)
{
    const std::string path = solidPng("later.png", 8, 6, 0, 0, 255);
    const UIWidgetPtr widget = makeWidget("w", Rect(0, 0, 50, 50));
    widget->setIcon(path);
    // A clip set after the icon key, as a style would, is in place when the load runs.
    widget->setIconClip(Rect(0, 0, 4, 4));
    // Still null here: nothing is loaded inside setIcon itself.
    EXPECT_EQ(widget->getIcon(), nullptr);
    poll();
    ASSERT_NE(widget->getIcon(), nullptr);
    EXPECT_EQ(widget->getIconClip(), Rect(0, 0, 4, 4));

    const UIWidgetPtr fresh = makeWidget("f", Rect(0, 0, 50, 50));
    fresh->setIcon(path);
    poll();
    // With no clip of its own the widget takes the whole 8 x 6 texture.
    EXPECT_EQ(fresh->getIconClip(), Rect(0, 0, 8, 6));
    // An empty path removes the icon, and the removal is checked after a poll just like a load.
    fresh->setIcon("");
    poll();
    EXPECT_EQ(fresh->getIcon(), nullptr);

    const UIWidgetPtr gone = makeWidget("g", Rect(0, 0, 50, 50));
    gone->setIcon(path);
    // Destroyed while its load is still pending; the local pointer keeps the object alive so that
    // the result can be checked.
    gone->destroy();
    poll();
    EXPECT_EQ(gone->getIcon(), nullptr);
}
