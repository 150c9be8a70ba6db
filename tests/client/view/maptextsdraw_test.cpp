// The text step's speech and rising numbers: where a number shows as it rises, drifts and fades,
// and what the foreground map pool records for the map's texts (no GL).
#include <set>

#include "app/graphicalapplication.h"
#include "core/eventdispatcher.h"
#include "client/world/fontedtexts.h"
#include "client/world/recordeddraws.h"
#include "graphics/drawpoolmanager.h"
#include "mapviewfixture.h"

namespace viewtest {
namespace {

using worldtest::FontedAnimatedText;
using worldtest::FontedStaticText;
using worldtest::recordedRects;

TEST(AnimatedTextPlacement, RisesDriftsFadesAndStaysInsideTheView)
{
    // The same text serves all rows, because the age is an argument and not read from a clock.
    const FontedAnimatedText text("123", 180);
    const Size size = text.getCachedText().getTextSize();
    // With a width of 0 the centring term w / 2 would vanish and the rows below would no longer
    // test it.
    ASSERT_GT(size.width(), 0);
    const int w = size.width();
    const Rect view(0, 0, 480, 352);
    const Point at(200, 200);
    struct Case
    {
        const char* what;
        int64_t age;
        float scale;
        bool drift;
        Point topLeft;
        int alpha;
    };
    // At scale 1 the text is centred 24 pixels right of the point, starts 8 below it and rises 48
    // over its duration. At age 900 of 1000 that gives 208 - 43.2 = 164.8, cut to 164. The fade
    // starts at 1000 / 1.2 = 833.3, so at 900 the opacity is 1 - 66.7 / 166.7 = 0.6, or 153 of
    // 255. At scale 2 the margins 24 and 8 are halved first and then the whole sum is halved: (4 +
    // 200) / 2 = 102.
    const Case cases[] = {
        {"fresh", 0, 1.0f, false, {24 - w / 2 + 200, 208}, 255},
        {"half way up", 500, 1.0f, false, {24 - w / 2 + 200, 184}, 255},
        {"drifting left", 500, 1.0f, true, {24 - w / 2 + 200 - 4, 184}, 255},
        {"at five sixths still opaque", 833, 1.0f, false, {24 - w / 2 + 200, 168}, 255},
        {"fading", 900, 1.0f, false, {24 - w / 2 + 200, 164}, 153},
        {"gone at the end", 1000, 1.0f, false, {24 - w / 2 + 200, 160}, 0},
        {"never below zero past the end", 1200, 1.0f, false, {24 - w / 2 + 200, 150}, 0},
        {"scaled by two", 0, 2.0f, false, {(12 - w / 2 + 200) / 2, (4 + 200) / 2}, 255},
        {"a scale of 0 reads 1", 0, 0.0f, false, {24 - w / 2 + 200, 208}, 255},
    };
    for (const Case& c : cases) {
        MapView::AnimatedTextPlacement placement;
        ASSERT_TRUE(MapView::placeAnimatedText(text, at, view, c.age, 1000, c.scale, c.drift, placement)) << c.what;
        EXPECT_EQ(placement.rect.topLeft(), c.topLeft) << c.what;
        // The rectangle keeps the text's own size at scale 2 too; just its position allows for the
        // scale.
        EXPECT_EQ(placement.rect.size(), size) << c.what;
        // One step of tolerance covers the rounding from a float opacity to a byte.
        EXPECT_NEAR(placement.color.a(), c.alpha, 1) << c.what;
        EXPECT_EQ(placement.color.r(), text.getColor().r()) << c.what;
    }

    MapView::AnimatedTextPlacement placement;
    // A duration of 0 would be a divisor in the rise and the fade, so it is turned down first.
    EXPECT_FALSE(MapView::placeAnimatedText(text, at, view, 0, 0, 1.0f, false, placement)) << "no duration";
    EXPECT_FALSE(MapView::placeAnimatedText(text, Point(470, 200), view, 0, 1000, 1.0f, false, placement))
        << "its right edge past the view";
    // The 8-pixel margin makes -9 start at -1, outside the view, while -8 starts at exactly 0 and
    // is accepted.
    EXPECT_FALSE(MapView::placeAnimatedText(text, Point(200, -9), view, 0, 1000, 1.0f, false, placement))
        << "its top above the view";
    EXPECT_TRUE(MapView::placeAnimatedText(text, Point(200, -8), view, 0, 1000, 1.0f, false, placement));

    FontedAnimatedText stacked("5", 180);
    // The offset is simply added: 200 + 3 = 203 across and 208 - 12 = 196 down.
    stacked.setOffset(Point(3, -12));
    ASSERT_TRUE(MapView::placeAnimatedText(stacked, at, view, 0, 1000, 1.0f, false, placement));
    EXPECT_EQ(placement.rect.topLeft(),
              Point(24 - stacked.getCachedText().getTextSize().width() / 2 + 203, 196)) << "its own offset added";
}

class TextStepTest : public MapViewTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the pools and the dispatcher that the tests below
        // draw and poll with.
        MapViewTest::SetUp();
        g_drawPool.createPools();
        g_mapDrawDispatcher.init(2);
        g_app.optimize(false);
        // The scales belong to the application and outlast a test, so they are kept here and put
        // back in TearDown.
        m_staticScale = g_app.getStaticTextScale();
        m_animatedScale = g_app.getAnimatedTextScale();
    }
    void TearDown() override
    {
        g_app.setStaticTextScale(m_staticScale);
        g_app.setAnimatedTextScale(m_animatedScale);
        // The map is shared by the tests, so its texts are removed before the dispatcher shuts
        // down and the pools go.
        g_map.cleanTexts();
        g_mapDrawDispatcher.shutdown();
        g_app.optimize(true);
        g_drawPool.terminate();
        MapViewTest::TearDown();
    }

    // The step on its pool as the frame preparation runs it, its objects left in the pool to read.
    void drawTextStep()
    {
        g_drawPool.select(DrawPoolType::FOREGROUND_MAP);
        view->drawTexts();
        // Going back to the map pool keeps later draws out of the foreground map pool, whose
        // contents the test is about to read.
        g_drawPool.select(DrawPoolType::MAP);
    }

    // The left-most and top-most glyph corner recorded in each colour.
    std::map<uint32_t, Point> drawnTexts()
    {
        // Colour is the key, so texts that a test wants to tell apart need different colours.
        std::map<uint32_t, Point> out;
        for (const auto& rect : recordedRects(DrawPoolType::FOREGROUND_MAP)) {
            // The first glyph of a colour sets the point; later ones lower x and y independently.
            // Glyphs at (10, 5) and (4, 9) give (4, 5), the corner of the whole text, which may be
            // the corner of no single glyph.
            auto [it, added] = out.try_emplace(rect.rgba, Point(rect.left, rect.top));
            if (!added)
                it->second = Point(std::min(it->second.x, rect.left), std::min(it->second.y, rect.top));
        }
        return out;
    }

    float m_staticScale = 1.0f;
    float m_animatedScale = 1.0f;
};

TEST_F(TextStepTest, SpeechAndNumbersOfTheCameraFloorAreDrawn)
{
    const Position camera(100, 100, 7);
    prepare(camera);
    const Rect viewRect = view->getRect();

    auto speech = std::make_shared<FontedStaticText>();
    ASSERT_TRUE(speech->addMessage("Alice", 1, "hi"));
    g_map.addStaticText(speech, Position(101, 100, 7));
    auto silent = std::make_shared<FontedStaticText>();
    // Set as plain text, without addMessage, so it has no speech mode. Blue tells it apart from
    // the white speech.
    silent->setText("quiet");
    silent->setColor(Color(0, 0, 255));
    g_map.addStaticText(silent, Position(99, 100, 7));

    auto number = std::make_shared<FontedAnimatedText>("42", 180);
    g_map.addAnimatedText(number, Position(100, 101, 7));
    // Another floor and another colour, so that if it were drawn it would show up under its own
    // key.
    auto below = std::make_shared<FontedAnimatedText>("7", 5);
    g_map.addAnimatedText(below, Position(100, 101, 8));
    g_mapDrawDispatcher.poll(); // the map places its texts when it prepares the next frame
    // Both texts of each kind are on the map, so one that is missing from the recording was left
    // out by the draw step.
    ASSERT_EQ(g_map.getStaticTexts().size(), 2u);
    ASSERT_EQ(g_map.getAnimatedTexts().size(), 2u);

    drawTextStep();
    const auto drawn = drawnTexts();

    // This has to be an ASSERT, since at() throws for a colour that was not recorded.
    ASSERT_TRUE(drawn.count(Color::white.rgba())) << "the speech";
    EXPECT_EQ(drawn.at(Color::white.rgba()),
              speech->textRect(view->mapPositionToWidgetPoint(speech->getPosition()), viewRect).topLeft());
    EXPECT_FALSE(drawn.count(Color(0, 0, 255).rgba())) << "a text without a speech mode is not the map's to draw";

    ASSERT_TRUE(drawn.count(number->getColor().rgba())) << "the number";
    const Point at = view->mapPositionToWidgetPoint(number->getPosition());
    // The number has just been added and has not risen yet, so it sits at the fresh position:
    // centred on 24 and 8 pixels down.
    EXPECT_EQ(drawn.at(number->getColor().rgba()),
              Point(24 - number->getCachedText().getTextSize().width() / 2 + at.x, 8 + at.y));
    EXPECT_FALSE(drawn.count(below->getColor().rgba())) << "a number on another floor";
    EXPECT_EQ(g_drawPool.get(DrawPoolType::FOREGROUND_MAP)->getScaleFactor(), 1.0f) << "tile texts draw unscaled";
}

TEST_F(TextStepTest, ScaledSpeechIsPlacedForThePoolsScale)
{
    const Position camera(100, 100, 7);
    prepare(camera);
    // Set before the step runs, which is when the scale is applied. TearDown restores the old
    // value.
    g_app.setStaticTextScale(2.0f);
    auto speech = std::make_shared<FontedStaticText>();
    ASSERT_TRUE(speech->addMessage("Alice", 1, "hi"));
    g_map.addStaticText(speech, Position(101, 100, 7));
    g_mapDrawDispatcher.poll();

    float speechScale = 0.0f;
    drawTextStep();
    // Despite the variable's name, this is read after the step has ended, so it holds the scale
    // the pool is left with and not the one used for the speech.
    speechScale = g_drawPool.get(DrawPoolType::FOREGROUND_MAP)->getScaleFactor();
    const Point at = view->mapPositionToWidgetPoint(speech->getPosition());
    const Point halved = MapView::scaleTextPoint(at, 2.0f);
    EXPECT_EQ(halved, Point(at.x / 2, at.y / 2));
    const auto drawn = drawnTexts();
    ASSERT_TRUE(drawn.count(Color::white.rgba()));
    // The point is divided by the scale but the view rectangle goes in undivided, so the expected
    // corner has to be computed with the same pair.
    EXPECT_EQ(drawn.at(Color::white.rgba()), speech->textRect(halved, view->getRect()).topLeft());
    EXPECT_EQ(speechScale, 1.0f) << "the step ends at scale 1 for the tile texts";
}

} // namespace
} // namespace viewtest
