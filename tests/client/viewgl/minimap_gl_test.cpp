// The minimap drawn through the real pools and read back from the screen: a block's tile colours
// over the widget's fill, clipped to the padding rectangle.
#include <GLES2/gl2.h>

#include "../view/minimapfixture.h"
#include "graphics/painter.h"
#include "support/glstage.h"

namespace viewtest {
namespace {

using glstage::readPixel;

class MinimapGlTest : public MinimapTest
{
protected:
    static void SetUpTestSuite() { glstage::initSharedGraphics(); }

    void SetUp() override
    {
        ASSERT_TRUE(GlContext::shared().isValid()) << GlContext::shared().error();
        MinimapTest::SetUp();
        glstage::beginScreen();
        g_drawPool.terminate();
        glstage::openDrawPools(glstage::kSurfaceSize);
    }
    void TearDown() override
    {
        g_renderDispatcher.poll();
        MinimapTest::TearDown();
        g_painter.reset();
    }

    void drawScreen()
    {
        const Rect screen(0, 0, glstage::kSurfaceSize, glstage::kSurfaceSize);
        g_drawPool.preDraw(DrawPoolType::FOREGROUND, [&] { minimap->drawSelf(DrawPoolType::FOREGROUND); }, nullptr,
                           screen, Rect(), Color::alpha);
        g_renderDispatcher.poll();
        glClear(GL_COLOR_BUFFER_BIT);
        g_drawPool.draw();
    }
    // The screen's colour only: the interface pool's alpha is not what is compared.
    static bool near(const glstage::Rgba& p, int r, int g, int b)
    {
        return std::abs(p[0] - r) < 8 && std::abs(p[1] - g) < 8 && std::abs(p[2] - b) < 8;
    }
};

TEST_F(MinimapGlTest, TileColoursOverTheFillInsideThePadding)
{
    const MinimapBlockPtr block = g_minimap.getBlock(Position(960, 960, 7));
    for (int i = 0; i < MinimapBlock::kTileCount; ++i)
        block->tiles()[static_cast<size_t>(i)].color = i % 64 < 32 ? 180 : 30; // red, then green
    block->setMustUpdate(true);
    // All red, reaching past the padding.
    const MinimapBlockPtr next = g_minimap.getBlock(Position(1024, 960, 7));
    for (MinimapTile& tile : next->tiles())
        tile.color = 180;
    next->setMustUpdate(true);
    minimap->setColor(Color(0, 0, 255, 255));
    minimap->setPadding(4);
    minimap->setCameraPosition(Position(1000, 1000, 7));
    drawScreen();
    // Padding 4: 92 tiles wide, map left 955, so tile 960 is at screen 4 + 5 = 9.
    EXPECT_TRUE(near(readPixel(20, 20), 255, 0, 0)) << "tiles 960..991 of each row are red";
    EXPECT_TRUE(near(readPixel(50, 20), 0, 255, 0)) << "tiles 992..1023 are the cube's green";
    EXPECT_TRUE(near(readPixel(6, 6), 0, 0, 255)) << "the fill where no block is";
    EXPECT_TRUE(near(readPixel(2, 2), 0, 0, 0)) << "nothing in the padding";
    EXPECT_TRUE(near(readPixel(90, 9), 255, 0, 0)) << "the next block inside the padding";
    EXPECT_TRUE(near(readPixel(97, 9), 0, 0, 0)) << "the blocks clipped at the padding";
}

} // namespace
} // namespace viewtest
