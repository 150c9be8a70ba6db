// The thing widgets drawn through the real pools and read back from the screen: the item's frame
// buffer at its natural size stretched into the widget, its flips, the creature's square of its own
// size at the padding rectangle's corner, and the shader name (programs need GL) applied again.
#include <GLES2/gl2.h>

#include <cstdlib>

#include "../view/thingwidgetfixture.h"
#include "client/view/uicreature.h"
#include "client/view/uieffect.h"
#include "client/view/uiitem.h"
#include "graphics/painter.h"
#include "graphics/paintershaderprogram.h"
#include "graphics/shadermanager.h"
#include "support/glstage.h"

namespace viewtest {
namespace {

using glstage::readPixel;

class ThingWidgetGlTest : public ThingWidgetTest
{
protected:
    static constexpr uint16_t kCornerItem = 123; // 2 x 2 cells, only the top-left one drawn

    static void SetUpTestSuite() { glstage::initSharedGraphics(); }

    void SetUp() override
    {
        ASSERT_TRUE(GlContext::shared().isValid()) << GlContext::shared().error();
        ThingWidgetTest::SetUp();
        // The sprite file of the fixture holds one red sprite; id 2 has no picture and draws nothing.
        auto& items = g_things.editThingTypes(ThingCategoryItem);
        items[kCornerItem]->setSize(Size(2, 2));
        items[kCornerItem]->setSprites({2, 2, 2, 1});
        glstage::beginScreen();
        g_drawPool.terminate();
        glstage::openDrawPools(glstage::kSurfaceSize);
    }
    void TearDown() override
    {
        g_renderDispatcher.poll();
        ThingWidgetTest::TearDown();
        g_painter.reset();
    }

    void drawScreen(const UIWidgetPtr& widget)
    {
        const Rect screen(0, 0, glstage::kSurfaceSize, glstage::kSurfaceSize);
        g_drawPool.preDraw(DrawPoolType::FOREGROUND, [&] { widget->drawSelf(DrawPoolType::FOREGROUND); }, nullptr,
                           screen, Rect(), Color::alpha);
        g_renderDispatcher.poll();
        glClear(GL_COLOR_BUFFER_BIT);
        g_drawPool.draw();
    }
    // The screen is cleared to black; the interface pool's alpha is not what is compared.
    static bool red(const glstage::Rgba& p) { return p[0] > 200 && p[1] < 40 && p[2] < 40; }
    static bool clear(const glstage::Rgba& p) { return p[0] < 40 && p[1] < 40 && p[2] < 40; }
};

TEST_F(ThingWidgetGlTest, TheItemsWholeFrameIsStretchedIntoTheWidgetWithItsFlip)
{
    auto widget = UIItem::create();
    widget->setRect(Rect(0, 0, 32, 32));
    widget->setItemId(kCornerItem);
    struct Case
    {
        uint8_t flip;
        Point lit;
        Point dark;
    };
    const Case cases[] = {
        {0, {6, 6}, {25, 25}},  // the 64 x 64 frame halved: the top-left cell in the top-left quarter
        {1, {25, 6}, {6, 6}},   // mirrored left to right
        {2, {6, 25}, {6, 6}},   // upside down
        {3, {6, 6}, {25, 6}},   // other values draw unflipped
    };
    for (const Case& c : cases) {
        widget->setFlipDirection(c.flip);
        drawScreen(widget);
        EXPECT_TRUE(red(readPixel(c.lit.x, c.lit.y))) << "flip " << int(c.flip);
        EXPECT_TRUE(clear(readPixel(c.dark.x, c.dark.y))) << "flip " << int(c.flip);
        EXPECT_TRUE(clear(readPixel(40, 6))) << "nothing outside the widget";
    }
}

TEST_F(ThingWidgetGlTest, ACreatureOfSizeFortyTakesTheSquareAtThePaddingCorner)
{
    auto widget = UICreature::create();
    Outfit outfit;
    outfit.setCategory(ThingCategoryCreature);
    outfit.setId(kLook);
    widget->setOutfit(outfit);
    widget->setRect(Rect(0, 0, 100, 100));
    drawScreen(widget);
    EXPECT_TRUE(red(readPixel(60, 60))) << "the 64 x 64 frame over the whole widget: the outfit at 25..75";
    EXPECT_TRUE(clear(readPixel(20, 20)));

    widget->setCreatureSize(40);
    widget->setRect(Rect(0, 0, 100, 100));
    drawScreen(widget);
    EXPECT_TRUE(red(readPixel(20, 20))) << "the frame in the 40 x 40 square: the outfit at 10..30";
    EXPECT_TRUE(clear(readPixel(60, 60)));
    EXPECT_TRUE(clear(readPixel(35, 35)));
}

TEST_F(ThingWidgetGlTest, TheShaderNameIsAppliedAgainAfterIdAndOutfitChanges)
{
    ASSERT_TRUE(g_shaders.registerProgram("outline", std::make_shared<PainterShaderProgram>()));
    const uint8_t id = g_shaders.getShader("outline")->getId();
    auto item = UIItem::create();
    item->setShader("outline");
    EXPECT_FALSE(item->hasShader()) << "no item yet";
    item->setItemId(kSolidItem);
    EXPECT_EQ(item->getItem()->getShaderId(), id) << "a new item takes the stored name";
    EXPECT_TRUE(item->hasShader());
    item->setShader("");
    EXPECT_EQ(item->getItem()->getShaderId(), 0);
    item->setShader("outline");
    item->setItemId(kStackItem);
    EXPECT_EQ(item->getItem()->getShaderId(), id);

    auto effect = UIEffect::create();
    effect->setShader("outline");
    effect->setEffectId(kEffect);
    EXPECT_TRUE(effect->hasShader());
    auto missile = UIMissile::create();
    missile->setShader("outline");
    missile->setMissileId(kMissile);
    EXPECT_TRUE(missile->hasShader());
    auto creature = UICreature::create();
    creature->setShader("outline");
    creature->setOutfit(Outfit());
    EXPECT_TRUE(creature->hasShader());
    g_shaders.clear();
    EXPECT_FALSE(creature->hasShader()) << "the program is gone";
}

} // namespace
} // namespace viewtest
