// Creature drawing read from the recorded objects of the map and creature-information pools (no GL):
// the outfit with its colour masks, the mount, the tinted pass, the invisible looks, the squares,
// the information bars and the local player's light and bars.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "client/view/lightview.h"
#include "client/world/creature.h"
#include "client/world/creaturekinds.h"
#include "client/world/localplayer.h"
#include "fontedtexts.h"
#include "support/pngwriter.h"
#include "lookfixture.h"

namespace {

using worldtest::LookTest;
using worldtest::RecordedRect;
using worldtest::recordedRects;

// Shared fixture. The camera sits on the tile and floor that creature() uses, so creature and view
// agree by default, and each test passes its own draw point instead of deriving it from the map
// position.
class CreatureDrawingTest : public LookTest
{
protected:
    void SetUp() override
    {
        LookTest::SetUp();
        // Creature is registered before LocalPlayer because the second registration names it as
        // its base.
        g_lua.registerScriptClass<Creature, Thing>();
        g_lua.registerScriptClass<LocalPlayer, Creature>();
        m_info.rect = Rect(0, 0, 800, 600);
        m_info.camera = Position(100, 100, 7);
        m_info.awareRange = {8, 6, 9, 7};
    }

    // Builds a T that is ready to draw: full health, category creature, and four different colour
    // numbers so the masks can be told apart. A mount of 0 leaves it on foot. T must be default
    // constructible and offer the Creature setters; tests pass Monster, Player, LocalPlayer or
    // their own subclass.
    template <class T = Creature>
    std::shared_ptr<T> creature(uint16_t look, uint16_t mount = 0)
    {
        auto c = std::make_shared<T>();
        c->setCreatureId(7);
        Outfit outfit;
        outfit.setCategory(ThingCategoryCreature);
        outfit.setId(look);
        outfit.setMount(mount);
        outfit.setHead(1);
        outfit.setBody(2);
        outfit.setLegs(3);
        outfit.setFeet(4);
        c->setOutfit(outfit);
        c->setPosition(Position(100, 100, 7));
        c->setHealthPercent(100);
        return c;
    }

    MapPosInfo m_info;
};

// Looking east selects pattern column 1 in the expected sources, where the south-facing test below
// expects column 2.
TEST_F(CreatureDrawingTest, TwoLayerOutfitRecordsItsMasksUnderMultiply)
{
    const auto c = creature(kLook);
    c->setDirection(Vsk::East);
    c->draw(Point(200, 200), true, nullptr);
    const auto rects = recordedRects(DrawPoolType::MAP);
    // The count is asserted, not just expected, because the lines below index up to rects[4].
    ASSERT_EQ(rects.size(), 5u) << "the base, then head, body, legs and feet";
    EXPECT_EQ(Point(rects[0].srcLeft, rects[0].srcTop), sourceOf(kLook, 0, 1, 0));
    EXPECT_EQ(rects[0].compositionMode, 0u);
    const Outfit& outfit = c->getOutfit();
    const uint32_t colours[] = {outfit.getHeadColor().rgba(), outfit.getBodyColor().rgba(), outfit.getLegsColor().rgba(),
                                outfit.getFeetColor().rgba()};
    // Drawing order and layer number differ. The head is drawn first but comes from layer 4, then
    // body, legs and feet come from layers 1, 2 and 3. So rects[1] has the head colour with layer
    // 4, and rects[2] the body colour with layer 1.
    const int layers[] = {4, 1, 2, 3};
    for (int m = 0; m < 4; ++m) {
        EXPECT_EQ(rects[1 + m].compositionMode, 1u) << m;
        EXPECT_EQ(rects[1 + m].rgba, colours[m]) << m;
        EXPECT_EQ(Point(rects[1 + m].srcLeft, rects[1 + m].srcTop), sourceOf(kLook, layers[m], 1, 0)) << m;
    }
    // A multiply mode left in the pool state would also apply to whatever is drawn next.
    EXPECT_EQ(g_drawPool.getCurrentPool()->getCurrentState().compositionMode, 0u) << "set back";
}

// creature() sets all four colours here too, so the missing masks follow from the look having one
// layer and not from absent colours. The mount comes first so that the rider covers it.
TEST_F(CreatureDrawingTest, MountedOneLayerLookDrawsNoMasks)
{
    const auto c = creature(kPlainLook, kMount);
    c->setDirection(Vsk::South);
    c->draw(Point(200, 200), true, nullptr);
    const auto rects = recordedRects(DrawPoolType::MAP);
    ASSERT_EQ(rects.size(), 2u) << "the mount, then the outfit in its mounted pattern";
    EXPECT_EQ(Point(rects[0].srcLeft, rects[0].srcTop), sourceOf(kMount, 0, 2, 0));
    // The trailing 1 selects the mounted pattern of the outfit; the mount's own source leaves it
    // out.
    EXPECT_EQ(Point(rects[1].srcLeft, rects[1].srcTop), sourceOf(kPlainLook, 0, 2, 0, 1));
    for (const RecordedRect& r : rects)
        EXPECT_EQ(r.compositionMode, 0u);
}

TEST_F(CreatureDrawingTest, AMarkedCreatureIsDrawnAgainTinted)
{
    const auto c = creature(kPlainLook);
    // The mark adds a pass and leaves the first one white. The test fixes only that the second
    // colour differs from white, not its exact shade.
    c->setMarked("#ff0000");
    c->draw(Point(200, 200), true, nullptr);
    const auto rects = recordedRects(DrawPoolType::MAP);
    ASSERT_EQ(rects.size(), 2u) << "the normal pass and the tinted one";
    EXPECT_EQ(rects[0].rgba, Color::white.rgba());
    EXPECT_NE(rects[1].rgba, Color::white.rgba());
    EXPECT_EQ(rects[1].left, rects[0].left);
}

TEST_F(CreatureDrawingTest, InvisibleLooks)
{
    Outfit invisible;
    invisible.setCategory(ThingCategoryEffect);
    // Category effect with aux id 13 is the outfit that counts as invisible. Monster and player
    // get the same one, so only the class decides the outcome.
    invisible.setAuxId(13);
    auto& effects = g_things.editThingTypes(ThingCategoryEffect);
    auto effect = makeLook(13, 1, 1, 1);
    effect->setIdentity(13, ThingCategoryEffect);
    // Index 13 needs at least 14 entries. Gaps are filled with entry 0, so the list must already
    // hold one.
    if (effects.size() < 14)
        effects.resize(14, effects[0]);
    effects[13] = effect;

    const auto monster = creature<Monster>(kPlainLook);
    monster->setOutfit(invisible);
    monster->draw(Point(200, 200), true, nullptr);
    monster->drawInformation(m_info, Point(200, 200), 0x0C);
    EXPECT_TRUE(recordedRects(DrawPoolType::MAP).empty()) << "an invisible monster draws nothing";
    EXPECT_TRUE(recordedRects(DrawPoolType::CREATURE_INFORMATION).empty());

    // The monster left both pools empty, so the counts below belong to the player alone and no
    // discard is needed.
    const auto player = creature<Player>(kPlainLook);
    player->setOutfit(invisible);
    player->draw(Point(200, 200), true, nullptr);
    player->drawInformation(m_info, Point(200, 200), 0x0C);
    EXPECT_EQ(recordedRects(DrawPoolType::MAP).size(), 1u) << "an invisible player shows the effect look";
    EXPECT_FALSE(recordedRects(DrawPoolType::CREATURE_INFORMATION).empty()) << "and its information";
}

TEST_F(CreatureDrawingTest, TimedSquare)
{
    const auto c = creature(kPlainLook);
    c->addTimedSquare(5);
    c->draw(Point(200, 200), true, nullptr);
    const auto rects = recordedRects(DrawPoolType::MAP);
    ASSERT_GE(rects.size(), 5u) << "the square's four sides, then the look";
    // Side 28 at (200 + 2, 200 + 2), thickness 2 (the outfit has no displacement).
    int left = rects[0].left, top = rects[0].top, right = 0, bottom = 0, thinnest = 1000;
    // The union of the four sides gives the outer square, whichever order they were recorded in.
    // Right and bottom are exclusive here.
    for (int i = 0; i < 4; ++i) {
        left = std::min(left, rects[i].left);
        top = std::min(top, rects[i].top);
        right = std::max(right, rects[i].left + rects[i].width);
        bottom = std::max(bottom, rects[i].top + rects[i].height);
        thinnest = std::min({thinnest, rects[i].width, rects[i].height});
    }
    // fromCoords takes inclusive corners, hence the minus 1: a right edge of 230 becomes 229, and
    // 202 to 229 is 28 pixels.
    EXPECT_EQ(Rect::fromCoords(left, top, right - 1, bottom - 1), Rect(202, 202, 28, 28));
    EXPECT_EQ(thinnest, 2);
}

// The black bar is 31 wide with a border of one pixel, so a full fill covers 29 pixels. At 1 % its
// share is 0.29 of a pixel, and only the black bar remains.
TEST_F(CreatureDrawingTest, InformationBars)
{
    const auto c = creature(kPlainLook);
    c->drawInformation(m_info, Point(200, 200), 0x04);
    auto rects = recordedRects(DrawPoolType::CREATURE_INFORMATION);
    ASSERT_EQ(rects.size(), 2u) << "a black bar, then the fill";
    EXPECT_EQ(rects[0].rgba, Color::black.rgba());
    EXPECT_EQ(rects[0].width, 31);
    EXPECT_EQ(rects[1].rgba, Color(0, 188, 0).rgba());
    EXPECT_EQ(rects[1].left, rects[0].left + 1);
    EXPECT_EQ(rects[1].left + rects[1].width - 1, rects[0].left + 29) << "100 % ends at bar left + 29";
    // drawInformation switches pools itself. A caller in the middle of the map pass relies on
    // finding its own pool selected afterwards.
    EXPECT_EQ(g_drawPool.getCurrentType(), DrawPoolType::MAP) << "the map pool is selected again";

    // Drops the two rectangles of the first call, which would otherwise be counted with the
    // second.
    g_drawPool.get(DrawPoolType::CREATURE_INFORMATION)->discardFrame();
    c->setHealthPercent(1);
    c->drawInformation(m_info, Point(200, 200), 0x04);
    EXPECT_EQ(recordedRects(DrawPoolType::CREATURE_INFORMATION).size(), 1u) << "1 %: no fill is recorded";
}

// A creature whose own text is laid out with the block font.
class TextCreature : public Creature
{
public:
    // Replaces the creature's text object, so each call starts from a fresh one.
    void giveText(const std::string& text, const Color& color)
    {
        m_text = std::make_shared<worldtest::FontedStaticText>();
        m_text->setText(text);
        m_text->setColor(color);
    }
};

TEST_F(CreatureDrawingTest, TheCreaturesOwnTextSitsUnderItsName)
{
    const auto c = creature<TextCreature>(kPlainLook);
    const Color blue(0, 0, 255);
    c->giveText("hey", blue);
    // 0x0C is 0x04, the bars, plus 0x08, which brings in the names and with them this text.
    c->drawInformation(m_info, Point(200, 200), 0x0C);
    const auto rects = recordedRects(DrawPoolType::CREATURE_INFORMATION);
    ASSERT_GE(rects.size(), 2u);
    const int barLeft = rects[0].left;
    // Undoes the truncation: with x at 216, 216 - 15.5 = 200.5 becomes 200, and 200 + 16 gives 216
    // again.
    const int x = barLeft + 16; // the bar's left is x - 15.5, truncated
    const int y = rects[0].top;  // without a crop-size lift the bar's top is y
    // The start value doubles as a marker: if it is still there after the loop, no blue rectangle
    // was recorded. Blue separates the text from the bar and the name.
    int left = INT32_MAX;
    int top = INT32_MAX;
    for (const RecordedRect& rect : rects)
        if (rect.rgba == blue.rgba()) {
            left = std::min(left, rect.left);
            top = std::min(top, rect.top);
        }
    ASSERT_NE(left, INT32_MAX) << "the text is drawn in its colour";
    const Size size = c->getStaticText()->getCachedText().getTextSize();
    EXPECT_EQ(left, static_cast<int>(x - size.width() * 0.5)) << "centred under the anchor";
    EXPECT_EQ(top, y + 15);

    g_drawPool.get(DrawPoolType::CREATURE_INFORMATION)->discardFrame();
    c->drawInformation(m_info, Point(200, 200), 0x04);
    for (const RecordedRect& rect : recordedRects(DrawPoolType::CREATURE_INFORMATION))
        EXPECT_NE(rect.rgba, blue.rgba()) << "without names no text either";
}

// The icon column from 1281: each image its clip's size, a row of 14 pixels apiece from the skull's
// place, in the order scripts gave them; older clients draw none.
TEST_F(CreatureDrawingTest, IconImagesDrawInAColumnBesideTheBar)
{
    m_tmp.write("images/icon.png", testpng::encodeRgba(8, 8, testpng::solid(8, 8, 0, 0, 255, 255)));
    const auto c = creature(kPlainLook);
    c->setIcons({{1, 2, 3}, {4, 5, 0}});
    // The two clips differ in size, so the sizes recorded later also prove the order of the icons.
    c->setIconsTexture("/images/icon.png", Rect(0, 0, 6, 5), 3);
    c->setIconsTexture("/images/icon.png", Rect(2, 2, 4, 4), 0);
    // The two versions on either side of the limit draw the same creature, so the version alone
    // makes the difference.
    for (const uint16_t version : {uint16_t(1281), uint16_t(1280)}) {
        SCOPED_TRACE(version);
        m_game->clientVersion = version;
        g_drawPool.get(DrawPoolType::CREATURE_INFORMATION)->discardFrame();
        c->drawInformation(m_info, Point(200, 200), 0x0C);
        const auto rects = recordedRects(DrawPoolType::CREATURE_INFORMATION);
        ASSERT_GE(rects.size(), 2u);
        const int barLeft = rects[0].left;
        const int barTop = rects[0].top;
        std::vector<std::array<int, 4>> icons;
        // Icon images are textured and drawn in plain white, which sets them apart from the other
        // rectangles of the information.
        for (const RecordedRect& rect : rects)
            if (rect.textured && rect.rgba == Color::white.rgba())
                icons.push_back({rect.left - barLeft, rect.top - barTop, rect.width, rect.height});
        using Placed = std::vector<std::array<int, 4>>;
        // Offsets are from the bar's top left corner: the first icon is 5 down, the second 5 + 14
        // = 19.
        const Placed expected = version >= 1281 ? Placed{{27, 5, 6, 5}, {27, 19, 4, 4}} : Placed{};
        EXPECT_EQ(icons, expected);
    }
    // New icons from the server take the images away.
    m_game->clientVersion = 1281;
    c->setIcons({{1, 2, 3}});
    EXPECT_TRUE(c->getIconsTextures().empty());
    EXPECT_EQ(c->getIcons(), (std::vector<CreatureIcon>{{1, 2, 3}}));
}

TEST_F(CreatureDrawingTest, ManaShieldBarOnlyForItsVocations)
{
    // The list holds the shield vocations 3, 4, 13 and 14 together with neighbours on both sides.
    for (uint8_t vocation : {1, 2, 3, 4, 5, 13, 14, 15}) {
        g_drawPool.select(DrawPoolType::MAP);
        const auto player = creature<LocalPlayer>(kPlainLook);
        player->setPlayerVocation(vocation);
        player->setManaShield(50, 100);
        player->setMana(10, 100);
        // 0x14 is 0x04 plus 0x10, which adds the mana bars. Health and mana give a background and
        // a fill each, so 4 rectangles; the shield adds 2 more. Mana and shield are set above zero
        // so that their fills are recorded.
        player->drawInformation(m_info, Point(200, 200), 0x14);
        const auto rects = recordedRects(DrawPoolType::CREATURE_INFORMATION);
        const bool shield = vocation == 3 || vocation == 4 || vocation == 13 || vocation == 14;
        EXPECT_EQ(rects.size(), shield ? 6u : 4u) << int(vocation);
        g_drawPool.get(DrawPoolType::CREATURE_INFORMATION)->discardFrame();
    }
}

TEST_F(CreatureDrawingTest, LocalPlayerLightBelowTheSeaFloor)
{
    const auto player = creature<LocalPlayer>(kPlainLook);
    // Floor 9 lies below the sea floor, where a light intensity of 0 is raised to 2. The test
    // gives the player no light of its own.
    player->setPosition(Position(100, 100, 9));
    LightView lights(g_drawPool.get(DrawPoolType::LIGHT));
    player->drawLight(Point(200, 200), &lights);
    ASSERT_EQ(lights.getSources().size(), 1u);
    EXPECT_EQ(lights.getSources()[0].intensity, 2);
    // The source sits 16 pixels right of the draw point, half of a 32 pixel tile: 200 + 16.
    EXPECT_EQ(lights.getSources()[0].x, 216);
}

} // namespace
