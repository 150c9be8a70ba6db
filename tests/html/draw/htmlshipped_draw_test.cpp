// The plain page of data/modules/htmlsample, loaded by its module through g_html on the shipped
// data/ (its html module giving the widget style, the default sheet and the fonts), laid out and
// drawn on a real GL context: every box shows its colour where the markup and the sheets put it,
// and the text is drawn inside the runs that hold it, in their colours.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <functional>
#include <iterator>

#include "graphics/drawpoolmanager.h"
#include "graphics/graphics.h"
#include "graphics/painter.h"
#include "graphics/texturemanager.h"
#include "html/shippedhtmlfixture.h"
#include "support/glstage.h"

namespace {

using glstage::Rgba;
constexpr int kSize = glstage::kSurfaceSize;
static_assert(kSize == htmltest::ShippedHtmlTest::kRootSize);

const Rgba kWhite{255, 255, 255, 255};

using glstage::Probe;

// Worked out by hand from the page, its sheet and the default sheet. The body fills the root's width
// (0..255) with its 10 px padding: the content runs from x 10 to 245. DejaVu Sans lines are 29 px
// high in the heading's bold 24, 18 px in the 14 of the text and 15 px in the list's 12. The
// margins of neighbouring blocks meet (the larger counts; 6 and 0 add up to 6):
//   heading 20..48 (margin 10); paragraph 59..76; note 83..102, full width; warn 103..122, 120 wide;
//   list 129..158, its items indented by 20; table 165..204, cells 60 x 20 at x 10 and 70;
//   flex row 211..240, three cells of (236 - 2 x 10) / 3 = 72 at x 10, 92 and 174;
//   the body ends with its padding at y 250, below it the root shows nothing.
const Probe kProbes[] = {
    {"padding above the heading", 128, 5, kWhite},
    {"right of the heading", 230, 34, kWhite},
    {"note, left", 15, 92, {255, 204, 0, 255}},
    {"note, right", 240, 92, {255, 204, 0, 255}},
    {"warn", 60, 112, {204, 51, 0, 255}},
    {"right of warn", 140, 112, kWhite},
    {"list indent", 20, 136, kWhite},
    {"table cell 1, 1", 50, 175, {153, 204, 153, 255}},
    {"table cell 1, 2", 110, 175, {204, 204, 153, 255}},
    {"table cell 2, 1", 50, 195, {204, 204, 153, 255}},
    {"table cell 2, 2", 110, 195, {153, 204, 153, 255}},
    {"right of the table", 160, 185, kWhite},
    {"gap between table and row", 128, 207, kWhite},
    {"first flex cell", 45, 225, {51, 102, 204, 255}},
    {"gap after the first cell", 87, 225, kWhite},
    {"second flex cell", 127, 225, {51, 102, 204, 255}},
    {"gap after the second cell", 169, 225, kWhite},
    {"third flex cell", 209, 225, {51, 102, 204, 255}},
    {"padding below the row", 128, 246, kWhite},
    {"below the body", 128, 253, {0, 0, 0, 0}},
};

bool dark(const Rgba& p) { return p[0] < 100 && p[1] < 100 && p[2] < 100 && p[3] > 200; }
bool red(const Rgba& p) { return p[0] > 180 && p[1] < 100 && p[2] < 100; }

class HtmlShippedDrawTest : public htmltest::ShippedHtmlTest
{
protected:
    void SetUp() override
    {
        ShippedHtmlTest::SetUp();
        ASSERT_TRUE(GlContext::shared().isValid()) << GlContext::shared().error();
        glstage::initSharedGraphics();
        glstage::beginScreen();
        glstage::openDrawPools(kSize);
        g_textures.init();
    }

    void TearDown() override
    {
        ShippedHtmlTest::TearDown();
        g_textures.terminate();
        g_drawPool.terminate();
        g_renderDispatcher.poll();
        g_painter.reset();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    void drawRoot()
    {
        glClear(GL_COLOR_BUFFER_BIT);
        g_drawPool.preDraw(DrawPoolType::LIGHT,
                           [&] { g_ui.getRootWidget()->draw(Rect(0, 0, kSize, kSize), DrawPoolType::FOREGROUND); });
        DrawPool* pool = g_drawPool.get(DrawPoolType::LIGHT);
        ASSERT_TRUE(pool->takeFrame());
        pool->replay();
    }

    static int countPixels(const Rect& rect, const std::function<bool(const Rgba&)>& accept)
    {
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                count += accept(glstage::readPixel(x, y)) ? 1 : 0;
        return count;
    }
};

TEST_F(HtmlShippedDrawTest, ThePlainPageOfAModuleDrawsAsItsMarkupAndSheetSay)
{
    const LogCapture log;
    run("g_modules.ensureModuleLoaded('htmlsample')");
    settle();
    for (const std::string& message : log.messages())
        ADD_FAILURE() << "logged: " << message;
    drawRoot();
    glstage::expectProbes(std::begin(kProbes), std::end(kProbes));

    // The text stands in the runs that hold it: black glyphs in the heading and the list items, red
    // ones in the red span and none of them elsewhere on the paragraph's line.
    const UIWidgetPtr words = byId("words");
    const UIWidgetPtr redRun = byId("red");
    ASSERT_TRUE(words && redRun);
    EXPECT_EQ(words->getRect(), Rect(10, 59, 236, 18));
    for (const char* id : {"heading", "first", "second"}) {
        const UIWidgetPtr run = childOf(byId(id), 0);
        ASSERT_TRUE(run) << id;
        EXPECT_GT(countPixels(run->getRect(), dark), 20) << id << " shows its text";
    }
    EXPECT_GT(countPixels(childOf(words, 0)->getRect(), dark), 20) << "the paragraph's first words";
    EXPECT_GT(countPixels(redRun->getRect(), red), 10);
    EXPECT_EQ(countPixels(Rect(10, 59, redRun->getX() - 10, 18), red), 0);
    EXPECT_EQ(countPixels(redRun->getRect(), dark), 0);
    // Nothing is drawn in the page's gaps: the white right of the paragraph's words.
    const int wordsEnd = childOf(words, 4)->getRect().right();
    EXPECT_EQ(countPixels(Rect(wordsEnd + 2, 59, 245 - wordsEnd - 2, 18), dark), 0);
}

} // namespace
